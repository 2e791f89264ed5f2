// The window-geometry helpers: rectangles in the parent's coordinates and centring on the screen.
#include <gtest/gtest.h>

#include "platform/testing/virtual_clock.h"
#include "tfx/tfx_window.h"

namespace {

// Each test starts from a reset window manager with one registered class, TfxPlain, whose
// procedure is DefWindowProc, so Make's windows add no behaviour of their own.
class TfxWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowManager();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "TfxPlain";
        RegisterClass(&wc);
    }
    void TearDown() override {
        // FromHandle hands out temporary CWnd objects; they go before the reset takes away the
        // windows they wrap.
        CWnd::DeleteTempMap();
        ResetWindowManager();
    }
    // The RECT holds edges, while CreateWindow wants a position and a size: {12, 14, 62, 44}
    // becomes 50 by 30 at (12, 14).
    HWND Make(DWORD style, HWND parent, RECT r) {
        return CreateWindow("TfxPlain", "", style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    }
    qvtest::VirtualClock clock_;
};

TEST_F(TfxWindowTest, ChildRectIsInTheParentsClientCoordinates) {
    HWND main = Make(WS_OVERLAPPEDWINDOW, nullptr, {30, 40, 330, 240});
    HWND child = Make(WS_CHILD | WS_BORDER, main, {12, 14, 62, 44});
    RECT r;
    TfxGetWindowRectInParent(child, &r);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 14);
    EXPECT_EQ(r.right, 62);
    EXPECT_EQ(r.bottom, 44);
    TfxGetChildRect(CWnd::FromHandle(child), &r);
    EXPECT_EQ(r.left, 12);
    TfxGetWindowRectInParent(main, &r);  // no parent: screen coordinates
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
}

TEST_F(TfxWindowTest, CentreWindowUsesTheDisplaySizeAndKeepsTheSize) {
    // The expected corners come from a 640 by 480 display: (640 - 200) / 2 = 220 and (480 - 100) /
    // 2 = 190. Odd sizes round down, 219.5 to 219, and a window larger than the display gets a
    // negative corner, (640 - 800) / 2 = -80.
    struct Case {
        int cx, cy, x, y;
    } cases[] = {{200, 100, 220, 190}, {201, 101, 219, 189}, {800, 600, -80, -60}};
    for (const Case& c : cases) {
        HWND h = Make(WS_POPUP, nullptr, {5, 5, 5 + c.cx, 5 + c.cy});
        TfxCentreWindow(CWnd::FromHandle(h));
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_EQ(r.left, c.x) << c.cx;
        EXPECT_EQ(r.top, c.y) << c.cy;
        EXPECT_EQ(r.right - r.left, c.cx);
        EXPECT_EQ(r.bottom - r.top, c.cy);
        DestroyWindow(h);
    }
}

}  // namespace
