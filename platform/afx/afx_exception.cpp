// The framework's throw helpers and new-handler (see afx_exception.h).
#include "platform/afx/afx_exception.h"

// Throws the framework's exceptions, on request or when operator new runs out of memory.
void AfxThrowMemoryException() {
    throw CMemoryException();
}

void AfxThrowNotSupportedException() {
    throw CNotSupportedException();
}

void AfxThrowResourceException() {
    throw CResourceException();
}

void AfxThrowUserException() {
    throw CUserException();
}

void AfxInstallNewHandler() {
    // If the handler returned instead of throwing, operator new would retry and call it again.
    std::set_new_handler([] { AfxThrowMemoryException(); });
}
