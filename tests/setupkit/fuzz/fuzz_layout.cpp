// The setup layout reader's fuzz target (libFuzzer with AddressSanitizer, built by
// scripts/fuzz.sh): each input is written as C:\IN\setup.lyt, read, enumerated and, when it
// reads, installed by copying into C:\OUT (the files it names mostly do not exist), so that any
// read outside a buffer or any leak on the reading path is found. Results are not checked; the
// damage tests do that.
#include <cstddef>
#include <cstdint>

#include "setupkit/tstk_layout.h"
#include "tests/setupkit/fuzz/fuzz_drive.h"
#include "tfx/tfx_error.h"

namespace {

DWORD Answer(void*, DWORD, DWORD) {
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzDrive drive;
    static CTfxError errors;
    CTfxErrorScope scope(&errors);
    drive.Write("setup.lyt", data, size);
    drive.Write("A.TXT", data, size < 64 ? size : 64);
    drive.ClearOutput();
    CTstkLayout layout("C:\\IN");
    if (layout.ReadFile() && layout.Enumerate(Answer, nullptr)) {
        CTstkLayout installer("C:\\IN");
        installer.Install(nullptr, "C:\\OUT", nullptr, TSTK_INSTALL_COPYLAYOUT, Answer, nullptr);
    }
    TfxClearError();
    return 0;
}
