// The word index (see wordidx.h). Change and memory modes keep the entry table in a huge array
// and the heap in memory; the on-demand mode reads entries and words through the cached file,
// keeping up to 32 words by entry number (the words of a search's first probes are the ones
// worth keeping, so the deepest gives way). A created index, or one opened for change, writes a
// work file beside its target while the target is held open with others denied; closing puts
// the work file in place with the kernel's one-step replace.
#include "tfx/wordidx.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/memory.h"
#include "tfx/byte_order.h"
#include "tfx/cachfile.h"
#include "tfx/compact_index.h"
#include "tfx/tfx_huge.h"

namespace {

// Create, open and reacquire pass the same block size to the cached file, so a cache kept over a
// release still holds blocks of the size the reopened file works with.
constexpr DWORD kBlockSize = 512;
// Four DWORDs in file order: count, data size, heap size and record size, which is why the code
// below reads and writes them at offsets 0, 4, 8 and 12.
constexpr DWORD kInfoSize = 16;
constexpr DWORD kEntrySize = 12;
// The least amount the heap's capacity grows by in InsertEntry; once the capacity passes twice
// this step, half the capacity is the larger growth.
constexpr DWORD kHeapStep = 32768;
constexpr DWORD kWordPiece = 10;
constexpr size_t kWordCacheSize = 32;
constexpr unsigned kCopyPiece = 32768;

// One row of the sorted table. word is an offset into the heap, first and last are offsets into
// the data area, so none of them changes when the areas behind the data move. A word without
// records has TFX_WORDIDX_NONE in both record fields, since 0 is a valid offset.
struct Entry {
    DWORD word;
    DWORD first;
    DWORD last;
};
// The huge array is created with kEntrySize as its element size but is handed plain Entry
// addresses, so any padding would make the two disagree about where a row ends.
static_assert(sizeof(Entry) == kEntrySize);

struct CachedWord {
    DWORD entry = 0;
    // The smallest search depth at which the word was met; 0 is the middle entry that a binary
    // search probes first. Words fetched by number come in with 0xFFFFFFFF, which puts them first
    // in line for replacement.
    DWORD depth = 0;
    // The value of useCounter at the last hit, used to choose between cached words of equal depth.
    DWORD lastUse = 0;
    std::string word;
};

}  // namespace

struct TfxWordIndexState {
    CTfxCachedFile file;
    // Set while a version 3 file is open; the public calls then pass the work on to it or refuse,
    // and the tables and the cached file here stay unused.
    std::unique_ptr<CTfxCompactIndex> compact;
    // Owned here. Non-null is also the mark of the memory modes (see InMemory), while null means
    // that entries and words come from the file.
    TfxHugeArray* entries = nullptr;
    std::vector<char> heap;
    std::vector<CachedWord> words;  // the word cache of the on-demand mode
    DWORD useCounter = 0;
    std::string target;  // the index's path as given
    // Empty for an index opened for reading. CanChange tests exactly this, and Finish takes a
    // non-empty name as a file it must either put in place or delete.
    std::string work;    // the work file of a created or changed index
    int hold = -1;       // the target, held while the work file stands in for it
    // Makes closing commit the index even when nothing was added, so that creating and closing
    // leaves a valid empty index.
    bool created = false;

    ~TfxWordIndexState() {
        if (entries) TfxHugeArrayDestroy(entries);
    }
};

