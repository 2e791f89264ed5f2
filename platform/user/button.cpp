// The BUTTON class. A click (mouse released over the button, or the space bar) first updates an
// automatic button's check (an automatic radio button clears the others of its group), then
// sends BN_CLICKED to the parent before the message that caused it returns.
#include "platform/user/button.h"

#include <string>

#include "platform/user/dialog_draw.h"

namespace {

using namespace controls;

// Keeps one state record per button window, made at WM_NCCREATE and dropped at WM_NCDESTROY, and
// drives painting and clicks from it. Mouse, keyboard and focus messages change the record and
// invalidate the window; WM_PAINT later draws from the record and the type bits of the window
// style. Check changes go through BM_SETCHECK, even from the button's own click, so range limits,
// repainting and the radio tab stop are handled in one place. Type is read from the style on each
// message, so BM_SETSTYLE can turn one kind into another while its record stays.
struct ButtonState {
    WORD check = 0;  // 0, 1 or 2 (indeterminate)
    // tracking lasts from a mouse press until the release or the loss of focus, and spaceDown is
    // the same for the space bar; pushed is just the look, and goes off while a tracked mouse is
    // outside the button.
    bool pushed = false, focus = false, tracking = false, spaceDown = false;
    HFONT font = nullptr;
};

// Built on first use and shared by all buttons; a window without an entry yields null from Get,
// which callers test.
StateTable<ButtonState>& Table() {
    static StateTable<ButtonState> t;
    return t;
}

DWORD Type(HWND h) {
    return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsRadio(DWORD t) {
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
bool IsCheck(DWORD t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsPush(DWORD t) {
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON;
}

// The buffer has one char more than the text for the terminator; the resize to the count
// GetWindowText returns then cuts it off, so an empty caption gives an empty string.
std::string TextOf(HWND h) {
    std::string s(static_cast<std::size_t>(GetWindowTextLength(h)) + 1, '\0');
    s.resize(static_cast<std::size_t>(GetWindowText(h, s.data(), static_cast<int>(s.size()))));
    return s;
}

void PaintPush(HWND h, HDC hdc, const RECT& rc, ButtonState& st, DWORD t) {
    // The window colour goes on first because the frame skips the four corner pixels, which keep
    // this colour and make the button look rounded.
    FillSolid(hdc, rc, GetSysColor(COLOR_WINDOW));
    RECT r = rc;
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // The black frame with its corner pixels left out; a default button's frame is doubled.
    HLine(hdc, r.left + 1, r.right - 1, r.top, frame);
    HLine(hdc, r.left + 1, r.right - 1, r.bottom - 1, frame);
    VLine(hdc, r.left, r.top + 1, r.bottom - 1, frame);
    VLine(hdc, r.right - 1, r.top + 1, r.bottom - 1, frame);
    InflateRect(&r, -1, -1);
    // The second frame takes one more pixel from each side, so the face, bevel and text area of a
    // default button are all smaller.
    if (t == BS_DEFPUSHBUTTON) {
        Frame(hdc, r, frame);
        InflateRect(&r, -1, -1);
    }
    FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
    // A pushed button has a single shadow line at the top and left instead of the two-pixel bevel.
    if (st.pushed) {
        HLine(hdc, r.left, r.right, r.top, GetSysColor(COLOR_BTNSHADOW));
        VLine(hdc, r.left, r.top, r.bottom, GetSysColor(COLOR_BTNSHADOW));
    } else {
        Bevel(hdc, r, 2, false);
    }
    std::string text = TextOf(h);
    SelectObject(hdc, FontOf(st.font));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc,
                 IsWindowEnabled(h) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    RECT tr = r;
    // The label moves one pixel right and down while pushed; the focus rectangle is worked out
    // from tr, so it moves along.
    if (st.pushed) OffsetRect(&tr, 1, 1);
    DrawText(hdc, text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (st.focus) {
        RECT calc{0, 0, 0, 0};
        DrawText(hdc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        int w = calc.right - calc.left, hgt = calc.bottom - calc.top;
        // Centres the rectangle on the measured text with two pixels to spare at each side: with
        // tr from 3 to 73 and text 30 wide, it runs from 21 to 55. The intersection keeps a long
        // caption's rectangle inside the face.
        RECT f{(tr.left + tr.right - w) / 2 - 2, (tr.top + tr.bottom - hgt) / 2,
               (tr.left + tr.right + w) / 2 + 2, (tr.top + tr.bottom + hgt) / 2};
        IntersectRect(&f, &f, &r);
        DrawFocusRect(hdc, &f);
    }
}

void PaintCheckOrRadio(HWND h, HDC hdc, const RECT& rc, ButtonState& st, DWORD t, DWORD style) {
    // The parent may choose the background here, so this comes before the text colour is set
    // below.
    HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_BTN);
    FillRect(hdc, &rc, bg);
    SelectObject(hdc, FontOf(st.font));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    const int box = 12;
    bool left = (style & BS_LEFTTEXT) != 0;
    // With BS_LEFTTEXT the box sits at the right edge, one pixel in, and the text takes the space
    // to its left.
    int bx = left ? rc.right - box - 1 : rc.left;
    // Centres the box vertically: a 20-pixel-high button puts the 12-pixel box at 4.
    int by = (rc.top + rc.bottom - box) / 2;
    RECT b{bx, by, bx + box, by + box};
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    if (IsRadio(t)) {
        HPEN pen = CreatePen(PS_SOLID, 1, frame);
        HPEN oldPen = SelectObject(hdc, pen);
        HBRUSH white = GetSysColorBrush(COLOR_WINDOW);
        HBRUSH oldBrush = SelectObject(hdc, white);
        Ellipse(hdc, b.left, b.top, b.right, b.bottom);
        if (st.check) {
            HBRUSH dot = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
            SelectObject(hdc, dot);
            Ellipse(hdc, b.left + 3, b.top + 3, b.right - 3, b.bottom - 3);
            // The dot brush has to be out of the DC before it is deleted, so the white one is put
            // back first.
            SelectObject(hdc, white);
            DeleteObject(dot);
        }
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
    } else {
        // The indeterminate state differs by colour only: a button-face fill and a shadow-coloured
        // cross.
        FillSolid(hdc, b, st.check == 2 ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
        Frame(hdc, b, frame);
        // A second frame inside the first thickens the border while the box is held down.
        if (st.pushed) Frame(hdc, RECT{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, frame);
        if (st.check) {
            COLORREF x =
                st.check == 2 ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOWTEXT);
            // Draws both diagonals inside the frame: i runs from 1 to 10 in the 12-pixel box, so
            // the border pixels at 0 and 11 are not touched.
            for (int i = 1; i < box - 1; ++i) {
                SetPixel(hdc, b.left + i, b.top + i, x);
                SetPixel(hdc, b.right - 1 - i, b.top + i, x);
            }
        }
    }
    std::string text = TextOf(h);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc,
                 IsWindowEnabled(h) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    RECT tr = left ? RECT{rc.left, rc.top, bx - 4, rc.bottom}
                   : RECT{bx + box + 4, rc.top, rc.right, rc.bottom};
    DrawText(hdc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // Without a caption there is nothing to put the rectangle round, so focus is not shown.
    if (st.focus && !text.empty()) {
        RECT calc{0, 0, 0, 0};
        DrawText(hdc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        int hgt = calc.bottom - calc.top;
        RECT f{tr.left - 1, (tr.top + tr.bottom - hgt) / 2 - 1, tr.left + calc.right + 1,
               (tr.top + tr.bottom + hgt) / 2 + 1};
        IntersectRect(&f, &f, &rc);
        DrawFocusRect(hdc, &f);
    }
}

void PaintGroup(HWND h, HDC hdc, const RECT& rc, ButtonState& st) {
    HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_BTN);
    SelectObject(hdc, FontOf(st.font));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    // The top line runs through the middle of the caption: a 16-pixel font puts it 8 pixels down.
    // The interior is not filled, so what lies inside the group stays as it is.
    RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
    Frame(hdc, frame, GetSysColor(COLOR_WINDOWFRAME));
    std::string text = TextOf(h);
    if (text.empty()) return;
    RECT calc{0, 0, 0, 0};
    DrawText(hdc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    // This strip of background breaks the frame line behind the caption. It is two pixels wider
    // than the text, and the shift by one below leaves a pixel free on either side.
    RECT tr{rc.left + 8, rc.top, rc.left + 10 + calc.right, rc.top + tm.tmHeight};
    FillRect(hdc, &tr, bg);
    tr.left += 1;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    DrawText(hdc, text.c_str(), -1, &tr, DT_LEFT | DT_SINGLELINE);
}

// The parent does all the drawing, within the SendMessage call, so the structure can live on the
// stack. Without a parent nothing is drawn.
void PaintOwnerDraw(HWND h, HDC hdc, const RECT& rc, ButtonState& st, UINT action) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    dis.itemAction = action;
    dis.itemState = static_cast<UINT>((st.pushed ? ODS_SELECTED : 0) | (st.focus ? ODS_FOCUS : 0) |
                                      (IsWindowEnabled(h) ? 0 : ODS_DISABLED));
    dis.hwndItem = h;
    dis.hDC = hdc;
    dis.rcItem = rc;
    HWND parent = GetParent(h);
    if (parent) SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), &dis);
}

// The type picks the painter; a type that is not owner-drawn, a group box or a push button ends in
// PaintCheckOrRadio, which draws a check box unless it is a radio type.
void Paint(HWND h, HDC hdc, ButtonState& st, UINT action = ODA_DRAWENTIRE) {
    RECT rc;
    GetClientRect(h, &rc);
    DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    DWORD t = style & BS_TYPEMASK;
    if (t == BS_OWNERDRAW)
        PaintOwnerDraw(h, hdc, rc, st, action);
    else if (t == BS_GROUPBOX)
        PaintGroup(h, hdc, rc, st);
    else if (IsPush(t))
        PaintPush(h, hdc, rc, st, t);
    else
        PaintCheckOrRadio(h, hdc, rc, st, t, style);
}

// No erase is asked for, as WM_ERASEBKGND does nothing here and the painters put down their own
// background.
void Redraw(HWND h) {
    InvalidateRect(h, nullptr, FALSE);
}

// An automatic radio button's click: it is checked and the other radio buttons of its group
// (from the WS_GROUP sibling before it to the next one) are cleared.
void CheckInGroup(HWND h) {
    HWND parent = GetParent(h);
    HWND first = h;
    // Walks back to the start of the group, or to the first sibling if none has WS_GROUP. With A
    // (WS_GROUP), B, C, D (WS_GROUP) and a click on C, it stops at A; the loop below clears A and
    // B and ends at D.
    while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
        // The first window is exempt because it usually carries the WS_GROUP that would otherwise
        // end the loop at once.
        if (c != first && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
        // Without a parent the siblings are unrelated top-level windows, so they are left alone.
        if (c == h || !parent) continue;
        // The dialog code is asked first because BM_SETCHECK is a WM_USER number that other
        // classes use for something else; to a combo box the same value is CB_LIMITTEXT.
        if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessage(c, BM_SETCHECK, 0, 0);
    }
    SendMessage(h, BM_SETCHECK, 1, 0);
}

// The new check is in place before the parent is notified, so a handler that reads BM_GETCHECK
// sees the result of the click. Types without automatic behaviour only notify.
void Click(HWND h) {
    DWORD t = Type(h);
    ButtonState* st = Table().Get(h);
    if (!st) return;
    switch (t) {
        case BS_AUTOCHECKBOX:
            SendMessage(h, BM_SETCHECK, st->check ? 0 : 1, 0);
            break;
        case BS_AUTO3STATE:
            // Cycles 0, 1, 2 and back to 0.
            SendMessage(h, BM_SETCHECK, (st->check + 1) % 3, 0);
            break;
        case BS_AUTORADIOBUTTON:
            CheckInGroup(h);
            break;
        default:
            break;
    }
    Notify(h, BN_CLICKED);
}

// Does nothing when the state is unchanged, so mouse moves and key repeats cause no repainting.
void SetPushed(HWND h, ButtonState& st, bool pushed) {
    if (st.pushed == pushed) return;
    st.pushed = pushed;
    Redraw(h);
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ButtonState* st = Table().Get(h);
    switch (msg) {
        // Creation and destruction are handled before the null test below, since the record does
        // not exist until WM_NCCREATE has been through here.
        case WM_NCCREATE:
            Table().Create(h);
            return DefWindowProc(h, msg, wParam, lParam);
        case WM_NCDESTROY:
            Table().Erase(h);
            return DefWindowProc(h, msg, wParam, lParam);
    }
    if (!st) return DefWindowProc(h, msg, wParam, lParam);
    DWORD t = Type(h);
    switch (msg) {
        case WM_GETDLGCODE:
            // CheckInGroup relies on the DLGC_RADIOBUTTON bit given here to find the members of a
            // group.
            if (t == BS_GROUPBOX) return DLGC_STATIC;
            if (IsRadio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (IsPush(t)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            return DLGC_BUTTON;
        case WM_NCHITTEST:
            // Lets the mouse reach the windows that a group box surrounds.
            if (t == BS_GROUPBOX) return HTTRANSPARENT;
            return DefWindowProc(h, msg, wParam, lParam);
        case WM_SETFONT:
            st->font = HandleFromWord<HFONT>(static_cast<WORD>(wParam));
            if (lParam) Redraw(h);
            return 0;
        case WM_GETFONT:
            return WordFromHandle(st->font);
        case WM_SETTEXT: {
            LRESULT r = DefWindowProc(h, msg, wParam, lParam);
            Redraw(h);
            return r;
        }
        case WM_ENABLE:
            Redraw(h);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            Paint(h, hdc, *st);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_SETFOCUS:
            st->focus = true;
            Redraw(h);
            return 0;
        case WM_KILLFOCUS:
            st->focus = false;
            // Losing the focus cancels a press in progress: the capture is given up and no click
            // follows, even when the mouse or the space bar is released later.
            if (st->tracking) {
                st->tracking = false;
                ReleaseCapture();
            }
            st->spaceDown = false;
            SetPushed(h, *st, false);
            return 0;
        // The class has CS_DBLCLKS, so the second press of a fast pair arrives as a double click;
        // treating it as a press keeps it from being lost.
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONDOWN:
            if (t == BS_GROUPBOX) return 0;
            // Focus moves before the capture is taken, because a button that loses the focus while
            // tracking calls ReleaseCapture, which would undo a capture set earlier.
            SetFocus(h);
            SetCapture(h);
            st->tracking = true;
            SetPushed(h, *st, true);
            return 0;
        case WM_MOUSEMOVE:
            if (st->tracking) {
                RECT rc;
                GetClientRect(h, &rc);
                // With the capture held the mouse can be left of or above the button, so the words
                // are read as signed: 0xFFFB is -5, not 65531.
                POINT pt{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                         static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
                SetPushed(h, *st, PtInRect(&rc, pt) != 0);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!st->tracking) return 0;
            st->tracking = false;
            ReleaseCapture();
            RECT rc;
            GetClientRect(h, &rc);
            POINT pt{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                     static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
            SetPushed(h, *st, false);
            // The click comes last because the parent's handler may destroy the button, and st
            // with it.
            if (PtInRect(&rc, pt)) Click(h);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && t != BS_GROUPBOX) {
                st->spaceDown = true;
                SetPushed(h, *st, true);
            }
            return 0;
        case WM_KEYUP:
            // A release counts only if this button saw the press and kept the focus since.
            if (wParam == VK_SPACE && st->spaceDown) {
                st->spaceDown = false;
                SetPushed(h, *st, false);
                Click(h);
            }
            return 0;
        case BM_GETCHECK:
            return st->check;
        case BM_SETCHECK: {
            WORD v = static_cast<WORD>(wParam);
            // Three-state types limit the value to 2, so 5 becomes 2; the others make any nonzero
            // value 1.
            if (t == BS_3STATE || t == BS_AUTO3STATE)
                v = v > 2 ? 2 : v;
            else
                v = v ? 1 : 0;
            if (!IsCheck(t) && !IsRadio(t)) return 0;
            if (st->check != v) {
                st->check = v;
                Redraw(h);
            }
            // A checked radio button is reached by Tab; the others of its group are not.
            if (IsRadio(t)) {
                LONG style = GetWindowLong(h, GWL_STYLE);
                SetWindowLong(h, GWL_STYLE, v ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
            }
            return 0;
        }
        case BM_GETSTATE:
            // The check value fills the low two bits: checked, pushed and focused together give 1
            // + 4 + 8 = 13.
            return st->check | (st->pushed ? BST_PUSHED : 0) | (st->focus ? BST_FOCUS : 0);
        case BM_SETSTATE:
            SetPushed(h, *st, wParam != 0);
            return 0;
        // Replaces the type bits only; other style bits such as BS_LEFTTEXT and WS_TABSTOP stay.
        case BM_SETSTYLE: {
            LONG style = GetWindowLong(h, GWL_STYLE);
            SetWindowLong(h, GWL_STYLE,
                          (style & ~static_cast<LONG>(BS_TYPEMASK)) |
                              static_cast<LONG>(wParam & BS_TYPEMASK));
            if (lParam) Redraw(h);
            return 0;
        }
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is what makes the system send the WM_LBUTTONDBLCLK that ButtonProc treats as a press.
void RegisterButtonClass() {
    RegisterLayerClass("BUTTON", ButtonProc, CS_DBLCLKS);
}
