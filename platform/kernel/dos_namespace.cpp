// The DOS namespace: drive letters and \\SERVER\SHARE roots mapped to host directories, the
// current drive and directories of the process, and the case-insensitive resolution of DOS paths
// into host paths (and back). All DOS-side text is Windows-1252; host names are UTF-8.
#include "platform/kernel/dos_namespace.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/codepage.h"

namespace dosns {
namespace {

struct DriveRoot {
    std::string host;
    bool isDefault = false;  // the per-user C: root, whose directories are made on first use
};

struct ShareRoot {
    std::string share;  // \\SERVER\SHARE as configured; compared without case
    std::string host;
};

struct State {
    bool loaded = false;
    bool defaultRootReady = false;
    std::map<char, DriveRoot> drives;
    std::vector<ShareRoot> shares;
    char currentDrive = 'C';
    // A drive with no entry is at its root, as CwdOf reports; erasing an entry is how a drive is
    // reset.
    std::map<char, std::string> cwd;  // drive -> directory part, e.g. \BOOKS
};

void LoadDefaults(State& s);

// The flag is set before loading, and LoadDefaults gets the state as an argument, so loading does
// not come back through here.
State& St() {
    static State s;
    if (!s.loaded) {
        s.loaded = true;
        LoadDefaults(s);
    }
    return s;
}

// Returns the upper-case letter, or 0 for anything outside A to Z, which callers use as their
// validity test.
char DriveLetter(char c) {
    BYTE b = static_cast<BYTE>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
    if (b >= 'A' && b <= 'Z') return c;
    return 0;
}

// Lexically normalised absolute host path: no trailing '/', no '.', '..' folded, no '//'.
std::string NormaliseHost(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    // Runs once more at the end of the string to take the last part; empty parts are dropped. For
    // example, /srv//q/../data/ becomes /srv/data.
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            // A ".." at the top is ignored, so /../etc is /etc.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Trailing backslashes go, but never the leading pair, so //SRV/DOCS/ becomes \\SRV\DOCS.
std::string NormaliseShare(std::string share) {
    for (auto& c : share)
        if (c == '/') c = '\\';
    while (share.size() > 2 && share.back() == '\\') share.pop_back();
    return share;
}

// Takes the first usable base: an absolute XDG_DATA_HOME, then .local/share under an absolute
// HOME, under the account's home directory, or under /tmp. Relative values are passed over, since
// the result must not depend on the working directory.
std::string DefaultRootPath() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string h;
        if (home && home[0] == '/') {
            h = home;
        } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
            h = pw->pw_dir;
        } else {
            h = "/tmp";
        }
        base = h + "/.local/share";
    }
    return NormaliseHost(base + "/qvauthor/drive_c");
}

void ParseDriveSetting(State& s) {
    const char* env = std::getenv("QV_DRIVES");
    if (!env) return;
    std::string all = env;
    size_t i = 0;
    while (i <= all.size()) {
        size_t j = all.find(';', i);
        if (j == std::string::npos) j = all.size();
        std::string entry = all.substr(i, j - i);
        i = j + 1;
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string name = entry.substr(0, eq);
        std::string host = entry.substr(eq + 1);
        if (host.empty() || host[0] != '/') continue;
        host = NormaliseHost(host);
        if ((name.size() == 1 || (name.size() == 2 && name[1] == ':')) && DriveLetter(name[0])) {
            // Also replaces the built-in C: or Z:. With isDefault false, a C: given here does not
            // get the per-user directories made for it.
            s.drives[DriveLetter(name[0])] = DriveRoot{host, false};
        } else if (name.size() > 2 && (name[0] == '\\' || name[0] == '/') &&
                   (name[1] == '\\' || name[1] == '/')) {
            // The setting is UTF-8, while share names are kept and compared as ANSI.
            std::string share = NormaliseShare(Utf8ToAnsi(name));
            bool replaced = false;
            for (auto& sh : s.shares) {
                if (AnsiEqualNoCase(sh.share, share)) {
                    sh = ShareRoot{share, host};
                    replaced = true;
                }
            }
            if (!replaced) s.shares.push_back(ShareRoot{share, host});
        }
    }
}

