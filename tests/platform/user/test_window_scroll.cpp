// A window's own scroll bars: range and position kept and clamped, an empty range hiding the bar
// and giving its room to the client area, clicks on the arrows, page areas and thumb sending
// WM_VSCROLL or WM_HSCROLL to the window, disabled arrows, and the thumb drawn where the position
// puts it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/testing/sandbox.h"
#include "platform/user/scrollbar.h"

namespace {

// One scroll message as the window received it. The comparison lets a test check a whole sequence
// at once.
struct Scroll {
    UINT msg;
    WORD code;
    int pos;
    bool operator==(const Scroll&) const = default;
};
// Filled by the window procedure, which has no access to the fixture. SetUp empties it, and tests
// that make several clicks clear it between them.
std::vector<Scroll> g_scrolls;

LRESULT ScrollWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
        // Unpacks the 16-bit layout: the code in wParam, the position in the low word of lParam
        // and the control in its high word. The position goes through SHORT to keep its sign. The
        // handler does not call SetScrollPos, so the thumb stays where the test put it.
        g_scrolls.push_back(Scroll{msg, static_cast<WORD>(wParam),
                                   static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)))});
        EXPECT_EQ(HIWORD(static_cast<DWORD>(lParam)), 0) << "a window's bar names no control";
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

class WindowScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_scrolls.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = ScrollWndProc;
        wc.lpszClassName = "ScrollTest";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        RegisterClass(&wc);
        hwnd_ = CreateWindow("ScrollTest", "Scroll",
                             WS_OVERLAPPED | WS_CAPTION | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 10,
                             10, 200, 160, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
    }

    // The client area in screen coordinates.
    RECT Client() const {
        // GetClientRect starts at 0, 0, so the rectangle is shifted by the screen position of that
        // corner.
        RECT r;
        GetClientRect(hwnd_, &r);
        POINT o{0, 0};
        ClientToScreen(hwnd_, &o);
        OffsetRect(&r, o.x, o.y);
        return r;
    }

    // A point on the vertical bar, at offset along it (negative: from its far end).
    POINT OnVertical(int offset) const {
        RECT c = Client();
        // The bar reaches one pixel past the client area at both ends, where it lies over the
        // border. bottom is one past its last pixel, so offset 0 is the first pixel and -1 the
        // last. With a client top of 40, offset 2 gives y = 41.
        int top = c.top - 1, bottom = c.bottom + 1;
        return POINT{c.right + GetSystemMetrics(SM_CXVSCROLL) / 2,
                     offset >= 0 ? top + offset : bottom + offset};
    }

    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    static void ClickAt(POINT p) {
        // All three events are queued before pumping, so the release is already waiting if
        // handling the press needs it.
        PostMouseEvent(WM_MOUSEMOVE, p);
        PostMouseEvent(WM_LBUTTONDOWN, p);
        PostMouseEvent(WM_LBUTTONUP, p);
        Pump();
    }

    qvtest::Sandbox sandbox_;
    HWND hwnd_ = nullptr;
};

TEST_F(WindowScrollTest, RangeAndPositionAreKeptWithinEachOther) {
    // Starts from values a new bar cannot have, so a call that writes nothing is noticed.
    int lo = -1, hi = -1;
    GetScrollRange(hwnd_, SB_VERT, &lo, &hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 100)) << "a new bar's range";
    SetScrollRange(hwnd_, SB_VERT, 10, 50, FALSE);
    // The position was 0; the new range of 10 to 50 pushes it up to 10. SetScrollPos below returns
    // that old position and cuts 80 down to 50.
    EXPECT_EQ(GetScrollPos(hwnd_, SB_VERT), 10) << "the position moves into the new range";
    EXPECT_EQ(SetScrollPos(hwnd_, SB_VERT, 80, TRUE), 10);
    EXPECT_EQ(GetScrollPos(hwnd_, SB_VERT), 50);
    EXPECT_EQ(GetScrollPos(hwnd_, SB_HORZ), 0) << "the bars are separate";
    // The limits are given the wrong way round and come back in order, as 20 and 30.
    SetScrollRange(hwnd_, SB_HORZ, 30, 20, FALSE);
    GetScrollRange(hwnd_, SB_HORZ, &lo, &hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(20, 30));

    HWND plain =
        CreateWindow("ScrollTest", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // This window has no WS_VSCROLL, so the position is not kept and reads back as 0.
    SetScrollPos(plain, SB_VERT, 5, FALSE);
    EXPECT_EQ(GetScrollPos(plain, SB_VERT), 0) << "a window without the bar";
}

