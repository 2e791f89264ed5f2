// The framework's files over the kernel's DOS calls and run-time streams (see afx_file.h).
#include "platform/afx/afx_file.h"

#include <cerrno>
#include <cstring>

#include "platform/kernel/crt.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"

// Exceptions -------------------------------------------------------------------------------------

int CFileException::OsErrorToException(LONG osError) {
    // Several codes fold into one cause, so the cause alone cannot tell them apart: 39 and 112
    // both give diskFull. The exact number survives in m_lOsError.
    switch (osError) {
        case 0:
            return none;
        case 2:    // file not found
        case 110:  // open failed
            return fileNotFound;
        case 3:   // path not found
        case 15:  // invalid drive
        case 17:  // not the same device
        case 53:  // network path not found
        case 67:  // network name not found
            return badPath;
        case 4:   // too many open files
        case 35:  // no FCB available
            return tooManyOpenFiles;
        case 5:   // access denied
        case 12:  // invalid access code
        case 19:  // write protected
        case 65:  // network access denied
        case 80:  // file exists
        case 82:  // cannot make directory entry
            return accessDenied;
        case 6:
            return invalidFile;  // invalid handle
        case 16:
            return removeCurrentDir;  // the current directory
        case 18:
            return directoryFull;  // no more files
        case 25:                   // seek error
        case 27:                   // sector not found
            return badSeek;
        case 21:  // drive not ready
        case 23:  // data error
        case 29:  // write fault
        case 30:  // read fault
        case 31:  // general failure
        case 88:  // network write fault
            return hardIO;
        case 32:  // sharing violation
        case 36:  // sharing buffer exceeded
            return sharingViolation;
        case 33:
            return lockViolation;
        case 38:
            return endOfFile;
        case 39:   // disk full (handle)
        case 112:  // disk full
            return diskFull;
        default:
            return generic;
    }
}

// Expects the run time's own numbers (crt::DOS_*). These and the DOS error codes overlap with
// different meanings, so a result of a _dos_ call goes to OsErrorToException and an errno comes
// here.
int CFileException::ErrnoToException(int errnum) {
    switch (errnum) {
        case 0:
            return none;
        case crt::DOS_EPERM:
        case crt::DOS_EACCES:
            return accessDenied;
        case crt::DOS_ENOENT:
        case crt::DOS_ENFILE:
            return fileNotFound;
        case crt::DOS_EBADF:
            return invalidFile;
        case crt::DOS_EMFILE:
            return tooManyOpenFiles;
        case crt::DOS_ENOSPC:
            return diskFull;
        case crt::DOS_EIO:
        case crt::DOS_EINVAL:
            return hardIO;
        case crt::DOS_EDEADLOCK:
            return sharingViolation;
        default:
            return generic;
    }
}

void CFileException::ThrowOsError(LONG osError) {
    if (osError != 0) throw CFileException(OsErrorToException(osError), osError);
}

void CFileException::ThrowErrno(int errnum) {
    if (errnum != 0) throw CFileException(ErrnoToException(errnum), errnum);
}

// For failures known by cause rather than by code, such as a short write, where osError may stay
// at its default of -1.
void AfxThrowFileException(int cause, LONG osError) {
    throw CFileException(cause, osError);
}

// CFile ------------------------------------------------------------------------------------------

namespace {

// The absolute DOS path, or an empty text when the path has no form the namespace accepts.
std::string AbsolutePath(LPCSTR name) {
    // Null and empty names end here, so callers can test the result for emptiness and need no null
    // check of their own.
    if (!name || !*name) return {};
    return dosns::FullPath(name);
}

bool HasWildcard(LPCSTR name) {
    return std::strpbrk(name, "*?") != nullptr;
}

}  // namespace

CFile::CFile() = default;

CFile::CFile(int hFile) : m_hFile(hFile) {}

CFile::CFile(LPCSTR fileName, UINT openFlags) {
    // Open reports through the record instead of throwing. If the constructor then throws, the
    // destructor does not run, which leaks nothing because a failed Open holds no handle. During
    // construction the virtual call reaches CFile::Open, even for a derived object.
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete) {
        // An exception that left a destructor would end the program, so a failed close is dropped
        // here. Code that must know whether the close worked calls Close itself first.
        try {
            Close();
        } catch (const CException&) {
        }
    }
}

