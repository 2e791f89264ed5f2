// The SCROLLBAR class. A click on an arrow sends SB_LINEUP or SB_LINEDOWN, on the track beside the
// thumb SB_PAGEUP or SB_PAGEDOWN, and dragging the thumb SB_THUMBTRACK then SB_THUMBPOSITION; each
// click ends with SB_ENDSCROLL. The control never moves its own thumb: the parent answers with
// SetScrollPos, as in Windows.
#include "platform/user/scrollbar.h"

#include <algorithm>

#include "platform/user/dialog_draw.h"

namespace {

using namespace controls;

// Turns mouse input on a scroll bar into messages to its parent, with one state record per window
// that lives from WM_NCCREATE to WM_NCDESTROY. MeasureScrollBar supplies the geometry for both
// drawing and hit testing, so a click lands on the part that was painted there. A press starts
// tracking, moves report only while the thumb is held, and the release ends both. The drag
// position stays apart from pos, which changes only through SBM_SETPOS and SBM_SETRANGE and stays
// within the range.
struct ScrollState {
    int minPos = 0, maxPos = 100, pos = 0;
    bool tracking = false, thumb = false;
    int trackPos = 0;
};

// Built on the first call, so it exists by the time the first control is created.
StateTable<ScrollState>& Table() {
    static StateTable<ScrollState> t;
    return t;
}

bool Vertical(HWND h) {
    return (GetWindowLong(h, GWL_STYLE) & SBS_VERT) != 0;
}

ScrollGeometry Measure(HWND h, const ScrollState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    return MeasureScrollBar(rc, Vertical(h), s.minPos, s.maxPos, s.pos);
}

// The position travels as 16 bits in the low word, so -5 goes out as 0xFFFB and the receiver must
// read it as signed. The high word identifies the control. Without a parent nothing is sent.
void Send(HWND h, WORD code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, code,
                MAKELONG(static_cast<WORD>(pos), WordFromHwnd(h)));
}

