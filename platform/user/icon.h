// Icons: the stock icons (drawn as simple shapes in the classic colours) and ICON resources (the
// .ico file the resource script names, its 32x32 image or the nearest), drawn with their
// transparent parts left as they were. A loaded icon lives until DestroyIcon or the end of the
// program; loading the same icon again gives the same handle.
#pragma once

#include "platform/user/window.h"

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// A stock icon with a null instance; an ICON resource of inst otherwise. Null when none.
HICON LoadIcon(HINSTANCE inst, LPCSTR name);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// FALSE for a stock icon or a handle that is no icon.
BOOL DestroyIcon(HICON icon);
// The icon a message box of this style shows (MB_ICONHAND ...), null for none.
HICON MessageBoxIcon(UINT type);
