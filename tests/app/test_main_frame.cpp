// The main frame: its first placement (an empty INI, a stored place beyond the corner, a negative
// one, a menu bar that wraps), always-on-top from the INI, the system menu and SetAlwaysOnTop,
// Escape in a long operation, the tool tips of its bar, the title, and its look after start-up
// against a stored image.
#include <algorithm>
#include <cstdlib>

#include "app/qv_ids.h"
#include "foundation/bubble.h"
#include "foundation/problem.h"
#include "platform/gdi/raster.h"
#include "platform/testing/reference_image.h"
#include "tests/app/shell_fixture.h"

using namespace shelltest;

namespace {

int Width(const RECT& r) {
    return r.right - r.left;
}

class FrameTest : public ShellTest {
protected:
    RECT FrameRect() const {
        RECT r;
        Frame()->GetWindowRect(&r);
        return r;
    }
    // The corner the frame sits in by default, for its width and height.
    static POINT Corner(int width, int height) {
        return POINT{
            GetSystemMetrics(SM_CXFULLSCREEN) - (width + 3),
            GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFULLSCREEN) - height - 3};
    }
};

TEST_F(FrameTest, FirstPlacementGrowsTheWidthUntilTheMenuFitsAndTakesTheCorner) {
    Start();
    const RECT r = FrameRect();
    const int width = Width(r), height = r.bottom - r.top;
    // Wider in steps of 32 from 429, just wide enough for the menu bar on one line.
    EXPECT_EQ((width - 429) % 32, 0);
    HMENU menu = ::GetMenu(Frame()->m_hWnd);
    EXPECT_EQ(MenuBarHeight(menu, width - 2), GetSystemMetrics(SM_CYMENU));
    EXPECT_GT(MenuBarHeight(menu, width - 32 - 2), GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(height, Frame()->GetWantedHeight());
    const POINT corner = Corner(width, height);
    EXPECT_EQ(r.left, corner.x);
    EXPECT_EQ(r.top, corner.y);
    EXPECT_FALSE(Frame()->IsAlwaysOnTop());
    // The sequence: tried at 200 pixels high at the width so far (429 in a fresh program),
    // widened while the menu wrapped, then placed and shown (the showing asked once more, now at
    // its height).
    std::vector<std::string> placements = RecordingFrame::Placements();
    auto first = std::find_if(placements.begin(), placements.end(), [](const std::string& p) {
        return p.rfind("size ", 0) == 0 && p.size() > 4 && p.substr(p.size() - 4) == "x200";
    });
    ASSERT_NE(first, placements.end());
    const int tried = std::atoi(first->c_str() + 5);
    placements.erase(placements.begin(), first);
    std::vector<std::string> expected;
    for (int w = tried; w <= width; w += 32)
        expected.push_back("size " + std::to_string(w) + "x200");
    expected.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    expected.push_back("move " + std::to_string(corner.x) + "," + std::to_string(corner.y));
    expected.push_back("WM_SHOWWINDOW 1");
    expected.push_back("WM_SHOWWINDOW 1");
    EXPECT_EQ(placements, expected);
    EXPECT_TRUE(Frame()->IsWindowVisible());
    // The view inside stays hidden.
    EXPECT_FALSE(View()->IsWindowVisible());
}

TEST_F(FrameTest, StoredPlacesNeverLieBeyondTheCorner) {
    struct Case {
        const char *left, *top;
        bool leftIsCorner, topIsCorner;
        int storedLeft, storedTop;
    } cases[] = {
        {"2000", "50", true, false, 0, 50},
        {"-20", "3000", false, true, -20, 0},
        {"10", "-5", false, false, 10, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + "," + c.top);
        app_ = std::make_unique<TestQvApp>();
        app_->InitApplicationState({});
        WriteProfile("Main Window Pos", "Left", c.left);
        WriteProfile("Main Window Pos", "Top", c.top);
        Start();
        const RECT r = FrameRect();
        const POINT corner = Corner(Width(r), r.bottom - r.top);
        EXPECT_EQ(r.left, c.leftIsCorner ? corner.x : c.storedLeft);
        EXPECT_EQ(r.top, c.topIsCorner ? corner.y : c.storedTop);
        Exit();
    }
}

TEST_F(FrameTest, AlwaysOnTopFromTheIniTheSystemMenuAndTheCall) {
    app_->InitApplicationState({});
    WriteProfile("Main Window Pos", "AlwaysOnTop", "1");
    Start();
    EXPECT_TRUE(Frame()->IsAlwaysOnTop());
    EXPECT_TRUE(Frame()->GetExStyle() & WS_EX_TOPMOST);
    CMenu* system = Frame()->GetSystemMenu(FALSE);
    std::string text;
    system->GetMenuString(ID_ALWAYS_ON_TOP, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Always On &Top");
    Frame()->SendMessage(WM_SYSCOMMAND, ID_ALWAYS_ON_TOP, 0);
    EXPECT_FALSE(Frame()->IsAlwaysOnTop());
    EXPECT_FALSE(Frame()->GetExStyle() & WS_EX_TOPMOST);
    Frame()->SetAlwaysOnTop(TRUE);
    EXPECT_TRUE(system->GetMenuState(ID_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(::GetActiveWindow(), Frame()->m_hWnd);  // its last active pop-up: itself
    // Help turns it off; the close writes the state the frame had.
    Frame()->SetAlwaysOnTop(TRUE);
    Frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(ProfileInt("Main Window Pos", "AlwaysOnTop"), 1);
}

TEST_F(FrameTest, EscapeAbortsALongOperationWhenReleasedOrRepeated) {
    Start();
    Frame()->SetFocus();
    Frame()->BeginLongOperation();
    EXPECT_FALSE(Frame()->IsWindowEnabled());
    PostKeyEvent(VK_ESCAPE, TRUE);  // the first key-down alone does not abort
    EXPECT_TRUE(Frame()->PumpMessages());
    PostKeyEvent(VK_ESCAPE, FALSE);
    EXPECT_FALSE(Frame()->PumpMessages());
    EXPECT_TRUE(Frame()->PumpMessages());  // the flag is cleared once answered
    PostKeyEvent(VK_ESCAPE, TRUE);
    PostKeyEvent(VK_ESCAPE, TRUE);  // held: the repeat aborts
    EXPECT_FALSE(Frame()->PumpMessages());
    PostKeyEvent(VK_ESCAPE, FALSE);
    Frame()->PumpMessages();
    PostKeyEvent('A', FALSE);
    EXPECT_TRUE(Frame()->PumpMessages());
    Frame()->EndLongOperation();
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    // Entered while disabled, it is left disabled; Escape no longer counts.
    Frame()->EnableWindow(FALSE);
    Frame()->BeginLongOperation();
    Frame()->EndLongOperation();
    EXPECT_FALSE(Frame()->IsWindowEnabled());
    Frame()->EnableWindow(TRUE);
    PostKeyEvent(VK_ESCAPE, TRUE);
    PostKeyEvent(VK_ESCAPE, FALSE);
    EXPECT_TRUE(Frame()->PumpMessages());
}

TEST_F(FrameTest, APumpedQuitIsKeptForTheProgramsLoop) {
    Start();
    PostQuitMessage(4);
    EXPECT_TRUE(Frame()->PumpMessages());
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 4u);
}

TEST_F(FrameTest, TheTitleNamesTheProject) {
    Start();
    std::string title;
    Frame()->GetWindowText(title);
    EXPECT_EQ(title, "Quorvel Author");
    Frame()->UpdateTitle("c:\\proj\\manual.qvj");
    Frame()->GetWindowText(title);
    EXPECT_EQ(title, "Quorvel Author - [manual]");
    Frame()->UpdateTitle(nullptr);
    Frame()->GetWindowText(title);
    EXPECT_EQ(title, "Quorvel Author");
}

TEST_F(FrameTest, TheFrameIsTheProblemBoxsFrameWhileItExists) {
    Start();
    IProblemFrame* frame = SetProblemFrame(nullptr);
    EXPECT_EQ(frame, static_cast<IProblemFrame*>(Frame()));
    SetProblemFrame(frame);
    Exit();
    EXPECT_EQ(SetProblemFrame(nullptr), nullptr);
}

TEST_F(FrameTest, ToolTipsOfTheBarNameTheButtonsAndPromptInTheStatusBar) {
    Start();
    Frame()->SetActiveWindow();
    CToolBar& bar = Frame()->m_wndToolBar;
    RECT r;
    bar.GetItemRect(bar.CommandToIndex(ID_BUILD_SCAN_ALL), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    bar.ClientToScreen(&p);
    PostMouseEvent(WM_MOUSEMOVE, p);
    qvtest::RunUntilIdle();
    EXPECT_FALSE(TheBubble().m_hWnd && ::IsWindowVisible(TheBubble().m_hWnd));
    sandbox_.Clock().Advance(1000);
    qvtest::RunUntilIdle();
    ASSERT_TRUE(TheBubble().m_hWnd && ::IsWindowVisible(TheBubble().m_hWnd));
    std::string tip;
    TheBubble().GetWindowText(tip);
    EXPECT_EQ(tip, "Scan All");
    EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), "Scan every document of the project");
    // The next button's tip comes at once.
    bar.GetItemRect(bar.CommandToIndex(ID_BUILD_VALIDATE), &r);
    p = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    bar.ClientToScreen(&p);
    PostMouseEvent(WM_MOUSEMOVE, p);
    qvtest::RunUntilIdle();
    TheBubble().GetWindowText(tip);
    EXPECT_EQ(tip, "Validate");
    // A key ends it, and the idle prompt comes back.
    PressKey(VK_SHIFT);
    qvtest::RunUntilIdle();
    EXPECT_FALSE(::IsWindowVisible(TheBubble().m_hWnd));
    EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), "For Help, press F1");
}

