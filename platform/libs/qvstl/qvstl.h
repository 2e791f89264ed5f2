// The stand-in for QVSTL320, the style-file writer. For now it holds only the library's last error
// per handle, which the problem record reads after a failing call; the library's other calls come
// with the code that uses them, and set the last error through QvstlSetLastError.
#pragma once

#include "platform/core/wintypes.h"

// The code of the last failure on handle (0 when none).
SHORT QVSTLLASTERRORCODE(DWORD handle);
// The text of the last failure on handle, cut to size - 1 bytes and NUL-terminated (empty when
// none). FALSE for a null buffer or a size below 1.
BOOL QVSTLLASTERRORMSG(DWORD handle, LPSTR buffer, int size);

// Records the last failure on handle (null text: empty); code 0 and a null text forget it.
void QvstlSetLastError(DWORD handle, SHORT code, LPCSTR text);
