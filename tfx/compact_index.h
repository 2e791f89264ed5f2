// The compact word index (version 3 of the word index), written by the optimiser (optimise.h)
// and read through the word-index calls of wordidx.h: the records of one word lie together, each
// word carries its entry number, and a prefix tree (prefix_tree.h) finds a word without a binary
// search over the file. Read only.
//
// File (little-endian): the standard header (type 0xEFFEDBCA, version 3, creator all zero), at 54
// the record area's size A, the word area's size B, the count and the tree's root offset (0 with
// fewer than two words), the record area (per entry its records, each a u32 length with bit 31
// set on the entry's last record, then the data), the word area (per entry its word, a NUL, the
// entry number and the first record's offset), the entry table (per entry the word's and the
// first record's offsets, 0xFFFFFFFF for no record) and the prefix tree, whose values are word
// offsets.
//
// The reader caches each area through a cached file of its own and the tree through a page
// reader; the sizes come from qvcache.ini when its section "settings" says "use" (see
// TfxGetCompactCacheSettings). Every size, count and offset is checked against the file's length
// and its area before it is used.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/wintypes.h"
#include "tfx/cachfile.h"
#include "tfx/page_reader.h"
#include "tfx/tfx_file.h"

constexpr DWORD TFX_COMPACT_INFO_OFFSET = 54;
constexpr DWORD TFX_COMPACT_DATA_OFFSET = 70;
constexpr DWORD TFX_COMPACT_LAST_RECORD = 0x80000000;

// The cache sizes of one compact index: block counts and sizes of the record area, the word area
// and the entry table, and the tree's pages in memory and in a temporary file.
struct TfxCompactCacheSettings {
    WORD blockCount[3] = {16, 16, 16};
    WORD blockSize[3] = {512, 512, 512};
    WORD treeMemoryPages = 16;
    WORD treeTempPages = 128;
};

// The settings for the index at path. When qvcache.ini (Windows directory) has in section
// "settings" a key "use" of "1", "yes" or "true" (without case; read once per run), the section
// named "lib" for a path containing ".qvb" (without case), else the file's name without
// directory and extension, may set "DataStore", "TextDataStore" and "ItemNumIndex" to a block
// count and a block size, and "PrefixTree" to the bytes of tree pages kept in memory and in the
// temporary file, the two numbers separated by blanks or commas. A number that is missing, not a
// number, 0, or 65536 or more keeps its default; the tree keeps at least one page in memory.
void TfxGetCompactCacheSettings(LPCSTR path, TfxCompactCacheSettings* settings);
// Makes the next call read "use" again (the settings file changed).
void TfxForgetCompactCacheUse();

class CTfxCompactIndex {
public:
    CTfxCompactIndex() = default;
    ~CTfxCompactIndex() { Close(); }
    CTfxCompactIndex(const CTfxCompactIndex&) = delete;
    CTfxCompactIndex& operator=(const CTfxCompactIndex&) = delete;

    // Opens path when it is a compact index: *isCompact tells whether it is one (a file that is
    // not makes the caller read it as a word index of another version). Results as the word
    // index's; with open flags 0 the areas are cached as the settings say, with other flags they
    // are read straight from the file.
    WORD Open(LPCSTR path, WORD flags, bool* isCompact);
    void Close();

    // 0 with the entry number, or 5 (also for an empty index).
    WORD Find(std::string_view word, DWORD* entry);
    // Mode 1 for the entry read before goes on from its last record; any other call starts at
    // the entry's first record.
    WORD Read(DWORD entry, LPBYTE* buffer, DWORD* length, WORD mode);
    WORD GetWord(DWORD entry, std::string* word);

    DWORD GetCount() const { return m_count; }
    DWORD GetRoot() const { return m_root; }
    const TfxStdHeader& GetHeader() const { return m_header; }
    const TfxCompactCacheSettings& GetSettings() const { return m_settings; }
    DWORD GetRecordAreaSize() const { return m_recordSize; }
    DWORD GetWordAreaSize() const { return m_wordSize; }

private:
    WORD ReadWordAt(DWORD offset, std::string* word, DWORD* afterNul);
    WORD Status(const CTfxCachedFile& file) const;

    TfxStdHeader m_header;
    DWORD m_recordSize = 0, m_wordSize = 0, m_count = 0, m_root = 0;
    CTfxCachedFile m_records, m_words, m_entries;
    CTfxPageReader m_tree;
    TfxCompactCacheSettings m_settings;
    std::string m_path;
    DWORD m_readPosition = 0xFFFFFFFF;
    DWORD m_readEntry = 0xFFFFFFFF;
    bool m_open = false;
};
