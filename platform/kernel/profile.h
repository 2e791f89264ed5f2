// The profile (INI) functions. Sections and keys are found without regard to case (Windows-1252
// folding); a bare file name means the Windows directory; file names are DOS paths and the
// content is Windows-1252 bytes, read and written unconverted. Every change reaches the disk at
// once through a temporary file in the INI's directory renamed over it, so a crash never leaves
// half a file; comments and lines the reader does not understand are kept. Lines end in CR LF.
// Only regular files are read: a pipe, device or directory reads as no file and cannot be
// written. Each call reads the file once and costs time linear in its size.
#pragma once

#include "platform/core/wintypes.h"

// The value of key in section (surrounding blanks, then one pair of matching quotes, removed),
// or the default (null: empty; trailing blanks removed) when there is none. A null section lists
// the section names and a null key the key names of the section: each name ends with a NUL and
// the list with a second one. Output is cut to the buffer: a value to size - 1 bytes (the result
// is then size - 1), a list to size - 2 bytes plus two NULs (the result is then size - 2).
// Returns the number of bytes copied without the final NUL.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName);

// The value read as a decimal number (an optional minus sign, digits up to the first other
// character; none gives 0), taken to 16 bits as the 16-bit function returned it and sign-extended,
// so that code that stores it in an int sees -1 for "-1". The default when the key is missing.
int GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);

// Sets key in section to value, adding the key (after the section's last key) or the section (at
// the end) as needed. A null value deletes the key; a null key deletes the section. FALSE when the
// file cannot be read or written or section is null (all three null: nothing to flush, TRUE).
// FALSE, with nothing written, for a value that would not read back as written: a value with a
// CR or LF, a key with =, CR or LF or beginning (after blanks) with [ or ;, a section name with
// ], CR or LF.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The same on the program's INI file, named once at start (default "WIN.INI").
void SetProgramProfileName(LPCSTR fileName);
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
int GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
