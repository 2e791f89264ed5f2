// Tests of the pattern matcher: a table of pattern, text and expected hit over every element of
// the language, then captures, word boundaries, the whole-word and extend-to-word searches, the
// paragraph mark at the very end of an exactly sized text, the filtered search over format runs,
// and template expansion.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/api_matcher.h"
#include "engine/matcher.h"
#include "engine/paragraph.h"
#include "engine/rule_model.h"
#include "engine/source_document.h"
#include "platform/testing/work_bounds.h"

namespace {

// Contexts come from CreateRuleContext and must go back through DestroyRuleContext, not plain
// delete. Holding them in a unique_ptr also releases them when a failed ASSERT returns from a test
// early.
struct ContextDeleter {
    void operator()(RuleContext* c) const { DestroyRuleContext(c); }
};
using ContextPtr = std::unique_ptr<RuleContext, ContextDeleter>;
ContextPtr NewContext() {
    return ContextPtr(CreateRuleContext());
}

// The text in a block of exactly its size and the NUL, so that AddressSanitizer sees any read
// past the terminator.
std::unique_ptr<char[]> Exact(const std::string& s) {
    // The copy takes size + 1 bytes because c_str() includes the terminator, which the matcher
    // needs to see the end of the paragraph.
    std::unique_ptr<char[]> block(new char[s.size() + 1]);
    std::memcpy(block.get(), s.c_str(), s.size() + 1);
    return block;
}

// A real hit starts at 0 or later, so -1 can't be confused with one.
constexpr LONG kNone = -1;
// One row of the search table. Positions and lengths count bytes, and a matched `^p` counts the
// terminator: "end^p" in "the end" hits at 4 with length 4, though only three characters are left
// there. The length is not looked at when position is kNone.
struct SearchCase {
    const char* pattern;
    const char* text;
    BOOL matchCase;
    LONG position;  // kNone: no hit
    LONG length;
};

// Searches from 0, neither whole word nor extended.
const SearchCase kSearchCases[] = {
    // ? * # and the one-character classes
    {"?", "\xE9", 0, 0, 1},
    {"a?", "a", 0, kNone, 0},
    {"*", "cats", 0, 0, 4},
    {"*s", "cats", 0, kNone, 0},
    {"*", "\xE9t\xE9", 0, 1, 1},
    {"#", "in 2024.", 0, 3, 4},
    {"x#", "x.", 0, kNone, 0},
    {"^9", "in 2024.", 0, 3, 1},
    {"^z",
     "\xE9"
     "1b",
     0, 2, 1},
    {"^w", "  x", 0, 0, 2},
    {"x^wy", "xy", 0, 0, 2},
    {"x^wy", "x \t\r\n\v\fy", 0, 0, 8},
    {"^t", "a\tb", 0, 1, 1},
    {"^l", "a\nb", 0, 1, 1},
    // paragraph bounds
    {"end^p", "the end", 0, 4, 4},
    {"end^p", "ending", 0, kNone, 0},
    {"b^p?", "ab", 0, kNone, 0},
    {"b^p^p", "ab", 0, kNone, 0},
    {"^p", "", 0, kNone, 0},
    {"^bThe", "The end", 0, 0, 3},
    {"^bThe", "See The", 0, kNone, 0},
    // case switches, leading and inner
    {"ABC", "xabc", 0, 1, 3},
    {"ABC", "xabc", 1, kNone, 0},
    {"^c0ABC", "xabc", 1, 1, 3},
    {"^C1abc", "ABC", 0, kNone, 0},
    {"^c0^c1abc", "ABC abc", 0, 4, 3},
    {"a^c1B", "aB", 0, 0, 2},
    {"a^c1B", "ab", 0, kNone, 0},
    {"A^c0b", "AB", 1, 0, 2},
    {"x^C1", "x1", 0, kNone, 0},
    {"^cxa", "a", 0, 0, 1},
    // escapes
    {"^#^(^)^*^?^@^[^]^^^{^}", "#()*?@[]^{}", 0, 0, 11},
    {"^<^>", "<>", 0, 0, 2},
    {"<>", "a<>b", 0, 1, 2},
    {"^q", "q^q", 0, kNone, 0},
    {"a^", "a^", 0, kNone, 0},
    // sets
    {"[a-c]", "B", 0, 0, 1},
    {"[a-c]", "B", 1, kNone, 0},
    {"^c1[a-c]", "B", 0, kNone, 0},
    {"[!a-c]", "xa", 0, 0, 1},
    {"[!a-c]x", "abyx", 0, 2, 2},
    {"[^9x]", "7", 0, 0, 1},
    {"[^9x]", "-x", 0, 1, 1},
    {"[!^w]", "\t", 0, kNone, 0},
    {"[^z^t]", "1\t", 0, 1, 1},
    {"[^l]", "a\n", 0, 1, 1},
    {"[^p]", "ab", 0, kNone, 0},
    {"[^]]", "a]", 0, 1, 1},
    {"[^-^^]", "a^", 0, 1, 1},
    {"[a-]", "b-", 0, 1, 1},
    {"[]", "abc", 0, kNone, 0},
    {"[!]", "abc", 0, 0, 1},
    {"[abc", "xb", 0, 1, 1},
    {"[A-z]", "_", 0, kNone, 0},  // both ends folded: A-Z
    {"[A-z]", "_", 1, 0, 1},
    {"[\xE0-\xEF]", "a\xE9", 0, 1, 1},
    // captures and repetition
    {"(a)@", "baaa", 0, 1, 3},
    {"a@", "aaab", 0, 0, 3},
    {"@a", "ba", 0, 1, 1},
    {"a@@", "aa", 0, 0, 2},
    {"^w@x", " x", 0, 0, 2},
    {"^b@", "abc", 0, 0, 0},
    {"{2}a", "aaa", 0, 0, 2},
    {"{2,}a", "aaa", 0, 0, 3},
    {"{1,2}a", "aaa", 0, 0, 2},
    {"{3}a", "aa", 0, kNone, 0},
    {"{,}a", "aaaa", 0, 0, 4},
    {"{2,x}a", "aaaa", 0, 0, 2},
    {"{ 1 , 3 }a", "aaaa", 0, 0, 3},
    {"{3}[ab]", "abba", 0, 0, 3},
    {"a{}b", "ab", 0, 0, 1},
    {"{2}a@", "aaaa", 0, 0, 2},
    {"{99999999999}^w", "x", 0, 0, 0},
    {"{2a", "aa", 0, kNone, 0},
    {"x{2}", "xaa", 0, 0, 1},
    // whole pattern and text bounds
    {"", "ab", 0, 0, 0},
    {"x", "", 0, kNone, 0},
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing row. Without it
// the row would be printed as raw bytes, pointers included.
void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << '"' << c.pattern << "\" in \"" << c.text << "\" case " << c.matchCase;
}

class SearchTable : public testing::TestWithParam<SearchCase> {};

// Runs once per table row, so a failing row is reported on its own and doesn't hide the rows after
// it.
TEST_P(SearchTable, FindsTheExpectedFirstHit) {
    const SearchCase& c = GetParam();
    ContextPtr context = NewContext();
    auto text = Exact(c.text);
    LONG position = kNone, length = kNone;
    // The text goes in as its exactly sized copy, while the pattern is passed straight from the
    // table.
    BOOL found = FindPatternInText(context.get(), text.get(), c.pattern, 0, 0, 0, c.matchCase,
                                   &position, &length);
    if (c.position == kNone) {
        EXPECT_FALSE(found) << "hit at " << position << " length " << length;
    } else {
        // A miss must stop the test here, because the position and length below mean something
        // only after a hit.
        ASSERT_TRUE(found);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(length, c.length);
    }
}

INSTANTIATE_TEST_SUITE_P(Matcher, SearchTable, testing::ValuesIn(kSearchCases));

TEST(Matcher, SearchFromTheTextLengthFindsNothing) {
    ContextPtr context = NewContext();
    LONG position, length;
    // The third argument from the left after the pattern is the start. Starting at 1 in a text of
    // length 1 leaves no candidate, while in "aba" the same start skips the first "a" and finds
    // the one at 2. The reported position counts from the start of the text, not from where the
    // search began.
    EXPECT_FALSE(FindPatternInText(context.get(), "a", "a", 1, 0, 0, 0, &position, &length));
    EXPECT_TRUE(FindPatternInText(context.get(), "aba", "a", 1, 0, 0, 0, &position, &length));
    EXPECT_EQ(position, 2);
}

TEST(Matcher, MatchAtHonoursStartAndShortLength) {
    ContextPtr context = NewContext();
    LONG length = kNone;
    // The length counts from the start position: "*" from 1 takes "bcd", which is 3. With the text
    // length given as 2, the same pattern from 0 stops after "ab" although more letters follow.
    EXPECT_TRUE(MatchPatternAt(context.get(), "abcd", 4, "*", 1, 0, &length));
    EXPECT_EQ(length, 3);
    EXPECT_TRUE(MatchPatternAt(context.get(), "abcd", 2, "*", 0, 0, &length));
    EXPECT_EQ(length, 2);
    // `^p` only where the string really ends, not at a shortened length.
    EXPECT_FALSE(MatchPatternAt(context.get(), "abcd", 2, "ab^p", 0, 0, &length));
    // A negative start is refused outright. The pattern would match at 0, so this shows that the
    // start is not clamped.
    EXPECT_FALSE(MatchPatternAt(context.get(), "abcd", 4, "a", -1, 0, &length));
    // This form takes no text length. From 1 it matches "y" and then the terminator, which gives
    // length 2.
    EXPECT_TRUE(ApiMatchPatternAt(context.get(), "xy", "y^p", 1, 0, &length));
    EXPECT_EQ(length, 2);
}

// A capture is a pointer into the searched text plus a length, not a copy, so the text must still
// be alive when this is called, and n must be below captureCount.
std::string Capture(const RuleContext* c, int n) {
    return std::string(c->captureStart[n], c->captureLength[n]);
}

TEST(Matcher, CapturesAreRecordedInClosingOrderUpToTen) {
    ContextPtr context = NewContext();
    LONG position, length;
    ASSERT_TRUE(
        FindPatternInText(context.get(), "New York", "(*) (*)", 0, 0, 0, 0, &position, &length));
    ASSERT_EQ(context->captureCount, 2);
    EXPECT_EQ(Capture(context.get(), 0), "New");
    EXPECT_EQ(Capture(context.get(), 1), "York");

    // Eleven groups of one character each match the eleven letters.
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += "(?)";
    ASSERT_TRUE(FindPatternInText(context.get(), "abcdefghijk", eleven.c_str(), 0, 0, 0, 0,
                                  &position, &length));
    // The eleventh group still has to match and still adds to the length; only its record is
    // dropped, so the last stored capture is the tenth letter, "j".
    EXPECT_EQ(length, 11);
    ASSERT_EQ(context->captureCount, 10);
    EXPECT_EQ(Capture(context.get(), 9), "j");

    // A second `(` moves the start; a `)` with none pending records nothing.
    ASSERT_TRUE(FindPatternInText(context.get(), "abc", "(a(b)c)", 0, 0, 0, 0, &position, &length));
    // Traced: the first `(` marks 0, "a" is taken, the second `(` moves the mark to 1, "b" is
    // taken and the first `)` records 1 to 2. The last `)` finds no mark, so one capture remains.
    ASSERT_EQ(context->captureCount, 1);
    EXPECT_EQ(Capture(context.get(), 0), "b");
}

TEST(Matcher, CaptureStopsBeforeTheParagraphMark) {
    ContextPtr context = NewContext();
    auto text = Exact("the end");
    LONG position, length;
    ASSERT_TRUE(
        FindPatternInText(context.get(), text.get(), "(end^p)", 0, 0, 0, 0, &position, &length));
    // The hit counts the terminator and is 4 long, but the capture is cut at the text's end and
    // holds 3 characters. A template that inserts it therefore gets no NUL.
    EXPECT_EQ(length, 4);
    ASSERT_EQ(context->captureCount, 1);
    EXPECT_EQ(Capture(context.get(), 0), "end");
}

TEST(Matcher, SearchStartsEachAttemptFromTheCountItWasGiven) {
    ContextPtr context = NewContext();
    LONG position, length;
    // Only the count is set here; the three slots below it are never read. It stands for captures
    // that an earlier pattern left behind.
    context->captureCount = 3;
    // The attempt at "b" fails and the one at "a" succeeds, adding one capture to the three
    // already counted.
    ASSERT_TRUE(FindPattern(context.get(), "ba", "(a)", 0, 0, 0, 0, &position, &length));
    EXPECT_EQ(context->captureCount, 4);
    // Here the starting count is the argument 2, not the 4 left in the context. The new capture
    // therefore lands in slot 2 and the count becomes 3.
    ASSERT_TRUE(
        FindPatternWithCaptures(context.get(), 2, "xay", "(a)y", 0, 0, 0, 0, &position, &length));
    EXPECT_EQ(context->captureCount, 3);
    EXPECT_EQ(Capture(context.get(), 2), "a");
    // Failed attempts at "b" record a capture; the failed search leaves the count as it was.
    context->captureCount = 1;
    EXPECT_FALSE(FindPattern(context.get(), "bb", "(b)x", 0, 0, 0, 0, &position, &length));
    EXPECT_EQ(context->captureCount, 1);
    // The anchored match keeps what it recorded before failing.
    context->captureCount = 0;
    // Unlike the search, which restores its starting count on a miss, the anchored match leaves
    // the "a" it captured before "b" failed against "c". A caller that tries several patterns has
    // to reset the count in between.
    EXPECT_FALSE(MatchPatternAt(context.get(), "ac", 2, "(a)b", 0, 0, &length));
    EXPECT_EQ(context->captureCount, 1);
    EXPECT_TRUE(ApiResetCaptures(context.get()));
    EXPECT_EQ(context->captureCount, 0);
}

// A position lies between characters, from 0 up to and including the text length. The two flags
// are the expected answers for that same position.
struct BoundaryCase {
    const char* text;
    LONG position;
    BOOL start, end;
};
// A hyphen joins two words only with a letter or digit on both sides: position 2 in "x-ray" is no
// start, but position 1 in "-ray" and 3 in "a--b" are. An apostrophe holds a word's end open, as
// in "don't", yet a word may start right after it, as at 3 in "it's". The byte \xE9 is not a word
// character, so "caf" ends at 3.
const BoundaryCase kBoundaries[] = {
    {"ab", 0, 1, 0},      {"ab", 1, 0, 0},    {"ab", 2, 0, 1},   {"a b", 2, 1, 0},
    {"x-ray", 2, 0, 0},   {"x-ray", 1, 0, 0}, {"-ray", 1, 1, 0}, {"a--b", 3, 1, 0},
    {"don't", 3, 0, 0},   {"it's", 3, 1, 0},  {"'s", 1, 1, 0},   {"ab'", 2, 0, 1},
    {"caf\xE9", 3, 0, 1}, {"\xE9t", 1, 1, 0},
};

TEST(Matcher, WordBoundaries) {
    for (const BoundaryCase& c : kBoundaries) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.position));
        auto text = Exact(c.text);
        EXPECT_EQ(ApiIsWordStart(text.get(), c.position), c.start);
        EXPECT_EQ(ApiIsWordEnd(text.get(), c.position), c.end);
    }
}

