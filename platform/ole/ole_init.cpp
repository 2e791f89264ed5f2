// AfxOleInit, its end, and the creation of objects (see ole_init.h).
#include "platform/ole/ole_init.h"

#include "platform/ole/dispatch/app_lock.h"
#include "platform/ole/factory.h"
#include "platform/ole/ole_internal.h"
#include "platform/shell/registry.h"

namespace {

// Starts and stops the transport for this process and finds a server for each object asked for.
// Creation needs g_initialized, which AfxOleInit sets and AfxOleTerm clears. OleCreateDispatch
// tries this process's registered factories, then a running server, and last starts the command
// registered for the class.
bool g_initialized = false;
bool g_failInit = false;

// The LocalServer command registered for the class; empty when there is none.
std::string LocalServerCommand(REFCLSID clsid) {
    const std::string key = "CLSID\\" + StringFromCLSID(clsid) + "\\LocalServer";
    LONG size = 0;
    // The size counts the closing NUL, so 1 means an empty command and is treated as none.
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), nullptr, &size) != ERROR_SUCCESS || size <= 1)
        return {};
    std::string value(static_cast<std::size_t>(size), '\0');
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value.data(), &size) != ERROR_SUCCESS)
        return {};
    value.resize(value.find('\0'));
    return value;
}

}  // namespace

namespace ole_internal {

bool Initialized() {
    return g_initialized;
}

}  // namespace ole_internal

BOOL AfxOleInit() {
    // Tested first, so a forced failure holds even when already initialized.
    if (g_failInit) return FALSE;
    if (g_initialized) return TRUE;
    if (!ole_internal::StartTransport()) return FALSE;
    g_initialized = true;
    AfxOleSetTermHandler(&AfxOleTerm);
    // Factories may have registered before the transport started, so the change is announced again
    // now.
    ole_internal::RegisteredClassesChanged();
    return TRUE;
}

void AfxOleTerm() {
    if (!g_initialized) return;
    AfxOleSetTermHandler(nullptr);
    // Revoking comes before the transport stops, because each registered factory announces its
    // change.
    COleObjectFactory::RevokeAll();
    ole_internal::StopTransport();
    g_initialized = false;
}

void AfxOleSetInitFailure(BOOL fail) {
    g_failInit = fail != FALSE;
}

HRESULT OleCreateDispatch(REFCLSID clsid, IDispatch** dispatch) {
    if (!dispatch) return E_POINTER;
    *dispatch = nullptr;
    if (!g_initialized) return CO_E_NOTINITIALIZED;
    if (COleObjectFactory* local = COleObjectFactory::FindRegistered(clsid))
        return local->CreateInstance(dispatch);
    if (DWORD server = ole_internal::RunningServer(clsid)) {
        HRESULT hr = ole_internal::CreateRemote(server, clsid, dispatch);
        // A server that ended since the table listed it is as if none ran.
        if (hr != RPC_E_DISCONNECTED) return hr;
    }
    const std::string command = LocalServerCommand(clsid);
    if (command.empty()) return REGDB_E_CLASSNOTREG;
    if (!ole_internal::OnDesktop()) return CO_E_SERVER_EXEC_FAILURE;
    DWORD server = ole_internal::StartLocalServer(clsid, command);
    if (!server) return CO_E_SERVER_EXEC_FAILURE;
    HRESULT hr = ole_internal::CreateRemote(server, clsid, dispatch);
    // A server just started that is already gone ends the search, so the caller gets an execution
    // failure instead of a disconnect.
    return hr == RPC_E_DISCONNECTED ? CO_E_SERVER_EXEC_FAILURE : hr;
}
