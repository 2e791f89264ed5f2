// A helper for one INI file that caches the key names of one section, so that code walking the
// keys of a section by number reads the file once.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

class CIniFile {
public:
    // A path that differs (without regard to case) forgets the cached section.
    void SetPath(LPCSTR path);
    const std::string& GetPath() const { return m_path; }

    // The number of keys of the section, read into the cache unless it is the cached one.
    int GetKeyCount(LPCSTR section);
    // Key name i of the section, or null when i is not below the count.
    LPCSTR GetKey(LPCSTR section, int i);
    // The value (at most 1024 bytes), valid until the next call.
    LPCSTR GetString(LPCSTR section, LPCSTR key, LPCSTR defaultValue);
    // Writes the value; a null value deletes the key. A write into the cached section forgets
    // the cache, so the key list never lags behind the file.
    BOOL WriteString(LPCSTR section, LPCSTR key, LPCSTR value);

private:
    std::string m_path;
    std::string m_value;
    std::string m_section;
    bool m_cached = false;  // an empty section name can be cached too
    std::vector<std::string> m_keys;
};
