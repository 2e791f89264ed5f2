// The raised tool bar and status bar of the main frame (see raised_bars.h).
#include "app/raised_bars.h"

#include "platform/gdi/gdi.h"

// Paints a bar's usual contents and then lays a border over its edges. Each bar class routes
// WM_PAINT through its message map to a handler that runs the inherited painting first, since that
// could otherwise cover the border. The border is worked out from the client size at each paint,
// so no state is kept.
void DrawRaisedBorder(HWND window) {
    RECT client;
    ::GetClientRect(window, &client);
    // An empty client area leaves before the DC and the brushes exist, so there is nothing to
    // release.
    if (client.right <= 0 || client.bottom <= 0) return;
    HDC dc = ::GetDC(window);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    const RECT left{0, 0, 1, client.bottom}, top{0, 0, client.right, 1};
    const RECT bottom{0, client.bottom - 1, client.right, client.bottom};
    const RECT right{client.right - 1, 0, client.right, client.bottom};
    FillRect(dc, &left, white);
    FillRect(dc, &top, white);
    // Filled after the white strips, the shadow takes the shared corners: in a 100 by 20 client
    // area, pixels (0, 19) and (99, 0) end up in the shadow colour.
    FillRect(dc, &bottom, shadow);
    FillRect(dc, &right, shadow);
    DeleteObject(white);
    DeleteObject(shadow);
    ::ReleaseDC(window, dc);
}

const MessageMap& CRaisedToolBar::GetMessageMap() const {
    static const MessageMap map(CToolBarEx::GetMessageMap(),
                                {
                                    OnMessage(WM_PAINT, &CRaisedToolBar::OnRaisedPaint),
                                });
    return map;
}

void CRaisedToolBar::OnRaisedPaint() {
    OnPaint();
    DrawRaisedBorder(m_hWnd);
}

const MessageMap& CRaisedStatBar::GetMessageMap() const {
    static const MessageMap map(CStatusBar::GetMessageMap(),
                                {
                                    OnMessage(WM_PAINT, &CRaisedStatBar::OnRaisedPaint),
                                });
    return map;
}

void CRaisedStatBar::OnRaisedPaint() {
    OnPaint();
    DrawRaisedBorder(m_hWnd);
}
