// The application, its document template and its frame, view and document: the order of
// start-up, New, Open and Save As through the file dialogs, the save question when the frame
// closes, the framework's failure paths, and the program entry with its exit codes.
#include <gtest/gtest.h>

#include "platform/kernel/crt.h"
#include "tests/platform/afx/test_app_fixture.h"

using namespace afxtest;

namespace {

// Drives a small test application through window messages and scripted answers, then checks three
// things: the document object, the files on the sandbox drives and the event log behind Events().
// Most tests call Start() first, because Frame(), View() and Doc() are used only once it has run.
// The log keeps growing, so a test clears it just before the step whose exact order it compares.
// Answers to dialogs and boxes are queued ahead of the command that raises them, since SendMessage
// returns only when the command is done.
class AppLifeTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        crt::_mkdir("C:\\DOCS");
    }
    void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id); }
};

TEST_F(AppLifeTest, StartsFrameViewDocumentAndShowsTheFrameLast) {
    Start();
    // The whole log is compared, so an extra event fails as surely as a wrong order. The view gets
    // its initial update after the document is ready and before the frame is shown.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"frame WM_CREATE", "view WM_CREATE", "doc OnNewDocument",
                                        "view OnInitialUpdate", "frame WM_SHOWWINDOW"}));
    EXPECT_EQ(AfxGetMainWnd(), Frame());
    EXPECT_EQ(View()->GetDocument(), Doc());
    EXPECT_EQ(View()->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    std::string title;
    Frame()->GetWindowText(title);
    EXPECT_EQ(title, "Test Application");    // the template's first part
    EXPECT_EQ(Doc()->GetTitle(), "Sketch");  // its new-file name
    EXPECT_TRUE(Frame()->IsWindowVisible());
}

TEST_F(AppLifeTest, NewOpenAndSaveAsGoThroughTheFileDialogs) {
    Start();
    WriteFile("C:\\DOCS\\A.TST", "alpha");
    sandbox_.User().PickFile("C:\\DOCS\\A.TST");
    Events().clear();
    Command(ID_FILE_OPEN);
    EXPECT_EQ(Doc()->text, "alpha");
    EXPECT_EQ(Doc()->GetPathName(), "C:\\DOCS\\A.TST");
    EXPECT_EQ(Doc()->GetTitle(), "A.TST");
    // No creation or deletion is logged: the open reuses the frame, the view and the document
    // object.
    EXPECT_EQ(Events(), (std::vector<std::string>{"doc OnOpenDocument C:\\DOCS\\A.TST",
                                                  "view OnInitialUpdate"}));

    Doc()->text = "beta";
    Doc()->SetModifiedFlag();
    sandbox_.User().PickFile("C:\\DOCS\\B.TST");
    Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(ReadFile("C:\\DOCS\\B.TST"), "beta");
    EXPECT_EQ(ReadFile("C:\\DOCS\\A.TST"), "alpha");
    EXPECT_EQ(Doc()->GetPathName(), "C:\\DOCS\\B.TST");
    EXPECT_FALSE(Doc()->IsModified());

    Doc()->text = "gamma";
    Doc()->SetModifiedFlag();
    Command(ID_FILE_SAVE);  // a path already: no dialog
    EXPECT_EQ(ReadFile("C:\\DOCS\\B.TST"), "gamma");

    Doc()->SetModifiedFlag();
    // The document is dirty, so New asks first. No drops the changes and lets New go on; Cancel
    // would stop it.
    sandbox_.User().ExpectBox("Save changes to B.TST?", IDNO);
    Events().clear();
    Command(ID_FILE_NEW);
    EXPECT_EQ(Doc()->GetPathName(), "");
    EXPECT_EQ(Doc()->GetTitle(), "Sketch");
    EXPECT_EQ(Events(), (std::vector<std::string>{"doc OnNewDocument", "view OnInitialUpdate"}));
    // Two entries for four commands: Save already had a path, and New asked through a message box,
    // not a file dialog.
    EXPECT_EQ(sandbox_.User().CommonDialogs(), (std::vector<std::string>{"Open", "Save As"}));
}

TEST_F(AppLifeTest, OpeningTheOpenDocumentAgainOpensNothing) {
    Start();
    WriteFile("C:\\DOCS\\A.TST", "alpha");
    ASSERT_NE(app_->OpenDocumentFile("C:\\DOCS\\A.TST"), nullptr);
    // Made dirty so that a real reopen would have to ask about saving first.
    Doc()->SetModifiedFlag();
    Events().clear();
    // Only the letter case differs, so the search for an already open document must ignore case.
    EXPECT_EQ(app_->OpenDocumentFile("c:\\docs\\a.tst"), Doc());
    EXPECT_TRUE(Events().empty()) << Events().front();  // no save question, no open
}

