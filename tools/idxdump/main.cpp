// idxdump: prints the content of the product's index files as text, one entry a line, or looks
// keys up in them through the system's own find calls. It recognises word indexes, compact word
// indexes, .cdx files, .qvx stores and .qvt node tables by their headers (see Usage below). Paths,
// keys and output are UTF-8 at the host boundary and Windows-1252 inside. A file that cannot be
// read gives its reader's error on standard error and exit status 1; a wrong command line 2.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/index_file.h"
#include "foundation/store_access.h"
#include "foundation/text_file_node_reader.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/tvstr/tvstr.h"
#include "tfx/page_reader.h"
#include "tfx/tfx_file.h"
#include "tfx/wordidx.h"

namespace {

// The line formats promised here are produced by the printf calls of the Dump functions below, so
// a change to either side has to be made in both.
constexpr char kUsage[] =
    "usage: idxdump FILE [KEY...]\n"
    "\n"
    "Without keys, prints FILE's content, one item a line (fields separated by tabs, bytes of\n"
    "records in lower-case hex, texts as UTF-8):\n"
    "  word index or compact word index: a line '# word index version V, N entries' (or\n"
    "    '# compact word index, N entries'), then per entry NUMBER, WORD and its records joined\n"
    "    by ','\n"
    "  .cdx or .qvx index file: per index 'index', NUMBER and NAME; per property 'property',\n"
    "    NAME and VALUE; per entry, depth first, 'entry', DEPTH (0 for the top level), TEXT and\n"
    "    its targets joined by ','\n"
    "  .qvt text file: a line '# text file, N nodes', then per node NUMBER, NAME, VALUE, SECOND\n"
    "    VALUE and GROUP\n"
    "With keys, prints per key 'KEY<TAB>' and what the file gives for it, or 'KEY<TAB>absent':\n"
    "  word index or compact word index: the word's records in hex, joined by ','\n"
    "  .cdx: the text of the first index's property of that name\n"
    "  .qvx: the values of that key in the first index's table, joined by ','\n"
    ".cdx and .qvx files are read through the index interface, which knows them by their\n"
    "extension.\n";

// Recognise picks the kind and main dispatches on it. WordIndex and Compact share DumpWordIndex
// and differ only in the heading line; Cdx and Qvx share DumpIndexFile but differ in how
// properties and keys are read.
enum class Kind { Unknown, WordIndex, Compact, Cdx, Qvx, Qvt };

// Two digits a byte, high half first and without separators, so the bytes 01 ff give "01ff"; a
// length of 0 gives an empty string.
std::string Hex(const BYTE* p, DWORD n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Text read from an index passes through here before it is printed. File names and keys come from
// the command line as UTF-8 already and are printed without it.
std::string Out(const std::string& ansi) {
    return AnsiToUtf8(ansi);
}

// Returns 1 so that a caller can report and hand back the exit status in one statement. The file
// name is printed as it was given, while the reason is converted, as the readers' messages are in
// the inner code page.
int Fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "idxdump: %s: %s\n", file.c_str(), Out(why).c_str());
    return 1;
}

// Judges by the first bytes alone and ignores the extension. Unknown stands both for a file that
// cannot be opened and for a header that matches nothing.
Kind Recognise(LPCSTR path) {
    int handle = -1;
    if (_dos_open(path, _O_RDONLY | SH_DENYNO, &handle) != 0) return Kind::Unknown;
    // The zero filling must not be taken for file content, so each test below first checks in got
    // that enough bytes were read.
    BYTE head[64] = {};
    unsigned got = 0;
    _dos_read(handle, head, sizeof head, &got);
    _dos_close(handle);
    // Assembles a little-endian number byte by byte, which also works at unaligned offsets such as
    // 10 and 14. The bytes 01 02 00 00 give 513. The cast keeps the top byte from being shifted
    // into the sign bit of an int.
    auto u32 = [&](int at) {
        return head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
               static_cast<DWORD>(head[at + 3]) << 24;
    };
    if (got >= TFX_STDHDR_SIZE && u32(0) == TFX_STDHDR_MAGIC1 && u32(4) == TFX_STDHDR_MAGIC2) {
        if (u32(10) == TFX_FILETYPE_CDX) return Kind::Cdx;
        if (u32(10) == TFX_FILETYPE_WORDINDEX)
            return u32(14) == TFX_WORDIDX_COMPACT_VERSION ? Kind::Compact : Kind::WordIndex;
        return Kind::Unknown;
    }
    // The 16 bytes compared are the 15 characters and the terminating zero, which is part of the
    // SQLite signature.
    if (got >= 16 && std::memcmp(head, "SQLite format 3", 16) == 0) return Kind::Qvx;
    // A single byte is a much weaker mark than the signatures above, so this test has to stay
    // behind them.
    if (got >= 20 && head[12] == 'V') return Kind::Qvt;
    return Kind::Unknown;
}

