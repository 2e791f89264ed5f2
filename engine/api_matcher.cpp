// The flat entry points of the pattern matcher: thin calls into matcher.cpp.
#include "engine/api_matcher.h"

#include <cstring>

// Forwards each call to the matcher operation of the same purpose and hands its answer back
// unchanged. Nothing is kept between calls here: whatever must last from one call to the next,
// such as the captures, belongs to the RuleContext the caller passes in. Positions and lengths
// come back through the caller's pointers.
BOOL ApiFindPatternInText(RuleContext* context, LPCSTR text, LPCSTR pattern, LONG start,
                          BOOL wholeWord, BOOL extendToWord, BOOL matchCase, LONG* position,
                          LONG* length) {
    return FindPatternInText(context, text, pattern, start, wholeWord, extendToWord, matchCase,
                             position, length);
}

BOOL ApiFindPattern(const Paragraph* paragraph, LPCSTR pattern, LONG start, BOOL wholeWord,
                    BOOL extendToWord, BOOL matchCase, LONG* position, LONG* length,
                    const FormatFilter* filter) {
    return FindPatternInFormat(paragraph, pattern, start, wholeWord, extendToWord, matchCase,
                               position, length, filter);
}

BOOL ApiMatchPatternAt(RuleContext* context, LPCSTR text, LPCSTR pattern, LONG start,
                       BOOL matchCase, LONG* matchLength) {
    // Measures the whole text on every call, so text must not be null and must end with a NUL,
    // wherever start lies.
    return MatchPatternAt(context, text, LONG(std::strlen(text)), pattern, start, matchCase,
                          matchLength);
}

BOOL ApiResetCaptures(RuleContext* context) {
    ResetCaptures(context);
    return 1;
}

BOOL ApiIsWordStart(LPCSTR text, LONG position) {
    return IsWordStart(text, position);
}
BOOL ApiIsWordEnd(LPCSTR text, LONG position) {
    return IsWordEnd(text, position);
}

BOOL ApiExpandTemplate(RuleContext* context, LPCSTR templateText, LPSTR* expanded) {
    return ExpandTemplate(context, templateText, expanded);
}
