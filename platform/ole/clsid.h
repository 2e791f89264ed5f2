// Class ids: 16 bytes naming a class of automation objects, written "{8-4-4-4-12}" in upper-case
// hexadecimal digits, and ProgIDs, the names the registry maps to them
// (HKEY_CLASSES_ROOT\<ProgID>\CLSID).
#pragma once

#include <string>

#include "platform/core/wintypes.h"
#include "platform/ole/dispatch/oleauto.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
using REFCLSID = const CLSID&;

constexpr CLSID CLSID_NULL{};

bool IsEqualCLSID(REFCLSID a, REFCLSID b);
inline bool operator==(REFCLSID a, REFCLSID b) {
    return IsEqualCLSID(a, b);
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string StringFromCLSID(REFCLSID clsid);
// The text in that form (hexadecimal digits of either case); CO_E_CLASSSTRING for anything else.
HRESULT CLSIDFromString(LPCSTR text, CLSID* clsid);
// The class id the registry gives the ProgID; CO_E_CLASSSTRING for a ProgID it does not know (or
// that is empty or holds a backslash, which would name another key).
HRESULT CLSIDFromProgID(LPCSTR progID, CLSID* clsid);
// Whether the text can be a ProgID: not empty and no backslash.
bool IsValidProgID(LPCSTR progID);