void LoadDefaults(State& s) {
    s.drives.clear();
    s.shares.clear();
    s.cwd.clear();
    s.currentDrive = 'C';
    s.defaultRootReady = false;
    // The built-in drives go in before QV_DRIVES is parsed, so its entries can override them.
    s.drives['C'] = DriveRoot{DefaultRootPath(), true};
    s.drives['Z'] = DriveRoot{"/", false};
    ParseDriveSetting(s);
}

bool IsDirectory(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Ambiguous is kept apart from None so that creating a file fails when two spellings already
// exist, rather than adding a third.
enum class Match { Found, None, Ambiguous };

// Finds the entry of a host directory that a DOS name (ANSI) names: the name itself first, then
// the one entry equal to it without case.
Match Lookup(const std::string& dir, const std::string& ansiName, std::string& hostName) {
    std::string exact = AnsiToUtf8(ansiName);
    struct stat st;
    // lstat lets a dangling link be found too. Trying the exact spelling first keeps Guide and
    // GUIDE both reachable when they share a directory.
    if (::lstat(JoinHost(dir, exact).c_str(), &st) == 0) {
        hostName = exact;
        return Match::Found;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return Match::None;
    int count = 0;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        bool lossless = false;
        std::string ansi = Utf8ToAnsi(e->d_name, &lossless);
        // A name that loses characters in conversion could equal the wanted one by accident, so it
        // does not take part.
        if (lossless && AnsiEqualNoCase(ansi, ansiName)) {
            // Keeps the first match but goes on counting, as a second one makes the name
            // ambiguous.
            if (++count == 1) hostName = e->d_name;
        }
    }
    ::closedir(d);
    if (count == 0) return Match::None;
    return count == 1 ? Match::Found : Match::Ambiguous;
}

// Makes a directory of the default root (if no entry of that name exists in any case).
void EnsureDir(const std::string& parent, const char* name) {
    std::string found;
    if (Lookup(parent, name, found) != Match::None) return;
    ::mkdir(JoinHost(parent, name).c_str(), 0700);
}

// Creates each missing prefix from the top down: /home, /home/u, then /home/u/.local. Failures are
// not reported; i starts at 1 to step over the leading slash.
void MakeDirs(const std::string& path, mode_t mode) {
    std::string cur;
    size_t i = 1;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        if (!IsDirectory(cur)) ::mkdir(cur.c_str(), mode);
        i = j + 1;
    }
}

bool BadNameChar(BYTE c) {
    return c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr;
}