TEST_F(WindowScrollTest, EmptyRangeHidesTheBarAndGivesItsRoomToTheClientArea) {
    RECT before, hidden, shown;
    GetClientRect(hwnd_, &before);
    // Equal limits leave nothing to scroll, which clears the style bit as well as hiding the bar.
    SetScrollRange(hwnd_, SB_VERT, 0, 0, TRUE);
    GetClientRect(hwnd_, &hidden);
    EXPECT_FALSE(GetWindowLong(hwnd_, GWL_STYLE) & WS_VSCROLL);
    // The bar overlaps the border by its width, so the client area gains a little less than the
    // bar: with a bar of 17 pixels and a border of 1 it widens by 16.
    EXPECT_EQ(hidden.right - before.right,
              GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(hidden.bottom, before.bottom);
    // A range with room in it brings the bar back and returns the client area to its first size.
    SetScrollRange(hwnd_, SB_VERT, 0, 10, TRUE);
    GetClientRect(hwnd_, &shown);
    EXPECT_TRUE(GetWindowLong(hwnd_, GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(EqualRect(&shown, &before));
    ShowScrollBar(hwnd_, SB_BOTH, FALSE);
    EXPECT_FALSE(GetWindowLong(hwnd_, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

TEST_F(WindowScrollTest, ClicksOnTheVerticalBarSendItsCodes) {
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    struct Case {
        const char* part;
        int pos, offset;
        WORD code;
    };
    // The position decides where the thumb is and so what an offset hits. At 100 the thumb is at
    // the far end, so just past the top arrow lies the page area; at 0 the same spot would be the
    // thumb. The last case mirrors this at the bottom.
    const Case cases[] = {
        {"top arrow", 50, 2, SB_LINEUP},
        {"bottom arrow", 50, -3, SB_LINEDOWN},
        {"above the thumb", 100, arrow + 2, SB_PAGEUP},
        {"below the thumb", 0, -arrow - 3, SB_PAGEDOWN},
    };
    for (const Case& c : cases) {
        SetScrollPos(hwnd_, SB_VERT, c.pos, FALSE);
        g_scrolls.clear();
        // Checks the hit test on its own, so that a wrong point is told apart from a wrong scroll
        // code.
        EXPECT_EQ(SendMessage(hwnd_, WM_NCHITTEST, 0,
                              MAKELPARAM(static_cast<WORD>(OnVertical(c.offset).x),
                                         static_cast<WORD>(OnVertical(c.offset).y))),
                  HTVSCROLL)
            << c.part;
        ClickAt(OnVertical(c.offset));
        // Line and page codes carry no position, hence the 0. SB_ENDSCROLL follows once the button
        // is released.
        EXPECT_EQ(g_scrolls,
                  (std::vector<Scroll>{{WM_VSCROLL, c.code, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}))
            << c.part;
    }
}

TEST_F(WindowScrollTest, DraggingTheThumbTracksAndEndsWhereLetGo) {
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    SetScrollPos(hwnd_, SB_VERT, 0, FALSE);
    // At position 0 the thumb lies directly after the top arrow and is as long as the arrow, so
    // this is its middle.
    POINT thumb = OnVertical(arrow + arrow / 2);
    PostMouseEvent(WM_MOUSEMOVE, thumb);
    PostMouseEvent(WM_LBUTTONDOWN, thumb);
    PostMouseEvent(WM_MOUSEMOVE, thumb);  // no move yet: nothing tracked
    // The last pixel of the bar lies beyond the thumb's travel, so the tracked position stops at
    // the end of the default range, 100.
    PostMouseEvent(WM_MOUSEMOVE, OnVertical(-1));
    PostMouseEvent(WM_LBUTTONUP, OnVertical(-1));
    Pump();
    EXPECT_EQ(g_scrolls, (std::vector<Scroll>{{WM_VSCROLL, SB_THUMBTRACK, 100},
                                              {WM_VSCROLL, SB_THUMBPOSITION, 100},
                                              {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    // The drag must give the mouse capture back, or later mouse input would still go to this
    // window.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetScrollPos(hwnd_, SB_VERT), 0) << "the window moves its thumb itself";
}

TEST_F(WindowScrollTest, HorizontalBarAndDisabledArrows) {
    RECT c = Client();
    // Three pixels inside the right edge of the client area lies on the right arrow; half the
    // bar's height below that area is the middle of the bar.
    POINT right{c.right - 3, c.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2};
    ClickAt(right);
    EXPECT_EQ(g_scrolls,
              (std::vector<Scroll>{{WM_HSCROLL, SB_LINERIGHT, 0}, {WM_HSCROLL, SB_ENDSCROLL, 0}}));

    // The result tells whether anything changed, not whether the arrow is disabled, so the same
    // call a second time returns false.
    EXPECT_TRUE(EnableScrollBar(hwnd_, SB_VERT, ESB_DISABLE_UP));
    EXPECT_FALSE(EnableScrollBar(hwnd_, SB_VERT, ESB_DISABLE_UP)) << "nothing changed";
    g_scrolls.clear();
    ClickAt(OnVertical(2));
    EXPECT_TRUE(g_scrolls.empty());
    ClickAt(OnVertical(-3));
    EXPECT_EQ(g_scrolls,
              (std::vector<Scroll>{{WM_VSCROLL, SB_LINEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}));
}

TEST_F(WindowScrollTest, ThumbIsDrawnWhereThePositionPutsIt) {
    // The track and the thumb's face share a colour; the thumb shows by its frame lines.
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    const COLORREF ink = GetSysColor(COLOR_WINDOWFRAME);
    // A COLORREF keeps red in the low byte, while the raster's pixels keep it in the high one of
    // the three. RGB(1, 2, 3) is 0x030201 as a COLORREF and 0x010203 here.
    const std::uint32_t frame =
        static_cast<std::uint32_t>((GetRValue(ink) << 16) | (GetGValue(ink) << 8) | GetBValue(ink));
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    // Whether a column of the bar, off the arrows' centre line, crosses a frame line in the
    // thumb-sized slot starting at offset (past the arrow at that end).
    auto thumbIn = [&](const Raster& out, int offset) {
        for (int i = 0; i < arrow; ++i) {
            // Walks away from the arrow at the given end: downwards for a positive offset, upwards
            // for a negative one.
            POINT p = OnVertical(offset >= 0 ? offset + i : offset - i);
            // The raster starts at the window's corner, so the screen point is made relative to
            // it.
            if (out.At(p.x - wr.left + 3, p.y - wr.top) == frame) return true;
        }
        return false;
    };
    struct Case {
        int pos;
        bool nearTop, nearBottom;
    };
    for (const Case& c : {Case{0, true, false}, Case{100, false, true}}) {
        SetScrollPos(hwnd_, SB_VERT, c.pos, TRUE);
        Raster out;
        ASSERT_TRUE(RenderWindow(hwnd_, out));
        // The two slots begin at the first pixel past each arrow: arrow counted from the top, and
        // -arrow - 1 from the bottom, where -arrow is still the arrow's own edge.
        EXPECT_EQ(thumbIn(out, arrow), c.nearTop) << c.pos;
        EXPECT_EQ(thumbIn(out, -arrow - 1), c.nearBottom) << c.pos;
    }
}

}  // namespace
