// A window's own scroll bars (WS_HSCROLL, WS_VSCROLL) and the scroll-bar functions for every kind
// of bar. A window's bars live in its non-client area beside the client area, their outer lines
// on the window's border; DefWindowProc paints them and, for a click on one, runs the tracking
// loop that sends the window WM_VSCROLL or WM_HSCROLL: the arrow or page code at once, or for the
// thumb SB_THUMBTRACK as it moves and SB_THUMBPOSITION where it is let go, then SB_ENDSCROLL.
// As with the control, the window answers with SetScrollPos; arrows do not repeat while held.
#include <algorithm>

#include "platform/user/scrollbar.h"
#include "platform/user/window_internal.h"

namespace user_internal {

bool HasScrollBar(const Wnd* w, int bar) {
    return (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// The bar's rectangle in window coordinates, frame lines included.
RECT WindowScrollBarRect(const Wnd* w, int bar) {
    RECT c = ClientInWindow(w);
    if (bar == SB_VERT)
        return RECT{c.right, c.top - 1, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom + 1};
    return RECT{c.left - 1, c.bottom, c.right + 1, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void PaintWindowScrollBars(Wnd* w, HDC hdc) {
    for (int bar : {SB_VERT, SB_HORZ}) {
        if (!HasScrollBar(w, bar)) continue;
        const WindowScrollBar& s = w->scroll[bar];
        controls::DrawScrollBar(hdc, WindowScrollBarRect(w, bar), bar == SB_VERT, s.minPos,
                                s.maxPos, s.pos, s.disabled);
    }
    if (HasScrollBar(w, SB_VERT) && HasScrollBar(w, SB_HORZ)) {
        RECT c = ClientInWindow(w);
        RECT corner{c.right, c.bottom, c.right + GetSystemMetrics(SM_CXVSCROLL) - 1,
                    c.bottom + GetSystemMetrics(SM_CYHSCROLL) - 1};
        FillRect(hdc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen) {
    Wnd* w = Find(hwnd);
    if (!w || !HasScrollBar(w, bar) || !IsWindowEnabled(hwnd)) return;
    const WORD h = w->handle;
    const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    RECT rc = WindowScrollBarRect(w, bar);
    auto along = [&](POINT p) {
        return bar == SB_VERT ? p.y - wr.top - rc.top : p.x - wr.left - rc.left;
    };
    WindowScrollBar s = w->scroll[bar];
    controls::ScrollGeometry g =
        controls::MeasureScrollBar(rc, bar == SB_VERT, s.minPos, s.maxPos, s.pos);
    WORD part = controls::ScrollBarPart(g, along(screen));
    if ((part == SB_LINEUP && (s.disabled & ESB_DISABLE_LTUP)) ||
        (part == SB_LINEDOWN && (s.disabled & ESB_DISABLE_RTDN)) || s.disabled == ESB_DISABLE_BOTH)
        return;
    const bool thumb = part == SB_THUMBTRACK;
    if (thumb && s.maxPos <= s.minPos) return;
    if (!thumb) SendMessage(hwnd, msg, part, 0);
    SetCapture(hwnd);
    int trackPos = s.pos;
    // Until the button comes up: the mouse input queued so far, and any that follows while the
    // button is still down.
    for (;;) {
        MSG m;
        if (!PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            if (GetAsyncKeyState(VK_LBUTTON) >= 0 || !IsWindow(hwnd)) break;
            WaitMessage();
            continue;
        }
        if (m.message == WM_LBUTTONUP) break;
        if (m.message == WM_MOUSEMOVE && thumb && Find(h)) {
            int pos = controls::ScrollTrackPos(g, along(m.pt), s.minPos, s.maxPos);
            if (pos != trackPos) {
                trackPos = pos;
                SendMessage(hwnd, msg, SB_THUMBTRACK, MAKELONG(static_cast<WORD>(pos), 0));
            }
        }
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    if (!IsWindow(hwnd)) return;
    if (thumb) SendMessage(hwnd, msg, SB_THUMBPOSITION, MAKELONG(static_cast<WORD>(trackPos), 0));
    if (IsWindow(hwnd)) SendMessage(hwnd, msg, SB_ENDSCROLL, 0);
}

}  // namespace user_internal

using namespace user_internal;

namespace {

// Shows or hides a window's bars; the frame is recomputed so the client area follows.
void SetBarStyle(Wnd* w, DWORD bits, bool show) {
    DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    if (style == w->style) return;
    w->style = style;
    SetWindowPos(H(w), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (Wnd* again = Find(w->handle)) InvalidateNonClient(again);
}

Wnd* WindowBar(HWND hwnd, int bar) {
    if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
    return Find(hwnd);
}

}  // namespace

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    Wnd* w = WindowBar(hwnd, bar);
    if (!w) return 0;
    WindowScrollBar& s = w->scroll[bar];
    int old = s.pos;
    s.pos = std::clamp(pos, s.minPos, s.maxPos);
    if (redraw && HasScrollBar(w, bar)) InvalidateNonClient(w);
    return HasScrollBar(w, bar) ? old : 0;
}

int GetScrollPos(HWND hwnd, int bar) {
    if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
    Wnd* w = WindowBar(hwnd, bar);
    return w && HasScrollBar(w, bar) ? w->scroll[bar].pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (bar == SB_CTL) {
        SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(redraw),
                    MAKELONG(static_cast<WORD>(minPos), static_cast<WORD>(maxPos)));
        return;
    }
    Wnd* w = WindowBar(hwnd, bar);
    if (!w) return;
    WindowScrollBar& s = w->scroll[bar];
    s.minPos = std::min(minPos, maxPos);
    s.maxPos = std::max(minPos, maxPos);
    s.pos = std::clamp(s.pos, s.minPos, s.maxPos);
    SetBarStyle(w, bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL, minPos != maxPos);
    if (redraw && (w = Find(hwnd)) && HasScrollBar(w, bar)) InvalidateNonClient(w);
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    int lo = 0, hi = 0;
    if (bar == SB_CTL) {
        DWORD r = static_cast<DWORD>(SendMessage(hwnd, SBM_GETRANGE, 0, 0));
        lo = static_cast<SHORT>(LOWORD(r));
        hi = static_cast<SHORT>(HIWORD(r));
    } else if (Wnd* w = WindowBar(hwnd, bar); w && HasScrollBar(w, bar)) {
        lo = w->scroll[bar].minPos;
        hi = w->scroll[bar].maxPos;
    }
    if (minPos) *minPos = lo;
    if (maxPos) *maxPos = hi;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return;
    }
    Wnd* w = Find(hwnd);
    if (!w) return;
    DWORD bits = bar == SB_BOTH   ? (WS_HSCROLL | WS_VSCROLL)
                 : bar == SB_VERT ? WS_VSCROLL
                                  : WS_HSCROLL;
    SetBarStyle(w, bits, show != 0);
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
    Wnd* w = Find(hwnd);
    if (!w || bar == SB_CTL) return FALSE;
    bool changed = false;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != b && bar != SB_BOTH) continue;
        UINT want = arrows & ESB_DISABLE_BOTH;
        if (w->scroll[b].disabled == want) continue;
        w->scroll[b].disabled = want;
        changed = true;
    }
    if (changed) InvalidateNonClient(w);
    return changed;
}
