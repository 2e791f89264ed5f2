// The run time's file calls over the DOS file services: streams attached to DOS handles, the
// path calls with errno results, and the DOS-error-to-errno map the whole layer shares.
#include "platform/kernel/crt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "platform/kernel/clock.h"
#include "platform/kernel/dosfile.h"

namespace crt {

int _doserrno = 0;

namespace {

// Streams made by _fdopen, with the DOS handle each one owns.
std::map<FILE*, int>& Streams() {
    static std::map<FILE*, int> streams;
    return streams;
}

int Result(unsigned dosError) {
    return dosError == 0 ? 0 : -1;
}

struct StreamMode {
    bool valid = false;
    bool read = false;
    bool write = false;
    bool create = false;
    bool truncate = false;
    std::string host;  // the mode for the host's fdopen
};

// valid is set only once the whole string has been scanned, so each early return hands back an
// invalid mode. The letters b and t are accepted but dropped: "r+b" gives the host "r+".
StreamMode ParseMode(LPCSTR mode) {
    StreamMode m;
    if (!mode || !*mode) return m;
    char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') return m;
    bool plus = false;
    for (LPCSTR p = mode + 1; *p; ++p) {
        if (*p == '+')
            plus = true;
        else if (*p != 'b' && *p != 't')
            return m;
    }
    m.valid = true;
    m.read = kind == 'r' || plus;
    m.write = kind != 'r' || plus;
    m.create = kind != 'r';
    m.truncate = kind == 'w';
    m.host = std::string(1, kind) + (plus ? "+" : "");
    return m;
}

}  // namespace

int ErrnoFromDosError(unsigned dosError) {
    switch (dosError) {
        case 0:
            return 0;
        case 2:
        case 3:
        case 15:
        case 18:
            return DOS_ENOENT;
        case 4:
            return DOS_EMFILE;
        case 6:
            return DOS_EBADF;
        case 8:
            return DOS_ENOMEM;
        case 17:
            return DOS_EXDEV;
        case 29:
        case 30:
        case 31:
            return DOS_EIO;
        case 39:
            return DOS_ENOSPC;
        case 80:
            return DOS_EEXIST;
        case 5:
        case 16:
        case 32:
        case 33:
        case 65:
        case 82:
            return DOS_EACCES;
        // Codes from 19 to 36 without a case of their own, such as 21, become EACCES; others, such
        // as 1 or 87, become EINVAL.
        default:
            return dosError >= 19 && dosError <= 36 ? DOS_EACCES : DOS_EINVAL;
    }
}

FILE* fopen(LPCSTR path, LPCSTR mode) {
    return _fsopen(path, mode, _SH_COMPAT);
}

FILE* _fsopen(LPCSTR path, LPCSTR mode, int shflag) {
    StreamMode m = ParseMode(mode);
    if (!m.valid) {
        errno = DOS_EINVAL;
        return nullptr;
    }
    // 0 is reading, 1 writing and 2 both: "r" gives 0, "w" and "a" give 1, and each mode with a
    // plus gives 2.
    unsigned access = m.read && m.write ? 2 : m.write ? 1 : 0;
    int handle = -1;
    if (dosfile_internal::Open(path, access, static_cast<unsigned>(shflag), m.create, m.truncate,
                               &handle) != 0)
        return nullptr;
    FILE* f = _fdopen(handle, mode);
    if (!f) {
        // Without a stream nothing owns the handle, so it is closed here; errno is kept across the
        // close so that the caller sees why _fdopen failed.
        int saved = errno;
        _dos_close(handle);
        errno = saved;
    }
    return f;
}

// Builds the host stream on a duplicate descriptor and records the DOS handle for fclose to close.
// On failure the handle stays open and still belongs to the caller. The mode's create and truncate
// flags are not used here: only _fsopen acts on them, so "w" on an open handle leaves its contents
// alone.
FILE* _fdopen(int dosHandle, LPCSTR mode) {
    int fd = dosfile_internal::HostFd(dosHandle);
    if (fd < 0) {
        errno = DOS_EBADF;
        return nullptr;
    }
    StreamMode m = ParseMode(mode);
    int access = dosfile_internal::Access(dosHandle);
    // The stream may not ask for more than the handle was opened for: "r+" on a read-only handle
    // (access 0) fails.
    if (!m.valid || (m.write && access == 0) || (m.read && access == 1)) {
        errno = DOS_EINVAL;
        return nullptr;
    }
    // The stream needs a descriptor of its own, because the host's fclose closes it while the DOS
    // handle's is left to _dos_close. Both share one file position. Starting at 3 keeps clear of
    // the standard streams.
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0) {
        // Goes through the DOS error code, so a host failure ends up with the same errno as a
        // failing DOS call of that kind.
        errno = ErrnoFromDosError(dosfile_internal::DosErrorFromErrno(errno));
        return nullptr;
    }
    FILE* f = ::fdopen(own, m.host.c_str());
    if (!f) {
        ::close(own);
        errno = DOS_EINVAL;
        return nullptr;
    }
    Streams()[f] = dosHandle;
    return f;
}

