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
    ~CLinkDatabase();
    CLinkDatabase(const CLinkDatabase&) = delete;
    CLinkDatabase& operator=(const CLinkDatabase&) = delete;

    QVLNKHANDLE GetHandle() const { return m_handle; }

    // The values of section and key in order; FALSE with the problem set on a failure.
    BOOL GetEntries(LPCSTR section, LPCSTR key, std::vector<std::string>& values) const;
    // Replaces the values of section and key; FALSE with the problem set on a failure.
    BOOL SetEntries(LPCSTR section, LPCSTR key, const std::vector<std::string>& values) const;

private:
    BOOL Failed() const;
    QVLNKHANDLE m_handle = 0;
};
