// The setup layout's file format: writing it, reading it back with every count, offset and name
// checked against the file, and enumerating its entries (see tstk_layout.h).
#include "setupkit/tstk_layout.h"

#include <cstring>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "setupkit/tstk_archive_internal.h"
#include "setupkit/tstk_progress_dlg.h"
#include "tfx/byte_order.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

namespace {

// Writes and reads the layout file and hands its entries to a client callback. Entries gather in
// m_entries, with m_names beside it to refuse duplicate names. Before WriteFile, AssignNameOffsets
// must run, because the offsets are written as they stand. ReadFile fills the same members from
// disk, and GetInPlaceFlag and Enumerate call it on first use, when m_loaded is not yet set.
constexpr DWORD kLayoutType = TFX_FILETYPE_SETUPLAYOUT;
constexpr DWORD kLayoutVersion = 0x00010000;
constexpr LPCSTR kCreator = "TOLVANE Setup Toolkit";
// One attribute byte, one unused byte, four 32-bit values, a 16-bit volume and two more 32-bit
// values: 1 + 1 + 16 + 2 + 8 = 28.
constexpr DWORD kEntrySize = 28;
constexpr DWORD kCountsSize = 6;  // flags and count, before the entries

}  // namespace

CTstkLayout::CTstkLayout(LPCSTR directory)
    : CTfxStdHdrFile(kLayoutType, kLayoutVersion, kCreator, 0, FALSE),
      m_layoutPath(TstkJoinPath(directory ? directory : "", "setup.lyt")),
      m_directory(directory ? directory : "") {
    std::string probe;
    const std::string system = TfxGetSystemDir();
    // Being unable to make the probe file is an answer, not a failure, so the raised error is
    // cleared again. A probe that was made but cannot be deleted is reported, and the directory
    // still counts as writable.
    if (!TfxCreateUniqueFile("SWT", system.c_str(), &probe)) {
        m_systemReadOnly = TRUE;
        TfxClearError();
    } else if (unsigned err = _dos_unlink(probe.c_str())) {
        TfxReportDosError(err, probe.c_str(), nullptr, nullptr, nullptr);
    }
}

CTstkLayout::~CTstkLayout() {
    if (GetHandle() != -1) Close();
}

BOOL CTstkLayout::Invalid() {
    TfxError("TSTKT_ERRLYTINVALID", m_layoutPath.c_str());
    return FALSE;
}

// With no callback the answer is 1, which lets every step go on and, in EnterFile, becomes the
// destination code.
DWORD CTstkLayout::NotifyClient(DWORD event, DWORD parameter) {
    return m_callback ? m_callback(m_callbackData, event, parameter) : 1;
}

DWORD CTstkLayout::NotifyClientPointer(DWORD event, const void* pointer) {
    LParamOf token(pointer);
    return NotifyClient(event, static_cast<DWORD>(static_cast<LPARAM>(token)));
}

// The pointer leads into m_entries, so it holds only until the vector next changes.
const TstkLayoutEntry* CTstkLayout::FindEntry(const std::string& name) const {
    for (const TstkLayoutEntry& entry : m_entries)
        if (AnsiEqualNoCase(entry.name, name)) return &entry;
    return nullptr;
}

// The name set is asked first, so a refused entry never reaches m_entries. On a clash it gives
// back the file that took the name earlier, and the message can show both.
BOOL CTstkLayout::AddEntry(TstkLayoutEntry entry, const std::string& file) {
    std::string other;
    if (!m_names.Insert(entry.name, file, &other)) {
        TfxError("TSTKT_ERRDUPLICATENAME", other.c_str(), file.c_str(), entry.name.c_str());
        return FALSE;
    }
    m_entries.push_back(std::move(entry));
    return TRUE;
}

BOOL CTstkLayout::Progress() {
    return NotifyClient(TSTK_LYT_PROGRESS, m_progress.GetAbsolutePosition()) ? TRUE : FALSE;
}

// Offsets count from the flags word. Each record takes the name plus 3 bytes: two for the length,
// one for the final zero. With two entries, the first named a.exe, the first offset is 6 + 2 * 28
// = 62 and the second 62 + 5 + 3 = 70.
BOOL CTstkLayout::AssignNameOffsets(BOOL withProgress) {
    DWORD offset = kCountsSize + kEntrySize * static_cast<DWORD>(m_entries.size());
    for (TstkLayoutEntry& entry : m_entries) {
        entry.nameOffset = offset;
        offset += static_cast<DWORD>(entry.name.size()) + 3;
        if (withProgress) {
            m_progress.Advance(kEntrySize);
            if (!Progress()) return FALSE;
        }
    }
    if (withProgress) m_progress.NextStep();
    return TRUE;
}

