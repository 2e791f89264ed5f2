// DOS file services on DOS paths, with the run time's DOS-call names. Each call returns 0 or a
// DOS error code (and sets errno to the run time's value for it): 2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle, 12 invalid access code,
// 15 invalid drive, 16 current directory, 17 not the same device, 18 no more files, 25 seek
// error, 29/30/31 write/read/general fault, 32 sharing violation, 33 lock violation, 80 file
// exists. Handles are small integers from 5 upward, from a per-process table over host file
// descriptors. Share modes hold across processes through open-file-description locks on reserved
// bytes far beyond any real data; range locks are such locks on the real bytes. The read-only
// attribute is the owner write bit and is enforced here (a process running as root ignores
// permission bits); hidden, system and archive live in the extended attribute user.DOSATTRIB
// where the file system has one, and read as 0 elsewhere.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// Attribute bits.
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_VOLID 0x08
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

// Open modes: access in bits 0-2, sharing in bits 4-6.
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define SH_COMPAT 0x0000
#define SH_DENYRW 0x0010
#define SH_DENYWR 0x0020
#define SH_DENYRD 0x0030
#define SH_DENYNO 0x0040

// Seek origins.
#define DOS_SEEK_SET 0
#define DOS_SEEK_CUR 1
#define DOS_SEEK_END 2

// One directory search. The search state lives in the layer; `reserved` names it.
struct find_t {
    unsigned reserved;
    unsigned char attrib;
    unsigned wr_time;  // DOS packed time: hour << 11 | minute << 5 | second / 2
    unsigned wr_date;  // DOS packed date: (year - 1980) << 9 | month << 5 | day
    long size;
    char name[MAX_PATH];  // host names may be long; ANSI
};

// Opens a regular file only: a directory, pipe or device gives 5 before anything opens it, so an
// open never waits. Read access opens the host file for reading only.
unsigned _dos_open(LPCSTR path, unsigned mode, int* handle);
// Creates or truncates (read and write, compatibility sharing) with the given attributes.
unsigned _dos_creat(LPCSTR path, unsigned attrib, int* handle);
// Creates a file that must not exist (80 when it does); never follows a symbolic link.
unsigned _dos_creatnew(LPCSTR path, unsigned attrib, int* handle);
unsigned _dos_read(int handle, void* buffer, unsigned count, unsigned* read);
// A count of 0 sets the file's length to the current position.
unsigned _dos_write(int handle, const void* buffer, unsigned count, unsigned* written);
unsigned _dos_seek(int handle, long offset, int origin, long* newpos);
unsigned _dos_close(int handle);
unsigned _dos_commit(int handle);
unsigned _dos_dup(int handle, int* newHandle);
// Locks or unlocks a byte range without waiting: 33 when another handle holds part of it, when
// it overlaps a range this file already locked, or when an unlock names no locked range exactly.
unsigned _dos_lock(int handle, long offset, long length, bool lock);

// Attribute mask rules: normal, read-only and archive files always match; hidden, system and
// directory entries only when the mask has their bit. "." and ".." are reported in directories
// other than a root. Wildcards: * any run of characters, ? one character or none at the end of a
// name part, *.* and * every name; names compare without case. 2/3/18 when nothing matches, 5
// when the directory lies outside its drive (through a link).
unsigned _dos_findfirst(LPCSTR pattern, unsigned attrib, find_t* find);
unsigned _dos_findnext(find_t* find);
unsigned _dos_findclose(find_t* find);

unsigned _dos_getfileattr(LPCSTR path, unsigned* attrib);
unsigned _dos_setfileattr(LPCSTR path, unsigned attrib);
unsigned _dos_getftime(int handle, unsigned* date, unsigned* time);
unsigned _dos_setftime(int handle, unsigned date, unsigned time);

unsigned _dos_mkdir(LPCSTR path);
unsigned _dos_rmdir(LPCSTR path);
unsigned _dos_unlink(LPCSTR path);
// Fails with 5 when the new name exists (a change of case alone is allowed), 17 across devices.
unsigned _dos_rename(LPCSTR oldPath, LPCSTR newPath);
// Changes the current directory of the path's drive (not the current drive).
unsigned _dos_chdir(LPCSTR path);
// The current directory of a drive ('A'..'Z', or 0 for the current drive) as a full path.
unsigned _dos_getcwd(char drive, std::string& out);
// Drives are numbered from 1 (A:). numDrives receives the number of drive letters (26).
unsigned _dos_setdrive(unsigned drive, unsigned* numDrives);
unsigned _dos_getdrive(unsigned* drive);

// Asks for count file handles; answers how many the program may have open, at most 255. The
// layer's table always holds 250 (5 to 254), so nothing changes.
UINT SetHandleCount(UINT count);

// For the run-time calls of this layer.
namespace dosfile_internal {
// Opens or creates with explicit access (0, 1, 2) and share (0x00-0x40) for the stream functions:
// create: make the file when missing; truncate: empty it.
unsigned Open(LPCSTR path, unsigned access, unsigned share, bool create, bool truncate,
              int* handle);
// The host descriptor behind a DOS handle, -1 when the handle is not open.
int HostFd(int handle);
// The DOS access (0 read, 1 write, 2 both) a handle was opened with, -1 when not open.
int Access(int handle);
// A host errno as the DOS error this layer reports for it.
unsigned DosErrorFromErrno(int hostErrno);
}  // namespace dosfile_internal
