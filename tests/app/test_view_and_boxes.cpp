// The main view's tool windows and modal runs (their states through nested runs with a box inside
// a dialog, a window that could not be made), its routers' other paths (out of memory, the
// editors' command lines, the deferred preview, the Node Browser's clients), and the program's
// message boxes: their icons, owner and caption, F1 while one is up, and a Tfx error shown
// through them; the About box's lines, shadow and a quit inside its loop.
#include <algorithm>
#include <cstdlib>

#include "app/about_dlg.h"
#include "app/qv_ids.h"
#include "foundation/problem.h"
#include "foundation/qv_dialog.h"
#include "platform/kernel/launch.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/reference_image.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/shell_test_ids.h"
#include "tfx/tfx_error.h"

using namespace shelltest;

namespace {

// The scripted person, who also notes which windows were enabled when each box came up.
class ObservingUser : public qvtest::ScriptedUser {
public:
    // Empty unless a test sets it, and calling an empty std::function throws, so MessageBox tests
    // it first.
    std::function<void()> onBox;
    // Runs the callback before the scripted answer is given, so the callback sees the windows as
    // they stand while the box is up. The base class still matches the text, records the box and
    // picks the answer.
    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override {
        if (onBox) onBox();
        return ScriptedUser::MessageBox(owner, text, caption, type);
    }
};

// A plain top-level window standing in for a tool window of a later part.
class ToolWindow : public CWnd {
public:
    explicit ToolWindow(bool visible) {
        CreateEx(0, nullptr, "Tool", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 50, 50, nullptr,
                 nullptr);
    }
    // The handle is tested because the window may already have been destroyed before the object
    // goes.
    ~ToolWindow() override {
        if (m_hWnd) DestroyWindow();
    }
};

// A hidden plain window standing in for a rule designer: it closes whenever asked.
class FakeDesigner : public CRuleDesigner {
public:
    FakeDesigner() : CRuleDesigner(0, nullptr, "FakeDesigner") {
        CreateEx(0, nullptr, "Designer", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr);
    }
    ~FakeDesigner() override {
        if (m_hWnd) DestroyWindow();
    }
    BOOL LoadRuleFile(LPCSTR) override { return FALSE; }
    // Answers 1 but leaves the window alone; the destructor is what destroys it.
    int Close() override { return 1; }
    void RefreshFileMenu() override {}
    BOOL OnDesignerCommand(UINT) override { return FALSE; }
};

class ViewTest : public ShellTest {
protected:
    // Gives one digit per window, 1 for enabled and 0 for disabled, so a whole state compares as
    // one string. The pointers are used untested, so MakeToolWindows must have run first.
    std::string Enabled() {
        auto state = [](CWnd* w) { return w->IsWindowEnabled() ? '1' : '0'; };
        std::string s;
        s += state(Frame());
        s += state(nodeBrowser_.get());
        s += state(linkProperties_.get());
        s += state(View()->m_pBuildResults);
        s += state(designer_.get());
        return s;
    }
    void MakeToolWindows() {
        nodeBrowser_ = std::make_unique<ToolWindow>(true);
        linkProperties_ = std::make_unique<ToolWindow>(true);
        designer_ = std::make_unique<FakeDesigner>();
        // One window starts disabled on purpose: a restore that simply enabled everything would
        // then give 11111 instead of 11011 and be caught.
        linkProperties_->EnableWindow(FALSE);
        View()->m_pNodeBrowser = nodeBrowser_.get();
        View()->m_pLinkProperties = linkProperties_.get();
        View()->m_pHyperLinkDesigner = designer_.get();
        // Enabled() reads the view's m_pBuildResults, so the results window must exist before the
        // first call. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(View()->ShowResults(Frame(), TRUE), 1);
    }
    // Clears the view's pointers first, then destroys the windows, and shuts the program down
    // last, so the view never holds a pointer to a freed window. The view itself is tested because
    // it may not exist at this point.
    void TearDown() override {
        if (View()) View()->m_pNodeBrowser = View()->m_pLinkProperties = nullptr;
        if (View()) View()->m_pHyperLinkDesigner = nullptr;
        nodeBrowser_.reset();
        linkProperties_.reset();
        designer_.reset();
        ShellTest::TearDown();
    }
    std::unique_ptr<ToolWindow> nodeBrowser_, linkProperties_;
    std::unique_ptr<FakeDesigner> designer_;
};

TEST_F(ViewTest, ToolWindowsComeBackInTheirOwnStatesThroughNestedRunsAndBoxes) {
    ObservingUser user;
    Start();
    MakeToolWindows();
    // Main, Node Browser, Link Properties (visible, disabled), Build Results, designer.
    ASSERT_EQ(Enabled(), "11011");
    std::vector<std::string> seen;
    user.onBox = [&] { seen.push_back("box " + Enabled()); };
    user.ExpectBox("inner", IDOK);
    // This handler runs inside the modal loop started by RunModalDialog below, so its entries land
    // in the list between the start and the end of that call.
    user.WhenDialog(IDD_FAKE_DIALOG, [&](HWND dialog) {
        seen.push_back("dialog " + Enabled());
        // The dialog left the Node Browser enabled: it is the current modal dialog.
        View()->ActivateModalOrFrame(Frame());
        seen.push_back(::GetActiveWindow() == dialog ? "dialog active" : "other active");
        AfxMessageBox("inner", MB_OK);
        seen.push_back("after box " + Enabled());
        // Ends the modal loop and supplies the IDOK that RunModalDialog returns.
        qvtest::ScriptedUser::Click(dialog, IDOK);
    });
    CQvDialog dialog(IDD_FAKE_DIALOG, Frame(), "FakeDialog");
    EXPECT_EQ(View()->RunModalDialog(&dialog, FALSE), IDOK);
    seen.push_back("after dialog " + Enabled());
    // Each run must put back the state it found, not enable everything. The start is 11011; the
    // dialog leaves only the Node Browser on, 01000; the box turns that off too, 00000; closing
    // the box returns to 01000, and closing the dialog to 11011.
    EXPECT_EQ(seen, (std::vector<std::string>{"dialog 01000", "dialog active", "box 00000",
                                              "after box 01000", "after dialog 11011"}));
    // With no modal dialog the frame is activated.
    View()->ActivateModalOrFrame(Frame());
    EXPECT_EQ(::GetActiveWindow(), Frame()->m_hWnd);
}

TEST_F(ViewTest, AToolWindowThatIsNotThereIsSkipped) {
    Start();
    // Must be set before ShowResults, which then answers 0 and leaves the view's pointer null.
    FakeBuildResults::failCreate = true;
    EXPECT_EQ(View()->ShowResults(Frame(), TRUE), 0);
    EXPECT_EQ(View()->m_pBuildResults, nullptr);
    const ToolWindowState state = View()->DisableToolWindows(TRUE);
    // A missing window is saved as enabled, so these flags are true although there is no window
    // behind them.
    EXPECT_TRUE(state.nodeBrowser && state.linkBrowser && state.linkProperties &&
                state.buildResults && state.hyperLinkDesigner && state.structureDesigner);
    // The saved flag is the state before the call: it reads true while the frame itself is already
    // disabled.
    EXPECT_TRUE(state.mainWindow);
    EXPECT_FALSE(Frame()->IsWindowEnabled());
    View()->RestoreToolWindows(state);
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    EXPECT_EQ(View()->CanCloseToolWindows(), 1);
}

TEST_F(ViewTest, ARouterOutOfMemoryRaisesItAndAnswers3) {
    Start();
    Project().open = true;
    build_.outOfMemory = true;
    // The answer 3 sets running out of memory apart from 0, a window that could not be made, and
    // 1, success.
    EXPECT_EQ(View()->ShowResults(Frame(), TRUE), 3);
    EXPECT_NE(std::string(GetProblemText()).find("memory"), std::string::npos) << GetProblemText();
    // Clears the first problem; otherwise the text it left would satisfy the second check even if
    // the command raised nothing.
    theProblem = CProblem();
    Frame()->SendMessage(WM_COMMAND, ID_BUILD_BUILD, 0);
    EXPECT_NE(std::string(GetProblemText()).find("memory"), std::string::npos);
}

TEST_F(ViewTest, APublishSheetWithoutTitleIsNotRun) {
    Start();
    FakePublishSheet::titleOk = false;
    // Drops whatever start-up logged, so the comparison below covers DoPublish alone.
    Events().clear();
    EXPECT_EQ(View()->DoPublish(Frame()), 0);
    // The whole list is compared, so any further event logged after the title check would fail the
    // test.
    EXPECT_EQ(Events(), std::vector<std::string>{"publish CheckLibraryTitle"});
}

TEST_F(ViewTest, TheIndexEditorGetsTheDirectoryAndOnlyALoneIndexFile) {
    Start();
    Project().open = true;
    qvtest::FakePeer editor(sandbox_.Drives().Root());
    // The script holds only a comment, so the fake editor does nothing beyond recording its
    // command line.
    const std::string script = editor.WriteScript("# records how it was started\n");
    ::setenv("QV_FAKE_PEER_SCRIPT", script.c_str(), 1);
    // Makes a start of this program name run the fake peer instead.
    launch::SetProgramHost("QVIDXEDT.EXE", qvtest::FakePeer::Program());
    // The directory is passed each time, but the file only when the list has exactly one entry:
    // two files and no file give the same command line.
    struct Case {
        std::vector<std::string> files;
        const char* started;
    } cases[] = {
        {{"c:\\proj\\main.qvx"}, "started /x C:\\PROJ\\ c:\\proj\\main.qvx"},
        {{"c:\\proj\\main.qvx", "c:\\proj\\more.qvx"}, "started /x C:\\PROJ\\"},
        {{}, "started /x C:\\PROJ\\"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Project().indexFiles = c.files;
        Frame()->SendMessage(WM_COMMAND, ID_TOOLS_INDEX_EDITOR, 0);
        expected.push_back(c.started);
        // The editor is another process, so its line arrives some time after the command returns.
        // Waiting for 1, then 2, then 3 lines makes sure each start is recorded before the next
        // begins.
        ASSERT_TRUE(PumpUntil([&] { return editor.Record().size() >= expected.size(); }));
    }
    ::unsetenv("QV_FAKE_PEER_SCRIPT");
    auto record = editor.Record();
    // Both lists are sorted, so the check is on which lines were recorded and not on their order.
    std::sort(record.begin(), record.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(record, expected);
}

TEST_F(ViewTest, AWordListEditorWithoutAFileIsTheRegisteredProgramOnTheProjectDirectory) {
    Start();
    Project().open = true;
    qvtest::FakePeer editor(sandbox_.Drives().Root());
    const std::string script = editor.WriteScript("# records how it was started\n");
    ::setenv("QV_FAKE_PEER_SCRIPT", script.c_str(), 1);
    launch::SetProgramHost("QVSYNED.EXE", qvtest::FakePeer::Program());
    PlaceInProgramDirectory("qvsyned.exe");  // registered in the program's own directory
    Frame()->SendMessage(WM_COMMAND, ID_TOOLS_SYNONYMS, 0);
    // The result is kept instead of asserted here, so that the environment variable is removed
    // before a failure can leave the test.
    const bool started = PumpUntil([&] { return !editor.Record().empty(); });
    ::unsetenv("QV_FAKE_PEER_SCRIPT");
    ASSERT_TRUE(started);
    // Here the directory comes without a closing backslash and without a switch, unlike the index
    // editor's "/x C:\PROJ\".
    EXPECT_EQ(editor.Record(), std::vector<std::string>{"started C:\\PROJ"});
}

TEST_F(ViewTest, ThePreviewRunsOnceTheCallHasReturned) {
    Start();
    Events().clear();
    // The 1 says only that the preview has been scheduled; the event list shows when it runs.
    EXPECT_EQ(View()->SchedulePreview("C:\\DOCS\\CH1.DOC"), 1);
    // Handles all waiting messages without moving the sandbox clock, which shows that the preview
    // waits for time to pass and not just for the next idle moment.
    qvtest::RunUntilIdle();
    EXPECT_TRUE(Events().empty());
    // Moves the sandbox clock, so the test need not really wait. It shows that the delay is over
    // by 400, not its exact length.
    sandbox_.Clock().Advance(400);
    qvtest::RunUntilIdle();
    EXPECT_EQ(Events(), std::vector<std::string>{"preview C:\\DOCS\\CH1.DOC"});
}

class Client : public CNodeBrowserClient {
public:
    std::string GetBrowserStatusText() override { return ""; }
    std::string GetBrowserButtonText() override { return ""; }
    void OnBrowserNode(LPCSTR) override {}
};

// Last in, first out: Pop returns the client it removes, and the one below becomes current again.
// On an empty stack both Get and Pop answer null. Both clients are local objects, so they are
// popped before they go out of scope.
TEST_F(ViewTest, NodeBrowserClientsStack) {
    Start();
    Client a, b;
    View()->PushNodeBrowserClient(&a);
    View()->PushNodeBrowserClient(&b);
    EXPECT_EQ(View()->GetNodeBrowserClient(), &b);
    EXPECT_EQ(View()->PopNodeBrowserClient(), &b);
    EXPECT_EQ(View()->GetNodeBrowserClient(), &a);
    EXPECT_EQ(View()->PopNodeBrowserClient(), &a);
    EXPECT_EQ(View()->GetNodeBrowserClient(), nullptr);
    EXPECT_EQ(View()->PopNodeBrowserClient(), nullptr);
}

TEST_F(ViewTest, TheStatusTextShowsAtOnce) {
    Start();
    SetStatusText("Saving...");
    // No messages are pumped between the two lines, so the pane has to change within the
    // SetStatusText call.
    EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), "Saving...");
}

// --- Message boxes -------------------------------------------------------------------------------

TEST_F(ShellTest, BoxesGetTheirIconTheCaptionAndTheFramesLastPopupAsOwner) {
    Start();
    struct Case {
        UINT type, icon;
    } cases[] = {
        {MB_OK, MB_ICONEXCLAMATION},        {MB_OKCANCEL, MB_ICONEXCLAMATION},
        {MB_YESNOCANCEL, MB_ICONQUESTION},  {MB_YESNO, MB_ICONQUESTION},
        {MB_ABORTRETRYIGNORE, 0},           {MB_RETRYCANCEL, 0},
        {MB_OK | MB_ICONSTOP, MB_ICONSTOP}, {MB_YESNO | MB_ICONINFORMATION, MB_ICONINFORMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Picks an answer that the box has a button for. Yes/No types are taken first, so of the
        // rest only 2 (abort, retry, ignore) and 5 (retry, cancel) pass the >= test and give
        // IDRETRY. MB_OK | MB_ICONSTOP is 0x10, which masks to 0 and gives IDOK.
        const int answer =
            (c.type & MB_TYPEMASK) == MB_YESNO || (c.type & MB_TYPEMASK) == MB_YESNOCANCEL ? IDYES
            : (c.type & MB_TYPEMASK) >= MB_ABORTRETRYIGNORE                                ? IDRETRY
                                                                                           : IDOK;
        sandbox_.User().ExpectBox("text", answer);
        EXPECT_EQ(AfxMessageBox("text", c.type), answer);
        const auto& box = sandbox_.User().Asked().back();
        // An icon named by the caller wins over the default for the buttons: MB_YESNO |
        // MB_ICONINFORMATION keeps the information icon and does not become a question.
        EXPECT_EQ(box.type & MB_ICONMASK, c.icon);
        EXPECT_EQ(box.type & MB_TYPEMASK, c.type & MB_TYPEMASK);
        EXPECT_EQ(box.caption, "Quorvel Author");
        EXPECT_EQ(box.owner, Frame()->m_hWnd);
    }
    EXPECT_FALSE(app_->m_bInMessageBox);
}

TEST_F(ShellTest, F1EndsInTheHelpContentsInABoxTheFrameAndADialog) {
    Start();
    sandbox_.User().ExpectBox("question", IDOK, true);
    AfxMessageBox("question");
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(sandbox_.User().HelpRequests().empty());
    EXPECT_EQ(sandbox_.User().HelpRequests().back().command, static_cast<UINT>(HELP_CONTENTS));
    // In a dialog whose help id is 0 (no help file is shipped), and on the frame.
    // The person presses F1 in the running box, which is closed once the key has been taken.
    sandbox_.User().WhenDialog(IDD_ABOUTBOX, [](HWND dialog) {
        PressKey(VK_F1);
        // WM_TIMER is delivered only when no other message is waiting, so the click comes after
        // the key press has been handled.
        SetTimer(dialog, 1, 10, [](HWND d, UINT, UINT, DWORD) {
            // Stops the timer first, so the click is sent only once.
            KillTimer(d, 1);
            qvtest::ScriptedUser::Click(d, IDOK);
        });
    });
    // The requests pile up over the test, so the count tells a new request from an old one with
    // the same command: one more for the dialog, two for the frame.
    const std::size_t before = sandbox_.User().HelpRequests().size();
    Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    ASSERT_EQ(sandbox_.User().HelpRequests().size(), before + 1);
    EXPECT_EQ(sandbox_.User().HelpRequests().back().command, static_cast<UINT>(HELP_CONTENTS));
    Frame()->SendMessage(WM_COMMAND, ID_HELP, 0);
    ASSERT_EQ(sandbox_.User().HelpRequests().size(), before + 2);
    EXPECT_EQ(sandbox_.User().HelpRequests().back().command, static_cast<UINT>(HELP_CONTENTS));
    // Help turns always-on-top off.
    Frame()->SetAlwaysOnTop(TRUE);
    // Only the low word is kept as the context: 0x00020064 loses its 0x0002 and arrives as 0x0064.
    app_->WinHelp(0x00020064, HELP_CONTEXT);
    EXPECT_FALSE(Frame()->IsAlwaysOnTop());
    EXPECT_EQ(sandbox_.User().HelpRequests().back().data, 0x0064u);  // a 16-bit context
}

TEST_F(ShellTest, ATfxErrorIsShownThroughTheProgramsBox) {
    Start();
    sandbox_.User().ExpectBox("could not be found", IDOK);
    TfxError("ERR_TFXFILENOTFOUND", "C:\\BOOK\\CH1.DOC");
    // TfxError only has to record the problem; TfxShowError below is the call that presents it.
    EXPECT_EQ(GetProblemCode(), 9999);  // the application's handler made it the problem
    TfxShowError();
    const auto& box = sandbox_.User().Asked().back();
    EXPECT_EQ(box.caption, "Quorvel Author");
    EXPECT_EQ(box.owner, Frame()->m_hWnd);
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
}

// --- The About box -------------------------------------------------------------------------------

TEST_F(ShellTest, TheAboutBoxShowsTitleVersionAndAShadowedPicture) {
    Start();
    std::string title, version;
    Raster shot;
    RECT picture{};
    // The dialog exists only while its loop runs, so texts, image and positions are collected here
    // and checked after the command returns.
    sandbox_.User().WhenDialog(IDD_ABOUTBOX, [&](HWND dialog) {
        CWnd* about = CWnd::FromHandle(dialog);
        about->GetDlgItemText(IDC_ABOUT_TITLE, title);
        about->GetDlgItemText(IDC_ABOUT_VERSION, version);
        shot = qvtest::Render(dialog);
        // The left margin is 5 dialog units, which MapDialogRect turns into pixels according to
        // the dialog's font.
        RECT margin{5, 0, 0, 0};
        ::MapDialogRect(dialog, &margin);
        RECT line;
        ::GetWindowRect(::GetDlgItem(dialog, IDC_ABOUT_TITLE), &line);
        POINT top{line.left, line.top};
        ::ScreenToClient(dialog, &top);
        POINT client{0, 0};
        ::ClientToScreen(dialog, &client);
        RECT window;
        ::GetWindowRect(dialog, &window);
        // The picture's place in the rendered window (which holds the frame and caption too).
        picture = {margin.left + client.x - window.left, top.y + client.y - window.top, 0, 0};
        qvtest::ScriptedUser::Click(dialog, IDOK);
    });
    Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    EXPECT_EQ(title, "Quorvel Author");
    EXPECT_EQ(version, "Version 4.00.01");
    ASSERT_GT(shot.width, 0);
    // The picture is 64 x 56; its shadow a 4-pixel dark-grey band along the right and bottom.
    const int x = picture.left, y = picture.top, w = 64, h = 56;
    const COLORREF dark = RGB(64, 64, 64);  // the stock dark-grey brush
    // With i from 0 to 3 this reads columns x + 64 to x + 67 right of the picture and rows y + 56
    // to y + 59 below it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(qvtest::PixelColour(shot, x + w + i, y + 20), dark) << i;
        EXPECT_EQ(qvtest::PixelColour(shot, x + 20, y + h + i), dark) << i;
    }
    EXPECT_NE(qvtest::PixelColour(shot, x + w + 4, y + 20), dark);       // no more than 4 pixels
    EXPECT_NE(qvtest::PixelColour(shot, x + w + 1, y + 1), dark);        // offset down by 4
    EXPECT_EQ(qvtest::PixelColour(shot, x + 4, y + 8), RGB(0, 0, 128));  // the picture's cover
}

TEST_F(ShellTest, AQuitInTheAboutBoxsLoopEndsItAndReachesTheMainLoop) {
    Start();
    // Nothing is clicked here: the quit message alone has to end the dialog's loop.
    sandbox_.User().WhenDialog(IDD_ABOUTBOX, [](HWND) { PostQuitMessage(5); });
    CAboutDlg about(Frame());
    EXPECT_EQ(about.DoModal(), IDCANCEL);
    MSG m;
    // The dialog's loop has already met the quit message, so finding one here shows that it was
    // passed on. PM_REMOVE takes it off the queue, so it does not linger for later loops.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The exit code given to PostQuitMessage must survive being passed on.
    EXPECT_EQ(m.wParam, 5u);
}

}  // namespace