// Joins the records of one entry in hex, so records 01 ff and 20 give "01ff,20". Running out of
// records is the normal end and is reported as OK; any other code reaches the caller through
// result, and the text gathered so far is then not to be used.
std::string Records(TfxWordIndex& index, DWORD entry, WORD* result) {
    std::string out;
    LPBYTE data = nullptr;
    DWORD length = 0;
    WORD r = TfxWordIndexRead(&index, entry, &data, &length, TFX_WORDIDX_FIRST);
    for (bool first = true; r == TFX_WORDIDX_OK; first = false) {
        if (!first) out += ',';
        out += Hex(data, length);
        // Each read hands out a new block through data, so the current one is released before the
        // next read overwrites the pointer.
        TfxWordIndexFreeData(&index, data);
        r = TfxWordIndexRead(&index, entry, &data, &length, TFX_WORDIDX_NEXT);
    }
    *result = r == TFX_WORDIDX_NOTFOUND ? TFX_WORDIDX_OK : r;
    return out;
}

int DumpWordIndex(const std::string& file, LPCSTR path, Kind kind,
                  const std::vector<std::string>& keys) {
    TfxWordIndex index;
    if (WORD r = TfxWordIndexOpen(path, &index, 0))
        return Fail(file, "word index error " + std::to_string(r));
    // Carries the first error out of either branch, so that the index is closed before the error
    // is reported. Lines printed before the error stay printed.
    WORD r = 0;
    if (keys.empty()) {
        const DWORD count = TfxWordIndexGetCount(&index);
        if (kind == Kind::Compact)
            std::printf("# compact word index, %u entries\n", count);
        else
            std::printf("# word index version %u, %u entries\n", index.header.version, count);
        std::string word;
        for (DWORD e = 0; e < count && r == 0; ++e) {
            r = TfxWordIndexGetWordString(&index, e, &word);
            // Records runs only when the word was read, as it would otherwise overwrite the error
            // in r.
            const std::string records = r ? std::string() : Records(index, e, &r);
            if (!r) std::printf("%u\t%s\t%s\n", e, Out(word).c_str(), records.c_str());
        }
    } else {
        for (const std::string& key : keys) {
            DWORD entry = 0;
            const std::string word = Utf8ToAnsi(key);
            r = TfxWordIndexFind(&index, word.c_str(), &entry);
            // A missing word is an answer and not a failure. Without the reset, an absent last key
            // would make the whole run exit with 1.
            if (r == TFX_WORDIDX_NOTFOUND) {
                std::printf("%s\tabsent\n", key.c_str());
                r = 0;
                continue;
            }
            const std::string records = r ? std::string() : Records(index, entry, &r);
            if (r) break;
            std::printf("%s\t%s\n", key.c_str(), records.c_str());
        }
    }
    TfxWordIndexClose(&index);
    return r ? Fail(file, "word index error " + std::to_string(r)) : 0;
}

// The properties of index n of a .cdx file, from its property block.
bool CdxProperties(LPCSTR path, DWORD n, std::vector<std::pair<std::string, std::string>>* out) {
    CTfxPageReader reader;
    TfxCdxSlot slot;
    DWORD size = 0;
    if (reader.OpenIndexFile(path) || reader.GetIndex(n, nullptr, &slot) ||
        reader.ReadU32(slot.properties, &size))
        return false;
    // The block begins with a 4-byte size that does not count itself: a block at 100 with size 20
    // ends at 124. The sum is made in 64 bits because a large size from the file could wrap a
    // 32-bit one.
    const unsigned long long end = static_cast<unsigned long long>(slot.properties) + 4 + size;
    for (DWORD at = slot.properties + 4; at < end;) {
        std::string name, value;
        // Name and value are each stored as a length byte and that many characters. The bytes 02 A
        // B 01 C give the name AB and the value C and move the position on by 5.
        for (std::string* s : {&name, &value}) {
            BYTE length = 0;
            // Both the length byte and the characters must lie inside the block, so a pair cut off
            // by its end fails the call. Pairs completed before that remain in out.
            if (at + 1ull > end || reader.Read(at, &length, 1)) return false;
            s->resize(length);
            if (at + 1ull + length > end || reader.Read(at + 1, s->data(), length)) return false;
            at += 1 + length;
        }
        out->emplace_back(name, value);
    }
    return true;
}

