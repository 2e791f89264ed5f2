// Drawing and notification helpers of the standard controls.
#include "platform/user/dialog_draw.h"

#include <utility>

#include "platform/core/codepage.h"
#include "platform/user/window_internal.h"

namespace controls {

// Draws the simple shapes of the standard controls and carries their messages to the parent.
// Lines, frames and bevels all come down to FillSolid, which makes a brush and deletes it again on
// each call. Notify and ControlColor use SendMessage, so the parent has answered before the
// control goes on.
void Notify(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                MAKELPARAM(WordFromHwnd(hwnd), code));
}

HBRUSH ControlColor(HWND hwnd, HDC hdc, WORD kind) {
    HWND parent = GetParent(hwnd);
    LRESULT r = parent ? SendMessage(parent, WM_CTLCOLOR, WordFromHandle(hdc),
                                     MAKELPARAM(WordFromHwnd(hwnd), kind))
                       : DefWindowProc(hwnd, WM_CTLCOLOR, WordFromHandle(hdc),
                                       MAKELPARAM(WordFromHwnd(hwnd), kind));
    // Only the low word of the answer is a brush handle; 0 falls back to the window colour.
    HBRUSH brush = HandleFromWord<HBRUSH>(static_cast<WORD>(r));
    return brush ? brush : GetSysColorBrush(COLOR_WINDOW);
}

HFONT FontOf(HFONT set) {
    if (set) return set;
    return HandleFromWord<HFONT>(WordFromHandle(GetStockObject(SYSTEM_FONT)));
}

void FillSolid(HDC hdc, const RECT& r, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

void HLine(HDC hdc, int x1, int x2, int y, COLORREF color) {
    // FillRect leaves out the right and bottom edges, so this is one row and x2 itself stays
    // unpainted.
    RECT r{x1, y, x2, y + 1};
    FillSolid(hdc, r, color);
}

void VLine(HDC hdc, int x, int y1, int y2, COLORREF color) {
    RECT r{x, y1, x + 1, y2};
    FillSolid(hdc, r, color);
}

void Frame(HDC hdc, const RECT& r, COLORREF color) {
    HLine(hdc, r.left, r.right, r.top, color);
    HLine(hdc, r.left, r.right, r.bottom - 1, color);
    VLine(hdc, r.left, r.top, r.bottom, color);
    VLine(hdc, r.right - 1, r.top, r.bottom, color);
}

void Bevel(HDC hdc, const RECT& r, int depth, bool sunken) {
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    if (sunken) std::swap(light, dark);
    for (int i = 0; i < depth; ++i) {
        // The light lines stop a pixel short, leaving two corners to the dark ones: in a rect from
        // 0 to 10 the top line covers 0 to 8 and the dark right side sits at 9.
        HLine(hdc, r.left + i, r.right - i - 1, r.top + i, light);
        VLine(hdc, r.left + i, r.top + i, r.bottom - i - 1, light);
        HLine(hdc, r.left + i, r.right - i, r.bottom - i - 1, dark);
        VLine(hdc, r.right - i - 1, r.top + i, r.bottom - i, dark);
    }
}

void RegisterLayerClass(LPCSTR name, WNDPROC proc, UINT style, int windowExtra) {
    WNDCLASS wc{};
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = windowExtra;
    wc.lpszClassName = name;
    if (!RegisterClass(&wc)) return;
    // The flag goes on the registered entry, found by name without regard to case.
    for (auto& c : user_internal::S().classes)
        if (AnsiEqualNoCase(c->name, name)) c->system = true;
}

}  // namespace controls
