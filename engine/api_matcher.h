// The flat entry points of the pattern matcher for outside callers: each does what the matcher
// operation it names does, with the arguments in the same order.
#pragma once

#include "engine/matcher.h"

// Sets the capture count to 0 and searches the NUL-terminated text.
BOOL ApiFindPatternInText(RuleContext* context, LPCSTR text, LPCSTR pattern, LONG start,
                          BOOL wholeWord, BOOL extendToWord, BOOL matchCase, LONG* position,
                          LONG* length);
// The search in a paragraph, within runs that pass the filter (none or empty: the whole text).
BOOL ApiFindPattern(const Paragraph* paragraph, LPCSTR pattern, LONG start, BOOL wholeWord,
                    BOOL extendToWord, BOOL matchCase, LONG* position, LONG* length,
                    const FormatFilter* filter);
// The anchored match, the text's length taken from its NUL.
BOOL ApiMatchPatternAt(RuleContext* context, LPCSTR text, LPCSTR pattern, LONG start,
                       BOOL matchCase, LONG* matchLength);
// Answers 1.
BOOL ApiResetCaptures(RuleContext* context);
BOOL ApiIsWordStart(LPCSTR text, LONG position);
BOOL ApiIsWordEnd(LPCSTR text, LONG position);
BOOL ApiExpandTemplate(RuleContext* context, LPCSTR templateText, LPSTR* expanded);
