// The SCROLLBAR class. A click on an arrow sends SB_LINEUP or SB_LINEDOWN, on the track beside the
// thumb SB_PAGEUP or SB_PAGEDOWN, and dragging the thumb SB_THUMBTRACK then SB_THUMBPOSITION; each
// click ends with SB_ENDSCROLL. The control never moves its own thumb: the parent answers with
// SetScrollPos, as in Windows.
#include "platform/user/scrollbar.h"

#include <algorithm>

#include "platform/user/dialog_draw.h"

namespace {

using namespace controls;

struct ScrollState {
    int minPos = 0, maxPos = 100, pos = 0;
    bool tracking = false, thumb = false;
    int trackPos = 0;
};

StateTable<ScrollState>& Table() {
    static StateTable<ScrollState> t;
    return t;
}

bool Vertical(HWND h) { return (GetWindowLong(h, GWL_STYLE) & SBS_VERT) != 0; }

// Lengths along the bar: the arrow size, the track between the arrows, and the thumb's offset.
struct Geometry {
    int length, arrow, thumb, thumbAt;
};

Geometry Measure(HWND h, const ScrollState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    bool v = Vertical(h);
    int length = v ? rc.bottom : rc.right, breadth = v ? rc.right : rc.bottom;
    int arrow = std::min(breadth, length / 2);
    int track = length - 2 * arrow;
    int thumb = std::min(arrow, std::max(track, 0));
    int range = s.maxPos - s.minPos;
    int at = arrow + (range > 0 ? (track - thumb) * (s.pos - s.minPos) / range : 0);
    return Geometry{length, arrow, thumb, at};
}

void Send(HWND h, WORD code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, code,
                MAKELONG(static_cast<WORD>(pos), WordFromHwnd(h)));
}

void Paint(HWND h, HDC hdc, ScrollState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    bool v = Vertical(h);
    Geometry g = Measure(h, s);
    auto span = [&](int from, int to) { return v ? RECT{0, from, rc.right, to} : RECT{from, 0, to, rc.bottom}; };
    FillSolid(hdc, rc, GetSysColor(COLOR_SCROLLBAR));
    Frame(hdc, rc, GetSysColor(COLOR_WINDOWFRAME));
    for (RECT b : {span(0, g.arrow), span(g.length - g.arrow, g.length)}) {
        FillSolid(hdc, b, GetSysColor(COLOR_BTNFACE));
        Frame(hdc, b, GetSysColor(COLOR_WINDOWFRAME));
        RECT in{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
        Bevel(hdc, in, 1, false);
    }
    // The arrows' triangles.
    COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    for (int end = 0; end < 2; ++end) {
        int centre = end == 0 ? g.arrow / 2 : g.length - g.arrow / 2 - 1;
        int mid = (v ? rc.right : rc.bottom) / 2;
        for (int i = 0; i < 4; ++i) {
            int along = end == 0 ? centre - 2 + i : centre + 1 - i;
            if (v) HLine(hdc, mid - i, mid + i + 1, along, ink);
            else VLine(hdc, along, mid - i, mid + i + 1, ink);
        }
    }
    if (s.maxPos > s.minPos && g.thumb > 0) {
        RECT t = span(g.thumbAt, g.thumbAt + g.thumb);
        FillSolid(hdc, t, GetSysColor(COLOR_BTNFACE));
        Frame(hdc, t, GetSysColor(COLOR_WINDOWFRAME));
        RECT in{t.left + 1, t.top + 1, t.right - 1, t.bottom - 1};
        Bevel(hdc, in, 1, false);
    }
}

LRESULT ScrollProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE: Table().Create(h); return DefWindowProc(h, msg, wParam, lParam);
        case WM_NCDESTROY: Table().Erase(h); return DefWindowProc(h, msg, wParam, lParam);
    }
    ScrollState* s = Table().Get(h);
    if (!s) return DefWindowProc(h, msg, wParam, lParam);
    int along = Vertical(h) ? static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))
                            : static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            Paint(h, hdc, *s);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            Geometry g = Measure(h, *s);
            SetCapture(h);
            s->tracking = true;
            s->thumb = false;
            if (along < g.arrow) Send(h, SB_LINEUP, 0);
            else if (along >= g.length - g.arrow) Send(h, SB_LINEDOWN, 0);
            else if (along < g.thumbAt) Send(h, SB_PAGEUP, 0);
            else if (along >= g.thumbAt + g.thumb) Send(h, SB_PAGEDOWN, 0);
            else {
                s->thumb = true;
                s->trackPos = s->pos;
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->tracking && s->thumb) {
                Geometry g = Measure(h, *s);
                int track = g.length - 2 * g.arrow - g.thumb;
                int offset = std::clamp(along - g.arrow - g.thumb / 2, 0, std::max(track, 0));
                int pos = track > 0 ? s->minPos + offset * (s->maxPos - s->minPos) / track : s->minPos;
                if (pos != s->trackPos) {
                    s->trackPos = pos;
                    Send(h, SB_THUMBTRACK, pos);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (!s->tracking) return 0;
            s->tracking = false;
            ReleaseCapture();
            if (s->thumb) Send(h, SB_THUMBPOSITION, s->trackPos);
            s->thumb = false;
            Send(h, SB_ENDSCROLL, 0);
            return 0;
        case SBM_SETPOS: {
            int old = s->pos;
            s->pos = std::clamp(static_cast<int>(static_cast<SHORT>(wParam)), s->minPos, s->maxPos);
            if (lParam) InvalidateRect(h, nullptr, FALSE);
            return old;
        }
        case SBM_GETPOS: return s->pos;
        case SBM_SETRANGE: {
            // wParam: redraw; lParam: MAKELONG(min, max).
            s->minPos = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
            s->maxPos = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
            if (s->maxPos < s->minPos) std::swap(s->minPos, s->maxPos);
            s->pos = std::clamp(s->pos, s->minPos, s->maxPos);
            if (wParam) InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        case SBM_GETRANGE: return MAKELONG(static_cast<WORD>(s->minPos), static_cast<WORD>(s->maxPos));
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterScrollBarClass() { RegisterLayerClass("SCROLLBAR", ScrollProc, CS_DBLCLKS); }

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (bar != SB_CTL) return 0;
    return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}

int GetScrollPos(HWND hwnd, int bar) {
    return bar == SB_CTL ? static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0)) : 0;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (bar != SB_CTL) return;
    SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(redraw),
                MAKELONG(static_cast<WORD>(minPos), static_cast<WORD>(maxPos)));
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    int lo = 0, hi = 0;
    if (bar == SB_CTL) {
        DWORD r = static_cast<DWORD>(SendMessage(hwnd, SBM_GETRANGE, 0, 0));
        lo = static_cast<SHORT>(LOWORD(r));
        hi = static_cast<SHORT>(HIWORD(r));
    }
    if (minPos) *minPos = lo;
    if (maxPos) *maxPos = hi;
}
