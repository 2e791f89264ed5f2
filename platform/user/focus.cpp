// Activation, focus, capture and enabling. One top-level window is active; the focus is the active
// window or one of its descendants. Activation sends WM_NCACTIVATE and WM_ACTIVATE to the window
// losing it, brings the new one to the top, then sends them to it; DefWindowProc's WM_ACTIVATE
// gives it the focus (WM_KILLFOCUS to the old focus, then WM_SETFOCUS). When the program goes from
// no active window to one, or back, its top-level windows get WM_ACTIVATEAPP. A WH_CBT hook may
// refuse an activation or a focus change.
#include <vector>

#include "platform/user/cursor.h"
#include "platform/user/window_display.h"
#include "platform/user/window_internal.h"

using namespace user_internal;

namespace {

// WM_ACTIVATEAPP to every top-level window of the program; no other program is named (0).
void SendActivateApp(BOOL active) {
    std::vector<WORD> tops = Desktop()->children;
    for (WORD h : tops)
        if (Wnd* w = Find(h)) Send(w, WM_ACTIVATEAPP, active, 0);
}

// The active window (if any) becomes inactive and none takes its place: the program hears that
// it is no longer active, and the focus goes.
void EndActivation() {
    State& s = S();
    if (Wnd* o = Find(s.active)) {
        Send(o, WM_NCACTIVATE, FALSE, 0);
        if ((o = Find(s.active))) Send(o, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    s.active = 0;
    SendActivateApp(FALSE);
    if (s.focus) SetFocus(nullptr);
}

}  // namespace

namespace user_internal {

void ActivateWindow(Wnd* w, bool fromSetWindowPos, WPARAM how) {
    State& s = S();
    w = TopLevelOf(w);
    if (!w || w->handle == s.active) return;
    WORD h = w->handle;
    WORD old = s.active;
    {
        CBTACTIVATESTRUCT cbt{how == WA_CLICKACTIVE, old ? H(old) : nullptr};
        LParamOf token(&cbt);
        if (CbtRefuses(HCBT_ACTIVATE, h, token) || !(w = Find(h))) return;
    }
    if (Wnd* o = Find(old)) {
        Send(o, WM_NCACTIVATE, FALSE, 0);
        if ((o = Find(old)))
            Send(o, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(h, (o->style & WS_MINIMIZE) ? 1 : 0));
    }
    if (!(w = Find(h))) return;
    s.active = h;
    // The first window of the program to be active: every top-level window hears that the
    // program is.
    if (!old) SendActivateApp(TRUE);
    if (!(w = Find(h)) || s.active != h) return;
    if (Wnd* own = Find(w->owner)) own->lastActivePopup = h;
    // fromSetWindowPos: the caller has already placed it; the call below then changes nothing
    // and sends only WM_WINDOWPOSCHANGING, as Windows does.
    (void)fromSetWindowPos;
    SetWindowPos(H(h), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!(w = Find(h)) || s.active != h) return;
    Send(w, WM_NCACTIVATE, TRUE, 0);
    if (!(w = Find(h)) || s.active != h) return;
    Send(w, WM_ACTIVATE, how, MAKELPARAM(old, (w->style & WS_MINIMIZE) ? 1 : 0));
}

// The window leaving (hidden or destroyed) was active: its owner takes over if it can, otherwise
// the topmost visible enabled top-level window, otherwise nothing.
void ActivateOtherWindow(Wnd* leaving) {
    WORD h = leaving->handle;
    Wnd* next = nullptr;
    if (Wnd* o = Find(leaving->owner); o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
        next = o;
    if (!next) {
        for (WORD c : Desktop()->children) {
            Wnd* cw = Find(c);
            if (cw && c != h && !cw->destroying && (cw->style & WS_VISIBLE) &&
                !(cw->style & WS_DISABLED)) {
                next = cw;
                break;
            }
        }
    }
    if (next) {
        ActivateWindow(next, false);
        return;
    }
    EndActivation();
}

void FocusLeaving(Wnd* w) {
    State& s = S();
    if (s.capture && (s.capture == w->handle || IsChild(H(w), H(s.capture)))) ReleaseCapture();
    if (s.focus && (s.focus == w->handle || IsChild(H(w), H(s.focus)))) {
        if (w->style & WS_CHILD) {
            Wnd* p = Find(w->parent);
            SetFocus(p && p->handle != s.desktop && Visible(p) ? H(p) : nullptr);
        } else {
            SetFocus(nullptr);
        }
    }
}

}  // namespace user_internal

void DeactivateProgram() {
    if (S().active) EndActivation();
}

HWND SetActiveWindow(HWND hwnd) {
    State& s = S();
    HWND previous = s.active ? H(s.active) : nullptr;
    Wnd* w = Find(hwnd);
    if (!w && hwnd && Remote()) {
        const LONG other = Remote()->WindowCall(WordFromHwnd(hwnd), RemoteWindowCall::SetActive, 0);
        return HwndFromWord(static_cast<WORD>(other));
    }
    if (!w || (w->style & WS_CHILD) || w->handle == s.desktop) return previous;
    ActivateWindow(w, false);
    return previous;
}

HWND GetActiveWindow() {
    return S().active ? H(S().active) : nullptr;
}

HWND SetFocus(HWND hwnd) {
    State& s = S();
    WORD old = s.focus;
    Wnd* w = nullptr;
    if (hwnd) {
        w = Find(hwnd);
        if (!w || w->handle == s.desktop) return nullptr;
        // A window in a minimized or disabled top-level chain cannot take the focus.
        for (Wnd* a = w; a && a->handle != s.desktop; a = Find(a->parent)) {
            if ((a->style & WS_MINIMIZE) || (a->style & WS_DISABLED)) return nullptr;
        }
        if (w->handle == old) return hwnd;
        if (CbtRefuses(HCBT_SETFOCUS, w->handle, old) || !(w = Find(hwnd))) return nullptr;
        Wnd* top = TopLevelOf(w);
        WORD h = w->handle;
        if (top && top->handle != s.active) {
            ActivateWindow(top, false);
            if (!Find(h)) return nullptr;
            if (s.focus == h) return old ? H(old) : nullptr;
        }
        old = s.focus;
    } else if (old == 0) {
        return nullptr;
    }
    WORD target = w ? w->handle : 0;
    s.focus = target;
    if (Wnd* o = Find(old)) Send(o, WM_KILLFOCUS, target, 0);
    if (s.focus != target) return old ? H(old) : nullptr;  // the handler moved it on
    if (Wnd* n = Find(target)) Send(n, WM_SETFOCUS, old, 0);
    return old && Find(old) ? H(old) : nullptr;
}

HWND GetFocus() {
    return S().focus ? H(S().focus) : nullptr;
}

HWND SetCapture(HWND hwnd) {
    State& s = S();
    HWND previous = s.capture ? H(s.capture) : nullptr;
    Wnd* w = Find(hwnd);
    s.capture = w ? w->handle : 0;
    return previous;
}

void ReleaseCapture() {
    S().capture = 0;
}

HWND GetCapture() {
    return S().capture ? H(S().capture) : nullptr;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Wnd* w = Find(hwnd);
    if (!w && hwnd && Remote())
        return Remote()->WindowCall(WordFromHwnd(hwnd), RemoteWindowCall::Enable, enable ? 1 : 0) !=
               0;
    if (!w) return FALSE;
    WORD h = w->handle;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        Send(w, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        State& s = S();
        if (s.focus && (s.focus == h || IsChild(hwnd, H(s.focus)))) SetFocus(nullptr);
        if (s.capture && (s.capture == h || IsChild(hwnd, H(s.capture)))) ReleaseCapture();
        if ((w = Find(h))) Send(w, WM_ENABLE, FALSE, 0);
    }
    if ((enable != 0) == (wasDisabled != 0)) TopLevelChanged(Find(h));
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Wnd* w = Find(hwnd);
    DesktopWindowInfo info;
    if (!w && hwnd && Remote() && Remote()->Lookup(WordFromHwnd(hwnd), &info)) return info.enabled;
    return w && !(w->style & WS_DISABLED);
}
