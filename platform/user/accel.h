// Accelerator tables: loaded from an ACCELERATORS template, and the translation of a key message
// into WM_COMMAND (1 in the high word of lParam) for the window, as Windows does it: when the
// command is an item of the window's menu, WM_INITMENU comes first and a grayed or disabled item
// sends no command.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/user/window.h"

QV_DECLARE_HANDLE(HACCEL)

HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR nameOrId);  // null when there is no such table
// TRUE when msg (WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR or WM_SYSCHAR) matched an entry: the message
// was handled and must not be dispatched.
int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg);