// The real location of a host path, every symbolic link on the way followed: for a path whose
// last component does not exist, the real location of its directory and the name; a dangling
// link is followed to where it points. FALSE when no location can be made out (a loop, a
// directory on the way missing).
bool RealLocation(const std::string& host, std::string& real, int links = 0) {
    // With a null buffer realpath allocates the result, which is freed here once copied.
    if (char* resolved = ::realpath(host.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
        return true;
    }
    // Only a missing component is worth working out by hand; other errors end the attempt. links
    // counts every recursive step, up to a parent directory as well as through a link, and so
    // bounds the recursion.
    if (errno != ENOENT || links > 40) return false;
    const size_t slash = host.rfind('/');
    const std::string dir = slash == 0 ? "/" : host.substr(0, slash);
    const std::string name = host.substr(slash + 1);
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // One byte more than the reported length: if readlink fills the buffer, the target may
        // have been cut short, and the location is given up.
        std::vector<char> target(static_cast<size_t>(st.st_size) + 1);
        const ssize_t n = ::readlink(host.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
        std::string to(target.data(), static_cast<size_t>(n));
        return RealLocation(to[0] == '/' ? NormaliseHost(to) : NormaliseHost(dir + "/" + to), real,
                            links + 1);
    }
    std::string realDir;
    // Resolves the directory and puts the name back on: with /data a link to /srv/d, a missing
    // /data/new.txt is really /srv/d/new.txt.
    if (!RealLocation(dir, realDir, links + 1)) return false;
    real = JoinHost(realDir, name);
    return true;
}

bool IsLink(const std::string& host) {
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A drive is a root: nothing reached through it may lie outside the real location of its host
// directory, whatever links lie on the way (without links a resolved path cannot leave it, since
// its components hold no "." or ".."). A root at the host's own root has no outside.
bool StaysInside(const std::string& root, const std::string& host) {
    std::string realRoot, real;
    if (!RealLocation(root, realRoot)) return false;
    if (realRoot == "/") return true;
    if (!RealLocation(host, real)) return false;
    // Comparing with the slash included keeps /srv/q2 from counting as inside /srv/q.
    return real == realRoot || real.compare(0, realRoot.size() + 1, realRoot + "/") == 0;
}

// A DOS path split into its root and components, after FullPath.
struct Parsed {
    bool unc = false;
    char drive = 0;
    std::string share;  // \\SERVER\SHARE for a UNC path
    std::vector<std::string> parts;
};

Parsed Parse(const std::string& full) {
    Parsed p;
    size_t start;
    if (full.size() >= 2 && full[0] == '\\' && full[1] == '\\') {
        p.unc = true;
        size_t server = full.find('\\', 2);
        size_t share =
            server == std::string::npos ? std::string::npos : full.find('\\', server + 1);
        if (share == std::string::npos) share = full.size();
        p.share = full.substr(0, share);
        start = share;
    } else {
        p.drive = DriveLetter(full[0]);
        start = 2;
    }
    while (start < full.size()) {
        size_t j = full.find('\\', start + 1);
        if (j == std::string::npos) j = full.size();
        std::string part = full.substr(start + 1, j - start - 1);
        if (!part.empty()) p.parts.push_back(part);
        start = j;
    }
    return p;
}

// The host directory a parsed path starts from; 0 or a DOS error.
WORD RootOf(const Parsed& p, std::string& host) {
    State& s = St();
    if (p.unc) {
        for (const auto& sh : s.shares) {
            if (AnsiEqualNoCase(sh.share, p.share)) {
                host = sh.host;
                return 0;
            }
        }
        return 3;
    }
    auto it = s.drives.find(p.drive);
    if (it == s.drives.end()) return 15;
    if (it->second.isDefault && !s.defaultRootReady) {
        // Set before the call, so the directories are made once for each load of the mappings, not
        // on every path lookup.
        s.defaultRootReady = true;
        DefaultUserRoot();
    }
    host = it->second.host;
    return 0;
}

std::string CwdOf(char drive) {
    State& s = St();
    auto it = s.cwd.find(drive);
    return it == s.cwd.end() ? std::string("\\") : it->second;
}

}  // namespace

// A null path counts as empty. With C: current and at \BOOKS, "C:A.TXT" gives C:\BOOKS\A.TXT,
// "\A.TXT" gives C:\A.TXT, and "" gives C:\BOOKS.
std::string FullPath(LPCSTR dosPath) {
    std::string s = dosPath ? dosPath : "";
    for (auto& c : s)
        if (c == '/') c = '\\';
    std::string prefix;
    std::string rest;
    if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
        size_t server = s.find('\\', 2);
        size_t share = server == std::string::npos ? std::string::npos : s.find('\\', server + 1);
        if (share == std::string::npos) share = s.size();
        prefix = s.substr(0, share);
        rest = s.substr(share);
    } else if (s.size() >= 2 && s[1] == ':' && DriveLetter(s[0])) {
        prefix = s.substr(0, 2);
        rest = s.substr(2);
        // A current directory of "\" produces a double backslash here; the empty part between is
        // dropped below.
        if (rest.empty() || rest[0] != '\\') rest = CwdOf(DriveLetter(s[0])) + "\\" + rest;
    } else {
        char drive = St().currentDrive;
        prefix = std::string(1, drive) + ":";
        rest = !s.empty() && s[0] == '\\' ? s : CwdOf(drive) + "\\" + s;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find('\\', i);
        if (j == std::string::npos) j = rest.size();
        std::string part = rest.substr(i, j - i);
        if (part == "..") {
            // The prefix is not among the parts, so ".." cannot climb past the root:
            // \\SRV\DOCS\..\X stays \\SRV\DOCS\X.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = prefix;
    for (const auto& p : parts) out += "\\" + p;
    if (parts.empty()) out += "\\";
    return out;
}

// Walks down from the root, replacing each DOS component with the spelling found on disk. hostPath
// is written only on success.
WORD ToHost(LPCSTR dosPath, Resolve mode, std::string& hostPath) {
    if (!dosPath) return 3;
    Parsed p = Parse(FullPath(dosPath));
    std::string cur;
    if (WORD err = RootOf(p, cur)) return err;
    const std::string root = cur;
    // Every component is checked before the disk is searched, so a bad name gives 5 even when a
    // directory before it is missing.
    for (const auto& part : p.parts)
        for (char c : part)
            if (BadNameChar(static_cast<BYTE>(c))) return 5;
    if (p.parts.empty()) {
        if (!IsDirectory(cur)) return 3;
        hostPath = cur;
        return 0;
    }
    for (size_t i = 0; i < p.parts.size(); ++i) {
        bool last = i + 1 == p.parts.size();
        std::string name;
        Match m = Lookup(cur, p.parts[i], name);
        if (!last) {
            // An ambiguous directory name counts as missing too, since there is no telling which
            // one was meant.
            if (m != Match::Found) return 3;
            cur = JoinHost(cur, name);
            // Tested at each link before the walk goes on through it: under a root of /srv/q, a
            // link to /etc gives 5.
            if (IsLink(cur) && !StaysInside(root, cur)) return 5;
            if (!IsDirectory(cur)) return 3;
            continue;
        }
        if (m == Match::Found) {
            cur = JoinHost(cur, name);
            // This covers Create as well: Lookup also finds a dangling link, and its target is
            // worked out, so a new file cannot be made through it outside the root.
            if (IsLink(cur) && !StaysInside(root, cur)) return 5;
        } else if (m == Match::None && mode == Resolve::Create) {
            // Matters for a file directly under the root, whose directory the loop has not checked
            // yet.
            if (!IsDirectory(cur)) return 3;
            cur = JoinHost(cur, AnsiToUtf8(p.parts[i]));
        } else {
            return 2;
        }
    }
    hostPath = cur;
    return 0;
}

BOOL ToDos(const std::string& hostPath, std::string& dosPath) {
    if (hostPath.empty() || hostPath[0] != '/') return FALSE;
    std::string host = NormaliseHost(hostPath);
    State& s = St();
    std::string bestPrefix;
    std::string bestRoot;
    bool found = false;
    auto consider = [&](const std::string& prefix, const std::string& root) {
        bool covers =
            root == "/" || host == root || host.compare(0, root.size() + 1, root + "/") == 0;
        // The strict comparison keeps the first of equally long roots, so drives win over shares
        // and earlier letters over later ones. With D: at /srv/q and Z: at /, /srv/q/A.TXT becomes
        // D:\A.TXT.
        if (covers && (!found || root.size() > bestRoot.size())) {
            found = true;
            bestPrefix = prefix;
            bestRoot = root;
        }
    };
    for (const auto& [letter, root] : s.drives) consider(std::string(1, letter) + ":", root.host);
    for (const auto& sh : s.shares) consider(sh.share, sh.host);
    if (!found) return FALSE;
    // Either way rest is empty or begins with a slash, as the loop expects; for the root "/" that
    // slash belongs to the path itself.
    std::string rest = bestRoot == "/" ? host : host.substr(bestRoot.size());
    std::string out = bestPrefix;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = rest.find('/', i + 1);
        if (j == std::string::npos) j = rest.size();
        std::string part = rest.substr(i + 1, j - i - 1);
        if (!part.empty()) {
            bool lossless = false;
            std::string ansi = Utf8ToAnsi(part, &lossless);
            if (!lossless) return FALSE;
            // A host name holding a character no DOS name can hold (a backslash above all)
            // would be read back as another path.
            for (char c : ansi)
                if (c == '\\' || BadNameChar(static_cast<BYTE>(c))) return FALSE;
            out += "\\" + ansi;
        }
        i = j;
    }
    // With no components left the path is the root, which needs its backslash to be absolute.
    if (out == bestPrefix) out += "\\";
    dosPath = out;
    return TRUE;
}

// Bad letters and relative directories are ignored without notice. Whether the directory exists is
// not checked here; ToHost reports 3 when it does not.
void SetDriveRoot(char letter, const std::string& hostDir) {
    char d = DriveLetter(letter);
    if (!d || hostDir.empty() || hostDir[0] != '/') return;
    State& s = St();
    s.drives[d] = DriveRoot{NormaliseHost(hostDir), false};
    // The old current directory need not exist under the new root.
    s.cwd.erase(d);
}

void RemoveDriveRoot(char letter) {
    char d = DriveLetter(letter);
    State& s = St();
    s.drives.erase(d);
    s.cwd.erase(d);
}

void SetShareRoot(const std::string& share, const std::string& hostDir) {
    if (hostDir.empty() || hostDir[0] != '/') return;
    std::string name = NormaliseShare(share);
    if (name.size() < 3 || name[0] != '\\' || name[1] != '\\') return;
    State& s = St();
    for (auto& sh : s.shares) {
        if (AnsiEqualNoCase(sh.share, name)) {
            sh = ShareRoot{name, NormaliseHost(hostDir)};
            return;
        }
    }
    s.shares.push_back(ShareRoot{name, NormaliseHost(hostDir)});
}

void ResetMappings() {
    State& s = St();
    LoadDefaults(s);
}

// The state still counts as loaded, so the defaults return only through ResetMappings. The current
// drive letter is kept, and paths on it give 15 until it is mapped again.
void ClearMappings() {
    State& s = St();
    s.drives.clear();
    s.shares.clear();
    s.cwd.clear();
}

std::string DefaultUserRoot() {
    std::string root = DefaultRootPath();
    size_t cut = root.rfind('/');
    std::string app = root.substr(0, cut);
    // Makes what lies above the application's directory; directories already there keep their
    // mode. Only the two below are brought to 0700, and only when this user owns them.
    MakeDirs(app.substr(0, app.rfind('/')), 0700);
    for (const std::string& dir : {app, root}) {
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0) {
            ::mkdir(dir.c_str(), 0700);
        } else if (S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) != 0700) {
            ::chmod(dir.c_str(), 0700);
        }
    }
    EnsureDir(root, "WINDOWS");
    std::string windows;
    // Uses the spelling on disk, so an existing "windows" directory receives SYSTEM instead of a
    // second WINDOWS appearing beside it.
    if (Lookup(root, "WINDOWS", windows) == Match::Found)
        EnsureDir(JoinHost(root, windows), "SYSTEM");
    EnsureDir(root, "TEMP");
    return root;
}

