// The one-step replace over the host's rename(2), with the target's DOS attributes, permissions
// and share state checked and carried over first.
#include "platform/kernel/dos_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/kernel/crt.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"

namespace {

unsigned Fail(unsigned code) {
    crt::_doserrno = code;
    errno = crt::ErrnoFromDosError(code);
    return code;
}

// Flushes a file's data, then its directory entry's directory, so that the rename that follows
// never makes a name point at data not yet on disk.
void Flush(const std::string& host) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void FlushDirectoryOf(const std::string& host) {
    std::string dir = host.substr(0, host.rfind('/') + 1);
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

unsigned CreateWorkFile(LPCSTR target, LPCSTR prefix, std::string* work, int* handle) {
    const std::string full = dosns::FullPath(target);
    const std::string dir = full.substr(0, full.rfind('\\') + 1);
    const std::string stem = std::string(prefix ? prefix : "~WRK").substr(0, 4);
    std::random_device rd;
    unsigned err = 80;
    for (int attempt = 0; attempt < 128 && (err == 80 || err == 5); ++attempt) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(rd() & 0xFFFF));
        const std::string name = dir + stem + digits + ".TMP";
        int h = -1;
        err = _dos_creatnew(name.c_str(), _A_NORMAL, &h);
        if (err != 0) continue;
        // The file was created with compatibility sharing; it is reopened with others denied.
        _dos_close(h);
        err = _dos_open(name.c_str(), _O_RDWR | SH_DENYRW, &h);
        if (err != 0) {
            _dos_unlink(name.c_str());
            return Fail(err);
        }
        *work = name;
        *handle = h;
        return 0;
    }
    return Fail(err);
}

unsigned ReplaceFile(LPCSTR work, LPCSTR target) {
    std::string workHost, targetHost;
    if (unsigned err = dosns::ToHost(work, dosns::Resolve::Existing, workHost)) return Fail(err);
    if (unsigned err = dosns::ToHost(target, dosns::Resolve::Create, targetHost))
        return Fail(err == 2 ? 3 : err);
    struct stat ws, ts;
    if (::lstat(workHost.c_str(), &ws) != 0) return Fail(2);
    if (!S_ISREG(ws.st_mode)) return Fail(5);

    bool exists = ::lstat(targetHost.c_str(), &ts) == 0;
    if (exists) {
        if (ts.st_dev == ws.st_dev && ts.st_ino == ws.st_ino) return Fail(5);
        // Only a regular file is replaced: a directory, device or pipe named as a target is
        // refused before anything opens it (opening a pipe would block).
        struct stat real;
        if (::stat(targetHost.c_str(), &real) != 0 || !S_ISREG(real.st_mode)) return Fail(5);
        unsigned attrib = 0;
        if (unsigned err = _dos_getfileattr(target, &attrib)) return Fail(err);
        if (attrib & (_A_RDONLY | _A_SUBDIR)) return Fail(5);
        // A handle that denies writing makes the target busy, as an open for writing would find.
        int h = -1;
        if (unsigned err = _dos_open(target, _O_RDWR | SH_DENYNO, &h)) return Fail(err);
        _dos_close(h);
        if (unsigned err = _dos_setfileattr(work, attrib)) return Fail(err);
        ::chmod(workHost.c_str(), real.st_mode & 07777);
    }
    Flush(workHost);
    if (::rename(workHost.c_str(), targetHost.c_str()) != 0) {
        int e = errno;
        return Fail(e == EXDEV ? 17 : e == ENOENT ? 3 : 5);
    }
    FlushDirectoryOf(targetHost);
    return 0;
}
