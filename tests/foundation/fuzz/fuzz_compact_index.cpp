// The fuzz target of the compact word index in its two open modes: each input is written to a file
// on the sandboxed drive and read whole through the reader's calls; the reader may refuse an input
// with its own error, and must do nothing else.
#include "platform/core/wintypes.h"
#include "tests/foundation/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchDrive drive;
    drive.Put("D.QVV", data, size);
    for (WORD flags : {WORD{0}, WORD{1}}) Check(idxtest::WalkWordIndex("C:\\D.QVV", flags));
    return 0;
}
