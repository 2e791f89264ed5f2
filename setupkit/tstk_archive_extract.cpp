// Extraction, the install side of the archive (see tstk_archive.h). A member's name is checked
// before its owner sees it, so that no archive can place a file outside the directory it is
// extracted into; the owner's own changes to the path stand. Each member is written to a unique
// work file beside its target, checked against its CRC, given its time and attributes and only
// then put in place of the target in one step: a failure leaves the target as it was and no work
// file behind.
#include <algorithm>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "setupkit/crc16.h"
#include "setupkit/lzh_codec.h"
#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_archive_internal.h"
#include "setupkit/tstk_install_file.h"
#include "tfx/tfx_error.h"

namespace {

constexpr UINT kPiece = 8192;

BYTE g_piece[kPiece];

}  // namespace

BOOL CTstkArchive::CheckMemberName() {
    if (TstkIsImageName(m_memberName, 255)) return TRUE;
    return Invalid(GetPath());
}

// Reads and drops count bytes of the archive (across volumes).
BOOL CTstkArchive::Discard(DWORD count) {
    while (count > 0) {
        const UINT piece = static_cast<UINT>(std::min<DWORD>(count, kPiece));
        const UINT got = Read(g_piece, piece);
        if (got == 0xFFFF) return FALSE;
        if (got != piece) return Invalid(GetPath());
        count -= piece;
    }
    return TRUE;
}

// Decodes or copies the member's data into the work file output, checking the CRC, and leaves
// the archive exactly at the member's end.
BOOL CTstkArchive::ExtractData(const std::string& output, BOOL stored) {
    // Extension headers (another writer's) are skipped; each counts in the compressed size.
    DWORD compressed = GetCompressedSize();
    for (DWORD next = Field(m_headerSize - 2, 2); next != 0;) {
        if (next < 3 || next > compressed) return Invalid(GetPath());
        compressed -= next;
        BYTE extension[0x10000];
        const UINT got = Read(extension, static_cast<UINT>(next));
        if (got == 0xFFFF) return FALSE;
        if (got != next) return Invalid(GetPath());
        next = extension[next - 2] | (static_cast<DWORD>(extension[next - 1]) << 8);
    }
    if (stored && compressed != GetUncompressedSize()) return Invalid(GetPath());

    CTfxFile out;
    if (!out.Open(output.c_str(), 0x0012)) return FALSE;
    if (!stored) LzhDecodeStart(*this, compressed);
    WORD crc = 0;
    for (DWORD rest = GetUncompressedSize(); rest > 0;) {
        const UINT piece = static_cast<UINT>(std::min<DWORD>(rest, kPiece));
        if (stored) {
            const UINT got = Read(g_piece, piece);
            if (got == 0xFFFF) return FALSE;
            if (got != piece) return Invalid(GetPath());
        } else if (!LzhDecode(piece, g_piece)) {
            if (!LzhDecodeReadFailed()) Invalid(GetPath());
            return FALSE;
        }
        if (!out.Write(g_piece, piece)) return FALSE;
        crc = UpdateCrc16(crc, g_piece, piece);
        m_runningCount += piece;
        if (!Notify(TSTK_ARC_PROGRESS + TSTK_OP_EXTRACT, m_runningCount)) return FALSE;
        rest -= piece;
    }
    if (!out.Close()) return FALSE;
    if (crc != m_crc) return Invalid(GetPath());
    // The decoder reads no further than it needs; the next member begins after all of this one.
    return stored || Discard(LzhDecodeRemaining());
}

BOOL CTstkArchive::SkipMember() {
    if (!SkipMemberData()) return FALSE;
    m_runningCount += GetUncompressedSize();
    if (!Notify(TSTK_ARC_PROGRESS + TSTK_OP_EXTRACT, m_runningCount)) return FALSE;
    return Notify(TSTK_ARC_MEMBERDONE, 0) ? TRUE : FALSE;
}

BOOL CTstkArchive::ExtractMember() {
    if (!CheckMemberName()) return FALSE;
    const std::string method = GetMethod();
    if (method != "-lh0-" && method != "-lh4-" && method != "-lh5-") return Invalid(GetPath());

    char path[kTstkPathBuffer] = {};
    const std::string placed = TstkJoinPath(m_baseDirectory, m_memberName);
    if (placed.size() >= sizeof path) {
        TfxError("ERR_TFXFILEBADPATH", placed.c_str());
        return FALSE;
    }
    lstrcpyn(path, placed.c_str(), sizeof path);
    TstkFileRecord record;
    record.attribute = GetMemberAttribute();
    record.time = GetMemberTime();
    record.size = GetUncompressedSize();
    record.path = path;

    // The owner decides; when the output cannot be made, it is asked once more (it may place the
    // file elsewhere).
    std::string work;
    std::string target;
    for (DWORD retry = 0;; ++retry) {
        const DWORD answer = TstkNotifyPointer(*this, TSTK_ARC_MEMBER + retry, &record);
        if (answer == TSTK_MEMBER_SKIP) return SkipMember();
        if (answer != TSTK_MEMBER_EXTRACT) return FALSE;  // 0 stops, and so does anything unknown
        path[sizeof path - 1] = 0;
        target = path;
        if (TstkMakeWorkFile(target, &work)) break;
        if (retry == 1) return FALSE;
    }

    if (!ExtractData(work, method == "-lh0-")) {
        _dos_unlink(work.c_str());
        return FALSE;
    }
    if (!TstkPutInPlace(work, target, record.time, record.attribute)) return FALSE;
    return Notify(TSTK_ARC_MEMBERDONE, 0) ? TRUE : FALSE;
}

BOOL CTstkArchive::ExtractTo(LPCSTR directory) {
    m_baseDirectory = directory ? directory : "";
    return RunOperation(nullptr, TSTK_OP_EXTRACT);
}
