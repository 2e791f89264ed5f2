// DOS file services over host descriptors: the handle table, share modes and range locks through
// open-file-description locks, DOS attributes, packed times and the path calls, each failure
// reported as a DOS error code with the matching run-time errno. Directory searches are in
// dos_find.cpp, which shares the attribute and time helpers through dosfile_host.h.
#include "platform/kernel/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile_host.h"
#include "platform/kernel/write_budget.h"

using dosfile_internal::AttribOf;
using dosfile_internal::Fail;
using dosfile_internal::PackTime;
using dosfile_internal::StatEntry;

namespace {

// Share state bytes: each open holds a shared lock on the bytes that describe it and tests the
// bytes it conflicts with. They lie far beyond any offset a DOS file can reach.
constexpr off_t kShareBase = off_t(1) << 62;
// These are offsets from kShareBase. The first two say what an open does with the file, the last
// two what it forbids to others; ApplyShare tests kHasRead against kDeniesRead and kHasWrite
// against kDeniesWrite.
enum ShareByte : off_t { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

constexpr const char* kAttrName = "user.DOSATTRIB";
// Only these bits (0x26 together) are stored in the extended attribute. Read-only comes from the
// mode and directory from the file type, so storing them would create a second copy that could
// disagree.
constexpr unsigned kXattrBits = _A_HIDDEN | _A_SYSTEM | _A_ARCH;

// State of one open, shared through a shared_ptr by a handle and its duplicates, just as the host
// shares the file position and the locks between duplicated descriptors.
struct OpenFile {
    unsigned access = 0;  // 0 read, 1 write, 2 both
    // This can differ from access: it tells whether the descriptor can carry an exclusive host
    // lock, and so picks the lock type in _dos_lock.
    bool fdWritable = false;
    // Passed to writebudget::Take before each write; it is not updated if the file is renamed
    // while open.
    std::string host;                          // the host path it was opened by
    std::vector<std::pair<long, long>> locks;  // ranges locked through this file
};

// A slot is free exactly when fd is negative, so Get and Allocate need no other flag.
struct Entry {
    int fd = -1;
    std::shared_ptr<OpenFile> file;
};

constexpr int kFirstHandle = 5;
constexpr int kLastHandle = 254;

// The table is sized once, to 255 entries of which 0 to 4 stay unused, and never grows, so a
// pointer from Get stays valid. Its slot may still be cleared by _dos_close.
std::vector<Entry>& Table() {
    static std::vector<Entry> table(kLastHandle + 1);
    return table;
}

Entry* Get(int handle) {
    if (handle < kFirstHandle || handle > kLastHandle) return nullptr;
    Entry& e = Table()[handle];
    return e.fd < 0 ? nullptr : &e;
}

// Takes the lowest free handle. On -1 the descriptor still belongs to the caller, which must close
// it, as OpenImpl and _dos_dup do.
int Allocate(int fd, std::shared_ptr<OpenFile> file) {
    auto& table = Table();
    for (int h = kFirstHandle; h <= kLastHandle; ++h) {
        if (table[h].fd < 0) {
            table[h] = Entry{fd, std::move(file)};
            return h;
        }
    }
    return -1;
}

// A host errno as a DOS error; ioCode is the fault a failed transfer reports.
unsigned FromErrno(int e, unsigned ioCode = 31) {
    // Groups host errors by what a DOS caller can act on. EIO alone depends on the operation:
    // reads pass 30, writes, seeks to a new length and commits pass 29, and the rest get 31.
    switch (e) {
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EBUSY:
        case EEXIST:
        case ENOTEMPTY:
        case ENAMETOOLONG:
            return 5;
        case EBADF:
            return 6;
        case ENOMEM:
            return 8;
        case EXDEV:
            return 17;
        case EAGAIN:
        case EDEADLK:
            return 33;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 39;
        case EIO:
            return ioCode;
        default:
            return 1;
    }
}

// The host errno is passed by value because Fail overwrites errno with the run-time value. A
// caller that must close a descriptor first saves errno, since close may change it.
unsigned FailErrno(int e, unsigned ioCode = 31) {
    return Fail(FromErrno(e, ioCode));
}

// Attributes -------------------------------------------------------------------------------------

unsigned ReadXattr(const std::string& host) {
    char buf[64];
    // One byte is held back for the terminator, as the stored value has none. A missing attribute,
    // an unsupported file system or a value over 63 bytes all end as 0.
    ssize_t n = ::getxattr(host.c_str(), kAttrName, buf, sizeof buf - 1);
    if (n <= 0) return 0;
    buf[n] = 0;
    char* end = nullptr;
    // Base 0 accepts the "0x" form that WriteXattr stores: hidden plus archive is written as
    // "0x22" and read back as 0x22. Text that does not start with a number counts as no
    // attributes.
    unsigned long v = std::strtoul(buf, &end, 0);
    if (end == buf) return 0;
    return static_cast<unsigned>(v) & kXattrBits;
}

// 0 on success (including a file system without extended attributes), else a host errno.
int WriteXattr(const std::string& host, unsigned attrib) {
    unsigned bits = attrib & kXattrBits;
    int r;
    // With no bits left the attribute is removed instead of being stored as zero; ENODATA means it
    // was already absent, which is the wanted state.
    if (bits == 0) {
        r = ::removexattr(host.c_str(), kAttrName);
        if (r != 0 && (errno == ENODATA || errno == ENOTSUP)) return 0;
    } else {
        char buf[16];
        int n = std::snprintf(buf, sizeof buf, "0x%X", bits);
        r = ::setxattr(host.c_str(), kAttrName, buf, static_cast<size_t>(n), 0);
        if (r != 0 && errno == ENOTSUP) return 0;
    }
    return r == 0 ? 0 : errno;
}

// Only the owner bit counts, whoever runs the process: mode 0464 is read-only here even though the
// group may write.
bool IsReadOnly(const struct stat& st) {
    return (st.st_mode & S_IWUSR) == 0;
}

// Sets the attributes of an existing entry; 0 or a host errno.
int ApplyAttrib(const std::string& host, const struct stat& st, unsigned attrib) {
    // The order of the two steps matters because changing a user extended attribute needs write
    // permission. Setting read-only therefore stores the attribute before dropping the write bits,
    // and clearing it restores the owner bit first. Only that bit comes back: 0664 made read-only
    // becomes 0444, and clearing it gives 0644.
    mode_t mode = st.st_mode & 07777;
    if (attrib & _A_RDONLY) {
        if (int e = WriteXattr(host, attrib)) return e;
        if (mode & 0222) {
            if (::chmod(host.c_str(), mode & ~mode_t(0222)) != 0) return errno;
        }
        return 0;
    }
    if (!(mode & S_IWUSR)) {
        if (::chmod(host.c_str(), mode | S_IWUSR) != 0) return errno;
    }
    return WriteXattr(host, attrib);
}

// Times ------------------------------------------------------------------------------------------

time_t UnpackTime(unsigned date, unsigned time) {
    // Inverse of PackTime, in local time. Date 8303 and time 28079 give year 16 + 80 = 96, month 3
    // - 1 = 2, day 15, and 13:45 with 15 * 2 = 30 seconds: 15 March 1996, 13:45:30. mktime
    // normalizes fields out of range instead of refusing them.
    std::tm tm{};
    tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // Lets mktime work out whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Share modes ------------------------------------------------------------------------------------

bool LockByte(int fd, off_t which, short type) {
    // The braces also zero l_pid, which the open-file-description lock commands require. The lock
    // belongs to the open file description, so it lasts until the last duplicate is closed and
    // needs no explicit release.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareBase + which;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open file holds a lock on [start, start + len).
bool HeldElsewhere(int fd, off_t start, off_t len) {
    struct flock fl {};
    // Asking about an exclusive lock makes shared locks count as conflicts too. Locks held through
    // the same open file description never conflict, so an open does not see its own.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

// Registers the open's access and sharing and checks them against every other open of the
// file. Registering first and testing after means two racing opens can both fail, never both
// succeed. A file system without these locks, or a descriptor that cannot hold a shared lock,
// takes no part.
unsigned ApplyShare(int fd, bool fdReadable, unsigned access, unsigned share) {
    // Traced: a reader that denies writing locks bytes 0 and 3. A later writer with SH_DENYNO
    // locks byte 1, then finds byte 3 held and gets 32. SH_COMPAT denies nothing, but its access
    // is still registered and so can clash with another open's denial.
    bool r = access == 0 || access == 2;
    bool w = access == 1 || access == 2;
    bool dr = share == SH_DENYRW || share == SH_DENYRD;
    bool dw = share == SH_DENYRW || share == SH_DENYWR;
    // A shared lock needs a descriptor open for reading, which the write-only fallback in OpenImpl
    // lacks.
    if (!fdReadable) return 0;
    struct {
        bool on;
        ShareByte byte;
    } mine[] = {{r, kHasRead}, {w, kHasWrite}, {dr, kDeniesRead}, {dw, kDeniesWrite}};
    for (const auto& m : mine) {
        // The locks are shared, so many opens can hold the same byte at once. After a failure the
        // bytes already taken are released when the caller closes the descriptor.
        if (m.on && !LockByte(fd, m.byte, F_RDLCK)) {
            if (errno == EINVAL || errno == ENOLCK || errno == ENOTSUP) return 0;
            return 32;
        }
    }
    auto held = [&](ShareByte b) { return HeldElsewhere(fd, kShareBase + b, 1); };
    if ((r && held(kDeniesRead)) || (w && held(kDeniesWrite)) || (dr && held(kHasRead)) ||
        (dw && held(kHasWrite)))
        return 32;
    return 0;
}

// Opening ----------------------------------------------------------------------------------------

enum class Kind { Open, Create, CreateNew };

// Common path of the open and create calls. The order is: check arguments, resolve the name, check
// the existing file, open, check the descriptor, apply sharing, and only then truncate, set
// attributes and hand out a handle. Every failure after the host open closes the descriptor.
unsigned OpenImpl(LPCSTR path, unsigned access, unsigned share, Kind kind, bool create,
                  bool truncate, unsigned attrib, bool setAttrib, int* handle) {
    if (handle) *handle = -1;
    if (access > 2) return Fail(12);
    if (share != SH_COMPAT && share != SH_DENYRW && share != SH_DENYWR && share != SH_DENYRD &&
        share != SH_DENYNO)
        return Fail(12);
    if (attrib & (_A_VOLID | _A_SUBDIR)) return Fail(5);
    std::string host;
    bool mayCreate = kind != Kind::Open || create;
    if (unsigned err = dosns::ToHost(
            path, mayCreate ? dosns::Resolve::Create : dosns::Resolve::Existing, host))
        return Fail(err);
    bool wantWrite = access != 0;
    struct stat st;
    // stat follows links, so a dangling link counts as missing here; for CreateNew the exclusive
    // open below still refuses it with 80.
    bool exists = ::stat(host.c_str(), &st) == 0;
    if (exists) {
        if (kind == Kind::CreateNew) return Fail(80);
        // Only a regular file is opened: a directory, a pipe or a device is refused before
        // anything opens it (opening or reading a pipe waits for a writer that may never come).
        if (!S_ISREG(st.st_mode)) return Fail(5);
        // Tested here because the host would let a privileged process write despite the mode.
        if (wantWrite && IsReadOnly(st)) return Fail(5);
    } else if (kind == Kind::Open && !create) {
        return Fail(2);
    }

    int fd = -1;
    bool fdWritable = true;
    bool fdReadable = true;
    if (kind == Kind::CreateNew) {
        fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return errno == EEXIST || errno == ELOOP ? Fail(80) : FailErrno(errno);
    } else {
        // Not blocking, in case a pipe took the file's place since the check above; the file is
        // checked again once open.
        int extra = O_CLOEXEC | O_NONBLOCK | (mayCreate ? O_CREAT : 0);
        if (access == 0) {
            fd = ::open(host.c_str(), O_RDONLY | extra, 0666);
            fdWritable = false;
        } else {
            fd = ::open(host.c_str(), O_RDWR | extra, 0666);
            // A file that may be written but not read still satisfies a write-only request. Read
            // and write access (2) gets no such fallback.
            if (fd < 0 && access == 1 &&
                (errno == EACCES || errno == EROFS || errno == ETXTBSY || errno == EPERM)) {
                fd = ::open(host.c_str(), O_WRONLY | extra, 0666);
                fdReadable = false;
            }
        }
        if (fd < 0) return FailErrno(errno);
    }
    struct stat fst;
    // The flag was needed only for the open itself; clearing it gives later reads and writes
    // ordinary blocking behaviour.
    if (::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return Fail(5);
    }
    if (unsigned err = ApplyShare(fd, fdReadable, access, share)) {
        ::close(fd);
        return Fail(err);
    }
    // Truncation waits until sharing has been granted. With O_TRUNC in the open call, a request
    // refused with 32 would already have emptied a file in use by someone else.
    if (truncate && ::ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        return FailErrno(e);
    }
    // An existing file must lose its old attributes even when the new ones are 0; a new file with
    // attributes 0 has nothing to change. Removing the write bits does not affect the descriptor
    // already open, so a file created read-only can still be written through this handle.
    if (setAttrib && (exists || attrib != 0)) {
        if (int e = ApplyAttrib(host, fst, attrib)) {
            ::close(fd);
            return FailErrno(e);
        }
    }
    auto file = std::make_shared<OpenFile>();
    file->access = access;
    file->fdWritable = fdWritable;
    file->host = host;
    int h = Allocate(fd, std::move(file));
    if (h < 0) {
        ::close(fd);
        return Fail(4);
    }
    *handle = h;
    return 0;
}

}  // namespace

// Handles
// ------------------------------------------------------------------------------------------

unsigned _dos_open(LPCSTR path, unsigned mode, int* handle) {
    // Mode 0x12 splits into access 2 and sharing 0x10. Access values 3 to 7 reach OpenImpl and
    // give 12, while bits outside the two masks are dropped.
    return OpenImpl(path, mode & 0x07, mode & 0x70, Kind::Open, false, false, 0, false, handle);
}

unsigned _dos_creat(LPCSTR path, unsigned attrib, int* handle) {
    // An existing file keeps its inode and is emptied in place, so other links to it see the
    // change. A read-only one is refused with 5 before that.
    return OpenImpl(path, 2, SH_COMPAT, Kind::Create, true, true, attrib, true, handle);
}

unsigned _dos_creatnew(LPCSTR path, unsigned attrib, int* handle) {
    return OpenImpl(path, 2, SH_COMPAT, Kind::CreateNew, true, false, attrib, true, handle);
}

unsigned _dos_read(int handle, void* buffer, unsigned count, unsigned* read) {
    if (read) *read = 0;
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    if (e->file->access == 1) return Fail(5);
    unsigned total = 0;
    char* p = static_cast<char*>(buffer);
    // Host reads may return less than asked, so the loop runs until the count is met or the end of
    // file. Reaching the end is success with a short count; an error reports the bytes already
    // read along with its code.
    while (total < count) {
        ssize_t n = ::read(e->fd, p + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (read) *read = total;
            return FailErrno(errno, 30);
        }
        if (n == 0) break;
        total += static_cast<unsigned>(n);
    }
    if (read) *read = total;
    return 0;
}

unsigned _dos_write(int handle, const void* buffer, unsigned count, unsigned* written) {
    if (written) *written = 0;
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    if (e->file->access == 0) return Fail(5);
    if (count == 0) {
        // With the position at 40, a 100-byte file is cut to 40 bytes; a position beyond the end
        // extends the file with zeros.
        off_t pos = ::lseek(e->fd, 0, SEEK_CUR);
        if (pos < 0 || ::ftruncate(e->fd, pos) != 0) return FailErrno(errno, 29);
        return 0;
    }
    unsigned total = 0;
    const char* p = static_cast<const char*>(buffer);
    while (total < count) {
        // An allowance of 0 skips the host write and is treated as a full disk. For a count of
        // 1000, if 600 bytes are allowed and written and the next allowance is 0, the call returns
        // 0 with *written at 600, so callers must compare the count.
        const std::size_t allowed = writebudget::Take(e->file->host, count - total);
        ssize_t n = allowed ? ::write(e->fd, p + total, allowed) : -1;
        if (!allowed) errno = ENOSPC;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written) *written = total;
            // A full disk is a short count, not an error, as DOS reports it.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return 0;
            return FailErrno(errno, 29);
        }
        total += static_cast<unsigned>(n);
    }
    if (written) *written = total;
    return 0;
}

unsigned _dos_seek(int handle, long offset, int origin, long* newpos) {
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    if (origin < DOS_SEEK_SET || origin > DOS_SEEK_END) return Fail(1);
    int whence = origin == DOS_SEEK_SET ? SEEK_SET : origin == DOS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    // A position before the start of the file makes lseek fail, while one past the end is
    // accepted.
    off_t pos = ::lseek(e->fd, offset, whence);
    if (pos < 0) {
        // Fail sets _doserrno to 25 and a matching errno; errno is then replaced, so seek errors
        // always show DOS_EINVAL there.
        Fail(25);
        errno = crt::DOS_EINVAL;
        return 25;
    }
    if (newpos) *newpos = static_cast<long>(pos);
    return 0;
}

unsigned _dos_close(int handle) {
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    // The descriptor is copied out and the slot cleared first, so the handle is free even if close
    // reports an error. The OpenFile record goes with its last handle. EINTR counts as closed
    // because Linux has released the descriptor by then; a retry could close a number already
    // reused.
    int fd = e->fd;
    *e = Entry{};
    if (::close(fd) != 0 && errno != EINTR) return FailErrno(errno);
    return 0;
}

unsigned _dos_commit(int handle) {
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    // EINVAL and EROFS mean the descriptor does not support syncing, which is not reported as a
    // failure.
    if (::fsync(e->fd) != 0 && errno != EINVAL && errno != EROFS) return FailErrno(errno, 29);
    return 0;
}

UINT SetHandleCount(UINT count) {
    return count > 255 ? 255 : count;
}

unsigned _dos_dup(int handle, int* newHandle) {
    if (newHandle) *newHandle = -1;
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    // Both descriptors refer to one open file description, so they share position, share bytes and
    // range locks. Closing one handle leaves the locks in force until the other is closed too.
    int fd = ::fcntl(e->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return FailErrno(errno);
    int h = Allocate(fd, e->file);
    if (h < 0) {
        ::close(fd);
        return Fail(4);
    }
    *newHandle = h;
    return 0;
}

unsigned _dos_lock(int handle, long offset, long length, bool lock) {
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    if (offset < 0 || length < 0) return Fail(1);
    // Must return before the host call, where a length of 0 would mean everything from the offset
    // to the end of the file.
    if (length == 0) return 0;
    auto& locks = e->file->locks;
    struct flock fl {};
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    if (lock) {
        // The host would silently merge or replace overlapping locks of the same open file, so
        // overlaps are found in this list. With (100, 50) held, a request for (149, 10) overlaps
        // and gives 33, while (150, 10) only touches the end and passes.
        for (const auto& [start, len] : locks)
            if (offset < start + len && start < offset + length) return Fail(33);
        if (HeldElsewhere(e->fd, offset, length)) return Fail(33);
        // A descriptor the host opened read-only can hold only a shared lock; the test above
        // keeps it exclusive against every other open.
        fl.l_type = e->file->fdWritable ? F_WRLCK : F_RDLCK;
        if (::fcntl(e->fd, F_OFD_SETLK, &fl) != 0)
            return errno == EAGAIN || errno == EACCES ? Fail(33) : FailErrno(errno);
        locks.emplace_back(offset, length);
        return 0;
    }
    // Offset and length must both match one earlier lock. The list entry is erased only after the
    // host has released the range, so the two stay in step on failure.
    auto it = std::find(locks.begin(), locks.end(), std::make_pair(offset, length));
    if (it == locks.end()) return Fail(33);
    fl.l_type = F_UNLCK;
    if (::fcntl(e->fd, F_OFD_SETLK, &fl) != 0) return FailErrno(errno);
    locks.erase(it);
    return 0;
}

unsigned _dos_getftime(int handle, unsigned* date, unsigned* time) {
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    struct stat st;
    if (::fstat(e->fd, &st) != 0) return FailErrno(errno);
    PackTime(st.st_mtime, date, time);
    return 0;
}

unsigned _dos_setftime(int handle, unsigned date, unsigned time) {
    Entry* e = Get(handle);
    if (!e) return Fail(6);
    timespec ts[2];
    // The access time is left untouched; only the modification time is set, with no fraction of a
    // second.
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = UnpackTime(date, time);
    ts[1].tv_nsec = 0;
    if (::futimens(e->fd, ts) != 0) return FailErrno(errno);
    return 0;
}

// Attributes of a path
// -----------------------------------------------------------------------------

unsigned _dos_getfileattr(LPCSTR path, unsigned* attrib) {
    std::string host;
    if (unsigned err = dosns::ToHost(path, dosns::Resolve::Existing, host)) return Fail(err);
    struct stat st;
    // StatEntry falls back to the link itself, so a dangling link still reports attributes instead
    // of failing.
    if (StatEntry(host, st) != 0) return FailErrno(errno);
    *attrib = AttribOf(host, st);
    return 0;
}

unsigned _dos_setfileattr(LPCSTR path, unsigned attrib) {
    if (attrib & (_A_VOLID | _A_SUBDIR)) return Fail(5);
    std::string host;
    if (unsigned err = dosns::ToHost(path, dosns::Resolve::Existing, host)) return Fail(err);
    struct stat st;
    // No lstat fallback here: the attributes are set on the file a link leads to, so a dangling
    // link fails with 2.
    if (::stat(host.c_str(), &st) != 0) return FailErrno(errno);
    if (int e = ApplyAttrib(host, st, attrib)) return FailErrno(e);
    return 0;
}

// Path calls
// ---------------------------------------------------------------------------------------

unsigned _dos_mkdir(LPCSTR path) {
    std::string host;
    if (unsigned err = dosns::ToHost(path, dosns::Resolve::Create, host))
        return Fail(err == 2 ? 5 : err);
    struct stat st;
    // lstat makes any existing entry, even a dangling link, give 5.
    if (::lstat(host.c_str(), &st) == 0) return Fail(5);
    // ENOENT from mkdir means a missing parent, so it is turned into ENOTDIR to come out as 3
    // (path) instead of 2 (file).
    if (::mkdir(host.c_str(), 0777) != 0) return FailErrno(errno == ENOENT ? ENOTDIR : errno);
    return 0;
}

unsigned _dos_rmdir(LPCSTR path) {
    std::string host;
    if (unsigned err = dosns::ToHost(path, dosns::Resolve::Existing, host))
        return Fail(err == 2 ? 3 : err);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(3);
    BOOL isRoot = FALSE;
    // Checked explicitly because the host would remove an empty directory even while it is
    // current. A directory that is not empty fails in rmdir and gives 5.
    if (dosns::IsCurrentOrRoot(host, &isRoot)) return Fail(isRoot ? 5 : 16);
    if (::rmdir(host.c_str()) != 0) return FailErrno(errno);
    return 0;
}

unsigned _dos_unlink(LPCSTR path) {
    std::string host;
    if (unsigned err = dosns::ToHost(path, dosns::Resolve::Existing, host)) return Fail(err);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return FailErrno(errno);
    if (S_ISDIR(st.st_mode)) return Fail(5);
    // The host's unlink looks at the directory's permissions, not the file's, so the read-only
    // attribute has to be enforced here. A link is exempt, since only the link is removed and its
    // own mode says nothing about the target.
    if (!S_ISLNK(st.st_mode) && IsReadOnly(st)) return Fail(5);
    if (::unlink(host.c_str()) != 0) return FailErrno(errno);
    return 0;
}

unsigned _dos_rename(LPCSTR oldPath, LPCSTR newPath) {
    std::string oldHost, newHost;
    if (unsigned err = dosns::ToHost(oldPath, dosns::Resolve::Existing, oldHost)) return Fail(err);
    if (unsigned err = dosns::ToHost(newPath, dosns::Resolve::Create, newHost))
        return Fail(err == 2 ? 5 : err);
    struct stat os, ns;
    if (::lstat(oldHost.c_str(), &os) != 0) return FailErrno(errno);
    if (::lstat(newHost.c_str(), &ns) == 0) {
        if (os.st_dev != ns.st_dev || os.st_ino != ns.st_ino) return Fail(5);
        // The new name is the same entry in another case: rename to the case as given.
        std::string full = dosns::FullPath(newPath);
        std::string last = AnsiToUtf8(full.substr(full.rfind('\\') + 1));
        // If newHost ended in README.TXT and the caller gave readme.txt, the last part becomes
        // readme.txt, converted to UTF-8, and the directory part stays. An identical result means
        // there is nothing to rename.
        newHost = newHost.substr(0, newHost.rfind('/') + 1) + last;
        if (newHost == oldHost) return 0;
    }
    // RENAME_NOREPLACE lets the host itself refuse a name that appeared after the lstat above;
    // that EEXIST becomes 5.
    if (::renameat2(AT_FDCWD, oldHost.c_str(), AT_FDCWD, newHost.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These errors can mean that the kernel or file system lacks the flag. Plain rename replaces
    // an existing file silently, so the name is tested again before it is used.
    if (errno == EINVAL || errno == ENOSYS) {
        if (::lstat(newHost.c_str(), &ns) == 0) return Fail(5);
        if (::rename(oldHost.c_str(), newHost.c_str()) == 0) return 0;
    }
    return FailErrno(errno);
}

unsigned _dos_chdir(LPCSTR path) {
    if (unsigned err = dosns::SetCurrentDir(path)) return Fail(err);
    return 0;
}

unsigned _dos_getcwd(char drive, std::string& out) {
    char letter = drive == 0 ? dosns::GetCurrentDrive() : drive;
    if (unsigned err = dosns::GetCurrentDir(letter, out)) return Fail(err);
    return 0;
}

unsigned _dos_setdrive(unsigned drive, unsigned* numDrives) {
    // Filled in before the range check, so a caller gets the count even when the drive number is
    // refused.
    if (numDrives) *numDrives = 26;
    if (drive < 1 || drive > 26) return Fail(15);
    // Drive 3 becomes 'A' + 3 - 1 = 'C'; _dos_getdrive does the reverse.
    if (unsigned err = dosns::SetCurrentDrive(static_cast<char>('A' + drive - 1))) return Fail(err);
    return 0;
}

unsigned _dos_getdrive(unsigned* drive) {
    *drive = static_cast<unsigned>(dosns::GetCurrentDrive() - 'A' + 1);
    return 0;
}

namespace dosfile_internal {

unsigned Fail(unsigned code) {
    crt::_doserrno = code;
    errno = crt::ErrnoFromDosError(code);
    return code;
}

unsigned AttribOf(const std::string& host, const struct stat& st) {
    unsigned a = ReadXattr(host);
    if (S_ISDIR(st.st_mode)) a |= _A_SUBDIR;
    // A link reaches this function only when its target could not be examined, and its own mode
    // bits are not meaningful as a read-only state.
    if (!S_ISLNK(st.st_mode) && IsReadOnly(st)) a |= _A_RDONLY;
    return a;
}

int StatEntry(const std::string& host, struct stat& st) {
    if (::stat(host.c_str(), &st) == 0) return 0;
    return ::lstat(host.c_str(), &st);
}

void PackTime(time_t t, unsigned* date, unsigned* time) {
    std::tm tm{};
    // Times before 1980, or that cannot be converted, become 1 January 1980, 00:00. The seven-bit
    // year ends at 1980 + 127 = 2107, so later times are held at 31 December 2107, 23:59:58. Odd
    // seconds round down: 31 is stored as 15 and reads back as 30.
    if (!::localtime_r(&t, &tm) || tm.tm_year < 80) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    if (tm.tm_year > 207) {
        *date = (127u << 9) | (12u << 5) | 31u;
        *time = (23u << 11) | (59u << 5) | 29u;
        return;
    }
    *date = static_cast<unsigned>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    *time = static_cast<unsigned>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

unsigned Open(LPCSTR path, unsigned access, unsigned share, bool create, bool truncate,
              int* handle) {
    // Attributes of an existing file are left alone, unlike in _dos_creat.
    return OpenImpl(path, access, share, Kind::Open, create, truncate, 0, false, handle);
}

int HostFd(int handle) {
    Entry* e = Get(handle);
    // The table keeps ownership: _dos_close must do the closing, or the slot would go on naming a
    // dead descriptor.
    return e ? e->fd : -1;
}

int Access(int handle) {
    Entry* e = Get(handle);
    return e ? static_cast<int>(e->file->access) : -1;
}

unsigned DosErrorFromErrno(int hostErrno) {
    // Only translates: _doserrno and errno are left as they are, and EIO comes out as 31.
    return FromErrno(hostErrno);
}

}  // namespace dosfile_internal
