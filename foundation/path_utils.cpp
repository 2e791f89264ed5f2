// The path and file utilities of the program's own code, over the framework's files and the
// kernel's run-time calls.
#include "foundation/path_utils.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/problem.h"
#include "platform/afx/afx_file.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "tfx/tfx_file.h"

namespace {

constexpr UINT kCopyBlock = 32767;
// These numbers agree with SetFileProblem, which adds the framework's exception cause to 2127:
// file not found is cause 2, bad path 3 and access denied 5.
constexpr UINT kProblemNotFound = 2129;
constexpr UINT kProblemBadPath = 2130;
constexpr UINT kProblemAccess = 2132;

// Copies at most size - 1 bytes and always terminates the result. The size must be at least 1,
// since size - 1 would wrap round for 0.
void CopyCut(char* dst, size_t size, const char* src, size_t length) {
    size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

CQvPath::CQvPath(LPCSTR path) {
    SetPath(path);
}

// For "c:\docs\a.b.txt" the parts are drive "C:", directory "\DOCS\", name "A.B" and extension
// ".TXT". A null path leaves every part empty.
void CQvPath::SetPath(LPCSTR path) {
    lstrcpyn(m_path, path ? path : "", sizeof m_path);
    for (char* p = m_path; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');

    const char* rest = m_path;
    if (rest[0] && rest[1] == ':') {
        CopyCut(m_drive, sizeof m_drive, rest, 2);
        rest += 2;
    } else {
        m_drive[0] = '\0';
    }
    const char* lastSep = nullptr;
    for (const char* p = rest; *p; ++p)
        if (*p == '\\' || *p == '/') lastSep = p;
    // The base starts after the last separator, so the directory keeps that separator; without one
    // the directory is empty and the whole rest is the base.
    const char* base = lastSep ? lastSep + 1 : rest;
    CopyCut(m_directory, sizeof m_directory, rest, static_cast<size_t>(base - rest));
    // The dot is searched from the base on, so a dot in a directory name never starts an
    // extension. Without a dot, nameLength is the whole base and the extension is copied with
    // length 0.
    const char* dot = std::strrchr(base, '.');
    size_t baseLength = std::strlen(base);
    size_t nameLength = dot ? static_cast<size_t>(dot - base) : baseLength;
    CopyCut(m_name, sizeof m_name, base, nameLength);
    CopyCut(m_extension, sizeof m_extension, base + nameLength, baseLength - nameLength);
    std::string joined = std::string(m_name) + m_extension;
    CopyCut(m_nameExtension, sizeof m_nameExtension, joined.data(), joined.size());
}

// The result is a static buffer filled once, so a later change of TEMP has no effect.
LPCSTR GetTempDirectory() {
    static char directory[260];
    static bool filled = false;
    if (!filled) {
        const char* temp = crt::getenv("TEMP");
        if (temp)
            lstrcpyn(directory, temp, sizeof directory - 1);  // room for the backslash
        else
            GetWindowsDirectory(directory, sizeof directory - 1);
        // The text was limited to 258 characters and its NUL, so the backslash fits exactly into
        // the 260 bytes.
        AddBackslash(directory, sizeof directory);
        filled = true;
    }
    return directory;
}

BOOL AddBackslash(LPSTR buffer, int size) {
    if (!buffer || size <= 0) return FALSE;
    size_t length = strnlen(buffer, static_cast<size_t>(size));
    if (length == static_cast<size_t>(size)) return FALSE;  // not terminated within size
    if (length > 0 && buffer[length - 1] == '\\') return TRUE;
    // The backslash and the NUL need two bytes beyond the text: with size 4, "ab" can be extended
    // but "abc" is refused.
    if (length + 2 > static_cast<size_t>(size)) return FALSE;
    buffer[length] = '\\';
    buffer[length + 1] = '\0';
    return TRUE;
}

void AddBackslash(std::string& text) {
    if (text.empty() || text.back() != '\\') text += '\\';
}

LONG GetFileTimeStamp(LPCSTR path) {
    CFileStatus status;
    if (!path || !CFile::GetStatus(path, status)) return 0;
    return static_cast<LONG>(status.m_mtime.GetTime());
}

LONG GetFileTimeStampChecked(LPCSTR path) {
    CFileStatus status;
    if (!path || !CFile::GetStatus(path, status)) {
        SetProblem(kProblemNotFound, path);
        return -1;
    }
    return static_cast<LONG>(status.m_mtime.GetTime());
}

// Equal times answer FALSE. Only the first file is read with the checking call, so a missing
// second file sets no problem and, as time 0, counts as older.
BOOL IsFileNewer(LPCSTR first, LPCSTR second) {
    LONG firstTime = GetFileTimeStampChecked(first);
    if (firstTime == -1) return TRUE;
    return firstTime > GetFileTimeStamp(second) ? TRUE : FALSE;
}

// The variable current names the file the next step works on, so that the one handler at the end
// can report a failure against the right path. It has to be changed before each step that may
// throw.
BOOL CopyFileBlockwise(LPCSTR source, LPCSTR destination) {
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kCopyBlock]);
    if (!buffer) AfxThrowMemoryException();
    CStdioFile in, out;
    LPCSTR current = source;
    try {
        CFileException openError;
        if (!in.Open(source, CFile::modeRead | CFile::typeBinary, &openError)) throw openError;
        current = destination;
        if (!out.Open(destination, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary,
                      &openError))
            throw openError;
        for (;;) {
            current = source;
            UINT n = in.Read(buffer.get(), kCopyBlock);
            if (n == 0) break;
            current = destination;
            out.Write(buffer.get(), n);
        }
        current = source;
        in.Close();
        // Closing the output can still write buffered data and fail, so it is done inside the try
        // block and counted against the destination.
        current = destination;
        out.Close();
        CFileStatus status;
        if (!CFile::GetStatus(source, status)) AfxThrowFileException(CFileException::fileNotFound);
        // The status is set after the output is closed, because writing and closing would
        // otherwise give the copy a new modification time.
        CFile::SetStatus(destination, status);
    } catch (const CFileException& e) {
        // Abort closes a file without throwing, so the handler reaches SetFileProblem whichever
        // file failed, even when one was never opened.
        in.Abort();
        out.Abort();
        SetFileProblem(e, current);
        return FALSE;
    }
    return TRUE;
}

// One level is made, so a missing parent directory ends as problem 2130.
BOOL MakeDirectory(LPCSTR path) {
    std::string name = path ? path : "";
    if (!name.empty() && name.back() == '\\') {
        // "C:\" is three characters long and counts as existing without a look at the disk. From a
        // longer path such as "C:\DOCS\" one trailing backslash is removed before the file system
        // is asked.
        if (name.size() == 3 && name[1] == ':') return TRUE;
        name.pop_back();
    }
    CFileStatus status;
    if (CFile::GetStatus(name.c_str(), status)) {
        if (status.m_attribute & CFile::directory) return TRUE;
        SetProblem(kProblemAccess, name.c_str());  // a file holds the name
        return FALSE;
    }
    if (crt::_mkdir(name.c_str()) == 0) return TRUE;
    if (errno == crt::DOS_ENOENT)
        SetProblem(kProblemBadPath, name.c_str());
    else if (errno == crt::DOS_EACCES)
        SetProblem(kProblemAccess, name.c_str());
    return FALSE;
}

void TouchFile(LPCSTR path) {
    CTfxFile file;
    if (!file.Open(path, _O_RDWR | SH_DENYRW)) return;
    BYTE first = 0;
    // The steps depend on each other: the read moves the position to 1, and without the step back
    // the write would replace the second byte with the first. An empty file reads 0 bytes, which
    // stops the chain before the write.
    if (file.Read(&first, 1) == 1 && file.Seek(-1, DOS_SEEK_CUR) == 0) file.Write(&first, 1);
    file.Close();
}
