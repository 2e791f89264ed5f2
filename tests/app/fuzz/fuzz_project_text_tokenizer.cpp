// The fuzz target of the project-text tokenizer: every input is cut into tokens in a small buffer;
// each token must fit it with its NUL, the position must only grow, a push-back must give the same
// token again, and the end must come.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/import_tokenizer.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "tokenizer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImportTokenizer t;
    t.ImportTokenizerOpen(
        std::make_unique<MemoryByteSource>(std::string(reinterpret_cast<const char*>(data), size)),
        IsProjectTextPunctuation);
    char buffer[17], again[17];
    uint32_t last = 0;
    for (size_t n = 0; n <= size + 1; ++n) {
        BOOL truncated = FALSE;
        std::memset(buffer, 'z', sizeof buffer);
        const int r = t.ImportTokenizerNext(buffer, 16, &truncated);
        if (std::memchr(buffer, 0, 16) == nullptr) Fail("a token without its NUL");
        if (t.ImportTokenizerPosition() < last) Fail("the position went back");
        if (r == kTokenEnd || r == kTokenReadError) return 0;
        const uint32_t position = t.ImportTokenizerPosition(), line = t.ImportTokenizerLine();
        t.ImportTokenizerPushBack();
        BOOL truncatedAgain = FALSE;
        if (t.ImportTokenizerNext(again, 16, &truncatedAgain) != r ||
            std::strcmp(again, buffer) != 0 || truncatedAgain != truncated ||
            t.ImportTokenizerPosition() != position || t.ImportTokenizerLine() != line)
            Fail("a push-back read another token");
        last = position;
        if (r < 0 && r != kTokenLineInString && r != kTokenControlInString &&
            r != kTokenTabInString && r != kTokenControlInWord)
            return 0;
    }
    Fail("no end");
    return 0;
}
