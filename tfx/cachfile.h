// CTfxCachedFile: a binary file read and written through caches of fixed-size blocks. The file
// is divided by offset into regions, each with a small least-recently-used cache of its own, so
// that the areas of a word index (header, data, word heap, entry table) or of a compact index do
// not push each other's blocks out. Offsets beyond the last region go straight to the file. It
// raises no Tfx errors: it keeps a status that the caller turns into its own result, and only
// construction clears it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

class CTfxCachedFile {
public:
    // Status values.
    static constexpr WORD kStatusNone = 0;
    static constexpr WORD kStatusOpen = 1;     // the file could not be opened or created
    static constexpr WORD kStatusRead = 2;     // a read failed
    static constexpr WORD kStatusWrite = 3;    // a write failed
    static constexpr WORD kStatusPastEnd = 4;  // a read went past the end of the file
    static constexpr WORD kStatusSeek = 5;     // a seek failed
    static constexpr WORD kStatusMemory = 6;   // out of memory

    // Open modes.
    static constexpr WORD kModeReadWrite =
        1;                                  // read and write, exclusive (else read, writers denied)
    static constexpr WORD kModeCreate = 2;  // create or truncate, read and write
    static constexpr WORD kModeKeepCache = 4;  // the same path again keeps regions and blocks

    static constexpr DWORD kRestOfFile = 0xFFFFFFFF;  // a region end that covers the rest

    CTfxCachedFile();
    ~CTfxCachedFile();
    CTfxCachedFile(const CTfxCachedFile&) = delete;
    CTfxCachedFile& operator=(const CTfxCachedFile&) = delete;

    // Closes (and flushes) any open file first, giving 0 when that fails. With kModeKeepCache
    // and the previous path (compared without case) the regions and blocks stay and *sameFile
    // (when given) becomes 4; otherwise they are dropped and blockSize is taken. The position
    // becomes 0. A failed open sets status 1 and gives 0.
    BOOL Open(LPCSTR path, WORD mode, DWORD blockSize, WORD* sameFile);
    // Open, then for reading (mode 0) a region of 1 block ending at base and one of blockCount
    // blocks ending at end; the position becomes base.
    BOOL OpenAt(LPCSTR path, DWORD blockSize, DWORD blockCount, DWORD base, DWORD end, WORD mode);
    // A region of blockCount blocks ending before end, inserted before the first region whose end
    // is greater. Status 6 and 0 when memory runs out.
    BOOL AddRegion(DWORD end, DWORD blockCount);

    // Positions relative to the base start at offset; the position moves there.
    void SetBase(DWORD offset) { m_base = m_position = offset; }
    void Seek(DWORD offset) { m_position = offset; }
    void SeekFromBase(DWORD offset) { m_position = m_base + offset; }
    DWORD GetPosition() const { return m_position; }
    DWORD GetBase() const { return m_base; }

    // 1 on success, 0 with the status set; the position advances by what was transferred.
    BOOL Read(void* buffer, DWORD length);
    // A read that fails only by running past the end of the file counts as a success (the
    // status keeps its old value); the position tells how much was read.
    BOOL ReadPartial(void* buffer, DWORD length);
    BOOL Write(const void* buffer, DWORD length);
    // Writes every dirty block back.
    BOOL Flush();
    // Flushes, closes the handle (even when the flush failed) and gives the flush's result.
    BOOL Close();

    int GetHandle() const { return m_handle; }
    WORD GetStatus() const { return m_status; }
    BOOL IsOpen() const { return m_handle != -1; }
    const std::string& GetPath() const { return m_path; }

private:
    struct Slot {
        DWORD block = 0;
        DWORD lastUse = 0;  // 0: never used
        BOOL dirty = FALSE;
        DWORD valid = 0;
        std::vector<BYTE> buffer;
    };
    struct Region {
        DWORD end = 0;
        DWORD start = 0;  // the previous region's end
        std::vector<Slot> slots;
        DWORD useCounter = 0;
    };

    Region* Locate(DWORD position);
    Slot* GetBlock(Region& region, DWORD block);
    BOOL WriteBack(const Region& region, Slot& slot);
    BOOL DirectRead(BYTE* buffer, DWORD length);
    BOOL DirectWrite(const BYTE* buffer, DWORD length);
    void DropCache();
    BOOL Fail(WORD status) {
        m_status = status;
        return FALSE;
    }

    int m_handle = -1;
    DWORD m_position = 0;
    WORD m_status = kStatusNone;
    DWORD m_blockSize = 512;
    std::vector<Region> m_regions;  // sorted by end
    std::string m_path;
    DWORD m_base = 0;
};
