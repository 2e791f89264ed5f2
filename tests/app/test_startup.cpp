// The program's start-up and shut-down: the registry it leaves, a failed automation start, the
// command line, the 32-bit utility, the end of the program (its INI, help, temporary files and
// quit code) and the host ending the session.
#include <algorithm>
#include <cstdlib>

#include "app/qv_helper32.h"
#include "foundation/problem.h"
#include "platform/afx/afx_doctemplate.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/launch.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/ole/ole_init.h"
#include "platform/shell/registry.h"
#include "platform/testing/fake_peer.h"
#include "tests/app/shell_fixture.h"
#include "tfx/tfx_filesys.h"

using namespace shelltest;

namespace {

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST_F(ShellTest, StartupRegistersTheFileTypesTheProjectAfreshAndTheAutomationObject) {
    RegSetValue(HKEY_CLASSES_ROOT, ".QVJ", REG_SZ, "Old.Project", 0);
    RegSetValue(HKEY_CLASSES_ROOT, ".QVJ\\stale", REG_SZ, "left over", 0);
    Start();
    const std::string p = TfxGetProgramPath();
    const std::string d = p.substr(0, p.find_last_of('\\') + 1);
    char module[MAX_PATH] = {};
    GetModuleFileName(nullptr, module, sizeof module);
    const std::string clsid = "{51D3A7C1-6E04-4B8F-9A17-3C58E20B7D41}";
    const std::pair<std::string, std::string> rows[] = {
        {".qvd", "Quorvel.StructureRules"},
        {"Quorvel.StructureRules", "Quorvel Structure Rules"},
        {"Quorvel.StructureRules\\shell\\open\\command", p + " %1"},
        {"Quorvel.StructureRules\\shell\\open\\ddeexec", "[open(\"%1\")]"},
        {".qvh", "Quorvel.HyperLinkRules"},
        {"Quorvel.HyperLinkRules", "Quorvel HyperLink Rules"},
        {"Quorvel.HyperLinkRules\\shell\\open\\command", p + " %1"},
        {"Quorvel.HyperLinkRules\\shell\\open\\ddeexec", "[open(\"%1\")]"},
        {".qvc", "Quorvel.CommonWords"},
        {"Quorvel.CommonWords", "Quorvel Common Words"},
        {"Quorvel.CommonWords\\shell\\open\\command", d + "qvcwded.exe %1\\.. %1"},
        {"Quorvel.CommonWords\\shell\\open\\ddeexec", "[open(\"%1\")]"},
        {"Quorvel.CommonWords\\quorvel\\open\\command", d + "qvcwded.exe %2 %1"},
        {"Quorvel.CommonWords\\quorvel\\open\\ddeexec", "<missing>"},
        {".qvm", "Quorvel.Synonyms"},
        {"Quorvel.Synonyms\\shell\\open\\command", d + "qvsyned.exe %1\\.. %1"},
        {"Quorvel.Synonyms\\quorvel\\open\\command", d + "qvsyned.exe %2 %1"},
        {".qvx", "Quorvel.Index"},
        {"Quorvel.Index", "Quorvel Index"},
        {"Quorvel.Index\\shell\\open\\command", d + "qvidxedt.exe %1"},
        {"Quorvel.Index\\shell\\open\\ddeexec", "[open(\"%1\")]"},
        {"Quorvel.Index\\quorvel\\open\\command", d + "qvidxedt.exe /x %2 %1"},
        // The project's type, written afresh: what was under .QVJ has gone.
        {".QVJ", "Quorvel.Project"},
        {".QVJ\\stale", "<missing>"},
        {"Quorvel.Project", "Quorvel Project"},
        {"Quorvel.Project\\shell\\open\\command", std::string(module) + " %1"},
        {"Quorvel.Project\\shell\\open\\ddeexec", "[open(\"%1\")]"},
        // The automation object.
        {"Quorvel.Project\\CLSID", clsid},
        {"CLSID\\" + clsid, "Quorvel Project"},
        {"CLSID\\" + clsid + "\\ProgID", "Quorvel.Project"},
        {"CLSID\\" + clsid + "\\LocalServer", std::string(module) + " /Automation"},
    };
    for (const auto& [key, value] : rows) EXPECT_EQ(ClassValue(key), value) << key;
    // The class makes the project object, which holds the program while it lives.
    IDispatch* object = nullptr;
    ASSERT_EQ(OleCreateDispatch(CLSID_QuorvelProject, &object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(AfxOleLockCount(), 1);
    object->Release();
    EXPECT_EQ(AfxOleLockCount(), 0);
}

TEST_F(ShellTest, AFailedAutomationStartShowsString178WithoutOwnerAndEnds) {
    AfxOleSetInitFailure(TRUE);
    sandbox_.User().ExpectBox(
        "OLE 2.0 initialization failed.  Make sure that the OLE libraries "
        "are the correct version.",
        IDOK);
    app_->InitApplicationState({});
    EXPECT_FALSE(app_->InitInstance());
    AfxOleSetInitFailure(FALSE);
    ASSERT_EQ(sandbox_.User().Asked().size(), 1u);
    const auto& box = sandbox_.User().Asked()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, "Quorvel Author");
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    // No frame, no document: the program entry ends without its loop.
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_FALSE(Has(Events(), "doc OnNewDocument"));
}

TEST_F(ShellTest, TheCommandLineIsAnOpenCommandOfItsName) {
    crt::_mkdir("C:\\RULES");
    WriteFile("C:\\RULES\\BOOK.QVD", "");
    struct Case {
        std::vector<std::string> arguments;
        const char* opened;  // what the document was asked to open, null for nothing
        const char* box;     // the box shown, null for none
    } cases[] = {
        {{}, nullptr, nullptr},
        {{"/Automation"}, nullptr, nullptr},
        {{"-embedding"}, nullptr, nullptr},
        {{"C:\\RULES\\BOOK.QVD"}, nullptr, "There is no project open in the Quorvel Author."},
        // One quoted path with blanks opens without its quotes; the switch goes with its blank.
        {{"C:\\MY BOOKS\\GUIDE.QVJ"}, "C:\\MY BOOKS\\GUIDE.QVJ", nullptr},
        {{"C:\\BOOK.QVJ", "/automation"}, "C:\\BOOK.QVJ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        Events().clear();
        app_ = std::make_unique<TestQvApp>();
        if (c.box) sandbox_.User().ExpectBox(c.box, IDOK);
        const std::size_t boxes = sandbox_.User().Asked().size();
        Start(c.arguments);
        std::vector<std::string> opens;
        for (const auto& e : Events())
            if (e.rfind("doc OnOpenDocument", 0) == 0) opens.push_back(e);
        EXPECT_EQ(opens,
                  c.opened ? std::vector<std::string>{std::string("doc OnOpenDocument ") + c.opened}
                           : std::vector<std::string>{});
        EXPECT_EQ(sandbox_.User().Asked().size(), boxes + (c.box ? 1 : 0));
        // The application's handler makes every problem its own (9999), with the text of 2022.
        if (c.box) {
            EXPECT_EQ(GetProblemCode(), 9999);
            EXPECT_EQ(std::string(GetProblemText()).rfind("There is no project open", 0), 0u);
        }
        // Then Word is asked, quietly, to trap its window, and its argument file goes.
        const auto trap = std::find(Events().begin(), Events().end(), "word WpTrapWord quiet");
        ASSERT_NE(trap, Events().end());
        EXPECT_EQ(*(trap + 1), "word WpResetArguments");
        Exit();
    }
}

TEST_F(ShellTest, WithoutServicesStartUpAsksNothingOfWordAndMakesNoBuild) {
    Start({}, false);
    EXPECT_EQ(View()->GetBuildProcess(), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"doc OnNewDocument"}));
}

TEST_F(ShellTest, TheUtilityIsStartedOnlyUnderWindows4OrLater) {
    qvtest::FakePeer utility(sandbox_.Drives().Root());
    const std::string script = utility.WriteScript(
        "ole-class Quorvel.Utility {51D3A7C2-6E04-4B8F-9A17-3C58E20B7D41}\n"
        "ole-method Convert 1 string string arg 1\n");
    ASSERT_FALSE(script.empty());
    ::setenv("QV_FAKE_PEER_SCRIPT", script.c_str(), 1);
    launch::SetProgramHost("QVAU32UT.EXE", qvtest::FakePeer::Program());
    PlaceInProgramDirectory("qvau32ut.exe");  // started from the program's own directory
    SetRemoteTimeoutScale(1, 2);              // the two seconds the program gives the utility
    // Windows 3.1: no utility is started, and none is connected.
    Start();
    EXPECT_EQ(app_->m_pHelper32, nullptr);
    Exit();
    EXPECT_TRUE(utility.Record().empty());
    // Windows 95 (major version 4): started hidden, waited for and connected.
    SetReportedVersion(0x06160004);
    app_ = std::make_unique<TestQvApp>();
    Start();
    ::unsetenv("QV_FAKE_PEER_SCRIPT");
    SetRemoteTimeoutScale(1, 1);
    ASSERT_NE(app_->m_pHelper32, nullptr) << GetProblemText();
    EXPECT_EQ(app_->m_pHelper32->Call("C:\\NETSCAPE\\NETSCAPE.EXE"), "C:\\NETSCAPE\\NETSCAPE.EXE");
    EXPECT_TRUE(Has(utility.Record(), "started"));
}

TEST_F(ShellTest, ExitWritesThePositionAndHelpQuitsAndTheTemporaryFilesGo) {
    Start();
    WriteFile("C:\\TEMP\\g3.dat", "x");
    WriteFile("C:\\TEMP\\tst$rule.rtf", "{\\rtf1}");
    ASSERT_EQ(_dos_setfileattr("C:\\TEMP\\tst$rule.rtf", _A_RDONLY), 0u);
    Frame()->MoveWindow(100, 120, 429, 80);
    Frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);  // the frame went
    EXPECT_EQ(ProfileInt("Main Window Pos", "Left"), 100);
    EXPECT_EQ(ProfileInt("Main Window Pos", "Top"), 120);
    EXPECT_EQ(ProfileInt("Main Window Pos", "AlwaysOnTop"), 0);
    EXPECT_EQ(ProfileInt("Main Window Pos", "Preview"), 0);
    ASSERT_FALSE(sandbox_.User().HelpRequests().empty());
    EXPECT_EQ(sandbox_.User().HelpRequests().back().command, static_cast<UINT>(HELP_QUIT));
    // The loop's quit code is the program's; at its end the temporary files are deleted.
    PostQuitMessage(7);
    started_ = false;
    EXPECT_EQ(app_->Run(), 7);
    EXPECT_NE(crt::_access("C:\\TEMP\\g3.dat", 0), 0);
    EXPECT_NE(crt::_access("C:\\TEMP\\tst$rule.rtf", 0), 0);
}

