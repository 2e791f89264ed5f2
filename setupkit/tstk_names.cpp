// Names inside a setup image (see tstk_names.h).
#include "setupkit/tstk_names.h"

#include "platform/core/codepage.h"

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

// A drive without a backslash, as in "C:A.TXT", is not relative either. An empty path is.
bool TstkIsRelativePath(std::string_view path) {
    if (!path.empty() && IsSeparator(path[0])) return false;
    return !(path.size() >= 2 && path[1] == ':');
}

bool TstkIsImageName(std::string_view name, std::size_t maxLength) {
    if (name.empty() || name.size() > maxLength) return false;
    // The length of 2 is given because the zero character belongs to the searched set; a plain
    // literal would end before it.
    if (name.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) return false;
    std::size_t start = 0;
    // i runs one past the end so that the last component is tested too. Doubled, leading or
    // trailing separators give an empty component and fail, and ".." fails because it would climb
    // out of the image.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsSeparator(name[i])) continue;
        const std::string_view component = name.substr(start, i - start);
        if (component.empty() || component == "..") return false;
        start = i + 1;
    }
    return true;
}

std::string TstkJoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    // A root such as "C:\" does not get a second backslash.
    if (IsSeparator(directory.back())) return directory + name;
    return directory + "\\" + name;
}

std::string TstkDirectoryOf(const std::string& path) {
    const std::size_t at = path.find_last_of("\\/");
    if (at == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
    // A root keeps its separator: "C:\A.TXT" gives "C:\", while "C:\DIR\A.TXT" gives "C:\DIR".
    if (at == 0 || (at == 2 && path[1] == ':')) return path.substr(0, at + 1);
    return path.substr(0, at);
}

std::string TstkFileNameOf(const std::string& path) {
    // The colon counts as well, so "C:A.TXT" gives "A.TXT". A path ending in a separator gives an
    // empty name.
    const std::size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Names are kept in upper case, so case makes no difference. The first file to claim a name keeps
// it; a later one gets FALSE and, if asked for, the first file in other.
BOOL CTstkNameSet::Insert(const std::string& name, const std::string& file, std::string* other) {
    auto [it, added] = m_names.emplace(AnsiUpperString(name), file);
    if (added) return TRUE;
    if (other) *other = it->second;
    return FALSE;
}

BOOL CTstkNameSet::Contains(const std::string& name) const {
    return m_names.count(AnsiUpperString(name)) ? TRUE : FALSE;
}
