// The RTF reader's fuzz target (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer,
// built by scripts/fuzz.sh): each input is written to a file on a sandboxed drive and read
// through the reader to the end, every paragraph released and the document closed, so that
// crashes, out-of-bounds access, undefined behaviour and leaks anywhere on the reading path are
// found. The reader may fail on an input; it must not crash, and a failure carries a message.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/context/rule_context.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "tests/support/scratch_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchDrive drive;
    drive.PutInput(data, size);
    RuleContext* context = CreateRuleContext();
    SourceDocument* document = OpenSourceDocument(context, "C:\\IN.RTF", nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr);
    BOOL ok = document != nullptr;
    if (document) {
        Paragraph* paragraph = nullptr;
        while ((ok = ReadParagraph(document, &paragraph)) && paragraph) {
            // Touch every per-character array, so that a wrong length shows as a bad access.
            std::size_t sum = 0;
            for (DWORD i = 0; i < paragraph->length; ++i)
                sum += static_cast<BYTE>(paragraph->text[i]) + paragraph->formats[i] +
                       paragraph->pointSizes[i] + paragraph->fonts[i] + paragraph->colours[i] +
                       static_cast<std::size_t>(paragraph->sourceOffsets[i]) +
                       paragraph->sourceLengths[i];
            volatile std::size_t keep = sum;
            (void)keep;
            ReleaseParagraph(document, paragraph);
        }
        CloseSourceDocument(document, FALSE);
    }
    if (!ok && !*GetRuleErrorText(context, nullptr, 0)) {
        std::fprintf(stderr, "the reader failed without a message\n");
        std::abort();
    }
    DestroyRuleContext(context);
    return 0;
}
