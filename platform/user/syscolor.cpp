// SetSysColors (see window.h): the GDI's colours change, then every top-level window of the
// process is told (WM_SYSCOLORCHANGE) and repainted with its children.
#include <algorithm>
#include <vector>

#include "platform/user/window_internal.h"

namespace {

BOOL InvalidateChild(HWND child, LPARAM) {
    InvalidateRect(child, nullptr, TRUE);
    return TRUE;
}

}  // namespace

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colours) {
    if (count < 0 || (count && (!indexes || !colours))) return FALSE;
    SetSysColorValues(count, indexes, colours);
    using namespace user_internal;
    std::vector<WORD> tops;
    for (const auto& [h, w] : S().windows)
        if (w->parent == S().desktop && h != S().desktop) tops.push_back(h);
    std::sort(tops.begin(), tops.end());
    for (WORD h : tops) {
        HWND hwnd = HwndFromWord(h);
        if (!IsWindow(hwnd)) continue;
        SendMessage(hwnd, WM_SYSCOLORCHANGE, 0, 0);
        if (!IsWindow(hwnd)) continue;
        InvalidateRect(hwnd, nullptr, TRUE);
        EnumChildWindows(hwnd, InvalidateChild, 0);
    }
    return TRUE;
}