bool QvxProperties(LPCSTR path, DWORD n, std::vector<std::pair<std::string, std::string>>* out) {
    const HSTORE store = STORECREATE();
    // Every later step depends on ok, so after a failure the rest is skipped and control still
    // reaches the cleanup at the end.
    bool ok = store && STOREOPENEX(store, path, STORE_MODE_READ);
    std::string value;
    const HSTORETABLE header = ok ? STOREGETTABLEHANDLE(store, kStoreHeaderTable) : 0;
    // Value n under this key belongs to index n, and its first three characters name the table
    // that holds the index.
    ok = ok && header && StoreGetValue(store, header, kStoreIndexTables, n, &value);
    const HSTORETABLE table = ok ? STOREGETTABLEHANDLE(store, value.substr(0, 3).c_str()) : 0;
    DWORD keys = 0;
    ok = ok && table && STOREKEYCOUNT(store, table, &keys);
    char key[128];
    for (DWORD k = 0; ok && k < keys; ++k) {
        ok = STOREKEYITEM(store, table, k, key, sizeof key);
        const std::string name = key;
        // Keys that begin with five digits are not properties and are skipped: "00012" and
        // "12345x" are left out, while "1234" and "1234x" are kept.
        if (!ok || (name.size() >= 5 && name.find_first_not_of("0123456789") >= 5)) continue;
        if (StoreGetValue(store, table, name, 0, &value)) out->emplace_back(name, value);
    }
    if (store) {
        STORECLOSE(store);
        STOREDESTROY(store);
    }
    return ok;
}

// The entries of a level, depth first; false when the file gives an error.
bool DumpLevel(IndexFile* file, DWORD level, int depth, std::set<DWORD>* seen) {
    // Static because the function calls itself: 128 KB a call would add up quickly on the stack.
    // Sharing the buffers between depths works because an entry is printed before its children are
    // visited, and only locals are used after that.
    static char text[0x10000], targets[0x10000];
    for (DWORD n = 0;; ++n) {
        DWORD children = 0, childLevel = 0, tree = 0, targetCount = 0;
        // Entries are asked for until the call refuses one. INDEX_ERR_NOINDEX then means that the
        // level is finished; any other error makes the result false.
        if (!IndexGetEntry(file, level, n, text, sizeof text - 1, &children, &childLevel, &tree,
                           &targetCount, targets, sizeof targets - 1))
            return IndexGetLastError() == INDEX_ERR_NOINDEX;
        std::string joined;
        // The targets lie one after another, each with its own terminating zero. For two targets
        // "a" and "bc", at goes from 0 to 2 and the result is "a,bc".
        for (DWORD t = 0, at = 0; t < targetCount; ++t) {
            if (t) joined += ',';
            joined += Out(targets + at);
            at += static_cast<DWORD>(std::strlen(targets + at)) + 1;
        }
        std::printf("entry\t%d\t%s\t%s\n", depth, Out(text).c_str(), joined.c_str());
        // A level met again, or nesting deeper than any index has, would never end.
        if (children && (depth >= 128 || !seen->insert(childLevel).second)) return false;
        if (children && !DumpLevel(file, childLevel, depth + 1, seen)) return false;
    }
}

