// Tool tips under the scripted mouse and the virtual clock: a tip after one second of rest and
// its prompt in the status bar, the neighbours' tips at once, the delay again after leaving the
// bar; a string without a line feed shown whole; a tip kept on the screen at the left edge; a
// key that ends tracking; no tips while a control on the bar has the focus; a control's tip
// centred over it and the move from it back onto a button; the bubble's look; the bubble's
// window going with the last bar; and the frame base's status prompts.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/bubble.h"
#include "foundation/toolbar_ex.h"
#include "platform/gdi/raster.h"
#include "tests/foundation/ui/test_ui_ids.h"
#include "tests/foundation/ui/ui_fixture.h"

using namespace uitest;

namespace {

class TipTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        bar_ = std::make_unique<CToolBarEx>();
        static const UINT buttons[] = {ID_FILE_SAVE, ID_SEPARATOR, ID_ROUTE_VIEW, ID_ROUTE_DOC};
        ASSERT_TRUE(bar_->Create(Frame()));
        ASSERT_TRUE(bar_->LoadBitmap(IDB_TESTTOOLBAR));
        ASSERT_TRUE(bar_->SetButtons(buttons, 4));
        control_ =
            CreateWindow("BUTTON", "Size", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 120, 2, 40, 20,
                         bar_->m_hWnd, HandleFromWord<HMENU>(ID_BAR_CONTROL), nullptr, nullptr);
        ASSERT_NE(control_, nullptr);
        Frame()->RecalcLayout();
        qvtest::RunUntilIdle();
    }
    void TearDown() override {
        if (Frame()) Frame()->DestroyWindow();
        bar_.reset();
        UiTest::TearDown();
    }

    // The screen point at the centre of button index (or at client x of the bar, y centred).
    POINT OnButton(int index) const {
        RECT r;
        bar_->GetItemRect(index, &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        bar_->ClientToScreen(&p);
        return p;
    }
    POINT OnControl() const {
        RECT r;
        GetWindowRect(control_, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void MoveMouse(POINT p) {
        PostMouseEvent(WM_MOUSEMOVE, p);
        qvtest::RunUntilIdle();
    }
    void Wait(DWORD ms) {
        sandbox_.Clock().Advance(ms);
        qvtest::RunUntilIdle();
    }
    static bool TipShown() {
        HWND h = TheBubble().m_hWnd;
        return h && IsWindowVisible(h);
    }
    static std::string TipText() {
        std::string text;
        TheBubble().GetWindowText(text);
        return text;
    }
    static RECT TipRect() {
        RECT r{};
        GetWindowRect(TheBubble().m_hWnd, &r);
        return r;
    }

    std::unique_ptr<CToolBarEx> bar_;
    HWND control_ = nullptr;
};

TEST_F(TipTest, ATipComesAfterASecondAndItsNeighboursAtOnce) {
    POINT save = OnButton(0);
    MoveMouse(save);
    EXPECT_EQ(GetCapture(), bar_->m_hWnd);
    Wait(999);
    EXPECT_FALSE(TipShown());
    Wait(1);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "Save");
    EXPECT_EQ(Pane(), "Save the active document");
    RECT tip = TipRect(), bar;
    bar_->GetWindowRect(&bar);
    EXPECT_EQ(tip.left, save.x - 20);
    EXPECT_EQ(tip.top, bar.top - CBubble::GetTipHeight() + 2);
    EXPECT_EQ(tip.bottom - tip.top, CBubble::GetTipHeight());
    EXPECT_TRUE(GetWindowLong(TheBubble().m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    MoveMouse(OnButton(2));
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "View");
    EXPECT_EQ(Pane(), "Handled by the view");

    MoveMouse(POINT{20, 400});  // off the frame
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(Pane(), "Ready");
    EXPECT_EQ(GetCapture(), nullptr);

    MoveMouse(OnButton(2));
    EXPECT_FALSE(TipShown());
    Wait(1000);
    EXPECT_TRUE(TipShown());
}

TEST_F(TipTest, AStringWithoutALineFeedIsTipAndPromptWhole) {
    MoveMouse(OnButton(3));
    Wait(1000);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "Handled by the document");
    EXPECT_EQ(Pane(), "Handled by the document");
}

TEST_F(TipTest, ATipNearTheLeftEdgeStaysOnTheScreen) {
    Frame()->MoveWindow(0, 100, 400, 200);
    qvtest::RunUntilIdle();
    RECT r;
    bar_->GetItemRect(0, &r);
    POINT p{r.left + 1, (r.top + r.bottom) / 2};
    bar_->ClientToScreen(&p);
    ASSERT_LT(p.x, 20);
    MoveMouse(p);
    Wait(1000);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipRect().left, 0);
}

