// The link windows' icons and lines: which 16 x 16 bitmap stands for a node's flags or a hotword's
// link type, an icon drawn with its RGB(128, 0, 128) background shown as the window colour, and
// one line of an owner-drawn list (the Link Browser's links list, the Reference Editor's list):
// the text and icon in the ANSI variable font, highlighted when selected, with a focus frame.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/dialog_common.h"

// By the node's flags, the first that applies: video 184, MIDI 185, sound 186, index 183,
// picture 199, else 192.
WORD LinkNodeBitmap(WORD flags);
// By the hotword's link type: jump 197, popup 196, macro 194, reference 195, floating 200,
// web 201, flip and any other 198.
WORD LinkTypeBitmap(LONG type);

// The bitmap resource drawn 16 wide and 12 high at (x, y), its background colour left out.
void DrawLinkIcon(HDC dc, int x, int y, WORD bitmapId);
// A list line: the icon at indent + 2 one pixel below the line's top, the text at indent + 20.
// An empty list (no item) draws a blank line and the focus frame.
void DrawLinkLine(const DRAWITEMSTRUCT& item, const std::string& text, WORD bitmapId, int indent);
// The lists' line height: the letter A's height in the ANSI variable font plus 1, at least 14.
int LinkLineHeight(HWND window);
