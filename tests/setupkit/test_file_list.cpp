// Setup file lists: names made relative to the base letter for letter and kept unique without
// regard to case, the total size, Save and Load, the directory walk (empty directories, links
// not followed, case twins refused), and the entry points of the client interface with good and
// bad handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "setupkit/tstk_client.h"
#include "setupkit/tstk_file_list.h"
#include "tests/setupkit/tstk_test_support.h"
#include "tests/support/recording_handler.h"

namespace {

using tstktest::Bytes;

class FileList : public ::testing::Test {
protected:
    qvtest::Sandbox sandbox_;
    tstktest::Files files_{sandbox_};
    tfxtest::PushedHandler errors_;
};

TEST_F(FileList, NamesUnderTheBaseAreRelativeAndUniqueWithoutRegardToCase) {
    struct Case {
        const char* add;
        const char* stored;  // null: nothing more is stored
    } cases[] = {
        {"C:\\PUB\\A.DAT", "A.DAT"},
        {"a.dat", nullptr},
        {"c:\\pub\\a.dat", "c:\\pub\\a.dat"},  // the base is cut only when it matches exactly
        {"C:\\PUB\\SUB\\B.DAT", "SUB\\B.DAT"},
        {"sub\\b.DAT", nullptr},
        {"D:\\ELSEWHERE\\C.DAT", "D:\\ELSEWHERE\\C.DAT"},
        {"\xC4RGER.TXT", "\xC4RGER.TXT"},
        {"\xE4rger.txt", nullptr},  // the code page's case: Ä and ä
    };
    CTstkFileList list;
    list.SetBase("C:\\PUB");
    EXPECT_EQ(list.GetBase(), "C:\\PUB\\");
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_TRUE(list.Add(c.add)) << c.add;
        if (c.stored) expected.push_back(c.stored);
        ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size())) << c.add;
        EXPECT_EQ(list.GetName(list.GetCount() - 1), expected.back()) << c.add;
        int index = -1;
        EXPECT_TRUE(list.Lookup(c.add, &index)) << c.add;
    }
    int index = -1;
    EXPECT_TRUE(list.Lookup("C:\\PUB\\sub\\B.dat", &index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Contains("B.DAT"));
    EXPECT_EQ(list.GetFullPath(0), "C:\\PUB\\A.DAT");
    EXPECT_EQ(list.GetFullPath(3), "D:\\ELSEWHERE\\C.DAT");
    list.Remove("sub\\B.dat");
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_TRUE(list.Lookup("d:\\elsewhere\\c.dat", &index));
    EXPECT_EQ(index, 2);  // the index follows the removal
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.Contains("A.DAT"));
}

TEST_F(FileList, BaseDirectoryGetsOneBackslashExceptARoot) {
    const struct {
        const char *given, *base;
    } cases[] = {{"C:\\PUB", "C:\\PUB\\"}, {"C:\\", "C:\\"}, {"", "\\"}, {nullptr, "\\"}};
    for (const auto& c : cases) {
        CTstkFileList list;
        list.SetBase(c.given);
        EXPECT_EQ(list.GetBase(), c.base);
    }
}

TEST_F(FileList, TotalSizeSkipsOrFailsOnAMissingFile) {
    files_.Write("C:\\PUB\\A", Bytes(100));
    files_.Write("C:\\PUB\\C", Bytes(7));
    CTstkFileList list;
    list.SetBase("C:\\PUB");
    EXPECT_EQ(list.GetTotalSize(TRUE), 0);
    for (const char* name : {"A", "B", "C", "D"}) list.Add(name);
    EXPECT_EQ(list.GetTotalSize(FALSE), 107);
    EXPECT_TRUE(errors_.handler.raised.empty());
    EXPECT_EQ(list.GetTotalSize(TRUE), -1);
    ASSERT_EQ(errors_.handler.raised.size(), 1u);
    EXPECT_EQ(errors_.handler.raised[0].key, "ERR_TFXFILENOTFOUND");
    EXPECT_EQ(errors_.handler.raised[0].a1, "C:\\PUB\\B");  // the first missing one
}

TEST_F(FileList, SaveAndLoadKeepTheNamesAndLoadTakesEveryLineForm) {
    CTstkFileList list;
    list.SetBase("C:\\PUB");
    const std::string longName(1500, 'x');
    for (const std::string& name : {std::string("A.DAT"), std::string("SUB\\B.DAT"), longName})
        list.Add(name);
    ASSERT_TRUE(list.Save("C:\\LIST.TXT"));
    const Bytes saved = files_.Read("C:\\LIST.TXT");
    EXPECT_EQ(std::string(saved.begin(), saved.end()),
              "A.DAT\r\nSUB\\B.DAT\r\n" + longName + "\r\n");

    CTstkFileList back;
    ASSERT_TRUE(back.Load("C:\\PUB", "C:\\LIST.TXT"));
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetName(2), longName);  // taken whole

    files_.Write("C:\\MIXED.TXT", std::string("one\n\r\n\ntwo\rONE\r\nlast"));
    CTstkFileList mixed;
    ASSERT_TRUE(mixed.Load("C:\\X", "C:\\MIXED.TXT"));
    ASSERT_EQ(mixed.GetCount(), 3);
    EXPECT_EQ(mixed.GetName(1), "two");
    EXPECT_EQ(mixed.GetName(2), "last");  // a last name without a line end counts
    EXPECT_EQ(mixed.GetBase(), "C:\\X\\");

    EXPECT_FALSE(mixed.Load("C:\\X", "C:\\MISSING.TXT"));
    EXPECT_EQ(errors_.handler.raised.back().key, "ERR_TFXFILENOTFOUND");
}

