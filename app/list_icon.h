// The icons beside the items of the program's lists (node lists, the project file list): a 16 x 16
// bitmap resource of the program drawn 16 wide and 12 high with its RGB(128, 0, 128) pixels shown
// as the window colour, and the list item's colours and font.
#pragma once

#include "platform/gdi/gdi.h"

// Draws bitmap resource id at (x, y) of hdc, transparent where it is RGB(128, 0, 128).
void DrawListIcon(HDC hdc, WORD bitmapId, int x, int y);
// The stock ANSI_VAR_FONT the lists draw their items in.
HFONT ListItemFont();
