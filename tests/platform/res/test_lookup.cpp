// The run-time lookup over the tables lookup.rc compiles to: LoadString with its truncation and
// missing ids, FindResource by name (without case) and by id, the bytes and sizes of RCDATA, and
// the 16-bit form of a version resource.
#include <gtest/gtest.h>

#include <string>

#include "platform/res/resource.h"
#include "tests/platform/res/lookup_ids.h"

namespace {

// Reads back the resources compiled from lookup.rc and compares them with values written out by
// hand. The string tests call LoadString on local buffers, pre-filled where it matters so that
// each write, or its absence, shows. The resource tests mostly go through Data, which takes a
// resource from FindResource to FreeResource and returns its bytes. Expected bytes that hold NULs
// carry an explicit length or the s suffix, and Word and Dword build the numbers of the version
// block.
struct StringCase {
    UINT id;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in its
// messages.
void PrintTo(const StringCase& c, std::ostream* os) {
    *os << "string " << c.id;
}

class LoadStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(LoadStringTest, GivesTheScriptsTextInWindows1252) {
    char buffer[256];
    int length = LoadString(nullptr, GetParam().id, buffer, sizeof buffer);
    EXPECT_EQ(length, static_cast<int>(GetParam().expected.size()));
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), GetParam().expected);
    EXPECT_EQ(buffer[length], '\0');
}

// The ids arrive in different forms: a sum (IDS_HELLO is 200 + 1), an OR of masks (IDS_MASKED is
// 0x1F0 | 0x00F, or 511) and a C++ constant that the script cannot read from the header. \xE9 and
// \x80 are single Windows-1252 bytes.
INSTANTIATE_TEST_SUITE_P(
    Lookup, LoadStringTest,
    ::testing::Values(StringCase{IDS_HELLO, "Hello"},
                      StringCase{IDS_ESCAPES, "Tab\there\r\nLine \"q\" \"dq\" back\\slash A~"},
                      StringCase{IDS_CONCAT, "concatenated"},
                      StringCase{IDS_ACCENTS, "caf\xE9 \x80"}, StringCase{IDS_MASKED, "masked"},
                      StringCase{kLookupLiteralId, "literal id"}));

TEST(LoadString, TruncatesToTheBufferAndAlwaysTerminates) {
    struct Case {
        int max;
        int length;
        std::string text;
    };
    // max counts the NUL while the returned length does not: 6 holds all of "Hello", 5 leaves
    // "Hell", and 1 has room for the NUL alone.
    const Case cases[] = {{6, 5, "Hello"}, {5, 4, "Hell"}, {2, 1, "H"}, {1, 0, ""}};
    for (const auto& c : cases) {
        char buffer[8];
        // With no NUL in the buffer beforehand, the terminator can only come from LoadString.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(LoadString(nullptr, IDS_HELLO, buffer, c.max), c.length) << "max " << c.max;
        EXPECT_EQ(std::string(buffer), c.text) << "max " << c.max;
    }
}

