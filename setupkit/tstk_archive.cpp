// The setup archive's format: the own header, reading and writing across volumes, member headers
// and skipping member data (see tstk_archive.h).
#include "setupkit/tstk_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "setupkit/crc16.h"
#include "setupkit/tstk_archive_internal.h"
#include "tfx/byte_order.h"
#include "tfx/tfx_error.h"

namespace {

constexpr DWORD kArchiveType = TFX_FILETYPE_SETUPARCHIVE;
constexpr DWORD kArchiveVersion = 0x00010000;
constexpr LPCSTR kCreator = "TOLVANE Setup Toolkit";
// The volume number takes 2 bytes, the first-header offset 4 and the flags 2. Positions in this
// class count from just behind these bytes, which is why the own header is reached with Seek(-8).
constexpr LONG kOwnHeader = 8;
// The name length sits at 19, directly before the name, and the member's CRC directly behind it,
// at 20 plus that length.
constexpr int kNameAt = 20;  // index of the name in the header bytes

}  // namespace

// The one operation record shared by all archive objects. Volume naming looks here for the
// operation's input archive.
TstkArchiveOperation& TstkOperation() {
    static TstkArchiveOperation operation;
    return operation;
}

// Measures by seeking to the end, then seeks back to where the handle stood, so a caller can ask
// in the middle of reading.
long long TstkHandleLength(int handle) {
    long here = 0, end = 0, back = 0;
    if (_dos_seek(handle, 0, DOS_SEEK_CUR, &here) != 0) return -1;
    if (_dos_seek(handle, 0, DOS_SEEK_END, &end) != 0) return -1;
    _dos_seek(handle, here, DOS_SEEK_SET, &back);
    return end;
}

CTstkArchive::CTstkArchive(LPCSTR path, TstkCallback callback, void* callbackData, BOOL splitMode)
    : CTfxStdHdrFile(kArchiveType, kArchiveVersion, kCreator, kOwnHeader, FALSE),
      m_callback(callback),
      m_callbackData(callbackData),
      m_archivePath(path ? path : ""),
      m_splitMode(splitMode) {
    MakeCrc16Table();
}

CTstkArchive::~CTstkArchive() {
    if (IsOpen()) Close();
}

