// The client of the 32-bit utility program (see qv_helper32.h).
#include "app/qv_helper32.h"

const CLSID CLSID_QvAu32Utility = {
    0x51D3A7C2, 0x6E04, 0x4B8F, {0x9A, 0x17, 0x3C, 0x58, 0xE2, 0x0B, 0x7D, 0x41}};

std::string CQvHelper32::Call(LPCSTR text) {
    std::string answer;
    Invoke(1, VT_BSTR, &answer, text ? text : "");
    return answer;
}
