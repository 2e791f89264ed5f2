// The C run-time file calls the system makes, on DOS paths, in namespace crt with the run time's
// names. Failures set errno to the DOS run time's numbers (crt::DOS_*), which agree with the
// host's for the common ones but not for EDEADLOCK. Streams are host stdio streams over the DOS
// handles of this layer, so fread, fwrite, fseek, ftell, fflush and feof work as usual; close
// them with crt::fclose, which releases the DOS handle as well. Text and binary streams are the
// same: no line-end translation takes place.
#pragma once

#include <cstdio>

#include "platform/core/wintypes.h"
#include "platform/kernel/crt_misc.h"

namespace crt {

// errno values of the DOS run time.
constexpr int DOS_EPERM = 1;
constexpr int DOS_ENOENT = 2;
constexpr int DOS_EIO = 5;
constexpr int DOS_EBADF = 9;
constexpr int DOS_ENOMEM = 12;
constexpr int DOS_EACCES = 13;
constexpr int DOS_EEXIST = 17;
constexpr int DOS_EXDEV = 18;
constexpr int DOS_EINVAL = 22;
constexpr int DOS_ENFILE = 23;
constexpr int DOS_EMFILE = 24;
constexpr int DOS_ENOSPC = 28;
constexpr int DOS_ERANGE = 34;
constexpr int DOS_EDEADLOCK = 36;

// The DOS error code of the last failing DOS call.
extern int _doserrno;

// The run time's errno for a DOS error code.
int ErrnoFromDosError(unsigned dosError);

// Sharing flags of _fsopen.
constexpr int _SH_COMPAT = 0x00;
constexpr int _SH_DENYRW = 0x10;
constexpr int _SH_DENYWR = 0x20;
constexpr int _SH_DENYRD = 0x30;
constexpr int _SH_DENYNO = 0x40;

// Modes of _locking.
constexpr int _LK_UNLCK = 0;   // unlock
constexpr int _LK_LOCK = 1;    // lock, retrying once a second up to ten times (then EDEADLOCK)
constexpr int _LK_NBLCK = 2;   // lock without waiting (EACCES)
constexpr int _LK_RLCK = 3;    // as _LK_LOCK
constexpr int _LK_NBRLCK = 4;  // as _LK_NBLCK

// The status of an open file, as _fstat gives it: the kind in mode (_S_IFDIR, _S_IFREG, with
// _S_IREAD and _S_IWRITE for what the handle was opened for), the size, and the modification
// time to the second (seconds since 1970 UTC; the DOS packed time of _dos_getftime keeps only
// even seconds). The fields drop the run time's st_ prefix, which the host's headers take for
// macros.
constexpr unsigned short _S_IFDIR = 0x4000;
constexpr unsigned short _S_IFREG = 0x8000;
constexpr unsigned short _S_IREAD = 0x0100;
constexpr unsigned short _S_IWRITE = 0x0080;
struct _stat {
    unsigned short mode;
    long size;
    time_t mtime;
};

// Modes of _access.
constexpr int _A_EXIST = 0;
constexpr int _A_WRITE = 2;
constexpr int _A_READ = 4;

// mode: r, w or a, then optionally + and b or t. fopen shares in compatibility mode.
FILE* fopen(LPCSTR path, LPCSTR mode);
FILE* _fsopen(LPCSTR path, LPCSTR mode, int shflag);
// A stream on a DOS handle; the stream owns the handle from then on.
FILE* _fdopen(int dosHandle, LPCSTR mode);
int fclose(FILE* stream);

int remove(LPCSTR path);
// Fails with EACCES when newPath exists.
int rename(LPCSTR oldPath, LPCSTR newPath);
int _mkdir(LPCSTR path);
int _rmdir(LPCSTR path);
int _chdir(LPCSTR path);
// The current directory of the current drive, as a full DOS path. A null buffer gets one from
// malloc of at least maxlen bytes; ERANGE when the path does not fit.
char* _getcwd(char* buffer, int maxlen);
int _access(LPCSTR path, int mode);
int _dup(int dosHandle);
// -1 with errno EBADF for a handle that is not open.
int _fstat(int dosHandle, struct _stat* buffer);
// Locks or unlocks nbytes from the handle's current position.
int _locking(int dosHandle, int mode, long nbytes);

}  // namespace crt
