// Relocation of stored paths and the project's derived names (see project_paths.h).
#include "app/project_paths.h"

#include "platform/core/codepage.h"
#include "tfx/file_name.h"

namespace {

// Moves stored paths from an old project directory to a new one and derives names and relative
// directories from paths. The two prefix tests compare without case and settle the trailing
// backslash first, one by removing it, the other by adding it. They need that separator, since a
// plain prefix would also match a sibling directory.
std::string WithoutBackslash(std::string dir) {
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
}

}  // namespace

BOOL RelocateProjectPath(const std::string& value, const std::string& oldDir,
                         const std::string& newDir, std::string* relocated) {
    const std::string from = WithoutBackslash(oldDir);
    if (from.empty() || value.size() < from.size() ||
        !AnsiEqualNoCase(std::string_view(value).substr(0, from.size()), from))
        return FALSE;
    // The rest keeps its leading backslash, so it joins newDir as it is.
    const std::string rest = value.substr(from.size());
    if (!rest.empty() && rest[0] != '\\') return FALSE;  // c:\proj2 is not below c:\proj
    *relocated = WithoutBackslash(newDir) + rest;
    return TRUE;
}

std::string CompanionIniPath(const std::string& projectDir, const std::string& projectPath) {
    std::string dir = projectDir;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir + AnsiUpperString(PathTitle(projectPath)) + ".INI";
}

std::string RelativeDirectory(const std::string& path, const std::string& projectDir) {
    std::string base = projectDir;
    if (!base.empty() && base.back() != '\\') base += '\\';
    if (base.size() > 1 && path.size() >= base.size() &&
        AnsiEqualNoCase(std::string_view(path).substr(0, base.size()), base)) {
        // For c:\proj\sub\a.doc below c:\proj this gives sub; a file directly in the project
        // directory gives an empty string.
        const std::string rest = path.substr(base.size());
        const std::size_t cut = rest.rfind('\\');
        return cut == std::string::npos ? std::string() : rest.substr(0, cut);
    }
    return CTfxFileName(path).GetDirPath();
}

std::string PathTitle(const std::string& path) {
    return CTfxFileName(path).GetName();
}

std::string PathFileName(const std::string& path) {
    return CTfxFileName(path).GetFileName();
}