TEST_F(TipTest, AKeyHidesTheTipAndEndsTracking) {
    MoveMouse(OnButton(0));
    Wait(1000);
    ASSERT_TRUE(TipShown());
    PressKey('A');
    qvtest::RunUntilIdle();
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Pane(), "Ready");
    // Tracking starts afresh, with the delay.
    MoveMouse(OnButton(2));
    EXPECT_FALSE(TipShown());
    Wait(1000);
    EXPECT_EQ(TipText(), "View");
}

TEST_F(TipTest, NoTipsWhileAControlOnTheBarHasTheFocus) {
    SetFocus(control_);
    MoveMouse(OnButton(0));
    Wait(1000);
    EXPECT_FALSE(TipShown());
    EXPECT_NE(GetCapture(), bar_->m_hWnd);
    MoveMouse(OnControl());
    Wait(1000);
    EXPECT_FALSE(TipShown());
}

TEST_F(TipTest, AControlsTipIsCentredOverItAndAButtonsFollowsAtOnce) {
    POINT centre = OnControl();
    MoveMouse(centre);
    EXPECT_EQ(GetCapture(), control_);
    Wait(1000);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "Size");
    EXPECT_EQ(Pane(), "Pick the size of the text");
    RECT tip = TipRect();
    RECT control;
    GetWindowRect(control_, &control);
    int middle = control.left + (control.right - control.left) / 2;
    EXPECT_EQ(tip.left, middle - (tip.right - tip.left) / 2 - 20);

    // Onto a button: the control lets the capture go, and the bar's tip comes without delay.
    MoveMouse(OnButton(0));
    EXPECT_FALSE(TipShown());
    MoveMouse(OnButton(0));
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "Save");
    EXPECT_EQ(GetCapture(), bar_->m_hWnd);
}

TEST_F(TipTest, TheBubbleIsYellowWithBlackText) {
    MoveMouse(OnButton(0));
    Wait(1000);
    ASSERT_TRUE(TipShown());
    Raster shot;
    ASSERT_TRUE(RenderWindow(TheBubble().m_hWnd, shot));
    EXPECT_EQ(shot.At(0, 0), 0x000000u);                // the border
    EXPECT_EQ(shot.At(2, shot.height / 2), 0xFFFF71u);  // RGB(255, 255, 113)
    int black = 0;
    for (int x = 1; x < shot.width - 1; ++x)
        for (int y = 1; y < shot.height - 1; ++y) black += shot.At(x, y) == 0x000000u;
    EXPECT_GT(black, 10);  // "Save" in black
}

TEST_F(TipTest, TheBubblesWindowGoesWithTheLastBar) {
    auto second = std::make_unique<CToolBarEx>();
    ASSERT_TRUE(second->Create(Frame()));
    ASSERT_NE(TheBubble().m_hWnd, nullptr);
    second->DestroyWindow();
    second.reset();
    EXPECT_NE(TheBubble().m_hWnd, nullptr);
    bar_->DestroyWindow();
    bar_.reset();
    EXPECT_EQ(TheBubble().m_hWnd, nullptr);
    EXPECT_FALSE(TheBubble().m_bCreated);
}

TEST_F(TipTest, TheStatusBarShowsThePromptPartOfACommandString) {
    struct Case {
        WPARAM id;
        const char* text;
        const char* shown;
    } cases[] = {
        {ID_FILE_SAVE, nullptr, "Save the active document"},
        {ID_ROUTE_DOC, nullptr, "Handled by the document"},
        {0, "A text of its own", "A text of its own"},
        {AFX_IDS_IDLEMESSAGE, nullptr, "Ready"},
    };
    for (const Case& c : cases) {
        Frame()->SendMessage(WM_SETMESSAGESTRING, c.id, c.text ? LParamOf(c.text) : 0);
        EXPECT_EQ(Pane(), c.shown) << c.id;
    }
    // A highlighted menu item shows its prompt the same way.
    Frame()->SendMessage(WM_MENUSELECT, ID_FILE_SAVE, MAKELPARAM(0, 1));
    EXPECT_EQ(Pane(), "Save the active document");
}

}  // namespace
