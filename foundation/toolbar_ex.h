// The extended tool bar: the framework's tool bar with tool tips. While the mouse rests over a
// button, or over a child control placed on the bar, the bubble (bubble.h) shows the command's
// tip, the part of its string resource after the line feed, and the owner frame's status bar its
// prompt. Tracking starts with the first mouse move over a bar inside the active window, holding
// the mouse capture, and ends when the mouse leaves the bars, a key is pressed (a keyboard hook
// for the program's task, installed while any extended bar lives), a button is clicked or the
// mode is cancelled. The tracking state is shared by every bar, since only one can hold the
// capture; moving straight from one bar to another keeps the tips coming without the delay.
#pragma once

#include "platform/afx/afx_bars.h"

class CToolBarEx : public CToolBar {
public:
    CToolBarEx();
    ~CToolBarEx() override;

    // The framework's creation, then the bubble's window when it has none. FALSE when either
    // fails.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT id = AFX_IDW_TOOLBAR);

    // Sees the messages of the bar's child windows before they are dispatched; never consumes
    // them.
    void TrackMouse(MSG* msg);
    BOOL PreTranslateMessage(MSG* msg) override;
    const MessageMap& GetMessageMap() const override;

protected:
    LRESULT OnMouseMoveEx(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDownEx(WPARAM wParam, LPARAM lParam);
    void OnCancelModeEx();

private:
    // The tip of the current button (by mouse) or of the current child control.
    void ShowTipFor(BOOL byMouse);
    // Whether the bar lies inside the active window.
    BOOL InActiveWindow() const;
    // Whether the keyboard focus is on a window inside the bar.
    BOOL FocusInBar() const;
};