LRESULT ScrollProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            Table().Create(h);
            return DefWindowProc(h, msg, wParam, lParam);
        case WM_NCDESTROY:
            Table().Erase(h);
            return DefWindowProc(h, msg, wParam, lParam);
    }
    // Null for messages that arrive before WM_NCCREATE or after WM_NCDESTROY; those get default
    // handling.
    ScrollState* s = Table().Get(h);
    if (!s) return DefWindowProc(h, msg, wParam, lParam);
    // Signed, because capture delivers points outside the control: 0xFFFF must read as -1, before
    // the first arrow, and not as 65535, past the last.
    int along = Vertical(h) ? static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))
                            : static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
    switch (msg) {
        case WM_ERASEBKGND:
            // Claims the erase as done: WM_PAINT fills the whole client area, so erasing first
            // would only flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            DrawScrollBar(hdc, rc, Vertical(h), s->minPos, s->maxPos, s->pos, 0);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        // With CS_DBLCLKS the second of two quick presses arrives as a double click. It has to
        // count as a press, or fast clicking would lose steps.
        case WM_LBUTTONDBLCLK: {
            WORD part = ScrollBarPart(Measure(h, *s), along);
            // Capture keeps the moves and the release coming here when the pointer leaves the bar.
            SetCapture(h);
            s->tracking = true;
            s->thumb = part == SB_THUMBTRACK;
            // Starting from pos means that a release without a move reports the unchanged
            // position.
            if (s->thumb)
                s->trackPos = s->pos;
            else
                Send(h, part, 0);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->tracking && s->thumb) {
                // ScrollTrackPos doesn't use thumbAt, so the result is the same whether or not the
                // parent has moved the thumb during the drag.
                int pos = ScrollTrackPos(Measure(h, *s), along, s->minPos, s->maxPos);
                // Several pixels can map to one position; the parent hears only of changes.
                if (pos != s->trackPos) {
                    s->trackPos = pos;
                    Send(h, SB_THUMBTRACK, pos);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            // A release whose press did not begin here sends nothing.
            if (!s->tracking) return 0;
            s->tracking = false;
            ReleaseCapture();
            // The final position comes before SB_ENDSCROLL, and the thumb flag must still be set
            // for this test.
            if (s->thumb) Send(h, SB_THUMBPOSITION, s->trackPos);
            s->thumb = false;
            Send(h, SB_ENDSCROLL, 0);
            return 0;
        case SBM_SETPOS: {
            int old = s->pos;
            // The cast to SHORT restores negative positions: 0xFFFB becomes -5 before it is
            // clamped.
            s->pos = std::clamp(static_cast<int>(static_cast<SHORT>(wParam)), s->minPos, s->maxPos);
            if (lParam) InvalidateRect(h, nullptr, FALSE);
            return old;
        }
        case SBM_GETPOS:
            return s->pos;
        case SBM_SETRANGE: {
            // wParam: redraw; lParam: MAKELONG(min, max).
            s->minPos = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
            s->maxPos = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
            // A reversed range is put in order, so 50 to 10 becomes 10 to 50. std::clamp below
            // requires its low bound not to exceed its high one.
            if (s->maxPos < s->minPos) std::swap(s->minPos, s->maxPos);
            // The old position may lie outside the new range: 80 becomes 50 when the range shrinks
            // to 0..50.
            s->pos = std::clamp(s->pos, s->minPos, s->maxPos);
            if (wParam) InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        case SBM_GETRANGE:
            return MAKELONG(static_cast<WORD>(s->minPos), static_cast<WORD>(s->maxPos));
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterScrollBarClass() {
    RegisterLayerClass("SCROLLBAR", ScrollProc, CS_DBLCLKS);
}

namespace controls {

// Arrows and thumb are as long as the bar is broad, and shrink when the bar is short. A vertical
// bar of 16 by 116 has arrows of 16, a track of 84 and a thumb of 16. At position 50 of 0..100 the
// thumb starts at 16 + 68 * 50 / 100 = 50. A bar only 20 long gets arrows of 10 and no thumb.
ScrollGeometry MeasureScrollBar(const RECT& rc, bool vertical, int minPos, int maxPos, int pos) {
    int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
    int breadth = vertical ? rc.right - rc.left : rc.bottom - rc.top;
    int arrow = std::min(breadth, length / 2);
    int track = length - 2 * arrow;
    int thumb = std::min(arrow, std::max(track, 0));
    int range = maxPos - minPos;
    // The thumb travels over track - thumb, so at maxPos it ends exactly where the far arrow
    // begins. An empty range keeps it at the start and avoids dividing by zero.
    int at = arrow + (range > 0 ? (track - thumb) * (pos - minPos) / range : 0);
    return ScrollGeometry{length, arrow, thumb, at};
}

// The arrows are tested first, so offsets beyond either end count as arrows. In the 116-long bar
// with its thumb at 50, offsets 16 to 49 page up, 50 to 65 are the thumb and 66 to 99 page down.
WORD ScrollBarPart(const ScrollGeometry& g, int along) {
    if (along < g.arrow) return SB_LINEUP;
    if (along >= g.length - g.arrow) return SB_LINEDOWN;
    if (along < g.thumbAt) return SB_PAGEUP;
    if (along >= g.thumbAt + g.thumb) return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

// The inverse of the thumb placement, taking the pointer as the thumb's middle. With the same bar,
// offset 58 gives 58 - 16 - 8 = 34 of 68 pixels, which is position 50 of 0..100. Points beyond the
// track clamp to an end of the range.
int ScrollTrackPos(const ScrollGeometry& g, int along, int minPos, int maxPos) {
    int track = g.length - 2 * g.arrow - g.thumb;
    int offset = std::clamp(along - g.arrow - g.thumb / 2, 0, std::max(track, 0));
    return track > 0 ? minPos + offset * (maxPos - minPos) / track : minPos;
}

void DrawScrollBar(HDC hdc, const RECT& rc, bool v, int minPos, int maxPos, int pos,
                   UINT disabled) {
    ScrollGeometry g = MeasureScrollBar(rc, v, minPos, maxPos, pos);
    const int x0 = rc.left, y0 = rc.top;
    // Maps a stretch along the bar to a rectangle across its full breadth, relative to rc's
    // origin, so one set of lengths serves both directions.
    auto span = [&](int from, int to) {
        return v ? RECT{rc.left, y0 + from, rc.right, y0 + to}
                 : RECT{x0 + from, rc.top, x0 + to, rc.bottom};
    };
    FillSolid(hdc, rc, GetSysColor(COLOR_SCROLLBAR));
    Frame(hdc, rc, GetSysColor(COLOR_WINDOWFRAME));
    for (RECT b : {span(0, g.arrow), span(g.length - g.arrow, g.length)}) {
        FillSolid(hdc, b, GetSysColor(COLOR_BTNFACE));
        Frame(hdc, b, GetSysColor(COLOR_WINDOWFRAME));
        RECT in{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
        Bevel(hdc, in, 1, false);
    }
    // The arrows' triangles.
    for (int end = 0; end < 2; ++end) {
        bool off = (disabled & (end == 0 ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN)) != 0;
        COLORREF ink = GetSysColor(off ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        int centre = end == 0 ? g.arrow / 2 : g.length - g.arrow / 2 - 1;
        int mid = v ? (rc.left + rc.right) / 2 : (rc.top + rc.bottom) / 2;
        for (int i = 0; i < 4; ++i) {
            // Each triangle is four lines, 1, 3, 5 and 7 pixels wide, with its tip toward the
            // bar's end. For an arrow of 16 the first one runs from offset 6 to 9; the second
            // counts backward.
            int along = end == 0 ? centre - 2 + i : centre + 1 - i;
            if (v)
                HLine(hdc, mid - i, mid + i + 1, y0 + along, ink);
            else
                VLine(hdc, x0 + along, mid - i, mid + i + 1, ink);
        }
    }
    // No thumb is drawn when there is nothing to scroll, no room for it, or both arrows are
    // disabled.
    if (maxPos > minPos && g.thumb > 0 && disabled != ESB_DISABLE_BOTH) {
        RECT t = span(g.thumbAt, g.thumbAt + g.thumb);
        FillSolid(hdc, t, GetSysColor(COLOR_BTNFACE));
        Frame(hdc, t, GetSysColor(COLOR_WINDOWFRAME));
        RECT in{t.left + 1, t.top + 1, t.right - 1, t.bottom - 1};
        Bevel(hdc, in, 1, false);
    }
}

}  // namespace controls