DWORD CFile::GetPosition() const {
    long pos = 0;
    CFileException::ThrowOsError(_dos_seek(m_hFile, 0, DOS_SEEK_CUR, &pos));
    return static_cast<DWORD>(pos);
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
    // The fields are reset before anything is tried, so a failed Open leaves no handle and nothing
    // to close. An object that is already open must be closed beforehand, because its old handle
    // is forgotten here.
    m_bCloseOnDelete = FALSE;
    m_hFile = hFileNull;
    m_strFileName = AbsolutePath(fileName);
    // A name that gave no absolute path is reported as DOS error 3, which becomes badPath, and the
    // kernel calls below are skipped.
    unsigned err = m_strFileName.empty() ? 3 : 0;
    int handle = hFileNull;
    if (err == 0 && (openFlags & modeCreate)) {
        unsigned attrib = 0;
        // With modeNoTruncate, a successful attribute query means the file exists, so creation,
        // which would empty it, is skipped. A missing file is still created.
        const bool keep =
            (openFlags & modeNoTruncate) && _dos_getfileattr(m_strFileName.c_str(), &attrib) == 0;
        if (!keep) {
            err = _dos_creat(m_strFileName.c_str(), _A_NORMAL, &handle);
            // The create call takes no access or share bits, so its handle is closed and the file
            // opened again with the caller's. For modeCreate | modeWrite | shareExclusive
            // (0x1011), the mask 0x77 passes 0x11 to that second open.
            if (err == 0) err = _dos_close(handle);
        }
    }
    // Bit 7 (no inheritance) needs nothing: the program's handles never pass to a child.
    if (err == 0) err = _dos_open(m_strFileName.c_str(), openFlags & 0x77, &handle);
    if (err != 0) {
        if (error) {
            error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(err));
            error->m_lOsError = static_cast<LONG>(err);
        }
        return FALSE;
    }
    m_hFile = handle;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

CFile* CFile::Duplicate() const {
    int newHandle = hFileNull;
    CFileException::ThrowOsError(_dos_dup(m_hFile, &newHandle));
    // The constructor from a handle leaves closing switched off, so the flag is set by hand;
    // without it the duplicate would stay open after the object is gone. The caller owns the
    // returned object and must delete it.
    auto* copy = new CFile(newHandle);
    copy->m_bCloseOnDelete = TRUE;
    copy->m_strFileName = m_strFileName;
    return copy;
}

LONG CFile::Seek(LONG offset, UINT from) {
    long pos = 0;
    CFileException::ThrowOsError(_dos_seek(m_hFile, offset, from, &pos));
    return static_cast<LONG>(pos);
}

void CFile::SetLength(DWORD newLength) {
    // Seek is virtual, so on a CStdioFile this moves the stream through the override.
    Seek(static_cast<LONG>(newLength), begin);
    unsigned written = 0;
    // A DOS write of 0 bytes sets the file's end at the current position, which is why the seek
    // must come first.
    CFileException::ThrowOsError(_dos_write(m_hFile, "", 0, &written));
}

DWORD CFile::GetLength() const {
    // The length is found by moving to the end and back. At position 100 in a file of 5000 bytes,
    // here becomes 100, length 5000, and the third seek returns to 100. If that last seek fails,
    // the exception leaves the position at the end.
    long here = 0, length = 0;
    CFileException::ThrowOsError(_dos_seek(m_hFile, 0, DOS_SEEK_CUR, &here));
    CFileException::ThrowOsError(_dos_seek(m_hFile, 0, DOS_SEEK_END, &length));
    CFileException::ThrowOsError(_dos_seek(m_hFile, here, DOS_SEEK_SET, &here));
    return static_cast<DWORD>(length);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (count == 0) return 0;
    unsigned got = 0;
    CFileException::ThrowOsError(_dos_read(m_hFile, buffer, count, &got));
    return static_cast<UINT>(got);
}

void CFile::Write(const void* buffer, UINT count) {
    if (count == 0) return;  // a DOS write of 0 bytes would cut the file
    unsigned written = 0;
    CFileException::ThrowOsError(_dos_write(m_hFile, buffer, count, &written));
    // DOS reports a full disk as a successful write with a smaller count, not as an error code, so
    // the count has to be compared. The bytes that did fit stay in the file.
    if (written < count) AfxThrowFileException(CFileException::diskFull);
}

void CFile::LockRange(DWORD position, DWORD count) {
    CFileException::ThrowOsError(
        _dos_lock(m_hFile, static_cast<long>(position), static_cast<long>(count), true));
}

