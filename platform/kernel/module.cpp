// The module list (see module.h): the walk lists the running program first, then the registered
// libraries in the order they were loaded. Version information is version_info.cpp's.
#include "platform/kernel/module.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/launch.h"

namespace {

struct Loaded {
    std::string path;
    WORD uses;
};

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
    if (position >= paths.size()) return FALSE;
    const std::string& path = paths[position];
    std::string name = path.substr(path.find_last_of("\\:") + 1);
    name = AnsiUpperString(name.substr(0, name.find('.')));
    std::memset(entry->szModule, 0, sizeof entry->szModule);
    std::memcpy(entry->szModule, name.data(), std::min<size_t>(name.size(), MAX_MODULE_NAME));
    std::memset(entry->szExePath, 0, sizeof entry->szExePath);
    std::memcpy(entry->szExePath, path.data(), std::min<size_t>(path.size(), MAX_PATH));
    entry->hModule = HandleFromWord<HMODULE>(static_cast<WORD>(position + 1));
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
    return Fill(entry, entry->wNext);
}

void RegisterLoadedModule(LPCSTR dosPath) {
    if (!dosPath || !*dosPath) return;
    for (auto& l : Libraries())
        if (AnsiEqualNoCase(l.path, dosPath)) {
            ++l.uses;
            return;
        }
    Libraries().push_back({dosPath, 1});
}

void UnregisterLoadedModule(LPCSTR dosPath) {
    auto& list = Libraries();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (dosPath && AnsiEqualNoCase(it->path, dosPath)) {
            if (--it->uses == 0) list.erase(it);
            return;
        }
}

int GetModuleUsage(HINSTANCE instance) {
    return launch::IsRunning(WordFromHandle(instance)) ? 1 : 0;
}
