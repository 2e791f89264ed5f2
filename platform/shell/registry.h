// The registration database of the shell: one tree of keys under HKEY_CLASSES_ROOT, each key with
// a name (kept as given, compared without case), a text value and sub-keys in the order they were
// made. It is kept per user in the file REG.DAT of the Windows directory and read afresh by every
// call, so the processes of one user see one another's changes; every change rewrites the whole
// file through a new temporary file (made exclusively beside it) and a rename, so a crash leaves
// either the old file or the new one. Two processes changing it at the same instant may lose one
// change, as with any whole-file store.
//
// The file is text in Windows-1252: the line "QVREG 1", then one line per key below the root in
// tree order (a parent before its children), its full path from the root, '=', its value. In both
// parts the bytes below 0x20, '%', '=' and 0x7F are written as %XX (two upper-case hex digits).
//   QVREG 1
//   .qvj=Quorvel.Project
//   Quorvel.Project\shell\open\command=C:\QV\QVAUTHOR.EXE %1
#pragma once

#include <string>

#include "platform/core/wintypes.h"

using HKEY = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT ((HKEY)1)

#define ERROR_SUCCESS 0L
#define ERROR_BADDB 1L
#define ERROR_BADKEY 2L
#define ERROR_CANTOPEN 3L
#define ERROR_CANTREAD 4L
#define ERROR_CANTWRITE 5L
#define ERROR_OUTOFMEMORY 6L
#define ERROR_INVALID_PARAMETER 7L
#define ERROR_ACCESS_DENIED 8L

#define REG_SZ 1

// A sub-key path is one or more names separated by '\' (a leading '\' is ignored); an empty or
// null sub-key names the key itself. Errors: ERROR_BADKEY for a key that does not exist or an
// unknown handle, ERROR_INVALID_PARAMETER for a bad argument or an empty name inside the path,
// ERROR_BADDB when the file is not a registry file (it is then left as it is), ERROR_CANTREAD and
// ERROR_CANTWRITE when the file cannot be read or written.

// Opens the sub-key, making it and any missing key on the way.
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
// Opens an existing sub-key.
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
// HKEY_CLASSES_ROOT stays open.
LONG RegCloseKey(HKEY key);
// Deletes the sub-key with every key below it. The root cannot be deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// Sets the value of the sub-key, making it when it does not exist. type must be REG_SZ; the value
// is the text up to its NUL (size is not used).
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR value, DWORD size);
// The value of the sub-key ("" for a key without one). *size is the buffer's size on entry; the
// value is copied, cut to fit and terminated, and *size becomes the bytes copied with the NUL.
// With a null buffer *size becomes the size the whole value needs.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);
// The name of the index-th sub-key, cut to size - 1 bytes and terminated; ERROR_BADKEY past the
// last one.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size);

namespace shellreg {
// The DOS path of the registry file.
std::string FilePath();
}  // namespace shellreg
