// Program launch (see launch.h). A start forks three times. The first child forks the watcher and
// exits at once, so the caller reaps it straight away and nothing it starts lingers as a zombie
// of the caller. The watcher, made the reaper of every orphan below it, forks the program's
// process, closes every descriptor it inherited but two pipes, and waits until the program and
// every process started from it have ended; then it exits, which closes the end pipe whose read
// end the caller keeps for the instance. A pipe closed on exec tells the caller the program's
// process id and whether the change of directory and the exec succeeded, so a program that
// cannot run gives its result code synchronously, as on the original platform.
#include "platform/kernel/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/environment.h"

namespace {

std::map<std::string, std::string>& OwnHosts() {
    static std::map<std::string, std::string> hosts;
    return hosts;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (IsBlank(s[b]) || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

// The arguments after the program name, by the rules in launch.h.
void SplitArguments(const char* p, std::vector<std::string>& out) {
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (!*p) return;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || !IsBlank(*p))) {
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\') ++n, ++p;
                if (*p == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {
                    arg += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg += *p++;
            }
        }
        out.push_back(std::move(arg));
    }
}

// The host directory of the running program ("" when unknown).
std::string OwnHostDirectory() {
    std::string host(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", host.data(), host.size());
    if (n <= 0 || static_cast<size_t>(n) >= host.size()) return {};
    host.resize(static_cast<size_t>(n));
    return host.substr(0, host.find_last_of('/'));
}

std::optional<std::string> FromEnvironment(const std::string& name) {
    const char* env = std::getenv("QV_PROGRAMS");
    if (!env) return std::nullopt;
    std::optional<std::string> found;
    std::string all(env);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string entry = all.substr(start, end - start);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && AnsiEqualNoCase(Trim(entry.substr(0, eq)), name)) {
            const std::string file = Trim(entry.substr(eq + 1));
            if (!file.empty() && file[0] == '/') found = file;  // a later entry wins
        }
        start = end + 1;
    }
    return found;
}

std::optional<std::string> FromBuildFile(const std::string& name) {
    const std::string dir = OwnHostDirectory();
    if (dir.empty()) return std::nullopt;
    std::ifstream in(dir + "/qvprograms.ini");
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            inSection = AnsiEqualNoCase(line, "[Programs]");
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        if (!AnsiEqualNoCase(Trim(line.substr(0, eq)), name)) continue;
        const std::string file = Trim(line.substr(eq + 1));
        if (file.empty()) return std::nullopt;
        return file[0] == '/' ? file : dir + "/" + file;
    }
    return std::nullopt;
}

std::optional<std::string> MappedHost(const std::string& upperName) {
    if (auto it = OwnHosts().find(upperName); it != OwnHosts().end()) return it->second;
    if (auto env = FromEnvironment(upperName)) return env;
    return FromBuildFile(upperName);
}

bool IsHostExecutable(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(host.c_str(), X_OK) == 0;
}

UINT CheckMapped(const std::string& host, std::string& hostPath) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return 2;
    if (!S_ISREG(st.st_mode) || ::access(host.c_str(), X_OK) != 0) return 11;
    hostPath = host;
    return 0;
}

UINT FromErrno(int e) {
    switch (e) {
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EACCES:
        case EPERM:
            return 5;
        case ENOMEM:
        case EAGAIN:
        case E2BIG:
            return 8;
        default:
            return 11;
    }
}

// A started program's end: the read end of its watcher's pipe, readable (at its end of file)
// once the program and every process it started have ended. watched while the loop watches the
// descriptor, which is then closed only once the watch ends.
struct Started {
    int endFd = -1;
    bool watched = false;
};

std::map<UINT, Started>& StartedPrograms() {
    static std::map<UINT, Started> programs;
    return programs;
}

bool HasEnded(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 0) < 0) {
        if (errno != EINTR) return true;
    }
    return p.revents != 0;
}

void Forget(std::map<UINT, Started>::iterator it) {
    ::close(it->second.endFd);
    StartedPrograms().erase(it);
}

// The next instance value; a value that comes round again forgets the program it named.
UINT NextInstance(int endFd) {
    static UINT next = 32;
    const UINT value = next;
    next = next == 0xFFFF ? 32 : static_cast<UINT>(next + 1);
    auto& programs = StartedPrograms();
    if (auto it = programs.find(value); it != programs.end()) Forget(it);
    programs[value] = Started{endFd, false};
    return value;
}

