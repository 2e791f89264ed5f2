// The setup program: the application object run in the test process on a sandbox desktop, with
// TVSETUP.EXE mapped to the fake peer as the installer. A table of installer scripts (end
// messages with wParam 0, 7, 1 and 2, and none) checks what the installer finds (its argument,
// directory and files with their times and attributes), its query's answer, the restart asked
// for after the work directory is gone, and that no work directory is left; failure rows cover a
// missing installer, a directory planted at the first name tried and a file that cannot be
// copied. One run of the program itself takes the plain path. Its resources are checked too.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx/afx_time.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt_misc.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/launch.h"
#include "platform/res/resource.h"
#include "platform/res/templates.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/user/exit_windows.h"
#include "platform/user/winstyles.h"
#include "setupstub/setup_stub.h"
#include "tfx/file_name.h"
#include "tfx/tfx_filesys.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr const char* kProgram = "c:\\disk1\\setup.exe";
constexpr const char* kQuery = "send-buffer \"Setup Stub\" TolvaneQueryEndSetup 13\n";

// A file of the first disk: its name as written there and its DOS attributes.
struct DiskFile {
    const char* name;
    unsigned attributes;
};

// The first disk: the skipped names in mixed case, the installer, a read-only, a hidden and a
// plain file.
const DiskFile kFirstDisk[] = {
    {"SETUP.EXE", _A_NORMAL},  {"setup.lyt", _A_NORMAL},   {"Setup.Trc", _A_NORMAL},
    {"SETUP.000", _A_NORMAL},  {"TVSETUP.EX_", _A_NORMAL}, {"README.TXT", _A_RDONLY},
    {"hidden.dat", _A_HIDDEN}, {"Data.Bin", _A_ARCH},
};

class SetupStubTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop_.Joined());
        launch::SetProgramHost("TVSETUP.EXE", qvtest::FakePeer::Program());
        exitwin::ClearCalls();
        fs::create_directories(Host("C:\\DISK1"));
        peer_ = std::make_unique<qvtest::FakePeer>(sandbox_.Drives().Root());
    }
    void TearDown() override {
        ::unsetenv("QV_FAKE_PEER_SCRIPT");
        launch::ClearProgramHosts();
        exitwin::ClearCalls();
        CWnd::DeleteTempMap();
    }

    std::string Host(LPCSTR dos) { return sandbox_.Drives().Host(dos); }

    // Writes the first disk's files with their attributes and an old time of their own each.
    void WriteFirstDisk() {
        unsigned minute = 0;
        for (const DiskFile& f : kFirstDisk) {
            const std::string dos = std::string("C:\\DISK1\\") + f.name;
            std::ofstream(Host(dos.c_str()), std::ios::binary) << "contents of " << f.name;
            CFileStatus status;
            ASSERT_TRUE(TfxGetFileInfo(dos.c_str(), &status));
            status.m_mtime = CTime(1994, 5, 17, 10, static_cast<int>(minute += 3), 20);
            status.m_attribute = static_cast<BYTE>(f.attributes);
            ASSERT_TRUE(TfxSetFileInfo(dos.c_str(), &status)) << f.name;
        }
    }

    // The installer's script: its directory recorded, the query sent, then the given lines and
    // its end.
    void Installer(const std::string& lines) {
        const std::string script =
            peer_->WriteScript("record-directory\n" + std::string(kQuery) + lines + "exit\n");
        ASSERT_FALSE(script.empty());
        ::setenv("QV_FAKE_PEER_SCRIPT", script.c_str(), 1);
    }

    // Runs the program in this process; its InitInstance always answers FALSE.
    void RunStub() {
        CSetupStubApp app;
        app.InitApplicationState({});
        app.SetProgramPath(kProgram);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(app.IsWorkDirectoryRemoved());
        workDir_ = app.GetWorkDirectory();
        EXPECT_FALSE(fs::exists(Host(workDir_.c_str()))) << workDir_;
    }

    // The installer's record once it has ended (it records its start last), waiting at most 10 s
    // of real time: the stub stops waiting at the end message, before the installer's end.
    Lines InstallerRecord() {
        for (int i = 0; i < 1000; ++i) {
            const Lines lines = peer_->Record();
            for (const auto& l : lines)
                if (l.rfind("started", 0) == 0) return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return peer_->Record();
    }

    // The record lines the copied files should give: names in lower case (the installer under
    // tvsetup.exe), the first disk's attributes, dates, times and sizes.
    Lines ExpectedFiles() {
        Lines lines;
        for (const DiskFile& f : kFirstDisk) {
            std::string name = AnsiLowerString(f.name);
            if (name.rfind("setup.", 0) == 0) continue;
            find_t found{};
            const std::string dos = std::string("C:\\DISK1\\") + f.name;
            EXPECT_EQ(_dos_findfirst(dos.c_str(), _A_RDONLY | _A_HIDDEN | _A_ARCH, &found), 0u);
            _dos_findclose(&found);
            if (name == "tvsetup.ex_") name = "tvsetup.exe";
            lines.push_back("file " + qvtest::QuoteForRecord(name) + " " +
                            std::to_string(found.attrib) + " " + std::to_string(found.wr_date) +
                            " " + std::to_string(found.wr_time) + " " + std::to_string(found.size));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The work directories left in the temporary directory.
    std::vector<std::string> WorkDirectoriesLeft() {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(Host("C:\\TEMP")))
            if (e.path().filename().string().rfind("tvs", 0) == 0)
                left.push_back(e.path().filename().string());
        return left;
    }

    qvtest::Sandbox sandbox_;
    qvtest::SandboxDesktop desktop_;
    std::unique_ptr<qvtest::FakePeer> peer_;
    std::string workDir_;
};

struct ScriptCase {
    const char* name;
    const char* lines;  // after the query
    int calls;          // restart calls expected: 0, or the exec (1) or the restart (2)
};

const ScriptCase kScripts[] = {
    {"Done", "post \"Setup Stub\" TolvaneEndSetup 0\n", 0},
    {"OtherValueCountsAsDone", "post \"Setup Stub\" TolvaneEndSetup 7\n", 0},
    {"RestartBatch",
     "write-file C:\\TEMP\\TSTKTRBT.BAT \"@echo restart\"\npost \"Setup Stub\" TolvaneEndSetup 1\n",
     1},
    {"RestartWindows", "post \"Setup Stub\" TolvaneEndSetup 2\n", 2},
    {"EndsWithoutPosting", "", 0},
};

class SetupStubScripts : public SetupStubTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(SetupStubScripts, CopiesStartsWaitsAndRemovesTheWorkDirectory) {
    const ScriptCase& c = GetParam();
    WriteFirstDisk();
    Installer(c.lines);
    bool goneAtCall = false;
    exitwin::SetObserver([&](const exitwin::Call&) { goneAtCall = WorkDirectoriesLeft().empty(); });
    RunStub();
    std::string current;
    _dos_getcwd(0, current);
    EXPECT_EQ(current, "C:\\") << "the temporary directory's parent, left for the removal";
    const Lines record = InstallerRecord();
    ASSERT_GE(record.size(), 3u);
    // Its directory, then its files, then the query's answer.
    ASSERT_EQ(record[0].rfind("cwd ", 0), 0u) << record[0];
    EXPECT_TRUE(AnsiEqualNoCase(record[0], "cwd " + qvtest::QuoteForRecord(workDir_)))
        << record[0] << " " << workDir_;
    Lines files;
    for (const auto& l : record)
        if (l.rfind("file ", 0) == 0) files.push_back(l);
    EXPECT_EQ(files, ExpectedFiles());
    EXPECT_NE(
        std::find(record.begin(), record.end(), "sent TolvaneQueryEndSetup 1 \"Stub present\""),
        record.end());
    EXPECT_EQ(record.back(), "started c:\\disk1") << "the first disk's directory, one argument";

    const auto calls = exitwin::Calls();
    if (c.calls == 0) {
        EXPECT_TRUE(calls.empty());
    } else {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(goneAtCall) << "the work directory is removed before the restart is asked";
        if (c.calls == 1) {
            EXPECT_TRUE(calls[0].exec);
            EXPECT_EQ(calls[0].program, "command.com");
            EXPECT_EQ(calls[0].parameters, "/c c:\\temp\\tstktrbt.bat");
        } else {
            EXPECT_FALSE(calls[0].exec);
            EXPECT_EQ(calls[0].returnCode, 0x42u);
            EXPECT_EQ(calls[0].reserved, 0u);
        }
    }
    EXPECT_TRUE(WorkDirectoriesLeft().empty());
    EXPECT_TRUE(sandbox_.User().Asked().empty()) << sandbox_.User().Asked()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Installers, SetupStubScripts, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// A first disk of the skipped files alone: the missing installer's start result, then the key
// that matches it, and the empty work directory goes.
TEST_F(SetupStubTest, AMissingInstallerShowsItsResultThenTheMatchingMessage) {
    for (const char* name : {"SETUP.EXE", "setup.lyt", "setup.trc", "Setup.000"})
        std::ofstream(Host((std::string("C:\\DISK1\\") + name).c_str())) << "x";
    sandbox_.User().ExpectBox("2", IDOK).ExpectBox("could not be found", IDOK);
    RunStub();
    const auto& asked = sandbox_.User().Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "2");
    EXPECT_EQ(asked[1].text, "The file \"" + workDir_ +
                                 "\\tvsetup.exe\" could not be found.\n\nEnsure that the path and "
                                 "filename are correct.");
    EXPECT_TRUE(WorkDirectoriesLeft().empty());
}

// The run-time generator seeded, the first name is known: a directory planted there is left as
// it is, and the work directory takes the next name.
TEST_F(SetupStubTest, ADirectoryPlantedAtTheFirstNameIsLeftAlone) {
    crt::srand(1994);
    crt::rand();
    const int high = crt::rand() & 0xFF, low = crt::rand() & 0xFF;
    char first[16];
    std::snprintf(first, sizeof first, "tvs%02X%02X.tmp", high, low);
    const std::string planted = Host("C:\\TEMP") + "/" + first;
    fs::create_directories(planted);
    std::ofstream(planted + "/keep.txt") << "mine";
    WriteFirstDisk();
    Installer("post \"Setup Stub\" TolvaneEndSetup 0\n");
    crt::srand(1994);
    RunStub();
    EXPECT_FALSE(AnsiEqualNoCase(CTfxFileName(workDir_).GetFileName(), first)) << workDir_;
    EXPECT_TRUE(fs::exists(planted + "/keep.txt"));
    EXPECT_EQ(WorkDirectoriesLeft(), std::vector<std::string>{first});
}

// A file that cannot be opened for copying (a named pipe) stops the copy with its message; the
// installer never starts and the work directory with the files copied so far goes.
TEST_F(SetupStubTest, AFileThatCannotBeCopiedStopsBeforeTheInstallerStarts) {
    WriteFirstDisk();
    ASSERT_EQ(::mkfifo(Host("C:\\DISK1\\PIPE.DAT").c_str(), 0600), 0);
    Installer("post \"Setup Stub\" TolvaneEndSetup 0\n");
    sandbox_.User().ExpectBox("pipe.dat", IDOK);
    RunStub();
    EXPECT_TRUE(peer_->Record().empty()) << "the installer never ran";
    EXPECT_EQ(sandbox_.User().Asked().size(), 1u);
    EXPECT_TRUE(WorkDirectoriesLeft().empty());
}

// The program itself, started as setup.exe from the first disk with the installer mapped to the
// fake peer: the plain path, ending with 0 and no work directory left.
TEST_F(SetupStubTest, TheProgramRunsTheInstallerAndCleansUp) {
    WriteFirstDisk();
    fs::copy_file(QV_SETUP_PROGRAM, Host("C:\\DISK1\\SETUP.EXE"),
                  fs::copy_options::overwrite_existing);
    Installer("post \"Setup Stub\" TolvaneEndSetup 0\n");
    const std::string programs =
        std::string("QV_PROGRAMS=TVSETUP.EXE=") + qvtest::FakePeer::Program();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QV_PROGRAMS=", 0) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>(programs.c_str()));
    env.push_back(nullptr);
    const std::string host = Host("C:\\DISK1\\SETUP.EXE");
    char* argv[] = {const_cast<char*>(host.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv, env.data()), 0);
    int status = -1;
    for (int i = 0; i < 3000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!WIFEXITED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the program did not end";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const Lines record = InstallerRecord();
    EXPECT_NE(
        std::find(record.begin(), record.end(), "sent TolvaneQueryEndSetup 1 \"Stub present\""),
        record.end());
    EXPECT_EQ(record.back(), "started c:\\disk1");
    EXPECT_TRUE(WorkDirectoriesLeft().empty());
}

// The change of directory the program leaves its work directory by: base and relative joined,
// the drive made current; a path that is not there raises ERR_TFXFILEBADPATH with it.
TEST_F(SetupStubTest, ChangingDirectoryJoinsBaseAndRelative) {
    CTfxError handler;
    CTfxErrorScope scope(&handler);
    struct Case {
        const char* base;
        const char* relative;
        const char* current;  // null: the change fails
    };
    const Case cases[] = {
        {"c:", "\\", "C:\\"},
        {"c:\\temp", "", "C:\\TEMP"},
        {"c:\\", "disk1", "C:\\DISK1"},
        {"c:\\", "nowhere", nullptr},
    };
    for (const Case& c : cases) {
        handler.Clear();
        const BOOL changed = TfxChangeDirectory(c.base, c.relative);
        std::string current;
        _dos_getcwd(0, current);
        if (c.current) {
            EXPECT_TRUE(changed) << c.base << " " << c.relative;
            EXPECT_TRUE(AnsiEqualNoCase(current, c.current)) << current;
        } else {
            EXPECT_FALSE(changed);
            EXPECT_EQ(handler.GetKey(), "ERR_TFXFILEBADPATH");
            EXPECT_NE(handler.GetText().find("c:\\nowhere"), std::string::npos)
                << handler.GetText();
        }
    }
}

// Dialog 103 and the version resource the program carries.
TEST(SetupStubResources, TheDialogAndTheVersionAreThePrograms) {
    const DialogTemplate* dialog = LoadDialogTemplate(nullptr, MAKEINTRESOURCE(IDD_STUB_INIT));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->style & (WS_POPUP | WS_VISIBLE | DS_MODALFRAME | WS_CAPTION),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE | DS_MODALFRAME));
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_EQ(dialog->faceName, "MS Sans Serif");
    EXPECT_EQ(dialog->cx, 199);
    EXPECT_EQ(dialog->cy, 31);
    EXPECT_EQ(dialog->caption, "");
    ASSERT_EQ(dialog->items.size(), 1u);
    EXPECT_EQ(dialog->items[0].id, IDC_STUB_INIT_TEXT);
    EXPECT_EQ(dialog->items[0].text, "Initializing Setup...");
    HRSRC version = FindResource(nullptr, MAKEINTRESOURCE(1), RT_VERSION);
    ASSERT_NE(version, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, version)));
    const std::string block(bytes, SizeofResource(nullptr, version));
    for (const char* text : {"Setup Stub Program", "1.00.09", "040904E4"})
        EXPECT_NE(block.find(text), std::string::npos) << text;
    EXPECT_NE(block.find(std::string("Translation\0\x09\x04\xE4\x04", 16)), std::string::npos);
    EXPECT_NE(FindResource(nullptr, MAKEINTRESOURCE(IDI_STUB), RT_ICON), nullptr);
}

}  // namespace
