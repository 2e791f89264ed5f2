// The last error of QVSTL's stand-in, kept per handle.
#include "platform/libs/qvstl/qvstl.h"

#include "platform/libs/last_error.h"

namespace {

HandleLastErrors& Errors() {
    static HandleLastErrors errors;
    return errors;
}

}  // namespace

SHORT QVSTLLASTERRORCODE(DWORD handle) {
    return Errors().Code(handle);
}

BOOL QVSTLLASTERRORMSG(DWORD handle, LPSTR buffer, int size) {
    return Errors().Text(handle, buffer, size);
}

void QvstlSetLastError(DWORD handle, SHORT code, LPCSTR text) {
    Errors().Set(handle, code, text);
}
