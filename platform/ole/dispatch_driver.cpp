// The client's dispatch driver (see dispatch_driver.h).
#include "platform/ole/dispatch_driver.h"

#include <algorithm>

#include "platform/ole/ole_init.h"

// Holds one interface pointer and turns calls on it into status codes. Creating attaches the new
// object; attaching, releasing and destroying go through ReleaseDispatch, so one place decides by
// the flag whether Release is called. For a call, Value makes a variant from each argument, then
// InvokeWith checks them, calls the interface, converts the answer to the requested type and frees
// the variants. CreateDispatch and InvokeWith record their outcome in m_scLast; GetIDsOfNames does
// not.
COleDispatchDriver::~COleDispatchDriver() {
    ReleaseDispatch();
}

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, SCODE* error) {
    IDispatch* dispatch = nullptr;
    m_scLast = OleCreateDispatch(clsid, &dispatch);
    if (error) *error = m_scLast;
    if (FAILED(m_scLast)) return FALSE;
    // Reached only on success, so a failed creation leaves the earlier interface attached.
    AttachDispatch(dispatch, TRUE);
    return TRUE;
}

BOOL COleDispatchDriver::CreateDispatch(LPCSTR progID, SCODE* error) {
    CLSID clsid;
    m_scLast = CLSIDFromProgID(progID, &clsid);
    // *error is written here only on failure; otherwise the class id overload called below writes
    // the final code.
    if (FAILED(m_scLast)) {
        if (error) *error = m_scLast;
        return FALSE;
    }
    return CreateDispatch(clsid, error);
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease) {
    // Comes first because it needs the old m_bAutoRelease, which belongs to the old pointer.
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

LPDISPATCH COleDispatchDriver::DetachDispatch() {
    LPDISPATCH d = m_lpDispatch;
    m_lpDispatch = nullptr;
    return d;
}

void COleDispatchDriver::ReleaseDispatch() {
    LPDISPATCH d = m_lpDispatch;
    // Cleared before Release, so code that runs during it finds nothing attached, and a second
    // call does nothing.
    m_lpDispatch = nullptr;
    if (d && m_bAutoRelease) d->Release();
}

HRESULT COleDispatchDriver::GetIDsOfNames(const std::vector<std::string>& names,
                                          std::vector<DISPID>* ids) {
    if (!m_lpDispatch) return E_POINTER;
    std::vector<LPCOLESTR> pointers;
    for (const auto& n : names) pointers.push_back(n.c_str());
    // Gives the callee a slot to write for each name, preset to unknown.
    ids->assign(names.size(), DISPID_UNKNOWN);
    if (names.empty()) return E_INVALIDARG;
    return m_lpDispatch->GetIDsOfNames(pointers.data(), static_cast<UINT>(pointers.size()),
                                       ids->data());
}

VARIANT COleDispatchDriver::Value(SHORT v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I2;
    out.iVal = v;
    return out;
}

VARIANT COleDispatchDriver::Value(LONG v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}

VARIANT COleDispatchDriver::Value(LPCSTR v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocString(v ? v : "");
    return out;
}

VARIANT COleDispatchDriver::Value(const std::string& v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    out.bstrVal =
        v.size() <= 0xFFFF ? SysAllocStringLen(v.data(), static_cast<UINT>(v.size())) : nullptr;
    return out;
}

SCODE COleDispatchDriver::InvokeWith(DISPID id, VARTYPE resultType, void* result,
                                     std::vector<VARIANT>& values) {
    const bool known = resultType == VT_EMPTY || resultType == VT_I2 || resultType == VT_I4 ||
                       resultType == VT_BSTR;
    // The result is empty until the call succeeds.
    if (result && resultType == VT_I2) *static_cast<SHORT*>(result) = 0;
    if (result && resultType == VT_I4) *static_cast<LONG*>(result) = 0;
    if (result && resultType == VT_BSTR) static_cast<std::string*>(result)->clear();
    SCODE sc = known ? S_OK : E_INVALIDARG;
    for (const VARIANT& v : values) {
        // Value turns a null pointer into "", so a null BSTR here means the string could not be
        // made; the call is then not attempted.
        if (v.vt == VT_BSTR && !v.bstrVal) sc = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(sc) && !m_lpDispatch) sc = E_POINTER;
    if (SUCCEEDED(sc)) {
        std::reverse(values.begin(), values.end());  // DISPPARAMS holds them last to first
        DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
        VARIANT answer;
        VariantInit(&answer);
        EXCEPINFO exception{};
        sc = m_lpDispatch->Invoke(id, DISPATCH_METHOD, &params, &answer, &exception, nullptr);
        FreeExcepInfo(&exception);
        if (SUCCEEDED(sc) && resultType != VT_EMPTY && result) {
            VARIANT typed;
            // VariantChangeType frees what its destination holds, so typed needs a valid type
            // first.
            VariantInit(&typed);
            sc = VariantChangeType(&typed, &answer, 0, resultType);
            if (SUCCEEDED(sc)) {
                if (resultType == VT_I2) *static_cast<SHORT*>(result) = typed.iVal;
                if (resultType == VT_I4) *static_cast<LONG*>(result) = typed.lVal;
                if (resultType == VT_BSTR)
                    static_cast<std::string*>(result)->assign(typed.bstrVal ? typed.bstrVal : "",
                                                              SysStringLen(typed.bstrVal));
            }
            VariantClear(&typed);
        }
        VariantClear(&answer);
    }
    // Runs for refused calls too, since values owns the argument strings from the moment Value
    // made them.
    for (VARIANT& v : values) VariantClear(&v);
    m_scLast = sc;
    return sc;
}
