// The archive builder: adding makes or updates an archive through a temporary one that replaces
// it in one step (members replaced move to the end, names matched without regard to case),
// deleting, listing, the names the owner gives members, the progress counted once per byte, and
// every way an update can fail leaving the old archive whole and no temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/codepage.h"
#include "platform/user/lparam_ptr.h"
#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_file_list.h"
#include "tests/setupkit/tstk_test_support.h"

namespace {

using lzhtest::Bytes;
using tstktest::Owner;

class ArchiveBuilder : public tstktest::ToolkitTest {
protected:
    std::vector<std::string> MemberNames(const std::string& path) {
        tstktest::Volume volume;
        std::vector<tstktest::Member> members;
        std::string error;
        EXPECT_TRUE(tstktest::ParseVolume(files_.Read(path), volume, error)) << error;
        EXPECT_TRUE(tstktest::ParseMembers(volume.body, members, error)) << error;
        std::vector<std::string> names;
        for (const auto& m : members) names.push_back(m.name);
        return names;
    }
    // Only the archive itself is left in its directory.
    void ExpectOnly(const std::string& directory, const std::vector<std::string>& names) {
        EXPECT_EQ(files_.List(directory), names);
    }
};

TEST_F(ArchiveBuilder, AddingReplacesMembersWhichMoveToTheEnd) {
    MakeSource({{"A.TXT", lzhtest::PseudoText(4000, 1)},
                {"B.TXT", lzhtest::PseudoText(4000, 2)},
                {"C.TXT", lzhtest::PseudoText(4000, 3)}});
    ASSERT_TRUE(Add("C:\\OUT\\SETUP.STK", {"A.TXT", "B.TXT", "C.TXT"})) << LastKey();
    EXPECT_EQ(MemberNames("C:\\OUT\\SETUP.STK"),
              (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
    MakeSource({{"A.TXT", lzhtest::PseudoText(3000, 4)}});
    ASSERT_TRUE(Add("C:\\OUT\\SETUP.STK", {"a.txt"})) << LastKey();  // the same member
    EXPECT_EQ(MemberNames("C:\\OUT\\SETUP.STK"),
              (std::vector<std::string>{"B.TXT", "C.TXT", "a.txt"}));
    ExpectOnly("C:\\OUT", {"SETUP.STK"});
    CTstkArchive reader("C:\\OUT\\SETUP.STK", nullptr, nullptr, FALSE);
    ASSERT_TRUE(reader.ExtractTo("C:\\BACK")) << LastKey();
    EXPECT_TRUE(files_.Read("C:\\BACK\\A.TXT") == lzhtest::PseudoText(3000, 4));
    EXPECT_TRUE(files_.Read("C:\\BACK\\C.TXT") == lzhtest::PseudoText(4000, 3));

    // Listing gives the members' names; deleting every member leaves the 63-byte empty archive.
    CTstkFileList listed;
    CTstkArchive lister("C:\\OUT\\SETUP.STK", nullptr, nullptr, FALSE);
    ASSERT_TRUE(lister.RunOperation(&listed, TSTK_OP_LIST));
    ASSERT_EQ(listed.GetCount(), 3);
    EXPECT_EQ(listed.GetName(2), "a.txt");
    CTstkArchive deleter("C:\\OUT\\SETUP.STK", nullptr, nullptr, FALSE);
    ASSERT_TRUE(deleter.RunOperation(&listed, TSTK_OP_DELETE));
    EXPECT_EQ(files_.Read("C:\\OUT\\SETUP.STK").size(), 63u);
    ExpectOnly("C:\\OUT", {"SETUP.STK"});
}

// The total announced is the listed files' sizes and the old archive's; progress never goes back
// and ends at the total, a stored member counted once.
TEST_F(ArchiveBuilder, ProgressCountsEveryByteOnce) {
    MakeSource({{"NOISE.BIN", lzhtest::RandomBytes(40000, 5)},
                {"TEXT.TXT", lzhtest::PseudoText(50000, 6)}});
    Owner owner;
    ASSERT_TRUE(Add("C:\\OUT\\SETUP.STK", {"NOISE.BIN", "TEXT.TXT"}, &owner)) << LastKey();
    ASSERT_FALSE(owner.events.empty());
    EXPECT_EQ(owner.events[0].event, TSTK_ARC_START + TSTK_OP_ADD);
    EXPECT_EQ(owner.events[0].parameter, 90000u);
    DWORD last = 0;
    std::vector<std::string> files;
    for (const tstktest::Event& e : owner.events) {
        if (e.event == TSTK_ARC_PROGRESS + TSTK_OP_ADD) {
            EXPECT_GE(e.parameter, last);
            last = e.parameter;
        }
        if (e.event == TSTK_ARC_FILE) files.push_back(e.text);
    }
    EXPECT_EQ(last, 90000u);
    EXPECT_EQ(files, (std::vector<std::string>{"NOISE.BIN", "TEXT.TXT"}));
}

TEST_F(ArchiveBuilder, OwnerNamesTheMembersWithinTheRules) {
    MakeSource({{"X.DLL", Bytes{'d'}}, {"Y.DLL", Bytes{'e'}}, {"README", Bytes{'r'}}});
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> rename;
        const char* key;  // null: the add succeeds
    } cases[] = {
        {"system", [](const std::string& n) { return "system\\" + n; }, nullptr},
        {"untouched", [](const std::string& n) { return n; }, nullptr},
        {"absolute", [](const std::string& n) { return "C:\\" + n; }, "TSTKT_ERRBADNAME"},
        {"parent", [](const std::string& n) { return "..\\" + n; }, "TSTKT_ERRBADNAME"},
        {"too long", [](const std::string&) { return std::string(231, 'l'); }, "TSTKT_ERRBADNAME"},
        {"one name for two",
         [](const std::string& n) { return n == "README" ? n : std::string("Same.dll"); },
         "TSTKT_ERRDUPLICATENAME"},
        {"twins by case",
         [](const std::string& n) {
             return n == "X.DLL" ? std::string("x.dll") : n == "Y.DLL" ? std::string("X.DLL") : n;
         },
         "TSTKT_ERRDUPLICATENAME"},
    };
    for (const Case& c : cases) {
        files_.Write("C:\\OUT\\SETUP.STK", std::string("not touched"));
        std::filesystem::remove(files_.Host("C:\\OUT\\SETUP.STK"));
        Owner owner;
        owner.answer = [&](DWORD event, DWORD parameter) -> DWORD {
            if (event == TSTK_ARC_FILE) {
                char* name = LParamToPtr<char>(static_cast<LPARAM>(parameter));
                lstrcpyn(name, c.rename(name).c_str(), kTstkPathBuffer);
            }
            return 1;
        };
        const bool ok = Add("C:\\OUT\\SETUP.STK", {"X.DLL", "Y.DLL", "README"}, &owner);
        EXPECT_EQ(ok, c.key == nullptr) << c.what;
        if (c.key) {
            EXPECT_EQ(LastKey(), c.key) << c.what;
            EXPECT_FALSE(files_.Exists("C:\\OUT\\SETUP.STK")) << c.what;
            ExpectOnly("C:\\OUT", {});
        }
    }
    // The last good add above was "untouched"; the first made system\ names.
    Owner owner;
    owner.answer = [](DWORD event, DWORD parameter) -> DWORD {
        if (event == TSTK_ARC_FILE) {
            char* name = LParamToPtr<char>(static_cast<LPARAM>(parameter));
            lstrcpyn(name, ("system\\" + std::string(name)).c_str(), kTstkPathBuffer);
        }
        return 1;
    };
    std::filesystem::remove(files_.Host("C:\\OUT\\SETUP.STK"));
    ASSERT_TRUE(Add("C:\\OUT\\SETUP.STK", {"X.DLL"}, &owner));
    EXPECT_EQ(MemberNames("C:\\OUT\\SETUP.STK"), (std::vector<std::string>{"system\\X.DLL"}));
}

// Every failure of an update leaves the old archive as it was and no temporary archive.
TEST_F(ArchiveBuilder, FailedUpdatesLeaveTheOldArchiveWhole) {
    MakeSource({{"A.TXT", lzhtest::PseudoText(5000, 7)}, {"B.TXT", lzhtest::PseudoText(5000, 8)}});
    ASSERT_TRUE(Add("C:\\OUT\\SETUP.STK", {"A.TXT"}));
    const Bytes old = files_.Read("C:\\OUT\\SETUP.STK");
    struct Case {
        const char* what;
        DWORD stopAt;  // the event answered 0
        std::vector<std::string> names;
        const char* key;
    } cases[] = {
        {"start", TSTK_ARC_START + TSTK_OP_ADD, {"B.TXT"}, nullptr},
        {"progress", TSTK_ARC_PROGRESS + TSTK_OP_ADD, {"B.TXT"}, nullptr},
        {"file", TSTK_ARC_FILE, {"B.TXT"}, nullptr},
        {"missing file", 0, {"B.TXT", "NONE.TXT"}, "ERR_TFXFILENOTFOUND"},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.answer = [&](DWORD event, DWORD) -> DWORD { return event == c.stopAt ? 0 : 1; };
        EXPECT_FALSE(Add("C:\\OUT\\SETUP.STK", c.names, &owner)) << c.what;
        if (c.key) {
            EXPECT_EQ(LastKey(), c.key) << c.what;
            EXPECT_EQ(owner.events.size(), 0u) << c.what << ": fails before it starts";
        }
        EXPECT_TRUE(files_.Read("C:\\OUT\\SETUP.STK") == old) << c.what;
        ExpectOnly("C:\\OUT", {"SETUP.STK"});
    }
    // A read-only archive cannot be replaced: the new one stays as the temporary file.
    ASSERT_EQ(::chmod(files_.Host("C:\\OUT\\SETUP.STK").c_str(), 0444), 0);
    EXPECT_FALSE(Add("C:\\OUT\\SETUP.STK", {"B.TXT"}));
    EXPECT_EQ(LastKey(), "ERR_TFXFILEACCESSDENIED");
    EXPECT_TRUE(files_.Read("C:\\OUT\\SETUP.STK") == old);
}

TEST_F(ArchiveBuilder, RefusesVolumesHugeSourcesAndNestedOperations) {
    MakeSource({{"A.TXT", Bytes{'a'}}});
    // A volume of a split set is not updated.
    Bytes volume = tstktest::ArchivePrefix(1, 0xFFFFFFFF, 3);
    volume.push_back(0);
    files_.Write("C:\\OUT\\SETUP.001", volume);
    EXPECT_FALSE(Add("C:\\OUT\\SETUP.001", {"A.TXT"}));
    EXPECT_EQ(LastKey(), "TSTKT_ERRARCNOTWRITEABLE");
    EXPECT_TRUE(files_.Read("C:\\OUT\\SETUP.001") == volume);

    // A source of 4 GiB (sparse, never read) is refused before anything is written.
    const std::string huge = files_.Host("C:\\SRC") + "/HUGE.BIN";
    { std::ofstream(huge, std::ios::binary).put('h'); }
    std::filesystem::resize_file(huge, 0x100000000ull);
    EXPECT_FALSE(Add("C:\\OUT\\NEW.STK", {"HUGE.BIN"}));
    EXPECT_EQ(LastKey(), "TSTKT_ERRFILETOOLARGE");
    EXPECT_FALSE(files_.Exists("C:\\OUT\\NEW.STK"));
    std::filesystem::remove(huge);

    // An operation started inside another's callback fails at once.
    bool nestedRan = false, nestedResult = true;
    Owner owner;
    owner.answer = [&](DWORD event, DWORD) -> DWORD {
        if (event == TSTK_ARC_FILE && !nestedRan) {
            nestedRan = true;
            CTstkArchive other("C:\\OUT\\OTHER.STK", nullptr, nullptr, FALSE);
            nestedResult = other.AddFiles(nullptr) != FALSE;
        }
        return 1;
    };
    EXPECT_TRUE(Add("C:\\OUT\\NEW.STK", {"A.TXT"}, &owner)) << LastKey();
    EXPECT_TRUE(nestedRan);
    EXPECT_FALSE(nestedResult);
    EXPECT_FALSE(files_.Exists("C:\\OUT\\OTHER.STK"));
}

}  // namespace
