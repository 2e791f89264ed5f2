// The message pump and the Program Manager connection (see tstk_progman.h).
#include "setupkit/tstk_progman.h"

#include <cstring>

#include "platform/dde/ddeml.h"
#include "platform/user/window.h"
#include "tfx/tfx_error.h"

namespace {

// Runs a program-wide message loop for a limited time and sends commands to Program Manager over
// DDE. A failed send may wait in that loop before its second try, so the program goes on handling
// its messages meanwhile. The loop ends through the flag below, which all running pumps share: a
// timer's callback sets it, and that callback runs only when a loop dispatches the timer's
// message.
bool g_timeUp = false;

void CALLBACK TimeUp(HWND, UINT, UINT, DWORD) {
    g_timeUp = true;
}

HDDEDATA CALLBACK TstkDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    return nullptr;
}

// Opens a DDEML instance for this one command and closes it again whether or not the send worked,
// so a retry starts afresh. A missing server leaves the conversation null and the answer FALSE.
BOOL ExecuteOnce(LPCSTR command) {
    DWORD instance = 0;
    if (DdeInitialize(&instance, TstkDdeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return FALSE;
    HSZ name = DdeCreateStringHandle(instance, "PROGMAN", CP_WINANSI);
    HCONV conversation = name ? DdeConnect(instance, name, name, nullptr) : nullptr;
    BOOL ok = FALSE;
    if (conversation) {
        const auto length = static_cast<DWORD>(std::strlen(command) + 1);
        ok =
            DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(command)), length,
                                 conversation, nullptr, 0, XTYP_EXECUTE, 30000, nullptr) != nullptr;
    }
    DdeGetLastError(instance);
    if (name) DdeFreeStringHandle(instance, name);
    if (conversation) DdeDisconnect(conversation);
    DdeUninitialize(instance);
    return ok;
}

}  // namespace

void TstkPumpMessages(DWORD timeout) {
    g_timeUp = false;
    const UINT timer = timeout ? SetTimer(nullptr, 0, static_cast<UINT>(timeout), TimeUp) : 0;
    // Without a timer nothing would set the flag, so it is set here and the loop makes one pass
    // only.
    if (timeout && !timer) g_timeUp = true;
    MSG msg;
    bool looked = false;
    while (!looked || !g_timeUp) {
        looked = true;
        if (!timeout) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(msg.wParam));
                    return;
                }
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            break;
        }
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (timer) KillTimer(nullptr, timer);
}

BOOL TstkProgmanExecute(LPCSTR command, BOOL retry) {
    if (command && ExecuteOnce(command)) return TRUE;
    if (retry) {
        TstkPumpMessages(500);
        // Passing FALSE limits the whole call to two sends and lets the error be raised once, by
        // the inner call.
        return TstkProgmanExecute(command, FALSE);
    }
    TfxSetError("ERR_PROGMAN",
                "Setup was unable to create the program manager icons for the "
                "application.");
    return FALSE;
}
