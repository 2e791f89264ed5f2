// Control bars in a frame: the layout of a tool bar, a status bar and the view; the message pane
// showing command prompts (by id, by text, for the highlighted menu item) and the idle prompt
// after; a dialog bar passing its commands to its owner; the frame as it looks.
#include <gtest/gtest.h>

#include "platform/res/templates.h"
#include "tests/platform/afx/test_app_fixture.h"
#include "tests/platform/afx/test_images.h"

using namespace afxtest;

namespace {

class BarsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        static const UINT buttons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_SEPARATOR, ID_FILE_SAVE,
                                       ID_ROUTE_DISABLED};
        ASSERT_TRUE(toolBar_.Create(Frame(), WS_CHILD | WS_VISIBLE | CBRS_TOP));
        ASSERT_TRUE(toolBar_.LoadBitmap(IDB_TESTTOOLBAR));
        ASSERT_TRUE(toolBar_.SetButtons(buttons, 5));
        static const UINT panes[] = {ID_SEPARATOR};
        ASSERT_TRUE(statusBar_.Create(Frame()));
        ASSERT_TRUE(statusBar_.SetIndicators(panes, 1));
        Frame()->MoveWindow(0, 0, 320, 200);
        Events().clear();
    }
    std::string Pane() const { return statusBar_.GetPaneText(0); }
    static CRect Rect(HWND parent, CWnd* child) {
        CRect r;
        child->GetWindowRect(&r);
        CWnd::FromHandle(parent)->ScreenToClient(&r);
        return r;
    }
    CToolBar toolBar_;
    CStatusBar statusBar_;
};

TEST_F(BarsTest, TheFrameLaysOutTheBarsAndTheViewInWhatIsLeft) {
    CRect client;
    Frame()->GetClientRect(&client);
    HWND f = Frame()->m_hWnd;
    CRect tool = Rect(f, &toolBar_), status = Rect(f, &statusBar_), view = Rect(f, View());
    EXPECT_EQ(tool, CRect(0, 0, client.right, CToolBar::kButtonHeight + 4 + 1));
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.Width(), client.Width());
    EXPECT_EQ(view, CRect(0, tool.bottom, client.right, status.top));
    EXPECT_EQ(toolBar_.GetDlgCtrlID(), AFX_IDW_TOOLBAR);
    EXPECT_EQ(statusBar_.GetDlgCtrlID(), AFX_IDW_STATUS_BAR);
    EXPECT_EQ(toolBar_.GetBarStyle(), static_cast<DWORD>(CBRS_TOP));
    RECT b;
    toolBar_.GetItemRect(2, &b);  // the separator
    EXPECT_EQ(b.right - b.left, CToolBar::kSeparatorWidth);
    toolBar_.GetItemRect(3, &b);
    EXPECT_EQ(b.right - b.left, CToolBar::kButtonWidth);
    EXPECT_EQ(toolBar_.HitTest(POINT{b.left + 3, b.top + 3}), 3);
    EXPECT_EQ(toolBar_.HitTest(POINT{b.left - 3, b.top + 3}), -1);
}

// A person who notes what the message pane shows while a menu waits for a choice.
class PaneWatcher : public qvtest::ScriptedUser {
public:
    explicit PaneWatcher(CStatusBar* bar) : bar_(bar) {}
    UINT AskMenu(HWND owner, HMENU menu) override {
        shown.push_back(bar_->GetPaneText(0));
        return ScriptedUser::AskMenu(owner, menu);
    }
    std::vector<std::string> shown;

private:
    CStatusBar* bar_;
};

TEST_F(BarsTest, TheMessagePaneShowsPromptsAndTheIdlePrompt) {
    Frame()->SendMessage(WM_SETMESSAGESTRING, ID_FILE_SAVE);
    EXPECT_EQ(Pane(), "Save the active document\nSave");  // the whole string
    Frame()->SetMessageText("Working...");
    EXPECT_EQ(Pane(), "Working...");
    Frame()->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(Pane(), "Ready");

    PaneWatcher person(&statusBar_);
    person.DismissMenu();
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    ASSERT_TRUE(MenuBarMnemonic(Frame()->m_hWnd, 'f'));  // New, Open, then Save highlighted
    EXPECT_EQ(person.shown, (std::vector<std::string>{"Save the active document\nSave"}));
    EXPECT_EQ(Pane(), "Ready");  // the menu closed: the idle prompt
}

TEST_F(BarsTest, ADialogBarPassesItsCommandsToItsOwner) {
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(Frame(), IDD_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_DIALOGBAR));
    EXPECT_EQ(bar.GetDlgCtrlID(), AFX_IDW_DIALOGBAR);
    CRect r;
    bar.GetWindowRect(&r);
    const DialogTemplate* t = LoadDialogTemplate(nullptr, MAKEINTRESOURCE(IDD_BAR));
    RECT units{0, 0, t->cx, t->cy};
    MapDialogTemplateRect(t, &units);
    EXPECT_EQ(r.Height(), units.bottom);  // as large as the template makes it
    qvtest::ScriptedUser::Click(bar.m_hWnd, IDC_BAR_BUTTON);
    EXPECT_EQ(Events(), (std::vector<std::string>{"view bar button"}));
    // The bar lays out above the tool bar, which was made first.
    EXPECT_EQ(Rect(Frame()->m_hWnd, &toolBar_).top, 0);
    EXPECT_EQ(Rect(Frame()->m_hWnd, &bar).top, Rect(Frame()->m_hWnd, &toolBar_).bottom);
    bar.DestroyWindow();
}

TEST_F(BarsTest, TheFrameLooksAsTheReference) {
    Frame()->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    qvtest::RunUntilIdle();  // the buttons' states: Save and the disabled command gray
    ExpectMatchesReference(Render(Frame()->m_hWnd), "frame_with_bars");
}

}  // namespace