int DumpIndexFile(const std::string& file, LPCSTR path, Kind kind,
                  const std::vector<std::string>& keys) {
    IndexFile* index = IndexOpen(path);
    if (!index) return Fail(file, IndexGetLastErrorText());
    int status = 0;
    if (keys.empty()) {
        char name[0x10000];
        // The number of indexes is not asked for: the first number without a name ends the loop,
        // as does an error in an index.
        for (DWORD n = 0; status == 0 && IndexGetName(index, n, name, sizeof name - 1); ++n) {
            std::printf("index\t%u\t%s\n", n, Out(name).c_str());
            std::vector<std::pair<std::string, std::string>> properties;
            // A new set for each index, because each starts again at level 0 and the level numbers
            // of one say nothing about another.
            std::set<DWORD> seen;
            // The index must be selected before DumpLevel runs, since the entry calls there take a
            // level but no index number.
            if (!IndexSelect(index, n))
                status = Fail(file, IndexGetLastErrorText());
            else if (!(kind == Kind::Cdx ? CdxProperties(path, n, &properties)
                                         : QvxProperties(path, n, &properties)))
                status = Fail(file, kind == Kind::Cdx ? "Invalid index file" : "No Database");
            // Runs after a failed property read too, so the pairs found before the error are still
            // shown.
            for (const auto& [key, value] : properties)
                std::printf("property\t%s\t%s\n", Out(key).c_str(), Out(value).c_str());
            if (status == 0 && !DumpLevel(index, 0, 0, &seen))
                status = Fail(file, IndexGetLastErrorText());
        }
    } else if (kind == Kind::Cdx) {
        // Holds the longest property: CdxProperties shows one length byte, so at most 255
        // characters, and the terminating zero.
        char value[256];
        const bool selected = IndexSelect(index, 0);
        for (const std::string& key : keys) {
            if (selected && IndexGetProperty(index, Utf8ToAnsi(key).c_str(), value, sizeof value))
                std::printf("%s\t%s\n", key.c_str(), Out(value).c_str());
            else
                std::printf("%s\tabsent\n", key.c_str());
        }
    } else {
        // Looks keys up in the store itself, by the same way to the table as QvxProperties with n
        // = 0. Keys that the listing leaves out of the properties can therefore be found here. If
        // a step fails, table stays 0 and each key comes out absent.
        const HSTORE store = STORECREATE();
        std::string value;
        HSTORETABLE table = 0;
        if (store && STOREOPENEX(store, path, STORE_MODE_READ)) {
            const HSTORETABLE header = STOREGETTABLEHANDLE(store, kStoreHeaderTable);
            if (header && StoreGetValue(store, header, kStoreIndexTables, 0, &value))
                table = STOREGETTABLEHANDLE(store, value.substr(0, 3).c_str());
        }
        for (const std::string& key : keys) {
            std::string joined;
            // Counts the values found, and so tells a key with one empty value, printed as an
            // empty field, from a key with none, printed as absent.
            DWORD i = 0;
            for (; table && StoreGetValue(store, table, Utf8ToAnsi(key), i, &value); ++i)
                joined += (i ? "," : "") + Out(value);
            std::printf("%s\t%s\n", key.c_str(), i ? joined.c_str() : "absent");
        }
        if (store) {
            STORECLOSE(store);
            STOREDESTROY(store);
        }
    }
    IndexClose(index);
    return status;
}

int DumpTextFile(const std::string& file, LPCSTR path) {
    CTextFileNodeReader reader;
    CFileException error;
    if (!reader.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error))
        return Fail(file, "file exception " + std::to_string(error.m_cause));
    // Open reports failure by its return value, but the reads throw, so both ways are turned into
    // the same message with the cause number.
    try {
        const LONG count = reader.GetCount();
        std::printf("# text file, %d nodes\n", count);
        LONG group = -1;
        std::string name, groupName;
        for (LONG i = 0; i < count; ++i) {
            DWORD value = 0, second = 0;
            // The group's name is read along with the entry but not printed; the line carries its
            // number.
            reader.ReadEntry(i, &name, &value, &second, &group, &groupName);
            std::printf("%d\t%s\t%u\t%u\t%d\n", i, Out(name).c_str(), value, second, group);
        }
    } catch (const CFileException& e) {
        return Fail(file, "file exception " + std::to_string(e.m_cause));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the first argument is checked for a dash, so a file whose name begins with one has to
    // be given with a path, as in ./-name.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || argv[1][0] == '-') {
        std::fputs(kUsage, argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    const std::string file = argv[1];
    // Everything after the file is a key, even with a leading dash.
    const std::vector<std::string> keys(argv + 2, argv + argc);
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(file, ec).lexically_normal().string();
    std::string dos;
    if (ec || !dosns::ToDos(absolute, dos)) return Fail(file, "the path has no DOS name");
    // The kind comes from the header, whereas IndexOpen goes by the extension, so a .cdx or .qvx
    // file needs its proper extension as well.
    switch (Recognise(dos.c_str())) {
        case Kind::WordIndex:
            return DumpWordIndex(file, dos.c_str(), Kind::WordIndex, keys);
        case Kind::Compact:
            return DumpWordIndex(file, dos.c_str(), Kind::Compact, keys);
        case Kind::Cdx:
            return DumpIndexFile(file, dos.c_str(), Kind::Cdx, keys);
        case Kind::Qvx:
            return DumpIndexFile(file, dos.c_str(), Kind::Qvx, keys);
        case Kind::Qvt:
            if (!keys.empty()) {
                std::fputs("idxdump: keys are not looked up in a text file\n", stderr);
                return 2;
            }
            return DumpTextFile(file, dos.c_str());
        default:
            return Fail(file, "not an index file (or it cannot be read)");
    }
}
