// The last error of QVSTL's stand-in, kept per handle.
#include "platform/libs/qvstl/qvstl.h"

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

SHORT QVSTLLASTERRORCODE(DWORD handle) {
    auto it = Errors().find(handle);
    return it == Errors().end() ? 0 : it->second.code;
}

BOOL QVSTLLASTERRORMSG(DWORD handle, LPSTR buffer, int size) {
    if (!buffer || size < 1) return FALSE;
    auto it = Errors().find(handle);
    lstrcpyn(buffer, it == Errors().end() ? "" : it->second.text.c_str(), size);
    return TRUE;
}

void QvstlSetLastError(DWORD handle, SHORT code, LPCSTR text) {
    if (code == 0 && !text) {
        Errors().erase(handle);
        return;
    }
    Errors()[handle] = LastError{code, text ? text : ""};
}