void CFile::UnlockRange(DWORD position, DWORD count) {
    CFileException::ThrowOsError(
        _dos_lock(m_hFile, static_cast<long>(position), static_cast<long>(count), false));
}

// Closes whatever handle is held, including one handed to the constructor that the destructor
// would leave open. The result of the close is ignored.
void CFile::Abort() {
    if (m_hFile != hFileNull) _dos_close(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

void CFile::Flush() {
    if (m_hFile == hFileNull) return;
    CFileException::ThrowOsError(_dos_commit(m_hFile));
}

void CFile::Close() {
    unsigned err = 0;
    if (m_hFile != hFileNull) err = _dos_close(m_hFile);
    // The fields are cleared before the error is thrown, so after a failed close the object counts
    // as closed and the destructor does not try the handle again.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    CFileException::ThrowOsError(err);
}

std::string CFile::GetFileName() const {
    // The name starts after the last backslash or colon: "C:\DATA\A.TXT" gives "A.TXT". Without
    // either, the whole text is the name.
    const size_t cut = m_strFileName.find_last_of("\\:");
    return cut == std::string::npos ? m_strFileName : m_strFileName.substr(cut + 1);
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
    CFileException::ThrowOsError(_dos_rename(oldName, newName));
}

void CFile::Remove(LPCSTR fileName) {
    CFileException::ThrowOsError(_dos_unlink(fileName));
}

BOOL CFile::GetStatus(LPCSTR fileName, CFileStatus& status) {
    const std::string full = AbsolutePath(fileName);
    // The order matters: a null name gives an empty path, and that test stops before HasWildcard
    // would read through the pointer. A path as long as the array is refused too, since it would
    // leave no room for the terminating zero. The record is untouched whenever FALSE is returned.
    if (full.empty() || full.size() >= sizeof status.m_szFullName || HasWildcard(fileName))
        return FALSE;
    find_t find{};
    // The search finds hidden, system and directory entries only when asked, so the mask names
    // them along with read-only.
    const unsigned mask = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR;
    const unsigned err = _dos_findfirst(full.c_str(), mask, &find);
    _dos_findclose(&find);
    if (err != 0) return FALSE;
    std::memset(status.m_szFullName, 0, sizeof status.m_szFullName);
    std::memcpy(status.m_szFullName, full.data(), full.size());
    status.m_mtime = CTime(static_cast<WORD>(find.wr_date), static_cast<WORD>(find.wr_time));
    // The directory search supplies one date and time, so all three times in the record are the
    // same.
    status.m_ctime = status.m_atime = status.m_mtime;
    status.m_size = static_cast<LONG>(find.size);
    status.m_attribute = find.attrib;
    return TRUE;
}

void CFile::SetStatus(LPCSTR fileName, const CFileStatus& status) {
    unsigned current = 0;
    CFileException::ThrowOsError(_dos_getfileattr(fileName, &current));
    // The directory and volume bits describe an entry; they cannot be set.
    const unsigned wanted = status.m_attribute & ~unsigned(_A_SUBDIR | _A_VOLID);
    current &= ~unsigned(_A_SUBDIR | _A_VOLID);
    // The attributes are set at one of two points. Going from 0x01 to 0x20, they are set before
    // the open, which the read-only bit would block. Going from 0x20 to 0x21, they are set after
    // the time, since setting read-only first would block that open. Equal values skip both.
    const bool change = wanted != current;
    // A read-only file must lose the bit before it can be opened to set its time.
    if (change && (current & _A_RDONLY))
        CFileException::ThrowOsError(_dos_setfileattr(fileName, wanted));
    if (status.m_mtime.GetTime() != 0) {
        int handle = hFileNull;
        CFileException::ThrowOsError(_dos_open(fileName, _O_RDWR, &handle));
        unsigned err =
            _dos_setftime(handle, status.m_mtime.GetDosDate(), status.m_mtime.GetDosTime());
        // The handle is closed before either error is thrown, so a failed time change does not
        // leak it. The first error is the one reported.
        const unsigned closeErr = _dos_close(handle);
        CFileException::ThrowOsError(err ? err : closeErr);
    }
    if (change && !(current & _A_RDONLY))
        CFileException::ThrowOsError(_dos_setfileattr(fileName, wanted));
}

// CStdioFile -------------------------------------------------------------------------------------

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags) {
    // The base is default-constructed and the file opened here, because a virtual call made by the
    // CFile constructor would not reach this class's Open and no stream would be made.
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

CStdioFile::~CStdioFile() {
    // Close also clears the handle and the flag, so the base destructor that runs next finds
    // nothing left to close.
    if (m_pStream && m_bCloseOnDelete) {
        try {
            Close();
        } catch (const CException&) {
        }
    }
}

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
    m_pStream = nullptr;
    m_text = (openFlags & typeText) ? TRUE : FALSE;
    // The type bits concern the stream alone and are removed before the DOS open.
    const UINT fileFlags = openFlags & ~UINT(typeText | typeBinary);
    if (!CFile::Open(fileName, fileFlags, error)) return FALSE;
    // The file was made or emptied already; "w" and "a" only choose writing.
    std::string mode;
    // For modeCreate | modeReadWrite | typeText, CFile::Open receives 0x1002 and access is 2. The
    // mode starts as "w", gains "+" because access is not modeWrite, and ends as "w+t". Plain
    // modeRead gives "rb".
    const UINT access = openFlags & 0x03;
    if (openFlags & modeCreate)
        mode = (openFlags & modeNoTruncate) ? "a" : "w";
    else if (access == modeWrite)
        mode = "a";
    else
        mode = "r";
    if ((mode == "r" && access == modeReadWrite) || (mode != "r" && access != modeWrite))
        mode += '+';
    mode += m_text ? 't' : 'b';
    m_pStream = crt::_fdopen(m_hFile, mode.c_str());
    if (!m_pStream) {
        // Saved at once, because closing the handle may change errno.
        const int errnum = errno;
        // The base version is named on purpose: CStdioFile::Abort closes through the stream, and
        // with no stream it would forget the handle without closing it.
        CFile::Abort();
        if (error) {
            error->m_cause = CFileException::ErrnoToException(errnum);
            error->m_lOsError = errnum;
        }
        return FALSE;
    }
    return TRUE;
}

DWORD CStdioFile::GetPosition() const {
    const long pos = std::ftell(m_pStream);
    // ThrowErrno throws nothing for 0, so a failure that left errno at 0 is given a code;
    // otherwise -1 would be returned as a position.
    if (pos < 0) CFileException::ThrowErrno(errno ? errno : crt::DOS_EBADF);
    return static_cast<DWORD>(pos);
}

CFile* CStdioFile::Duplicate() const {
    AfxThrowNotSupportedException();
}

LONG CStdioFile::Seek(LONG offset, UINT from) {
    if (std::fseek(m_pStream, offset, from) != 0)
        AfxThrowFileException(CFileException::badSeek, errno);
    return static_cast<LONG>(GetPosition());
}

void CStdioFile::SetLength(DWORD newLength) {
    // Buffered output must reach the file before its length changes, or it could be written after
    // the cut and lengthen the file again.
    Flush();
    CFile::SetLength(newLength);
    Seek(static_cast<LONG>(newLength), begin);
}

DWORD CStdioFile::GetLength() const {
    // As in the base class, the position is noted, moved to the end and put back, but through the
    // stream so that its buffer stays in step.
    const long here = std::ftell(m_pStream);
    if (here < 0 || std::fseek(m_pStream, 0, SEEK_END) != 0)
        AfxThrowFileException(CFileException::badSeek, errno);
    const long length = std::ftell(m_pStream);
    if (length < 0 || std::fseek(m_pStream, here, SEEK_SET) != 0)
        AfxThrowFileException(CFileException::badSeek, errno);
    return static_cast<DWORD>(length);
}

int CStdioFile::GetChar() {
    int c = std::fgetc(m_pStream);
    // Only a "\r" directly before "\n" is folded. In "\r\r\n" the first "\r" is returned as it is,
    // the second is pushed back, and the next call turns the remaining pair into "\n". One
    // pushed-back character is as much as the C library guarantees.
    if (c == '\r' && m_text) {
        const int next = std::fgetc(m_pStream);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, m_pStream);
    }
    return c;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
    if (count == 0) return 0;
    size_t got = 0;
    if (!m_text) {
        got = std::fread(buffer, 1, count, m_pStream);
    } else {
        auto* out = static_cast<unsigned char*>(buffer);
        // The room is tested before GetChar is called, so no character is taken from the stream
        // and then lost. The count is of characters after folding: "a\r\n" fills 2 places though 3
        // bytes are consumed.
        for (int c; got < count && (c = GetChar()) != EOF;)
            out[got++] = static_cast<unsigned char>(c);
    }
    // A short count is normal at the end of the file; the error flag is what marks a failure. It
    // is cleared so that a later call is not blamed for this one.
    if (got < count && std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        CFileException::ThrowErrno(errno ? errno : crt::DOS_EIO);
    }
    return static_cast<UINT>(got);
}

