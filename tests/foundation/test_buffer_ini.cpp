// Tests of the growable global-memory buffer (growth by its step, reset) and of the INI-file
// helper (the cached key list of one section, paths, values and writes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/global_buffer.h"
#include "foundation/ini_file.h"
#include "platform/kernel/profile.h"
#include "platform/testing/sandbox_drives.h"

namespace {

// Capacity is the smallest multiple of the step that holds the data: 3000 bytes at step 1024 take
// 3 * 1024 = 3072, and 1000 + 100 take 2048. An exact fit adds no step, so at step 100 only the
// byte after 50 + 50 brings 200. With step 0 the capacity is the length itself, 10 + 5 = 15.
TEST(GlobalBuffer, GrowsByItsStep) {
    const struct {
        DWORD step;
        std::vector<UINT> appends;
        DWORD capacity;
    } cases[] = {
        {1024, {3000}, 3072},      {1024, {1}, 1024},       {1024, {1024}, 1024},
        {1024, {1000, 100}, 2048}, {100, {50, 50, 1}, 200}, {0, {10, 5}, 15},
    };
    for (const auto& c : cases) {
        CGlobalBuffer buffer;
        buffer.Reset(c.step);
        std::string expected;
        for (UINT n : c.appends) {
            // The letter follows from the length so far, so neighbouring chunks differ: after 1000
            // bytes of 'a' comes 'm' (1000 % 26 = 12), and an append at the wrong place shows.
            std::string chunk(n, static_cast<char>('a' + expected.size() % 26));
            ASSERT_TRUE(buffer.Append(chunk.data(), n));
            expected += chunk;
        }
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << c.step;
        ASSERT_EQ(buffer.GetLength(), expected.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength()),
                  expected);
        const BYTE* tail = buffer.GetData() + buffer.GetLength();
        for (DWORD i = buffer.GetLength(); i < buffer.GetCapacity(); ++i, ++tail)
            EXPECT_EQ(*tail, 0) << "the unused part is zero";
    }
}

// A new buffer has no memory until the first Append. Reset returns to that state, and its step
// counts from the next Append on: 2 bytes then take 10.
TEST(GlobalBuffer, ResetEmptiesAndAllocatesAnew) {
    CGlobalBuffer buffer;
    EXPECT_EQ(buffer.GetData(), nullptr);
    ASSERT_TRUE(buffer.Append("abc", 3));
    buffer.Reset(10);
    EXPECT_EQ(buffer.GetLength(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
    ASSERT_TRUE(buffer.Append("xy", 2));
    EXPECT_EQ(buffer.GetCapacity(), 10u);
}

class IniFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WritePrivateProfileString("Keys", "One", "1", kIni));
        ASSERT_TRUE(WritePrivateProfileString("Keys", "Two", "2", kIni));
        ASSERT_TRUE(WritePrivateProfileString("Keys", "Three", "3", kIni));
        // Writing a key and deleting it again with a null value leaves a section without keys.
        ASSERT_TRUE(WritePrivateProfileString("Empty", "gone", "x", kIni));
        ASSERT_TRUE(WritePrivateProfileString("Empty", "gone", nullptr, kIni));
        ASSERT_TRUE(WritePrivateProfileString("Other", "Only", "o", kOtherIni));
        ini.SetPath(kIni);
    }
    // The count bounds the loop because GetKey answers null past the last key, and a std::string
    // cannot be built from null.
    std::vector<std::string> Keys(const char* section) {
        std::vector<std::string> out;
        for (int i = 0; i < ini.GetKeyCount(section); ++i) out.push_back(ini.GetKey(section, i));
        return out;
    }
    static constexpr char kIni[] = "C:\\WINDOWS\\BOOK.INI";
    static constexpr char kOtherIni[] = "C:\\WINDOWS\\OTHER.INI";
    qvtest::SandboxDrives drives;
    CIniFile ini;
};

TEST_F(IniFile, KeysOfASectionInOrder) {
    EXPECT_EQ(Keys("keys"), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(ini.GetKey("KEYS", 3), nullptr);
    EXPECT_EQ(ini.GetKey("KEYS", -1), nullptr);
}

TEST_F(IniFile, SectionWithoutKeysAfterOneWithKeys) {
    // Fills the cache with three keys, so a list wrongly kept for the next section would show.
    ASSERT_EQ(ini.GetKeyCount("Keys"), 3);
    EXPECT_EQ(ini.GetKeyCount("Empty"), 0);
    EXPECT_EQ(ini.GetKey("Empty", 0), nullptr);
    EXPECT_EQ(ini.GetKeyCount("Missing"), 0);
}

TEST_F(IniFile, ADifferentPathForgetsTheCache) {
    ASSERT_EQ(ini.GetKeyCount("Other"), 0);
    ini.SetPath("c:\\windows\\book.ini");                     // the same file
    // The cached list of "Other" is now older than the file, so the count stays 0 until SetPath
    // names a different file.
    WritePrivateProfileString("Other", "Sneaky", "s", kIni);  // behind the helper's back
    EXPECT_EQ(ini.GetKeyCount("Other"), 0) << "the cache is kept for the same path";
    ini.SetPath(kOtherIni);
    EXPECT_EQ(Keys("Other"), std::vector<std::string>{"Only"});
}

TEST_F(IniFile, ValuesAndWrites) {
    EXPECT_STREQ(ini.GetString("Keys", "Two", "d"), "2");
    EXPECT_STREQ(ini.GetString("Keys", "None", "d"), "d");
    // Loads the key list before the writes; the lists below are right only if WriteString does not
    // leave the old one in use.
    ASSERT_EQ(ini.GetKeyCount("Keys"), 3);
    ASSERT_TRUE(ini.WriteString("Keys", "Four", "4"));
    EXPECT_EQ(Keys("Keys"), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    ASSERT_TRUE(ini.WriteString("keys", "one", nullptr));
    EXPECT_EQ(Keys("Keys"), (std::vector<std::string>{"Two", "Three", "Four"}));
    EXPECT_STREQ(ini.GetString("Keys", "One", "deleted"), "deleted");
}

}  // namespace
