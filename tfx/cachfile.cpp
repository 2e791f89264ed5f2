// The cached file (see cachfile.h). Each region's block set is searched for the block; a miss
// takes the first slot never used, else the least recently used one, writing it back first when
// it is dirty. A block shared by two regions is cached by each, and each reads and writes only
// its own part of it. Block buffers are allocated on first use, so a large setting costs memory
// only as far as it is used.
#include "tfx/cachfile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"

// Moves bytes between the caller and a DOS file handle at a 32-bit position. Read and Write loop
// over pieces: Locate picks the region, GetBlock supplies the slot holding the block, and the
// piece is copied to or from it; once no region covers the position, the remainder goes through
// DirectRead or DirectWrite. Written blocks stay dirty in memory until their slot is reused or
// Flush runs, which Close does before giving up the handle. Failures pass through Fail, which
// records the status that callers inspect.
CTfxCachedFile::CTfxCachedFile() = default;

CTfxCachedFile::~CTfxCachedFile() {
    // The flush result is lost here, so a caller that must know whether its data arrived calls
    // Close itself.
    if (m_handle != -1) Close();
}

// Discards dirty blocks without writing them; Open gets here only after Close has flushed the
// previous file.
void CTfxCachedFile::DropCache() {
    m_regions.clear();
    m_regions.shrink_to_fit();
}

BOOL CTfxCachedFile::Open(LPCSTR path, WORD mode, DWORD blockSize, WORD* sameFile) {
    if (m_handle != -1 && !Close()) return FALSE;
    // Decided before m_path is replaced below, since it compares the new path with the previous
    // one.
    const bool keep =
        (mode & kModeKeepCache) && path && !m_path.empty() && AnsiEqualNoCase(m_path, path);
    int handle = -1;
    // Nonzero from the start, so a null path fails as an open error without touching the file
    // system.
    unsigned err = 2;
    if (path) {
        if (mode & kModeCreate)
            err = _dos_creat(path, _A_NORMAL, &handle);
        else if (mode & kModeReadWrite)
            err = _dos_open(path, _O_RDWR | SH_DENYRW, &handle);
        else
            err = _dos_open(path, _O_RDONLY | SH_DENYWR, &handle);
    }
    if (err != 0) return Fail(kStatusOpen);
    m_handle = handle;
    if (keep) {
        if (sameFile) *sameFile = 4;
    } else {
        DropCache();
        m_blockSize = blockSize ? blockSize : 512;
        m_path = path;
    }
    m_position = 0;
    m_base = 0;
    return TRUE;
}

BOOL CTfxCachedFile::OpenAt(LPCSTR path, DWORD blockSize, DWORD blockCount, DWORD base, DWORD end,
                            WORD mode) {
    if (!Open(path, mode, blockSize, nullptr)) return FALSE;
    // Mode 0 never keeps the cache, so Open has just emptied the region list and these two are its
    // only entries.
    if (mode == 0 && (!AddRegion(base, 1) || !AddRegion(end, blockCount))) return FALSE;
    m_base = base;
    m_position = base;
    return TRUE;
}

BOOL CTfxCachedFile::AddRegion(DWORD end, DWORD blockCount) {
    try {
        Region region;
        region.end = end;
        // At least one slot, because GetBlock relies on finding a victim.
        region.slots.resize(blockCount ? blockCount : 1);
        // Keeps the list sorted by end. With ends 100 and 500, adding 300 places it between them:
        // it starts at 100, and the region ending at 500 now starts at 300.
        auto at = std::find_if(m_regions.begin(), m_regions.end(),
                               [end](const Region& r) { return r.end > end; });
        at = m_regions.insert(at, std::move(region));
        // The new region's start, and that of the one after it, follow from their neighbours.
        for (size_t i = static_cast<size_t>(at - m_regions.begin()); i < m_regions.size(); ++i)
            m_regions[i].start = i == 0 ? 0 : m_regions[i - 1].end;
    } catch (const std::bad_alloc&) {
        return Fail(kStatusMemory);
    }
    return TRUE;
}

