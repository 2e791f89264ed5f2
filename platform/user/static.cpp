// The STATIC class. Text statics ask the parent for their colours (WM_CTLCOLOR, CTLCOLOR_STATIC)
// and draw an ampersand as the underline of the next character unless SS_NOPREFIX; rectangles and
// frames use the window-frame (black), desktop-background (grey) and window (white) colours. An
// icon static loads the icon its text names ("#id" or a name) from its instance when created,
// takes the icon's size, and draws it over the parent's static background.
#include "platform/user/static.h"

#include <string>

#include "platform/user/dialog_draw.h"
#include "platform/user/icon.h"

namespace {

using namespace controls;

// Paints labels, shapes and icons according to the type bits in the window style, which are read
// again at each paint. Only the font and icon are kept here, in a record made at WM_NCCREATE and
// dropped at WM_NCDESTROY; the text stays with the window and is fetched when drawn. Messages that
// change the text, icon or enabled state just invalidate the window, and Paint then draws from the
// current state.
struct StaticState {
    HFONT font = nullptr;
    HICON icon = nullptr;
};

StateTable<StaticState>& Table() {
    static StateTable<StaticState> t;
    return t;
}

COLORREF ShapeColor(DWORD type) {
    switch (type) {
        case SS_BLACKRECT:
        case SS_BLACKFRAME:
            return GetSysColor(COLOR_WINDOWFRAME);
        case SS_GRAYRECT:
        case SS_GRAYFRAME:
            return GetSysColor(COLOR_BACKGROUND);
        // Reached by the white rectangle and frame, the remaining types Paint passes in.
        default:
            return GetSysColor(COLOR_WINDOW);
    }
}

// Shapes, icons and user items return from the first switch; what falls through is text, whose
// alignment and wrapping the second switch chooses.
void Paint(HWND h, HDC hdc, StaticState& st) {
    RECT rc;
    GetClientRect(h, &rc);
    DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    DWORD type = style & SS_TYPEMASK;
    switch (type) {
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
            FillSolid(hdc, rc, ShapeColor(type));
            return;
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
            Frame(hdc, rc, ShapeColor(type));
            return;
        case SS_ICON: {
            // The background is filled before the icon, so the icon's transparent parts show the
            // parent's colour.
            FillRect(hdc, &rc, ControlColor(h, hdc, CTLCOLOR_STATIC));
            if (st.icon) DrawIcon(hdc, 0, 0, st.icon);
            return;
        }
        // Nothing is drawn for this type, not even a background.
        case SS_USERITEM:
            return;
        default:
            break;
    }
    HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_STATIC);
    FillRect(hdc, &rc, bg);
    // One extra byte holds the terminator GetWindowText writes, and the resize then trims to the
    // count it returns: "OK" needs 3 bytes and ends as 2. Empty text still has a valid buffer.
    std::string text(static_cast<std::size_t>(GetWindowTextLength(h)) + 1, '\0');
    text.resize(
        static_cast<std::size_t>(GetWindowText(h, text.data(), static_cast<int>(text.size()))));
    SelectObject(hdc, FontOf(st.font));
    SetBkMode(hdc, TRANSPARENT);
    // Must follow ControlColor, where the parent may set its own text colour on the DC; grey then
    // wins for a disabled control.
    if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    UINT fmt = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    switch (type) {
        case SS_CENTER:
            fmt |= DT_CENTER | DT_WORDBREAK;
            break;
        case SS_RIGHT:
            fmt |= DT_RIGHT | DT_WORDBREAK;
            break;
        // One line only: line breaks in the text don't start a new one.
        case SS_SIMPLE:
            fmt |= DT_SINGLELINE;
            break;
        // Without DT_WORDBREAK, lines end only at the breaks in the text, and long ones are
        // clipped.
        case SS_LEFTNOWORDWRAP:
            break;
        // SS_LEFT and any type not listed wrap at words, left-aligned.
        default:
            fmt |= DT_WORDBREAK;
            break;
    }
    DrawText(hdc, text.c_str(), -1, &rc, fmt);
}

LRESULT StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            Table().Create(h);
            return DefWindowProc(h, msg, wParam, lParam);
        case WM_NCDESTROY:
            Table().Erase(h);
            return DefWindowProc(h, msg, wParam, lParam);
    }
    StaticState* st = Table().Get(h);
    if (!st) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_NCHITTEST:
            // Lets the mouse fall through to the window beneath, so a label never takes clicks
            // meant for what it covers or for its parent.
            return HTTRANSPARENT;
        case WM_SETFONT:
            st->font = HandleFromWord<HFONT>(static_cast<WORD>(wParam));
            // No erase is needed, since Paint refills the background of a text static.
            if (lParam) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return WordFromHandle(st->font);
        case WM_CREATE: {
            auto* cs = LParamToPtr<CREATESTRUCT>(lParam);
            if (!cs || (GetWindowLong(h, GWL_STYLE) & SS_TYPEMASK) != SS_ICON || !cs->lpszName)
                return 0;
            LPCSTR name = cs->lpszName;
            // The resource-number test must come first: such a name is an integer in pointer form
            // and can't be dereferenced. An empty name leaves the static without an icon until
            // STM_SETICON.
            if (!IS_INTRESOURCE(name) && !*name) return 0;
            st->icon = LoadIcon(cs->hInstance, name);
            // Tried only when an instance was given; with a null one the first call already asked
            // for a stock icon.
            if (!st->icon && cs->hInstance)
                st->icon = LoadIcon(nullptr, name);  // a stock icon by number
            // Only the size changes: position, stacking order and activation stay as they were.
            // When no icon loads, the size given at creation stays.
            if (st->icon)
                SetWindowPos(h, nullptr, 0, 0, GetSystemMetrics(SM_CXICON),
                             GetSystemMetrics(SM_CYICON),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SETTEXT: {
            // The default procedure stores the new text first, so the repaint that follows fetches
            // it.
            LRESULT r = DefWindowProc(h, msg, wParam, lParam);
            InvalidateRect(h, nullptr, FALSE);
            return r;
        }
        // Paint picks grey text from the enabled state, so a change has to trigger a repaint.
        case WM_ENABLE:
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        // Hands the previous icon back to the caller and destroys nothing. Unlike WM_CREATE, it
        // leaves the control's size alone.
        case STM_SETICON: {
            HICON old = st->icon;
            st->icon = HandleFromWord<HICON>(static_cast<WORD>(wParam));
            InvalidateRect(h, nullptr, TRUE);
            return WordFromHandle(old);
        }
        case STM_GETICON:
            return WordFromHandle(st->icon);
        case WM_ERASEBKGND:
            // Paint does its own filling for the types that have a background, so the default
            // erase is skipped.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            Paint(h, hdc, *st);
            EndPaint(h, &ps);
            return 0;
        }
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterStaticClass() {
    RegisterLayerClass("STATIC", StaticProc, 0);
}
