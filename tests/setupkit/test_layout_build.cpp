// Layout building through the client interface: floppy sets (one disk, three disks checked
// volume by volume, a first disk too small), one directory packed or unpacked, bad run flags, a
// client that stops, the names a client gives, and the layout file read back by a reader written
// from the format's tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/codepage.h"
#include "platform/user/lparam_ptr.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_file_list.h"
#include "setupkit/tstk_layout.h"
#include "tests/setupkit/tstk_test_support.h"

namespace {

using lzhtest::Bytes;
using tstktest::Owner;

// Each test fills the two file lists, may set the owner's answer, then calls Run and reads back
// what was written under C:\IMG. Run clears neither the lists, owner_ nor the output directory, so
// a test that runs twice has to reset whatever must not carry over.
class LayoutBuild : public tstktest::ToolkitTest {
protected:
    LayoutBuild() {
        client_ = TstkCreateClient(nullptr, nullptr, nullptr, nullptr, nullptr);
        // An empty base becomes a single backslash, so the full paths the tests add for disk one
        // are stored whole, while names in files_list_ are relative to C:\SRC.
        diskOne_.SetBase("");
        files_list_.SetBase("C:\\SRC");
    }
    ~LayoutBuild() override { TstkDestroyClient(client_); }

    // Takes one layout object through create, run and destroy, and hands back only the run's
    // result. The layout is destroyed after a failed run too, and LastKey() then tells the reason.
    bool Run(WORD flags, const std::string& directory = "C:\\IMG") {
        CTstkLayout* layout = TstkCreateLayout(client_, directory.c_str());
        EXPECT_NE(layout, nullptr);
        const BOOL ok = TstkRunLayout(client_, layout, flags, &diskOne_, &files_list_,
                                      Owner::Callback, &owner_);
        TstkDestroyLayout(client_, layout);
        return ok != FALSE;
    }
    // The checks here are EXPECT because an ASSERT cannot be used in a function that returns a
    // value. After a parse error the caller still gets a layout, so check entries.size() with
    // ASSERT before indexing into it.
    tstktest::Layout ReadLayout(const std::string& path) {
        tstktest::Layout layout;
        std::string error;
        EXPECT_TRUE(tstktest::ParseLayout(files_.Read(path), layout, error)) << error;
        EXPECT_EQ(layout.type, 0xA7BEDCB5u);
        return layout;
    }
    // The pointer leads into the caller's layout, so pass a named object that outlives it, not the
    // temporary from ReadLayout. A missing name fails the test but still returns null, so guard
    // the first use with ASSERT_NE.
    const tstktest::LayoutEntry* Entry(const tstktest::Layout& layout, const std::string& name) {
        for (const auto& e : layout.entries)
            if (e.name == name) return &e;
        ADD_FAILURE() << "no entry " << name;
        return nullptr;
    }
    // Adds to what files_list_ already holds. The order given here is the order of the layout's
    // entries, which the tests rely on when they index them.
    void AddSources(const std::vector<std::pair<std::string, Bytes>>& sources) {
        MakeSource(sources);
        for (const auto& [name, data] : sources) files_list_.Add(name);
    }

