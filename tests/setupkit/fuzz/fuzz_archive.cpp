// The setup archive reader's fuzz target (libFuzzer with AddressSanitizer, built by
// scripts/fuzz.sh): each input is an archive, written as C:\SETUP.000 and again, with the
// volume number set to 1, 2 and 3, as the next volumes, so that reads run across volumes. It is
// listed header by header and extracted into C:\OUT with every member taken, so that any read
// outside a buffer, any endless loop and any leak on the reading path is found. Results are not
// checked; the damage tests do that.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "setupkit/tstk_archive.h"
#include "tests/support/scratch_drive.h"
#include "tfx/tfx_error.h"

namespace {

void Write(const ScratchDrive& drive, const std::string& name, const std::uint8_t* data,
           std::size_t size) {
    std::ofstream(drive.Host(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

DWORD Answer(void*, DWORD event, DWORD) {
    return (event & 0xFFFF0000) == TSTK_ARC_MEMBER ? TSTK_MEMBER_EXTRACT : 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchDrive drive;
    static CTfxError errors;
    CTfxErrorScope scope(&errors);
    Write(drive, "SETUP.000", data, size);
    std::vector<std::uint8_t> volume(data, data + size);
    for (std::uint8_t n = 1; n <= 3; ++n) {
        if (volume.size() >= 56) volume[54] = n, volume[55] = 0;
        Write(drive, "SETUP.00" + std::to_string(n), volume.data(), volume.size());
    }
    {
        CTstkArchive reader("C:\\SETUP.000", Answer, nullptr, FALSE);
        if (reader.Open("C:\\SETUP.000", 0x20) && reader.SeekFirstHeader()) {
            BOOL failed = FALSE;
            for (int members = 0; members < 1000 && reader.ReadMemberHeader(TSTK_OP_LIST, &failed);
                 ++members)
                if (!reader.SkipMemberData()) break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(drive.Host("OUT"), ec);
    CTstkArchive extractor("C:\\SETUP.000", Answer, nullptr, FALSE);
    extractor.ExtractTo("C:\\OUT");
    TfxClearError();
    return 0;
}
