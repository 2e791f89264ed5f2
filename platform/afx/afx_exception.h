// The framework's exception classes. The framework throws them by value and callers catch them by
// reference: CMemoryException when an allocation fails, CNotSupportedException for an operation a
// class does not offer, and CFileException (afx_file.h) for file failures. All derive from
// CException, so a handler can catch any of them at once.
#pragma once

class CException {
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    virtual ~CException() = default;
};

class CMemoryException : public CException {};

class CNotSupportedException : public CException {};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
