// The frame base (see frame_ex.h).
#include "foundation/frame_ex.h"

#include <string>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_ids.h"

// Cuts the tip off a command string before the status bar shows it: "Open a file\nOpen" becomes
// "Open a file".
const MessageMap& CFrameWndEx::GetMessageMap() const {
    static const MessageMap map(
        CFrameWnd::GetMessageMap(),
        {
            OnMessage(WM_SETMESSAGESTRING, &CFrameWndEx::OnSetMessageString),
        });
    return map;
}

LRESULT CFrameWndEx::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    if (wParam != 0) {
        std::string text = AfxLoadString(wParam);
        std::size_t lineFeed = text.find('\n');
        if (lineFeed != std::string::npos) {
            text.resize(lineFeed);
            // Id 0 makes the base take the text from lParam; the local string stays alive until
            // that call returns.
            CFrameWnd::OnSetMessageString(0, LParamOf(text.c_str()));
            return TRUE;
        }
    }
    return CFrameWnd::OnSetMessageString(wParam, lParam);
}
