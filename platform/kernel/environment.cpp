// The special directories, the DOS environment over the host's, and the program's DOS name
// (see environment.h). Host values cross into the system only here, converted to Windows-1252.
#include "platform/kernel/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"

extern char** environ;

namespace {

const char kWindowsDir[] = "C:\\WINDOWS";
const char kSystemDir[] = "C:\\WINDOWS\\SYSTEM";
const char kDefaultTemp[] = "C:\\TEMP";

UINT CopyDirectory(const char* dir, LPSTR buffer, UINT size) {
    const auto length = static_cast<UINT>(std::strlen(dir));
    if (!buffer || size <= length) return static_cast<UINT>(length + 1);
    std::memcpy(buffer, dir, length + 1);
    return length;
}

// Variables the program set or removed, by upper-case name; they hide the host's.
std::map<std::string, std::optional<std::string>>& Overrides() {
    static std::map<std::string, std::optional<std::string>> overrides;
    return overrides;
}

// Storage for the texts getenv hands out, by upper-case name.
std::map<std::string, std::string>& Handed() {
    static std::map<std::string, std::string> handed;
    return handed;
}

// The host's variable: the exact name first, then the first one equal to it without case.
const char* HostVariable(const std::string& ansiName) {
    const std::string name = AnsiToUtf8(ansiName);
    if (const char* v = ::getenv(name.c_str())) return v;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && AnsiEqualNoCase(Utf8ToAnsi(std::string_view(*e, static_cast<size_t>(eq - *e))),
                                  ansiName))
            return eq + 1;
    }
    return nullptr;
}

}  // namespace

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    return CopyDirectory(kWindowsDir, buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
    return CopyDirectory(kSystemDir, buffer, size);
}

namespace {
constexpr DWORD kWindows31OnDos622 = 0x06160A03;
DWORD g_reportedVersion = 0;
}  // namespace

DWORD GetVersion() {
    return g_reportedVersion ? g_reportedVersion : kWindows31OnDos622;
}

void SetReportedVersion(DWORD version) {
    g_reportedVersion = version;
}

namespace {
std::string g_reportedModule;  // for tests; empty: the real program
}  // namespace

void SetReportedModuleFileName(LPCSTR dosPath) {
    g_reportedModule = dosPath ? dosPath : "";
}

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    if (!g_reportedModule.empty()) {
        lstrcpyn(buffer, g_reportedModule.c_str(), size);
        return lstrlen(buffer);
    }
    std::string host(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", host.data(), host.size());
    std::string dos;
    if (n <= 0 || static_cast<size_t>(n) >= host.size()) return 0;
    host.resize(static_cast<size_t>(n));
    if (!dosns::ToDos(host, dos)) return 0;
    lstrcpyn(buffer, dos.c_str(), size);
    return lstrlen(buffer);
}

BOOL SetDosEnvironmentVariable(LPCSTR name, LPCSTR value) {
    if (!name || !*name || std::strchr(name, '=')) return FALSE;
    auto& slot = Overrides()[AnsiUpperString(name)];
    if (value)
        slot = std::string(value);
    else
        slot.reset();
    return TRUE;
}

void ResetDosEnvironment() {
    Overrides().clear();
}

namespace crt {

char* getenv(LPCSTR name) {
    if (!name || !*name) return nullptr;
    const std::string key = AnsiUpperString(name);
    std::string value;
    if (auto it = Overrides().find(key); it != Overrides().end()) {
        if (!it->second) return nullptr;
        value = *it->second;
    } else if (key == "TEMP" || key == "TMP") {
        value = kDefaultTemp;
        const char* host = HostVariable(key);
        std::string dos;
        if (host && *host && dosns::ToDos(host, dos)) value = dos;
    } else if (const char* host = HostVariable(key)) {
        value = Utf8ToAnsi(host);
    } else {
        return nullptr;
    }
    std::string& handed = Handed()[key];
    handed = value;
    return handed.data();
}

}  // namespace crt
