// The pattern matcher of the rule language: matching one pattern at one position of a text,
// searching a text or a paragraph for the first hit (optionally only within runs of characters
// that pass a format filter), the word-boundary tests, and the expansion of id templates from the
// captures and variables of a rule context. Patterns are interpreted on every call; every element
// takes what it can and gives nothing back (there is no backtracking). Captures are kept in the
// rule context; nothing else survives a call.
#pragma once

#include "engine/context/rule_context.h"
#include "engine/format_filter.h"
#include "platform/core/wintypes.h"

struct Paragraph;

// Matches the whole pattern at start. Only text[0..length) is consumed; `^p` accepts the NUL at
// text[length] (text must be readable up to there). On success *matchLength is the distance from
// start to where the last element ended (one past length when `^p` matched). Captures recorded
// before a failing element stay recorded.
BOOL MatchPatternAt(RuleContext* context, LPCSTR text, LONG length, LPCSTR pattern, LONG start,
                    BOOL matchCase, LONG* matchLength);

// Searches the NUL-terminated text from start for the first hit. A leading `^c0` and/or `^c1`
// (c of either case) sets the initial case flag and is removed. Each attempt starts from the
// capture count the context held when the search began; on failure that count is restored.
BOOL FindPattern(RuleContext* context, LPCSTR text, LPCSTR pattern, LONG start, BOOL wholeWord,
                 BOOL extendToWord, BOOL matchCase, LONG* position, LONG* length);
// FindPattern with the capture count first set to 0.
BOOL FindPatternInText(RuleContext* context, LPCSTR text, LPCSTR pattern, LONG start,
                       BOOL wholeWord, BOOL extendToWord, BOOL matchCase, LONG* position,
                       LONG* length);
// FindPattern with the capture count first set to captureCount (to append a context rule's
// captures after those of the main pattern).
BOOL FindPatternWithCaptures(RuleContext* context, WORD captureCount, LPCSTR text, LPCSTR pattern,
                             LONG start, BOOL wholeWord, BOOL extendToWord, BOOL matchCase,
                             LONG* position, LONG* length);
// FindPatternWithCaptures (a null context records nothing) on text[0..length) as if the text
// ended there: the character at length reads as the NUL that ends it, so a window of a longer
// text is searched without a copy. Not whole word, no extension, case-insensitive unless the
// pattern switches; text must hold no NUL before length.
BOOL FindPatternInWindow(RuleContext* context, WORD captureCount, LPCSTR text, LONG length,
                         LPCSTR pattern, LONG start, LONG* position, LONG* hitLength);
// Searches the paragraph's text with the capture count of its document's context set to 0.
// With a non-empty filter every hit lies within one run of characters that pass it; a leading
// `^c` is then an ordinary element. A paragraph without a document's context records its
// captures nowhere.
BOOL FindPatternInFormat(const Paragraph* paragraph, LPCSTR pattern, LONG start, BOOL wholeWord,
                         BOOL extendToWord, BOOL matchCase, LONG* position, LONG* length,
                         const FormatFilter* filter);
// The format run a filtered search met last, kept by a caller that searches one paragraph with
// one filter again and again from later starts (a search loop), so that a long run is measured
// once rather than from every place the loop goes on from.
struct FormatRunMemo {
    LONG start = -1, end = -1;
};
BOOL FindPatternInFormat(const Paragraph* paragraph, LPCSTR pattern, LONG start, BOOL wholeWord,
                         BOOL extendToWord, BOOL matchCase, LONG* position, LONG* length,
                         const FormatFilter* filter, FormatRunMemo* memo);

void ResetCaptures(RuleContext* context);

BOOL IsWordStart(LPCSTR text, LONG position);
BOOL IsWordEnd(LPCSTR text, LONG position);

// The first position at or after position whose character fails the filter, or the paragraph's
// length.
LONG FormatRunEnd(const Paragraph* paragraph, LONG position, const FormatFilter* filter);

// Where a search loop goes on after a hit: past the hit, and at least one character on, so that
// a hit of length 0 is not found again.
inline LONG SearchResumePosition(LONG hitStart, LONG hitLength) {
    return hitStart + (hitLength > 0 ? hitLength : 1);
}
// The same for a loop whose last search began at from: never at or before it, since a hit
// extended back to its word's start can end where the search began (and would be found again).
inline LONG SearchResumePosition(LONG from, LONG hitStart, LONG hitLength) {
    const LONG next = SearchResumePosition(hitStart, hitLength);
    return next > from ? next : from + 1;
}

// The longest expansion: the rule context's text limit. Nothing the rules build from a template
// (an id, a name, a variable's value) holds more.
constexpr size_t kMaxExpansion = kRuleErrorTextSize - 1;

// Expands \1..\9 (captures), \x (x itself) and {name} (the rule variable, without regard to
// case; nothing when unset). Answers 1 with *expanded a new C-heap string (free it with free),
// or 0 with *expanded the template itself when it holds no backslash or brace. A `\` at the end
// stands for nothing; a `{` with no closing `}` stands for itself. The expansion stops at
// kMaxExpansion characters, so a variable that refers to itself, or a template repeating a long
// capture, stays within that limit and costs no more to expand. When memory runs out the answer
// is 0 with *expanded null.
BOOL ExpandTemplate(RuleContext* context, LPCSTR templateText, LPSTR* expanded);
