// The framework's throw helpers for its exception classes (see afx_exception.h).
#include "platform/afx/afx_exception.h"

void AfxThrowMemoryException() {
    throw CMemoryException();
}

void AfxThrowNotSupportedException() {
    throw CNotSupportedException();
}
