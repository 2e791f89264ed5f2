// The 3-D control library (see ctl3d.h). Windows get the look by subclassing: a dialog answers
// WM_CTLCOLOR with the face and draws the outer ring of its controls' frames after it paints; an
// edit, a list box or a combo box recolours its own border as the inner ring and draws the outer
// one in its parent; a check or radio box redraws its box sunken after it paints. The creation
// hook (WH_CBT) subclasses top-level dialogs and the controls created in them.
#include "platform/libs/ctl3d/ctl3d.h"

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "platform/core/codepage.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog.h"

namespace {

enum class Kind { Dialog, Framed, Combo, Check, Radio };

struct Subclassed {
    WNDPROC old;
    Kind kind;
};

// The look's colours, as taken at registration and at each colour change.
struct Look {
    COLORREF face, shadow, highlight, frame, text, window;
    HBRUSH faceBrush = nullptr;
};

struct State {
    std::set<WORD> instances;
    bool autoSubclass = false;
    HHOOK hook = nullptr;
    std::map<WORD, Subclassed> windows;
    std::set<WORD> dialogs;  // the auto-subclassed dialogs, whose new controls follow them
    Look look{};
};

State& S() {
    static State* s = new State;
    return *s;
}

void TakeColours() {
    Look& l = S().look;
    if (l.faceBrush) DeleteObject(l.faceBrush);
    l.face = GetSysColor(COLOR_BTNFACE);
    l.shadow = GetSysColor(COLOR_BTNSHADOW);
    l.highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    l.frame = GetSysColor(COLOR_WINDOWFRAME);
    l.text = GetSysColor(COLOR_BTNTEXT);
    l.window = GetSysColor(COLOR_WINDOW);
    l.faceBrush = CreateSolidBrush(l.face);
}

std::string ClassOf(HWND h) {
    char name[32] = {};
    GetClassName(h, name, sizeof name);
    return name;
}

// The kind of look a window takes; false for a window the library leaves alone.
bool KindOf(HWND h, Kind* kind) {
    std::string cls = ClassOf(h);
    LONG style = GetWindowLong(h, GWL_STYLE);
    if (cls == WC_DIALOG) {
        *kind = Kind::Dialog;
    } else if (AnsiEqualNoCase(cls, "EDIT") || AnsiEqualNoCase(cls, "LISTBOX")) {
        if (!(style & WS_BORDER)) return false;
        *kind = Kind::Framed;
    } else if (AnsiEqualNoCase(cls, "COMBOBOX")) {
        *kind = Kind::Combo;
    } else if (AnsiEqualNoCase(cls, "BUTTON")) {
        DWORD t = static_cast<DWORD>(style) & BS_TYPEMASK;
        if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE)
            *kind = Kind::Check;
        else if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON)
            *kind = Kind::Radio;
        else
            return false;
    } else {
        return false;
    }
    return true;
}