TEST(LoadString, MissingIdGivesZeroAndAnEmptyBuffer) {
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(LoadString(GetProgramInstance(), 9999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(LoadString, NoBufferOrNoRoomWritesNothing) {
    char buffer[4] = "xyz";
    // A size of 0 leaves even the first byte alone, unlike a missing id, which empties the buffer.
    EXPECT_EQ(LoadString(nullptr, IDS_HELLO, buffer, 0), 0);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(LoadString(nullptr, IDS_HELLO, nullptr, 10), 0);
}

// Copies the bytes out before unlocking and freeing, so the result does not depend on the handle.
// The length is SizeofResource's, which keeps embedded and final NULs. FALSE from FreeResource
// means success.
std::string Data(LPCSTR name, LPCSTR type = RT_RCDATA) {
    HRSRC res = FindResource(nullptr, name, type);
    if (!res) return "<missing>";
    HGLOBAL mem = LoadResource(nullptr, res);
    const char* bytes = static_cast<const char*>(LockResource(mem));
    std::string data(bytes, SizeofResource(nullptr, res));
    UnlockResource(mem);
    EXPECT_EQ(FreeResource(mem), FALSE);
    return data;
}

TEST(FindResource, MatchesNamesWithoutCase) {
    for (LPCSTR name : {"TEXT_ONE", "text_one", "Text_One"}) {
        EXPECT_EQ(Data(name), std::string("first\0", 6)) << name;
        EXPECT_EQ(FindResource(nullptr, name, RT_RCDATA),
                  FindResource(nullptr, "TEXT_ONE", RT_RCDATA));
    }
    // 16 bytes: 8 for "with NUL", its NUL, 6 for "inside" and the last NUL. Without the count the
    // string would end at the first NUL.
    EXPECT_EQ(Data("MIXEDCASE"), std::string("with NUL\0inside\0", 16));
}

TEST(FindResource, FindsNumericIdsByMakeIntResource) {
    EXPECT_EQ(Data(MAKEINTRESOURCE(77)), std::string("seventy-seven\0", 14));
    // 1, 0x1234, -2 as words, 0x12345678L as a double word, then the text: little-endian.
    EXPECT_EQ(Data(MAKEINTRESOURCE(ID_DATA)), std::string("\x01\x00\x34\x12\xFE\xFF\x78\x56\x34\x12"
                                                          "ab",
                                                          12));
}

TEST(FindResource, FindsNothingForAWrongNameIdOrType) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
    };
    // Covers a name one letter short, one too long, an id next to an existing one, a right name
    // under another type, and the type given as text instead of RT_RCDATA.
    const Case cases[] = {
        {"TEXT_ON", RT_RCDATA},           {"TEXT_ONE_", RT_RCDATA},
        {"ID_DATA", RT_RCDATA},  // a #defined name is its id, not a name
        {MAKEINTRESOURCE(78), RT_RCDATA}, {"TEXT_ONE", RT_DIALOG},
        {"TEXT_ONE", "RCDATA"},           {nullptr, RT_RCDATA},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindResource(nullptr, c.name, c.type), nullptr);
    }
}

TEST(FindResource, InvalidHandlesGiveNothing) {
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    // A non-null handle that was never loaded must be refused too; FreeResource reports that
    // failure as TRUE.
    EXPECT_EQ(LockResource(HandleFromWord<HGLOBAL>(0xFFFF)), nullptr);
    EXPECT_EQ(FreeResource(HandleFromWord<HGLOBAL>(0xFFFF)), TRUE);
}

TEST(FindResource, AnyInstanceMeansTheProgram) {
    ASSERT_NE(GetProgramInstance(), nullptr);
    HRSRC a = FindResource(GetProgramInstance(), "TEXT_ONE", RT_RCDATA);
    // Without this, two failed lookups would compare equal below.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, FindResource(nullptr, "TEXT_ONE", RT_RCDATA));
    EXPECT_EQ(SizeofResource(GetProgramInstance(), a), 6u);
}

// Low byte first: Word(192) gives C0 00. v must fit in 16 bits, as higher bits are dropped.
std::string Word(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string Dword(unsigned v) {
    return Word(v & 0xFFFF) + Word(v >> 16);
}

// Each block: its length (children included), its value's length, the key and a NUL, padding to
// 32 bits, the value and the children, each on a 32-bit boundary.
TEST(FindResource, GivesAVersionResourceInItsSixteenBitForm) {
    std::string fixed;
    // Thirteen double words make the 52 bytes that the root block gives as its value's length.
    for (unsigned v : {0xFEEF04BDu, 0x00010000u, 0x00010000u, 9u, 0x00020003u, 0u, 0x3Fu, 0u,
                       0x00010001u, 1u, 0u, 0u, 0u})
        fixed += Dword(v);
    using namespace std::string_literals;
    // The root, 72 bytes up to its children.
    std::string expected = Word(192) + Word(52) + "VS_VERSION_INFO\0"s + fixed;
    // Lengths add up from the inside: 84 is this block's 20-byte head plus the 64 of its child,
    // and the root's 192 is 72 + 84 + 36.
    expected += Word(84) + Word(0) + "StringFileInfo\0\0"s;           // padded to 20
    expected += Word(64) + Word(0) + "040904E4\0\0\0\0"s;             // padded to 16
    // 27 is 4 for the two lengths, 16 for the key with its NUL and 7 for the value. The padding
    // byte is left out of it but counted by the parent: 16 + 28 + 20 = 64.
    expected += Word(27) + Word(7) + "FileDescription\0Lookup\0\0"s;  // padded after it
    expected += Word(20) + Word(4) + "FileVersion\0"s + "1.0\0"s;     // a NUL added
    expected += Word(36) + Word(0) + "VarFileInfo\0"s;
    expected += Word(20) + Word(4) + "Translation\0\x09\x04\xE4\x04"s;  // two 16-bit numbers
    EXPECT_EQ(Data(MAKEINTRESOURCE(1), RT_VERSION), expected);
}

}  // namespace
