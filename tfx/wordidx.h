// The word index (module wordidx): a sorted file that maps words to chains of data records. The
// library's information files (.qvv) and the library file (.qvb) are word indexes; publishing
// rewrites them in the read-only compact form of compact_index.h (version 3), which this module
// reads through the same calls. A procedural interface over a caller-owned record; every call
// answers a result code and raises no Tfx error.
//
// File (little-endian; H = the standard header's size field, 54 in files written here): the
// standard header (type 0xEFFEDBCA, version 2, or 1 for older files), then at H the count, the
// data size D, the heap size W and the record size (or 0xFFFFFFFF for records that carry their
// own length), the data area of D bytes (record chains: next offset, [length], data; appended
// only, so a chain runs forward), the word heap of W bytes (NUL-terminated words) and the entry
// table (per entry: word offset, first and last record offset, 0xFFFFFFFF for none), sorted by
// word with A-Z folded to a-z (bytes unsigned in version 2, signed in version 1).
//
// An index created, or opened for change, works on a work file beside the target, which
// TfxWordIndexClose puts in place in one step (always for a created index, when something
// changed for an opened one); until then the target is held open exclusively and stays as it
// was, also when the process dies. Every count, length and offset read from a file is checked
// against the file's length before it is used.
#pragma once

#include <string>

#include "platform/core/wintypes.h"
#include "tfx/tfx_file.h"

// Results.
constexpr WORD TFX_WORDIDX_OK = 0;
constexpr WORD TFX_WORDIDX_IO = 1;        // could not open, read or write the file
constexpr WORD TFX_WORDIDX_BADFILE = 2;   // not a word index, damaged, or a change of a compact one
constexpr WORD TFX_WORDIDX_MEMORY = 4;    // out of memory
constexpr WORD TFX_WORDIDX_NOTFOUND = 5;  // no such word, or no further record
constexpr WORD TFX_WORDIDX_BADENTRY = 6;  // an entry number not below the count

// Open flags.
constexpr WORD TFX_WORDIDX_MEMORY_TABLES = 0x0001;  // entries and words in memory, read only
constexpr WORD TFX_WORDIDX_CHANGE = 0x0002;         // read and write, tables in memory

// Read modes.
constexpr WORD TFX_WORDIDX_FIRST = 0;
constexpr WORD TFX_WORDIDX_NEXT = 1;
constexpr WORD TFX_WORDIDX_LAST = 2;

constexpr DWORD TFX_WORDIDX_VARIABLE = 0xFFFFFFFF;  // record size of records with lengths
constexpr DWORD TFX_WORDIDX_NONE = 0xFFFFFFFF;      // no record / no read position
constexpr DWORD TFX_WORDIDX_VERSION = 2;
constexpr DWORD TFX_WORDIDX_COMPACT_VERSION = 3;

// The 16-byte information block after the standard header.
struct TfxWordIndexInfo {
    DWORD count = 0;
    DWORD dataSize = 0;
    DWORD heapSize = 0;
    DWORD recordSize = 0;
};

struct TfxWordIndexState;  // the cached file, caches, tables and work file of an open index

// The index record, owned by the caller; TfxWordIndexCreate and TfxWordIndexOpen set it up.
struct TfxWordIndex {
    int handle = -1;
    WORD flags = 0;
    WORD state = 0;  // bit 0 the file is open, bit 1 the index is ready
    char path[MAX_PATH] = {};
    WORD modified = 0;
    DWORD readPosition = TFX_WORDIDX_NONE;
    DWORD heapCapacity = 0;
    TfxStdHeader header;
    TfxWordIndexInfo info;
    DWORD compactCache[8] = {};  // cache settings handed to a compact reader when asked
    TfxWordIndexState* impl = nullptr;
};

// Creates a new version 2 index (the target is replaced when the index is closed) with a creator
// text of up to 32 bytes and a fixed record size (TFX_WORDIDX_VARIABLE for records with
// lengths); the index is open for change. A read-only or busy target is refused (1).
WORD TfxWordIndexCreate(LPCSTR path, TfxWordIndex* index, LPCSTR creator, DWORD recordSize);
// Opens an existing index with the open flags; unless TFX_WORDIDX_CHANGE is set, a compact
// (version 3) file is read by the compact reader.
WORD TfxWordIndexOpen(LPCSTR path, TfxWordIndex* index, WORD flags);
// Writes a changed index back and closes it; 1 when it was not open.
WORD TfxWordIndexClose(TfxWordIndex* index);
// Appends a record to the word's chain, adding the word when it is missing. A fixed-size index
// stores exactly the record size's bytes: what length gives, then zeros.
WORD TfxWordIndexAdd(TfxWordIndex* index, LPCSTR word, const void* data, DWORD length);
// 0 with the entry number, or 5 with the position where the word would be inserted (a compact
// index gives no position).
WORD TfxWordIndexFind(TfxWordIndex* index, LPCSTR word, DWORD* entry);
// The word's entry number, adding the word without records when it is missing.
WORD TfxWordIndexFindOrAdd(TfxWordIndex* index, LPCSTR word, DWORD* entry);
// Reads one record: mode 0 the entry's first, 2 its last, 1 the one after the record read
// before. *buffer becomes a new zero-filled global block of the record's length (one byte for an
// empty record), freed with TfxWordIndexFreeData; with no buffer the call only moves on. 5 when
// the chain has no (further) record.
WORD TfxWordIndexRead(TfxWordIndex* index, DWORD entry, LPBYTE* buffer, DWORD* length, WORD mode);
// Frees a record buffer; 4 when it is null or cannot be freed.
WORD TfxWordIndexFreeData(TfxWordIndex* index, LPBYTE buffer);
// Copies the entry's word, cut to size - 1 characters and NUL-terminated (nothing when size is
// 0); 6 for an entry not below the count.
WORD TfxWordIndexGetWord(TfxWordIndex* index, DWORD entry, LPSTR buffer, DWORD size);
// The entry's whole word.
WORD TfxWordIndexGetWordString(TfxWordIndex* index, DWORD entry, std::string* word);
// Removes the word's entry; 5 when it is missing.
WORD TfxWordIndexDelete(TfxWordIndex* index, LPCSTR word);
DWORD TfxWordIndexGetCount(const TfxWordIndex* index);
// Lets go of the file handle while keeping the index (state bit 0 cleared), and takes it again
// (for reading, or reading and writing for an index open for change; the caches stay).
WORD TfxWordIndexRelease(TfxWordIndex* index);
WORD TfxWordIndexReacquire(TfxWordIndex* index);
