// The application lock count, its release handler, the user control flag and the end of
// automation at exit (see app_lock.h).
#include "platform/ole/dispatch/app_lock.h"

namespace {
LONG g_locks = 0;
OleReleaseAllHandler g_handler = nullptr;
BOOL g_userControl = TRUE;
OleTermHandler g_term = nullptr;
}  // namespace

void AfxOleLockApp() {
    ++g_locks;
}

void AfxOleUnlockApp() {
    if (g_locks == 0) return;
    if (--g_locks == 0 && g_handler) g_handler();
}

BOOL AfxOleCanExitApp() {
    return g_locks == 0;
}

LONG AfxOleLockCount() {
    return g_locks;
}

OleReleaseAllHandler AfxOleSetReleaseAllHandler(OleReleaseAllHandler handler) {
    OleReleaseAllHandler previous = g_handler;
    g_handler = handler;
    return previous;
}

void AfxOleSetUserCtrl(BOOL userControl) {
    g_userControl = userControl ? TRUE : FALSE;
}

BOOL AfxOleGetUserCtrl() {
    return g_userControl;
}

void AfxOleSetTermHandler(OleTermHandler handler) {
    g_term = handler;
}

void AfxOleTermAtExit() {
    OleTermHandler term = g_term;
    g_term = nullptr;
    if (term) term();
}
