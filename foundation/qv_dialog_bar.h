// The program's dialog-bar base: a dialog bar with the variable-pitch ANSI font, sized to its
// template's width and height in the dialog's base units.
#pragma once

#include "platform/afx/afx_bars.h"

class CQvDialogBar : public CDialogBar {
public:
    CQvDialogBar() = default;

    // The framework's creation (FALSE on failure), the font, then the template's size without
    // moving the bar; a template that cannot be read leaves the size as created.
    BOOL Create(CWnd* parent, UINT templateId, DWORD style, UINT id);
};
