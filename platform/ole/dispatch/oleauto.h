// The values of automation: result codes (SCODE), counted strings (BSTR), variants, the argument
// block of a call (DISPPARAMS), its exception record (EXCEPINFO) and the one interface, IDispatch.
// Strings are Windows-1252 bytes as everywhere in the layer: a BSTR holds any byte, NUL and 0x80
// to 0xFF included, and nothing converts it to UTF-8. A variant holds nothing (VT_EMPTY), a 16-bit
// or a 32-bit integer, or a BSTR it owns. There is no type information, no QueryInterface and no
// other interface; the dispatch tables that serve IDispatch are in dispatch_map.h.
#pragma once

#include "platform/core/wintypes.h"

// --- Result codes --------------------------------------------------------------------------------
using SCODE = LONG;
using HRESULT = LONG;

constexpr bool SUCCEEDED(SCODE sc) {
    return sc >= 0;
}
constexpr bool FAILED(SCODE sc) {
    return sc < 0;
}

constexpr SCODE S_OK = 0;
constexpr SCODE S_FALSE = 1;
constexpr SCODE E_UNEXPECTED = static_cast<SCODE>(0x8000FFFF);
constexpr SCODE E_NOTIMPL = static_cast<SCODE>(0x80004001);
constexpr SCODE E_POINTER = static_cast<SCODE>(0x80004003);
constexpr SCODE E_FAIL = static_cast<SCODE>(0x80004005);
constexpr SCODE E_OUTOFMEMORY = static_cast<SCODE>(0x8007000E);
constexpr SCODE E_INVALIDARG = static_cast<SCODE>(0x80070057);

constexpr SCODE DISP_E_MEMBERNOTFOUND = static_cast<SCODE>(0x80020003);
constexpr SCODE DISP_E_TYPEMISMATCH = static_cast<SCODE>(0x80020005);
constexpr SCODE DISP_E_UNKNOWNNAME = static_cast<SCODE>(0x80020006);
constexpr SCODE DISP_E_NONAMEDARGS = static_cast<SCODE>(0x80020007);
constexpr SCODE DISP_E_BADVARTYPE = static_cast<SCODE>(0x80020008);
constexpr SCODE DISP_E_EXCEPTION = static_cast<SCODE>(0x80020009);
constexpr SCODE DISP_E_OVERFLOW = static_cast<SCODE>(0x8002000A);
constexpr SCODE DISP_E_BADPARAMCOUNT = static_cast<SCODE>(0x8002000E);

constexpr SCODE CO_E_NOTINITIALIZED = static_cast<SCODE>(0x800401F0);
constexpr SCODE CO_E_CLASSSTRING = static_cast<SCODE>(0x800401F3);
constexpr SCODE REGDB_E_CLASSNOTREG = static_cast<SCODE>(0x80040154);
constexpr SCODE CO_E_SERVER_EXEC_FAILURE = static_cast<SCODE>(0x80080005);
constexpr SCODE RPC_E_DISCONNECTED = static_cast<SCODE>(0x80010108);
constexpr SCODE RPC_E_TIMEOUT = static_cast<SCODE>(0x8001011F);

// --- Strings -------------------------------------------------------------------------------------
// A BSTR points at its bytes, which their length precedes and a NUL follows (so it reads as a C
// string up to its first NUL). The length is a UINT: at most 65535 bytes. A null BSTR counts as
// the empty string everywhere.
using OLECHAR = char;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// A copy of the text up to its NUL; null for a null text or when memory is short.
BSTR SysAllocString(LPCOLESTR text);
// A string of len bytes, copied from text (any bytes) or zero-filled when text is null; null when
// memory is short or len is too long.
BSTR SysAllocStringLen(LPCOLESTR text, UINT len);
// The length in bytes; 0 for null.
UINT SysStringLen(BSTR s);
void SysFreeString(BSTR s);

// --- Variants ------------------------------------------------------------------------------------
using VARTYPE = WORD;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;

struct VARIANT {
    VARTYPE vt;
    union {
        SHORT iVal;
        LONG lVal;
        BSTR bstrVal;
    };
};
using VARIANTARG = VARIANT;

// Makes the variant empty without looking at what it held.
void VariantInit(VARIANTARG* v);
// Frees what the variant holds and makes it empty; DISP_E_BADVARTYPE (left as it is) for a type
// a variant cannot hold.
HRESULT VariantClear(VARIANTARG* v);
// A deep copy of src into dest (what dest held is freed first); DISP_E_BADVARTYPE for a source of
// a type a variant cannot hold, E_OUTOFMEMORY when the string cannot be copied. dest is left as it
// was on failure.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// Converts src to type vt into dest (which may be src itself); dest keeps its value on failure.
// Between the four types: I2 and I4 either way (DISP_E_OVERFLOW out of range); text to a number
// (decimal digits, an optional sign, blanks before and after; DISP_E_TYPEMISMATCH for anything
// else, DISP_E_OVERFLOW out of range); a number to decimal text; empty to 0 or ""; anything to
// empty. Any other type: DISP_E_BADVARTYPE. flags is not used.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, WORD flags, VARTYPE vt);

// --- Calls ---------------------------------------------------------------------------------------
using DISPID = LONG;
constexpr DISPID DISPID_UNKNOWN = -1;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// The arguments of a call, last to first: rgvarg[0] is the last argument.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// What a call that failed with DISP_E_EXCEPTION reports. The caller frees the strings
// (FreeExcepInfo).
struct EXCEPINFO {
    WORD wCode;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    SCODE scode;
};
void FreeExcepInfo(EXCEPINFO* info);

// An automation object. Its reference count starts at 1 for whoever made it; the last Release
// ends it.
class IDispatch {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // 0: there is no type information.
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    // The dispatch id of the method names[0] and of its parameters names[1..count-1]; an unknown
    // name gets DISPID_UNKNOWN and the call answers DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(const LPCOLESTR* names, UINT count, DISPID* ids) = 0;
    // Calls a method. result (may be null) receives the answer; exception and argError (may be
    // null) are filled for DISP_E_EXCEPTION and for an argument that does not convert.
    virtual HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;
