// The command line that opens a project file in its editor: the file class's open command from
// the registry with the project directory put in for "%2" and the file for "%1". The command runs
// without a shell (its words split by the Windows rules), so a path put in must stay one word:
// it is quoted when it holds a blank and the placeholder is not already within quotes, and a path
// holding a double quote, which no quoting could keep whole, is refused.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// Puts text in place of the first placeholder of command (nothing when there is none); FALSE,
// command unchanged, when text holds a double quote.
BOOL FillCommandPlaceholder(std::string& command, LPCSTR placeholder, const std::string& text);
