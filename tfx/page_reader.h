// The page reader: reads an index file through QVLIB400's file layer in 512-byte pages, keeping
// the most recently used pages in memory and, when asked for, pages pushed out of memory in a
// temporary file of page slots (page number modulo the slot count), so that walking a large
// index does not read the same pages again and again. It reads the .cdx files of the index
// interface (header and directory at open, with the cache sizes of qvviewer.ini's "IndexServer"
// section) and the prefix tree of a compact word index (cache sizes from the caller, no
// header), and searches a prefix tree (prefix_tree.h) for a word.
//
// Every offset and length read from the file is checked against the file's length before it is
// used; a tree is walked only forward (a child lies after its node), so a damaged file gives
// "Invalid index file" and never a read outside a buffer or an endless walk.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wintypes.h"

// Results (the index interface's last-error codes).
constexpr WORD TFX_PAGE_OK = 0;
constexpr WORD TFX_PAGE_CANTOPEN = 2;  // "Can't open index file"
constexpr WORD TFX_PAGE_INTERNAL = 9;  // out of memory, or no such index
constexpr WORD TFX_PAGE_INVALID = 16;  // "Invalid index file"
constexpr WORD TFX_PAGE_VERSION = 17;  // "Incompatible index file version"

// The 20-byte directory slot of one index of a .cdx file.
struct TfxCdxSlot {
    DWORD properties = 0;  // offset of the property block
    DWORD topCount = 0;    // number of top-level entries
    DWORD topTable = 0;    // offset of the top-level entry table
    DWORD topFirst = 0;    // offset of the first top-level entry
    DWORD topTree = 0;     // offset of the top level's prefix-tree root, 0 when none
};

class CTfxPageReader {
public:
    static constexpr DWORD kPageSize = 512;
    static constexpr WORD kDefaultInternalPages = 16;

    CTfxPageReader() = default;
    ~CTfxPageReader();
    CTfxPageReader(const CTfxPageReader&) = delete;
    CTfxPageReader& operator=(const CTfxPageReader&) = delete;

    // Opens a .cdx file: the cache sizes (ExternalCache, default 0, and InternalCache, default
    // 16, of section "IndexServer" in qvviewer.ini; negative values count as 0, an internal count
    // below 1 as 1, and 65536 or more keeps the default), the header (type 0x43445820, version
    // with its upper 16 bits 0) and the directory.
    WORD OpenIndexFile(LPCSTR path);
    // Opens a file for its prefix tree alone, with the given page counts (at least one page in
    // memory).
    WORD OpenTree(LPCSTR path, WORD memoryPages, WORD tempPages);
    // Closes the file; the temporary file is closed and deleted.
    void Close();
    BOOL IsOpen() const { return m_handle != -1; }

    DWORD GetLength() const { return m_length; }
    // Copies length bytes at offset: 0, or 16 when the range is not inside the file.
    WORD Read(DWORD offset, void* buffer, DWORD length);
    // Reads a little-endian u32 / u16 at offset.
    WORD ReadU32(DWORD offset, DWORD* value);
    WORD ReadU16(DWORD offset, WORD* value);

    // The value of the greatest key of the tree at root not above word (a key equal to the word
    // without A-Z case answers at once); 0 when there is none or root is 0.
    WORD FindInTree(DWORD root, std::string_view word, DWORD* value);

    // The directory of a .cdx file.
    DWORD GetIndexCount() const { return static_cast<DWORD>(m_indexes.size()); }
    DWORD GetVersion() const { return m_version; }
    // Index n's name and slot: 0, or 9 when there is no such index.
    WORD GetIndex(DWORD n, std::string* name, TfxCdxSlot* slot) const;
    // The index of that name (same length, A-Z case ignored): 0, or 9.
    WORD FindIndex(std::string_view name, DWORD* n, TfxCdxSlot* slot) const;

private:
    struct Page {
        DWORD offset = 0;
        std::vector<BYTE> data;
    };
    struct Index {
        std::string name;
        TfxCdxSlot slot;
    };

    WORD OpenFile(LPCSTR path, WORD memoryPages, WORD tempPages);
    WORD ReadDirectory();
    WORD GetPage(DWORD offset, const Page** page);
    WORD LoadFromFile(DWORD offset, std::vector<BYTE>& data);

    int m_handle = -1;
    DWORD m_length = 0;
    std::string m_tempName;
    int m_tempHandle = -1;
    WORD m_tempPages = 0;
    WORD m_memoryPages = kDefaultInternalPages;
    std::vector<DWORD> m_slotMap;  // the page each temporary slot holds, 0xFFFFFFFF when empty
    std::list<Page> m_pages;       // the most recently used first
    std::vector<BYTE> m_scratch;
    DWORD m_version = 0;
    std::vector<Index> m_indexes;
};