// Reported through the pipe: by the intermediate process, the program's process id (stage 0);
// by the program's process, why it cannot run.
struct Failure {
    int stage;  // 0 the process id (in error), 1 fork, 2 change of directory, 3 exec
    int error;
};

void Report(int fd, int stage, int error) {
    const Failure f{stage, error};
    ssize_t ignored = ::write(fd, &f, sizeof f);
    (void)ignored;
}

// The watcher's part (in its own process): starts the program and waits for every process below.
[[noreturn]] void Watch(const std::string& host, char* const* args, const std::string& cwd,
                        int reportFd, int endFd) {
    ::signal(SIGCHLD, SIG_DFL);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t program = ::fork();
    if (program < 0) {
        Report(reportFd, 1, errno);
        ::_exit(1);
    }
    if (program == 0) {
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
            Report(reportFd, 2, errno);
            ::_exit(127);
        }
        ::execv(host.c_str(), args);
        Report(reportFd, 3, errno);
        ::_exit(127);
    }
    // Nothing the caller holds stays open here: a peer that waits for the caller's end of a
    // connection must not wait for the program's.
    const int low = std::min(reportFd, endFd), high = std::max(reportFd, endFd);
    ::close_range(3, static_cast<unsigned>(low - 1), 0);
    ::close_range(static_cast<unsigned>(low + 1), static_cast<unsigned>(high - 1), 0);
    ::close_range(static_cast<unsigned>(high + 1), ~0u, 0);
    Report(reportFd, 0, static_cast<int>(program));
    ::close(reportFd);
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
    ::_exit(0);
}

UINT Spawn(const std::string& host, const std::vector<std::string>& argv, const std::string& cwd,
           DWORD* processId) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2], ends[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return 8;
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 8;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        for (int fd : {fds[0], fds[1], ends[0], ends[1]}) ::close(fd);
        return 8;
    }
    if (middle == 0) {
        ::close(fds[0]);
        ::close(ends[0]);
        const pid_t watcher = ::fork();
        if (watcher < 0) {
            Report(fds[1], 1, errno);
            ::_exit(1);
        }
        if (watcher == 0) Watch(host, args.data(), cwd, fds[1], ends[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    ::close(ends[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // At most two reports: the process id and a failure, in either order.
    Failure reports[2]{};
    size_t got = 0;
    for (;;) {
        const ssize_t n =
            ::read(fds[0], reinterpret_cast<char*>(reports) + got, sizeof reports - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (got == sizeof reports) break;
    }
    ::close(fds[0]);
    for (size_t i = 0; i < got / sizeof(Failure); ++i) {
        const Failure& f = reports[i];
        if (f.stage == 0) {
            if (processId) *processId = static_cast<DWORD>(f.error);
            continue;
        }
        ::close(ends[0]);
        if (f.stage == 1) return 8;
        if (f.stage == 2) return 3;
        return FromErrno(f.error);
    }
    if (got == 0) {  // the watcher could not be made
        ::close(ends[0]);
        return 8;
    }
    return NextInstance(ends[0]);
}

}  // namespace

namespace launch {

std::vector<std::string> SplitCommandLine(LPCSTR commandLine) {
    std::vector<std::string> out;
    if (!commandLine) return out;
    const char* p = commandLine;
    while (IsBlank(*p)) ++p;
    if (!*p) return out;
    std::string program;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') program += *p++;
        if (*p == '"') ++p;
    } else {
        while (*p && !IsBlank(*p)) program += *p++;
    }
    out.push_back(std::move(program));
    SplitArguments(p, out);
    return out;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& a : arguments) {
        if (!out.empty()) out += ' ';
        if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
            out += a;
            continue;
        }
        out += '"';
        std::size_t backslashes = 0;
        for (char c : a) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            if (c == '"')
                out += '"';
            else
                out += c;
        }
        out.append(backslashes * 2, '\\');
        out += '"';
    }
    return out;
}

UINT ResolveProgram(const std::string& program, std::string& hostPath) {
    if (program.empty()) return 2;
    std::string name = program;
    const size_t slash = name.find_last_of("\\/:");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.empty()) return 2;
    if (last.find('.') == std::string::npos) {
        // A path to a host executable without an extension (the layer's own programs, as
        // GetModuleFileName names them) runs as it is.
        std::string host;
        if (slash != std::string::npos &&
            dosns::ToHost(name.c_str(), dosns::Resolve::Existing, host) == 0 &&
            IsHostExecutable(host)) {
            hostPath = host;
            return 0;
        }
        name += ".EXE";
    }
    const std::string base =
        AnsiUpperString(slash == std::string::npos ? name : name.substr(slash + 1));

    std::string host;
    if (slash == std::string::npos) {
        if (auto mapped = MappedHost(base)) return CheckMapped(*mapped, hostPath);
        std::vector<std::string> dirs{""};
        char buffer[MAX_PATH] = {};
        if (GetWindowsDirectory(buffer, MAX_PATH)) dirs.push_back(std::string(buffer) + "\\");
        if (GetSystemDirectory(buffer, MAX_PATH)) dirs.push_back(std::string(buffer) + "\\");
        if (GetModuleFileName(nullptr, buffer, MAX_PATH) > 0) {
            std::string self(buffer);
            dirs.push_back(self.substr(0, self.find_last_of('\\') + 1));
        }
        bool found = false;
        for (const auto& dir : dirs)
            if (dosns::ToHost((dir + name).c_str(), dosns::Resolve::Existing, host) == 0) {
                found = true;
                break;
            }
        if (!found) return 2;
    } else {
        const WORD code = dosns::ToHost(name.c_str(), dosns::Resolve::Existing, host);
        if (code == 2 || code == 3 || code == 5) return code;
        if (code != 0) return 3;
        if (auto mapped = MappedHost(base)) return CheckMapped(*mapped, hostPath);
    }
    if (!IsHostExecutable(host)) {
        struct stat st {};
        return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 5 : 11;
    }
    hostPath = host;
    return 0;
}