// The frame after start-up, pixel for pixel as stored (tests/data/app/main_frame.png).
TEST_F(FrameTest, TheFrameAfterStartUpLooksAsStored) {
    Start();
    const Raster image = qvtest::Render(Frame()->m_hWnd);
    qvtest::ExpectMatchesReference(image, std::string(QV_TEST_DATA_DIR) + "/app/main_frame.png");
    // The bars' raised border: white along the left and top, the shadow along right and bottom.
    for (CWnd* bar : {static_cast<CWnd*>(&Frame()->m_wndToolBar),
                      static_cast<CWnd*>(&Frame()->m_wndStatusBar)}) {
        RECT r;
        bar->GetWindowRect(&r);
        const RECT frame = FrameRect();
        const int x = r.left - frame.left, y = r.top - frame.top;
        const int right = x + Width(r) - 1, bottom = y + (r.bottom - r.top) - 1;
        EXPECT_EQ(qvtest::PixelColour(image, x, y + 5), RGB(255, 255, 255));
        EXPECT_EQ(qvtest::PixelColour(image, x + 5, y), RGB(255, 255, 255));
        EXPECT_EQ(qvtest::PixelColour(image, right, y + 5), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(qvtest::PixelColour(image, x + 5, bottom), GetSysColor(COLOR_BTNSHADOW));
    }
}

}  // namespace
