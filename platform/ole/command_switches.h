// The automation switches of a command line: a server started by the layer for a client gets
// "/Automation" (the registered LocalServer command), and "/Embedding" is the other form a
// server may be started with. Both also come as "-Automation" and "-Embedding", in any case.
// The framework's RunAutomated and RunEmbedded use this on the application's command line.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// Whether the command line holds "/" or "-" followed by name (compared without case) as a word,
// anywhere in it; when it does, that word and the blanks after it are removed.
bool TakeCommandLineSwitch(std::string& commandLine, LPCSTR name);
