// The pattern matcher's fuzz target (libFuzzer with AddressSanitizer and
// UndefinedBehaviorSanitizer, built by scripts/fuzz.sh): each input is split into switches, a
// pattern, a text and a template, each copied into a block of exactly its size, and run through the
// anchored match, the plain and filtered searches and a search loop, and template expansion, so
// that any read past a pattern or a text, any endless repetition and any leak is found. Results are
// not checked; the differential test does that.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/context/rule_context.h"
#include "engine/matcher.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"

namespace {

std::unique_ptr<char[]> Exact(const std::string& s) {
    std::unique_ptr<char[]> block(new char[s.size() + 1]);
    std::memcpy(block.get(), s.c_str(), s.size() + 1);
    return block;
}

// The next part of the input up to a 0 byte (or the end).
std::string Part(const uint8_t*& data, size_t& size) {
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t n = end ? size_t(end - data) : size;
    std::string s(reinterpret_cast<const char*>(data), n);
    size_t used = end ? n + 1 : n;
    data += used;
    size -= used;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint8_t switches = data[0], formatSeed = data[1];
    data += 2;
    size -= 2;
    std::string pattern = Part(data, size), text = Part(data, size), templ = Part(data, size);
    if (text.size() > 4000 || pattern.size() > 4000) return 0;
    auto patternBlock = Exact(pattern);
    auto textBlock = Exact(text);
    auto templateBlock = Exact(templ);
    BOOL whole = switches & 1, extend = (switches >> 1) & 1, matchCase = (switches >> 2) & 1;

    RuleContext* context = CreateRuleContext();
    LONG length = 0, position = 0;
    LONG start = LONG(switches >> 3) % LONG(text.size() + 2);
    MatchPatternAt(context, textBlock.get(), LONG(text.size()), patternBlock.get(), start,
                   matchCase, &length);
    // Every hit of the search loop, as the experts walk a paragraph.
    int hits = 0;
    for (LONG at = 0;
         hits < 64 && FindPatternInText(context, textBlock.get(), patternBlock.get(), at, whole,
                                        extend, matchCase, &position, &length);
         at = SearchResumePosition(position, length))
        ++hits;

    SourceDocument document;
    document.context = context;
    Paragraph paragraph;
    paragraph.document = &document;
    paragraph.text = text;
    paragraph.length = DWORD(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        paragraph.formats.push_back(WORD((formatSeed >> (i % 8)) & 3));
        paragraph.pointSizes.push_back(WORD(i % 3 == 0 ? 0xFFFF : 24));
    }
    PointSize pointSize{nullptr, (formatSeed & 0x80) ? -1 : 24};
    FormatFilter filter{(formatSeed & 0x40) ? &pointSize : nullptr, WORD(formatSeed & 1),
                        WORD((formatSeed >> 1) & 2)};
    FindPatternInFormat(&paragraph, patternBlock.get(), 0, whole, extend, matchCase, &position,
                        &length, &filter);

    LPSTR expanded = nullptr;
    if (ExpandTemplate(context, templateBlock.get(), &expanded)) std::free(expanded);
    DestroyRuleContext(context);
    return 0;
}
