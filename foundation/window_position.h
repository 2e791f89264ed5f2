// Saved window positions and the dialog font. Every dialog, sheet and page of the program keeps
// its screen position (and, for some, its size) under its key in section "Dialog Positions" of
// the program INI: key + "Left", "Top", and with the size "Width" and "Height", in screen pixels.
// A position is pulled back onto the screen when it would leave it; a window without saved
// entries is centred. Windows that are no dialogs use these too.
#pragma once

#include "platform/afx/afx_wnd.h"

// Moves (and with keepSize sizes) the window to its saved place without activating it or
// changing its Z order. FALSE, with nothing moved, when the screen's size cannot be read.
BOOL RestoreWindowPosition(CWnd* window, LPCSTR key, BOOL keepSize);
// Writes the window's screen rectangle; FALSE at the first write that fails.
BOOL SaveWindowPosition(CWnd* window, LPCSTR key, BOOL keepSize);
// Gives the window and each of its direct children the stock variable-pitch ANSI font.
void SetDialogFont(CWnd* window);
