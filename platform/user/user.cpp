// The User in force and MessageBox, which asks it. Until a display driver is wired in, the default
// user is nobody: it writes the box's caption and text to stderr (the terminal, in UTF-8) and
// answers the box's default button, so a program run without a person carries on as if Enter
// had been pressed.
#include "platform/user/user.h"

#include <cstdio>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/user/window.h"
#include "platform/user/winhelp.h"

namespace {

// The buttons of each MB_ type, left to right.
const std::vector<int>& Buttons(UINT type) {
    static const std::vector<int> sets[] = {
        {IDOK},                        // MB_OK
        {IDOK, IDCANCEL},              // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO},                 // MB_YESNO
        {IDRETRY, IDCANCEL},           // MB_RETRYCANCEL
    };
    static const std::vector<int> none;
    UINT set = type & MB_TYPEMASK;
    return set < std::size(sets) ? sets[set] : none;
}

class DefaultUser : public User {
public:
    int MessageBox(HWND, const std::string& text, const std::string& caption, UINT type) override {
        std::fprintf(stderr, "[%s] %s\n", AnsiToUtf8(caption).c_str(), AnsiToUtf8(text).c_str());
        return MessageBoxDefaultButton(type);
    }
};

// Made on first use, so that a box asked from a static initializer still finds it.
User& TheDefaultUser() {
    static DefaultUser user;
    return user;
}

User* installed = nullptr;  // null: the default user

}  // namespace

bool MessageBoxHasButton(UINT type, int id) {
    for (int b : Buttons(type)) {
        if (b == id) return true;
    }
    return false;
}

int MessageBoxDefaultButton(UINT type) {
    const std::vector<int>& buttons = Buttons(type);
    if (buttons.empty()) return 0;
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

BOOL User::WinHelp(const HelpRequest& request) {
    return request.command == HELP_QUIT;
}

User* GetUser() {
    return installed ? installed : &TheDefaultUser();
}

User* SetUser(User* user) {
    User* previous = GetUser();
    installed = user == &TheDefaultUser() ? nullptr : user;
    return previous;
}

BOOL PressF1InMessageBox(HWND owner) {
    MSG msg{};
    msg.hwnd = owner;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F1;
    msg.lParam = 0x003B0001;  // the key's scan code, one press
    msg.time = GetMessageTime();
    return CallMsgFilter(&msg, MSGF_DIALOGBOX);
}

// A null caption reads "Error", as on Windows; a null text is empty.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return GetUser()->MessageBox(owner, text ? text : "", caption ? caption : "Error", type);
}