// Names follow the entries in the same order and without gaps, which is what the assigned offsets
// rely on. With progress, the entries and the names are a step each, advancing 28 per entry. The
// file is closed even after a failure or a stop by the client.
BOOL CTstkLayout::WriteFile(LPCSTR path, BOOL withProgress) {
    if (!Open(path, 0x1012)) return FALSE;
    BOOL ok = TRUE;
    BYTE counts[kCountsSize];
    TfxPutU16(counts, m_layoutFlags);
    TfxPutU32(counts + 2, static_cast<DWORD>(m_entries.size()));
    ok = Write(counts, sizeof counts);
    for (const TstkLayoutEntry& e : m_entries) {
        if (!ok) break;
        // Zeroed first, so that byte 1, which no field fills, is written as 0.
        BYTE image[kEntrySize] = {};
        image[0] = e.attribute;
        TfxPutU32(image + 2, e.time);
        TfxPutU32(image + 6, e.size);
        TfxPutU32(image + 10, e.versionHigh);
        TfxPutU32(image + 14, e.versionLow);
        TfxPutU16(image + 18, e.volume);
        TfxPutU32(image + 20, e.destination);
        TfxPutU32(image + 24, e.nameOffset);
        ok = Write(image, sizeof image);
        if (ok && withProgress) {
            m_progress.Advance(kEntrySize);
            ok = Progress();
        }
    }
    if (ok && withProgress) m_progress.NextStep();
    for (const TstkLayoutEntry& e : m_entries) {
        if (!ok) break;
        BYTE length[2];
        TfxPutU16(length, static_cast<DWORD>(e.name.size() + 1));
        ok = Write(length, sizeof length) &&
             Write(e.name.c_str(), static_cast<UINT>(e.name.size() + 1));
        if (ok && withProgress) {
            m_progress.Advance(kEntrySize);
            ok = Progress();
        }
    }
    if (ok && withProgress) m_progress.NextStep();
    if (!Close()) ok = FALSE;
    return ok;
}

// The content is read into memory whole and then parsed; m_loaded is set only once every entry has
// passed its checks.
BOOL CTstkLayout::ReadFile() {
    m_entries.clear();
    m_names.Clear();
    m_operationTotal = 0;
    if (!Open(m_layoutPath.c_str(), 0x20)) return FALSE;
    const LONG length = GetLength();
    std::vector<BYTE> data(length > 0 ? static_cast<std::size_t>(length) : 0);
    bool ok = length >= 0;
    for (std::size_t at = 0; ok && at < data.size();) {
        const UINT piece = static_cast<UINT>(std::min<std::size_t>(data.size() - at, 16384));
        const UINT got = Read(data.data() + at, piece);
        // 0xFFFF is a failed read and returns at once. A read of 0 bytes before the expected end
        // means a short file, which is reported as invalid below.
        if (got == 0xFFFF) {
            Close();
            return FALSE;
        }
        if (got == 0) ok = false;
        at += got;
    }
    Close();
    const std::size_t size = data.size();
    if (!ok || size < kCountsSize) return Invalid();
    const WORD flags = static_cast<WORD>(TfxGetU16(data.data()));
    const DWORD count = TfxGetU32(data.data() + 2);
    // The product is formed in 64 bits: a count of 0x40000000 times 28 would wrap to 0 in 32 bits
    // and pass.
    if (kCountsSize + static_cast<unsigned long long>(count) * kEntrySize > size) return Invalid();
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* image = data.data() + kCountsSize + static_cast<std::size_t>(i) * kEntrySize;
        TstkLayoutEntry e;
        e.attribute = image[0];
        e.time = TfxGetU32(image + 2);
        e.size = TfxGetU32(image + 6);
        e.versionHigh = TfxGetU32(image + 10);
        e.versionLow = TfxGetU32(image + 14);
        e.volume = static_cast<WORD>(TfxGetU16(image + 18));
        e.destination = TfxGetU32(image + 20);
        e.nameOffset = TfxGetU32(image + 24);
        // The name record: its length counts the zero that ends the name, and it lies inside
        // the file after the entries.
        const unsigned long long at = e.nameOffset;
        if (at < kCountsSize + static_cast<unsigned long long>(count) * kEntrySize || at + 2 > size)
            return Invalid();
        const DWORD nameLength = TfxGetU16(data.data() + at);
        // A length of 1 would be the zero alone, an empty name.
        if (nameLength < 2 || at + 2 + nameLength > size) return Invalid();
        const char* name = reinterpret_cast<const char*>(data.data() + at + 2);
        if (name[nameLength - 1] != 0) return Invalid();
        e.name.assign(name, nameLength - 1);
        if (!TstkIsImageName(e.name) || !m_names.Insert(e.name, e.name, nullptr)) return Invalid();
        m_operationTotal += e.size;
        m_entries.push_back(std::move(e));
    }
    m_layoutFlags = flags;
    m_loaded = TRUE;
    return TRUE;
}

// The result is written only on success.
BOOL CTstkLayout::GetInPlaceFlag(BOOL* result) {
    if (!m_loaded && !ReadFile()) return FALSE;
    *result = (m_layoutFlags & TSTK_LAYOUT_INPLACE) ? TRUE : FALSE;
    return TRUE;
}

BOOL CTstkLayout::Enumerate(TstkCallback callback, void* data) {
    m_callback = callback;
    m_callbackData = data;
    if (!m_loaded && !ReadFile()) return FALSE;
    if (!NotifyClient(TSTK_LYT_ENUMSTART, 1)) return FALSE;
    for (const TstkLayoutEntry& e : m_entries) {
        char path[kTstkPathBuffer] = {};
        // The client gets a copy of the name in a local buffer, so the record and its path are
        // good only during the callback.
        lstrcpyn(path, e.name.c_str(), sizeof path);
        TstkFileRecord record;
        record.attribute = e.attribute;
        record.time = e.time;
        record.size = e.size;
        record.path = path;
        record.destination = e.destination;
        record.versionHigh = e.versionHigh;
        record.versionLow = e.versionLow;
        if (!NotifyClientPointer(TSTK_LYT_ENTRY, &record)) return FALSE;
    }
    return TRUE;
}
