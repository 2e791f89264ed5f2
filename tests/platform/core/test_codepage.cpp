// Tests of the Windows-1252 code page services: case, collation, OEM conversion, wsprintf and
// the UTF-8 boundary.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/codepage.h"

namespace {

struct CaseCase {
    BYTE lower, upper;
};

TEST(CodePage, CaseMappingFollowsWindows1252) {
    const CaseCase cases[] = {
        {'a', 'A'},
        {'z', 'Z'},
        {0xE9, 0xC9} /* é É */,
        {0xFE, 0xDE} /* þ Þ */,
        {0x9A, 0x8A} /* š Š */,
        {0x9C, 0x8C} /* œ Œ */,
        {0xFF, 0x9F} /* ÿ Ÿ */,
        {0xF0, 0xD0} /* ð Ð */,
        {0xF1, 0xD1} /* ñ Ñ */,
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiUpperChar(c.lower), c.upper) << int(c.lower);
        EXPECT_EQ(AnsiLowerChar(c.upper), c.lower) << int(c.upper);
        EXPECT_TRUE(IsCharAlpha(static_cast<char>(c.lower)));
        EXPECT_TRUE(IsCharLower(static_cast<char>(c.lower)));
        EXPECT_TRUE(IsCharUpper(static_cast<char>(c.upper)));
    }
    // No single upper-case form: unchanged. Not letters: unchanged and not alphabetic.
    for (BYTE c : {BYTE(0xDF) /* ß */, BYTE(0xB5) /* µ */, BYTE('1'), BYTE(0xF7) /* ÷ */,
                   BYTE(0xD7) /* × */}) {
        EXPECT_EQ(AnsiUpperChar(c), c);
        EXPECT_EQ(AnsiLowerChar(c), c);
    }
    EXPECT_FALSE(IsCharAlpha(static_cast<char>(0xF7)));
    EXPECT_FALSE(IsCharAlpha('_'));
    EXPECT_TRUE(IsCharAlphaNumeric('7'));
}

TEST(CodePage, StringCaseMappingInPlaceAndCopy) {
    char text[] =
        "caf\xE9 Stra\xDF"
        "e";
    EXPECT_STREQ(AnsiUpper(text),
                 "CAF\xC9 STRA\xDF"
                 "E");
    EXPECT_STREQ(AnsiLower(text),
                 "caf\xE9 stra\xDF"
                 "e");
    char buf[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(AnsiUpperBuff(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("AB\0C", 4));
    EXPECT_EQ(AnsiLowerString("\xC0 PROPOS"), "\xE0 propos");
}

TEST(CodePage, CompareNoCaseEqualityAndOrder) {
    EXPECT_EQ(lstrcmpi("Caf\xC9", "caf\xE9"), 0);
    EXPECT_TRUE(AnsiEqualNoCase("\xC9T\xC9", "\xE9t\xE9"));
    EXPECT_FALSE(AnsiEqualNoCase("abc", "abcd"));
    // Accented letters sort beside their plain letters, not after z as raw bytes would.
    EXPECT_LT(lstrcmpi("\xE9t\xE9", "zoo"), 0);
    EXPECT_GT(lstrcmpi("\xE9t\xE9", "ete"), 0);
    EXPECT_LT(lstrcmpi("ete", "\xE9tf"), 0);
    // Punctuation and digits before letters; a prefix first.
    EXPECT_LT(lstrcmpi("1abc", "abc"), 0);
    EXPECT_LT(lstrcmpi("ab", "abc"), 0);
    EXPECT_GT(lstrcmpi("b", "ABC"), 0);
    // lstrcmp breaks a tie of case with lower case first.
    EXPECT_LT(lstrcmp("abc", "ABC"), 0);
    EXPECT_GT(lstrcmp("ABC", "abc"), 0);
    EXPECT_LT(lstrcmp("ABC", "abd"), 0);
    EXPECT_EQ(lstrcmp("same", "same"), 0);
}

TEST(CodePage, OemConversionKeepsWhatCodePage437Holds) {
    // é, ü, Ç, £ exist in both code pages and survive the round trip.
    std::string ansi = "\xE9\xFC\xC7\xA3 plain";
    std::string oem = AnsiToOemString(ansi);
    EXPECT_EQ(oem, "\x82\x81\x80\x9C plain");
    EXPECT_EQ(OemToAnsiString(oem), ansi);
    // Letters that 437 lacks lose only their accent; anything else becomes '?'.
    EXPECT_EQ(AnsiToOemString("\xC3\xD5"), "AO");  // Ã Õ
    char inPlace[] = "\xE9t\xE9";
    AnsiToOem(inPlace, inPlace);
    EXPECT_STREQ(inPlace, "\x82t\x82");
    OemToAnsi(inPlace, inPlace);
    EXPECT_STREQ(inPlace, "\xE9t\xE9");
}

struct FormatCase {
    const char* expected;
    std::string actual;
};

TEST(CodePage, WsprintfFormatsAsTheWindowsFormatter) {
    char buf[64];
    const FormatCase cases[] = {
        {"007", FormatWindows("%03ld", 7L)},
        {"1234", FormatWindows("%02ld", 1234L)},
        {"-05", FormatWindows("%03ld", -5L)},
        {"-1", FormatWindows("%d", 0xFFFF)},  // 16-bit without the l prefix
        {"65535", FormatWindows("%u", 0xFFFF)},
        {"70000", FormatWindows("%ld", 70000L)},
        {"1B3", FormatWindows("%X", 0x1B3)},
        {"0x1b3", FormatWindows("%#x", 0x1B3)},
        {"ab   |", FormatWindows("%-5s|", "ab")},
        {"   ab", FormatWindows("%5s", "ab")},
        {"abc", FormatWindows("%.3s", "abcdef")},
        {"100%", FormatWindows("%d%%", 100)},
        {"x=", FormatWindows("x=%s", static_cast<const char*>(nullptr))},
        {"A", FormatWindows("%c", 'A')},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
    EXPECT_EQ(wsprintf(buf, "%s-%d", "n", 42), 4);
    EXPECT_STREQ(buf, "n-42");
}

TEST(CodePage, WsprintfStopsAt1024Bytes) {
    std::string big(2000, 'x');
    std::string out(2000, '\0');
    EXPECT_EQ(wsprintf(out.data(), "%s", big.c_str()), 1023);
    EXPECT_EQ(out[1023], '\0');
}

TEST(CodePage, StringHelpersBoundAndTerminate) {
    char buf[5];
    EXPECT_STREQ(lstrcpyn(buf, "abcdefgh", 5), "abcd");
    EXPECT_STREQ(lstrcpyn(buf, "ab", 5), "ab");
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrlen("abc"), 3);
}

TEST(CodePage, Utf8BoundaryRoundTripsEveryMappedByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    bool lossless = false;
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all), &lossless), all);
    EXPECT_TRUE(lossless);
    // The euro sign and curly quotes live at 0x80-0x9F in Windows-1252.
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x80\x9C"
                         "q"
                         "\xE2\x80\x9D"),
              "\x93q\x94");
    // Characters outside the code page and broken sequences become '?'.
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD", &lossless), "?");
    EXPECT_FALSE(lossless);
    EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");
    EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80!"), "?!");
}

}  // namespace