UINT Start(const std::string& program, const std::vector<std::string>& arguments, LPCSTR directory,
           DWORD* processId) {
    std::string host;
    if (const UINT code = ResolveProgram(program, host)) return code;
    std::string cwd;
    if (directory && *directory) {
        if (dosns::ToHost(directory, dosns::Resolve::Existing, cwd) != 0) return 3;
    } else {
        std::string current;
        if (dosns::GetCurrentDir(dosns::GetCurrentDrive(), current) == 0 &&
            dosns::ToHost(current.c_str(), dosns::Resolve::Existing, cwd) != 0)
            cwd.clear();  // the directory went away: the child starts where the caller is
    }
    std::vector<std::string> argv{host};
    for (const auto& a : arguments) argv.push_back(AnsiToUtf8(a));
    return Spawn(host, argv, cwd, processId);
}

void SetProgramHost(LPCSTR dosName, const std::string& hostFile) {
    if (dosName && *dosName) OwnHosts()[AnsiUpperString(dosName)] = hostFile;
}

void ClearProgramHosts() {
    OwnHosts().clear();
}

int WatchEnd(UINT instance) {
    auto& programs = StartedPrograms();
    auto it = programs.find(instance);
    if (it == programs.end() || it->second.watched) return -1;
    it->second.watched = true;
    return it->second.endFd;
}

void UnwatchEnd(UINT instance) {
    auto& programs = StartedPrograms();
    auto it = programs.find(instance);
    if (it == programs.end()) return;
    it->second.watched = false;
    if (HasEnded(it->second.endFd)) Forget(it);
}

}  // namespace launch

UINT WinExec(LPCSTR commandLine, UINT) {
    std::vector<std::string> words = launch::SplitCommandLine(commandLine);
    if (words.empty()) return 2;
    const std::string program = words.front();
    words.erase(words.begin());
    return launch::Start(program, words, nullptr);
}

HINSTANCE LoadModule(LPCSTR moduleName, LPVOID parameterBlock) {
    std::vector<std::string> arguments;
    const auto* block = static_cast<const LOADPARMS*>(parameterBlock);
    if (block && block->lpszCmdLine) {
        const auto length = static_cast<BYTE>(block->lpszCmdLine[0]);
        std::string text(block->lpszCmdLine + 1, length);
        text = text.substr(0, text.find_first_of("\r\0", 0, 2));
        SplitArguments(text.c_str(), arguments);
    }
    return HandleFromWord<HINSTANCE>(
        launch::Start(moduleName ? moduleName : "", arguments, nullptr));
}

UINT GetModuleUsage(HINSTANCE instance) {
    auto& programs = StartedPrograms();
    auto it = programs.find(WordFromHandle(instance));
    if (it == programs.end()) return 0;
    if (!HasEnded(it->second.endFd)) return 1;
    if (!it->second.watched) Forget(it);
    return 0;
}
