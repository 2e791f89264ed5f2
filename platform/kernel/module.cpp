// The module list and library loading (see module.h): the walk lists the running program first,
// then the registered libraries in the order they were loaded. Version information is
// version_info.cpp's.
#include "platform/kernel/module.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"

namespace {

// Keeps the loaded libraries as DOS paths with use counts and handles, and answers the module walk
// from that list. LoadLibrary turns a name into the path of an existing file and passes it to
// RegisterLoadedModule, which adds an entry or counts another use. FreeLibrary goes from handle to
// path and leaves the rest to UnregisterLoadedModule, which drops an entry with its last use. The
// walk rebuilds its path list at each step, and the caller's entry carries the position.
struct Loaded {
    std::string path;
    WORD uses;
    WORD handle;
};

// Library handles are handed out in turn from here (a load result below 32 is a failure).
constexpr WORD kFirstLibraryHandle = 0x0400;
WORD g_nextLibraryHandle = kFirstLibraryHandle;

std::vector<Loaded>& Libraries() {
    static std::vector<Loaded> list;
    return list;
}

std::vector<std::string> Walk() {
    std::vector<std::string> paths;
    char self[MAX_PATH] = {};
    if (GetModuleFileName(nullptr, self, MAX_PATH) > 0) paths.emplace_back(self);
    for (const auto& l : Libraries()) paths.push_back(l.path);
    return paths;
}

BOOL Fill(MODULEENTRY* entry, WORD position) {
    const std::vector<std::string> paths = Walk();
    // Tested before anything is written, so at the end of the walk the entry keeps the last
    // module's data.
    if (position >= paths.size()) return FALSE;
    const std::string& path = paths[position];
    // C:\APP\CTL.DLL gives CTL.DLL and then CTL. Without a separator, npos + 1 is 0 and the whole
    // path is taken.
    std::string name = path.substr(path.find_last_of("\\:") + 1);
    name = AnsiUpperString(name.substr(0, name.find('.')));
    std::memset(entry->szModule, 0, sizeof entry->szModule);
    // At most 8 characters go into 9 cleared bytes, so a NUL always remains; szExePath is filled
    // the same way.
    std::memcpy(entry->szModule, name.data(), std::min<size_t>(name.size(), MAX_MODULE_NAME));
    std::memset(entry->szExePath, 0, sizeof entry->szExePath);
    std::memcpy(entry->szExePath, path.data(), std::min<size_t>(path.size(), MAX_PATH));
    entry->hModule =
        HandleFromWord<HMODULE>(position == 0 ? WORD{1} : Libraries()[position - 1].handle);
    entry->wcUsage = position == 0 ? 1 : Libraries()[position - 1].uses;
    entry->wNext = static_cast<WORD>(position + 1);
    return TRUE;
}

}  // namespace

BOOL ModuleFirst(MODULEENTRY* entry) {
    if (!entry || entry->dwSize != sizeof(MODULEENTRY)) return FALSE;
    return Fill(entry, 0);
}

BOOL ModuleNext(MODULEENTRY* entry) {
    if (!entry || entry->dwSize != sizeof(MODULEENTRY)) return FALSE;
    // The position comes from wNext, so the caller must pass the entry as the previous call left
    // it.
    return Fill(entry, entry->wNext);
}

HMODULE RegisterLoadedModule(LPCSTR dosPath) {
    if (!dosPath || !*dosPath) return nullptr;
    for (auto& l : Libraries())
        if (AnsiEqualNoCase(l.path, dosPath)) {
            ++l.uses;
            return HandleFromWord<HMODULE>(l.handle);
        }
    const WORD handle = g_nextLibraryHandle++;
    // After 0xFFFF the counter wraps to 0; starting again at 0x0400 keeps handles clear of the
    // failure codes below 32.
    if (g_nextLibraryHandle < kFirstLibraryHandle) g_nextLibraryHandle = kFirstLibraryHandle;
    Libraries().push_back({dosPath, 1, handle});
    return HandleFromWord<HMODULE>(handle);
}

void UnregisterLoadedModule(LPCSTR dosPath) {
    auto& list = Libraries();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (dosPath && AnsiEqualNoCase(it->path, dosPath)) {
            // Erasing invalidates the iterator, so the loop must end here.
            if (--it->uses == 0) list.erase(it);
            return;
        }
}

namespace {

// 0 when path names an existing file (not a directory), else the DOS error.
unsigned FileExists(const std::string& path) {
    unsigned attrib = 0;
    const unsigned error = _dos_getfileattr(path.c_str(), &attrib);
    if (error) return error;
    // A directory is reported as 2, the same as a file that is not found.
    return (attrib & _A_SUBDIR) ? 2 : 0;
}

std::string InDirectory(std::string dir, LPCSTR name) {
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir + name;
}

}  // namespace

HINSTANCE LoadLibrary(LPCSTR name) {
    if (!name || !*name) return HandleFromWord<HINSTANCE>(2);
    std::string found;
    unsigned error = 2;
    if (std::strpbrk(name, "\\/:")) {
        error = FileExists(name);
        if (!error) found = name;
    } else {
        std::string current;
        char windows[MAX_PATH] = {}, system[MAX_PATH] = {}, program[MAX_PATH] = {};
        GetWindowsDirectory(windows, sizeof windows);
        GetSystemDirectory(system, sizeof system);
        std::string programDir;
        if (GetModuleFileName(nullptr, program, sizeof program) > 0) {
            programDir = program;
            programDir.erase(programDir.find_last_of('\\') + 1);
        }
        if (_dos_getcwd(0, current) != 0) current.clear();
        for (const std::string& dir :
             {current, std::string(windows), std::string(system), programDir}) {
            // An empty directory would leave the bare name to be tried by itself.
            if (dir.empty()) continue;
            const std::string path = InDirectory(dir, name);
            // The first match wins, so the order of the list decides between files of the same
            // name.
            if (!FileExists(path)) {
                found = path;
                break;
            }
        }
    }
    // Only a name with a directory can yield 3; any other error becomes 2, and a bare name found
    // nowhere keeps the initial 2.
    if (found.empty()) return HandleFromWord<HINSTANCE>(static_cast<WORD>(error == 3 ? 3 : 2));
    return RegisterLoadedModule(found.c_str());
}

void FreeLibrary(HINSTANCE module) {
    // Library handles start at 0x0400, so the program's own walk handle 1 and the failure results
    // 2 and 3 match nothing.
    const WORD handle = WordFromHandle(module);
    for (const auto& l : Libraries())
        if (l.handle == handle) {
            // A copy, because the call below may erase the entry that l refers to.
            const std::string path = l.path;
            UnregisterLoadedModule(path.c_str());
            return;
        }
}
