// The stand-in for QVLIB400, the library run time. For now it holds only the library's last
// error, which is process-wide (the run time's calls take no handle) and which the problem record
// reads after a failing call; the library's other calls come with the code that uses them, and
// set the last error through QvlibSetLastError.
#pragma once

#include "platform/core/wintypes.h"

// The code of the last failure (0 when none).
SHORT QVLIBGETLASTERRORCODE();
// The text of the last failure (empty when none); the library owns it, and it stays valid until
// the next failure is recorded.
LPCSTR QVLIBGETLASTERROR();

// Records the last failure (null text: empty).
void QvlibSetLastError(SHORT code, LPCSTR text);
