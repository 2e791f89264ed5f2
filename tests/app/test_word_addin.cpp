// Word and the program: the add-in installed or left alone at start-up, as a table of Word
// versions and installed add-ins (Word's program file and the add-ins written by
// make_version_file.py), no Word, a running Word, a StartupDir the helper writes late and a bad
// one; and Word's window trapped in a fake Word on the desktop: timer 32513 brings it forward,
// another passes, the trap is refused twice, for a foreign window and for the program's own, is
// taken off only the window it is on, catches a restarted Word, and counts Word's calls.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/qv_doc.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/launch.h"
#include "platform/kernel/profile.h"
#include "platform/shell/registry.h"
#include "platform/testing/fake_peer.h"
#include "platform/user/remote_windows.h"
#include "tests/app/shell_fixture.h"
#include "tfx/tfx_filesys.h"

using namespace shelltest;

namespace {

class WordTest : public ShellTest {
protected:
    void TearDown() override {
        ::unsetenv("QV_FAKE_PEER_SCRIPT");
        SetReportedModuleFileName(nullptr);
        for (auto& p : peers_) p->Stop();
        ShellTest::TearDown();
    }
    void MakeVersionFile(const std::string& dos, const std::string& args) {
        const std::string command = "/usr/bin/python3 " QV_VERSION_SCRIPT " '" +
                                    sandbox_.Drives().Host(dos.c_str()) + "' " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string Read(const std::string& dos) {
        std::ifstream in(sandbox_.Drives().Host(dos.c_str()), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    qvtest::FakePeer& StartPeer(const std::string& script) {
        peers_.push_back(std::make_unique<qvtest::FakePeer>(sandbox_.Drives().Root()));
        std::string error;
        EXPECT_TRUE(peers_.back()->Start(script, &error)) << error;
        return *peers_.back();
    }
    std::vector<std::unique_ptr<qvtest::FakePeer>> peers_;
};

struct AddInCase {
    const char* name;
    const char* word;       // make_version_file.py arguments for Word's program file; null: none
    const char* installed;  // for an installed qvwll.wll; null: none
    const char* box;        // the box shown, null for none
    int answer;
    bool copied;
    int wordSix;  // "WordSixInstalled" afterwards, -1 absent
    int prevent;  // "PreventWLLInstall" afterwards
};

TEST_F(WordTest, TheAddInIsInstalledWhenWordNeedsIt) {
    const AddInCase cases[] = {
        {"Word 6, the add-in older", "ne 6.0.0.0", "ne 4.0.0.1", "successfully installed", IDOK,
         true, 1, 0},
        {"Word 6, the add-in equal but higher below", "ne 6.0.0.0", "ne 4.0.0.3", nullptr, 0, false,
         1, 0},
        {"Word 6, the add-in newer", "ne 6.0.0.0", "ne 5.0.0.0", nullptr, 0, false, 1, 0},
        {"Word 6, no add-in", "ne 6.0.0.0", nullptr, "successfully installed", IDOK, true, 1, 0},
        {"Word 5", "ne 5.0.0.0", nullptr, "requires Word 6.0", IDYES, false, 0, 0},
        {"Word 5, not again", "ne 5.0.0.0", nullptr, "requires Word 6.0", IDNO, false, 0, 1},
        {"no Word", nullptr, nullptr, "unable to find an installed version of Word", IDNO, false,
         -1, 1},
        {"Word 0 counts as 7, without CopyWLL", "ne 0.0.0.0", nullptr, nullptr, 0, false, -1, 0},
    };
    Start();
    SetReportedModuleFileName("C:\\QV\\QVAUTHOR.EXE");
    crt::_mkdir("C:\\QV");
    crt::_mkdir("C:\\WORD");
    crt::_mkdir("C:\\WORD\\STARTUP");
    WritePrivateProfileString("Microsoft Word", "STARTUP-PATH", "C:\\WORD\\STARTUP",
                              "WINWORD6.INI");
    MakeVersionFile("C:\\QV\\16qvwll.wll", "ne 4.0.0.2");
    WriteFile("C:\\QV\\qva32kld.exe", "");
    qvtest::FakePeer helper(sandbox_.Drives().Root());
    ::setenv(
        "QV_FAKE_PEER_SCRIPT",
        helper.WriteScript("write-profile-then-end 1 C:\\WINDOWS\\SCRATCH.INI S K V\n").c_str(), 1);
    launch::SetProgramHost("QVA32KLD.EXE", qvtest::FakePeer::Program());
    for (const AddInCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteProfile("Word Processor", nullptr, nullptr);
        crt::remove("C:\\WORD\\STARTUP\\qvwll.wll");
        RegDeleteKey(HKEY_CLASSES_ROOT, "Word.Document");
        if (c.word) {
            MakeVersionFile("C:\\WORD\\WINWORD.EXE", c.word);
            RegSetValue(HKEY_CLASSES_ROOT, "Word.Document\\CurVer", REG_SZ, "Word.Document.6", 0);
            RegSetValue(HKEY_CLASSES_ROOT, "Word.Document.6\\protocol\\StdFileEditing\\server",
                        REG_SZ, "C:\\WORD\\WINWORD.EXE", 0);
        }
        if (c.installed) MakeVersionFile("C:\\WORD\\STARTUP\\qvwll.wll", c.installed);
        const std::string before = Read("C:\\WORD\\STARTUP\\qvwll.wll");
        if (c.box) sandbox_.User().ExpectBox(c.box, c.answer);
        const std::size_t boxes = sandbox_.User().Asked().size();
        EXPECT_TRUE(app_->InstallWordAddIn());
        EXPECT_EQ(sandbox_.User().Asked().size(), boxes + (c.box ? 1 : 0));
        const std::string after = Read("C:\\WORD\\STARTUP\\qvwll.wll");
        EXPECT_EQ(after, c.copied ? Read("C:\\QV\\16qvwll.wll") : before);
        EXPECT_EQ(ProfileInt("Word Processor", "WordSixInstalled"), c.wordSix);
        EXPECT_EQ(ProfileInt("Word Processor", "PreventWLLInstall"), c.prevent == 1 ? 1 : -1);
    }
    // PreventWLLInstall = 1 touches nothing.
    RegDeleteKey(HKEY_CLASSES_ROOT, "Word.Document");
    WriteProfile("Word Processor", "PreventWLLInstall", "1");
    EXPECT_TRUE(app_->InstallWordAddIn());
}

// Word 7: the helper writes StartupDir late; the add-in goes where it says once it has ended.
// A StartupDir that is relative, or names no directory, gets nothing; neither does a running
// Word the user will not close.
TEST_F(WordTest, Word7WaitsForTheHelpersStartupDirAndRefusesABadOne) {
    Start();
    SetReportedModuleFileName("C:\\QV\\QVAUTHOR.EXE");
    for (const char* dir : {"C:\\QV", "C:\\WORD", "C:\\LATE", "C:\\STALE"}) crt::_mkdir(dir);
    MakeVersionFile("C:\\WORD\\WINWORD.EXE", "pe32 8.0.0.5");
    MakeVersionFile("C:\\QV\\32qvwll.wll", "pe32 8.0.0.1");
    WriteFile("C:\\QV\\qva32kld.exe", "");
    RegSetValue(HKEY_CLASSES_ROOT, "Word.Document\\CurVer", REG_SZ, "Word.Document.8", 0);
    RegSetValue(HKEY_CLASSES_ROOT, "Word.Document.8\\protocol\\StdFileEditing\\server", REG_SZ,
                "C:\\WORD\\WINWORD.EXE", 0);
    launch::SetProgramHost("QVA32KLD.EXE", qvtest::FakePeer::Program());
    qvtest::FakePeer helper(sandbox_.Drives().Root());
    const std::string profile = std::string("C:\\WINDOWS\\") + app_->m_pszProfileName;
    struct Case {
        const char* written;
        const char* destination;  // null: nothing copied anywhere
    } cases[] = {
        {"C:\\LATE", "C:\\LATE\\qvwll.wll"},
        {"LATE", nullptr},
        {"C:\\NOWHERE", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        WriteProfile("Word Processor", "PreventWLLInstall", nullptr);
        WriteProfile("Word Processor", "CopyWLL", "1");
        WriteProfile("Word Processor", "StartupDir", "C:\\STALE");
        crt::remove("C:\\LATE\\qvwll.wll");
        ::setenv("QV_FAKE_PEER_SCRIPT",
                 helper
                     .WriteScript("write-profile-then-end 300 " + profile +
                                  " \"Word Processor\" StartupDir " + c.written + "\n")
                     .c_str(),
                 1);
        if (c.destination) sandbox_.User().ExpectBox("successfully installed", IDOK);
        EXPECT_TRUE(app_->InstallWordAddIn());
        EXPECT_FALSE(TfxGetFileInfo("C:\\STALE\\qvwll.wll", nullptr)) << "read too early";
        if (c.destination) {
            EXPECT_EQ(Read(c.destination), Read("C:\\QV\\32qvwll.wll"));
        } else {
            EXPECT_FALSE(TfxGetFileInfo("C:\\LATE\\qvwll.wll", nullptr));
        }
    }

    // A running Word: OK asks again, Cancel gives up (and "No" stops the checks).
    StartPeer("dde-service WINWORD SYSTEM\ndde-answer-execute * ack\n");
    WriteProfile("Word Processor", "StartupDir", "C:\\LATE");
    crt::remove("C:\\LATE\\qvwll.wll");
    ::setenv("QV_FAKE_PEER_SCRIPT",
             helper.WriteScript("write-profile-then-end 1 C:\\WINDOWS\\X.INI S K V\n").c_str(), 1);
    sandbox_.User()
        .ExpectBox("Microsoft Word is running", IDOK)
        .ExpectBox("Microsoft Word is running", IDCANCEL)
        .ExpectBox("check for the Quorvel Add-In in future", IDNO);
    EXPECT_TRUE(app_->InstallWordAddIn());
    EXPECT_FALSE(TfxGetFileInfo("C:\\LATE\\qvwll.wll", nullptr));
    EXPECT_EQ(ProfileInt("Word Processor", "PreventWLLInstall"), 1);
}

// --- The trap ------------------------------------------------------------------------------------

WORD g_busyInCall = 0xFFFF;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == RegisterWindowMessage("QvCalled")) {
        g_busyInCall = QvGetApp()->m_nWordBusy;
        return static_cast<LRESULT>(wParam + lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

constexpr char kWordScript[] =
    "window OpusApp \"Microsoft Word\"\n"
    "window QvWll zqvwll\n"
    "record-messages\n"
    "register-message QvTick post-timer 32513\n"
    "register-message QvTock post-timer 77\n"
    "register-message QvBack call-back \"Busy Probe\" QvCalled\n";

std::vector<std::string> After(const std::vector<std::string>& record, const std::string& mark) {
    auto it = std::find(record.begin(), record.end(), mark);
    return it == record.end() ? std::vector<std::string>{}
                              : std::vector<std::string>(it + 1, record.end());
}

bool Has(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(WordTest, WordsWindowIsTrappedOnceAndBroughtForwardByItsTimer) {
    Start();
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = "QvBusyProbe";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND probe = CreateWindow("QvBusyProbe", "Busy Probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr);
    qvtest::FakePeer& word = StartPeer(kWordScript);
    qvtest::FakePeer& other = StartPeer("window Other \"Foreign Window\"\n");
    HWND wordWindow = FindWindow("OpusApp", "Microsoft Word");
    HWND foreign = FindWindow("Other", "Foreign Window");
    ASSERT_TRUE(wordWindow && foreign);
    (void)other;

    EXPECT_FALSE(app_->TrapWordWindow(Frame()->m_hWnd, TRUE)) << "the program's own window";
    EXPECT_FALSE(app_->TrapWordWindow(foreign, TRUE)) << "not the add-in's process";
    ASSERT_TRUE(app_->TrapWordWindow(wordWindow, TRUE));
    EXPECT_FALSE(app_->TrapWordWindow(wordWindow, TRUE)) << "a second trap would call itself";
    EXPECT_EQ(GetWindowLong(wordWindow, GWL_WNDPROC), WndProcToLong(WORDWNDPROC));

    // Timer 32513 shows and activates Word, then reaches it; another id only reaches it.
    ShowWindow(wordWindow, SW_HIDE);
    SendMessage(wordWindow, RegisterWindowMessage("QvTick"), 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Has(word.Record(), "WM_TIMER 32513"); }));
    auto tick = After(word.Record(), "message QvTick 0 0");
    EXPECT_TRUE(Has(tick, "WM_SHOWWINDOW 1"));
    EXPECT_TRUE(Has(tick, "WM_ACTIVATE 1"));
    EXPECT_TRUE(IsWindowVisible(wordWindow));
    ShowWindow(wordWindow, SW_HIDE);
    SendMessage(wordWindow, RegisterWindowMessage("QvTock"), 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Has(word.Record(), "WM_TIMER 77"); }));
    auto tock = After(word.Record(), "message QvTock 0 0");
    EXPECT_FALSE(Has(tock, "WM_SHOWWINDOW"));
    EXPECT_FALSE(IsWindowVisible(wordWindow));

    // Inside a call Word makes back into the program the count is 1; after it, 0.
    EXPECT_EQ(SendMessage(wordWindow, RegisterWindowMessage("QvBack"), 5, 6), 11);
    EXPECT_EQ(g_busyInCall, 1);
    EXPECT_EQ(app_->m_nWordBusy, 0);

    // Off acts on the trapped window only; with 0 it restores it.
    EXPECT_FALSE(app_->TrapWordWindow(foreign, FALSE));
    EXPECT_EQ(GetWindowLong(wordWindow, GWL_WNDPROC), WndProcToLong(WORDWNDPROC));
    EXPECT_TRUE(app_->TrapWordWindow(nullptr, FALSE));
    EXPECT_NE(GetWindowLong(wordWindow, GWL_WNDPROC), WndProcToLong(WORDWNDPROC));
    EXPECT_EQ(SendMessage(wordWindow, RegisterWindowMessage("QvBack"), 1, 2), 3);

    // A Word that ended and started again is trapped again.
    ASSERT_TRUE(app_->TrapWordWindow(wordWindow, TRUE));
    word.Stop();
    qvtest::FakePeer& again = StartPeer(kWordScript);
    (void)again;
    HWND restarted = FindWindow("OpusApp", "Microsoft Word");
    ASSERT_NE(restarted, nullptr);
    EXPECT_TRUE(app_->TrapWordWindow(restarted, TRUE));
    // The program's end takes the trap off.
    Exit();
    EXPECT_NE(GetWindowLong(restarted, GWL_WNDPROC), WndProcToLong(WORDWNDPROC));
    DestroyWindow(probe);
}

}  // namespace
