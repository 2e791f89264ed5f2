// The project's link database as the application holds it: the QVLNK handle registered for the
// object's lifetime, and the typed readers the project document uses, which record any failure
// in the problem record from the library's last error.
#pragma once

#include <string>
#include <vector>

#include "platform/libs/qvlnk/qvlnk.h"

class CLinkDatabase {
public:
    // Registers the handle; a handle of 0 throws the framework's memory exception.
    CLinkDatabase();
    virtual ~CLinkDatabase();
    CLinkDatabase(const CLinkDatabase&) = delete;
    CLinkDatabase& operator=(const CLinkDatabase&) = delete;

    QVLNKHANDLE GetHandle() const { return m_handle; }

    // The values of section and key in order; FALSE with the problem set on a failure.
    BOOL GetEntries(LPCSTR section, LPCSTR key, std::vector<std::string>& values) const;
    // Replaces the values of section and key; FALSE with the problem set on a failure, the old
    // values then in place as they were.
    BOOL SetEntries(LPCSTR section, LPCSTR key, const std::vector<std::string>& values) const;

protected:
    // One value added; the seam through which a test makes an add fail.
    virtual BOOL AddEntry(LPCSTR section, LPCSTR key, LPCSTR value) const;

private:
    BOOL Failed() const;
    QVLNKHANDLE m_handle = 0;
};