TEST_F(ShellTest, AFailedDeleteAtExitIsOnlyTheCurrentProblem) {
    Start();
    crt::_mkdir("C:\\TEMP\\g3.dat");  // a directory: the run time's remove fails
    WriteFile("C:\\TEMP\\tst$rule.rtf", "");
    const std::size_t boxes = sandbox_.User().Asked().size();
    Exit();
    EXPECT_EQ(sandbox_.User().Asked().size(), boxes);
    EXPECT_EQ(GetProblemCode(), 9999);
    EXPECT_NE(std::string(GetProblemText()).find("g3.dat"), std::string::npos) << GetProblemText();
}

TEST_F(ShellTest, TheSessionEndsOnlyWhenNothingStopsTheClose) {
    Start();
    HWND frame = Frame()->m_hWnd;
    EXPECT_TRUE(::SendMessage(frame, WM_QUERYENDSESSION, 0, 0));
    EXPECT_FALSE(::IsWindow(frame));
    Exit();
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the frame's going

    // A modified project whose save question is cancelled keeps the program, not closing.
    Project().open = true;
    app_ = std::make_unique<TestQvApp>();
    Start();
    frame = Frame()->m_hWnd;
    Doc()->SetTitle("MANUAL");
    Doc()->SetModifiedFlag();
    sandbox_.User().ExpectBox("Save changes to MANUAL?", IDCANCEL);
    EXPECT_FALSE(EndSession());
    EXPECT_TRUE(::IsWindow(frame));
    EXPECT_FALSE(Frame()->IsClosing());
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

}  // namespace