namespace {

bool IsCompact(const TfxWordIndex* index) {
    return index->impl && index->impl->compact;
}

bool InMemory(const TfxWordIndex* index) {
    return index->impl && index->impl->entries;
}

bool CanChange(const TfxWordIndex* index) {
    return index->impl && !index->impl->work.empty();
}

DWORD DataStart(const TfxWordIndex* index) {
    // Record offsets in entries and chains count from here, not from the start of the file; every
    // seek to a record adds this value.
    return index->header.headerSize + kInfoSize;
}

WORD FromStatus(WORD status) {
    // A read past the end or a failed seek means that an offset taken from the file leads nowhere,
    // so it is reported as damage; statuses not listed count as input/output errors.
    switch (status) {
        case CTfxCachedFile::kStatusNone:
            return TFX_WORDIDX_OK;
        case CTfxCachedFile::kStatusPastEnd:
        case CTfxCachedFile::kStatusSeek:
            return TFX_WORDIDX_BADFILE;
        case CTfxCachedFile::kStatusMemory:
            return TFX_WORDIDX_MEMORY;
        default:
            return TFX_WORDIDX_IO;
    }
}

WORD FromHuge(WORD result) {
    switch (result) {
        case TFX_HUGE_OK:
            return TFX_WORDIDX_OK;
        case TFX_HUGE_NOMEMORY:
            return TFX_WORDIDX_MEMORY;
        case TFX_HUGE_SHORT:
            return TFX_WORDIDX_BADFILE;
        default:
            return TFX_WORDIDX_IO;
    }
}

WORD FileError(TfxWordIndex* index) {
    return FromStatus(index->impl->file.GetStatus());
}

// Words compare with A-Z folded to a-z, as unsigned bytes (version 2) or signed (version 1);
// a word that begins another sorts first.
int CompareWords(std::string_view a, std::string_view b, bool signedBytes) {
    // Only the bytes A to Z are folded, so accented letters in a code page compare by their raw
    // values. The signed order matters from 0x80 up: byte 0xE4 is 228 unsigned and sorts after 'z'
    // (122), but is -28 signed and sorts before it. A table must be searched in the order it was
    // sorted in, hence the flag taken from the version.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        BYTE x = static_cast<BYTE>(a[i]), y = static_cast<BYTE>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<BYTE>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<BYTE>(y + 32);
        if (x != y) {
            if (signedBytes)
                return static_cast<signed char>(x) < static_cast<signed char>(y) ? -1 : 1;
            return x < y ? -1 : 1;
        }
    }
    // All shared bytes are equal here, so the length decides: "car" comes before "cart", and "Car"
    // equals "car".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

WORD GetEntry(TfxWordIndex* index, DWORD n, Entry* entry) {
    if (n >= index->info.count) return TFX_WORDIDX_BADENTRY;
    if (InMemory(index)) return FromHuge(TfxHugeArrayGet(index->impl->entries, entry, n));
    // The table follows the heap. With a 54-byte header, 100 bytes of data and 20 of heap, entry 2
    // lies at 70 + 100 + 20 + 24 = 214. The narrowing to DWORD loses nothing, because opening has
    // checked that the whole table ends within the file's length.
    const unsigned long long table = static_cast<unsigned long long>(DataStart(index)) +
                                     index->info.dataSize + index->info.heapSize;
    BYTE bytes[kEntrySize];
    index->impl->file.Seek(static_cast<DWORD>(table + static_cast<unsigned long long>(n) * 12));
    if (!index->impl->file.Read(bytes, sizeof bytes)) return FileError(index);
    *entry = Entry{TfxGetU32(bytes), TfxGetU32(bytes + 4), TfxGetU32(bytes + 8)};
    return TFX_WORDIDX_OK;
}

WORD SetEntry(TfxWordIndex* index, DWORD n, const Entry& entry) {
    return FromHuge(TfxHugeArraySet(index->impl->entries, &entry, n));
}

// The word at a heap offset: from the heap in memory, or from the file in pieces until its NUL.
WORD ReadHeapWord(TfxWordIndex* index, DWORD offset, std::string* word) {
    const DWORD heapSize = index->info.heapSize;
    // Also covers an empty heap, and makes sure that the subtractions from heapSize below cannot
    // wrap.
    if (offset >= heapSize) return TFX_WORDIDX_BADFILE;
    TfxWordIndexState* s = index->impl;
    try {
        if (InMemory(index)) {
            const char* start = s->heap.data() + offset;
            // The search for the NUL stops at the heap's end, so a last word without its
            // terminator is reported as damage and not read beyond the buffer.
            const void* nul = std::memchr(start, 0, heapSize - offset);
            if (!nul) return TFX_WORDIDX_BADFILE;
            word->assign(start, static_cast<const char*>(nul) - start);
            return TFX_WORDIDX_OK;
        }
        word->clear();
        s->file.Seek(DataStart(index) + index->info.dataSize + offset);
        char piece[kWordPiece];
        // A word of 12 letters takes two rounds: the first piece holds 10 letters and no NUL, the
        // second has the NUL at index 2, so 2 more letters are appended. Near the end of the heap
        // the piece shrinks, so that bytes of the entry table are not taken for text.
        for (DWORD at = offset;;) {
            const DWORD n = std::min(kWordPiece, heapSize - at);
            if (n == 0) return TFX_WORDIDX_BADFILE;  // the word runs past the heap
            if (!s->file.Read(piece, n)) return FileError(index);
            const void* nul = std::memchr(piece, 0, n);
            if (nul) {
                word->append(piece, static_cast<const char*>(nul) - piece);
                return TFX_WORDIDX_OK;
            }
            word->append(piece, n);
            at += n;
        }
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

// The word of entry n, through the word cache in the on-demand mode.
WORD EntryWord(TfxWordIndex* index, DWORD n, DWORD depth, std::string* word) {
    TfxWordIndexState* s = index->impl;
    if (!InMemory(index)) {
        // Keying by entry number works because this mode cannot insert or delete, so a number
        // stands for the same word as long as the index is open.
        for (CachedWord& c : s->words) {
            if (c.entry == n) {
                c.lastUse = ++s->useCounter;
                // A word first fetched by number and later met by a search takes on the search's
                // smaller depth, and from then on is harder to push out.
                c.depth = std::min(c.depth, depth);
                *word = c.word;
                return TFX_WORDIDX_OK;
            }
        }
    }
    Entry e;
    if (WORD r = GetEntry(index, n, &e)) return r;
    if (WORD r = ReadHeapWord(index, e.word, word)) return r;
    if (!InMemory(index)) {
        try {
            CachedWord fresh{n, depth, ++s->useCounter, *word};
            if (s->words.size() < kWordCacheSize) {
                s->words.push_back(std::move(fresh));
            } else {
                // With this ordering the maximum is the deepest word and, among equally deep ones,
                // the one with the smallest lastUse, that is, the one unused for longest.
                auto victim = std::max_element(
                    s->words.begin(), s->words.end(), [](const CachedWord& a, const CachedWord& b) {
                        return a.depth != b.depth ? a.depth < b.depth : a.lastUse > b.lastUse;
                    });
                // A word deeper than everything cached is not stored at all. When the cache holds
                // depths 0 to 5, a word of depth 9 is returned but leaves the cache as it was,
                // while one of depth 3 replaces a word of depth 5.
                if (victim->depth >= depth) *victim = std::move(fresh);
            }
        } catch (const std::bad_alloc&) {
            // The cache is only a help.
        }
    }
    return TFX_WORDIDX_OK;
}

// Finds a word: 0 with its entry, 5 with its insertion position, or an error.
WORD Search(TfxWordIndex* index, std::string_view word, DWORD* position) {
    const DWORD count = index->info.count;
    const bool signedBytes = index->header.version == 1;
    *position = 0;
    if (count == 0) return TFX_WORDIDX_NOTFOUND;
    std::string probe;
    // Words added in ascending order all belong behind the last one, so comparing with the last
    // word first saves them the whole binary search. On-demand mode skips this, as the extra probe
    // could cost file reads, and version 1 tables go straight to the loop.
    if (InMemory(index) && !signedBytes) {
        if (WORD r = EntryWord(index, count - 1, 0, &probe)) return r;
        const int c = CompareWords(word, probe, false);
        if (c > 0) {
            *position = count;
            return TFX_WORDIDX_NOTFOUND;
        }
        if (c == 0) {
            *position = count - 1;
            return TFX_WORDIDX_OK;
        }
    }
    // previous starts at count because mid is always below it, so the first round cannot be taken
    // for a repeat.
    DWORD low = 0, high = count, previous = count, depth = 0;
    bool greater = false;
    for (;;) {
        const DWORD mid = low + (high - low) / 2;
        // A middle that repeats means the range can shrink no further. With 4 entries and a word
        // between 1 and 2, mid is 2 (less, high = 2), then 1 (greater, low = 1), then 1 again, so
        // the position is 2. A word before entry 0 ends with 0, one after the last entry with
        // count.
        if (mid == previous) {
            *position = greater ? mid + 1 : mid;
            return TFX_WORDIDX_NOTFOUND;
        }
        previous = mid;
        if (WORD r = EntryWord(index, mid, depth++, &probe)) return r;
        const int c = CompareWords(word, probe, signedBytes);
        if (c == 0) {
            *position = mid;
            return TFX_WORDIDX_OK;
        }
        greater = c > 0;
        // low stays on an entry already known to be smaller, not one past it. That entry may be
        // compared a second time, but the repeat of mid is what ends the loop, so changing this to
        // mid + 1 would need another end test.
        if (greater)
            low = mid;
        else
            high = mid;
    }
}

// Adds a word without records at the position Search gave; any other position would break the sort
// order that later searches rely on. Entries from that position on move up by one, so entry
// numbers obtained earlier may no longer fit.
WORD InsertEntry(TfxWordIndex* index, DWORD position, std::string_view word) {
    TfxWordIndexState* s = index->impl;
    const unsigned long long grown =
        static_cast<unsigned long long>(s->heap.size()) + word.size() + 1;
    // Entries hold heap offsets as DWORDs and the information block holds the heap size as one, so
    // the heap, with the new word and its NUL, must stay within 32 bits.
    if (grown > 0xFFFFFFFFull) return TFX_WORDIDX_MEMORY;
    try {
        if (grown > s->heap.capacity()) {
            // The heap's capacity is not in the file: it may grow by halves, so that adding
            // many words does not copy the heap over and over.
            size_t capacity = std::max<size_t>(s->heap.capacity(), kHeapStep);
            while (capacity < grown) capacity += std::max<size_t>(capacity / 2, kHeapStep);
            // The memory is taken before the entry is inserted, so that the appends below cannot
            // run out of it and leave an entry without its word. From an empty heap the capacity
            // goes 32768, 65536, 98304, 147456.
            s->heap.reserve(capacity);
        }
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
    // The word will start at the present end of the heap: with "cat" and its NUL stored, "dog"
    // gets offset 4 and the heap grows to 8 bytes.
    const Entry e{static_cast<DWORD>(s->heap.size()), TFX_WORDIDX_NONE, TFX_WORDIDX_NONE};
    if (WORD r = FromHuge(TfxHugeArrayInsert(s->entries, &e, position))) return r;
    s->heap.insert(s->heap.end(), word.begin(), word.end());
    s->heap.push_back('\0');
    index->heapCapacity = static_cast<DWORD>(std::min<size_t>(s->heap.capacity(), 0xFFFFFFFF));
    index->info.heapSize = static_cast<DWORD>(s->heap.size());
    ++index->info.count;
    return TFX_WORDIDX_OK;
}

// The offsets passed are where each area ends, in ascending order, so data is the end of the data
// area and heap the end of the word heap. They depend on the header and the information block,
// which must be filled in first. The second numbers add up to 20 in both branches.
void SetCacheRegions(TfxWordIndex* index, bool existing) {
    CTfxCachedFile& f = index->impl->file;
    const DWORD start = DataStart(index);
    f.AddRegion(start, 1);
    if (existing) {
        const unsigned long long data =
            static_cast<unsigned long long>(start) + index->info.dataSize;
        const unsigned long long heap = data + index->info.heapSize;
        f.AddRegion(static_cast<DWORD>(data), 4);
        f.AddRegion(static_cast<DWORD>(heap), 10);
        f.AddRegion(CTfxCachedFile::kRestOfFile, 5);
    } else {
        // A new file has no heap or table yet, as both stay in memory until closing, so all that
        // follows the information block is records.
        f.AddRegion(CTfxCachedFile::kRestOfFile, 19);
    }
}

// Holds the target with others denied (a read-only or busy one is refused) and makes the work
// file beside it.
WORD BeginWork(TfxWordIndex* index, LPCSTR path, bool mustExist) {
    TfxWordIndexState* s = index->impl;
    unsigned attrib = 0;
    const bool exists = _dos_getfileattr(path, &attrib) == 0;
    if (!exists && mustExist) return TFX_WORDIDX_IO;
    // Opening for writing is what turns a read-only target away at the start rather than at
    // closing. The handle stays in hold until Finish, which keeps other programs from changing the
    // target while its replacement is being built.
    if (exists && _dos_open(path, _O_RDWR | SH_DENYRW, &s->hold) != 0) {
        s->hold = -1;
        return TFX_WORDIDX_IO;
    }
    int handle = -1;
    if (CreateWorkFile(path, "~WDX", &s->work, &handle) != 0) {
        // With the name empty, Finish has no work file to delete or to put in place.
        s->work.clear();
        return TFX_WORDIDX_IO;
    }
    bool ok = true;
    if (mustExist) {
        std::vector<char> piece;
        try {
            piece.resize(kCopyPiece);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        long at = 0;
        ok = ok && _dos_seek(s->hold, 0, DOS_SEEK_SET, &at) == 0;
        // The copy reads through the held handle, since a second open would be refused by its own
        // sharing mode. Reading 0 bytes ends it; a short write counts as a failure, so that a full
        // disk does not pass for a complete copy. On failure the work file remains for Finish to
        // delete.
        while (ok) {
            unsigned got = 0, written = 0;
            ok = _dos_read(s->hold, piece.data(), kCopyPiece, &got) == 0;
            if (!ok || got == 0) break;
            ok = _dos_write(handle, piece.data(), got, &written) == 0 && written == got;
        }
    }
    // The callers open the work file again by name through the cached file, so this handle must
    // not stay open.
    _dos_close(handle);
    return ok ? TFX_WORDIDX_OK : TFX_WORDIDX_IO;
}

// Releases everything; with commit the work file is put in place of the target first. The
// result is that of the first step that failed.
WORD Finish(TfxWordIndex* index, WORD result, bool commit) {
    TfxWordIndexState* s = index->impl;
    if (!s) return result;
    // Closing comes first because it can still write cached blocks, and a failure there must stop
    // the commit below. An earlier error is kept in preference to this one.
    if (s->file.IsOpen() && !s->file.Close() && result == TFX_WORDIDX_OK) result = FileError(index);
    if (s->compact) s->compact->Close();
    // The target is open with all sharing denied, so it must be let go before the work file can
    // replace it.
    if (s->hold != -1) _dos_close(s->hold);
    s->hold = -1;
    if (!s->work.empty()) {
        if (commit && result == TFX_WORDIDX_OK) {
            if (ReplaceFile(s->work.c_str(), s->target.c_str()) != 0) result = TFX_WORDIDX_IO;
        }
        // After a successful replace the work file's name is gone; in all other cases the file is
        // deleted here and the target keeps its old content.
        if (!commit || result != TFX_WORDIDX_OK) _dos_unlink(s->work.c_str());
    }
    delete s;
    // A null impl makes later calls on the record answer with an error code, so closing twice is
    // harmless. header and info are left as they were.
    index->impl = nullptr;
    index->handle = -1;
    index->state = 0;
    return result;
}

// The record is reset without looking at what it held, so an index that is still open must be
// closed before its record is used for another one. Once impl is set, each later failure in create
// and open goes through Finish, which frees it.
WORD StartRecord(TfxWordIndex* index, LPCSTR path) {
    *index = TfxWordIndex();
    if (!path || std::strlen(path) >= MAX_PATH) return TFX_WORDIDX_IO;
    index->impl = new (std::nothrow) TfxWordIndexState;
    if (!index->impl) return TFX_WORDIDX_MEMORY;
    try {
        index->impl->target = path;
    } catch (const std::bad_alloc&) {
        return Finish(index, TFX_WORDIDX_MEMORY, false);
    }
    // The copy in the record is upper case; files are opened and replaced by target, which keeps
    // the caller's spelling. The length test above leaves room for the NUL.
    lstrcpyn(index->path, path, MAX_PATH);
    AnsiUpper(index->path);
    return TFX_WORDIDX_OK;
}

WORD LoadTables(TfxWordIndex* index) {
    TfxWordIndexState* s = index->impl;
    // The tables are read through the raw handle, past the block cache. That works here because
    // nothing has been written through the cache yet.
    const int handle = s->file.GetHandle();
    const unsigned long long heapAt =
        static_cast<unsigned long long>(DataStart(index)) + index->info.dataSize;
    // From this point InMemory answers true, although the table is still empty. If a later step
    // fails, Finish deletes the state and its destructor destroys the array.
    if (WORD r = FromHuge(TfxHugeArrayCreate(&s->entries, kEntrySize, 100, 0, 100))) return r;
    long at = 0;
    if (_dos_seek(handle, static_cast<long>(heapAt + index->info.heapSize), DOS_SEEK_SET, &at))
        return TFX_WORDIDX_IO;
    if (WORD r = FromHuge(TfxHugeArrayLoad(s->entries, index->info.count, handle))) return r;
    try {
        // An exact reserve keeps the memory small for an index that is only read; the first word
        // added in change mode makes InsertEntry enlarge it.
        s->heap.reserve(std::max<DWORD>(index->info.heapSize, 1));
        s->heap.resize(index->info.heapSize);
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
    index->heapCapacity = static_cast<DWORD>(s->heap.capacity());
    if (_dos_seek(handle, static_cast<long>(heapAt), DOS_SEEK_SET, &at)) return TFX_WORDIDX_IO;
    switch (TfxHugeRead(handle, s->heap.data(), index->info.heapSize)) {
        case 0:
            return TFX_WORDIDX_OK;
        case 2:
            return TFX_WORDIDX_BADFILE;
        default:
            return TFX_WORDIDX_IO;
    }
}

// Reads the record at a data offset: its next offset, its length and (with a buffer) its data.
WORD ReadRecord(TfxWordIndex* index, DWORD offset, LPBYTE* buffer, DWORD* length) {
    TfxWordIndexState* s = index->impl;
    const DWORD data = index->info.dataSize;
    const bool variable = index->info.recordSize == TFX_WORDIDX_VARIABLE;
    const DWORD head = variable ? 8 : 4;
    // The order of the tests matters: offset < data must hold before data - offset is formed, or
    // the unsigned difference would wrap.
    if (offset >= data || data - offset < head) return TFX_WORDIDX_BADFILE;
    BYTE bytes[8];
    s->file.Seek(DataStart(index) + offset);
    if (!s->file.Read(bytes, head)) return FileError(index);
    const DWORD next = TfxGetU32(bytes);
    const DWORD size = variable ? TfxGetU32(bytes + 4) : index->info.recordSize;
    // A chain runs forward and every record lies inside the data area.
    if ((next != TFX_WORDIDX_NONE && (next <= offset || next >= data)) ||
        size > data - offset - head)
        return TFX_WORDIDX_BADFILE;
    if (buffer) {
        // An empty record still gets a block of one byte, so that the caller has a non-null
        // pointer to pass to TfxWordIndexFreeData. *buffer is set only after the read succeeded,
        // so on an error there is nothing to free.
        HGLOBAL block = GlobalAlloc(GHND, size ? size : 1);
        LPBYTE p = block ? static_cast<LPBYTE>(GlobalLock(block)) : nullptr;
        if (!p) {
            if (block) GlobalFree(block);
            return TFX_WORDIDX_MEMORY;
        }
        if (size && !s->file.Read(p, size)) {
            GlobalUnlock(block);
            GlobalFree(block);
            return FileError(index);
        }
        *buffer = p;
    }
    if (length) *length = size;
    // Moved on only after success, so a failed read leaves the position where it was and
    // TFX_WORDIDX_NEXT can be tried again.
    index->readPosition = next;
    return TFX_WORDIDX_OK;
}

}  // namespace

WORD TfxWordIndexCreate(LPCSTR path, TfxWordIndex* index, LPCSTR creator, DWORD recordSize) {
    try {
        if (!index) return TFX_WORDIDX_IO;
        if (WORD r = StartRecord(index, path)) return r;
        TfxWordIndexState* s = index->impl;
        s->created = true;
        if (WORD r = BeginWork(index, path, false)) return Finish(index, r, false);
        if (!s->file.Open(s->work.c_str(), CTfxCachedFile::kModeCreate, kBlockSize, nullptr))
            return Finish(index, FileError(index), false);
        index->handle = s->file.GetHandle();
        index->state = 1;
        index->header.fileType = TFX_FILETYPE_WORDINDEX;
        index->header.version = TFX_WORDIDX_VERSION;
        if (creator)  // up to 32 bytes, the rest zeros
            std::memcpy(index->header.creator, creator,
                        std::min(std::strlen(creator), sizeof index->header.creator));
        // The header goes out through the raw handle, and the cached file then starts behind it
        // with the information block.
        if (TfxWriteStdHeader(index->handle, &index->header) != 0)
            return Finish(index, TFX_WORDIDX_IO, false);
        index->info = TfxWordIndexInfo{0, 0, 0, recordSize};
        SetCacheRegions(index, false);
        // Count, data size and heap size are zero and the record size is real, so the work file is
        // a complete empty index from now on; closing without additions can commit it as it
        // stands.
        BYTE info[kInfoSize] = {};
        TfxPutU32(info + 12, recordSize);
        s->file.Seek(index->header.headerSize);
        if (!s->file.Write(info, sizeof info)) return Finish(index, FileError(index), false);
        if (WORD r = FromHuge(TfxHugeArrayCreate(&s->entries, kEntrySize, 100, 0, 100)))
            return Finish(index, r, false);
        index->flags = TFX_WORDIDX_CHANGE;
        // Bit 0 alone, set above, marks an open file under construction; with bit 1 added the
        // public calls accept the index.
        index->state = 3;
        return TFX_WORDIDX_OK;
    } catch (const std::bad_alloc&) {
        return index && index->impl ? Finish(index, TFX_WORDIDX_MEMORY, false) : TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexOpen(LPCSTR path, TfxWordIndex* index, WORD flags) {
    try {
        if (!index) return TFX_WORDIDX_IO;
        if (WORD r = StartRecord(index, path)) return r;
        TfxWordIndexState* s = index->impl;
        index->flags = flags;
        // For change the compact reader is not asked, so a version 3 file goes on to the version
        // test below and is refused as TFX_WORDIDX_BADFILE.
        if (!(flags & TFX_WORDIDX_CHANGE)) {
            s->compact.reset(new (std::nothrow) CTfxCompactIndex);
            if (!s->compact) return Finish(index, TFX_WORDIDX_MEMORY, false);
            bool isCompact = false;
            const WORD r = s->compact->Open(path, flags, &isCompact);
            // Three outcomes: a compact file that failed to open gives its error, a compact one
            // that opened ends the call here, and a file that is not compact falls through unless
            // the attempt itself failed.
            if (isCompact) {
                if (r != TFX_WORDIDX_OK) return Finish(index, r, false);
                index->header = s->compact->GetHeader();
                // The count is copied into the record because TfxWordIndexGetCount looks only
                // there.
                index->info.count = s->compact->GetCount();
                index->state = 3;
                return TFX_WORDIDX_OK;
            }
            s->compact.reset();
            if (r != TFX_WORDIDX_OK) return Finish(index, r, false);
        }
        const bool change = flags & TFX_WORDIDX_CHANGE;
        if (change) {
            if (WORD r = BeginWork(index, path, true)) return Finish(index, r, false);
        }
        // A changing index reads and writes the copy made by BeginWork, so the target stays
        // untouched until the commit.
        const std::string& file = change ? s->work : s->target;
        if (!s->file.Open(file.c_str(), change ? CTfxCachedFile::kModeReadWrite : 0, kBlockSize,
                          nullptr))
            return Finish(index, TFX_WORDIDX_IO, false);
        index->handle = s->file.GetHandle();
        index->state = 1;
        long at = 0;
        if (_dos_seek(index->handle, 0, DOS_SEEK_SET, &at) != 0)
            return Finish(index, TFX_WORDIDX_IO, false);
        if (WORD r = TfxReadStdHeader(index->handle, &index->header))
            return Finish(index, r == 1 ? TFX_WORDIDX_IO : TFX_WORDIDX_BADFILE, false);
        // A header size below the standard one would place the information block inside the
        // header, so it counts as damage.
        if (index->header.fileType != TFX_FILETYPE_WORDINDEX ||
            (index->header.version != 1 && index->header.version != 2) ||
            index->header.headerSize < TFX_STDHDR_SIZE)
            return Finish(index, TFX_WORDIDX_BADFILE, false);
        long length = 0;
        if (_dos_seek(index->handle, 0, DOS_SEEK_END, &length) != 0)
            return Finish(index, TFX_WORDIDX_IO, false);
        BYTE info[kInfoSize];
        s->file.Seek(index->header.headerSize);
        if (!s->file.Read(info, sizeof info)) return Finish(index, FileError(index), false);
        index->info = TfxWordIndexInfo{TfxGetU32(info), TfxGetU32(info + 4), TfxGetU32(info + 8),
                                       TfxGetU32(info + 12)};
        // The sum is formed in 64 bits: a damaged count of 0x20000000 needs 0x180000000 bytes of
        // table, which would wrap to 0x80000000 in 32 bits and might pass. A file longer than the
        // sum is accepted.
        const unsigned long long end = static_cast<unsigned long long>(DataStart(index)) +
                                       index->info.dataSize + index->info.heapSize +
                                       static_cast<unsigned long long>(index->info.count) * 12;
        if (end > static_cast<unsigned long long>(length))
            return Finish(index, TFX_WORDIDX_BADFILE, false);
        // The info block was read straight from the file; the regions come now.
        SetCacheRegions(index, true);
        // With neither flag set no table is loaded, and that alone selects the on-demand mode.
        if (flags & (TFX_WORDIDX_MEMORY_TABLES | TFX_WORDIDX_CHANGE)) {
            if (WORD r = LoadTables(index)) return Finish(index, r, false);
        }
        index->state = 3;
        return TFX_WORDIDX_OK;
    } catch (const std::bad_alloc&) {
        return index && index->impl ? Finish(index, TFX_WORDIDX_MEMORY, false) : TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexClose(TfxWordIndex* index) {
    try {
        if (!index || !index->impl || !(index->state & 2)) return TFX_WORDIDX_IO;
        TfxWordIndexState* s = index->impl;
        // An unchanged index has nothing to write: an opened one drops its work copy and leaves
        // the target alone, a created one is committed as the empty index written at creation.
        if (IsCompact(index) || !index->modified) return Finish(index, TFX_WORDIDX_OK, s->created);
        // The file may have been released while the index stayed ready, as words can be added or
        // deleted in memory without it; writing back needs the handle again.
        if (!(index->state & 1) && TfxWordIndexReacquire(index) != TFX_WORDIDX_OK)
            return Finish(index, TFX_WORDIDX_IO, false);
        WORD result = TFX_WORDIDX_OK;
        // New records were written over the old heap and table, so both are laid down again behind
        // the data as it is now. With the data starting at 70, 120 bytes of data and 30 of heap,
        // the heap goes to 190 and the table to 220.
        const DWORD heapAt = DataStart(index) + index->info.dataSize;
        s->file.Seek(heapAt);
        if (index->info.heapSize && !s->file.Write(s->heap.data(), index->info.heapSize))
            result = FileError(index);
        BYTE info[kInfoSize];
        TfxPutU32(info, index->info.count);
        TfxPutU32(info + 4, index->info.dataSize);
        TfxPutU32(info + 8, index->info.heapSize);
        TfxPutU32(info + 12, index->info.recordSize);
        s->file.Seek(index->header.headerSize);
        if (result == TFX_WORDIDX_OK && !s->file.Write(info, sizeof info))
            result = FileError(index);
        // The heap and the information block went through the cache, while the table and header
        // below go through the raw handle; flushing first keeps an old cached block from being
        // written over them later.
        if (result == TFX_WORDIDX_OK && !s->file.Flush()) result = FileError(index);
        long at = 0;
        if (result == TFX_WORDIDX_OK) {
            if (_dos_seek(index->handle, static_cast<long>(heapAt) + index->info.heapSize,
                          DOS_SEEK_SET, &at) != 0)
                result = TFX_WORDIDX_IO;
            else
                result = FromHuge(TfxHugeArraySave(s->entries, index->handle));
        }
        if (result == TFX_WORDIDX_OK && TfxUpdateStdHeader(index->handle, &index->header) != 0)
            result = TFX_WORDIDX_IO;
        // Asking for the commit is not enough: Finish replaces the target only when result is
        // still TFX_WORDIDX_OK, and otherwise deletes the work file.
        return Finish(index, result, true);
    } catch (const std::bad_alloc&) {
        return index && index->impl ? Finish(index, TFX_WORDIDX_MEMORY, false) : TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexAdd(TfxWordIndex* index, LPCSTR word, const void* data, DWORD length) {
    try {
        if (!index || !index->impl || !(index->state & 2) || !word) return TFX_WORDIDX_IO;
        if (IsCompact(index) || !CanChange(index)) return TFX_WORDIDX_BADFILE;
        // Records go straight to the work file, so it must not be released, unlike in
        // TfxWordIndexFindOrAdd and TfxWordIndexDelete, which change only the tables in memory.
        if (!(index->state & 1)) return TFX_WORDIDX_IO;
        TfxWordIndexState* s = index->impl;
        DWORD position = 0;
        WORD r = Search(index, word, &position);
        // Both outcomes leave position on the word's entry: the existing one, or the new one
        // inserted there with an empty chain.
        if (r == TFX_WORDIDX_NOTFOUND) r = InsertEntry(index, position, word);
        if (r != TFX_WORDIDX_OK) return r;

        const bool variable = index->info.recordSize == TFX_WORDIDX_VARIABLE;
        const DWORD size = variable ? length : index->info.recordSize;
        const DWORD head = variable ? 8 : 4;
        const DWORD offset = index->info.dataSize;
        // Record positions are DWORDs, so the end of the new record must fit in 32 bits.
        if (static_cast<unsigned long long>(DataStart(index)) + offset + head + size >
            0xFFFFFFFFull)
            return TFX_WORDIDX_IO;
        BYTE bytes[8];
        // The new record ends its chain. The length is put in place in either case, but with
        // fixed-size records head is 4 and those bytes are not written.
        TfxPutU32(bytes, TFX_WORDIDX_NONE);
        TfxPutU32(bytes + 4, length);
        s->file.Seek(DataStart(index) + offset);
        if (!s->file.Write(bytes, head)) return FileError(index);
        // A fixed-size record takes what the caller gave, up to the record size, then zeros.
        const DWORD given = std::min(size, data ? length : 0);
        if (given && !s->file.Write(data, given)) return FileError(index);
        static const BYTE zeros[512] = {};
        for (DWORD left = size - given; left > 0;) {
            const DWORD n = std::min<DWORD>(left, sizeof zeros);
            if (!s->file.Write(zeros, n)) return FileError(index);
            left -= n;
        }
        // The data area grows only once the record is complete; after a failed write the
        // half-written bytes lie outside it and the next record is written over them.
        index->info.dataSize = offset + head + size;

        Entry e;
        if (WORD g = GetEntry(index, position, &e)) return g;
        // The old last record is linked to the new one only now that the new one exists. With
        // 4-byte fixed records, a word's first record at 0 and the next at 8, the next field at 0
        // becomes 8, and the entry holds first 0 and last 8.
        if (e.last != TFX_WORDIDX_NONE) {
            TfxPutU32(bytes, offset);
            s->file.Seek(DataStart(index) + e.last);
            if (!s->file.Write(bytes, 4)) return FileError(index);
        }
        if (e.first == TFX_WORDIDX_NONE) e.first = offset;
        e.last = offset;
        index->modified = 1;
        return SetEntry(index, position, e);
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexFind(TfxWordIndex* index, LPCSTR word, DWORD* entry) {
    try {
        if (!index || !index->impl || !(index->state & 2) || !word || !entry) return TFX_WORDIDX_IO;
        if (IsCompact(index)) return index->impl->compact->Find(word, entry);
        // When the word is missing, *entry is its insertion position, which equals the count for a
        // word behind all others and is then no valid entry number.
        return Search(index, word, entry);
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexFindOrAdd(TfxWordIndex* index, LPCSTR word, DWORD* entry) {
    try {
        if (!index || !index->impl || !(index->state & 2) || !word || !entry) return TFX_WORDIDX_IO;
        if (IsCompact(index) || !CanChange(index)) return TFX_WORDIDX_BADFILE;
        WORD r = Search(index, word, entry);
        // The insertion position Search left in *entry becomes the number of the new entry, so the
        // caller has the right number in both cases.
        if (r == TFX_WORDIDX_NOTFOUND) r = InsertEntry(index, *entry, word);
        if (r == TFX_WORDIDX_OK) index->modified = 1;
        return r;
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexRead(TfxWordIndex* index, DWORD entry, LPBYTE* buffer, DWORD* length, WORD mode) {
    try {
        if (!index || !index->impl || !(index->state & 2)) return TFX_WORDIDX_IO;
        if (IsCompact(index)) return index->impl->compact->Read(entry, buffer, length, mode);
        if (!(index->state & 1)) return TFX_WORDIDX_IO;
        DWORD offset;
        if (mode == TFX_WORDIDX_NEXT) {
            // The index has one read position for all its entries, and entry is ignored here.
            // Reading another word in between therefore continues that word's chain. Before the
            // first read the position is TFX_WORDIDX_NONE, which gives TFX_WORDIDX_NOTFOUND.
            offset = index->readPosition;
        } else {
            Entry e;
            if (WORD r = GetEntry(index, entry, &e)) return r;
            // Modes other than next and last are taken as first. Reading the last record leaves
            // TFX_WORDIDX_NONE as the read position, so a following next finds nothing.
            offset = mode == TFX_WORDIDX_LAST ? e.last : e.first;
        }
        if (offset == TFX_WORDIDX_NONE) return TFX_WORDIDX_NOTFOUND;
        return ReadRecord(index, offset, buffer, length);
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexFreeData(TfxWordIndex*, LPBYTE buffer) {
    if (!buffer) return TFX_WORDIDX_MEMORY;
    // The caller holds only the locked pointer, so the block's handle is looked up from it before
    // unlocking and freeing.
    HGLOBAL block = GlobalHandle(buffer);
    if (!block) return TFX_WORDIDX_MEMORY;
    GlobalUnlock(block);
    // GlobalFree answers null on success and the handle on failure, hence the test that looks
    // reversed.
    return GlobalFree(block) ? TFX_WORDIDX_MEMORY : TFX_WORDIDX_OK;
}

WORD TfxWordIndexGetWordString(TfxWordIndex* index, DWORD entry, std::string* word) {
    try {
        if (!index || !index->impl || !(index->state & 2) || !word) return TFX_WORDIDX_IO;
        if (IsCompact(index)) return index->impl->compact->GetWord(entry, word);
        if (entry >= index->info.count) return TFX_WORDIDX_BADENTRY;
        // With the tables in memory, words can be read while the file is released; on-demand mode
        // needs the file.
        if (!InMemory(index) && !(index->state & 1)) return TFX_WORDIDX_IO;
        // The greatest depth keeps a listing of all words from emptying the cache: once it is
        // full, a word fetched this way can replace only another one fetched this way, not one
        // that a search has met.
        return EntryWord(index, entry, 0xFFFFFFFF, word);
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexGetWord(TfxWordIndex* index, DWORD entry, LPSTR buffer, DWORD size) {
    try {
        std::string word;
        if (WORD r = TfxWordIndexGetWordString(index, entry, &word)) return r;
        // Tested before size - 1 is formed, which would wrap for 0. The lookup has already run, so
        // a bad entry number is reported even without a buffer.
        if (size == 0 || !buffer) return TFX_WORDIDX_OK;
        // With a size of 5, "publish" becomes "publ" and the NUL; the cut is not reported.
        const size_t n = std::min<size_t>(word.size(), size - 1);
        std::memcpy(buffer, word.data(), n);
        buffer[n] = '\0';
        return TFX_WORDIDX_OK;
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexDelete(TfxWordIndex* index, LPCSTR word) {
    try {
        if (!index || !index->impl || !(index->state & 2) || !word) return TFX_WORDIDX_IO;
        if (IsCompact(index) || !CanChange(index)) return TFX_WORDIDX_BADFILE;
        DWORD position = 0;
        if (WORD r = Search(index, word, &position)) return r;
        // Only the table row goes. The word's text stays in the heap and its records in the data
        // area, where no entry leads to them any more, so deleting does not shrink either area.
        // Entries behind the position move down by one.
        if (WORD r = FromHuge(TfxHugeArrayDelete(index->impl->entries, position))) return r;
        --index->info.count;
        index->modified = 1;
        return TFX_WORDIDX_OK;
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

DWORD TfxWordIndexGetCount(const TfxWordIndex* index) {
    // Taken from the record and not from impl, so it also answers while the file is released, and
    // after closing it still gives the last count.
    return index ? index->info.count : 0;
}

WORD TfxWordIndexRelease(TfxWordIndex* index) {
    try {
        if (!index || !index->impl || !(index->state & 1)) return TFX_WORDIDX_IO;
        if (IsCompact(index)) return TFX_WORDIDX_BADFILE;
        // Closing writes pending changes to the file, and its result is reported, but the index
        // counts as released either way. The hold on the target is not touched, so an index open
        // for change still keeps others out.
        const BOOL flushed = index->impl->file.Close();
        index->handle = -1;
        index->state &= ~1;
        return flushed ? TFX_WORDIDX_OK : FileError(index);
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

WORD TfxWordIndexReacquire(TfxWordIndex* index) {
    try {
        if (!index || !index->impl || !(index->state & 2)) return TFX_WORDIDX_IO;
        // Calling this on an index that was not released does nothing and succeeds.
        if (index->state & 1) return TFX_WORDIDX_OK;
        TfxWordIndexState* s = index->impl;
        // A changing index goes back to its work file, where the records added so far are; the
        // target still has the old content. If the open fails, bit 0 stays clear and the call can
        // be repeated.
        const bool change = CanChange(index);
        WORD same = 0;
        if (!s->file.Open(
                (change ? s->work : s->target).c_str(),
                (change ? CTfxCachedFile::kModeReadWrite : 0) | CTfxCachedFile::kModeKeepCache,
                kBlockSize, &same))
            return TFX_WORDIDX_IO;
        index->handle = s->file.GetHandle();
        index->state |= 1;
        return TFX_WORDIDX_OK;
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}
