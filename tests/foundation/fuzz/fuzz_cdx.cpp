// The fuzz target of the .cdx file through the index interface, every level's tree searched: each
// input is written to a file on the sandboxed drive and read whole through the reader's calls; the
// reader may refuse an input with its own error, and must do nothing else.
#include "platform/core/wintypes.h"
#include "tests/foundation/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchDrive drive;
    drive.Put("D.CDX", data, size);
    Check(idxtest::WalkIndexFile("C:\\D.CDX"));
    return 0;
}
