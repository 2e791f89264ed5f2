// The person at the display as the User (display_user.h).
#include "platform/display/display_user.h"

#include "platform/commdlg/commdlg.h"

namespace display {

int DisplayUser::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                            UINT type) {
    return RunMessageBoxDialog(owner, text, caption, type);
}

BOOL DisplayUser::AskColor(const CHOOSECOLOR& cc, DWORD& colour) {
    return RunColorDialog(cc, colour);
}

BOOL DisplayUser::AskFont(const CHOOSEFONT& cf, LOGFONT& font) {
    return RunFontDialog(cf, font);
}

}  // namespace display
