// The shell's association services: FindExecutable names the program that opens a document and
// ShellExecute carries out a verb on it. A document's extension names a class in the registry
// (HKEY_CLASSES_ROOT\.ext = ProgID) and the class names the command of each verb
// (ProgID\shell\<verb>\command); "%1" in the command stands for the document. Results are the
// 16-bit ones: 32 and above is success; 2 file not found, 3 path not found, 31 no association,
// or a program-start result of WinExec. A program file (.EXE, .COM, .BAT, .PIF) is its own
// association. Associations of WIN.INI's [extensions] section are not consulted. A verb with a
// DDE command (ProgID\shell\<verb>\ddeexec, "%1" standing for the document) goes to a running
// program first: to the service of ddeexec\application (by default the program's file name
// without its extension) and the topic of ddeexec\topic (by default "system"); when a server
// answers, it gets the command and nothing is started (29 when it refuses the command).
#pragma once

#include "platform/core/wintypes.h"
#include "platform/shell/registry.h"

#define SE_ERR_DDEFAIL 29
#define SE_ERR_NOASSOC 31

// The program associated with file (taken relative to directory when that is given and file has
// no drive or root): the program word of the "open" command, copied into result (at least
// MAX_PATH bytes; "" on failure). The document must exist.
HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result);

// Carries out operation ("open" when null or empty) on file: a program file is started with
// parameters; a document is opened with its verb's command (parameters are not used). The child
// starts in directory (the current directory when null). The owner window is not used.
HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, int show);
