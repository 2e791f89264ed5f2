// Tests of the text and resource helpers: zero-padded numbers, hexadecimal, INI escaping, and
// loading strings and RCDATA texts with the errors a missing resource raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_handler.h"
#include "tests/tfx/test_ids.h"
#include "tfx/tfx_string.h"

namespace {

using tfxtest::PushedHandler;

// The width is a minimum that counts the minus sign, so -5 at width 3 gives "-05" and 1234 at
// width 2 stays whole. Padding stops at nine characters: width 12 gives the same text as width 9.
// A zero or negative width adds nothing. The smallest LONG is written as a subtraction because
// 2147483648 does not fit a 32-bit literal.
TEST(TfxFormatNumber, PadsWithZerosToTheWidth) {
    struct {
        LONG value;
        int width;
        const char* text;
    } cases[] = {
        {7, 3, "007"},
        {1234, 2, "1234"},
        {-5, 3, "-05"},
        {0, 0, "0"},
        {42, 0, "42"},
        {5, 9, "000000005"},
        {5, 12, "000000005"},
        {5, -1, "5"},
        {-2147483647 - 1, 9, "-2147483648"},
        {2147483647, 1, "2147483647"},
        {70000, 6, "070000"},  // 32-bit: not cut to 16 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TfxFormatNumber(c.value, c.width), c.text) << c.value << " width " << c.width;
    }
}

TEST(TfxHex, EncodesUpperCaseHighNibbleFirstAndDecodesBack) {
    const BYTE bytes[] = {0x00, 0xAB, 0x10, 0xFF, 0x0A};
    // The count decides how much is encoded, two digits a byte, so 3 takes the first three of the
    // five bytes and 0 gives an empty text.
    EXPECT_EQ(TfxHexEncode(bytes, 3), "00AB10");
    EXPECT_EQ(TfxHexEncode(bytes, 5), "00AB10FF0A");
    EXPECT_EQ(TfxHexEncode(bytes, 0), "");
    EXPECT_EQ(TfxHexByte(0xFF), "FF");
    EXPECT_EQ(TfxHexByte(0x0A), "0A");

    BYTE out[5] = {};
    // The decoder is told the size of the output buffer and must restore the original bytes from
    // the encoder's text.
    TfxHexDecode(out, 5, "00AB10FF0A");
    EXPECT_EQ(std::vector<BYTE>(out, out + 5), std::vector<BYTE>(bytes, bytes + 5));
}

TEST(TfxHex, DecodeTakesLettersByCharacterCodeAndStopsAtTheEnd) {
    // The starting values are distinct and nonzero, so a byte that was skipped can be told from
    // one that was written.
    BYTE out[3] = {0x11, 0x22, 0x33};
    TfxHexDecode(out, 3, "ab");  // 'a' - 55 = 42, 'b' - 55 = 43: (42 * 16 + 43) & 0xFF
    // 55 is the offset that maps 'A' (65) to 10, so upper-case digits decode properly and
    // lower-case ones do not: 42 * 16 + 43 = 715, which the cast cuts to 203, or 0xCB.
    EXPECT_EQ(out[0], static_cast<BYTE>(42 * 16 + 43));
    EXPECT_EQ(out[1], 0x22);  // no digits left: untouched
    EXPECT_EQ(out[2], 0x33);

    BYTE half[2] = {0x11, 0x22};
    TfxHexDecode(half, 2, "7F8");  // an odd digit at the end makes no byte
    EXPECT_EQ(half[0], 0x7F);
    EXPECT_EQ(half[1], 0x22);
}

// Both functions change the string in place and must undo each other. Doubling the backslash makes
// this possible: a literal backslash followed by n becomes two backslashes and n, which cannot be
// mistaken for an escaped line feed.
TEST(TfxEscape, EscapesControlCharactersAndBackslash) {
    struct {
        const char* plain;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a\nb", "a\\nb"},
        {"tab\there\r\n", "tab\\there\\r\\n"},
        {"C:\\DIR\\F", "C:\\\\DIR\\\\F"},
        {"\\n is not a line feed", "\\\\n is not a line feed"},
        {"ends\\", "ends\\\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        std::string text = c.plain;
        TfxEscape(text);
        EXPECT_EQ(text, c.escaped);
        TfxUnescape(text);
        EXPECT_EQ(text, c.plain);
    }
}

// Pairs are read from the left. Three backslashes give one: the first two form a pair, and the
// third has nothing after it and is dropped. An unknown pair such as \q keeps both of its
// characters.
TEST(TfxUnescape, KeepsUnknownEscapesAndDropsATrailingBackslash) {
    struct {
        const char* escaped;
        const char* plain;
    } cases[] = {
        {"x\\qy", "x\\qy"},
        {"end\\", "end"},
        {"\\", ""},
        {"\\\\\\", "\\"},
        {"a\\tb\\rc\\nd", "a\tb\rc\nd"},
    };
    for (const auto& c : cases) {
        std::string text = c.escaped;
        TfxUnescape(text);
        EXPECT_EQ(text, c.plain) << c.escaped;
    }
}

// Null counts as an empty string, so callers need no check of their own.
TEST(TfxStrLenOrZero, CountsZeroForNull) {
    EXPECT_EQ(TfxStrLenOrZero(nullptr), 0);
    EXPECT_EQ(TfxStrLenOrZero(""), 0);
    EXPECT_EQ(TfxStrLenOrZero("abc"), 3);
}

TEST(TfxLoadString, LoadsStringsOfAnyLength) {
    // The handler records errors while this object is in scope, so it has to exist before the
    // first load.
    PushedHandler pushed;
    std::string text;
    EXPECT_TRUE(TfxLoadString(IDS_TFXTEST_SHORT, text));
    EXPECT_EQ(text, "Short string");
    EXPECT_TRUE(TfxLoadString(IDS_TFXTEST_LONG, text));
    std::string tens;
    for (int i = 0; i < 7; ++i) tens += "0123456789";
    // Five copies of 70 digits make 350 characters, which must arrive uncut. The same string
    // object is reused, so the longer text also has to replace the shorter one completely.
    EXPECT_EQ(text, tens + tens + tens + tens + tens);
    EXPECT_TRUE(pushed.handler.reported.empty());
}

TEST(TfxLoadString, MissingStringRaisesResString) {
    PushedHandler pushed;
    std::string text = "old";
    EXPECT_FALSE(TfxLoadString(IDS_TFXTEST_MISSING, text));
    // Exactly one report is expected, and the size is asserted first because the next lines index
    // into the list.
    ASSERT_EQ(pushed.handler.reported.size(), 1u);
    EXPECT_EQ(pushed.handler.reported[0].key, "ERR_TFXRESSTRING");
    EXPECT_EQ(
        pushed.handler.reported[0].text,
        "Could not load string resource.\n\nPlease close other windows or applications and try "
        "again.");
}

TEST(TfxLoadResourceText, CopiesUpToTheFirstNulAndFindsTheNameWithoutCase) {
    PushedHandler pushed;
    std::string text;
    EXPECT_TRUE(TfxLoadResourceText("TFXTEST_EMBEDDEDNUL", text));
    // The resource holds more after its NUL, and that part must not reach the caller.
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(TfxLoadResourceText("tfxtest_percent", text));
    // The text comes back as stored: the doubled percent sign and the format codes are neither
    // expanded nor reduced.
    EXPECT_EQ(text, "100%% of %d at %s; %x");
    EXPECT_TRUE(TfxLoadResourceText("ERR_TFXNONE", text));
    EXPECT_EQ(text, "An internal problem occurred (uncaught).");
    EXPECT_TRUE(pushed.handler.reported.empty());
}

TEST(TfxLoadResourceText, MissingTextRaisesResDataOnce) {
    PushedHandler pushed;
    std::string text;
    EXPECT_FALSE(TfxLoadResourceText("TFXTEST_NOSUCHTEXT", text));
    EXPECT_EQ(text, "");
    // One failed load must raise once and report once, so a second error on the same path would
    // fail here. The key carries no argument, so the message cannot name the missing resource.
    ASSERT_EQ(pushed.handler.raised.size(), 1u);
    EXPECT_EQ(pushed.handler.raised[0].key, "ERR_TFXRESDATA");
    EXPECT_FALSE(pushed.handler.raised[0].a1.has_value());
    ASSERT_EQ(pushed.handler.reported.size(), 1u);
    EXPECT_EQ(pushed.handler.reported[0].text,
              "Could not load data resource.\n\nPlease close other windows or applications and try "
              "again.");
}

}  // namespace