CTfxCachedFile::Region* CTfxCachedFile::Locate(DWORD position) {
    // The ends are sorted, so the first one above the position belongs to the region containing
    // it; an end is itself outside its region.
    for (Region& r : m_regions)
        if (r.end > position) return &r;
    return nullptr;
}

BOOL CTfxCachedFile::WriteBack(const Region& region, Slot& slot) {
    const unsigned long long blockStart = static_cast<unsigned long long>(slot.block) * m_blockSize;
    // Trims the block to the region's own bytes, so a neighbour's newer data in the same block is
    // not overwritten. With 512-byte blocks and a region ending at 700, block 1 is written as 512
    // to 700 here, and from 700 on by the next region.
    const unsigned long long from = std::max<unsigned long long>(blockStart, region.start);
    const unsigned long long to = std::min<unsigned long long>(blockStart + slot.valid, region.end);
    if (to > from) {
        long where = 0;
        if (_dos_seek(m_handle, static_cast<long>(from), DOS_SEEK_SET, &where) != 0)
            return Fail(kStatusSeek);
        unsigned written = 0;
        const unsigned n = static_cast<unsigned>(to - from);
        if (_dos_write(m_handle, slot.buffer.data() + (from - blockStart), n, &written) != 0 ||
            written != n)
            return Fail(kStatusWrite);
    }
    // Reached only when the write succeeded or nothing fell inside the region; after a failure the
    // slot stays dirty and a later flush tries again.
    slot.dirty = FALSE;
    return TRUE;
}

CTfxCachedFile::Slot* CTfxCachedFile::GetBlock(Region& region, DWORD block) {
    Slot* victim = nullptr;
    for (Slot& s : region.slots) {
        if (s.lastUse != 0 && s.block == block) {
            s.lastUse = ++region.useCounter;
            return &s;
        }
        // A victim with lastUse 0 is never replaced, so the first unused slot wins. Uses of 5, 3,
        // 0, 0 select the third slot; 5, 3, 9 select the second, the oldest.
        if (!victim || (victim->lastUse != 0 && s.lastUse < victim->lastUse)) victim = &s;
    }
    // Must come before the buffer is cleared, which would destroy the unsaved bytes. If it fails,
    // the old block stays cached and dirty.
    if (victim->lastUse != 0 && victim->dirty && !WriteBack(region, *victim)) return nullptr;
    try {
        // Zeroes the whole block, so bytes beyond what the read delivers are 0 if a later write
        // skips over them.
        victim->buffer.assign(m_blockSize, 0);
    } catch (const std::bad_alloc&) {
        victim->lastUse = 0;
        Fail(kStatusMemory);
        return nullptr;
    }
    victim->lastUse = 0;  // not holding anything until the read succeeds
    long where = 0;
    const unsigned long long offset = static_cast<unsigned long long>(block) * m_blockSize;
    if (_dos_seek(m_handle, static_cast<long>(offset), DOS_SEEK_SET, &where) != 0) {
        Fail(kStatusSeek);
        return nullptr;
    }
    unsigned got = 0;
    if (_dos_read(m_handle, victim->buffer.data(), m_blockSize, &got) != 0) {
        Fail(kStatusRead);
        return nullptr;
    }
    victim->block = block;
    // A short or empty read is no error here: valid records how much the file had, which lets
    // Write extend the file while Read detects its end.
    victim->valid = got;
    victim->dirty = FALSE;
    victim->lastUse = ++region.useCounter;
    return victim;
}

BOOL CTfxCachedFile::DirectRead(BYTE* buffer, DWORD length) {
    long where = 0;
    if (_dos_seek(m_handle, static_cast<long>(m_position), DOS_SEEK_SET, &where) != 0)
        return Fail(kStatusSeek);
    unsigned got = 0;
    if (_dos_read(m_handle, buffer, length, &got) != 0) return Fail(kStatusRead);
    // Advances even on a short read, so ReadPartial's caller can tell from the position how much
    // arrived.
    m_position += got;
    return got == length ? TRUE : Fail(kStatusPastEnd);
}

