// The client's dispatch driver: an IDispatch pointer and a flag that the driver releases it.
// Calls answer the SCODE and never throw: a server that fails, dies or stays silent gives a code
// the caller can test, and the program goes on. The typed Invoke takes its arguments as SHORT,
// LONG, LPCSTR or std::string and its result by type: VT_I2 into a SHORT, VT_I4 into a LONG,
// VT_BSTR into a std::string, VT_EMPTY for none (a null result).
#pragma once

#include <string>
#include <vector>

#include "platform/ole/clsid.h"
#include "platform/ole/dispatch/oleauto.h"

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease = TRUE)
        : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease) {}
    // Releases the interface when auto-release is set.
    ~COleDispatchDriver();
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Creates an object by class id or ProgID (see ole_init.h) and attaches it with auto-release;
    // FALSE on failure, the code kept (GetLastSCode) and in *error when given.
    BOOL CreateDispatch(REFCLSID clsid, SCODE* error = nullptr);
    BOOL CreateDispatch(LPCSTR progID, SCODE* error = nullptr);
    SCODE GetLastSCode() const { return m_scLast; }

    // Attaching releases what was attached before (when auto-release was set for it).
    void AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
    // Hands the interface over without releasing it.
    LPDISPATCH DetachDispatch();
    // Releases it (when auto-release is set) and forgets it.
    void ReleaseDispatch();

    // The dispatch ids of a method and its parameters, by name.
    HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>* ids);

    // Calls the method id with the arguments (first to last). On failure the result is left empty
    // (0 or ""). E_INVALIDARG for a result type that is not one of the four.
    template <typename... Args>
    SCODE Invoke(DISPID id, VARTYPE resultType, void* result, const Args&... args) {
        std::vector<VARIANT> values;
        values.reserve(sizeof...(Args));
        (values.push_back(Value(args)), ...);
        return InvokeWith(id, resultType, result, values);
    }

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;

private:
    // A variant of an argument (the string copied into a BSTR, freed by InvokeWith).
    static VARIANT Value(SHORT v);
    static VARIANT Value(LONG v);
    static VARIANT Value(LPCSTR v);
    static VARIANT Value(const std::string& v);
    // values in natural order; frees them.
    SCODE InvokeWith(DISPID id, VARTYPE resultType, void* result, std::vector<VARIANT>& values);

    SCODE m_scLast = S_OK;
};
