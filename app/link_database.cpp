// The application's hold on the link database.
#include "app/link_database.h"

#include "foundation/problem.h"
#include "platform/afx/afx_exception.h"

CLinkDatabase::CLinkDatabase() : m_handle(QVLNKREGISTER()) {
    if (m_handle == 0) AfxThrowMemoryException();
}

CLinkDatabase::~CLinkDatabase() {
    QVLNKDEREGISTER(m_handle);
}

BOOL CLinkDatabase::Failed() const {
    SetProblemFromLibrary(kProblemLinkDatabase, m_handle);
    return FALSE;
}

BOOL CLinkDatabase::GetEntries(LPCSTR section, LPCSTR key, std::vector<std::string>& values) const {
    values.clear();
    LONG count = QVLNKNUMENTRIES(m_handle, section, key);
    if (count < 0) return Failed();
    for (LONG i = 0; i < count; ++i) {
        std::string value;
        if (!QVLNKGETENTRY(m_handle, section, key, i, value)) return Failed();
        values.push_back(std::move(value));
    }
    return TRUE;
}

// The old values are read first, so that a failed add can put them back: the list is then as it
// was, and the problem is the add's.
BOOL CLinkDatabase::SetEntries(LPCSTR section, LPCSTR key,
                               const std::vector<std::string>& values) const {
    std::vector<std::string> old;
    if (!GetEntries(section, key, old)) return FALSE;
    if (!QVLNKCLEARENTRIES(m_handle, section, key)) return Failed();
    for (const std::string& value : values) {
        if (AddEntry(section, key, value.c_str())) continue;
        Failed();
        QVLNKCLEARENTRIES(m_handle, section, key);
        for (const std::string& back : old) QVLNKADDENTRY(m_handle, section, key, back.c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL CLinkDatabase::AddEntry(LPCSTR section, LPCSTR key, LPCSTR value) const {
    return QVLNKADDENTRY(m_handle, section, key, value);
}