void Fill(HDC hdc, int x, int y, int cx, int cy, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{x, y, x + cx, y + cy};
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

// A one-pixel ring: topLeft along the left and top edges, bottomRight along the others.
void Ring(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    int w = r.right - r.left, h = r.bottom - r.top;
    Fill(hdc, r.left, r.top, w - 1, 1, topLeft);
    Fill(hdc, r.left, r.top, 1, h - 1, topLeft);
    Fill(hdc, r.left, r.bottom - 1, w, 1, bottomRight);
    Fill(hdc, r.right - 1, r.top, 1, h, bottomRight);
}

// A ring drawn in window h: in its client area, or with wholeWindow over its frame.
void RingIn(HWND h, bool wholeWindow, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    HDC hdc = wholeWindow ? GetWindowDC(h) : GetDC(h);
    Ring(hdc, r, topLeft, bottomRight);
    ReleaseDC(h, hdc);
}

// The outer ring of a framed control, drawn in its parent around it.
void OuterRing(HWND control) {
    HWND parent = GetParent(control);
    if (!parent || !IsWindowVisible(control)) return;
    RECT r;
    GetWindowRect(control, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    RingIn(parent, false, RECT{a.x - 1, a.y - 1, b.x + 1, b.y + 1}, S().look.shadow,
           S().look.highlight);
}

// The control's own border as the inner ring: the frame colour stays along the left and top,
// the face takes the bottom and right.
void InnerRing(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    RingIn(control, true, RECT{0, 0, r.right - r.left, r.bottom - r.top}, S().look.frame,
           S().look.face);
}

// The box of a check or radio button, where the button draws it (12 pixels, at the left or,
// with BS_LEFTTEXT, the right edge, centred vertically).
RECT BoxOf(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    const int box = 12;
    bool left = (GetWindowLong(h, GWL_STYLE) & BS_LEFTTEXT) != 0;
    int bx = left ? rc.right - box - 1 : rc.left;
    int by = (rc.top + rc.bottom - box) / 2;
    return RECT{bx, by, bx + box, by + box};
}

void SunkenCheckBox(HWND h) {
    RECT b = BoxOf(h);
    RingIn(h, false, b, S().look.shadow, S().look.highlight);
    RingIn(h, false, RECT{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, S().look.frame,
           S().look.face);
}

void SunkenRadioBox(HWND h) {
    RECT b = BoxOf(h);
    HDC hdc = GetDC(h);
    const Look& l = S().look;
    double cx = b.left + 5.5, cy = b.top + 5.5;
    // The circle's outline: the frame-coloured pixels away from the centre dot.
    for (int y = b.top; y < b.bottom; ++y) {
        for (int x = b.left; x < b.right; ++x) {
            double dx = x - cx, dy = y - cy;
            if (std::sqrt(dx * dx + dy * dy) < 4.0 || GetPixel(hdc, x, y) != l.frame) continue;
            bool upperLeft = dx + dy < 0;
            SetPixel(hdc, x, y, upperLeft ? l.shadow : l.highlight);
            int ix = x + (dx < -0.6 ? 1 : dx > 0.6 ? -1 : 0);
            int iy = y + (dy < -0.6 ? 1 : dy > 0.6 ? -1 : 0);
            if (GetPixel(hdc, ix, iy) == l.window)
                SetPixel(hdc, ix, iy, upperLeft ? l.frame : l.face);
        }
    }
    ReleaseDC(h, hdc);
}

LRESULT CALLBACK Ctl3dProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = S().windows.find(WordFromHwnd(h));
    if (it == S().windows.end()) return DefWindowProc(h, msg, wParam, lParam);
    Subclassed sub = it->second;
    if (msg == WM_NCDESTROY) {
        S().windows.erase(WordFromHwnd(h));
        S().dialogs.erase(WordFromHwnd(h));
        return CallWindowProc(sub.old, h, msg, wParam, lParam);
    }
    switch (sub.kind) {
        case Kind::Dialog:
            if (msg == WM_CTLCOLOR) {
                UINT kind = HIWORD(static_cast<DWORD>(lParam));
                if (kind == CTLCOLOR_DLG || kind == CTLCOLOR_STATIC || kind == CTLCOLOR_BTN) {
                    HDC hdc = HandleFromWord<HDC>(wParam);
                    SetBkColor(hdc, S().look.face);
                    SetTextColor(hdc, S().look.text);
                    return WordFromHandle(S().look.faceBrush);
                }
            } else if (msg == WM_PAINT) {
                LRESULT r = CallWindowProc(sub.old, h, msg, wParam, lParam);
                for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                    auto ci = S().windows.find(WordFromHwnd(c));
                    if (ci != S().windows.end() &&
                        (ci->second.kind == Kind::Framed || ci->second.kind == Kind::Combo))
                        OuterRing(c);
                }
                return r;
            }
            break;
        case Kind::Framed:
            if (msg == WM_NCPAINT) {
                LRESULT r = CallWindowProc(sub.old, h, msg, wParam, lParam);
                if (IsWindow(h)) {
                    InnerRing(h);
                    OuterRing(h);
                }
                return r;
            }
            break;
        case Kind::Combo:
        case Kind::Check:
        case Kind::Radio:
            if (msg == WM_PAINT) {
                LRESULT r = CallWindowProc(sub.old, h, msg, wParam, lParam);
                if (!IsWindow(h)) return r;
                if (sub.kind == Kind::Combo)
                    OuterRing(h);
                else if (sub.kind == Kind::Check)
                    SunkenCheckBox(h);
                else
                    SunkenRadioBox(h);
                return r;
            }
            break;
    }
    return CallWindowProc(sub.old, h, msg, wParam, lParam);
}

bool Subclass(HWND h, Kind kind) {
    WORD w = WordFromHwnd(h);
    // An entry whose window no longer runs through the library is left from a window gone.
    if (S().windows.count(w) && WndProcFromLong(GetWindowLong(h, GWL_WNDPROC)) == Ctl3dProc)
        return true;
    WNDPROC old = WndProcFromLong(SetWindowLong(h, GWL_WNDPROC, WndProcToLong(Ctl3dProc)));
    if (!old) return false;
    S().windows[w] = Subclassed{old, kind};
    return true;
}

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && S().autoSubclass) {
        HWND h = HwndFromWord(wParam);
        auto* cbt = LParamToPtr<CBT_CREATEWND>(lParam);
        Kind kind;
        if (cbt && cbt->lpcs && KindOf(h, &kind)) {
            bool child = (cbt->lpcs->style & WS_CHILD) != 0;
            if (kind == Kind::Dialog) {
                if (!child && Subclass(h, kind)) S().dialogs.insert(WordFromHwnd(h));
            } else if (child && S().dialogs.count(WordFromHwnd(cbt->lpcs->hwndParent))) {
                Subclass(h, kind);
            }
        }
    }
    return CallNextHookEx(S().hook, code, wParam, lParam);
}

}  // namespace

BOOL Ctl3dRegister(HINSTANCE instance) {
    if (S().instances.empty()) TakeColours();
    S().instances.insert(WordFromHandle(instance));
    return TRUE;
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance) {
    if (!S().instances.count(WordFromHandle(instance))) Ctl3dRegister(instance);
    S().autoSubclass = true;
    if (!S().hook) S().hook = SetWindowsHookEx(WH_CBT, CreationHook, instance, nullptr);
    return TRUE;
}

BOOL Ctl3dSubclassCtl(HWND control) {
    if (!S().look.faceBrush) TakeColours();
    Kind kind;
    if (control && IsWindow(control) && KindOf(control, &kind) && kind != Kind::Dialog)
        Subclass(control, kind);
    return TRUE;
}

BOOL Ctl3dColorChange() {
    TakeColours();
    return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE instance) {
    S().instances.erase(WordFromHandle(instance));
    if (S().instances.empty()) {
        S().autoSubclass = false;
        if (S().hook) UnhookWindowsHookEx(S().hook);
        S().hook = nullptr;
    }
    return TRUE;
}
