// Ending the Windows session. On the host there is no Windows session to end or restart, and the
// host itself is never shut down: ExitWindows and ExitWindowsExec answer FALSE, as when another
// program refuses the end of Windows, and end nothing; the program asked to run is not run. Each
// call is recorded, so that tests can see what a program asked for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

#define EW_RESTARTWINDOWS 0x42
#define EW_REBOOTSYSTEM 0x43

// Asks to end Windows with returnCode (EW_RESTARTWINDOWS, EW_REBOOTSYSTEM or 0): FALSE.
BOOL ExitWindows(DWORD returnCode, UINT reserved);
// Asks to end Windows, run program with parameters and start Windows again: FALSE.
BOOL ExitWindowsExec(LPCSTR program, LPCSTR parameters);

namespace exitwin {

// One call as it was made: exec tells ExitWindowsExec (program and parameters, a null one as "")
// from ExitWindows (returnCode and reserved).
struct Call {
    bool exec = false;
    DWORD returnCode = 0;
    UINT reserved = 0;
    std::string program;
    std::string parameters;
};

// The calls of the process so far, oldest first; ClearCalls forgets them (and the observer).
std::vector<Call> Calls();
void ClearCalls();
// Runs for each call as it is made, to see the state the caller is in then (null: none).
void SetObserver(std::function<void(const Call&)> observer);

}  // namespace exitwin
