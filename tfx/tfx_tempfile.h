// Temporary files and directories. TfxMakeTempFile gives a work file a unique eight-character name
// with a recognisable prefix in the temporary directory, for the caller to delete or rename;
// CTfxTempFile is a framework file named by the kernel's temporary-file service that deletes itself
// when destroyed, and CTfxTempFileHolder a count of 32-bit values appended to such a file. Files
// are made with exclusive creation, never through a symbolic link.
#pragma once

#include <string>

#include "platform/afx/afx_file.h"
#include "platform/core/wintypes.h"

// Makes an empty file "<stem><4 hex digits>.tmp" in directory (the current directory when null)
// and gives its path; the stem is the prefix's first four characters, "~tfx" without one. FALSE
// (ERR_TFXDEVICETEMPLIMIT) after 128 failed tries.
BOOL TfxCreateUniqueFile(LPCSTR prefix, LPCSTR directory, std::string* path);
// The same as a new directory, made by exclusive creation: a file or directory already there,
// or one that appears meanwhile, is left alone and another name is tried.
BOOL TfxCreateUniqueDirectory(LPCSTR prefix, LPCSTR directory, std::string* path);
// The same in the temporary directory.
BOOL TfxMakeTempFile(LPCSTR prefix, std::string* path);

class CTfxTempFile : public CFile {
public:
    // Makes and opens the file (read and write, exclusive). When that fails the failure is raised
    // and the object has no file (m_hFile is hFileNull).
    CTfxTempFile();
    // Closes and deletes the file.
    ~CTfxTempFile() override;

    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

class CTfxTempFileHolder {
public:
    CTfxTempFileHolder() = default;
    ~CTfxTempFileHolder() = default;

    // Appends the value (4 bytes, little-endian) at the file's end; FALSE when the file layer
    // fails.
    BOOL Append(LONG value);
    // The value at index; FALSE past the end or when the file layer fails.
    BOOL ReadAt(DWORD index, LONG* value);
    DWORD GetCount() const { return m_count; }
    CTfxTempFile& GetFile() { return m_file; }

private:
    DWORD m_count = 0;
    CTfxTempFile m_file;
};

// Appends the whole source to the destination's end (the framework's file exceptions pass on).
BOOL TfxAppendFileContents(CFile* destination, CFile* source);
