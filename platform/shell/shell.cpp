// FindExecutable and ShellExecute over the registry and the kernel's program launch (see
// shell.h).
#include "platform/shell/shell.h"

#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/dde/ddeml.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/launch.h"

namespace {

constexpr WORD kFound = 33;
constexpr WORD kDdeFailed = 29;  // SE_ERR_DDEFAIL
constexpr DWORD kDdeTimeout = 10000;

HINSTANCE Result(UINT code) {
    return HandleFromWord<HINSTANCE>(code);
}

// The document's full DOS path, or a DOS error when it does not exist.
UINT Document(LPCSTR file, LPCSTR directory, std::string& path) {
    if (!file || !*file) return 2;
    std::string name(file);
    const bool anchored = name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':');
    if (!anchored && directory && *directory) {
        std::string dir(directory);
        if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
        name = dir + name;
    }
    path = dosns::FullPath(name.c_str());
    std::string host;
    const WORD code = dosns::ToHost(path.c_str(), dosns::Resolve::Existing, host);
    if (code == 0) return 0;
    return code == 3 || code == 15 ? 3 : 2;
}

std::string Extension(const std::string& path) {
    const size_t slash = path.find_last_of("\\:");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

bool IsProgramFile(const std::string& extension) {
    for (LPCSTR e : {".EXE", ".COM", ".BAT", ".PIF"})
        if (AnsiEqualNoCase(extension, e)) return true;
    return false;
}

std::string Value(const std::string& subKey) {
    char buffer[MAX_PATH + 1] = {};
    LONG size = sizeof buffer;
    if (RegQueryValue(HKEY_CLASSES_ROOT, subKey.c_str(), buffer, &size) != ERROR_SUCCESS) return {};
    return buffer;
}

// The command of verb for documents with the extension; "" when there is none.
std::string Command(const std::string& extension, const std::string& verb) {
    if (extension.empty()) return {};
    const std::string progId = Value(extension);
    if (progId.empty()) return {};
    return Value(progId + "\\shell\\" + verb + "\\command");
}

bool HasBlank(const std::string& s) {
    return s.find_first_of(" \t") != std::string::npos;
}

// The command with the document in place of %1 (appended when there is no %1); a document with
// blanks is quoted unless the command quotes it already.
std::string Substitute(const std::string& command, const std::string& document) {
    const size_t at = command.find("%1");
    if (at == std::string::npos) {
        return command + " " + (HasBlank(document) ? "\"" + document + "\"" : document);
    }
    const bool quoted = at > 0 && command[at - 1] == '"';
    const std::string text = HasBlank(document) && !quoted ? "\"" + document + "\"" : document;
    return command.substr(0, at) + text + command.substr(at + 2);
}

HDDEDATA CALLBACK NoCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    return nullptr;
}

// The file name of a program word without its directory and extension: the DDE service a
// program answers by default.
std::string ModuleName(const std::string& program) {
    std::size_t slash = program.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

// The verb's DDE command sent to a running server of service and topic: kFound when one answered
// and took it, SE_ERR_DDEFAIL when one answered and refused it, 0 when no server answered.
UINT SendDdeCommand(const std::string& service, const std::string& topic,
                    const std::string& command) {
    DWORD inst = 0;
    if (DdeInitialize(&inst, NoCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 0;
    HSZ s = DdeCreateStringHandle(inst, service.c_str(), CP_WINANSI);
    HSZ t = DdeCreateStringHandle(inst, topic.c_str(), CP_WINANSI);
    HCONV conv = DdeConnect(inst, s, t, nullptr);
    UINT result = 0;
    if (conv) {
        std::string data = command;
        HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(data.data()),
                                             static_cast<DWORD>(data.size() + 1), conv, nullptr, 0,
                                             XTYP_EXECUTE, kDdeTimeout, nullptr);
        result = done ? kFound : kDdeFailed;
        DdeDisconnect(conv);
    }
    DdeFreeStringHandle(inst, s);
    DdeFreeStringHandle(inst, t);
    DdeUninitialize(inst);
    return result;
}

}  // namespace

HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result) {
    if (result) result[0] = '\0';
    std::string document;
    if (const UINT code = Document(file, directory, document)) return Result(code);
    const std::string extension = Extension(document);
    std::string program;
    if (IsProgramFile(extension)) {
        program = document;
    } else {
        const std::vector<std::string> words =
            launch::SplitCommandLine(Command(extension, "open").c_str());
        if (words.empty() || words.front().empty()) return Result(SE_ERR_NOASSOC);
        program = words.front();
    }
    if (result) lstrcpyn(result, program.c_str(), MAX_PATH);
    return Result(kFound);
}

HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       int) {
    const std::string verb = operation && *operation ? operation : "open";
    std::string document;
    if (const UINT code = Document(file, directory, document)) return Result(code);
    const std::string extension = Extension(document);
    std::vector<std::string> words;
    if (IsProgramFile(extension)) {
        words = launch::SplitCommandLine(
            ("\"" + document + "\" " + (parameters ? parameters : "")).c_str());
    } else {
        const std::string command = Command(extension, verb);
        if (command.empty()) return Result(SE_ERR_NOASSOC);
        words = launch::SplitCommandLine(Substitute(command, document).c_str());
        // A class with a DDE command for the verb: a running server of the program gets the
        // command, and nothing is started.
        const std::string key = Value(extension) + "\\shell\\" + verb + "\\ddeexec";
        const std::string dde = Value(key);
        if (!dde.empty() && !words.empty()) {
            std::string service = Value(key + "\\application");
            if (service.empty()) service = ModuleName(words.front());
            std::string topic = Value(key + "\\topic");
            if (topic.empty()) topic = "system";
            std::string sent =
                dde.find("%1") == std::string::npos ? dde : Substitute(dde, document);
            if (const UINT code = SendDdeCommand(service, topic, sent)) return Result(code);
        }
    }
    if (words.empty()) return Result(SE_ERR_NOASSOC);
    const std::string program = words.front();
    words.erase(words.begin());
    return Result(launch::Start(program, words, directory));
}
