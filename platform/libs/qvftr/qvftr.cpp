// The last error of QVFTR's stand-in, kept per handle.
#include "platform/libs/qvftr/qvftr.h"

#include "platform/libs/last_error.h"

namespace {

HandleLastErrors& Errors() {
    static HandleLastErrors errors;
    return errors;
}

}  // namespace

SHORT QVFTRLASTERRORCODE(DWORD handle) {
    return Errors().Code(handle);
}

BOOL QVFTRLASTERRORMSG(DWORD handle, LPSTR buffer, int size) {
    return Errors().Text(handle, buffer, size);
}

void QvftrSetLastError(DWORD handle, SHORT code, LPCSTR text) {
    Errors().Set(handle, code, text);
}
