// The application lock: a count of the reasons the program must go on serving (the objects that
// clients hold lock it in their constructors and unlock it in their destructors). The framework
// asks AfxOleCanExitApp before it ends the program on a close, and installs the handler that runs
// when the count falls back to 0, which ends a program that only stayed for its clients. The user
// control flag says whether the user has the program: a close while it is locked hands it to the
// clients alone (FALSE), and only then does the last release end it.
#pragma once

#include "platform/core/wintypes.h"

void AfxOleLockApp();
// Never takes the count below 0; the handler runs when this call brings it to 0.
void AfxOleUnlockApp();
// TRUE while the count is 0.
BOOL AfxOleCanExitApp();
LONG AfxOleLockCount();

using OleReleaseAllHandler = void (*)();
// Installs the handler (null for none); returns the previous one.
OleReleaseAllHandler AfxOleSetReleaseAllHandler(OleReleaseAllHandler handler);

// TRUE (the default) while the user has the program; FALSE once a close left it to its clients.
void AfxOleSetUserCtrl(BOOL userControl);
BOOL AfxOleGetUserCtrl();

// The end of automation that AfxOleInit leaves for the program's end: the framework's program
// entry runs it (once) after ExitInstance, so a program ends automation even when it did not
// itself.
using OleTermHandler = void (*)();
void AfxOleSetTermHandler(OleTermHandler handler);
void AfxOleTermAtExit();