    CTstkClient* client_ = nullptr;
    CTstkFileList diskOne_;
    CTstkFileList files_list_;
    Owner owner_;
};

TEST_F(LayoutBuild, FloppySetOnOneDisk) {
    AddSources(
        {{"LIB.QVB", lzhtest::PseudoText(30000, 1)}, {"PIC.BMP", lzhtest::RandomBytes(2000, 2)}});
    files_.Write("C:\\STUB\\SETUP.EXE", std::string("stub"));
    diskOne_.Add("C:\\STUB\\SETUP.EXE");
    int code = 40;
    // The answer to event 0x02020000, asked for each source file, becomes the destination of its
    // entry: LIB.QVB gets 40 and PIC.BMP 41. Other events get 1, which lets the run go on.
    owner_.answer = [&](DWORD event, DWORD) -> DWORD { return event == 0x02020000 ? code++ : 1; };
    ASSERT_TRUE(Run(TSTK_RUN_FLOPPY)) << LastKey();
    EXPECT_EQ(files_.List("C:\\IMG"),
              (std::vector<std::string>{"disk1/SETUP.EXE", "disk1/setup.000", "disk1/setup.lyt"}));
    tstktest::Volume volume;
    std::string error;
    ASSERT_TRUE(tstktest::ParseVolume(files_.Read("C:\\IMG\\disk1\\setup.000"), volume, error));
    // A volume's flags are 1 when it is the last and 3 when another follows, as the three-disk
    // test shows.
    EXPECT_EQ(volume.flags, 1);
    const tstktest::Layout layout = ReadLayout("C:\\IMG\\disk1\\setup.lyt");
    // The layout's flags add up from the run: 1 for packed, 2 more for a floppy set, and 4 for
    // TSTK_RUN_NOSETUP. An unpacked directory has 0.
    EXPECT_EQ(layout.flags, 3);
    ASSERT_EQ(layout.entries.size(), 2u);
    EXPECT_EQ(layout.entries[0].name, "LIB.QVB");  // in the order entered
    EXPECT_EQ(layout.entries[0].destination, 40u);
    EXPECT_EQ(layout.entries[1].destination, 41u);
    EXPECT_EQ(layout.entries[0].size, 30000u);
    EXPECT_EQ(layout.entries[0].time, static_cast<DWORD>(kSummerTime));
    EXPECT_EQ(layout.entries[0].volume, 0);
    // The low part of this event is the disk number, so one disk means one event ending in 1 and
    // none ending in 2.
    EXPECT_EQ(owner_.Count(0x02060001), 1);
    EXPECT_EQ(owner_.Count(0x02060002), 0);
    // The progress: the total announced first, positions never back, the last one the total.
    ASSERT_EQ(owner_.events[0].event, 0x02000001u);
    DWORD last = 0;
    for (const auto& e : owner_.events)
        if (e.event == 0x02010000) {
            EXPECT_GE(e.parameter, last);
            last = e.parameter;
        }
    EXPECT_EQ(last, owner_.events[0].parameter);
}

// Disk 1's volume is 1392128 bytes less the disk-one files, the others 1457664 bytes.
TEST_F(LayoutBuild, FloppySetOnThreeDisksVolumeByVolume) {
    // Random bytes hardly pack, so the archive stays near 3000000 bytes. The first two volumes
    // hold 1382128 + 1457664 = 2839792, which leaves a rest for a third disk.
    AddSources({{"BIG1.BIN", lzhtest::RandomBytes(1600000, 3)},
                {"BIG2.BIN", lzhtest::RandomBytes(1400000, 4)},
                {"TEXT.TXT", lzhtest::PseudoText(20000, 5)}});
    files_.Write("C:\\STUB\\SETUP.EXE", lzhtest::RandomBytes(10000, 6));
    diskOne_.Add("C:\\STUB\\SETUP.EXE");
    ASSERT_TRUE(Run(TSTK_RUN_FLOPPY)) << LastKey();
    EXPECT_EQ(files_.List("C:\\IMG"),
              (std::vector<std::string>{"disk1/SETUP.EXE", "disk1/setup.000", "disk1/setup.lyt",
                                        "disk2/setup.001", "disk3/setup.002"}));
    const DWORD sizes[] = {1392128 - 10000, 1457664};
    Bytes joined;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const Bytes file =
            files_.Read("C:\\IMG\\disk" + std::to_string(n + 1) + "\\setup.00" + std::to_string(n));
        tstktest::Volume volume;
        std::string error;
        ASSERT_TRUE(tstktest::ParseVolume(file, volume, error)) << error;
        EXPECT_EQ(volume.number, n);
        EXPECT_EQ(volume.flags, n < 2 ? 3 : 1);
        // Only the volumes before the last are filled to the exact size; the last holds whatever
        // remains.
        if (n < 2) {
            EXPECT_EQ(file.size(), sizes[n]);
        }
        // BIG1.BIN alone is larger than the first volume, so members run across volume borders.
        // They can be parsed only after the bodies are joined in volume order.
        joined.insert(joined.end(), volume.body.begin(), volume.body.end());
    }
    std::vector<tstktest::Member> members;
    std::string error;
    ASSERT_TRUE(tstktest::ParseMembers(joined, members, error)) << error;
    ASSERT_EQ(members.size(), 3u);
    for (DWORD disk : {1u, 2u, 3u}) EXPECT_EQ(owner_.Count(0x02060000 + disk), 1) << disk;
    // Every entry carries volume 0: its header was read from setup.stk, one file.
    for (const auto& e : ReadLayout("C:\\IMG\\disk1\\setup.lyt").entries) EXPECT_EQ(e.volume, 0);
    EXPECT_FALSE(files_.Exists("C:\\IMG\\setup.stk"));
}

