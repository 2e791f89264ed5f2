// The toolkit's calls that take no client: the message pump with a time-out, and the Program
// Manager connection over DDE (service and topic "PROGMAN"), which the install side uses to make
// program groups and items. Nothing serves PROGMAN on Linux unless a program of the desktop does,
// so there the connection fails with ERR_PROGMAN.
#pragma once

#include "platform/core/wintypes.h"

// Handles the messages of the whole program for timeout milliseconds of the layer's clock,
// waiting in the message loop (never spinning); the queue is looked at least once. A WM_QUIT
// taken ends it early and is put back.
void TstkPumpMessages(DWORD timeout);
// Sends one command to Program Manager as a DDE execute (time-out 30000 ms); TRUE when it was
// acknowledged. On failure with retry, tries once more 500 ms later; a failure without retry
// raises ERR_PROGMAN.
BOOL TstkProgmanExecute(LPCSTR command, BOOL retry);
