// The desktop directory and its shared tables (see bus.h): the ownership and mode checks, the
// desktop's lock, handle blocks claimed with O_EXCL files, each process's file of top-level
// windows, the atom table, and the cleaning of processes that are gone.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/bus/bus_internal.h"
#include "platform/core/codepage.h"

namespace bus_internal {

namespace {

// A true result means the file could be opened. An empty file gives true with empty text, which
// ParsePid turns into 0. When the file cannot be opened, *out keeps what it held. O_NOFOLLOW makes
// a symbolic link as the last part of the path fail the open.
bool ReadFile(const std::string& path, std::string* out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    out->clear();
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out->append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// write may take fewer bytes than offered, so the rest is offered again from done. A result of 0
// counts as failure, or the loop could spin without progress.
bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces a file at once: a reader sees the old contents or the new, never half.
bool ReplaceFile(const std::string& path, const std::string& data) {
    // The temporary file lies beside the target because rename is atomic only within one file
    // system. The pid keeps two writers apart, and the ".tmp" makes ParsePid answer 0 for the
    // name, so the table scans pass over it.
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data);
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Serves both file contents and file names: "812\n" gives 812 and "812.tmp812" gives 0, as does
// empty text. The bound is tested after each digit, so a long run of digits is refused before it
// can grow further.
pid_t ParsePid(const std::string& s) {
    long v = 0;
    if (s.empty()) return 0;
    for (char c : s) {
        if (c == '\n') break;
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
        if (v > 0x7FFFFFFF) return 0;
    }
    return static_cast<pid_t>(v);
}

// The names are collected before the caller acts on them, so a caller may remove entries
// (CleanProcess) while it walks the list. A directory that cannot be opened gives an empty list.
std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Claims a file for this process (made with O_EXCL, holding its pid); one whose owner is gone
// (liveOwner answers 0) is taken over. Called under the desktop's lock.
template <typename LiveOwner>
bool ClaimFile(const std::string& path, LiveOwner liveOwner) {
    // The second attempt is for a stale claim: the first finds the file, learns that its owner is
    // gone and unlinks it, and the second creates it anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            bool ok = WriteAll(fd, std::to_string(::getpid()) + "\n");
            ::close(fd);
            // A claim without its pid would name no owner, so it is taken back.
            if (!ok) ::unlink(path.c_str());
            return ok;
        }
        if (errno != EEXIST) return false;
        const pid_t owner = liveOwner();
        // Claiming again what this process already holds succeeds. A caller that needs something
        // new must rule out its own claims first, as AcquireBlock does.
        if (owner == ::getpid()) return true;
        if (owner != 0) return false;
        ::unlink(path.c_str());  // its owner is gone
    }
    return false;
}

// One depth and one descriptor for the whole process, whichever DesktopFiles object is locked.
// Methods that lock call each other, and an flock through a second open of the same file would
// wait for the first one for ever.
int g_lockDepth = 0;
int g_lockFd = -1;

// Blocks 1 to 255 are handed out. Block 0 is left out because it would contain handle 0, and so
// that AcquireBlock can answer 0 for none.
constexpr unsigned kBlocks = 256;

}  // namespace

