// One line of the link windows' owner-drawn lists (the Link Browser's links list, the Reference
// Editor's list): the text and icon (as the node lists draw it) in the ANSI variable font,
// highlighted when selected, with a focus frame.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/dialog_common.h"

// A list line: the icon at indent + 2 one pixel below the line's top, the text at indent + 20.
// An empty list (no item) draws a blank line and the focus frame.
void DrawLinkLine(const DRAWITEMSTRUCT& item, const std::string& text, WORD bitmapId, int indent);
// The lists' line height: the letter A's height in the ANSI variable font plus 1, at least 14.
int LinkLineHeight(HWND window);
