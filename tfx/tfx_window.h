// Window-geometry helpers of the foundation library: a window's rectangle in its parent's client
// coordinates, and centring a window on the screen.
#pragma once

#include "platform/afx/afx_wnd.h"

// The window's rectangle in screen coordinates, converted into the parent's client coordinates
// when it has a parent.
void TfxGetWindowRectInParent(HWND hwnd, RECT* rect);
void TfxGetChildRect(CWnd* wnd, RECT* rect);
// Moves the window (no size or Z-order change) to the centre of the screen as the display's
// information context gives it; nothing happens when that context cannot be made.
void TfxCentreWindow(CWnd* wnd);