// lstat looks at a symbolic link itself, so a link to a good directory is refused. The mask 07777
// takes in the setuid, setgid and sticky bits: mode 02700 fails as 0755 does.
bool PrivateDirectory(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

bool PrepareDesktopDirectory(const std::string& dir) {
    // Every level below the run-time directory is created here, so every level must be private.
    std::size_t slash = dir.rfind('/');
    // A path without a parent to check, such as "main" or "/main", is refused.
    if (slash == std::string::npos || slash == 0) return false;
    std::string parent = dir.substr(0, slash);
    // The parent comes first, as mkdir makes one level only; for /tmp/qvdesktop-1000/main that is
    // /tmp/qvdesktop-1000, and /tmp must exist already. EEXIST says only that something has the
    // name, so PrivateDirectory decides whether it will do.
    for (const std::string& level : {parent, dir}) {
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (!PrivateDirectory(level)) return false;
    }
    for (const char* sub : {"/blocks", "/windows", "/classes", "/starting"}) {
        std::string path = dir + sub;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (!PrivateDirectory(path)) return false;
    }
    return true;
}

std::string DesktopFiles::SocketPath(pid_t pid) const {
    return dir_ + "/" + std::to_string(pid) + ".sock";
}

DesktopFiles::Lock::Lock(const DesktopFiles& files) {
    // An inner lock only counts; the outermost one opens the file and waits.
    if (g_lockDepth++ > 0) return;
    std::string path = files.Dir() + "/lock";
    g_lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (g_lockFd >= 0) {
        // A signal can interrupt the wait, which is then taken up again.
        while (::flock(g_lockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

DesktopFiles::Lock::~Lock() {
    if (--g_lockDepth > 0) return;
    if (g_lockFd >= 0) ::close(g_lockFd);  // closing releases the lock
    g_lockFd = -1;
}

bool DesktopFiles::Alive(pid_t pid) {
    // kill takes 0 and negative numbers as process groups, so they must not reach it. This also
    // makes an unreadable owner, parsed as 0, count as gone.
    if (pid <= 0) return false;
    if (pid == ::getpid()) return true;
    // A process of another user (EPERM) is no process of this desktop.
    if (::kill(pid, 0) != 0) return false;
    // A process that ended and waits for its parent to collect it (a zombie) serves no more.
    std::string stat;
    // When /proc cannot tell, the answer of kill stands and the process counts as alive.
    if (!ReadFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return true;
    // The state letter follows the command name, which is in parentheses and may itself contain
    // spaces or ")". The last ")" is therefore the one to look for: in "812 (a) b) Z 1" the letter
    // two places after it is Z.
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ||
           (stat[close + 2] != 'Z' && stat[close + 2] != 'X');
}

// Liveness is tested under the lock, and the block files are read and unlinked under it too, so no
// claim changes hands in between. Claims in starting/ stay; ClaimFile takes such a claim over when
// the class is next claimed.
void DesktopFiles::CleanProcess(pid_t pid, bool force) {
    if (pid <= 0 || pid == ::getpid()) return;
    Lock lock(*this);
    if (!force && Alive(pid)) return;
    ::unlink((dir_ + "/windows/" + std::to_string(pid)).c_str());
    ::unlink((dir_ + "/classes/" + std::to_string(pid)).c_str());
    ::unlink(SocketPath(pid).c_str());
    ::unlink(ObjectSocketPath(pid).c_str());
    // A block's file name does not tell its owner, so each file is read and only those holding
    // this pid go.
    for (unsigned n = 1; n < kBlocks; ++n) {
        std::string path = dir_ + "/blocks/" + std::to_string(n);
        std::string owner;
        if (ReadFile(path, &owner) && ParsePid(owner) == pid) ::unlink(path.c_str());
    }
}

bool DesktopFiles::ClaimBlock(unsigned n) {
    if (n == 0 || n >= kBlocks) return false;
    Lock lock(*this);
    // BlockOwner may clean the dead owner's entries while the lock is held here; that lock nests.
    // The file is then gone already, and the unlink in ClaimFile finds nothing to do.
    return ClaimFile(dir_ + "/blocks/" + std::to_string(n), [this, n] { return BlockOwner(n); });
}

// Asking can change the desktop: an owner found dead loses all the entries CleanProcess removes,
// not just this block. A file with no readable pid gives 0 and stays in place until ClaimFile
// replaces it.
pid_t DesktopFiles::BlockOwner(unsigned n) {
    std::string owner;
    if (n == 0 || n >= kBlocks || !ReadFile(dir_ + "/blocks/" + std::to_string(n), &owner))
        return 0;
    pid_t pid = ParsePid(owner);
    if (!Alive(pid)) {
        if (pid > 0) CleanProcess(pid);
        return 0;
    }
    return pid;
}

void DesktopFiles::ReleaseBlock(unsigned n) {
    Lock lock(*this);
    std::string path = dir_ + "/blocks/" + std::to_string(n);
    std::string owner;
    // The pid is compared first, so a block now held by another process is left alone.
    if (ReadFile(path, &owner) && ParsePid(owner) == ::getpid()) ::unlink(path.c_str());
}

void DesktopFiles::ReleaseOwnBlocks() {
    // Held around the loop so that the desktop is locked once, not once for each block.
    Lock lock(*this);
    for (unsigned n = 1; n < kBlocks; ++n) ReleaseBlock(n);
}

// No lock is needed: a process writes only the file named by its own pid, and the rename shows
// readers a whole list. The order and width of the fields must match WindowsOf.
void DesktopFiles::PublishWindows(const std::vector<DesktopWindowInfo>& windows) {
    Writer w;
    w.U32(static_cast<std::uint32_t>(windows.size()));
    for (const auto& info : windows) {
        w.U16(info.handle);
        w.U8(info.visible ? 1 : 0);
        w.U8(info.enabled ? 1 : 0);
        w.Str(info.className);
        w.Str(info.title);
    }
    ReplaceFile(dir_ + "/windows/" + std::to_string(::getpid()), w.Out());
}

void DesktopFiles::RemoveOwnWindows() {
    ::unlink((dir_ + "/windows/" + std::to_string(::getpid())).c_str());
}

// The process is not stored in the file but taken from its name. If the data ends early, the entry
// being read is dropped and those before it are kept.
std::vector<DesktopWindowInfo> DesktopFiles::WindowsOf(pid_t pid) {
    std::vector<DesktopWindowInfo> list;
    std::string data;
    if (!ReadFile(dir_ + "/windows/" + std::to_string(pid), &data)) return list;
    Reader r(data);
    std::uint32_t count = r.U32();
    for (std::uint32_t i = 0; i < count && !r.Failed(); ++i) {
        DesktopWindowInfo info;
        info.handle = r.U16();
        info.visible = r.U8() != 0;
        info.enabled = r.U8() != 0;
        info.className = r.Str();
        info.title = r.Str();
        info.process = static_cast<DWORD>(pid);
        if (!r.Failed()) list.push_back(std::move(info));
    }
    return list;
}

std::vector<DesktopWindowInfo> DesktopFiles::OtherWindows() {
    std::vector<DesktopWindowInfo> all;
    // Names sort as text, so the windows of process 1000 come before those of 999.
    for (const std::string& name : ListDirectory(dir_ + "/windows")) {
        pid_t pid = ParsePid(name);
        if (pid <= 0 || pid == ::getpid()) continue;  // a temporary file, or this process
        if (!Alive(pid)) {
            CleanProcess(pid);
            continue;
        }
        auto list = WindowsOf(pid);
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

// A table not yet written reads as empty. A caller that means to save must hold the lock from the
// load to the save, or a change made by another process in between would be lost.
std::vector<DesktopFiles::AtomEntry> DesktopFiles::LoadAtoms() {
    std::vector<AtomEntry> atoms;
    std::string data;
    if (!ReadFile(dir_ + "/atoms", &data)) return atoms;
    Reader r(data);
    std::uint32_t count = r.U32();
    for (std::uint32_t i = 0; i < count && !r.Failed(); ++i) {
        AtomEntry e;
        e.atom = r.U16();
        e.count = r.U32();
        e.name = r.Str();
        if (!r.Failed()) atoms.push_back(std::move(e));
    }
    return atoms;
}

void DesktopFiles::SaveAtoms(const std::vector<AtomEntry>& atoms) {
    Writer w;
    w.U32(static_cast<std::uint32_t>(atoms.size()));
    for (const auto& e : atoms) {
        w.U16(e.atom);
        w.U32(e.count);
        w.Str(e.name);
    }
    ReplaceFile(dir_ + "/atoms", w.Out());
}

// --- Running factories ---------------------------------------------------------------------------

std::string DesktopFiles::ObjectSocketPath(pid_t pid) const {
    return dir_ + "/" + std::to_string(pid) + ".obj.sock";
}

bool DesktopFiles::ValidClassName(const std::string& cls) {
    // The explicit length 3 keeps the NUL in the set of refused characters. A newline is refused
    // because PublishClasses ends each name with one.
    return !cls.empty() && cls.size() <= 200 && cls[0] != '.' &&
           cls.find_first_of(std::string("/\n\0", 3)) == std::string::npos;
}

// The list replaces the one published before. Names that are not valid are left out, and when none
// remains the file is removed.
void DesktopFiles::PublishClasses(const std::vector<std::string>& classes) {
    Lock lock(*this);
    const std::string path = dir_ + "/classes/" + std::to_string(::getpid());
    std::string data;
    for (const auto& cls : classes) {
        if (ValidClassName(cls)) data += cls + "\n";
    }
    if (data.empty())
        ::unlink(path.c_str());
    else
        ReplaceFile(path, data);
}

// This process is passed over, so the answer is another live process or 0. If several offer the
// class, the first in the text order of their pids wins.
pid_t DesktopFiles::ClassServer(const std::string& cls) {
    if (!ValidClassName(cls)) return 0;
    Lock lock(*this);
    for (const std::string& name : ListDirectory(dir_ + "/classes")) {
        pid_t pid = ParsePid(name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (!Alive(pid)) {
            CleanProcess(pid);
            continue;
        }
        std::string data;
        if (!ReadFile(dir_ + "/classes/" + name, &data)) continue;
        std::size_t at = 0;
        while (at < data.size()) {
            std::size_t end = data.find('\n', at);
            if (end == std::string::npos) end = data.size();
            // The whole line is compared, with case: "Calc" does not match a line "Calc2".
            if (data.compare(at, end - at, cls) == 0) return pid;
            at = end + 1;
        }
    }
    return 0;
}

// True also when this process already holds the claim. It lasts until ReleaseClassStart, or until
// its owner is gone and another process claims the class.
bool DesktopFiles::ClaimClassStart(const std::string& cls) {
    if (!ValidClassName(cls)) return false;
    Lock lock(*this);
    const std::string path = dir_ + "/starting/" + cls;
    return ClaimFile(path, [&path] {
        std::string owner;
        const pid_t pid = ReadFile(path, &owner) ? ParsePid(owner) : 0;
        return Alive(pid) ? pid : 0;
    });
}

void DesktopFiles::ReleaseClassStart(const std::string& cls) {
    if (!ValidClassName(cls)) return;
    Lock lock(*this);
    const std::string path = dir_ + "/starting/" + cls;
    std::string owner;
    if (ReadFile(path, &owner) && ParsePid(owner) == ::getpid()) ::unlink(path.c_str());
}

// --- Handle blocks -------------------------------------------------------------------------------

WORD DesktopBlockSource::AcquireBlock() {
    DesktopFiles::Lock lock(*files_);
    for (unsigned n = 1; n < kBlocks; ++n) {
        // Blocks this process already holds are skipped here too; ClaimBlock would accept them and
        // the same handles would be given out twice. The lock held throughout keeps a block found
        // free from being claimed by another process before the next line.
        if (files_->BlockOwner(n) != 0) continue;
        if (files_->ClaimBlock(n)) return static_cast<WORD>(n * kHandleBlockSize);
    }
    return 0;
}

void DesktopBlockSource::ReleaseBlock(WORD first) {
    // The inverse of AcquireBlock: with 256 handles to a block, block 3 was given out as 768, and
    // 768 / 256 is 3 again.
    files_->ReleaseBlock(first / kHandleBlockSize);
}

// --- Atoms ---------------------------------------------------------------------------------------

ATOM DesktopAtomTable::Add(const std::string& name) {
    DesktopFiles::Lock lock(*files_);
    auto atoms = files_->LoadAtoms();
    std::string key = AnsiUpperString(name);
    // Names match without regard to case. The spelling first added is kept, and a later Add only
    // raises the count.
    for (auto& e : atoms) {
        if (AnsiUpperString(e.name) == key) {
            ++e.count;
            files_->SaveAtoms(atoms);
            return e.atom;
        }
    }
    // One flag for each atom from 0xC000 to 0xFFFF. The lowest free one is taken: with 0xC000 and
    // 0xC002 in use, the search stops at index 1 and gives 0xC001. With all in use the answer is 0
    // and the table stays as it was.
    std::vector<bool> used(0x4000, false);
    for (const auto& e : atoms) {
        if (e.atom >= 0xC000) used[e.atom - 0xC000] = true;
    }
    auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end()) return 0;
    ATOM a = static_cast<ATOM>(0xC000 + (free - used.begin()));
    atoms.push_back(DesktopFiles::AtomEntry{a, 1, name});
    files_->SaveAtoms(atoms);
    return a;
}

// Leaves the count alone, so an atom found this way still goes when its last Add is undone.
ATOM DesktopAtomTable::Find(const std::string& name) {
    DesktopFiles::Lock lock(*files_);
    std::string key = AnsiUpperString(name);
    for (const auto& e : files_->LoadAtoms()) {
        if (AnsiUpperString(e.name) == key) return e.atom;
    }
    return 0;
}

bool DesktopAtomTable::Name(ATOM atom, std::string* name) {
    DesktopFiles::Lock lock(*files_);
    for (const auto& e : files_->LoadAtoms()) {
        if (e.atom == atom) {
            *name = e.name;
            return true;
        }
    }
    return false;
}

// Takes back one Add. At zero the entry goes, and its number is free for another name.
bool DesktopAtomTable::Delete(ATOM atom) {
    DesktopFiles::Lock lock(*files_);
    auto atoms = files_->LoadAtoms();
    for (auto it = atoms.begin(); it != atoms.end(); ++it) {
        if (it->atom != atom) continue;
        if (--it->count == 0) atoms.erase(it);
        files_->SaveAtoms(atoms);
        return true;
    }
    return false;
}

// Adds up the counts, not the names: two atoms with counts 2 and 1 give 3.
unsigned DesktopAtomTable::References() {
    DesktopFiles::Lock lock(*files_);
    unsigned total = 0;
    for (const auto& e : files_->LoadAtoms()) total += e.count;
    return total;
}

}  // namespace bus_internal