void CStdioFile::Write(const void* buffer, UINT count) {
    const auto* in = static_cast<const char*>(buffer);
    bool ok = true;
    if (!m_text) {
        ok = std::fwrite(in, 1, count, m_pStream) == count;
    } else {
        for (UINT i = 0; ok && i < count; ++i) {
            // Text is expected with bare "\n" ends: a "\r\n" passed in would come out as "\r\r\n".
            // A failed "\r" stops the loop before its "\n" is written.
            if (in[i] == '\n' && std::fputc('\r', m_pStream) == EOF) ok = false;
            if (ok && std::fputc(static_cast<unsigned char>(in[i]), m_pStream) == EOF) ok = false;
        }
    }
    if (!ok) {
        std::clearerr(m_pStream);
        // A full disk is matched by the library's own ENOSPC and recorded under the run time's
        // number.
        if (errno == ENOSPC) AfxThrowFileException(CFileException::diskFull, crt::DOS_ENOSPC);
        CFileException::ThrowErrno(errno ? errno : crt::DOS_EIO);
    }
}

void CStdioFile::LockRange(DWORD, DWORD) {
    AfxThrowNotSupportedException();
}

void CStdioFile::UnlockRange(DWORD, DWORD) {
    AfxThrowNotSupportedException();
}

void CStdioFile::Abort() {
    // Closing the stream also closes the DOS handle beneath it, so m_hFile is just forgotten;
    // passing it to _dos_close as well would close it twice.
    if (m_pStream) crt::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

// Hands the stream's buffer to the handle and stops there; unlike CFile::Flush it makes no commit
// call. Because output is buffered, an error from an earlier Write may first appear here or in
// Close.
void CStdioFile::Flush() {
    if (m_pStream && std::fflush(m_pStream) != 0) {
        if (errno == ENOSPC) AfxThrowFileException(CFileException::diskFull, crt::DOS_ENOSPC);
        CFileException::ThrowErrno(errno ? errno : crt::DOS_EIO);
    }
}

void CStdioFile::Close() {
    int result = 0;
    int errnum = 0;
    if (m_pStream) {
        result = crt::fclose(m_pStream);
        // Read straight after the close, before anything else can change it, and used only when
        // the close failed.
        errnum = errno;
    }
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (result != 0) CFileException::ThrowErrno(errnum ? errnum : crt::DOS_EIO);
}

LPSTR CStdioFile::ReadString(LPSTR buffer, UINT maxChars) {
    if (maxChars == 0) return nullptr;
    UINT n = 0;
    int c = 0;
    // One place is kept for the terminating zero. With maxChars 4, "abcde\n" is read as "abc" and
    // then "de\n", so a missing "\n" means the line goes on or the file ended.
    while (n + 1 < maxChars && (c = GetChar()) != EOF) {
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    if (std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        CFileException::ThrowErrno(errno ? errno : crt::DOS_EIO);
    }
    // With maxChars 1 nothing can be read and the answer is null, just as at the end of the file,
    // so a loop needs a buffer of at least 2.
    return n == 0 ? nullptr : buffer;
}

BOOL CStdioFile::ReadString(std::string& line) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = GetChar()) != EOF) {
        // Tells an empty line from the end of the file: "a\n\nb" gives "a", "" and "b", each with
        // TRUE, and then FALSE. In binary mode a "\r" before the "\n" stays in the line.
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        CFileException::ThrowErrno(errno ? errno : crt::DOS_EIO);
    }
    return any ? TRUE : FALSE;
}

void CStdioFile::WriteString(LPCSTR text) {
    // The text goes out in pieces of at most 0x8000 characters, so a length of 70000 makes writes
    // of 32768, 32768 and 4464. The terminating zero is not written, and an empty text writes
    // nothing.
    for (size_t left = std::strlen(text); left > 0;) {
        const UINT piece = static_cast<UINT>(left > 0x8000 ? 0x8000 : left);
        Write(text, piece);
        text += piece;
        left -= piece;
    }
}
