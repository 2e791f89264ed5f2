// The raw DDE messages' payload declarations and the test of whose window a partner is (see
// dde.h).
#include "platform/dde/dde.h"

#include "platform/user/remote_windows.h"

namespace {

struct Declarations {
    Declarations() { DeclareDdeMessagePayloads(); }
};
const Declarations g_declarations;

}  // namespace

void DeclareDdeMessagePayloads() {
    for (UINT msg : {WM_DDE_INITIATE, WM_DDE_REQUEST, WM_DDE_UNADVISE, WM_DDE_TERMINATE})
        DeclareMessagePayload(msg, PayloadKind::DdeAtoms);
    for (UINT msg : {WM_DDE_DATA, WM_DDE_POKE, WM_DDE_ADVISE})
        DeclareMessagePayload(msg, PayloadKind::DdeHandleLow);
    DeclareMessagePayload(WM_DDE_EXECUTE, PayloadKind::DdeHandleHigh);
    DeclareMessagePayload(WM_DDE_ACK, PayloadKind::DdeAck);
}

bool IsWindowOfThisProcess(HWND hwnd) {
    return hwnd && IsLocalWindow(hwnd);
}
