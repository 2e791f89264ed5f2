// The program's class factories and their registry entries (see factory.h).
#include "platform/ole/factory.h"

#include <algorithm>
#include <new>

#include "platform/kernel/environment.h"
#include "platform/ole/ole_internal.h"
#include "platform/shell/registry.h"

namespace {

// Keeps a list of the factories alive in this process and finds the one that serves a class id.
// Constructors add to the list and the destructor removes; Register and Revoke flip a flag and
// announce the change, and FindRegistered considers flagged factories alone. CreateInstance runs
// the creator and turns its exceptions into codes, while UpdateRegistry writes the keys from which
// a client can start the program. The list is a local static, so it exists whenever a factory's
// constructor runs, even before main.
std::vector<COleObjectFactory*>& List() {
    static std::vector<COleObjectFactory*> list;
    return list;
}

bool Set(const std::string& key, const std::string& value) {
    return RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                       static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

}  // namespace

COleObjectFactory::COleObjectFactory(REFCLSID clsid, Creator create, BOOL multiInstance,
                                     LPCSTR progID)
    : clsid_(clsid),
      create_(std::move(create)),
      multiInstance_(multiInstance),
      progID_(progID ? progID : "") {
    List().push_back(this);
}

COleObjectFactory::COleObjectFactory(REFCLSID clsid, const CRuntimeClass* runtimeClass,
                                     BOOL multiInstance, LPCSTR progID)
    : COleObjectFactory(
          clsid,
          [runtimeClass]() -> DispatchTarget* {
              CObject* object = runtimeClass ? runtimeClass->CreateObject() : nullptr;
              auto* target = dynamic_cast<CCmdTarget*>(object);
              // An object that is not a command target is deleted and yields null, which
              // CreateInstance reports as E_OUTOFMEMORY. The class record is captured by pointer
              // and must outlive the factory.
              if (!target) delete object;
              return target;
          },
          multiInstance, progID) {}

void COleObjectFactory::SetClass(REFCLSID clsid, LPCSTR progID, BOOL multiInstance) {
    const BOOL wasRegistered = registered_;
    // Revoked under the old id and registered again under the new one, so both changes are
    // announced; a factory that was not registered stays so.
    Revoke();
    clsid_ = clsid;
    progID_ = progID ? progID : "";
    multiInstance_ = multiInstance;
    if (wasRegistered) Register();
}

COleObjectFactory::~COleObjectFactory() {
    Revoke();
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<COleObjectFactory*>& COleObjectFactory::All() {
    return List();
}

BOOL COleObjectFactory::Register() {
    if (registered_) return TRUE;
    // Set before the announcement, so that anything it runs already finds this factory through
    // FindRegistered.
    registered_ = TRUE;
    ole_internal::RegisteredClassesChanged();
    return TRUE;
}

void COleObjectFactory::Revoke() {
    if (!registered_) return;
    registered_ = FALSE;
    ole_internal::RegisteredClassesChanged();
}

BOOL COleObjectFactory::RegisterAll() {
    BOOL ok = TRUE;
    for (COleObjectFactory* f : List()) ok = f->Register() && ok;
    return ok;
}

void COleObjectFactory::RevokeAll() {
    for (COleObjectFactory* f : List()) f->Revoke();
}

// If two registered factories share an id, the one made first wins.
COleObjectFactory* COleObjectFactory::FindRegistered(REFCLSID clsid) {
    for (COleObjectFactory* f : List()) {
        if (f->registered_ && IsEqualCLSID(f->clsid_, clsid)) return f;
    }
    return nullptr;
}

std::string COleObjectFactory::GetTypeName(const std::string& progID) const {
    return progID;
}

BOOL COleObjectFactory::UpdateRegistry(LPCSTR progID) {
    const std::string name = progID ? progID : progID_;
    if (!IsValidProgID(name.c_str())) return FALSE;
    char module[MAX_PATH + 1] = {};
    if (GetModuleFileName(nullptr, module, sizeof module) <= 0) return FALSE;
    const std::string type = GetTypeName(name);
    const std::string id = StringFromCLSID(clsid_);
    const std::string classKey = "CLSID\\" + id;
    bool ok = Set(name, type);
    // Each write is tried even after one fails; keys already written stay, and the result is
    // FALSE.
    ok = Set(name + "\\CLSID", id) && ok;
    ok = Set(classKey, type) && ok;
    ok = Set(classKey + "\\ProgID", name) && ok;
    ok = Set(classKey + "\\LocalServer", std::string(module) + " /Automation") && ok;
    return ok ? TRUE : FALSE;
}

BOOL COleObjectFactory::UpdateRegistryAll() {
    BOOL ok = TRUE;
    for (COleObjectFactory* f : List()) {
        // A factory without a ProgID is passed over and does not count as a failure.
        if (f->GetProgID()) ok = f->UpdateRegistry() && ok;
    }
    return ok;
}

DispatchTarget* COleObjectFactory::OnCreateObject() {
    return create_ ? create_() : nullptr;
}

HRESULT COleObjectFactory::CreateInstance(IDispatch** dispatch) {
    if (!dispatch) return E_POINTER;
    *dispatch = nullptr;
    DispatchTarget* object = nullptr;
    try {
        object = OnCreateObject();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    if (!object) return E_OUTOFMEMORY;
    IDispatch* d = object->GetIDispatch(FALSE);
    if (!d) {
        // The caller gets no interface through which to release the object, so it is deleted here.
        delete object;
        return E_NOINTERFACE;
    }
    *dispatch = d;
    return S_OK;
}
