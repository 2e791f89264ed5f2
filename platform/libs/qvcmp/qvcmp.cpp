// The last error of QVCMP's stand-in, kept per handle.
#include "platform/libs/qvcmp/qvcmp.h"

#include "platform/libs/last_error.h"

namespace {

HandleLastErrors& Errors() {
    static HandleLastErrors errors;
    return errors;
}

}  // namespace

SHORT QVCMPLASTERRORCODE(DWORD handle) {
    return Errors().Code(handle);
}

BOOL QVCMPLASTERRORMSG(DWORD handle, LPSTR buffer, int size) {
    return Errors().Text(handle, buffer, size);
}

void QvcmpSetLastError(DWORD handle, SHORT code, LPCSTR text) {
    Errors().Set(handle, code, text);
}
