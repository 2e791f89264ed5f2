// The common index interface (see index_file.h): .cdx files through the page reader, .qvx files
// through the keyed store.
#include "foundation/index_file.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/store_access.h"
#include "platform/core/codepage.h"
#include "platform/libs/tvstr/tvstr.h"
#include "tfx/page_reader.h"

// Reads two index formats behind one handle: the code branches on kind and takes .cdx data through
// the page reader and .qvx data through the keyed store. A handle fresh from IndexOpen has no
// index selected, and IndexSelect must succeed before properties, entries or counts can be read;
// IndexGetName works without it. A walk starts at level 0 and passes the child level returned for
// an entry back in as the next level. Errors go to one record shared by all handles, which a later
// success does not clear.
struct IndexFile {
    WORD kind = 0;  // 0 .cdx, 1 .qvx
    WORD selected = 0;
    CTfxPageReader reader;
    TfxCdxSlot slot;
    WORD storeOpened = 0;
    HSTORE store = 0;
    HSTORETABLE table = 0;
};

namespace {

constexpr WORD kCdx = 0;
constexpr WORD kQvx = 1;
constexpr DWORD kEntryBuffer = 1024;

struct LastError {
    WORD code = 0;
    std::string text;
};

// The record starts as code 0 with an empty text, and only Fail writes it.
LastError& Last() {
    static LastError last;
    return last;
}

BOOL Fail(WORD code, LPCSTR text) {
    Last().code = code;
    Last().text = text;
    return FALSE;
}

// Open, version and internal errors keep the reader's own code; every other code becomes
// INDEX_ERR_INVALID. The result is always FALSE, so callers can return it directly.
BOOL FailPage(WORD code) {
    switch (code) {
        case TFX_PAGE_CANTOPEN:
            return Fail(code, "Can't open index file");
        case TFX_PAGE_VERSION:
            return Fail(code, "Incompatible index file version");
        case TFX_PAGE_INTERNAL:
            return Fail(code, "Internal error");
        default:
            return Fail(INDEX_ERR_INVALID, "Invalid index file");
    }
}

// The code is fetched through the store handle, so this has to run before STOREDESTROY.
BOOL FailStore(HSTORE store) {
    const WORD code = STOREGETLASTERROR(store);
    return Fail(code, StoreErrorText(code).c_str());
}

// One answer serves a null handle, a missing selection, unusable arguments and an index or entry
// number out of range.
BOOL NoIndex() {
    return Fail(INDEX_ERR_NOINDEX, "Index doesn't exist");
}

// Copies text with a NUL when it is shorter than size.
BOOL CopyOut(const std::string& text, LPSTR buffer, WORD size) {
    // A null buffer means the caller does not want the text, which counts as success.
    if (!buffer) return TRUE;
    // Equal length is refused as well, because the NUL needs a byte: 7 characters need a size of
    // at least 8.
    if (text.size() >= size) return FALSE;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return TRUE;
}

// Copies each target with a NUL after it; FALSE when they do not fit.
BOOL CopyTargets(const std::vector<std::string>& targets, LPSTR buffer, WORD size) {
    if (!buffer) return TRUE;
    size_t at = 0;
    for (const std::string& t : targets) {
        // at never exceeds size, so the subtraction cannot wrap. With size 7, "ab" and "cde" just
        // fit, taking 3 and 4 bytes.
        if (t.size() + 1 > size - at) return FALSE;
        std::memcpy(buffer + at, t.data(), t.size());
        at += t.size();
        buffer[at++] = '\0';
    }
    return TRUE;
}

// The value n of "Index Tables": its table name (three digits) and the index name.
bool QvxIndex(IndexFile* file, DWORD n, std::string* table, std::string* name) {
    const HSTORETABLE header = STOREGETTABLEHANDLE(file->store, kStoreHeaderTable);
    std::string value;
    if (!header || !StoreGetValue(file->store, header, kStoreIndexTables, n, &value)) return false;
    // The value "004Contents" splits into table "004" and name "Contents"; a value of three
    // characters or fewer gives an empty name.
    if (table) *table = value.substr(0, 3);
    if (name) *name = value.size() > 3 ? value.substr(3) : std::string();
    return true;
}

struct CdxEntry {
    std::string text;
    DWORD childCount = 0, childTable = 0, childTree = 0;
    std::vector<std::string> targets;
};

// Entry n of the level whose table is at table, with count entries.
WORD ReadCdxEntry(CTfxPageReader& r, DWORD table, DWORD count, DWORD n, CdxEntry* entry) {
    // TFX_PAGE_INTERNAL marks a number past the end of the level here; IndexGetEntry turns it into
    // "Index doesn't exist" rather than a damaged-file error.
    if (n >= count) return TFX_PAGE_INTERNAL;
    DWORD offset = 0, number = 0;
    // The table holds one 4-byte offset per entry. For an entry at 1000 with the text "Setup", the
    // number is at 1000, the text length at 1004, the text at 1006 and the child count at 1011.
    // The target count follows at 1015, or at 1027 when the 12 bytes of child fields come between.
    if (WORD e = r.ReadU32(table + 4 * n, &offset)) return e;
    if (WORD e = r.ReadU32(offset, &number)) return e;
    if (number != n) return TFX_PAGE_INVALID;
    WORD length = 0;
    DWORD at = offset + 4;
    if (WORD e = r.ReadU16(at, &length)) return e;
    at += 2;
    // The sum is made in 64 bits so that an offset near the top of the DWORD range cannot wrap and
    // pass the check.
    if (static_cast<unsigned long long>(at) + length > r.GetLength()) return TFX_PAGE_INVALID;
    entry->text.resize(length);
    if (WORD e = r.Read(at, entry->text.data(), length)) return e;
    at += length;
    if (WORD e = r.ReadU32(at, &entry->childCount)) return e;
    at += 4;
    if (entry->childCount) {
        // The offset of the first child entry also marks the end of the child table, which gives a
        // second count to check: a table at 200 with its first entry at 212 must have 3 children.
        // Since the child table must lie below the current one, each step down lowers the offset
        // and a walk has to end.
        DWORD first = 0;
        if (WORD e = r.ReadU32(at, &entry->childTable)) return e;
        if (WORD e = r.ReadU32(at + 4, &first)) return e;
        if (WORD e = r.ReadU32(at + 8, &entry->childTree)) return e;
        at += 12;
        // A child level lies before the level holding its parent, and has that many entries.
        if (entry->childTable >= table || first >= table || entry->childTree >= table ||
            first < entry->childTable || (first - entry->childTable) / 4 != entry->childCount)
            return TFX_PAGE_INVALID;
    }
    // The count is checked against the bytes left before the loop allocates anything: 100 bytes
    // allow at most 50 targets. Clamping at to the file length keeps the subtraction from
    // wrapping.
    DWORD targets = 0;
    if (WORD e = r.ReadU32(at, &targets)) return e;
    at += 4;
    // Each target takes at least its two length bytes.
    if (static_cast<unsigned long long>(targets) * 2 > r.GetLength() - std::min(at, r.GetLength()))
        return TFX_PAGE_INVALID;
    entry->targets.clear();
    for (DWORD t = 0; t < targets; ++t) {
        WORD tl = 0;
        if (WORD e = r.ReadU16(at, &tl)) return e;
        if (static_cast<unsigned long long>(at) + 2 + tl > r.GetLength()) return TFX_PAGE_INVALID;
        std::string target(tl, '\0');
        if (WORD e = r.Read(at + 2, target.data(), tl)) return e;
        at += 2 + tl;
        entry->targets.push_back(std::move(target));
    }
    return TFX_PAGE_OK;
}

}  // namespace

