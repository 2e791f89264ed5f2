// The tar writer: when the HTML conversion packs its output into project.tar, every file it
// stores is appended here as an entry of a classic Unix tar archive (a 512-byte header in octal
// ASCII, the data in 512-byte blocks, one zero block at the end), preceded by one directory entry
// for each folder on its way. The archive is a DOS file handle the conversion opened for writing;
// one archive is written at a time. Names inside the archive longer than the 100-byte name field
// are carried by a GNU long-name entry ("././@LongLink", type L) before the entry itself, which
// GNU tar, bsdtar and Python's tarfile all read.
#pragma once

#include "platform/core/wintypes.h"

constexpr int kTarBlockSize = 512;
constexpr int kTarNameSize = 100;

// Writes the directory entries for the first `length` characters of `folder` and for each of its
// parents not in the archive yet (parents first; folders compare without case). 1 when done or
// nothing was due, 0 when the folder is refused (absolute, a drive, a ".." component) or a write
// failed.
BOOL TarAddDirectory(int archive, LPCSTR folder, int length);

// Appends the file at the DOS path `path` as `folder`\`name` (folder may be empty), after the
// directory entries of its folder. A file of size 0 gets an entry without data. 0 when the name is
// refused, the file's status or data cannot be read, or a write fails; the archive is then cut
// back to where it was before the call, and the caller must keep the file.
BOOL TarAddFile(int archive, LPCSTR path, LPCSTR folder, LPCSTR name);

// Writes the zero end block and forgets the directories written. 1, or 0 when the write failed.
BOOL TarEnd(int archive);

// An octal field of width w at place: the digits right-aligned in the first w - 2 bytes with
// leading blanks, a blank, then a NUL in the last byte. Size and time are written with w = 13 so
// that their NUL falls on the next field, which is written after them.
void TarOctal(DWORD number, int width, char* place);

// Fills in the checksum of a 512-byte header: the sum of its bytes with the checksum field
// counted as blanks, as six octal digits, a NUL and a blank.
void TarChecksum(BYTE* header);
