// File-system utilities, directories and special locations (see tfx_filesys.h), over the kernel's
// DOS calls and the framework's file status record.
#include "tfx/tfx_filesys.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dos_link.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/module.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_file.h"

namespace {

// The DOS search mask with read-only, hidden, system, subdirectory and archive set but not the
// volume label bit 0x08. kFilesOnly is the same mask less the subdirectory bit 0x10.
constexpr unsigned kAllButVolume = 0x37;
constexpr unsigned kFilesOnly = 0x27;
// Must stay below 0xFFFF, the value CTfxFile::Read returns on failure, so that a full piece can't
// be taken for an error.
constexpr UINT kCopyPiece = 16384;

// A failed query counts as "not a link", so callers go on to treat the path as an ordinary entry.
bool IsLink(const std::string& path) {
    BOOL link = FALSE;
    return _dos_islink(path.c_str(), &link) == 0 && link;
}

// Takes off one trailing backslash where it isn't part of a root: "C:\DATA\" becomes "C:\DATA",
// while "C:\" and "\" stay whole, since without the backslash they would name something else.
std::string WithoutTrailingBackslash(std::string path) {
    if (path.size() > 1 && path.back() == '\\' && !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

}  // namespace

// Files ------------------------------------------------------------------------------------------

BOOL TfxGetFileInfo(LPCSTR path, CFileStatus* status, LPVOID) {
    // Wildcards are refused because the lookup below is a directory search, which would answer for
    // the first match instead of for one named entry.
    if (!path || !*path || std::strpbrk(path, "*?")) return FALSE;
    find_t find{};
    const unsigned err = _dos_findfirst(path, kAllButVolume, &find);
    _dos_findclose(&find);
    if (err != 0) return FALSE;
    if (status) {
        status->m_mtime = CTime(static_cast<WORD>(find.wr_date), static_cast<WORD>(find.wr_time));
        // The search record supplies one date and time, the last write, so all three times carry
        // it.
        status->m_ctime = status->m_atime = status->m_mtime;
        status->m_size = static_cast<LONG>(find.size);
        status->m_attribute = find.attrib;
        std::memset(status->m_szFullName, 0, sizeof status->m_szFullName);
        // Stores the path as the caller gave it, not made absolute. A path too long for the field
        // is cut and still NUL-terminated.
        lstrcpyn(status->m_szFullName, path, sizeof status->m_szFullName);
    }
    return TRUE;
}

// Applies the time and attributes of a status record. The attribute change goes before or after
// the time depending on the read-only bit, because setting the time needs the file opened for
// writing: a bit to be cleared goes first, one to be set goes last.
BOOL TfxSetFileInfo(LPCSTR path, const CFileStatus* status, LPVOID) {
    auto fail = [&](unsigned err) {
        TfxReportDosError(err, path, nullptr, nullptr, nullptr);
        return FALSE;
    };
    unsigned current = 0;
    if (unsigned err = _dos_getfileattr(path, &current)) return fail(err);
    // The directory and volume bits describe the kind of entry and can't be set as attributes, so
    // both sides are compared without them. A status read from a directory can therefore be passed
    // in.
    const unsigned entryBits = _A_SUBDIR | _A_VOLID;
    const unsigned wanted = status->m_attribute & ~entryBits;
    current &= ~entryBits;
    const bool change = wanted != current;
    const bool readOnly = (current & _A_RDONLY) != 0;
    if (change && readOnly) {
        if (unsigned err = _dos_setfileattr(path, wanted)) return fail(err);
    }
    // A zero time means "leave the time alone", and the file is then not opened at all.
    if (status->m_mtime.GetTime() != 0) {
        int handle = -1;
        if (unsigned err = _dos_open(path, _O_RDWR, &handle)) return fail(err);
        const unsigned err =
            _dos_setftime(handle, status->m_mtime.GetDosDate(), status->m_mtime.GetDosTime());
        // The handle is closed even when setting the time failed, and the earlier of the two
        // errors is the one reported.
        const unsigned closeErr = _dos_close(handle);
        if (err || closeErr) return fail(err ? err : closeErr);
    }
    if (change && !readOnly) {
        if (unsigned err = _dos_setfileattr(path, wanted)) return fail(err);
    }
    return TRUE;
}

BOOL TfxGetFileVersion(LPCSTR path, DWORD* high, DWORD* low, LPVOID) {
    if (high) *high = 0;
    if (low) *low = 0;
    if (!TfxGetFileInfo(path, nullptr)) {
        TfxError("ERR_TFXFILENOTFOUND", path);
        return FALSE;
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(path, &handle);
    // A file without version information is a success with both halves left at 0. FALSE is kept
    // for a missing file or failed allocation.
    if (size == 0) return TRUE;
    void* block = TfxAlloc(size);
    if (!block) return FALSE;
    void* fixed = nullptr;
    UINT length = 0;
    // The length is checked before the cast so that a short root block isn't read past its end. If
    // a step here fails, the result is still TRUE with zeros.
    if (GetFileVersionInfo(path, handle, size, block) &&
        VerQueryValue(block, "\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        if (high) *high = info->dwFileVersionMS;
        if (low) *low = info->dwFileVersionLS;
    }
    std::free(block);
    return TRUE;
}

// Appends the whole source at the destination's current position. The destination stays open and
// belongs to the caller, who also has to deal with a partial copy on FALSE.
BOOL TfxCopyFileData(LPCSTR source, CTfxFile* destination, LPVOID) {
    CTfxFile in;
    // 0x20 is read access with others denied writing, so the source can't change during the copy.
    if (!in.Open(source, 0x20)) return FALSE;
    void* buffer = TfxAlloc(kCopyPiece);
    // The early return leaves closing the source to its destructor.
    if (!buffer) return FALSE;
    BOOL ok = TRUE;
    for (;;) {
        const UINT got = in.Read(buffer, kCopyPiece);
        if (got == 0xFFFF || (got > 0 && !destination->Write(buffer, got))) {
            ok = FALSE;
            break;
        }
        if (got == 0) break;
    }
    std::free(buffer);
    if (!in.Close()) ok = FALSE;
    return ok;
}

// Copies data, then date and attributes. The source's status is read first, so a missing source is
// reported before the destination is created or emptied.
BOOL TfxCopyFile(LPCSTR source, LPCSTR destination, LPVOID) {
    CFileStatus status;
    if (!TfxGetFileInfo(source, &status)) {
        TfxError("ERR_TFXFILENOTFOUND", source);
        return FALSE;
    }
    CTfxFile out;
    // 0x1012 combines create (0x1000), deny all sharing (0x10) and read/write access (2).
    if (!out.Open(destination, 0x1012)) return FALSE;
    BOOL ok = TfxCopyFileData(source, &out);
    // Closed before the status is applied, because TfxSetFileInfo opens the file again and this
    // handle denies sharing. A failed close counts as a failed copy.
    if (!out.Close()) ok = FALSE;
    if (!ok) {
        _dos_unlink(destination);  // no half copy stays behind
        return FALSE;
    }
    return TfxSetFileInfo(destination, &status);
}

// Copy and delete, which also works between drives. The source is removed after the copy has
// succeeded completely; if that removal fails, both files remain.
BOOL TfxMoveFile(LPCSTR source, LPCSTR destination, LPVOID) {
    if (!TfxCopyFile(source, destination)) return FALSE;
    if (crt::remove(source) != 0) {
        TfxReportErrno(errno, source, nullptr, nullptr, nullptr);
        return FALSE;
    }
    return TRUE;
}

BOOL TfxRenameFile(LPCSTR oldPath, LPCSTR newPath, LPVOID) {
    if (crt::rename(oldPath, newPath) != 0) {
        const int errnum = errno;
        // Access denied is reported against the new name, other errors against the old one.
        TfxReportErrno(errnum, errnum == crt::DOS_EACCES ? newPath : oldPath, nullptr, nullptr,
                       nullptr);
        return FALSE;
    }
    return TRUE;
}

// Reads the full status and writes it back with a new time, so the attributes compare equal and
// stay as they are. A failure in TfxSetFileInfo is reported there and then again here as access
// denied.
BOOL TfxTouchFile(LPCSTR path, LPVOID) {
    CFileStatus status;
    if (!TfxGetFileInfo(path, &status)) {
        TfxError("ERR_TFXFILENOTFOUND", path);
        return FALSE;
    }
    status.m_mtime = CTime::GetCurrentTime();
    if (!TfxSetFileInfo(path, &status)) {
        TfxError("ERR_TFXFILEACCESSDENIED", path);
        return FALSE;
    }
    return TRUE;
}

BOOL TfxCompareFiles(LPCSTR first, LPCSTR second, BOOL* different, LPVOID) {
    *different = TRUE;
    // Opened for plain reading, these objects read through their own buffers, which makes the
    // byte-by-byte loop affordable.
    CTfxStdioFile a, b;
    if (!a.Open(first, 0x20) || !b.Open(second, 0x20)) return FALSE;
    for (;;) {
        BYTE x = 0, y = 0;
        const UINT gotA = a.Read(&x, 1);
        if (gotA == 0xFFFF) return FALSE;
        const UINT gotB = b.Read(&y, 1);
        if (gotB == 0xFFFF) return FALSE;
        if (gotA == 0) {
            if (gotB == 0) *different = FALSE;
            return gotB == 0 ? TRUE : FALSE;
        }
        if (gotB == 0 || x != y) return TRUE;
    }
}

// Directories ------------------------------------------------------------------------------------

CTfxDirectory::CTfxDirectory() = default;

// m_find is non-null exactly while a DOS search is open; the methods below keep to this, so it
// alone decides whether there is something to close.
CTfxDirectory::~CTfxDirectory() {
    if (m_find) _dos_findclose(m_find.get());
}

// The path is stored before it is checked, so it stays set even when FALSE is returned. Without
// TFX_DIR_PARENTS just the last level is created and its parent must exist.
BOOL CTfxDirectory::SetPath(LPCSTR path, WORD flags) {
    m_path = path ? path : "";
    if (m_path.empty()) {
        TfxError("ERR_TFXFILEBADPATH", m_path.c_str());
        return FALSE;
    }
    if (IsDirectory()) return TRUE;
    if (flags & TFX_DIR_CREATE) return Create((flags & TFX_DIR_PARENTS) ? TRUE : FALSE);
    TfxError("ERR_TFXFILEBADPATH", m_path.c_str());
    return FALSE;
}

BOOL CTfxDirectory::IsDirectory() {
    // A root has no directory entry of its own for a search to find, so it is accepted without
    // asking DOS.
    if (CTfxFileName(m_path).IsRoot()) return TRUE;
    CFileStatus status;
    return TfxGetFileInfo(WithoutTrailingBackslash(m_path).c_str(), &status) &&
                   (status.m_attribute & _A_SUBDIR)
               ? TRUE
               : FALSE;
}

// Level by level, the path is rebuilt from the drive down: drive "C:" with components "A" and "B"
// gives "C:\A", then "C:\A\B". Each level goes through SetPath, which accepts an existing
// directory and otherwise calls back here with FALSE.
BOOL CTfxDirectory::Create(BOOL levelByLevel) {
    const std::string path = WithoutTrailingBackslash(m_path);
    if (levelByLevel) {
        CTfxFileName name(path);
        std::string level = name.GetDrive();
        for (int i = 0; i < name.GetDepth(); ++i) {
            level += "\\" + name.GetComponent(i);
            CTfxDirectory step;
            if (!step.SetPath(level.c_str(), TFX_DIR_CREATE)) return FALSE;
        }
        return TRUE;
    }
    if (crt::_mkdir(path.c_str()) != 0) {
        const int errnum = errno;
        // A missing path means the parent isn't there; access denied is taken to mean that the
        // name is already in use.
        const char* key = errnum == crt::DOS_ENOENT   ? "ERR_TFXFILEBADPATH"
                          : errnum == crt::DOS_EACCES ? "ERR_TFXFILEDIRORFILEEXIST"
                                                      : "ERR_TFXFILEGENERIC";
        TfxError(key, m_path.c_str());
        return FALSE;
    }
    return TRUE;
}

// Tries the plain removal first and looks for the reason after it fails: contents, or being the
// current directory. With withContents the directory is emptied and removed again.
BOOL CTfxDirectory::Remove(BOOL withContents) {
    const std::string path = WithoutTrailingBackslash(m_path);
    if (IsLink(path)) {
        // A link to a directory is taken away itself; the directory it names stays.
        if (unsigned err = _dos_unlink(path.c_str())) {
            TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
            return FALSE;
        }
        return TRUE;
    }
    if (!IsDirectory()) {
        TfxError("ERR_TFXFILEBADPATH", m_path.c_str());
        return FALSE;
    }
    if (_dos_rmdir(path.c_str()) == 0) return TRUE;
    BOOL found = FALSE;
    CFileStatus status;
    std::string name;
    if (!GetFirst(nullptr, TRUE, &found, &status, &name)) return FALSE;
    if (found) {
        if (!withContents) {
            TfxError("ERR_TFXFILEDIRNOTEMPTY", m_path.c_str());
            return FALSE;
        }
        if (!RemoveContents(TRUE)) return FALSE;
        // FALSE makes this second attempt final: entries that survived the emptying are reported
        // as "not empty" instead of starting another round.
        return Remove(FALSE);
    }
    BOOL current = FALSE;
    if (IsCurrent(&current) && current) TfxError("ERR_TFXFILEREMOVECURRENT", m_path.c_str());
    return FALSE;
}

// Without recursive, subdirectories aren't listed and stay. A file that can't be removed is
// reported and the walk goes on, so TRUE doesn't promise an empty directory; a subdirectory that
// can't be removed ends the walk.
BOOL CTfxDirectory::RemoveContents(BOOL recursive) {
    BOOL found = FALSE;
    CFileStatus status;
    std::string name;
    if (!GetFirst(nullptr, recursive, &found, &status, &name)) return FALSE;
    while (found) {
        const std::string child = Child(name);
        const bool link = IsLink(child);
        if (!link && (status.m_attribute & _A_SUBDIR)) {
            // A separate object has its own search, so this directory's walk can continue after
            // the nested one.
            CTfxDirectory sub;
            sub.m_path = child;
            if (!sub.Remove(TRUE)) return FALSE;
        } else {
            // A link is removed itself: its target's read-only bit is none of this walk's concern.
            if (!link && (status.m_attribute & _A_RDONLY)) {
                CFileStatus writable = status;
                writable.m_attribute &= ~_A_RDONLY;
                // The empty time keeps TfxSetFileInfo from opening the file, which is about to be
                // deleted; just the attributes change.
                writable.m_mtime = CTime();
                TfxSetFileInfo(child.c_str(), &writable);
            }
            if (crt::remove(child.c_str()) != 0)
                TfxReportErrno(errno, child.c_str(), nullptr, nullptr, nullptr);
        }
        if (!GetNext(&found, &status, &name)) return FALSE;
    }
    return TRUE;
}

// The return value tells whether the question could be answered; the answer itself is in
// isCurrent.
BOOL CTfxDirectory::IsCurrent(BOOL* isCurrent) {
    *isCurrent = FALSE;
    // With a null buffer the run-time library allocates the result, which is why it is freed
    // below.
    char* cwd = crt::_getcwd(nullptr, MAX_PATH);
    if (!cwd) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    *isCurrent = AnsiEqualNoCase(cwd, WithoutTrailingBackslash(m_path)) ? TRUE : FALSE;
    std::free(cwd);
    return TRUE;
}

// Avoids a doubled backslash: "C:\" with "a" gives "C:\a", and "C:\DATA" with "a" gives
// "C:\DATA\a".
std::string CTfxDirectory::Child(const std::string& name) const {
    if (!m_path.empty() && m_path.back() == '\\') return m_path + name;
    return m_path + "\\" + name;
}

// Shared end of GetFirst and GetNext: turns the current search record into a lower-case name and a
// status, passing over "." and "..". Running out of entries here closes the search and gives TRUE
// with found FALSE.
BOOL CTfxDirectory::Entry(BOOL* found, CFileStatus* status, std::string* name) {
    for (;;) {
        *name = AnsiLowerString(m_find->name);
        if (*name != "." && *name != "..") break;
        if (_dos_findnext(m_find.get()) != 0) {
            _dos_findclose(m_find.get());
            m_find.reset();
            name->clear();
            *found = FALSE;
            return TRUE;
        }
    }
    *found = TfxGetFileInfo(Child(*name).c_str(), status);
    return TRUE;
}

// Starts a new walk, dropping one still in progress. FALSE means the path isn't a directory; no
// match is TRUE with found FALSE. A null pattern matches everything.
BOOL CTfxDirectory::GetFirst(LPCSTR pattern, BOOL includeSubdirectories, BOOL* found,
                             CFileStatus* status, std::string* name) {
    *found = FALSE;
    name->clear();
    if (!IsDirectory()) {
        TfxError("ERR_TFXFILEBADPATH", m_path.c_str());
        return FALSE;
    }
    if (m_find)
        _dos_findclose(m_find.get());
    else
        m_find = std::make_unique<find_t>();
    *m_find = find_t{};
    const std::string search = Child(pattern ? pattern : "*.*");
    if (_dos_findfirst(search.c_str(), includeSubdirectories ? kAllButVolume : kFilesOnly,
                       m_find.get()) != 0) {
        // A search that failed to start has nothing to close, so the record is just dropped.
        m_find.reset();
        return TRUE;
    }
    return Entry(found, status, name);
}

// Needs a search opened by GetFirst. Reaching the end closes it, so one more call after that is
// reported as an error.
BOOL CTfxDirectory::GetNext(BOOL* found, CFileStatus* status, std::string* name) {
    *found = FALSE;
    name->clear();
    if (!m_find) {
        TfxError("ERR_TFXFILEMUSTGETFIRST", m_path.c_str());
        return FALSE;
    }
    if (_dos_findnext(m_find.get()) != 0) {
        _dos_findclose(m_find.get());
        m_find.reset();
        return TRUE;
    }
    return Entry(found, status, name);
}

// Filters GetNext down to directories. The walk must have been started with includeSubdirectories,
// and the caller has to check the entry from GetFirst itself, since that one isn't filtered.
BOOL CTfxDirectory::GetNextDirectory(BOOL* found, CFileStatus* status, std::string* name) {
    for (;;) {
        if (!GetNext(found, status, name)) return FALSE;
        // A null m_find marks the real end. With the search still open, found FALSE means an entry
        // whose status couldn't be read, which is passed over.
        if (!m_find || (*found && (status->m_attribute & _A_SUBDIR))) return TRUE;
    }
}

BOOL CTfxDirectory::CopyTree(LPCSTR target) {
    const std::string root = WithoutTrailingBackslash(m_path);
    // A target inside the source would be copied into itself without end.
    const std::string from = WithoutTrailingBackslash(dosns::FullPath(root.c_str()));
    const std::string into = WithoutTrailingBackslash(dosns::FullPath(target ? target : ""));
    // The prefix is compared with its backslash, so for the source "C:\DATA" the target
    // "C:\DATA\X" is refused but "C:\DATA2" is allowed.
    if (AnsiEqualNoCase(into, from) ||
        (into.size() > from.size() &&
         AnsiEqualNoCase(into.substr(0, from.size() + 1), from + "\\"))) {
        TfxError("ERR_TFXFILEBADPATH", target);
        return FALSE;
    }
    return CopyTreeWithin(target, root);
}

// Copies one level and calls itself for subdirectories. root stays the top of the whole tree, so
// every level's checks are made against it and not against the subdirectory being copied.
BOOL CTfxDirectory::CopyTreeWithin(LPCSTR target, const std::string& root) {
    CTfxDirectory to;
    if (!to.SetPath(target, TFX_DIR_CREATE | TFX_DIR_PARENTS)) return FALSE;
    // Repeated at each level, after SetPath has made sure that the target directory exists.
    if (DosPathWithin(target, root.c_str())) {
        TfxError("ERR_TFXFILEBADPATH", target);
        return FALSE;
    }
    BOOL found = FALSE;
    CFileStatus status;
    std::string name;
    if (!GetFirst(nullptr, TRUE, &found, &status, &name)) return FALSE;
    while (found) {
        const std::string from = Child(name);
        const std::string into = to.Child(name);
        const bool link = IsLink(from);
        const bool isDir = (status.m_attribute & _A_SUBDIR) != 0;
        if (link && (isDir || !DosPathWithin(from.c_str(), root.c_str()))) {
            // Not followed: a link out of the tree, or to a directory (which could loop).
        } else if (isDir) {
            CTfxDirectory sub;
            sub.m_path = from;
            if (!sub.CopyTreeWithin(into.c_str(), root)) return FALSE;
        } else if (!TfxCopyFile(from.c_str(), into.c_str())) {
            // The first failed copy ends the whole walk; what was copied before it stays in the
            // target.
            return FALSE;
        }
        if (!GetNext(&found, &status, &name)) return FALSE;
    }
    return TRUE;
}

// Special locations ------------------------------------------------------------------------------

std::string TfxGetProgramPath() {
    // Zeroed so that a failing call gives an empty string.
    char path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    return AnsiLowerString(path);
}

std::string TfxGetWindowsDir() {
    char path[MAX_PATH] = {};
    GetWindowsDirectory(path, MAX_PATH);
    return AnsiLowerString(path);
}

std::string TfxGetSystemDir() {
    char path[MAX_PATH] = {};
    GetSystemDirectory(path, MAX_PATH);
    return AnsiLowerString(path);
}

std::string TfxGetTempDir() {
    const char* temp = crt::getenv("TEMP");
    // An unset or empty TEMP falls back to the Windows directory.
    if (temp && *temp) return AnsiLowerString(temp);
    return TfxGetWindowsDir();
}

// A relative path is matched by file name alone, so "X.DLL" matches a module loaded from any
// directory. Otherwise the whole path must be equal, ignoring case.
BOOL TfxIsModuleLoaded(LPCSTR path) {
    if (!path || !*path) return FALSE;
    CTfxFileName wanted(path);
    const bool byName = wanted.IsRelative();
    MODULEENTRY entry{};
    // The module walk requires the structure's size to be filled in before the first call.
    entry.dwSize = sizeof entry;
    for (BOOL more = ModuleFirst(&entry); more; more = ModuleNext(&entry)) {
        if (byName) {
            if (AnsiEqualNoCase(CTfxFileName(entry.szExePath).GetFileName(), wanted.GetFileName()))
                return TRUE;
        } else if (AnsiEqualNoCase(entry.szExePath, path)) {
            return TRUE;
        }
    }
    return FALSE;
}

// Keeps the first two characters in upper case: "c:\data" gives "C:". A null path gives an empty
// drive, and the second character isn't checked to be a colon.
void CTfxDriveName::SetPath(LPCSTR path) {
    m_drive = AnsiUpperString(std::string(path ? path : "").substr(0, 2));
}
