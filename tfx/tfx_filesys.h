// The library's file-system layer: a file's times and attributes, a program's version number,
// copying, moving, renaming, touching and comparing files, the directory class (make sure a
// directory exists, create it level by level, remove it with or without its contents, enumerate
// it, copy a tree), the special locations, whether a module is loaded, and the drive name of a
// path. Failures are raised by key and answered with FALSE. Tree walks never follow a symbolic
// link out of the tree. The trailing context arguments are not used.
#pragma once

#include <memory>
#include <string>

#include "platform/afx/afx_file.h"
#include "platform/core/wintypes.h"

class CTfxFile;
struct find_t;

// Looks the path up as a name (a wildcard matches nothing); FALSE, nothing raised, when there is
// no such file or directory. All three times are the entry's modification time.
BOOL TfxGetFileInfo(LPCSTR path, CFileStatus* status, LPVOID context = nullptr);
// Sets the attributes and, unless it is 0, the modification time.
BOOL TfxSetFileInfo(LPCSTR path, const CFileStatus* status, LPVOID context = nullptr);
// The fixed file version as its most and least significant halves; both 0 for a file without
// version information.
BOOL TfxGetFileVersion(LPCSTR path, DWORD* high, DWORD* low, LPVOID context = nullptr);

BOOL TfxCopyFileData(LPCSTR source, CTfxFile* destination, LPVOID context = nullptr);
// The copy gets the source's modification time and attributes. A failed copy leaves no
// destination behind.
BOOL TfxCopyFile(LPCSTR source, LPCSTR destination, LPVOID context = nullptr);
BOOL TfxMoveFile(LPCSTR source, LPCSTR destination, LPVOID context = nullptr);
// Refuses an existing new name.
BOOL TfxRenameFile(LPCSTR oldPath, LPCSTR newPath, LPVOID context = nullptr);
BOOL TfxTouchFile(LPCSTR path, LPVOID context = nullptr);
// *different is 0 only when both files hold the same bytes. FALSE when a file cannot be opened
// or read, and when the first file is shorter than the second.
BOOL TfxCompareFiles(LPCSTR first, LPCSTR second, BOOL* different, LPVOID context = nullptr);

// SetPath flags.
constexpr WORD TFX_DIR_CREATE = 0x0001;
constexpr WORD TFX_DIR_PARENTS = 0x0002;

class CTfxDirectory {
public:
    CTfxDirectory();
    ~CTfxDirectory();
    CTfxDirectory(const CTfxDirectory&) = delete;
    CTfxDirectory& operator=(const CTfxDirectory&) = delete;

    // Stores the path; TRUE when it is a directory. Otherwise TFX_DIR_CREATE creates it (level by
    // level with TFX_DIR_PARENTS as well). A file of that name is no directory: creation fails.
    BOOL SetPath(LPCSTR path, WORD flags);
    const std::string& GetPath() const { return m_path; }
    BOOL IsDirectory();
    BOOL Create(BOOL levelByLevel);
    // A symbolic link in the tree is removed itself; what it points to is left alone.
    BOOL Remove(BOOL withContents);
    BOOL RemoveContents(BOOL recursive);
    BOOL IsCurrent(BOOL* isCurrent);
    // Enumeration: pattern null for "*.*". Names come in lower case; "." and ".." are skipped.
    BOOL GetFirst(LPCSTR pattern, BOOL includeSubdirectories, BOOL* found, CFileStatus* status,
                  std::string* name);
    BOOL GetNext(BOOL* found, CFileStatus* status, std::string* name);
    BOOL GetNextDirectory(BOOL* found, CFileStatus* status, std::string* name);
    // Copies files and subdirectories into target, creating it. Symbolic links are followed only
    // to files inside the source tree; a target inside the source tree is refused.
    BOOL CopyTree(LPCSTR target);

private:
    BOOL Entry(BOOL* found, CFileStatus* status, std::string* name);
    std::string Child(const std::string& name) const;
    BOOL CopyTreeWithin(LPCSTR target, const std::string& root);

    std::string m_path;
    std::unique_ptr<find_t> m_find;  // the running enumeration, if any
};

// The special locations, in lower case.
std::string TfxGetProgramPath();
std::string TfxGetWindowsDir();
std::string TfxGetSystemDir();
// TEMP when set, else the Windows directory; as it is (no backslash added).
std::string TfxGetTempDir();

// Whether a loaded module has that file: by name and extension for a path with no directory
// from the root, else by the whole path; without regard to case.
BOOL TfxIsModuleLoaded(LPCSTR path);

class CTfxDriveName {
public:
    CTfxDriveName() = default;
    explicit CTfxDriveName(LPCSTR path) { SetPath(path); }
    // Keeps the first two characters, upper-cased.
    void SetPath(LPCSTR path);
    const std::string& GetDrive() const { return m_drive; }

private:
    std::string m_drive;
};
