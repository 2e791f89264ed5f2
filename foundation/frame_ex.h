// The frame base of the program's frames with tool tips: command strings hold the status prompt,
// a line feed and the tip, and the status bar shows only the prompt.
#pragma once

#include "platform/afx/afx_frame.h"

class CFrameWndEx : public CFrameWnd {
public:
    const MessageMap& GetMessageMap() const override;

protected:
    // WM_SETMESSAGESTRING: for a string id whose text holds a line feed, the part before it is
    // the status text; anything else (id 0 with a text, or no line feed) as the framework shows
    // it.
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
};
