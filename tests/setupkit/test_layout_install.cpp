// The layout's install side: a three-disk floppy set installed from removable drive A: with the
// user inserting disks when asked (a wrong one first), the same set from a fixed drive and from a
// directory the user types, installing by copying with system files, prefixes and existing files,
// the keep-or-replace rule as a table, diverted files, and damaged or hostile layouts refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "platform/core/codepage.h"
#include "platform/kernel/module.h"
#include "platform/user/lparam_ptr.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_file_list.h"
#include "setupkit/tstk_ids.h"
#include "setupkit/tstk_layout.h"
#include "tests/setupkit/tstk_test_support.h"

namespace {

using lzhtest::Bytes;
using tstktest::Owner;
namespace fs = std::filesystem;

// The installing user, through the toolkit's own dialogs: every setup message is answered by the
// next scripted step, which may act (insert a disk) before it names the button it presses; an
// unscripted message fails the test and exits. The Select Directory dialog is answered by
// chooseDirectory (the start directory in, the directory typed out; empty cancels).
class InstallingUser {
public:
    struct Question {
        std::string text;
        HWND dialog;
    };
    using Step = std::function<int(const Question&)>;  // the button: IDOK, IDCANCEL, back
    std::deque<Step> steps;
    std::vector<std::string> asked;
    std::function<std::string(const std::string& start)> chooseDirectory;

    explicit InstallingUser(qvtest::ScriptedUser& user) {
        user.WhenDialog(IDD_TSTK_MESSAGE, [this](HWND d) {
            char text[1024] = {};
            GetDlgItemText(d, IDC_TSTK_TEXT, text, sizeof text);
            asked.push_back(text);
            if (steps.empty()) {
                ADD_FAILURE() << "unscripted message: " << text;
                qvtest::ScriptedUser::Click(d, IDCANCEL);
                return;
            }
            Step step = steps.front();
            steps.pop_front();
            qvtest::ScriptedUser::Click(d, step({text, d}));
        });
        user.WhenDialog(IDD_TSTK_DIRECTORY, [this](HWND d) {
            char start[MAX_PATH] = {};
            GetDlgItemText(d, IDC_TSTK_DIRECTORY, start, sizeof start);
            const std::string chosen = chooseDirectory ? chooseDirectory(start) : std::string();
            if (!chooseDirectory) ADD_FAILURE() << "unscripted directory question";
            if (chosen.empty()) {
                qvtest::ScriptedUser::Click(d, IDCANCEL);
                return;
            }
            qvtest::ScriptedUser::TypeInto(d, IDC_TSTK_DIRECTORY, chosen);
            qvtest::ScriptedUser::Click(d, IDOK);
        });
    }
    ~InstallingUser() {
        EXPECT_TRUE(steps.empty()) << steps.size() << " scripted answers were never asked for";
    }
};

// The caption of the copy progress dialog while it is up, or empty.
std::string ProgressCaption() {
    for (const char* caption : {"Setup Disk 1", "Setup Disk 2", "Setup Disk 3"})
        if (FindWindow(nullptr, caption)) return caption;
    return {};
}

class LayoutInstall : public tstktest::ToolkitTest {
protected:
    LayoutInstall() { client_ = TstkCreateClient(nullptr, nullptr, nullptr, nullptr, nullptr); }
    ~LayoutInstall() override { TstkDestroyClient(client_); }

    // Builds C:\IMG with the sources (names relative to C:\SRC) and the run flags.
    void Build(const std::vector<std::pair<std::string, Bytes>>& sources, WORD flags,
               std::function<void(char*)> rename = nullptr) {
        MakeSource(sources);
        CTstkFileList files, diskOne;
        files.SetBase("C:\\SRC");
        diskOne.SetBase("");
        for (const auto& [name, data] : sources) files.Add(name);
        Owner owner;
        owner.answer = [&](DWORD event, DWORD parameter) -> DWORD {
            if (event == 0x02020000 && rename)
                rename(LParamToPtr<char>(static_cast<LPARAM>(parameter)));
            return 1;
        };
        CTstkLayout* layout = TstkCreateLayout(client_, "C:\\IMG");
        ASSERT_TRUE(
            TstkRunLayout(client_, layout, flags, &diskOne, &files, Owner::Callback, &owner))
            << LastKey();
        TstkDestroyLayout(client_, layout);
    }
    bool Install(const std::string& from, WORD runFlags = 0, const std::string& prefix = "") {
        CTstkLayout layout(from.c_str());
        return layout.Install(nullptr, "C:\\APP", prefix.empty() ? nullptr : prefix.c_str(),
                              runFlags, Owner::Callback, &owner_) != FALSE;
    }
    // Puts disk n's files on the floppy drive A: (its contents replaced).
    void Insert(int n) {
        const fs::path floppy = sandbox_.Drives().Root() + "/../floppy";
        fs::remove_all(floppy);
        fs::create_directories(floppy);
        for (const auto& entry :
             fs::directory_iterator(files_.Host("C:\\IMG\\disk" + std::to_string(n))))
            fs::copy(entry.path(), floppy / entry.path().filename());
    }
    void ExpectInstalled(const std::vector<std::pair<std::string, Bytes>>& sources) {
        for (const auto& [name, data] : sources)
            EXPECT_TRUE(files_.Read("C:\\APP\\" + name) == data) << name;
        for (const std::string& f : files_.List("C:\\APP"))
            EXPECT_EQ(f.find("~STK"), std::string::npos) << f;
    }

