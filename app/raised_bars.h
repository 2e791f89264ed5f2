// The main frame's bars: the extended tool bar and the framework's status bar, each drawn as the
// bar draws itself and then given a one-pixel raised border inside its client area (white along
// the left and top edges, the button shadow along the bottom and right).
#pragma once

#include "foundation/toolbar_ex.h"
#include "platform/afx/afx_bars.h"

class CRaisedToolBar : public CToolBarEx {
public:
    const MessageMap& GetMessageMap() const override;

private:
    void OnRaisedPaint();
};

class CRaisedStatBar : public CStatusBar {
public:
    const MessageMap& GetMessageMap() const override;

private:
    void OnRaisedPaint();
};

// The raised border inside the window's client area.
void DrawRaisedBorder(HWND window);
