// Starting other programs and talking to them: run a command line, open a document with the
// program associated with it, find that program without opening anything, and send one DDE
// request or command as a client. Failures are raised by key on the current error handler
// (program-start results through TfxReportExecError, DDE failures as ERR_TFXDDE); the trailing
// context arguments are not used.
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

// One DDE request for item (CF_TEXT) of service and topic, waiting at most 150 s; the data that
// comes back is dropped (the request only makes the server act). TRUE when the server answered
// with data; FALSE after raising ERR_TFXDDE "Unable to communicate with <service>" when no
// conversation could be established or the request was refused or timed out.
BOOL TfxDdeRequest(LPCSTR service, LPCSTR topic, LPCSTR item, LPVOID context = nullptr);

// One DDE execute of command (with its NUL) to service and topic, waiting at most 30 minutes.
// TRUE when the server accepted it, or when its acknowledgement timed out (the command was
// delivered and the server is still at it); FALSE after raising ERR_TFXDDE "Unable to
// communicate with <service>" otherwise.
BOOL TfxDdeExecute(LPCSTR service, LPCSTR topic, LPCSTR command, LPVOID context = nullptr);