    CTstkClient* client_ = nullptr;
    Owner owner_;
};

const std::vector<std::pair<std::string, Bytes>>& ThreeDisks() {
    static const std::vector<std::pair<std::string, Bytes>> sources = {
        {"BIG1.BIN", lzhtest::RandomBytes(1600000, 31)},
        {"BIG2.BIN", lzhtest::RandomBytes(1400000, 32)},
        {"DOCS\\TEXT.TXT", lzhtest::PseudoText(20000, 33)}};
    return sources;
}

TEST_F(LayoutInstall, FloppySetFromRemovableDriveAsksForEachDisk) {
    Build(ThreeDisks(), TSTK_RUN_FLOPPY);
    sandbox_.Drives().MapDrive('A', "floppy");
    Insert(1);
    InstallingUser user(sandbox_.User());
    std::vector<std::string> captions;
    user.steps = {
        [&](const auto& q) {
            EXPECT_EQ(q.text, "Please insert disk 2 in drive A:");
            captions.push_back(ProgressCaption());
            Insert(3);  // the wrong disk: asked again
            return IDOK;
        },
        [&](const auto& q) {
            EXPECT_EQ(q.text, "Please insert disk 2 in drive A:");
            Insert(2);
            return IDOK;
        },
        [&](const auto& q) {
            EXPECT_EQ(q.text, "Please insert disk 3 in drive A:");
            captions.push_back(ProgressCaption());
            Insert(3);
            return IDOK;
        },
    };
    ASSERT_TRUE(Install("A:\\")) << LastKey();
    ExpectInstalled(ThreeDisks());
    EXPECT_EQ(captions, (std::vector<std::string>{"Setup Disk 2", "Setup Disk 3"}));
    EXPECT_EQ(ProgressCaption(), "") << "the progress dialog is gone";
    EXPECT_EQ(owner_.Count(0x02060002), 1);
    EXPECT_EQ(owner_.Count(0x02060003), 1);
    EXPECT_EQ(owner_.Count(0x02030000), 3);
    EXPECT_EQ(owner_.Count(0x02050000), 3);
    EXPECT_TRUE(TstkGetPendingFiles().empty());
}

TEST_F(LayoutInstall, ExitSetupAtADiskPromptStopsTheInstall) {
    Build(ThreeDisks(), TSTK_RUN_FLOPPY);
    sandbox_.Drives().MapDrive('A', "floppy");
    Insert(1);
    InstallingUser user(sandbox_.User());
    // Exit Setup asks to confirm; its own Exit Setup ends both.
    user.steps = {[](const auto&) { return IDCANCEL; },
                  [](const auto& q) {
                      EXPECT_NE(q.text.find("Are you sure you want to Exit?"), std::string::npos);
                      return IDCANCEL;
                  }};
    EXPECT_FALSE(Install("A:\\"));
    EXPECT_FALSE(files_.Exists("C:\\APP\\BIG2.BIN"));
    for (const std::string& f : files_.List("C:\\APP"))
        EXPECT_EQ(f.find("~STK"), std::string::npos);
}

TEST_F(LayoutInstall, FixedDriveFindsTheDisksBesideOrWhereTheUserSays) {
    Build(ThreeDisks(), TSTK_RUN_FLOPPY);
    {
        InstallingUser user(sandbox_.User());  // nothing to ask: disk2 and disk3 lie beside disk1
        ASSERT_TRUE(Install("C:\\IMG\\disk1")) << LastKey();
        ExpectInstalled(ThreeDisks());
    }
    fs::remove_all(files_.Host("C:\\APP"));
    fs::rename(files_.Host("C:\\IMG\\disk3"), files_.Host("C:\\IMG") + "/moved");
    InstallingUser user(sandbox_.User());
    user.steps = {[](const auto& q) {
        EXPECT_EQ(q.text,
                  "Could not find setup file C:\\IMG\\disk3\\setup.002.  Please type the "
                  "directory where it is located.");
        return IDOK;
    }};
    user.chooseDirectory = [](const std::string& start) {
        EXPECT_EQ(start, "C:\\IMG\\disk3");  // the request; the list shows C:\\IMG
        return std::string("C:\\IMG\\MOVED");
    };
    ASSERT_TRUE(Install("C:\\IMG\\disk1")) << LastKey();
    ExpectInstalled(ThreeDisks());
}

// System files go to the Windows system directory ("system" as the first component only), a
// prefix is dropped, an existing newer file is kept and an older one replaced, and the installed
// copy of the layout says the files lie in place.
TEST_F(LayoutInstall, CopiedFilesGoWhereTheRulesSay) {
    const std::vector<std::pair<std::string, Bytes>> sources = {
        {"APP.EXE", Bytes(100, 'a')},
        {"SYSTEM\\DRV.DLL", Bytes(50, 'd')},
        {"ECOSYSTEM\\X.DAT", Bytes(20, 'e')},
        {"PFX\\SUB\\KEPT.TXT", Bytes(30, 'k')},
        {"OLD.TXT", Bytes(40, 'o')}};
    Build(sources, TSTK_RUN_DIRECTORY);
    files_.Write("C:\\APP\\OLD.TXT", std::string("older"));
    files_.SetTime("C:\\APP\\OLD.TXT", kSummerTime - 100);
    files_.Write("C:\\APP\\SUB\\KEPT.TXT", std::string("newer"));
    files_.SetTime("C:\\APP\\SUB\\KEPT.TXT", kSummerTime + 100);
    InstallingUser user(sandbox_.User());
    ASSERT_TRUE(Install("C:\\IMG", TSTK_INSTALL_COPYLAYOUT, "PFX\\")) << LastKey();
    EXPECT_TRUE(files_.Read("C:\\APP\\APP.EXE") == Bytes(100, 'a'));
    EXPECT_TRUE(files_.Read("C:\\WINDOWS\\SYSTEM\\DRV.DLL") == Bytes(50, 'd'));
    EXPECT_FALSE(files_.Exists("C:\\APP\\SYSTEM\\DRV.DLL"));
    EXPECT_TRUE(files_.Read("C:\\APP\\ECOSYSTEM\\X.DAT") == Bytes(20, 'e'));
    EXPECT_EQ(files_.Read("C:\\APP\\SUB\\KEPT.TXT"), Bytes({'n', 'e', 'w', 'e', 'r'}));
    EXPECT_TRUE(files_.Read("C:\\APP\\OLD.TXT") == Bytes(40, 'o'));
    tstktest::Layout copy;
    std::string error;
    ASSERT_TRUE(tstktest::ParseLayout(files_.Read("C:\\APP\\setup.lyt"), copy, error)) << error;
    EXPECT_EQ(copy.flags, 4);
    EXPECT_EQ(copy.entries.size(), sources.size());
    for (const std::string& f : files_.List("C:\\APP"))
        EXPECT_EQ(f.find("~STK"), std::string::npos);
}

TEST_F(LayoutInstall, KeepOrReplaceRule) {
    const DWORD t = 1000;
    struct Case {
        DWORD entryHigh, entryLow, entryTime, fileHigh, fileLow, fileTime;
        bool keep;
    } cases[] = {
        {0, 0, t, 0, 0, t, true},       // no versions, same time: kept
        {0, 0, t + 1, 0, 0, t, false},  // entry later: replaced
        {0, 0, t, 0, 0, t + 1, true},   // file later: kept
        {1, 2, t, 1, 1, t + 5, false},  // higher entry version wins over times
        {1, 1, t + 5, 1, 2, t, true},   // lower entry version: kept whatever the times
        {2, 0, t, 2, 0, t - 5, true},   // equal versions: kept
        {0x10000, 0, t, 0xFFFF, 0xFFFFFFFF, t, false},  // the high half counts first
        {1, 0, t, 0, 0, t + 1, true},                   // only the entry has one: by time
        {0, 0, t + 1, 3, 0, t, false},                  // only the file has one: by time
    };
    for (const Case& c : cases)
        EXPECT_EQ(TstkKeepExisting(c.entryHigh, c.entryLow, c.entryTime, c.fileHigh, c.fileLow,
                                   c.fileTime),
                  c.keep)
            << c.entryHigh << "." << c.entryLow << "@" << c.entryTime << " vs " << c.fileHigh << "."
            << c.fileLow << "@" << c.fileTime;
}

// A system file whose existing copy is loaded goes to the temporary directory and onto the
// pending list.
TEST_F(LayoutInstall, LoadedSystemFileIsDivertedAndPending) {
    Build({{"SYSTEM\\LIVE.DLL", Bytes(10, 'n')}}, TSTK_RUN_DIRECTORY | TSTK_RUN_PACK);
    files_.Write("C:\\WINDOWS\\SYSTEM\\LIVE.DLL", std::string("running"));
    files_.SetTime("C:\\WINDOWS\\SYSTEM\\LIVE.DLL", kSummerTime - 100);
    RegisterLoadedModule("C:\\WINDOWS\\SYSTEM\\LIVE.DLL");
    const std::size_t pending = TstkGetPendingFiles().size();
    InstallingUser user(sandbox_.User());
    const bool ok = Install("C:\\IMG");
    UnregisterLoadedModule("C:\\WINDOWS\\SYSTEM\\LIVE.DLL");
    ASSERT_TRUE(ok) << LastKey();
    EXPECT_EQ(files_.Read("C:\\WINDOWS\\SYSTEM\\LIVE.DLL"),
              Bytes({'r', 'u', 'n', 'n', 'i', 'n', 'g'}));
    ASSERT_EQ(TstkGetPendingFiles().size(), pending + 1);
    EXPECT_TRUE(AnsiEqualNoCase(TstkGetPendingFiles().back(), "C:\\TEMP\\LIVE.DLL"))
        << TstkGetPendingFiles().back();
    EXPECT_TRUE(files_.Read("C:\\TEMP\\LIVE.DLL") == Bytes(10, 'n'));
}

// Layouts whose counts, offsets, lengths or names do not hold are refused before anything is
// installed.
TEST_F(LayoutInstall, DamagedAndHostileLayoutsAreRefused) {
    Build({{"A.TXT", Bytes(5, 'a')}, {"B.TXT", Bytes(6, 'b')}}, TSTK_RUN_DIRECTORY);
    const Bytes good = files_.Read("C:\\IMG\\setup.lyt");
    auto put = [](Bytes& b, std::size_t at, DWORD v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    // Offsets: the count at 56, entries at 60 (name offset at +24), name records after them.
    const std::size_t record = 54 + (good[60 + 24] | (good[60 + 25] << 8));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"count past the file", [&](Bytes& b) { put(b, 56, 0x10000000, 4); }},
        {"count past the file by one", [&](Bytes& b) { put(b, 56, 3, 4); }},
        {"name offset past the file", [&](Bytes& b) { put(b, 60 + 24, 0xFFFFFF00, 4); }},
        {"name offset inside the entries", [&](Bytes& b) { put(b, 60 + 24, 10, 4); }},
        {"name length 0", [&](Bytes& b) { put(b, record, 0, 2); }},
        {"name length past the file", [&](Bytes& b) { put(b, record, 0x7000, 2); }},
        {"name without its zero", [&](Bytes& b) { b[record + 2 + 5] = 'x'; }},
        {"duplicate name", [&](Bytes& b) { b[record + 2] = 'b'; }},
        {"cut short", [&](Bytes& b) { b.resize(b.size() - 3); }},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        c.spoil(bad);
        files_.Write("C:\\IMG\\setup.lyt", bad);
        EXPECT_FALSE(Install("C:\\IMG")) << c.what;
        EXPECT_EQ(LastKey(), "TSTKT_ERRLYTINVALID") << c.what;
        EXPECT_FALSE(files_.Exists("C:\\APP")) << c.what;
    }
    for (const char* name : {"..\\x", "\\x", "C:x", "a\\..\\..\\x", "a/../x"}) {
        Bytes bad(good.begin(), good.begin() + 60 + 28);
        put(bad, 56, 1, 4);
        put(bad, 60 + 24, 6 + 28, 4);
        const std::string n = name;
        bad.push_back(static_cast<BYTE>(n.size() + 1));
        bad.push_back(0);
        bad.insert(bad.end(), n.begin(), n.end());
        bad.push_back(0);
        files_.Write("C:\\IMG\\setup.lyt", bad);
        EXPECT_FALSE(Install("C:\\IMG")) << name;
        EXPECT_EQ(LastKey(), "TSTKT_ERRLYTINVALID") << name;
    }
    for (const std::string& f : files_.List("C:\\"))
        EXPECT_TRUE(f.rfind("IMG/", 0) == 0 || f.rfind("SRC/", 0) == 0) << f;
}

}  // namespace
