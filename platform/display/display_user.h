// The person at the display as the layer's User. Every question is a window of the layer that the
// person works: a message box is the layer's message-box dialog, pop-up menus and the plain file
// dialogs run as the layer's windows (WorksWindows), the colour and font dialogs are the layer's
// own, and modal dialogs run on the person's input.
#pragma once

#include "platform/user/user.h"

namespace display {

class DisplayUser : public User {
public:
    bool WorksWindows() const override { return true; }
    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override;
    BOOL AskColor(const CHOOSECOLOR& cc, DWORD& colour) override;
    BOOL AskFont(const CHOOSEFONT& cf, LOGFONT& font) override;
};

}  // namespace display