// A null path has no extension and is refused as an unknown type, so the open calls below get a
// non-null path. On every failure the partly built handle is freed and the last error is set.
IndexFile* IndexOpen(LPCSTR path) {
    const std::string p = path ? path : "";
    const size_t dot = p.rfind('.');
    const std::string ext =
        dot == std::string::npos ? std::string() : AnsiLowerString(p.substr(dot));
    WORD kind;
    if (ext == ".cdx")
        kind = kCdx;
    else if (ext == ".qvx")
        kind = kQvx;
    else {
        Fail(INDEX_ERR_FILETYPE, "Unknown Index File Type");
        return nullptr;
    }
    IndexFile* file = new (std::nothrow) IndexFile;
    if (!file) {
        Fail(INDEX_ERR_NOINDEX, "Internal error");
        return nullptr;
    }
    file->kind = kind;
    if (kind == kCdx) {
        if (WORD r = file->reader.OpenIndexFile(path)) {
            delete file;
            FailPage(r);
            return nullptr;
        }
        return file;
    }
    file->store = STORECREATE();
    if (!file->store) {
        delete file;
        Fail(INDEX_ERR_NOINDEX, "Internal error");
        return nullptr;
    }
    if (!STOREOPENEX(file->store, path, STORE_MODE_READ)) {
        // The store's error is read first, since the next line destroys the store that holds it.
        FailStore(file->store);
        STOREDESTROY(file->store);
        delete file;
        return nullptr;
    }
    file->storeOpened = 1;
    return file;
}