BOOL IsDriveMapped(char letter) {
    return St().drives.count(DriveLetter(letter)) ? TRUE : FALSE;
}

char GetCurrentDrive() {
    return St().currentDrive;
}

WORD SetCurrentDrive(char letter) {
    char d = DriveLetter(letter);
    if (!d || !IsDriveMapped(d)) return 15;
    St().currentDrive = d;
    return 0;
}

WORD GetCurrentDir(char letter, std::string& dosPath) {
    char d = DriveLetter(letter);
    if (!d || !IsDriveMapped(d)) return 15;
    dosPath = std::string(1, d) + ":" + CwdOf(d);
    return 0;
}

// Sets the directory of the path's own drive without making that drive current. A share has no
// drive letter to hold one, hence 15.
WORD SetCurrentDir(LPCSTR dosPath) {
    std::string full = FullPath(dosPath);
    Parsed p = Parse(full);
    if (p.unc || !IsDriveMapped(p.drive)) return 15;
    std::string host;
    if (WORD err = ToHost(full.c_str(), Resolve::Existing, host)) return err == 5 ? 5 : 3;
    if (!IsDirectory(host)) return 3;
    // Drops the letter and colon, leaving \BOOKS in the case the caller gave.
    St().cwd[p.drive] = full.substr(2);
    return 0;
}

BOOL IsCurrentOrRoot(const std::string& hostPath, BOOL* isRoot) {
    if (isRoot) *isRoot = FALSE;
    if (hostPath.empty() || hostPath[0] != '/') return FALSE;
    std::string host = NormaliseHost(hostPath);
    State& s = St();
    // Roots are tested before current directories, so a root that is also current still sets
    // isRoot.
    for (const auto& [letter, root] : s.drives) {
        if (root.host == host) {
            if (isRoot) *isRoot = TRUE;
            return TRUE;
        }
    }
    for (const auto& sh : s.shares) {
        if (sh.host == host) {
            if (isRoot) *isRoot = TRUE;
            return TRUE;
        }
    }
    for (const auto& [letter, dir] : s.cwd) {
        std::string cwdHost;
        std::string dos = std::string(1, letter) + ":" + dir;
        // Current directories are stored as DOS text whose case may differ from the disk, so each
        // is resolved before comparing; one that no longer resolves is passed over.
        if (ToHost(dos.c_str(), Resolve::Existing, cwdHost) == 0 && NormaliseHost(cwdHost) == host)
            return TRUE;
    }
    return FALSE;
}

}  // namespace dosns
