// The registry entries of the program's own file types besides the project: the rule files
// (opened by this program, over DDE when it runs), the word lists and the index definitions
// (opened by the product's editors), each with the open command the shell uses and, for the
// editors, the command the project document uses to edit a file of the project.
#pragma once

#include "platform/core/wintypes.h"

// Writes every type of the table; registry failures are ignored.
void RegisterFileTypes();
// Under HKEY_CLASSES_ROOT: extension = progId, progId = description, progId\commandKey = command
// + " %1", and with ddeOpen progId\shell\open\ddeexec = [open("%1")].
void RegisterFileType(LPCSTR extension, LPCSTR progId, LPCSTR description, LPCSTR command,
                      LPCSTR commandKey, BOOL ddeOpen);
