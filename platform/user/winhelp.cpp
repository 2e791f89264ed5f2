// WinHelp (see winhelp.h): the request built from the call and handed to the User.
#include "platform/user/winhelp.h"

#include "platform/user/lparam_ptr.h"
#include "platform/user/user.h"

bool HelpCommandTakesText(UINT command) {
    return command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_MULTIKEY ||
           command == HELP_COMMAND;
}

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data) {
    HelpRequest r;
    r.window = window;
    // A std::string cannot be built from a null pointer, so a missing file name becomes an empty
    // one.
    r.file = helpFile ? helpFile : "";
    r.command = command;
    r.data = data;
    if (HelpCommandTakesText(command)) {
        // The text is copied into the request, which then no longer depends on the caller's
        // buffer.
        if (const char* text = LParamToPtr<const char>(static_cast<LPARAM>(data))) r.text = text;
    }
    return GetUser()->WinHelp(r);
}

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, const std::string& text) {
    // A named local, so the token outlasts the inner call that resolves it.
    LParamOf token(text.c_str());
    return WinHelp(window, helpFile, command, static_cast<DWORD>(static_cast<LPARAM>(token)));
}
