// The framework's exception classes. The framework throws them by value and callers catch them by
// reference: CMemoryException when an allocation fails, CNotSupportedException for an operation a
// class does not offer, CResourceException when a resource (a window, a GDI object) cannot be
// made, CUserException to end an operation the user has been told about (a failed data check),
// and CFileException (afx_file.h) for file failures. All derive from CException, so a handler can
// catch any of them at once. CMemoryException is also a std::bad_alloc, and the framework's
// new-handler (installed by AfxInstallNewHandler, which AfxWinMain calls) throws it, so a handler
// for the framework's memory exception also catches a failed allocation in a standard container.
#pragma once

#include <new>

#include "platform/afx/afx_object.h"

class CException : public CObject {
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override = default;
};

class CMemoryException : public CException, public std::bad_alloc {
public:
    const char* what() const noexcept override { return "CMemoryException"; }
};

class CNotSupportedException : public CException {};

class CResourceException : public CException {};

class CUserException : public CException {};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();

// Makes operator new throw CMemoryException when memory runs out.
void AfxInstallNewHandler();
