// The person at the display as the User (display_user.h).
#include "platform/display/display_user.h"

namespace display {

int DisplayUser::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                            UINT type) {
    return RunMessageBoxDialog(owner, text, caption, type);
}

}  // namespace display
