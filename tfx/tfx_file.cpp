// The library's file objects and the standard header (see tfx_file.h). Every failing operation
// raises one key on the current error handler and returns its failure value. Paths go to the
// kernel's DOS calls as given: the layer's DOS names are Windows-1252 already.
#include "tfx/tfx_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/kernel/crt.h"
#include "platform/kernel/crt_misc.h"
#include "platform/kernel/dosfile.h"
#include "tfx/tfx_error.h"

namespace {

constexpr UINT kHugePiece = 16384;
// Read's failure value. CTfxStdioFile also stores it in m_bufferCount to mark a fill that failed.
// ReadHuge can test for it because its pieces hold at most 16,384 bytes, so a real count cannot
// equal it.
constexpr UINT kFailed16 = 0xFFFF;

// A piece of a huge transfer: at most 16 KB and never across a 64 KB boundary of the buffer.
DWORD PieceAt(const void* at, DWORD left) {
    // The low 16 bits of the address say how far the next boundary is. With 20,000 bytes left at
    // an address ending in F000h, the first piece is 4,096 bytes and the next, starting on the
    // boundary, 15,904.
    const auto offset = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(at) & 0xFFFF);
    return std::min<DWORD>({left, kHugePiece, 0x10000 - offset});
}

// Lowest byte first, whatever the host's byte order; bits beyond the given number of bytes are
// dropped.
void PutLE(BYTE* p, DWORD v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

DWORD GetLE(const BYTE* p, int bytes) {
    DWORD v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Fields go one by one to fixed offsets, so the file's bytes do not depend on the struct's
// padding. TfxUpdateStdHeader relies on the same offsets when it rewrites only the part from 10
// on.
void Serialize(const TfxStdHeader& h, BYTE out[TFX_STDHDR_SIZE]) {
    PutLE(out, h.magic1, 4);
    PutLE(out + 4, h.magic2, 4);
    PutLE(out + 8, h.headerSize, 2);
    PutLE(out + 10, h.fileType, 4);
    PutLE(out + 14, h.version, 4);
    std::memcpy(out + 18, h.creator, sizeof h.creator);
    PutLE(out + 50, h.time, 4);
}

void Deserialize(const BYTE in[TFX_STDHDR_SIZE], TfxStdHeader& h) {
    h.magic1 = GetLE(in, 4);
    h.magic2 = GetLE(in + 4, 4);
    h.headerSize = static_cast<WORD>(GetLE(in + 8, 2));
    h.fileType = GetLE(in + 10, 4);
    h.version = GetLE(in + 14, 4);
    std::memcpy(h.creator, in + 18, sizeof h.creator);
    h.time = GetLE(in + 50, 4);
}

// Needs 8 readable bytes at p, so callers test the count they read first.
bool MagicsValid(const BYTE* p) {
    return GetLE(p, 4) == TFX_STDHDR_MAGIC1 && GetLE(p + 4, 4) == TFX_STDHDR_MAGIC2;
}

// A DOS read or write of exactly count bytes.
bool ReadAll(int handle, void* buffer, unsigned count, unsigned* got) {
    // A short read still counts as success here; got tells how much came, and the callers compare
    // it with what they need.
    return _dos_read(handle, buffer, count, got) == 0;
}
bool WriteAll(int handle, const void* buffer, unsigned count) {
    unsigned written = 0;
    // DOS reports a full disk as a short count without an error code, so the count must be checked
    // as well.
    return _dos_write(handle, buffer, count, &written) == 0 && written == count;
}

}  // namespace

// CTfxFile ---------------------------------------------------------------------------------------

CTfxFile::~CTfxFile() {
    // By now a derived destructor has run its own Close and left m_handle at -1, in which case
    // this does nothing.
    CTfxFile::Close();
}

// The object takes the handle over: Close or the destructor will close it. A handle held before is
// not closed here.
void CTfxFile::Attach(int handle, LPCSTR path) {
    m_handle = handle;
    m_path = path ? path : "";
}

LONG CTfxFile::GetPosition() {
    return CTfxFile::Seek(0, DOS_SEEK_CUR);
}

// Call it with no file open, since m_handle is simply replaced. The path is stored first, so that
// a failure can name it; on failure m_handle keeps its value.
BOOL CTfxFile::Open(LPCSTR path, WORD flags) {
    m_path = path ? path : "";
    unsigned err = 0;
    int handle = -1;
    if (flags & TFX_OPEN_CREATE) {
        err = _dos_creat(m_path.c_str(), _A_NORMAL, &handle);
        // The handle from the creation is given up and the new, empty file opened again, so that
        // the access bits of flags apply to it as to an existing file.
        if (err == 0) err = _dos_close(handle);
    }
    if (err == 0) err = _dos_open(m_path.c_str(), flags & 0xFF, &handle);
    if (err != 0) {
        TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    m_handle = handle;
    return TRUE;
}

// The caller owns the returned object. Duplicated DOS handles share one file position, so a seek
// or read through either object moves the other too.
CTfxFile* CTfxFile::Duplicate() {
    int copy = -1;
    if (_dos_dup(m_handle, &copy) != 0) {
        TfxReportErrno(errno, m_path.c_str(), nullptr, nullptr, nullptr);
        return nullptr;
    }
    auto* file = new CTfxFile;
    file->Attach(copy, m_path.c_str());
    return file;
}

// Gives the new position counted from the start of the file, or -1 once a key has been raised.
LONG CTfxFile::Seek(LONG offset, int origin) {
    long pos = 0;
    if (_dos_seek(m_handle, offset, origin, &pos) != 0) {
        TfxError(errno == crt::DOS_EBADF ? "ERR_TFXFILEBADHANDLE" : "ERR_TFXFILEBADSEEK",
                 m_path.c_str());
        return -1;
    }
    return static_cast<LONG>(pos);
}

BOOL CTfxFile::SetLength(LONG length) {
    if (Seek(length, DOS_SEEK_SET) == -1) return FALSE;
    // A stream may keep the handle's position elsewhere (read-ahead); the cut is made there.
    long pos = 0;
    unsigned written = 0;
    unsigned err = _dos_seek(m_handle, length, DOS_SEEK_SET, &pos);
    // A DOS write of zero bytes sets the file's length to the current position, cutting or
    // extending it. The position is left at the new end.
    if (err == 0) err = _dos_write(m_handle, "", 0, &written);
    if (err != 0) {
        TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    return TRUE;
}

// Measures by seeking to the end and back, so the position is unchanged on success. If the way
// back fails, the result is -1 although the length was known.
LONG CTfxFile::GetLength() {
    const LONG here = Seek(0, DOS_SEEK_CUR);
    if (here == -1) return -1;
    const LONG length = Seek(0, DOS_SEEK_END);
    if (length == -1 || Seek(here, DOS_SEEK_SET) == -1) return -1;
    return length;
}

LONG CTfxFile::ReadHuge(void* buffer, DWORD count) {
    auto* p = static_cast<BYTE*>(buffer);
    DWORD total = 0;
    while (total < count) {
        const auto piece = static_cast<UINT>(PieceAt(p + total, count - total));
        const UINT got = Read(p + total, piece);
        // A failure discards the count of the pieces already read, though their bytes are in the
        // buffer.
        if (got == kFailed16) return -1;
        total += got;
        // A short piece is taken as the end of the file. Asking for 40,000 bytes of a 20,000-byte
        // file into a buffer on a 64 KB boundary reads 16,384, then 3,616, and returns 20,000.
        if (got < piece) break;
    }
    return static_cast<LONG>(total);
}

UINT CTfxFile::Read(void* buffer, UINT count) {
    unsigned got = 0;
    if (unsigned err = _dos_read(m_handle, buffer, count, &got)) {
        TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
        return kFailed16;
    }
    return static_cast<UINT>(got);
}

// Write succeeds only for a whole piece, so done can advance by the full piece. After a failure
// the earlier pieces stay in the file.
BOOL CTfxFile::WriteHuge(const void* buffer, DWORD count) {
    const auto* p = static_cast<const BYTE*>(buffer);
    for (DWORD done = 0; done < count;) {
        const auto piece = static_cast<UINT>(PieceAt(p + done, count - done));
        if (!Write(p + done, piece)) return FALSE;
        done += piece;
    }
    return TRUE;
}

BOOL CTfxFile::Write(const void* buffer, UINT count) {
    // Must not reach DOS: a write of zero bytes would cut the file off at the current position, as
    // SetLength does on purpose.
    if (count == 0) return TRUE;
    unsigned written = 0;
    if (unsigned err = _dos_write(m_handle, buffer, count, &written)) {
        TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    if (written < count) {
        TfxError("ERR_TFXFILEDISKFULL", m_path.c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL CTfxFile::LockOrUnlock(LONG offset, LONG length, bool lock) {
    // The locking call works from the current position, hence the seek. The position is not put
    // back, so a caller that reads or writes next must seek first.
    if (CTfxFile::Seek(offset, DOS_SEEK_SET) == -1) return FALSE;
    // The non-blocking form fails at once when another holds the range, instead of retrying.
    if (crt::_locking(m_handle, lock ? crt::_LK_NBLCK : crt::_LK_UNLCK, length) != 0) {
        TfxReportErrno(errno, m_path.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    return TRUE;
}

BOOL CTfxFile::LockRange(LONG offset, LONG length) {
    return LockOrUnlock(offset, length, true);
}

BOOL CTfxFile::UnlockRange(LONG offset, LONG length) {
    return LockOrUnlock(offset, length, false);
}

BOOL CTfxFile::Flush() {
    if (unsigned err = _dos_commit(m_handle)) {
        TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    return TRUE;
}

BOOL CTfxFile::Close() {
    unsigned err = 0;
    if (m_handle != -1) err = _dos_close(m_handle);
    // Forgotten even when the close failed, so that a later Close or the destructor does not try
    // the same handle again.
    m_handle = -1;
    if (err != 0) {
        TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    return TRUE;
}

// CTfxStdioFile ----------------------------------------------------------------------------------

CTfxStdioFile::~CTfxStdioFile() {
    CTfxStdioFile::Close();
    // Close returns before its own free when there is no stream or fclose fails, so the buffer may
    // still be here.
    std::free(m_buffer);
    m_buffer = nullptr;
}

// Opens the handle through the base class, then wraps that same handle in a stream. Binary is the
// default unless text is asked for.
BOOL CTfxStdioFile::Open(LPCSTR path, WORD flags) {
    if (!CTfxFile::Open(path, flags)) return FALSE;
    if (!(flags & TFX_OPEN_TEXT)) flags |= TFX_OPEN_BINARY;
    const WORD access = flags & 0x07;
    // Creating with access 2 gives "w+b"; access 1 without creating gives "ab"; access 0 without
    // creating gives "rb".
    std::string mode = (flags & TFX_OPEN_CREATE) ? "w" : access == 1 ? "a" : "r";
    if (access == 2) mode += '+';
    mode += (flags & TFX_OPEN_BINARY) ? 'b' : 't';
    // Existing files opened for reading only are read through the object's own buffer, past the
    // stream. A start of -1 means that nothing has been buffered yet.
    if (!(flags & TFX_OPEN_CREATE) && access == 0) {
        m_bufferStart = -1;
        m_bufferCount = 0;
        m_logicalPos = 0;
        if (!m_buffer) m_buffer = static_cast<BYTE*>(TfxAlloc(kBufferSize));
        if (!m_buffer) {
            CTfxFile::Close();
            return FALSE;
        }
        m_bufferedRead = TRUE;
    }
    m_stream = crt::_fdopen(m_handle, mode.c_str());
    if (!m_stream) {
        // Reported before the close, which could change errno. The stream was not made, so the
        // handle must be closed directly.
        TfxReportErrno(errno, m_path.c_str(), nullptr, nullptr, nullptr);
        CTfxFile::Close();
        m_bufferedRead = FALSE;
        return FALSE;
    }
    return TRUE;
}

// Failure gives 0 and not -1, so only the raised key tells it from the start of the file.
LONG CTfxStdioFile::GetPosition() {
    if (m_bufferedRead) return m_logicalPos;
    const long pos = m_stream ? std::ftell(m_stream) : -1;
    if (pos < 0) {
        TfxError("ERR_TFXFILEBADHANDLE", m_path.c_str());
        return 0;
    }
    return static_cast<LONG>(pos);
}

// Not supported for a stream; null comes back with no key raised.
CTfxFile* CTfxStdioFile::Duplicate() {
    return nullptr;
}

LONG CTfxStdioFile::Seek(LONG offset, int origin) {
    bool ok = m_stream != nullptr;
    // Buffered reads advance m_logicalPos but not the stream, so a relative seek must first bring
    // the stream there. After 100 bytes read from the start, a seek of 20 from the current
    // position goes to 100, then to 120.
    if (ok && m_bufferedRead && origin != DOS_SEEK_SET)
        ok = std::fseek(m_stream, m_logicalPos, SEEK_SET) == 0;
    if (ok) ok = std::fseek(m_stream, offset, origin) == 0;
    const long pos = ok ? std::ftell(m_stream) : -1;
    if (pos < 0) {
        TfxError("ERR_TFXFILEBADSEEK", m_path.c_str());
        return -1;
    }
    // The buffer is kept; the next Read decides whether the new position still lies in it.
    if (m_bufferedRead) m_logicalPos = static_cast<LONG>(pos);
    return static_cast<LONG>(pos);
}

UINT CTfxStdioFile::Read(void* buffer, UINT count) {
    if (m_bufferedRead) {
        const bool empty = m_bufferStart == -1 || m_bufferCount == kFailed16;
        // Refills also when the request ends exactly at the buffer's end. With 1,000 bytes
        // buffered from 0 and the position at 900, a request for 99 is served from memory, while
        // one for 100 reads afresh from 900.
        if (empty || m_logicalPos < m_bufferStart ||
            static_cast<DWORD>(m_logicalPos) + count >=
                static_cast<DWORD>(m_bufferStart) + m_bufferCount) {
            m_bufferStart = m_logicalPos;
            if (CTfxFile::Seek(m_bufferStart, DOS_SEEK_SET) == -1) return kFailed16;
            unsigned got = 0;
            if (unsigned err = _dos_read(m_handle, m_buffer, kBufferSize, &got)) {
                TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
                // Marks the contents as unusable, so that the next Read fills the buffer again.
                m_bufferCount = kFailed16;
                return kFailed16;
            }
            m_bufferCount = static_cast<UINT>(got);
        }
        const DWORD at = static_cast<DWORD>(m_logicalPos - m_bufferStart);
        const DWORD avail = at < m_bufferCount ? m_bufferCount - at : 0;
        // At the end of the file nothing is available and the result is 0, without an error. One
        // call gives no more than the buffer holds, however much is asked for.
        const auto n = static_cast<UINT>(std::min<DWORD>(count, avail));
        std::memcpy(buffer, m_buffer + at, n);
        m_logicalPos += n;
        return n;
    }
    // Without this, fread's 0 away from the end of the file would be taken for a failure below.
    if (count == 0) return 0;
    const size_t got = m_stream ? std::fread(buffer, 1, count, m_stream) : 0;
    // Nothing read is an error only when the stream is not at its end. With no stream, code 6 is
    // reported, which becomes the bad-handle key.
    if (got == 0 && (!m_stream || !std::feof(m_stream))) {
        TfxReportDosError(m_stream ? static_cast<UINT>(crt::_doserrno) : 6, m_path.c_str(), nullptr,
                          nullptr, nullptr);
        return kFailed16;
    }
    return static_cast<UINT>(got);
}

// Success means that the stream took the bytes; a failure to get them to disk may show only in
// Flush or Close.
BOOL CTfxStdioFile::Write(const void* buffer, UINT count) {
    if (!m_stream || std::fwrite(buffer, 1, count, m_stream) < count) {
        TfxReportDosError(m_stream ? static_cast<UINT>(crt::_doserrno) : 6, m_path.c_str(), nullptr,
                          nullptr, nullptr);
        return FALSE;
    }
    return TRUE;
}

// Locks are refused in stream mode, with no key raised.
BOOL CTfxStdioFile::LockRange(LONG, LONG) {
    return FALSE;
}

BOOL CTfxStdioFile::UnlockRange(LONG, LONG) {
    return FALSE;
}

BOOL CTfxStdioFile::Flush() {
    if (!m_stream || std::fflush(m_stream) != 0) {
        TfxError("ERR_TFXFILEDISKFULL", m_path.c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL CTfxStdioFile::Close() {
    // With no stream, after a failed Open or an earlier Close, the base class closes whatever
    // handle is left, or does nothing at -1.
    if (!m_stream) return CTfxFile::Close();
    const int result = crt::fclose(m_stream);
    m_stream = nullptr;
    // fclose has closed the handle too. Closing that number again could hit another file that has
    // since been given it.
    m_handle = -1;
    if (result != 0) {
        TfxError("ERR_TFXFILEDISKFULL", m_path.c_str());
        return FALSE;
    }
    std::free(m_buffer);
    m_buffer = nullptr;
    m_bufferedRead = FALSE;
    return TRUE;
}

// Standard header --------------------------------------------------------------------------------

WORD TfxReadStdHeader(int handle, TfxStdHeader* header) {
    // Reads at the current position, so the handle must stand at the start of the file. Results:
    // 0, 1 a DOS call failed, 2 the header is short or its magic numbers do not match.
    BYTE image[TFX_STDHDR_SIZE];
    unsigned got = 0;
    if (!ReadAll(handle, image, sizeof image, &got)) return 1;
    if (got < sizeof image || !MagicsValid(image)) return 2;
    Deserialize(image, *header);
    long pos = 0;
    // Uses the size stored in the file, so the handle ends up behind a header of another length as
    // well.
    if (_dos_seek(handle, header->headerSize, DOS_SEEK_SET, &pos) != 0) return 1;
    return 0;
}

WORD TfxWriteStdHeader(int handle, TfxStdHeader* header) {
    // The caller's struct gets the fixed fields and the present time; type, version and creator
    // must be set beforehand. The handle is left just behind the header.
    header->magic1 = TFX_STDHDR_MAGIC1;
    header->magic2 = TFX_STDHDR_MAGIC2;
    header->headerSize = TFX_STDHDR_SIZE;
    header->time = static_cast<DWORD>(crt::time(nullptr));
    BYTE image[TFX_STDHDR_SIZE];
    Serialize(*header, image);
    return WriteAll(handle, image, sizeof image) ? 0 : 1;
}

WORD TfxUpdateStdHeader(int handle, TfxStdHeader* header) {
    long here = 0, pos = 0;
    if (_dos_seek(handle, 0, DOS_SEEK_CUR, &here) != 0) return 1;
    if (_dos_seek(handle, 0, DOS_SEEK_SET, &pos) != 0) return 1;
    // Just the two magic numbers and the header size. Reading them proves that there is a header
    // to update and leaves the handle at 10, where the rewriting starts without a further seek.
    BYTE start[10];
    unsigned got = 0;
    WORD result = 0;
    if (!ReadAll(handle, start, sizeof start, &got)) {
        result = 1;
    } else if (got < sizeof start || !MagicsValid(start)) {
        result = 2;
    } else {
        header->time = static_cast<DWORD>(crt::time(nullptr));
        BYTE image[TFX_STDHDR_SIZE];
        Serialize(*header, image);
        // 40 bytes cover type, version and creator (10 to 49), 4 more the time (50 to 53). The
        // first ten bytes of the file stay as they are.
        if (!WriteAll(handle, image + 10, 40) || !WriteAll(handle, image + 50, 4)) result = 1;
    }
    // Reached after a failed check or write too, so that the caller's position is restored in
    // those cases. If this seek fails, 1 replaces the earlier result.
    if (_dos_seek(handle, here, DOS_SEEK_SET, &pos) != 0) return 1;
    return result;
}

// CTfxStdHdrFile ---------------------------------------------------------------------------------

CTfxStdHdrFile::CTfxStdHdrFile(DWORD type, DWORD version, LPCSTR creator, LONG extraOffset,
                               BOOL handleMode)
    : m_expectedType(type),
      m_expectedVersion(version),
      m_extraOffset(extraOffset),
      m_dataOffset(TFX_STDHDR_SIZE + extraOffset),
      m_handleMode(handleMode) {
    // Values for a file to be created; opening an existing one replaces them with what its header
    // says.
    m_header.fileType = type;
    m_header.version = version;
    if (creator) {
        // Never read past the caller's text: it may be shorter than the field.
        size_t n = 0;
        while (n < sizeof m_header.creator - 1 && creator[n]) ++n;
        // At most one byte less than the field is copied.
        std::memcpy(m_header.creator, creator, n);
    }
}

CTfxStdHdrFile::~CTfxStdHdrFile() {
    // Has to happen here, while this class can still rewrite the header; the base destructors
    // would only close the file.
    if (m_open) Close();
}

void CTfxStdHdrFile::ReportHeaderError(WORD result) {
    if (result == 1) TfxError("ERR_TFXFILEGENERIC", m_path.c_str());
    if (result == 2) TfxError("ERR_TFXSTDHDRINVALID", m_path.c_str());
}

BOOL CTfxStdHdrFile::CloseFile() {
    // In handle mode no stream was ever made, so the plain close is enough. Unlike Close, this
    // leaves the header alone.
    return m_handleMode ? CTfxFile::Close() : CTfxStdioFile::Close();
}

BOOL CTfxStdHdrFile::Open(LPCSTR path, WORD flags) {
    const BOOL opened =
        m_handleMode ? CTfxFile::Open(path, flags) : CTfxStdioFile::Open(path, flags);
    if (!opened) return FALSE;
    bool ok = true;
    if (!(flags & TFX_OPEN_CREATE)) {
        TfxStdHeader read;
        // Goes through the raw handle, which is sound only because the stream has done no reading
        // or writing yet.
        if (WORD r = TfxReadStdHeader(m_handle, &read)) {
            ReportHeaderError(r);
            ok = false;
        } else {
            m_header = read;
        }
    } else {
        // m_header may still hold the type and version of a file opened earlier with this object.
        m_header.fileType = m_expectedType;
        m_header.version = m_expectedVersion;
        if (TfxWriteStdHeader(m_handle, &m_header) != 0) {
            TfxError("ERR_TFXFILEGENERIC", m_path.c_str());
            ok = false;
        }
    }
    // Only one key is raised: a wrong type hides a wrong version. A file just created passes both
    // tests.
    if (ok && m_header.fileType != m_expectedType) {
        TfxError("ERR_TFXSTDHDRWRONGTYPE", m_path.c_str());
        ok = false;
    } else if (ok && m_header.version != m_expectedVersion) {
        TfxError("ERR_TFXSTDHDRWRONGVERSION", m_path.c_str());
        ok = false;
    }
    if (ok) {
        // Writing the header does not count as a change, so a file that is opened and closed
        // without a Write keeps its time.
        m_written = FALSE;
        m_open = TRUE;
        // Moves to the first data byte, past any extra area. In stream mode it also brings the
        // stream in line, as the header calls moved only the handle.
        ok = Seek(0, DOS_SEEK_SET) != -1;
        if (!ok) m_open = FALSE;
    }
    if (!ok) {
        // Not Close, as the header of a rejected file must not be touched.
        CloseFile();
        return FALSE;
    }
    return TRUE;
}

BOOL CTfxStdHdrFile::Close() {
    BOOL ok = TRUE;
    if (m_written) {
        // Pending stream bytes go out first, so that the header rewrite cannot overtake them.
        if (!m_handleMode && GetStream()) std::fflush(GetStream());
        // Only a file that was written to gets here. A failure is remembered, but the file is
        // closed all the same.
        if (WORD r = TfxUpdateStdHeader(m_handle, &m_header)) {
            ReportHeaderError(r);
            ok = FALSE;
        }
    }
    if (!CloseFile()) ok = FALSE;
    m_written = FALSE;
    m_open = FALSE;
    return ok;
}

// Offsets here count from the start of the file, header included.
LONG CTfxStdHdrFile::RawSeek(LONG offset, int origin) {
    return m_handleMode ? CTfxFile::Seek(offset, origin) : CTfxStdioFile::Seek(offset, origin);
}

// Whether a position of the data lies where a file's 32-bit offset can reach it.
BOOL CTfxStdHdrFile::DataPositionFits(LONG offset) const {
    // Compared by subtraction, because the sum itself could overflow. With data starting at 54,
    // the largest offset accepted is 2,147,483,593.
    if (offset <= std::numeric_limits<LONG>::max() - m_dataOffset) return TRUE;
    TfxError("ERR_TFXFILEBADSEEK", m_path.c_str());
    return FALSE;
}

LONG CTfxStdHdrFile::Seek(LONG offset, int origin) {
    // Only offsets from the start need the shift; those from the current position or the end are
    // relative already. With data at 54, seeking to 10 goes to 64 in the file and returns 10.
    if (origin == DOS_SEEK_SET) {
        if (!DataPositionFits(offset)) return -1;
        offset += m_dataOffset;
    }
    const LONG pos = RawSeek(offset, origin);
    return pos == -1 ? -1 : pos - m_dataOffset;
}

LONG CTfxStdHdrFile::GetPosition() {
    const LONG raw = m_handleMode ? CTfxFile::GetPosition() : CTfxStdioFile::GetPosition();
    return raw - m_dataOffset;
}

BOOL CTfxStdHdrFile::SetLength(LONG length) {
    if (!DataPositionFits(length)) return FALSE;
    // Moves the stream's position, then the handle itself is moved below, since the zero-byte
    // write acts on the handle. With data at 54, a length of 100 makes the file end at 154.
    if (RawSeek(m_dataOffset + length, DOS_SEEK_SET) == -1) return FALSE;
    long pos = 0;
    unsigned written = 0;
    unsigned err = _dos_seek(m_handle, m_dataOffset + length, DOS_SEEK_SET, &pos);
    if (err == 0) err = _dos_write(m_handle, "", 0, &written);
    if (err != 0) {
        TfxReportDosError(err, m_path.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    return TRUE;
}

LONG CTfxStdHdrFile::GetLength() {
    // Measured in raw offsets, so the saved position goes back untranslated and only the result
    // loses the header.
    const LONG here = RawSeek(0, DOS_SEEK_CUR);
    if (here == -1) return -1;
    const LONG length = RawSeek(0, DOS_SEEK_END);
    if (length == -1 || RawSeek(here, DOS_SEEK_SET) == -1) return -1;
    return length - m_dataOffset;
}

UINT CTfxStdHdrFile::Read(void* buffer, UINT count) {
    return m_handleMode ? CTfxFile::Read(buffer, count) : CTfxStdioFile::Read(buffer, count);
}

BOOL CTfxStdHdrFile::Write(const void* buffer, UINT count) {
    const BOOL ok =
        m_handleMode ? CTfxFile::Write(buffer, count) : CTfxStdioFile::Write(buffer, count);
    // This flag is what makes Close rewrite the header with a new time.
    if (ok) m_written = TRUE;
    return ok;
}

BOOL CTfxStdHdrFile::LockRange(LONG offset, LONG length) {
    // Data offsets become file offsets: with data at 54, locking 10 bytes at 0 covers 54 to 63.
    // UnlockRange adds the same shift, so the same arguments release the range. Stream mode
    // answers FALSE.
    return m_handleMode ? CTfxFile::LockRange(offset + m_dataOffset, length) : FALSE;
}

BOOL CTfxStdHdrFile::UnlockRange(LONG offset, LONG length) {
    return m_handleMode ? CTfxFile::UnlockRange(offset + m_dataOffset, length) : FALSE;
}

BOOL CTfxStdHdrFile::Flush() {
    // Sends out data only; the header's time is renewed at Close.
    return m_handleMode ? CTfxFile::Flush() : CTfxStdioFile::Flush();
}