BOOL CTfxCachedFile::DirectWrite(const BYTE* buffer, DWORD length) {
    long where = 0;
    if (_dos_seek(m_handle, static_cast<long>(m_position), DOS_SEEK_SET, &where) != 0)
        return Fail(kStatusSeek);
    unsigned written = 0;
    if (_dos_write(m_handle, buffer, length, &written) != 0) return Fail(kStatusWrite);
    m_position += written;
    return written == length ? TRUE : Fail(kStatusWrite);
}

BOOL CTfxCachedFile::Read(void* buffer, DWORD length) {
    if (m_handle == -1) return Fail(kStatusRead);
    // Summed in 64 bits, so the check itself cannot wrap; past it, the position stays within 32
    // bits throughout the loop.
    if (static_cast<unsigned long long>(m_position) + length > 0xFFFFFFFFull)
        return Fail(kStatusPastEnd);
    BYTE* out = static_cast<BYTE*>(buffer);
    while (length > 0) {
        Region* region = Locate(m_position);
        if (!region) break;
        Slot* slot = GetBlock(*region, m_position / m_blockSize);
        if (!slot) return FALSE;
        const DWORD offset = m_position % m_blockSize;
        // Earlier pieces have already been copied and the position moved past them when the end is
        // met.
        if (offset >= slot->valid) return Fail(kStatusPastEnd);
        // The piece stops at the request, the valid bytes or the region's end, whichever is
        // nearest. Reading 600 bytes at 1000 with 512-byte blocks and a region ending at 1200
        // takes 24 bytes, then 176, then moves to the next region.
        const DWORD n = std::min({length, slot->valid - offset, region->end - m_position});
        std::memcpy(out, slot->buffer.data() + offset, n);
        out += n;
        length -= n;
        m_position += n;
    }
    return length > 0 ? DirectRead(out, length) : TRUE;
}

BOOL CTfxCachedFile::ReadPartial(void* buffer, DWORD length) {
    // Saved because Read overwrites the status on reaching the end, and an older status must
    // survive that.
    const WORD before = m_status;
    if (Read(buffer, length)) return TRUE;
    if (m_status != kStatusPastEnd) return FALSE;
    m_status = before;
    return TRUE;
}

BOOL CTfxCachedFile::Write(const void* buffer, DWORD length) {
    if (m_handle == -1) return Fail(kStatusWrite);
    if (static_cast<unsigned long long>(m_position) + length > 0xFFFFFFFFull)
        return Fail(kStatusWrite);
    const BYTE* in = static_cast<const BYTE*>(buffer);
    while (length > 0) {
        Region* region = Locate(m_position);
        if (!region) break;
        Slot* slot = GetBlock(*region, m_position / m_blockSize);
        if (!slot) return FALSE;
        const DWORD offset = m_position % m_blockSize;
        // Bounded by the block size rather than by valid, so a write may go past the current end
        // of the file.
        const DWORD n = std::min({length, m_blockSize - offset, region->end - m_position});
        std::memcpy(slot->buffer.data() + offset, in, n);
        // Grows but never shrinks. With 100 valid bytes, writing 10 at offset 200 makes it 210,
        // and the gap from 100 to 199 is written back as zeros.
        slot->valid = std::max(slot->valid, offset + n);
        slot->dirty = TRUE;
        in += n;
        length -= n;
        m_position += n;
    }
    return length > 0 ? DirectWrite(in, length) : TRUE;
}

// Stops at the first failure, leaving the blocks not yet written dirty.
BOOL CTfxCachedFile::Flush() {
    if (m_handle == -1) return TRUE;
    for (Region& r : m_regions)
        for (Slot& s : r.slots)
            if (s.lastUse != 0 && s.dirty && !WriteBack(r, s)) return FALSE;
    return TRUE;
}

BOOL CTfxCachedFile::Close() {
    if (m_handle == -1) return TRUE;
    // Needs the handle still open. The regions outlive the close, which is what lets a later Open
    // with kModeKeepCache reuse them.
    const BOOL flushed = Flush();
    _dos_close(m_handle);
    m_handle = -1;
    return flushed;
}
