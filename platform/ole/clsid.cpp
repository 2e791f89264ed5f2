// Class ids as text and ProgIDs through the registry (see clsid.h).
#include "platform/ole/clsid.h"

#include <cstdio>
#include <cstring>

#include "platform/shell/registry.h"

namespace {

// The -1 lets a caller reject a bad digit with a sign check, since valid digits are 0 to 15 in
// either case.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string StringFromCLSID(REFCLSID c) {
    char text[40];
    // The text is always 38 characters, which with the NUL fits the 40 bytes. Data4 is printed in
    // byte order: its first two bytes make the fourth group and the other six the fifth.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(c.Data1), c.Data2, c.Data3, c.Data4[0], c.Data4[1],
                  c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6], c.Data4[7]);
    return text;
}

HRESULT CLSIDFromString(LPCSTR text, CLSID* clsid) {
    // The digits of each group, between the braces and the dashes.
    static const int kGroups[] = {8, 4, 4, 4, 12};
    // 32 digits, 4 dashes and 2 braces make 38. Checking the length first keeps every fixed index
    // below within the text.
    if (!text || !clsid || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}')
        return CO_E_CLASSSTRING;
    BYTE bytes[16];
    int at = 1, byte = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && text[at++] != '-') return CO_E_CLASSSTRING;
        for (int i = 0; i < kGroups[g]; i += 2) {
            const int hi = HexDigit(text[at]), lo = HexDigit(text[at + 1]);
            if (hi < 0 || lo < 0) return CO_E_CLASSSTRING;
            // Two digits make one byte, the high one first: "4F" gives 4 << 4 | 15, which is 0x4F.
            bytes[byte++] = static_cast<BYTE>(hi << 4 | lo);
            at += 2;
        }
    }
    // The text has the most significant digits first, so shifts build the numbers whatever the
    // machine's byte order: 00 02 0A 1F becomes 0x00020A1F. The caller's clsid is first written
    // here, so text that does not parse leaves it unchanged.
    clsid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                   static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    clsid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    clsid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    std::memcpy(clsid->Data4, bytes + 8, 8);
    return S_OK;
}

bool IsValidProgID(LPCSTR progID) {
    return progID && *progID && !std::strchr(progID, '\\');
}

HRESULT CLSIDFromProgID(LPCSTR progID, CLSID* clsid) {
    if (!IsValidProgID(progID) || !clsid) return CO_E_CLASSSTRING;
    char value[64] = {};
    LONG size = sizeof value;
    const std::string key = std::string(progID) + "\\CLSID";
    // A failed registry read gets the same code as a value that is not a class id.
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS)
        return CO_E_CLASSSTRING;
    return CLSIDFromString(value, clsid);
}
