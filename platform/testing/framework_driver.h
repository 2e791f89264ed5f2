// Driving the application framework (platform/afx) in tests: its message loop until nothing is
// left, and clicks on the framework's own controls (a sheet's tab, a tool-bar button) as the mouse
// makes them, pressed and released at the item's centre.
#pragma once

#include "platform/core/wintypes.h"

namespace qvtest {

// Runs the framework's loop as CWinApp::Run does (each message pre-translated, translated and
// dispatched; the idle passes whenever the queue is empty) until the queue stays empty after the
// idle passes. Never waits: timers not yet due stay, and a WM_QUIT is left in the queue (and ends
// the run). Without an application object the messages are only dispatched.
void RunUntilIdle();

// The tab of page index of a property sheet (its tab row, child AFX_IDC_TAB_CONTROL).
void ClickSheetTab(HWND sheet, int index);
// The button of command id of a tool bar (a window of a CToolBar).
void ClickToolBarButton(HWND bar, UINT id);

}  // namespace qvtest
