// Temporary file names as the system's kernel hands them out: the temporary drive, and unique
// names "~PPPXXXX.TMP" (a prefix of up to three characters and four hexadecimal digits) in the
// temporary directory (the DOS environment's TEMP, which is the per-user C:\TEMP unless set).
// Files are made with exclusive creation, which never follows a symbolic link.
#pragma once

#include "platform/core/wintypes.h"

constexpr BYTE TF_FORCEDRIVE = 0x80;

// The drive letter of the temporary directory ('C' when TEMP names no drive). The argument is
// not used.
BYTE GetTempDrive(char driveLetter);

// Builds a temporary name in tempFileName (MAX_PATH bytes): in the temporary directory, or with
// TF_FORCEDRIVE in the root of the drive (driveLetter & ~TF_FORCEDRIVE). unique 0 picks a number
// that names no existing file and creates the file, empty and closed; another value only builds
// the name. Returns the number used, 0 when no file could be made.
UINT GetTempFileName(BYTE driveLetter, LPCSTR prefix, UINT unique, LPSTR tempFileName);