int fclose(FILE* stream) {
    if (!stream) {
        errno = DOS_EINVAL;
        return EOF;
    }
    auto& streams = Streams();
    auto it = streams.find(stream);
    int handle = it == streams.end() ? -1 : it->second;
    // Forgotten before the host frees the stream, since a later stream may get the same address
    // and must not find this handle.
    if (it != streams.end()) streams.erase(it);
    int r = ::fclose(stream);
    int saved = errno;
    // Closed after the stream, whose closing writes out buffered data, and closed even when that
    // write failed. A stream that did not come from _fdopen has no handle here (-1), so only the
    // host stream is closed.
    if (handle >= 0) _dos_close(handle);
    if (r != 0) {
        errno = ErrnoFromDosError(dosfile_internal::DosErrorFromErrno(saved));
        return EOF;
    }
    return 0;
}

int remove(LPCSTR path) {
    return Result(_dos_unlink(path));
}
int rename(LPCSTR oldPath, LPCSTR newPath) {
    return Result(_dos_rename(oldPath, newPath));
}
int _mkdir(LPCSTR path) {
    return Result(_dos_mkdir(path));
}
int _rmdir(LPCSTR path) {
    return Result(_dos_rmdir(path));
}
int _chdir(LPCSTR path) {
    return Result(_dos_chdir(path));
}

char* _getcwd(char* buffer, int maxlen) {
    std::string cwd;
    if (_dos_getcwd(0, cwd) != 0) return nullptr;
    size_t need = cwd.size() + 1;
    if (!buffer) {
        // With a null buffer a small, zero or negative maxlen is no error; the block is then just
        // as large as the path needs. For a path of 6 characters need is 7: maxlen 4 allocates 7
        // bytes, maxlen 100 allocates 100. The caller frees the block.
        size_t size =
            maxlen > 0 && static_cast<size_t>(maxlen) > need ? static_cast<size_t>(maxlen) : need;
        buffer = static_cast<char*>(std::malloc(size));
        if (!buffer) {
            errno = DOS_ENOMEM;
            return nullptr;
        }
    } else if (maxlen <= 0 || static_cast<size_t>(maxlen) < need) {
        errno = DOS_ERANGE;
        return nullptr;
    }
    std::memcpy(buffer, cwd.c_str(), need);
    return buffer;
}

int _access(LPCSTR path, int mode) {
    if (mode != _A_EXIST && mode != _A_WRITE && mode != _A_READ && mode != (_A_READ | _A_WRITE)) {
        errno = DOS_EINVAL;
        return -1;
    }
    unsigned attrib = 0;
    if (_dos_getfileattr(path, &attrib) != 0) return -1;
    // The read-only attribute is the one thing that denies access; asking for _A_READ succeeds
    // whenever the attributes can be read.
    if ((mode & _A_WRITE) && (attrib & _A_RDONLY)) {
        errno = DOS_EACCES;
        return -1;
    }
    return 0;
}

int _dup(int dosHandle) {
    int h = -1;
    return _dos_dup(dosHandle, &h) == 0 ? h : -1;
}

int _fstat(int dosHandle, struct _stat* buffer) {
    int fd = dosfile_internal::HostFd(dosHandle);
    struct ::stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        errno = DOS_EBADF;
        return -1;
    }
    const int access = dosfile_internal::Access(dosHandle);
    // Access 0 is read-only and 1 write-only, so a handle opened for both (2) passes both tests
    // and gets both bits.
    buffer->mode =
        static_cast<unsigned short>((S_ISDIR(st.st_mode)   ? _S_IFDIR
                                     : S_ISREG(st.st_mode) ? _S_IFREG
                                                           : 0) |
                                    (access != 1 ? _S_IREAD : 0) | (access != 0 ? _S_IWRITE : 0));
    buffer->size = static_cast<long>(std::min<off_t>(st.st_size, LONG_MAX));
    // Unqualified time_t is crt's 32-bit type and ::time_t the host's. A time outside the 32-bit
    // range is held at the nearest limit instead of wrapping to a wrong date.
    buffer->mtime = static_cast<time_t>(std::clamp<::time_t>(
        st.st_mtime, std::numeric_limits<time_t>::min(), std::numeric_limits<time_t>::max()));
    return 0;
}

int _locking(int dosHandle, int mode, long nbytes) {
    long pos = 0;
    // Moving by 0 from the current position only reads it. Coming first, it also makes a bad
    // handle answer EBADF even when the mode is wrong too.
    if (_dos_seek(dosHandle, 0, DOS_SEEK_CUR, &pos) != 0) {
        errno = DOS_EBADF;
        return -1;
    }
    if (nbytes < 0 || mode < _LK_UNLCK || mode > _LK_NBRLCK) {
        errno = DOS_EINVAL;
        return -1;
    }
    if (mode == _LK_UNLCK) {
        if (_dos_lock(dosHandle, pos, nbytes, false) == 0) return 0;
        errno = DOS_EACCES;
        return -1;
    }
    bool retry = mode == _LK_LOCK || mode == _LK_RLCK;
    for (int attempt = 0;; ++attempt) {
        unsigned err = _dos_lock(dosHandle, pos, nbytes, true);
        if (err == 0) return 0;
        // 33 is the DOS lock violation, meaning someone else holds the region; other errors would
        // not pass with waiting, so they end the call at once.
        if (err != 33) return -1;
        if (!retry) {
            errno = DOS_EACCES;
            return -1;
        }
        // Attempts count from 0, so this is the tenth try, after nine sleeps of a second each.
        if (attempt == 9) {
            errno = DOS_EDEADLOCK;
            return -1;
        }
        // Sleeps on the layer's clock, so under a virtual clock the retries take no real time.
        GetClock()->Sleep(1000);
    }
}

}  // namespace crt
