// Window-geometry helpers (see tfx_window.h).
#include "tfx/tfx_window.h"

#include "platform/gdi/gdi.h"

// Works out window positions from screen rectangles, converting both corners separately for a
// parent and leaving screen coordinates where there is none.
void TfxGetWindowRectInParent(HWND hwnd, RECT* rect) {
    GetWindowRect(hwnd, rect);
    HWND parent = GetParent(hwnd);
    if (parent) {
        POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
        ScreenToClient(parent, &a);
        ScreenToClient(parent, &b);
        *rect = {a.x, a.y, b.x, b.y};
    }
}

void TfxGetChildRect(CWnd* wnd, RECT* rect) {
    TfxGetWindowRectInParent(wnd->GetSafeHwnd(), rect);
}

void TfxCentreWindow(CWnd* wnd) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (!ic) return;
    int screenWidth = GetDeviceCaps(ic, HORZRES);
    int screenHeight = GetDeviceCaps(ic, VERTRES);
    DeleteDC(ic);
    RECT r;
    wnd->GetWindowRect(&r);
    int width = r.right - r.left, height = r.bottom - r.top;
    // A 400 by 300 window on a 1024 by 768 screen goes to (312, 234). The zero sizes are ignored
    // because of SWP_NOSIZE.
    wnd->SetWindowPos(nullptr, (screenWidth - width) / 2, (screenHeight - height) / 2, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