TEST_F(AppLifeTest, TheSaveQuestionOnCloseAndTheQuitCode) {
    struct Case {
        int answer;
        bool saved, closed;
    } cases[] = {
        {IDCANCEL, false, false},
        {IDNO, false, true},
        {IDYES, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The last round destroyed its frame, so each case gets a new application. It is
        // constructed before the assignment deletes the old one, so both exist for a moment.
        app_ = std::make_unique<TestApp>();
        app_->InitApplicationState({});
        Start();
        WriteFile("C:\\DOCS\\Q.TST", "old");
        ASSERT_NE(app_->OpenDocumentFile("C:\\DOCS\\Q.TST"), nullptr);
        Doc()->text = "new";
        Doc()->SetModifiedFlag();
        sandbox_.User().ExpectBox("Save changes to Q.TST?", c.answer);
        Events().clear();
        // Copied now because the frame object may be gone after the close, while IsWindow can
        // still test a bare handle.
        HWND frame = Frame()->m_hWnd;
        ::SendMessage(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(ReadFile("C:\\DOCS\\Q.TST"), c.saved ? "new" : "old");
        EXPECT_EQ(IsWindow(frame) == FALSE, c.closed);
        if (!c.closed) {
            EXPECT_EQ(AfxGetMainWnd()->m_hWnd, frame);
            // After Cancel the frame is still there. DestroyWindow does not go through WM_CLOSE,
            // so no second question comes, and the quit expected below is posted in this case too.
            Frame()->DestroyWindow();
        } else {
            EXPECT_EQ(AfxGetMainWnd(), nullptr);
            EXPECT_EQ(Events().back(), "doc deleted");
        }
        // The main window's going posted the quit; the loop ends with its code.
        MSG m;
        // Only peeked at: Run() must still find this WM_QUIT or its loop would not end.
        ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
        EXPECT_EQ(app_->Run(), 0);
        EXPECT_EQ(app_->exitCode, 0);
    }
    // A nonzero code shows that Run() returns the value of the WM_QUIT and hands the same value to
    // ExitInstance.
    PostQuitMessage(3);
    EXPECT_EQ(app_->Run(), 3);
    EXPECT_EQ(Events().back(), "app ExitInstance 3");
}

TEST_F(AppLifeTest, FailedOpenMakesNoNewDocumentAndFailedSaveRemovesNothing) {
    Start();
    WriteFile("C:\\DOCS\\A.TST", "alpha");
    ASSERT_NE(app_->OpenDocumentFile("C:\\DOCS\\A.TST"), nullptr);
    CDocument* doc = Doc();
    WriteFile("C:\\DOCS\\B.TST", "bravo");
    TestDoc::failNextOpen = true;
    Events().clear();
    EXPECT_EQ(app_->OpenDocumentFile("C:\\DOCS\\B.TST"), nullptr);
    EXPECT_EQ(Doc(), doc);
    // A single event: after the refused open the view is not initialised again and no empty
    // document is started.
    EXPECT_EQ(Events(), (std::vector<std::string>{"doc OnOpenDocument C:\\DOCS\\B.TST"}));
    EXPECT_EQ(Doc()->GetPathName(), "C:\\DOCS\\A.TST");

    // Save As onto an existing file that fails: the file stays as it was.
    TestDoc::failNextSave = true;
    // Yes to the overwrite question lets the save go ahead, so the failure comes from the
    // document's own saving.
    sandbox_.User().PickFile("C:\\DOCS\\B.TST").ExpectBox("already exists", IDYES);
    Doc()->SetModifiedFlag();
    Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(ReadFile("C:\\DOCS\\B.TST"), "bravo");
    // Path and modified flag stay as they were; otherwise a later close would drop the changes
    // without asking.
    EXPECT_EQ(Doc()->GetPathName(), "C:\\DOCS\\A.TST");
    EXPECT_TRUE(Doc()->IsModified());
    // A failed save of a new file leaves nothing behind.
    TestDoc::failNextSave = true;
    sandbox_.User().PickFile("C:\\DOCS\\NEW.TST");
    Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(ReadFile("C:\\DOCS\\NEW.TST"), "<missing>");
    // And the missing file of a plain open is reported, not opened.
    sandbox_.User().ExpectBox("Cannot open the file C:\\DOCS\\GONE.TST", IDOK);
    // The qualified call skips the test document's override and runs the framework's own open.
    EXPECT_EQ(Doc()->CDocument::OnOpenDocument("C:\\DOCS\\GONE.TST"), FALSE);
}

TEST_F(AppLifeTest, ProgramEntryRunsInitInstanceAndTheLoop) {
    struct Case {
        bool init;
        int quitCode;
        int expected;
    } cases[] = {
        {true, 5, 5},    // the loop ran and ended with the WM_QUIT's code
        {false, 77, 0},  // no loop: the WM_QUIT stays in the queue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.init);
        Events().clear();
        app_ = std::make_unique<TestApp>();
        app_->initResult = c.init;
        // Posted in advance because AfxWinMain returns from its loop only on a WM_QUIT.
        PostQuitMessage(c.quitCode);
        char program[] = "test", a1[] = "two words", a2[] = "quote\"d", a3[] = "plain";
        char* argv[] = {program, a1, a2, a3};
        EXPECT_EQ(AfxWinMain(4, argv), c.expected);
        // The program name is left out. An argument with a space or a quote is put in quotes, and
        // an inner quote gets a backslash.
        EXPECT_STREQ(app_->m_lpCmdLine, "\"two words\" \"quote\\\"d\" plain");
        EXPECT_EQ(Events().back(), "app ExitInstance " + std::to_string(c.expected));
        MSG m;
        EXPECT_EQ(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, !c.init);
        // Destroying a main window left by the first case posts another WM_QUIT; the loop below
        // removes it so that it cannot end the next case early.
        if (CWnd* main = AfxGetMainWnd()) main->DestroyWindow();
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

TEST_F(AppLifeTest, ApplicationNamesComeFromTheModule) {
    EXPECT_STRNE(app_->m_pszExeName, "");
    EXPECT_STREQ(app_->m_pszAppName, app_->m_pszExeName);  // no string 57344 in the script
    EXPECT_EQ(std::string(app_->m_pszProfileName), std::string(app_->m_pszExeName) + ".INI");
    std::string help = app_->m_pszHelpFilePath;
    EXPECT_EQ(help.substr(help.size() - 4), ".HLP");
    app_->WriteProfileInt("Section", "Key", 42);
    // Section and key are found whatever their case; the default of 0 would give away a miss.
    EXPECT_EQ(app_->GetProfileInt("section", "key", 0), 42u);
    EXPECT_EQ(app_->GetProfileString("Section", "Missing", "dflt"), "dflt");
}

}  // namespace
