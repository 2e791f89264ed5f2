// The registration database (see registry.h): an open key is a handle naming the key's path, so
// it stays meaningful across the rereading of the file that every call does; a handle whose key
// was deleted answers ERROR_BADKEY.
#include "platform/shell/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/environment.h"

namespace {

// Keeps a tree of named text values in one file and serves it through handles. A call that works
// on the tree turns handle and sub-key into a KeyPath with Target, builds a fresh tree with Load,
// walks it with Find or Make and passes a changed tree to Save. Handles() is what links one call
// to the next; no Node pointer outlives the call that loaded it. Arguments are checked before the
// file is read.
constexpr const char* kHeader = "QVREG 1";

// Sub-keys are held by value, so a Node pointer is good only until the list it lies in grows or
// shrinks.
struct Node {
    std::string name;
    std::string value;
    std::vector<Node> children;

    Node* Child(const std::string& childName) {
        for (auto& c : children)
            if (AnsiEqualNoCase(c.name, childName)) return &c;
        return nullptr;
    }
};

using KeyPath = std::vector<std::string>;

std::map<HKEY, KeyPath>& Handles() {
    static std::map<HKEY, KeyPath> handles;
    return handles;
}

HKEY NewHandle(const KeyPath& path) {
    // Numbers start at 0x100, clear of HKEY_CLASSES_ROOT, which is 1 and has no entry in the map.
    // The loop passes over handles still open and, once the counter has wrapped, the low numbers.
    static HKEY next = 0x100;
    while (Handles().count(next) || next < 0x100) ++next;
    Handles()[next] = path;
    return next++;
}

bool IsEscaped(unsigned char c) {
    // Escaping '=' lets Load split a line at its first '=', and escaping control bytes keeps a
    // line break in a value from ending the line. The argument is unsigned so that bytes from 0x80
    // up do not count as below 0x20.
    return c < 0x20 || c == '%' || c == '=' || c == 0x7F;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (IsEscaped(c)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be there: in "%41" i + 2 is 2 and the size 3, which gives 'A'; "%4"
        // fails.
        if (i + 2 >= s.size()) return false;
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Splits a sub-key into names; false for an empty name inside it.
bool ParsePath(LPCSTR subKey, KeyPath& out) {
    out.clear();
    if (!subKey) return true;
    std::string s(subKey);
    if (!s.empty() && s[0] == '\\') s.erase(0, 1);
    if (s.empty()) return true;
    size_t start = 0;
    for (;;) {
        // "shell\open" gives two names; "shell\" fails, because the part after its last '\' is
        // empty.
        const size_t end = s.find('\\', start);
        std::string name =
            s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name.empty()) return false;
        out.push_back(std::move(name));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

LONG HostFile(std::string& host) {
    const std::string dos = shellreg::FilePath();
    return dosns::ToHost(dos.c_str(), dosns::Resolve::Create, host) == 0 ? ERROR_SUCCESS
                                                                         : ERROR_CANTOPEN;
}

// A missing or zero-length file gives an empty tree and ERROR_SUCCESS, so the first change can
// make the file. After an error root may hold part of the tree and must not be saved.
LONG Load(Node& root) {
    root = Node{};
    std::string host;
    if (LONG e = HostFile(host)) return e;
    std::ifstream in(host, std::ios::binary);
    if (!in) {
        struct stat st {};
        // Only a file that is not there counts as empty. If an unreadable one did too, the next
        // Save would replace it and lose its keys.
        return ::stat(host.c_str(), &st) != 0 && errno == ENOENT ? ERROR_SUCCESS : ERROR_CANTREAD;
    }
    std::string line;
    if (!std::getline(in, line)) return in.eof() ? ERROR_SUCCESS : ERROR_CANTREAD;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != kHeader) return ERROR_BADDB;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        std::string path, value;
        KeyPath names;
        // One bad line fails the whole load; skipping it would drop that key for good at the next
        // Save.
        if (eq == std::string::npos || !Unescape(line.substr(0, eq), path) ||
            !Unescape(line.substr(eq + 1), value) || path.empty() ||
            !ParsePath(path.c_str(), names) || names.empty())
            return ERROR_BADDB;
        Node* node = &root;
        // Missing parents are made with empty values, so the order of lines is not relied on; a
        // key listed twice keeps its last value.
        for (const auto& name : names) {
            Node* child = node->Child(name);
            if (!child) {
                node->children.push_back(Node{name, {}, {}});
                child = &node->children.back();
            }
            node = child;
        }
        node->value = value;
    }
    // The loop ends at the end of the file and at a read error alike; bad() tells them apart, so a
    // tree cut short is not taken for the whole.
    return in.bad() ? ERROR_CANTREAD : ERROR_SUCCESS;
}

// Goes depth first and keeps the order of the children, on which RegEnumKey's index depends. A key
// without a value gets its line too, or a childless one would vanish.
void Write(const Node& node, const std::string& prefix, std::string& out) {
    for (const auto& c : node.children) {
        const std::string path = prefix.empty() ? c.name : prefix + "\\" + c.name;
        out += Escape(path) + "=" + Escape(c.value) + "\n";
        Write(c, path, out);
    }
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // write may take only part of the data, so the loop goes on from done; a result of 0
        // counts as failure, which keeps it from running forever.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

LONG Save(const Node& root) {
    std::string host;
    if (LONG e = HostFile(host)) return e;
    std::string data = std::string(kHeader) + "\n";
    Write(root, "", data);
    // The temporary file lies beside the real one because rename replaces a file in one step only
    // within a file system.
    const std::string dir = host.substr(0, host.find_last_of('/') + 1);
    static std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08X", static_cast<unsigned>(random()));
        const std::string temp = dir + ".reg-" + suffix + ".tmp";
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return ERROR_CANTWRITE;
        }
        // The data must be on disk before the rename, or a crash could leave the real name on an
        // incomplete file.
        const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
        // close stands first so that the descriptor is released even when writing failed; rename
        // runs only when everything before it worked.
        if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), host.c_str()) != 0) {
            ::unlink(temp.c_str());
            return ERROR_CANTWRITE;
        }
        return ERROR_SUCCESS;
    }
    return ERROR_CANTWRITE;
}