// The whole switch rejects hits that are not complete words; the extend switch keeps the hit and
// widens it to the word around it.
struct WordCase {
    const char* pattern;
    const char* text;
    BOOL whole, extend;
    LONG position, length;
};
// With extend, "ray" in "x-ray" is found at 2 and widened left over the joining hyphen to 0,
// giving length 5. "on" in "don't go" starts at 1, moves back to 0 and runs on through the
// apostrophe to 5. The whole-word search refuses that same "ray", because 2 is not a word start.
const WordCase kWordCases[] = {
    {"cat", "concatenate", 1, 0, kNone, 0},
    {"cat", "cats", 1, 0, kNone, 0},
    {"cat", "the cat.", 1, 0, 4, 3},
    {"cat", "cat", 1, 0, 0, 3},
    {"ray", "x-ray", 0, 1, 0, 5},
    {"on", "don't go", 0, 1, 0, 5},
    {"ray", "x-ray", 1, 0, kNone, 0},
    // hits that count the paragraph mark: nothing after it is read
    {"cat^p", "the cat", 1, 0, 4, 4},
    {"t^p", "cat", 0, 1, 0, 4},
    {"^w", "a b", 0, 1, 0, 1},
};

TEST(Matcher, WholeWordAndExtendedSearches) {
    for (const WordCase& c : kWordCases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        ContextPtr context = NewContext();
        auto text = Exact(c.text);
        LONG position = kNone, length = kNone;
        BOOL found = ApiFindPatternInText(context.get(), text.get(), c.pattern, 0, c.whole,
                                          c.extend, 0, &position, &length);
        EXPECT_EQ(found, c.position != kNone);
        // Position and length are compared only when a hit was both expected and found, so a wrong
        // outcome is reported once, by the check above.
        if (found && c.position != kNone) {
            EXPECT_EQ(position, c.position);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST(Matcher, ZeroLengthHitsAdvanceASearchLoop) {
    ContextPtr context = NewContext();
    std::vector<LONG> hits;
    LONG position, length;
    // `^w` also matches nothing at all, so stepping by the length alone would stay at 0 for good.
    // Traced: an empty hit at 0 resumes at 1, the two spaces at 1 resume at 3, and an empty hit at
    // 3 resumes at 4, the text length, where the search ends. The bound of 10 hits ends the loop
    // if resuming ever stopped advancing.
    for (LONG at = 0; hits.size() < 10 && FindPatternInText(context.get(), "a  b", "^w", at, 0, 0,
                                                            0, &position, &length);
         at = SearchResumePosition(position, length))
        hits.push_back(position);
    EXPECT_EQ(hits, (std::vector<LONG>{0, 1, 3}));
}

// A paragraph of a document whose context records the captures.
class FormatSearch : public testing::Test {
protected:
    // The document gets a bare pointer; context_ keeps the ownership.
    void SetUp() override {
        context_.reset(CreateRuleContext());
        document_.context = context_.get();
    }
    // formats and sizes hold one entry per byte of text, so the three must be equally long. The
    // length field is separate from the string and has to be set along with it.
    void Make(const std::string& text, const std::vector<WORD>& formats,
              const std::vector<WORD>& sizes) {
        paragraph_.document = &document_;
        paragraph_.text = text;
        paragraph_.length = DWORD(text.size());
        paragraph_.formats = formats;
        paragraph_.pointSizes = sizes;
    }
    // Members are destroyed in reverse order, so the context declared first outlives the document
    // and paragraph that refer to it.
    ContextPtr context_;
    SourceDocument document_;
    Paragraph paragraph_;
};

constexpr WORD B = CharacterFormat::Bold, I = CharacterFormat::Italic;

TEST_F(FormatSearch, HitStaysInsideOneRun) {
    Make("Introduction", {B, B, B, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<WORD>(12, 20));
    // The fields are the list of accepted sizes, the required flags and the forbidden flags. A
    // null list accepts every size.
    FormatFilter bold{nullptr, B, 0};
    LONG position, length;
    // The bold run covers 0 to 3, too short for the five letters of "Intro", and positions after
    // it fail the filter. "Int" just fits.
    EXPECT_FALSE(ApiFindPattern(&paragraph_, "Intro", 0, 0, 0, 0, &position, &length, &bold));
    ASSERT_TRUE(ApiFindPattern(&paragraph_, "Int", 0, 0, 0, 0, &position, &length, &bold));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(length, 3);
    ASSERT_TRUE(ApiFindPattern(&paragraph_, "*", 0, 0, 0, 0, &position, &length, &bold));
    // "*" would take all twelve letters; the end of the run stops it at 3.
    EXPECT_EQ(length, 3);
    // The empty filter searches the whole text.
    FormatFilter none{nullptr, 0, 0};
    EXPECT_TRUE(ApiFindPattern(&paragraph_, "Intro", 0, 0, 0, 0, &position, &length, &none));
    EXPECT_TRUE(ApiFindPattern(&paragraph_, "Intro", 0, 0, 0, 0, &position, &length, nullptr));
}

TEST_F(FormatSearch, SizesAreSignExtendedAndFlagsForbidden) {
    Make("ab cd ef", {0, 0, 0, I, I, 0, 0, 0}, {20, 20, 0xFFFF, 0xFFFF, 0xFFFF, 24, 24, 24});
    // The stored size 0xFFFF read as a signed 16-bit number is -1, so it must match this entry. A
    // plain widening would give 65535 and match nothing.
    PointSize minusOne{nullptr, -1};
    FormatFilter sized{&minusOne, 0, I};
    // Position 2 has size -1 and no italic, so the run from it ends at 3, where the forbidden
    // italic begins.
    EXPECT_EQ(FormatRunEnd(&paragraph_, 2, &sized), 3);
    // When the starting character itself fails the filter, its own position comes back, which
    // means an empty run.
    EXPECT_EQ(FormatRunEnd(&paragraph_, 3, &sized), 3);
    PointSize big{nullptr, 24}, small{&big, 20};
    FormatFilter either{&small, 0, 0};
    // The list accepts 20 and 24. From 0 the run stops at 2, where the size turns to -1; from 5 it
    // reaches the text's end at 8.
    EXPECT_EQ(FormatRunEnd(&paragraph_, 0, &either), 2);
    EXPECT_EQ(FormatRunEnd(&paragraph_, 5, &either), 8);
    LONG position, length;
    FormatFilter only24{&big, 0, 0};
    // The size 24 run covers 5 to 8. `?@` takes its three characters and `^p` the terminator,
    // hence length 4.
    ASSERT_TRUE(ApiFindPattern(&paragraph_, "?@^p", 0, 0, 0, 0, &position, &length, &only24));
    EXPECT_EQ(position, 5);
    EXPECT_EQ(length, 4);
    // `^p` fails at the end of a run that is not the end of the text.
    FormatFilter only20{&small, 0, 0};
    // The list starting at small still reaches big, so both 20 and 24 pass. The "b" at 1 lies in a
    // run that ends at 2, where the text holds a space and not its terminator.
    EXPECT_FALSE(ApiFindPattern(&paragraph_, "b^p", 0, 0, 0, 0, &position, &length, &only20));
}

TEST_F(FormatSearch, WholeWordLooksAtTheTextBeyondTheRun) {
    Make("cats", {B, B, B, 0}, std::vector<WORD>(4, 20));
    FormatFilter bold{nullptr, B, 0};
    LONG position, length;
    // The run ends after "cat", but the plain "s" behind it still belongs to the word, so this is
    // no whole word.
    EXPECT_FALSE(ApiFindPattern(&paragraph_, "cat", 0, 1, 0, 0, &position, &length, &bold));
    // Widening may leave the run as well: "ca" grows to all of "cats", the plain "s" included.
    ASSERT_TRUE(ApiFindPattern(&paragraph_, "ca", 0, 0, 1, 0, &position, &length, &bold));
    EXPECT_EQ(length, 4);
}

TEST_F(FormatSearch, CapturesResetAndRecordedInTheDocumentsContext) {
    Make("ab", {0, 0}, {0, 0});
    // Stale captures must not survive: the search resets the count first, so the result is 1 and
    // not 6.
    context_->captureCount = 5;
    LONG position, length;
    ASSERT_TRUE(ApiFindPattern(&paragraph_, "(b)", 0, 0, 0, 0, &position, &length, nullptr));
    ASSERT_EQ(context_->captureCount, 1);
    EXPECT_EQ(Capture(context_.get(), 0), "b");
}

TEST_F(FormatSearch, LongRunIsSearchedInLinearTime) {
    // Each position matches "a" and then fails on the digit. Finding the end of the run anew for
    // every start would take about n * n / 2, or 20 billion, steps, far beyond the time allowed
    // below.
    const LONG n = 200000;
    Make(std::string(n, 'a'), std::vector<WORD>(n, B), std::vector<WORD>(n, 20));
    FormatFilter bold{nullptr, B, 0};
    LONG position, length;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(ApiFindPattern(&paragraph_, "a^9", 0, 0, 0, 0, &position, &length, &bold));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

// A pattern that can start anywhere and fails late (a loop, a span or a repetition that runs
// to the end, then an element that fails) is tried at every position of the text; the runs it
// met are remembered within the search, so ten times the text costs about ten times as much.
TEST(MatcherGrowth, PatternsThatFailLateSearchInLinearTime) {
    // None of these can match a text made only of "a", so every start position is tried. The huge
    // repeat counts also check that a count doesn't turn into that many steps.
    for (const char* pattern :
         {"?@Q", "^w*Q", "{1,999999999}?Q", "{999999999999999999}a", "(a@)(?@)Q", "[a-z]@#"}) {
        std::string text;
        // The outer function builds the text for size n, and the function it returns only
        // searches. The returned one refers to text and pattern, which outlive it, and must not
        // use n, which is gone by the time it runs.
        const double growth = qvtest::TenfoldGrowth(3000, [&](int n) {
            text.assign(size_t(n), 'a');
            return std::function<void()>([&] {
                LONG position, length;
                FindPattern(nullptr, text.c_str(), pattern, 0, FALSE, FALSE, FALSE, &position,
                            &length);
            });
        });
        EXPECT_LT(growth, qvtest::kNearLinearGrowth) << pattern;
    }
}

// Template expansion from captures and variables.
class Templates : public testing::Test {
protected:
    void SetUp() override { context_.reset(CreateRuleContext()); }
    // The node and both strings come from malloc and strdup and are handed over to the context's
    // list. The new node goes to the front, which the doubling test relies on when it changes the
    // value through the list head.
    void SetVariable(const char* name, const char* value) {
        auto* v = static_cast<RuleVariable*>(std::malloc(sizeof(RuleVariable)));
        v->name = strdup(name);
        v->value = strdup(value);
        v->next = context_->variables;
        context_->variables = v;
    }
    // A true result means that out is a new block the caller must free; a false one means that out
    // is the template itself, which must not be freed. The text is copied before the block is
    // released.
    std::string Expand(const char* templateText, BOOL expectNew = 1) {
        LPSTR out = nullptr;
        BOOL made = ApiExpandTemplate(context_.get(), templateText, &out);
        EXPECT_EQ(made, expectNew) << templateText;
        std::string result = out ? out : "(null)";
        if (made) std::free(out);
        return result;
    }
    ContextPtr context_;
};

TEST_F(Templates, CapturesAndVariablesAreSubstituted) {
    LONG position, length;
    ASSERT_TRUE(FindPatternInText(context_.get(), "see Intro now", "(Intro) (*)", 0, 0, 0, 0,
                                  &position, &length));
    // A variable that isn't set expands to nothing and is no error.
    EXPECT_EQ(Expand("\\1-{Chapter}"), "Intro-");
    SetVariable("Chapter", "2");
    EXPECT_EQ(Expand("\\1-{Chapter}"), "Intro-2");
    // Variable names ignore case but must match in full, so {chap} gives nothing. Only two
    // captures exist, so \3 gives nothing either.
    EXPECT_EQ(Expand("{CHAPTER}{chap}\\2\\3"), "2now");
    // A backslash makes the next brace or backslash literal, and one at the very end is dropped.
    EXPECT_EQ(Expand("a\\{b\\\\c\\"), "a{b\\c");
    // An opening brace that is never closed is copied as it stands, and the result is still a new
    // block.
    EXPECT_EQ(Expand("x{Chapter"), "x{Chapter");
}

// No expansion holds more than the rule context's text limit, and it stops there while it
// expands: a template repeating a capture of 65,000 characters reads 1,023 of them, and a
// variable that refers to itself stops doubling.
TEST_F(Templates, ExpansionStopsAtTheTextLimitWhileExpanding) {
    constexpr size_t kLimit = kRuleErrorTextSize - 1;
    // The capture's text lies at the end of a readable page, an unreadable page after it: an
    // expansion that read past the limit would fault (in a child, so the test fails cleanly).
    const long page = ::sysconf(_SC_PAGESIZE);
    // With 4096-byte pages this is 15 + 2 = 17 pages: 16 readable ones, enough for 65,000 bytes,
    // and the guard page at the end.
    const size_t span = (65000 / size_t(page) + 2) * size_t(page);
    char* area = static_cast<char*>(
        ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    char* guard = area + span - size_t(page);
    ASSERT_EQ(::mprotect(guard, size_t(page), PROT_NONE), 0);
    // Placed so that the last permitted byte is the last readable one; reading one byte more
    // touches the guard page.
    char* text = guard - kLimit;
    std::memset(text, 'c', kLimit);
    context_->captureCount = 1;
    context_->captureStart[0] = text;
    context_->captureLength[0] = 65000;
    std::string repeated;
    // Expanded in full, this would come to 2047 * 65000, over 133 million characters.
    for (int i = 0; i < 2047; ++i) repeated += "\\1";
    RuleContext* context = context_.get();
    EXPECT_TRUE(qvtest::EndsWithin(20, [&] {
        LPSTR out = nullptr;
        const bool cut = ExpandTemplate(context, repeated.c_str(), &out) &&
                         std::string(out) == std::string(kLimit, 'c');
        ::_exit(cut ? 0 : 1);
    }));
    ::munmap(area, span);
    // The capture points into memory that has just been unmapped, so it must be dropped before
    // anything is expanded again.
    context_->captureCount = 0;

    SetVariable("X", "");
    // Each pass turns n characters into 2n + 1: 1, 3, 7 and so on up to 1023 on the tenth pass.
    // That is exactly the limit, and the other thirty passes must stay there.
    for (int hit = 1; hit <= 40; ++hit) {
        const std::string value = Expand("a{X}{X}");
        ASSERT_EQ(value.size(), std::min<size_t>((size_t(1) << hit) - 1, kLimit)) << hit;
        ReplaceRuleString(&context_->variables->value, value.c_str());
    }
    // The bracket takes one of the 1023 places, so 1022 letters follow it and the closing bracket
    // no longer fits.
    EXPECT_EQ(Expand("[{X}]"), "[" + std::string(kLimit - 1, 'a'));
}

TEST_F(Templates, PlainTemplateIsReturnedItself) {
    const char* plain = "Plain id";
    LPSTR out = nullptr;
    EXPECT_FALSE(ExpandTemplate(context_.get(), plain, &out));
    // This compares the two addresses and not the characters, so an equal copy would fail.
    EXPECT_EQ(out, plain);
}

}  // namespace
