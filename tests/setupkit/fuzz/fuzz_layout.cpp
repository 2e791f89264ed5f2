// The setup layout reader's fuzz target (libFuzzer with AddressSanitizer, built by
// scripts/fuzz.sh): each input is written as C:\setup.lyt, read, enumerated and, when it
// reads, installed by copying into C:\OUT (the files it names mostly do not exist), so that any
// read outside a buffer or any leak on the reading path is found. Results are not checked; the
// damage tests do that.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "setupkit/tstk_layout.h"
#include "tests/support/scratch_drive.h"
#include "tfx/tfx_error.h"

namespace {

DWORD Answer(void*, DWORD, DWORD) {
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchDrive drive;
    static CTfxError errors;
    CTfxErrorScope scope(&errors);
    std::ofstream(drive.Host("setup.lyt"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ofstream(drive.Host("A.TXT"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data),
               static_cast<std::streamsize>(std::min<std::size_t>(size, 64)));
    std::error_code ec;
    std::filesystem::remove_all(drive.Host("OUT"), ec);
    CTstkLayout layout("C:\\");
    if (layout.ReadFile() && layout.Enumerate(Answer, nullptr)) {
        CTstkLayout installer("C:\\");
        installer.Install(nullptr, "C:\\OUT", nullptr, TSTK_INSTALL_COPYLAYOUT, Answer, nullptr);
    }
    TfxClearError();
    return 0;
}