BOOL IndexSelect(IndexFile* file, DWORD n) {
    if (!file) return NoIndex();
    // The old selection is dropped first, so a failed call leaves nothing selected and later reads
    // are refused.
    file->selected = 0;
    if (file->kind == kCdx) {
        if (file->reader.GetIndex(n, nullptr, &file->slot)) return NoIndex();
    } else {
        std::string table;
        if (!QvxIndex(file, n, &table, nullptr)) return NoIndex();
        file->table = STOREGETTABLEHANDLE(file->store, table.c_str());
        if (!file->table) return NoIndex();
    }
    file->selected = 1;
    return TRUE;
}

BOOL IndexGetName(IndexFile* file, DWORD n, LPSTR buffer, WORD size) {
    if (!file || !buffer || size == 0) return NoIndex();
    std::string name;
    if (file->kind == kCdx ? file->reader.GetIndex(n, &name, nullptr) != 0
                           : !QvxIndex(file, n, nullptr, &name))
        return NoIndex();
    lstrcpyn(buffer, name.c_str(), size);
    return TRUE;
}

BOOL IndexGetProperty(IndexFile* file, LPCSTR name, LPSTR buffer, WORD size) {
    if (!file || !file->selected || !name || !buffer || size == 0) return NoIndex();
    if (file->kind == kQvx) {
        std::string value;
        if (!StoreGetValue(file->store, file->table, name, 0, &value, size)) return FALSE;
        return CopyOut(value, buffer, size);
    }
    CTfxPageReader& r = file->reader;
    DWORD blockSize = 0;
    if (WORD e = r.ReadU32(file->slot.properties, &blockSize)) return FailPage(e);
    // Properties are a 4-byte block size followed by pairs, each string with a one-byte length
    // before it. "Title" and "Manual" take 1 + 5 + 1 + 6 = 13 bytes. The end is kept in 64 bits
    // because a large block size could wrap a DWORD.
    const unsigned long long end =
        static_cast<unsigned long long>(file->slot.properties) + 4 + blockSize;
    if (end > r.GetLength()) return FailPage(TFX_PAGE_INVALID);
    const size_t wanted = std::strlen(name);
    BYTE lengths[1];
    DWORD at = file->slot.properties + 4;
    std::string key, value;
    while (at < end) {
        if (WORD e = r.Read(at, lengths, 1)) return FailPage(e);
        key.resize(lengths[0]);
        // The extra byte is the value's length byte, which must also lie inside the block.
        if (at + 1 + lengths[0] + 1 > end) return FailPage(TFX_PAGE_INVALID);
        if (WORD e = r.Read(at + 1, key.data(), lengths[0])) return FailPage(e);
        at += 1 + lengths[0];
        if (WORD e = r.Read(at, lengths, 1)) return FailPage(e);
        value.resize(lengths[0]);
        if (at + 1 + lengths[0] > end) return FailPage(TFX_PAGE_INVALID);
        if (WORD e = r.Read(at + 1, value.data(), lengths[0])) return FailPage(e);
        at += 1 + lengths[0];
        if (key.size() == wanted && AnsiEqualNoCase(key, name)) return CopyOut(value, buffer, size);
    }
    // No pair matched; the last error keeps whatever it held before.
    return FALSE;
}