TEST_F(LayoutBuild, FirstDiskTooSmallForItsFilesFailsBeforeAnyVolume) {
    // An archive larger than the first disk's volume, so that the volume is full.
    AddSources({{"LIB.QVB", lzhtest::RandomBytes(1400000, 7)}});
    struct Case {
        const char* what;
        std::vector<std::size_t> diskOneSizes;
        bool fits;
    } cases[] = {
        {"larger than the volume", {1392129}, false},
        {"many small files in whole clusters", std::vector<std::size_t>(128, 1), false},
        {"a few small files", std::vector<std::size_t>(8, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset, files from the case before would still count towards disk one, and
        // old output could upset the checks for missing files. The sources in files_list_ stay the
        // same for all cases.
        std::filesystem::remove_all(files_.Host("C:\\IMG"));
        std::filesystem::remove_all(files_.Host("C:\\STUB"));
        diskOne_.RemoveAll();
        for (std::size_t i = 0; i < c.diskOneSizes.size(); ++i) {
            const std::string name = "C:\\STUB\\F" + std::to_string(i);
            files_.Write(name, Bytes(c.diskOneSizes[i], 'd'));
            diskOne_.Add(name);
        }
        EXPECT_EQ(Run(TSTK_RUN_FLOPPY), c.fits);
        if (!c.fits) {
            EXPECT_EQ(LastKey(), "TSTKT_ERRLYTDISKONETOOBIG");
            EXPECT_FALSE(files_.Exists("C:\\IMG\\disk1\\setup.000"));
            EXPECT_FALSE(files_.Exists("C:\\IMG\\disk1\\setup.lyt"));
        }
    }
}

TEST_F(LayoutBuild, OneDirectoryPackedAndUnpacked) {
    AddSources({{"LIB.QVB", lzhtest::PseudoText(5000, 8)}, {"SUB\\NODES.QVV", Bytes(100, 'n')}});
    files_.Write("C:\\STUB\\SETUP.EXE", std::string("stub"));
    diskOne_.Add("C:\\STUB\\SETUP.EXE");
    ASSERT_TRUE(Run(TSTK_RUN_DIRECTORY | TSTK_RUN_PACK)) << LastKey();
    EXPECT_EQ(files_.List("C:\\IMG"),
              (std::vector<std::string>{"SETUP.EXE", "setup.000", "setup.lyt"}));
    EXPECT_EQ(ReadLayout("C:\\IMG\\setup.lyt").flags, 1);

    // The cast is needed because | on two WORDs gives an int, and a braced list in a range-for
    // must have a single type.
    for (WORD flags :
         {TSTK_RUN_DIRECTORY, static_cast<WORD>(TSTK_RUN_DIRECTORY | TSTK_RUN_NOSETUP)}) {
        // The packed run left setup.000 here, which would otherwise show up in the listing below.
        std::filesystem::remove_all(files_.Host("C:\\IMG"));
        ASSERT_TRUE(Run(flags)) << LastKey();
        EXPECT_EQ(files_.List("C:\\IMG"),
                  (std::vector<std::string>{"LIB.QVB", "SETUP.EXE", "SUB/NODES.QVV", "setup.lyt"}));
        const tstktest::Layout layout = ReadLayout("C:\\IMG\\setup.lyt");
        // TSTK_RUN_NOSETUP changes only this value here: the files written are the same with and
        // without it, SETUP.EXE included.
        EXPECT_EQ(layout.flags, flags & TSTK_RUN_NOSETUP ? 4 : 0);
        EXPECT_EQ(layout.entries.size(), 2u);
        EXPECT_TRUE(files_.Read("C:\\IMG\\SUB\\NODES.QVV") == Bytes(100, 'n'));
    }
    // Files already in the output directory are not copied, and their entries are written.
    files_list_.RemoveAll();
    // With the output directory as the base, source and destination of LIB.QVB are the same file.
    // The time ten seconds later shows that the entry describes this file and not the one in
    // C:\SRC.
    files_list_.SetBase("C:\\IMG");
    files_list_.Add("LIB.QVB");
    files_.SetTime("C:\\IMG\\LIB.QVB", kSummerTime + 10);
    ASSERT_TRUE(Run(TSTK_RUN_DIRECTORY)) << LastKey();
    const tstktest::Layout layout = ReadLayout("C:\\IMG\\setup.lyt");
    ASSERT_EQ(layout.entries.size(), 1u);
    EXPECT_EQ(layout.entries[0].time, static_cast<DWORD>(kSummerTime + 10));
}

TEST_F(LayoutBuild, BadFlagsAndAStoppingClientWriteNoLayout) {
    AddSources({{"LIB.QVB", Bytes(10, 'x')}});
    // None of these has TSTK_RUN_FLOPPY or TSTK_RUN_DIRECTORY, and a run needs one of them. It
    // fails before even the output directory is made.
    for (WORD flags : {WORD{0}, TSTK_RUN_PACK, TSTK_RUN_NOSETUP}) {
        EXPECT_FALSE(Run(flags)) << flags;
        EXPECT_EQ(LastKey(), "TSTKT_ERRLYTBADFLAGS");
        EXPECT_EQ(errors_.handler.reported.back().text, "Problem TSTKT_ERRLYTBADFLAGS occurred.");
        EXPECT_FALSE(files_.Exists("C:\\IMG"));
    }
    for (WORD flags : {TSTK_RUN_FLOPPY, TSTK_RUN_DIRECTORY,
                       static_cast<WORD>(TSTK_RUN_DIRECTORY | TSTK_RUN_PACK)}) {
        // Answering 0 to the file event stops the run. The check below is that no file is left in
        // C:\IMG, whichever kind of output was asked for.
        owner_.answer = [](DWORD event, DWORD) -> DWORD { return event == 0x02020000 ? 0 : 1; };
        EXPECT_FALSE(Run(flags)) << flags;
        EXPECT_TRUE(files_.List("C:\\IMG").empty()) << flags;
    }
}

// The client names the files of the image: system\x.dll is the archive member and the entry.
TEST_F(LayoutBuild, ClientNamesGoIntoTheArchiveAndTheLayout) {
    AddSources({{"X.DLL", Bytes(64, 'x')}, {"README.TXT", Bytes(10, 'r')}});
    owner_.answer = [](DWORD event, DWORD parameter) -> DWORD {
        if (event != 0x02020000) return 1;
        // The parameter is a DWORD that stands for a pointer to the name buffer, so it must go
        // through LParamToPtr. Writing into the buffer renames the file, within kTstkPathBuffer
        // characters; README.TXT is left as it is.
        char* name = LParamToPtr<char>(static_cast<LPARAM>(parameter));
        if (std::string(name) == "X.DLL") lstrcpyn(name, "system\\x.dll", kTstkPathBuffer);
        return 7;
    };
    ASSERT_TRUE(Run(TSTK_RUN_DIRECTORY | TSTK_RUN_PACK)) << LastKey();
    const tstktest::Layout layout = ReadLayout("C:\\IMG\\setup.lyt");
    ASSERT_NE(Entry(layout, "system\\x.dll"), nullptr);
    EXPECT_EQ(Entry(layout, "system\\x.dll")->destination, 7u);
    tstktest::Volume volume;
    std::vector<tstktest::Member> members;
    std::string error;
    ASSERT_TRUE(tstktest::ParseVolume(files_.Read("C:\\IMG\\setup.000"), volume, error));
    ASSERT_TRUE(tstktest::ParseMembers(volume.body, members, error)) << error;
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "system\\x.dll");
    // Unpacked, the name is the destination under the output directory.
    std::filesystem::remove_all(files_.Host("C:\\IMG"));
    // The owner's answer is still set from the packed run, so the same renaming applies.
    ASSERT_TRUE(Run(TSTK_RUN_DIRECTORY)) << LastKey();
    EXPECT_TRUE(files_.Read("C:\\IMG\\system\\x.dll") == Bytes(64, 'x'));
}

// The format's own edge cases: no entries is 60 bytes; a name of 12 characters takes a record of
// 15 bytes, and the next record begins 15 bytes later.
TEST_F(LayoutBuild, LayoutFileSizesAndNameRecords) {
    ASSERT_TRUE(Run(TSTK_RUN_DIRECTORY)) << LastKey();
    EXPECT_EQ(files_.Read("C:\\IMG\\setup.lyt").size(), 60u);
    AddSources({{"TWELVE_CHARS", Bytes{1}}, {"B", Bytes{2}}});
    ASSERT_TRUE(Run(TSTK_RUN_DIRECTORY)) << LastKey();
    const tstktest::Layout layout = ReadLayout("C:\\IMG\\setup.lyt");
    ASSERT_EQ(layout.entries.size(), 2u);
    // Each entry takes 28 bytes, so with two entries the first name is at 6 + 56 = 62 and the
    // second at 77. A name record is the name's length plus 3: 15 for TWELVE_CHARS, 4 for B, and
    // 60 + 56 + 15 + 4 = 135 bytes in all.
    EXPECT_EQ(layout.entries[0].nameOffset, 6u + 28 * 2);
    EXPECT_EQ(layout.entries[1].nameOffset, layout.entries[0].nameOffset + 15);
    EXPECT_EQ(layout.size, 60u + 28 * 2 + 15 + 4);
}

// A leftover setup.stk that cannot be deleted would carry old members into the image.
TEST_F(LayoutBuild, LeftoverArchiveIsDeletedOrFailsTheRun) {
    AddSources({{"LIB.QVB", Bytes(10, 'x')}});
    ASSERT_TRUE(Run(TSTK_RUN_DIRECTORY | TSTK_RUN_PACK)) << LastKey();
    EXPECT_TRUE(errors_.handler.raised.empty());  // no setup.stk there: nothing reported
    // The first run's volume has to go, or the last check could not tell whether the failed run
    // wrote one.
    std::filesystem::remove(files_.Host("C:\\IMG\\setup.000"));
    // A directory by that name cannot be deleted as a file, which forces the failure.
    std::filesystem::create_directory(files_.Host("C:\\IMG") + "/setup.stk");
    EXPECT_FALSE(Run(TSTK_RUN_DIRECTORY | TSTK_RUN_PACK));
    EXPECT_FALSE(LastKey().empty());
    EXPECT_FALSE(files_.Exists("C:\\IMG\\setup.000"));
}

}  // namespace
