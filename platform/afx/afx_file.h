// The framework's files: CFile over a DOS file handle of the kernel, CStdioFile over a run-time
// stream on such a handle (with DOS line ends in text mode), the file status record and the file
// exception with its causes. Paths are DOS paths in Windows-1252. Failures throw CFileException
// (by value; catch by reference), except Open with an exception record, which answers FALSE, and
// GetStatus, which answers FALSE.
#pragma once

#include <cstdio>
#include <string>

#include "platform/afx/afx_exception.h"
#include "platform/afx/afx_time.h"
#include "platform/core/wintypes.h"

class CFileException : public CException {
public:
    enum {
        none = 0,
        generic = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, LONG osError = -1)
        : m_cause(cause), m_lOsError(osError) {}

    // The cause for a DOS error code, and for an errno of the DOS run time (crt::DOS_*).
    static int OsErrorToException(LONG osError);
    static int ErrnoToException(int errnum);
    // Throw the exception for the code, which is kept in m_lOsError; 0 throws nothing.
    static void ThrowOsError(LONG osError);
    static void ThrowErrno(int errnum);

    int m_cause;
    LONG m_lOsError;  // the DOS error code or errno behind the cause, -1 when none
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1);

struct CFileStatus {
    CTime m_ctime;                     // creation
    CTime m_mtime;                     // last modification
    CTime m_atime;                     // last access
    LONG m_size = 0;                   // bytes
    BYTE m_attribute = 0;              // DOS attribute bits (CFile::Attribute)
    char m_szFullName[MAX_PATH] = {};  // absolute DOS path
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile();
    // Takes an open DOS handle; the object does not close it when destroyed.
    explicit CFile(int hFile);
    // Opens or throws.
    CFile(LPCSTR fileName, UINT openFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes a file this object opened; a failure to close is swallowed.
    virtual ~CFile();

    // Virtual operations.
    virtual DWORD GetPosition() const;
    // modeCreate makes or empties the file (modeNoTruncate keeps an existing one), then the file
    // is opened with the access and share bits. FALSE on failure, with the cause and DOS code in
    // the record when one is given.
    virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
    // A new object on a duplicate of the handle, which it closes when destroyed.
    virtual CFile* Duplicate() const;
    virtual LONG Seek(LONG offset, UINT from);
    // Cuts or extends the file; the position is left at the new length.
    virtual void SetLength(DWORD newLength);
    virtual DWORD GetLength() const;
    // Bytes read; fewer than asked at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    // Writing fewer bytes than asked throws diskFull; a count of 0 writes nothing.
    virtual void Write(const void* buffer, UINT count);
    virtual void LockRange(DWORD position, DWORD count);
    virtual void UnlockRange(DWORD position, DWORD count);
    // Closes without throwing.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();

    DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }
    void SeekToBegin() { Seek(0, begin); }

    // The name with its extension, and the absolute DOS path the file was opened by.
    std::string GetFileName() const;
    std::string GetFilePath() const { return m_strFileName; }

    // These throw on failure. Rename refuses an existing new name.
    static void Rename(LPCSTR oldName, LPCSTR newName);
    static void Remove(LPCSTR fileName);
    // Looks the name up (a wildcard never matches); FALSE when there is no such file or
    // directory.
    static BOOL GetStatus(LPCSTR fileName, CFileStatus& status);
    // Gives the file the record's attributes and, unless it is 0, its modification time.
    static void SetStatus(LPCSTR fileName, const CFileStatus& status);

    int m_hFile = hFileNull;

protected:
    BOOL m_bCloseOnDelete = FALSE;
    std::string m_strFileName;
};

class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    // Opens or throws.
    CStdioFile(LPCSTR fileName, UINT openFlags);
    ~CStdioFile() override;

    // Text mode (typeText) reads "\r\n" as "\n" and writes "\n" as "\r\n"; binary (the default)
    // moves bytes unchanged.
    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    DWORD GetPosition() const override;
    CFile* Duplicate() const override;  // not supported
    LONG Seek(LONG offset, UINT from) override;
    void SetLength(DWORD newLength) override;
    DWORD GetLength() const override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void LockRange(DWORD position, DWORD count) override;    // not supported
    void UnlockRange(DWORD position, DWORD count) override;  // not supported
    void Abort() override;
    void Flush() override;
    void Close() override;

    // Reads up to maxChars - 1 characters, to and with the next "\n"; null at the end of the
    // file.
    LPSTR ReadString(LPSTR buffer, UINT maxChars);
    // Reads the next line without its line end; FALSE at the end of the file.
    BOOL ReadString(std::string& line);
    void WriteString(LPCSTR text);

    FILE* m_pStream = nullptr;

private:
    // One character (0-255) or EOF, with text-mode line ends read as "\n".
    int GetChar();
    BOOL m_text = FALSE;
};
