// The last error of QVFTR's stand-in, kept per handle.
#include "platform/libs/qvftr/qvftr.h"

#include <map>

#include "platform/core/codepage.h"

namespace {

struct LastError {
    SHORT code = 0;
    std::string text;
};

std::map<DWORD, LastError>& Errors() {
    static std::map<DWORD, LastError> errors;
    return errors;
}

}  // namespace

SHORT QVFTRLASTERRORCODE(DWORD handle) {
    auto it = Errors().find(handle);
    return it == Errors().end() ? 0 : it->second.code;
}

BOOL QVFTRLASTERRORMSG(DWORD handle, LPSTR buffer, int size) {
    if (!buffer || size < 1) return FALSE;
    auto it = Errors().find(handle);
    lstrcpyn(buffer, it == Errors().end() ? "" : it->second.text.c_str(), size);
    return TRUE;
}

void QvftrSetLastError(DWORD handle, SHORT code, LPCSTR text) {
    if (code == 0 && !text) {
        Errors().erase(handle);
        return;
    }
    Errors()[handle] = LastError{code, text ? text : ""};
}