TEST_F(FileList, WalkAddsEveryFileDepthFirstAndFollowsNoLink) {
    files_.Write("C:\\TREE\\Readme.TXT", "r");
    files_.Write("C:\\TREE\\SUB\\DEEP\\ONE.BIN", "1");
    files_.Write("C:\\TREE\\SUB\\TWO.BIN", "2");
    files_.Write("C:\\OUTSIDE\\SECRET.TXT", "s");
    std::filesystem::create_directories(files_.Host("C:\\TREE\\EMPTY"));
    std::filesystem::create_directory_symlink(files_.Host("C:\\TREE"),
                                              files_.Host("C:\\TREE\\SUB\\LOOP"));
    std::filesystem::create_directory_symlink(files_.Host("C:\\OUTSIDE"),
                                              files_.Host("C:\\TREE\\AWAY"));
    CTstkFileList list;
    list.SetBase("C:\\TREE");
    ASSERT_TRUE(list.AddDirectory("C:\\TREE"));
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetName(i));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"readme.txt", "sub\\deep\\one.bin", "sub\\two.bin"}));
    // Depth first: the files under SUB come one after the other.
    std::vector<int> under;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetName(i).rfind("sub\\", 0) == 0) under.push_back(i);
    ASSERT_EQ(under.size(), 2u);
    EXPECT_EQ(under[1], under[0] + 1);
    EXPECT_TRUE(errors_.handler.raised.empty());
}

TEST_F(FileList, WalkRefusesCaseTwinsAndAMissingDirectory) {
    files_.Write("C:\\TREE\\SUB\\Data.txt", "a");
    // The DOS side would resolve the twin to the first: it is made on the host.
    ASSERT_TRUE(lzhtest::WriteFile(files_.Host("C:\\TREE\\SUB") + "/DATA.TXT", Bytes{'b'}));
    CTstkFileList list;
    list.SetBase("C:\\TREE");
    EXPECT_FALSE(list.AddDirectory("C:\\TREE"));
    ASSERT_FALSE(errors_.handler.raised.empty());
    const tfxtest::Raised& r = errors_.handler.raised.back();
    EXPECT_EQ(r.key, "TSTKT_ERRDUPLICATENAME");
    EXPECT_EQ(r.a3, "sub\\data.txt");
    EXPECT_NE(r.a1, r.a2);
    EXPECT_NE(errors_.handler.reported.back().text.find("would both be named sub\\data.txt in"),
              std::string::npos)
        << errors_.handler.reported.back().text;

    EXPECT_FALSE(list.AddDirectory("C:\\NOWHERE"));
    EXPECT_EQ(errors_.handler.raised.back().key, "ERR_TFXFILEBADPATH");
}

// Every file-list entry point with a null, a forged and a destroyed handle answers its bad-client
// result without raising anything; with a live client the current client is set for the call and
// restored after it.
TEST_F(FileList, EntryPointsCheckTheirClient) {
    CTstkClient* live = TstkCreateClient(nullptr, "Product", nullptr, nullptr, nullptr);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->GetTitle(), "");
    CTstkClient* destroyed = TstkCreateClient(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(TstkDestroyClient(destroyed));
    alignas(CTstkClient) static unsigned char forgedBytes[sizeof(CTstkClient)] = {};
    auto* forged = reinterpret_cast<CTstkClient*>(forgedBytes);
    files_.Write("C:\\TREE\\A", "a");

    for (CTstkClient* bad : {static_cast<CTstkClient*>(nullptr), forged, destroyed}) {
        EXPECT_EQ(TstkCreateFileList(bad, "C:\\TREE"), nullptr);
        CTstkFileList list;
        EXPECT_FALSE(TstkFileListAdd(bad, &list, "C:\\TREE\\A"));
        WORD count = 77;
        TstkFileListGetCount(bad, &list, &count);
        EXPECT_EQ(count, 77);
        char name[260] = "untouched";
        TstkFileListGetName(bad, &list, 0, name);
        EXPECT_STREQ(name, "untouched");
        EXPECT_FALSE(TstkFileListAddMatching(bad, &list, "C:\\TREE"));
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_FALSE(TstkDestroyClient(bad));
        EXPECT_FALSE(TstkAddPendingFile(bad, "X"));
    }
    EXPECT_TRUE(errors_.handler.raised.empty());

    CTstkFileList* list = TstkCreateFileList(live, "C:\\TREE");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TstkGetCurrentClient(), nullptr);  // restored after the call
    EXPECT_TRUE(TstkFileListAdd(live, list, "C:\\TREE\\A"));
    EXPECT_TRUE(TstkFileListAdd(live, list, "c:\\tree\\a"));
    EXPECT_TRUE(TstkFileListAddMatching(live, list, "C:\\TREE"));
    WORD count = 0;
    TstkFileListGetCount(live, list, &count);
    EXPECT_EQ(count, 2);  // "A" and the full path that differs in case from the base
    char name[260] = {};
    TstkFileListGetName(live, list, 0, name);
    EXPECT_STREQ(name, "A");
    EXPECT_FALSE(TstkFileListAddMatching(live, list, "C:\\NOWHERE"));
    EXPECT_EQ(TstkGetCurrentClient(), nullptr);
    TstkDestroyFileList(live, list);
    EXPECT_TRUE(TstkDestroyClient(live));
    EXPECT_FALSE(TstkDestroyClient(live));
}

}  // namespace
