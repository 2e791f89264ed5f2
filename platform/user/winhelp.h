// The help viewer, as a request to the User (user.h): WinHelp asks the User in force to show help
// from a help file. A command that takes a text (HELP_KEY, HELP_PARTIALKEY, HELP_MULTIKEY,
// HELP_COMMAND) carries it in data as a pointer token (lparam_ptr.h); the WinHelp overload with a
// text holds one for the call. The default User has no help viewer: it answers TRUE for HELP_QUIT
// (there is nothing to close) and FALSE for everything else.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_INDEX HELP_CONTENTS
#define HELP_HELPONHELP 0x0004
#define HELP_SETCONTENTS 0x0005
#define HELP_SETINDEX HELP_SETCONTENTS
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105
#define HELP_MULTIKEY 0x0201
#define HELP_SETWINPOS 0x0203

// One request as the User gets it: text is the request's text for the commands that take one.
struct HelpRequest {
    HWND window = nullptr;
    std::string file;
    UINT command = 0;
    DWORD data = 0;
    std::string text;
};

// Whether the command's data is a text (a pointer token) rather than a number.
bool HelpCommandTakesText(UINT command);

// TRUE when the User's help viewer took the request.
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data);
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, const std::string& text);
