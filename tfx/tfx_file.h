// The library's file objects, which report failures by key on the current error handler instead
// of throwing: CTfxFile over a DOS file handle, CTfxStdioFile over a run-time stream with a read
// buffer of its own for files opened for plain reading, and CTfxStdHdrFile, a file that begins
// with the standard header and counts its positions from the first data byte after it. Also the
// standard header itself, the 54-byte record at the start of the product's data files, and its
// read, write and update functions.
#pragma once

#include <cstdio>
#include <string>

#include "platform/core/wintypes.h"

// Open flags: the low byte is the DOS open mode (access in bits 0-2, sharing in bits 4-6).
constexpr WORD TFX_OPEN_CREATE = 0x1000;  // create or empty the file first
constexpr WORD TFX_OPEN_TEXT = 0x4000;    // text stream
constexpr WORD TFX_OPEN_BINARY = 0x8000;  // binary stream (the default)

class CTfxFile {
public:
    CTfxFile() = default;
    CTfxFile(const CTfxFile&) = delete;
    CTfxFile& operator=(const CTfxFile&) = delete;
    // Closes an open file (a failure is raised).
    virtual ~CTfxFile();

    // Virtual operations, in this order.
    virtual LONG GetPosition();
    virtual BOOL Open(LPCSTR path, WORD flags);
    // A new object on a duplicate of the handle with the same path, or null.
    virtual CTfxFile* Duplicate();
    // origin 0 start, 1 current, 2 end; the new position or -1.
    virtual LONG Seek(LONG offset, int origin);
    virtual BOOL SetLength(LONG length);
    virtual LONG GetLength();
    // Bytes read (fewer at the end of the file), -1 on failure.
    virtual LONG ReadHuge(void* buffer, DWORD count);
    // Bytes read, 0xFFFF on failure.
    virtual UINT Read(void* buffer, UINT count);
    virtual BOOL WriteHuge(const void* buffer, DWORD count);
    virtual BOOL Write(const void* buffer, UINT count);
    // The file position is left at the start of the range.
    virtual BOOL LockRange(LONG offset, LONG length);
    virtual BOOL UnlockRange(LONG offset, LONG length);
    virtual BOOL Flush();
    virtual BOOL Close();

    // Gives the object a handle and path without opening anything.
    void Attach(int handle, LPCSTR path);
    int GetHandle() const { return m_handle; }
    const std::string& GetPath() const { return m_path; }

protected:
    BOOL LockOrUnlock(LONG offset, LONG length, bool lock);

    std::string m_path;
    int m_handle = -1;
};

class CTfxStdioFile : public CTfxFile {
public:
    static constexpr UINT kBufferSize = 16384;

    CTfxStdioFile() = default;
    ~CTfxStdioFile() override;

    LONG GetPosition() override;
    // A file opened for reading only (no create, access 0) reads through the object's buffer.
    BOOL Open(LPCSTR path, WORD flags) override;
    CTfxFile* Duplicate() override;  // not supported: null
    LONG Seek(LONG offset, int origin) override;
    // In buffered-read mode a request above the buffer's size gives at most that many bytes.
    UINT Read(void* buffer, UINT count) override;
    BOOL Write(const void* buffer, UINT count) override;
    BOOL LockRange(LONG offset, LONG length) override;    // not supported: FALSE
    BOOL UnlockRange(LONG offset, LONG length) override;  // not supported: FALSE
    BOOL Flush() override;
    BOOL Close() override;

    FILE* GetStream() const { return m_stream; }
    BOOL IsBufferedRead() const { return m_bufferedRead; }
    // The file position of the buffer's first byte, -1 when the buffer is empty.
    LONG GetBufferStart() const { return m_bufferStart; }

private:
    FILE* m_stream = nullptr;
    BOOL m_bufferedRead = FALSE;
    BYTE* m_buffer = nullptr;
    UINT m_bufferCount = 0;  // 0xFFFF after a failed fill
    LONG m_bufferStart = -1;
    LONG m_logicalPos = 0;
};

// The standard header, as it is laid out little-endian in the file's first 54 bytes.
struct TfxStdHeader {
    DWORD magic1 = 0;
    DWORD magic2 = 0;
    WORD headerSize = 0;
    DWORD fileType = 0;
    DWORD version = 0;
    char creator[32] = {};  // NUL-terminated
    DWORD time = 0;         // seconds since 1 January 1970
};

constexpr DWORD TFX_STDHDR_MAGIC1 = 0x93B5AD71;
constexpr DWORD TFX_STDHDR_MAGIC2 = 0x236F15EE;
constexpr WORD TFX_STDHDR_SIZE = 54;

// File types.
constexpr DWORD TFX_FILETYPE_WORDINDEX = 0xEFFEDBCA;
constexpr DWORD TFX_FILETYPE_CDX = 0x43445820;
constexpr DWORD TFX_FILETYPE_SETUPARCHIVE = 0x432587BA;
constexpr DWORD TFX_FILETYPE_SETUPLAYOUT = 0xA7BEDCB5;

// Results: 0 success, 1 input/output failure, 2 not a valid header.
// Reads the header at the current position, then seeks to its header-size field's offset.
WORD TfxReadStdHeader(int handle, TfxStdHeader* header);
// Sets the magics, the size and the current time in the image and writes it at the current
// position.
WORD TfxWriteStdHeader(int handle, TfxStdHeader* header);
// Rewrites type, version and creator from the image and a fresh time (also put in the image) in
// the file's header, keeping the file position.
WORD TfxUpdateStdHeader(int handle, TfxStdHeader* header);

class CTfxStdHdrFile : public CTfxStdioFile {
public:
    // creator: copied up to its NUL (at most 31 bytes) or empty when null. extraOffset: bytes
    // between the header and the data. handleMode: work on the DOS handle alone, without a
    // stream.
    CTfxStdHdrFile(DWORD type, DWORD version, LPCSTR creator, LONG extraOffset, BOOL handleMode);
    ~CTfxStdHdrFile() override;

    // Every position taken or returned is relative to the first data byte.
    LONG GetPosition() override;
    // An existing file must carry a valid header of the expected type and version; a new one
    // (TFX_OPEN_CREATE) gets the header. A failed open leaves the file closed.
    BOOL Open(LPCSTR path, WORD flags) override;
    LONG Seek(LONG offset, int origin) override;
    BOOL SetLength(LONG length) override;
    LONG GetLength() override;
    UINT Read(void* buffer, UINT count) override;
    BOOL Write(const void* buffer, UINT count) override;
    BOOL LockRange(LONG offset, LONG length) override;    // handle mode only
    BOOL UnlockRange(LONG offset, LONG length) override;  // handle mode only
    BOOL Flush() override;
    // After a write the header's time (with type, version and creator) is brought up to date.
    BOOL Close() override;

    // Raises ERR_TFXFILEGENERIC for 1 and ERR_TFXSTDHDRINVALID for 2, with the path.
    void ReportHeaderError(WORD result);

    const TfxStdHeader& GetHeader() const { return m_header; }
    LONG GetDataOffset() const { return m_dataOffset; }

private:
    LONG RawSeek(LONG offset, int origin);
    BOOL DataPositionFits(LONG offset) const;
    BOOL CloseFile();

    BOOL m_written = FALSE;
    BOOL m_open = FALSE;
    DWORD m_expectedType;
    DWORD m_expectedVersion;
    TfxStdHeader m_header;
    [[maybe_unused]] LONG
        m_extraOffset;  // kept with the header; the data offset is derived from it
    LONG m_dataOffset;
    BOOL m_handleMode;
};
