// The program's own path and file utilities, outside Tfx: a path split into fixed buffers, the
// temporary directory with its trailing backslash, time-stamp comparison, a block-wise file copy,
// directory creation and renewing a file's time stamp. Failures are reported through the problem
// record (TouchFile alone raises Tfx keys, through the Tfx file it works on).
#pragma once

#include <string>

#include "platform/core/wintypes.h"

class CQvPath {
public:
    CQvPath() = default;
    explicit CQvPath(LPCSTR path);

    // Copies path (cut to 259 characters), upper-cases its ASCII letters and splits it by the
    // DOS rules: drive (C:), directory with its trailing backslash, name, extension with its dot.
    void SetPath(LPCSTR path);

    LPCSTR GetDrive() const { return m_drive; }
    LPCSTR GetDirectory() const { return m_directory; }
    LPCSTR GetName() const { return m_name; }
    LPCSTR GetExtension() const { return m_extension; }

    char m_path[260] = {};
    char m_drive[3] = {};
    char m_directory[256] = {};
    char m_name[256] = {};
    char m_extension[256] = {};
    char m_nameExtension[256] = {};
};

// The directory TEMP names (else the Windows directory) with a trailing backslash, found on the
// first call and kept for the run.
LPCSTR GetTempDirectory();

// Appends a backslash unless the text ends with one (an empty text becomes "\"). The buffer
// form needs room for it within size bytes and answers FALSE, unchanged, without.
BOOL AddBackslash(LPSTR buffer, int size);
void AddBackslash(std::string& text);

// The file's modification time (seconds since 1970), 0 when it cannot be found.
LONG GetFileTimeStamp(LPCSTR path);
// The same; a missing file sets problem 2129 with the path and gives -1.
LONG GetFileTimeStampChecked(LPCSTR path);
// TRUE when the first file's time cannot be read (problem 2129 set), otherwise when it is later
// than the second's (a missing second file counts as time 0).
BOOL IsFileNewer(LPCSTR first, LPCSTR second);

// Copies source to destination in blocks of 32,767 bytes and gives the copy the source's
// modification time and attributes. FALSE with the file problem of the file being worked on.
// A failed allocation throws the framework's memory exception.
BOOL CopyFileBlockwise(LPCSTR source, LPCSTR destination);

// Makes the directory. TRUE for a drive root and for an existing directory; FALSE when a file of
// that name exists (problem 2132). A failure to create sets problem 2130 (path not found) or
// 2132 (access denied), other failures none.
BOOL MakeDirectory(LPCSTR path);

// Rewrites the file's first byte in place, so that it gets a new modification time and keeps
// its content; an empty file is left as it is. Failures are raised by key.
void TouchFile(LPCSTR path);
