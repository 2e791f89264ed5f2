// Cursors and the computer-based-training hook. The stock cursors (IDC_ARROW, IDC_WAIT ...) and
// CURSOR resources are handles without images until a display driver shows them; the cursor in
// force is what SetCursor last set. Before each mouse message taken from the queue the window
// under the mouse (unless the mouse is captured) gets WM_SETCURSOR with the hit-test code and the
// mouse message; DefWindowProc offers it to the parent first, then sets the class cursor over the
// client area and the arrow elsewhere. The WH_CBT hook is asked before a window is created,
// destroyed, activated or given the focus; an answer other than 0 prevents it.
#pragma once

#include "platform/user/window.h"

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)

// A stock cursor with a null instance, a CURSOR resource of inst otherwise; null when none. The
// same cursor gives the same handle.
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);  // the previous one
HCURSOR GetCursor();
int ShowCursor(BOOL show);  // the display count after the change

#define WH_CBT 5
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9

// HCBT_CREATEWND: wParam the new window, lParam this structure (before WM_NCCREATE).
struct CBT_CREATEWND {
    CREATESTRUCT* lpcs;
    HWND hwndInsertAfter;
};
// HCBT_ACTIVATE: wParam the window to be activated, lParam this structure.
struct CBTACTIVATESTRUCT {
    BOOL fMouse;
    HWND hWndActive;
};
// HCBT_DESTROYWND: wParam the window. HCBT_SETFOCUS: wParam the window to get the focus, lParam
// the one losing it.