BOOL IndexGetEntry(IndexFile* file, DWORD level, DWORD n, LPSTR text, WORD textSize,
                   DWORD* childCount, DWORD* childLevel, DWORD* childTree, DWORD* targetCount,
                   LPSTR targets, WORD targetsSize) {
    if (!file || !file->selected) return NoIndex();
    try {
        if (file->kind == kQvx) {
            std::string value;
            // Level 0 reads the values of the top key, and any other level those under that
            // entry's key. A value is the entry's number in its first five characters, then its
            // text.
            if (!StoreGetValue(file->store, file->table,
                               level ? StoreEntryKey(level) : kStoreTopKey, n, &value,
                               kEntryBuffer))
                return NoIndex();
            const DWORD number = StoreEntryNumber(value);
            const DWORD children = StoreValueCount(file->store, file->table, StoreEntryKey(number));
            std::vector<std::string> list;
            const std::string targetKey = StoreTargetKey(number);
            std::string target;
            for (DWORD t = 0; StoreGetValue(file->store, file->table, targetKey, t, &target); ++t)
                list.push_back(target);
            // The counts and handles are written only after both copies succeed, though the text
            // buffer may already be filled when the targets do not fit.
            if (!CopyOut(value.size() > 5 ? value.substr(5) : std::string(), text, textSize) ||
                !CopyTargets(list, targets, targetsSize))
                return FALSE;
            if (childCount) *childCount = children;
            if (childLevel) *childLevel = children ? number : 0;
            if (childTree) *childTree = children >= 2 ? number : 0;
            if (targetCount) *targetCount = static_cast<DWORD>(list.size());
            return TRUE;
        }
        CTfxPageReader& r = file->reader;
        DWORD table = file->slot.topTable, count = file->slot.topCount;
        if (level != 0) {
            DWORD first = 0;
            // The handle comes from the caller, so it is checked again: its first 4 bytes give the
            // first entry's offset, which must lie above the table by a multiple of 4. Handle 400
            // with a first offset of 412 has 3 entries.
            if (WORD e = r.ReadU32(level, &first)) return FailPage(e);
            if (first <= level || (first - level) % 4 != 0) return FailPage(TFX_PAGE_INVALID);
            table = level;
            count = (first - level) / 4;
        }
        CdxEntry entry;
        if (WORD e = ReadCdxEntry(r, table, count, n, &entry))
            return e == TFX_PAGE_INTERNAL ? NoIndex() : FailPage(e);
        if (!CopyOut(entry.text, text, textSize) ||
            !CopyTargets(entry.targets, targets, targetsSize))
            return FALSE;
        if (childCount) *childCount = entry.childCount;
        if (childLevel) *childLevel = entry.childTable;
        if (childTree) *childTree = entry.childTree;
        if (targetCount) *targetCount = static_cast<DWORD>(entry.targets.size());
        return TRUE;
    } catch (const std::bad_alloc&) {
        // Running out of memory while strings are built becomes an ordinary failure instead of an
        // exception leaving this interface.
        return Fail(INDEX_ERR_NOINDEX, "Internal error");
    }
}

BOOL IndexGetCounts(IndexFile* file, DWORD* count, DWORD* tree) {
    DWORD c = 0, t = 0;
    if (file && file->selected) {
        if (file->kind == kCdx) {
            c = file->slot.topCount;
            t = file->slot.topTree;
        } else {
            c = StoreValueCount(file->store, file->table, kStoreTopKey);
            t = 0xFFFFFFFF;
        }
    }
    if (count) *count = c;
    if (tree) *tree = t;
    return file && file->selected;
}

BOOL IndexClose(IndexFile* file) {
    if (!file) return FALSE;
    if (file->kind == kCdx) {
        file->reader.Close();
    } else {
        if (file->storeOpened) STORECLOSE(file->store);
        STOREDESTROY(file->store);
    }
    delete file;
    return TRUE;
}

WORD IndexGetLastError() {
    return Last().code;
}

// The pointer leads into the shared record, so it should be copied before another call can fail
// and replace the text.
LPCSTR IndexGetLastErrorText() {
    return Last().text.c_str();
}