std::string CTstkArchive::VolumeName(const std::string& path, WORD n) {
    // Room for the dot, the five digits of the largest WORD, 65535, and the terminator.
    char extension[8];
    std::snprintf(extension, sizeof extension, ".%03u", static_cast<unsigned>(n));
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t dot = path.rfind('.');
    // A dot counts only behind the last separator: "setup.stk" with n = 2 becomes "setup.002",
    // while "app.v1\setup" keeps its directory and becomes "app.v1\setup.002".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

BOOL CTstkArchive::Invalid(const std::string& path) {
    TfxError("TSTKT_ERRARCINVALID", path.c_str());
    return FALSE;
}

BOOL CTstkArchive::Open(LPCSTR path, WORD flags) {
    if (!CTfxStdHdrFile::Open(path, flags)) return FALSE;
    if (flags & TFX_OPEN_CREATE) {
        m_volume = 0;
        m_firstHeader = 0;
        m_volumeFlags = 0;
        return TRUE;
    }
    BYTE own[kOwnHeader];
    if (Seek(-kOwnHeader, DOS_SEEK_SET) == -1) {
        Close();
        return FALSE;
    }
    // The base class's Read is named on purpose. This class's own Read would answer a short file
    // by moving to a next volume, going by flags that still belong to the file opened before.
    const UINT got = CTfxStdHdrFile::Read(own, sizeof own);
    if (got != sizeof own || Seek(0, DOS_SEEK_SET) == -1) {
        // 0xFFFF is a failed read and is not reported as an invalid archive; a short count is.
        if (got != 0xFFFF) Invalid(GetPath());
        Close();
        return FALSE;
    }
    m_volume = static_cast<WORD>(TfxGetU16(own));
    m_firstHeader = TfxGetU32(own + 2);
    m_volumeFlags = static_cast<WORD>(TfxGetU16(own + 6));
    return TRUE;
}

DWORD CTstkArchive::Notify(DWORD event, DWORD parameter) {
    return m_callback ? m_callback(m_callbackData, event, parameter) : 1;
}

BOOL CTstkArchive::OpenNextVolume() {
    // Taken before the next Open, which overwrites m_volume with what the new file says.
    const WORD next = static_cast<WORD>(m_volume + 1);
    Close();
    // Volumes are named after the operation's input archive when there is one, since this object
    // may be another archive of the same operation.
    const CTstkArchive* named = TstkOperation().input ? TstkOperation().input : this;
    char path[kTstkPathBuffer] = {};
    lstrcpyn(path, VolumeName(named->m_archivePath, next).c_str(), sizeof path);
    if (!TstkNotifyPointer(*this, TSTK_ARC_NEXTVOLUME + next, path)) return FALSE;
    // The owner may have rewritten the buffer, so its end is terminated again before it is used as
    // a string.
    path[sizeof path - 1] = 0;
    if (!Open(path, 0x20)) return FALSE;
    // The owner may supply a different file: if volume 2 was asked for and the file says 3, it is
    // closed and refused, as the member data would not join up.
    if (m_volume != next) {
        Invalid(path);
        Close();
        return FALSE;
    }
    return TRUE;
}

UINT CTstkArchive::Read(void* buffer, UINT count) {
    auto* p = static_cast<BYTE*>(buffer);
    UINT total = 0;
    while (total < count) {
        // After a next volume was refused the archive stays closed, so this call ends short and
        // later ones answer 0.
        if (!IsOpen()) break;
        const UINT got = CTfxStdHdrFile::Read(p + total, count - total);
        if (got == 0xFFFF) return 0xFFFF;
        total += got;
        if (got > 0) continue;
        // A read of 0 bytes marks the end of this file. With 10 bytes asked for and 4 left here,
        // the loop takes 4, opens the next volume and takes the other 6; if that volume is
        // refused, the answer is 4.
        if (!(m_volumeFlags & TSTK_VOLUME_CONTINUE) || !OpenNextVolume()) break;
    }
    return total;
}

// Writes the same layout that Open reads. The position afterwards is at the first member byte, so
// a caller that wants to append must seek to the end.
BOOL CTstkArchive::WriteVolumeHeader() {
    BYTE own[kOwnHeader];
    TfxPutU16(own, m_volume);
    TfxPutU32(own + 2, m_firstHeader);
    TfxPutU16(own + 6, m_volumeFlags);
    return Seek(-kOwnHeader, DOS_SEEK_SET) != -1 && CTfxStdHdrFile::Write(own, sizeof own);
}

// Closes the current volume (it continues in the next) and opens the next one at the size the
// owner gives it.
BOOL CTstkArchive::StartVolume() {
    // Stays 0 when no volume is open yet, so the first write in split mode creates volume 0.
    WORD n = 0;
    if (IsOpen()) {
        // Only now is it known that more data follows, and m_firstHeader can no longer change, so
        // the own header is written at this point, before the file is closed.
        m_volumeFlags |= TSTK_VOLUME_CONTINUE;
        if (!WriteVolumeHeader() || Seek(0, DOS_SEEK_END) == -1) return FALSE;
        n = static_cast<WORD>(m_volume + 1);
        if (!Close()) return FALSE;
        m_inVolume = 0;
    }
    const CTstkArchive* named = TstkOperation().input ? TstkOperation().input : this;
    char path[kTstkPathBuffer] = {};
    lstrcpyn(path, VolumeName(named->m_archivePath, n).c_str(), sizeof path);
    TstkVolumeRequest request{kTstkSmallestVolume, path};
    const DWORD size = TstkNotifyPointer(*this, TSTK_ARC_NEWVOLUME + n, &request);
    // The owner stops with 0; a volume too small to hold its prefix and a piece is no answer.
    if (size < kTstkSmallestVolume) return FALSE;
    path[sizeof path - 1] = 0;
    if (!Open(path, 0x1012)) return FALSE;
    // These fields are set after Open because Open itself assigns all three.
    m_volume = n;
    m_firstHeader = kTstkNoHeader;
    m_volumeFlags = TSTK_VOLUME_SPLIT;
    // The capacity counts member bytes only: the smallest volume, 1086 bytes, holds 1024 of them
    // behind the 62-byte prefix.
    m_capacity = size - kTstkArchivePrefix;
    m_inVolume = 0;
    return TRUE;
}

BOOL CTstkArchive::Write(const void* buffer, UINT count) {
    if (!m_splitMode) return CTfxStdHdrFile::Write(buffer, count);
    const auto* p = static_cast<const BYTE*>(buffer);
    // Records where the first header of this volume begins. It runs just before bytes go out, so a
    // header that meets a full volume is credited to the next one, while a header cut by the
    // volume's end belongs to the volume holding its first byte.
    auto markHeader = [this] {
        if (!m_headerPending) return;
        if (m_firstHeader == kTstkNoHeader) m_firstHeader = m_inVolume;
        m_headerPending = FALSE;
    };
    DWORD rest = count;
    for (;;) {
        const DWORD room = IsOpen() ? m_capacity - m_inVolume : 0;
        // An exact fit ends the loop, so no new volume is requested until there is a byte to put
        // in it. With volumes of 1024 member bytes, 3000 bytes go out as 1024, 1024 and 952.
        if (rest <= room) break;
        if (room > 0) {
            markHeader();
            if (!CTfxStdHdrFile::Write(p, static_cast<UINT>(room))) return FALSE;
            m_inVolume += room;
            p += room;
            rest -= room;
        }
        if (!StartVolume()) return FALSE;
    }
    // Reached only for a count of 0, since the loop always leaves something over. It returns
    // before touching a file that may not be open yet.
    if (rest == 0) return TRUE;
    markHeader();
    m_inVolume += rest;
    return CTfxStdHdrFile::Write(p, static_cast<UINT>(rest));
}

BOOL CTstkArchive::SeekFirstHeader() {
    const LONG at = m_firstHeader == kTstkNoHeader
                        ? Seek(0, DOS_SEEK_END)
                        : Seek(static_cast<LONG>(m_firstHeader), DOS_SEEK_SET);
    return at != -1;
}

void CTstkArchive::SetField(int offset, DWORD value, int bytes) {
    if (bytes == 2)
        TfxPutU16(m_header + offset, value);
    else
        TfxPutU32(m_header + offset, value);
}

DWORD CTstkArchive::Field(int offset, int bytes) const {
    return bytes == 2 ? TfxGetU16(m_header + offset) : TfxGetU32(m_header + offset);
}

// The method's five characters fill bytes 0 to 4 of m_header, so the 4-byte fields follow at 5, 9
// and 13, the attribute at 17.
DWORD CTstkArchive::GetCompressedSize() const {
    return Field(5, 4);
}

DWORD CTstkArchive::GetUncompressedSize() const {
    return Field(9, 4);
}

DWORD CTstkArchive::GetMemberTime() const {
    return Field(13, 4);
}

BYTE CTstkArchive::GetMemberAttribute() const {
    return m_header[17];
}

BOOL CTstkArchive::ReadMemberHeader(WORD operation, BOOL* endReached) {
    *endReached = TRUE;
    BYTE size = 0;
    UINT got = Read(&size, 1);
    if (got == 0xFFFF) return FALSE;
    const std::string path = GetPath();
    if (got == 0) return Invalid(path);  // the end byte is missing
    if (size == 0) {
        *endReached = FALSE;
        return FALSE;
    }
    // The sum byte plus at most 255 header bytes, so any value of size fits.
    BYTE image[256];
    got = Read(image, static_cast<UINT>(size + 1));
    if (got == 0xFFFF) return FALSE;
    // 25 is a header with an empty name: 20 bytes before the name and 5 from the CRC on.
    if (got != size + 1u || size < 25) return Invalid(path);
    BYTE sum = 0;
    for (int i = 1; i <= size; ++i) sum = static_cast<BYTE>(sum + image[i]);
    const BYTE nameLength = image[1 + 19];
    // Indexes are one higher than in m_header because image[0] is the sum. The name must leave its
    // 5 trailing bytes inside the header: a size of 34 allows at most 9 characters.
    if (sum != image[0] || image[1 + 18] != 1 || nameLength > size - 25) return Invalid(path);
    m_headerSize = size;
    m_headerSum = image[0];
    std::memcpy(m_header, image + 1, size);
    m_memberName.assign(reinterpret_cast<const char*>(m_header + kNameAt), nameLength);
    m_crc = static_cast<WORD>(Field(kNameAt + nameLength, 2));
    // The member's fields are already set when the owner is asked. A refusal leaves *endReached
    // TRUE, so callers see it as a failure and not as the end byte.
    if (operation == TSTK_OP_SPLIT &&
        !TstkNotifyPointer(*this, TSTK_ARC_SPLITHEADER + m_volume, m_memberName.c_str()))
        return FALSE;
    *endReached = FALSE;
    return TRUE;
}

BOOL CTstkArchive::WriteMemberHeader(CTstkArchive& output) {
    const int nameLength = m_header[19];
    // The CRC has to be in place before the sum is formed, because the sum covers it.
    SetField(kNameAt + nameLength, m_crc, 2);
    BYTE sum = 0;
    for (int i = 0; i < m_headerSize; ++i) sum = static_cast<BYTE>(sum + m_header[i]);
    m_headerSum = sum;
    // The size byte, the sum byte and up to 255 header bytes.
    BYTE image[257];
    image[0] = m_headerSize;
    image[1] = m_headerSum;
    std::memcpy(image + 2, m_header, m_headerSize);
    // Tells output's Write that the next bytes begin a header. It is cleared afterwards as well,
    // because outside split mode Write never looks at it and it would stay set.
    output.m_headerPending = TRUE;
    const BOOL ok = output.Write(image, static_cast<UINT>(m_headerSize + 2));
    output.m_headerPending = FALSE;
    return ok;
}

BOOL CTstkArchive::SkipMemberData() {
    DWORD remaining = GetCompressedSize();
    bool crossed = false;
    for (;;) {
        const LONG here = GetPosition();
        const LONG length = GetLength();
        if (here < 0 || length < 0) return FALSE;
        const DWORD left = length > here ? static_cast<DWORD>(length - here) : 0;
        const bool continues = (m_volumeFlags & TSTK_VOLUME_CONTINUE) != 0;
        // A volume the member passes through whole has no header of its own.
        if (crossed && remaining >= left && m_firstHeader != kTstkNoHeader)
            return Invalid(GetPath());
        // Data ending exactly at the end of a continued volume still moves on, because the next
        // header begins in the following volume. With 1500 bytes remaining and 1024 left here, 476
        // are skipped in the next volume, whose first-header offset must then be 476.
        if (remaining < left || (remaining == left && !continues)) {
            if (Seek(static_cast<LONG>(remaining), DOS_SEEK_CUR) == -1) return FALSE;
            break;
        }
        if (!continues) return Invalid(GetPath());  // the data runs past the archive's end
        remaining -= left;
        if (!OpenNextVolume()) return FALSE;
        crossed = true;
    }
    if (!crossed) return TRUE;
    // The next header is the first one that begins in this volume; where none begins, only the
    // end byte may follow, in the last volume.
    const DWORD here = static_cast<DWORD>(GetPosition());
    if (m_firstHeader == kTstkNoHeader) {
        const LONG length = GetLength();
        if ((m_volumeFlags & TSTK_VOLUME_CONTINUE) || length < 0 ||
            static_cast<DWORD>(length) != here + 1)
            return Invalid(GetPath());
    } else if (here != m_firstHeader) {
        return Invalid(GetPath());
    }
    return TRUE;
}
