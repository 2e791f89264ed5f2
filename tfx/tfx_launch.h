// Starting other programs: run a command line, open a document with the program associated with
// it, and find that program without opening anything. Failures are raised by key on the current
// error handler (program-start results through TfxReportExecError); the trailing context
// arguments are not used.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// Starts the command line (WinExec). The instance (32 or more), or 0 after raising the result
// with the command line as the path.
UINT TfxRunProgram(LPCSTR commandLine, UINT show, LPVOID context = nullptr);

// Carries out "open" on the file with directory as the default directory and no parameters. The
// instance, or 0 after raising the result with the file's name.
UINT TfxOpenDocument(LPCSTR file, LPCSTR directory, UINT show, HWND owner,
                     LPVOID context = nullptr);

// The program associated with the document's extension, looked up through an empty file of that
// extension made for the purpose in the temporary directory (the document itself need not
// exist) and removed again. TRUE only when a program was found; FALSE after raising "FINDEXEC"
// when the extension has no association, or the program-start translation of any other failing
// result (with the document's path), or the file error of making or removing the work file.
BOOL TfxFindExecutable(LPCSTR document, std::string* program, LPVOID context = nullptr);
