// The INI-file helper over the profile functions.
#include "foundation/ini_file.h"

#include <memory>

#include "platform/core/codepage.h"
#include "platform/kernel/profile.h"

namespace {
constexpr int kKeyListSize = 32766;
constexpr int kValueSize = 1024;
}  // namespace

// The new spelling is stored even when it differs only in case; the cached keys survive then,
// because both spellings name the same file.
void CIniFile::SetPath(LPCSTR path) {
    std::string next = path ? path : "";
    if (!AnsiEqualNoCase(next, m_path)) {
        m_cached = false;
        m_section.clear();
        m_keys.clear();
    }
    m_path = next;
}

// A null key name makes the profile call return the section's key names in a row, each ended by a
// NUL, instead of one value.
int CIniFile::GetKeyCount(LPCSTR section) {
    std::string name = section ? section : "";
    if (m_cached && AnsiEqualNoCase(name, m_section)) return static_cast<int>(m_keys.size());
    auto buffer = std::make_unique<char[]>(kKeyListSize);
    int length = GetPrivateProfileString(name.c_str(), nullptr, "", buffer.get(), kKeyListSize,
                                         m_path.c_str());
    m_keys.clear();
    // For the keys "a" and "bc" the length is 5 and at runs 0, 2, 5, which ends the loop. An empty
    // name also ends it.
    for (int at = 0; at < length && buffer[at];) {
        std::string key(buffer.get() + at);
        at += static_cast<int>(key.size()) + 1;
        m_keys.push_back(std::move(key));
    }
    m_section = name;
    m_cached = true;
    return static_cast<int>(m_keys.size());
}

// The pointer refers into the cache, so it holds only until the key list is read again or the path
// changes.
LPCSTR CIniFile::GetKey(LPCSTR section, int i) {
    int count = GetKeyCount(section);
    return i >= 0 && i < count ? m_keys[static_cast<size_t>(i)].c_str() : nullptr;
}

LPCSTR CIniFile::GetString(LPCSTR section, LPCSTR key, LPCSTR defaultValue) {
    char buffer[kValueSize];
    GetPrivateProfileString(section, key, defaultValue, buffer, kValueSize, m_path.c_str());
    m_value = buffer;
    return m_value.c_str();
}

BOOL CIniFile::WriteString(LPCSTR section, LPCSTR key, LPCSTR value) {
    // The cache is dropped before the write and whatever its result; a null section drops it too.
    if (!section || (m_cached && AnsiEqualNoCase(section, m_section))) m_cached = false;
    return WritePrivateProfileString(section, key, value, m_path.c_str());
}