Node* Find(Node& root, const KeyPath& path) {
    Node* node = &root;
    for (const auto& name : path)
        if (!(node = node->Child(name))) return nullptr;
    return node;
}

// The path of an open key joined with a sub-key.
LONG Target(HKEY key, LPCSTR subKey, KeyPath& path) {
    // Only joins names: a handle to Quorvel.Project with "shell\open" gives three names. Whether
    // the key still exists shows later, in Find.
    if (key == HKEY_CLASSES_ROOT) {
        path.clear();
    } else {
        auto it = Handles().find(key);
        if (it == Handles().end()) return ERROR_BADKEY;
        path = it->second;
    }
    KeyPath sub;
    if (!ParsePath(subKey, sub)) return ERROR_INVALID_PARAMETER;
    path.insert(path.end(), sub.begin(), sub.end());
    return ERROR_SUCCESS;
}

Node* Make(Node& root, const KeyPath& path) {
    Node* node = &root;
    for (const auto& name : path) {
        Node* child = node->Child(name);
        if (!child) {
            node->children.push_back(Node{name, {}, {}});
            child = &node->children.back();
        }
        node = child;
    }
    return node;
}

}  // namespace

namespace shellreg {
std::string FilePath() {
    char dir[MAX_PATH] = {};
    GetWindowsDirectory(dir, MAX_PATH);
    return std::string(dir) + "\\REG.DAT";
}
}  // namespace shellreg

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    KeyPath path;
    if (LONG e = Target(key, subKey, path)) return e;
    Node root;
    if (LONG e = Load(root)) return e;
    // Make adds missing parents, so without this check an old handle would bring its deleted key
    // back.
    if (key != HKEY_CLASSES_ROOT && !Find(root, Handles()[key])) return ERROR_BADKEY;
    if (!Find(root, path)) {
        Make(root, path);
        if (LONG e = Save(root)) return e;
    }
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    KeyPath path;
    if (LONG e = Target(key, subKey, path)) return e;
    Node root;
    if (LONG e = Load(root)) return e;
    if (!Find(root, path)) return ERROR_BADKEY;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
    return Handles().erase(key) ? ERROR_SUCCESS : ERROR_BADKEY;
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    KeyPath path;
    if (LONG e = Target(key, subKey, path)) return e;
    if (path.empty()) return ERROR_ACCESS_DENIED;
    Node root;
    if (LONG e = Load(root)) return e;
    const std::string last = path.back();
    path.pop_back();
    // Erasing needs the list that holds the key, hence the search for the parent. Handles to the
    // deleted keys stay in the map and work again if the same path is made anew.
    Node* parent = Find(root, path);
    Node* victim = parent ? parent->Child(last) : nullptr;
    if (!victim) return ERROR_BADKEY;
    parent->children.erase(parent->children.begin() + (victim - parent->children.data()));
    return Save(root);
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR value, DWORD) {
    if (type != REG_SZ || !value) return ERROR_INVALID_PARAMETER;
    KeyPath path;
    if (LONG e = Target(key, subKey, path)) return e;
    Node root;
    if (LONG e = Load(root)) return e;
    if (key != HKEY_CLASSES_ROOT && !Find(root, Handles()[key])) return ERROR_BADKEY;
    Node* node = Make(root, path);
    node->value = value;
    return Save(root);
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size) {
    if (!size || (value && *size <= 0)) return ERROR_INVALID_PARAMETER;
    KeyPath path;
    if (LONG e = Target(key, subKey, path)) return e;
    Node root;
    if (LONG e = Load(root)) return e;
    const Node* node = Find(root, path);
    if (!node) return ERROR_BADKEY;
    const std::string& text = node->value;
    if (!value) {
        *size = static_cast<LONG>(text.size() + 1);
        return ERROR_SUCCESS;
    }
    // One byte is kept for the NUL: a 15-byte value in a buffer of 8 gives 7 bytes and *size 8,
    // still with ERROR_SUCCESS.
    const size_t n = std::min(text.size(), static_cast<size_t>(*size - 1));
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
    *size = static_cast<LONG>(n + 1);
    return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size) {
    if (!name || size == 0) return ERROR_INVALID_PARAMETER;
    KeyPath path;
    if (LONG e = Target(key, nullptr, path)) return e;
    Node root;
    if (LONG e = Load(root)) return e;
    const Node* node = Find(root, path);
    // Deleting a key moves the later ones down by one, so a loop that deletes what it finds has to
    // ask for index 0 each time.
    if (!node || index >= node->children.size()) return ERROR_BADKEY;
    lstrcpyn(name, node->children[index].name.c_str(),
             static_cast<int>(std::min<DWORD>(size, 0x7FFF)));
    return ERROR_SUCCESS;
}
