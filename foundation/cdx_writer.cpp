// The .cdx writer (see cdx_writer.h). Output goes through a 1,024-byte write buffer with a
// running file position (larger pieces are written directly) into a work file beside the
// target; the directory slots are filled in once each index is written. A level is written
// depth first: the child levels of its entries (with their revised marks and node ranges), then
// its entry table and entries (in store order, or sorted for a level the index's "Sort Listbox"
// properties sort), then its prefix tree.
#include "foundation/cdx_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/problem.h"
#include "foundation/store_access.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/profile.h"
#include "platform/libs/qvlib/qvlib.h"
#include "platform/libs/tvstr/tvstr.h"
#include "tfx/byte_order.h"
#include "tfx/prefix_tree.h"
#include "tfx/tfx_file.h"

namespace {

constexpr size_t kBufferSize = 1024;
// Five u32 values, which WriteIndex patches in at the end of each index.
constexpr DWORD kSlotSize = 20;
// Index names, entry texts and targets carry a u16 length, so longer ones are cut to this.
constexpr DWORD kMaxShort = 0xFFFF;
constexpr size_t kMaxByte = 0xFF;
// Levels at depth 0 to 3 can be sorted; deeper ones stay in store order.
constexpr int kSortedDepths = 4;

// The output: buffered writes at a running position, and patches of bytes already written.
class Output : public TfxTreeSink {
public:
    // The position must be where the handle stands, since Patch later seeks back to it.
    Output(int handle, DWORD position) : handle_(handle), position_(position) {}

    // Counts the bytes still in the buffer too, so an offset can be noted before the data before
    // it reaches the disk.
    DWORD Position() override { return static_cast<DWORD>(position_); }
    BOOL Write(const void* data, DWORD length) override {
        // Offsets in the file are u32, so a write that would end beyond 0xFFFFFFFF fails. The sum
        // is 64 bits wide and does not wrap.
        if (failed_ || position_ + length > 0xFFFFFFFFull) return Failed();
        if (length >= kBufferSize) {
            // The buffered bytes come earlier in the file and must go out before a large piece
            // that bypasses the buffer.
            if (!Flush() || !Raw(data, length)) return Failed();
        } else {
            buffer_.append(static_cast<const char*>(data), length);
            if (buffer_.size() >= kBufferSize && !Flush()) return Failed();
        }
        position_ += length;
        return TRUE;
    }
    BOOL Write(const std::string& bytes) {
        return Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // Overwrites bytes at an earlier offset without moving the running position. The flush comes
    // first because buffered bytes belong at the current end, and the last seek returns there;
    // without it the next write would land after the patch.
    BOOL Patch(DWORD offset, const std::string& bytes) {
        long at = 0;
        if (!Flush() || _dos_seek(handle_, offset, DOS_SEEK_SET, &at) != 0 ||
            !Raw(bytes.data(), static_cast<DWORD>(bytes.size())) ||
            _dos_seek(handle_, static_cast<long>(position_), DOS_SEEK_SET, &at) != 0)
            return Failed();
        return TRUE;
    }
    // A failure is remembered: once failed_ is set, Write, Flush and Patch all return FALSE, so
    // callers may stop at the first one they see.
    BOOL Flush() {
        if (failed_) return FALSE;
        if (buffer_.empty()) return TRUE;
        const BOOL ok = Raw(buffer_.data(), static_cast<DWORD>(buffer_.size()));
        buffer_.clear();
        return ok ? TRUE : Failed();
    }
    bool HasFailed() const { return failed_; }

private:
    BOOL Raw(const void* data, DWORD length) {
        unsigned written = 0;
        // On a full disk the DOS write can succeed with fewer bytes than asked, so the count is
        // checked as well.
        return _dos_write(handle_, data, length, &written) == 0 && written == length;
    }
    BOOL Failed() {
        failed_ = true;
        return FALSE;
    }

    int handle_;
    unsigned long long position_ = 0;
    std::string buffer_;
    bool failed_ = false;
};

struct Range {
    DWORD node[2];
    DWORD first, last;
};

// Ranges of one node merge when they overlap or lie within 2 of each other; the result is in
// node and position order.
void MergeRanges(std::vector<Range>& ranges) {
    // Once sorted by node and start, a range can merge only with the last one kept, so a single
    // pass is enough.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
        if (a.node[0] != b.node[0]) return a.node[0] < b.node[0];
        if (a.node[1] != b.node[1]) return a.node[1] < b.node[1];
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    });
    std::vector<Range> merged;
    for (const Range& r : ranges) {
        if (!merged.empty()) {
            Range& m = merged.back();
            // In one node 10..20 and 22..30 become 10..30, while a range starting at 23 stays
            // separate. The 64-bit sum keeps a last value near the u32 limit from wrapping.
            if (m.node[0] == r.node[0] && m.node[1] == r.node[1] &&
                static_cast<unsigned long long>(r.first) <=
                    static_cast<unsigned long long>(m.last) + 2) {
                // The later range may end inside the earlier one, so the larger end is kept.
                m.last = std::max(m.last, r.last);
                continue;
            }
        }
        merged.push_back(r);
    }
    ranges.swap(merged);
}

// Folds a to z alone; accented letters keep their byte value and sort by it.
BYTE Upper(BYTE c) {
    return c >= 'a' && c <= 'z' ? static_cast<BYTE>(c - 32) : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The group of a sorted entry: its first character with capitals folded, all digits as one.
int Group(const std::string& text) {
    // -1 puts entries without text before all others.
    if (text.empty()) return -1;
    return IsDigit(text[0]) ? '0' : Upper(static_cast<BYTE>(text[0]));
}

// Natural order: letters compared as capitals, runs of digits by their value, a string that
// begins another first.
int NaturalCompare(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            // Leading zeros are skipped but the last digit stays, so "000" counts as "0" and "007"
            // equals "7".
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Without leading zeros the longer run is the larger number: "Part 10" follows "Part
            // 9". Runs of equal length compare digit by digit, so no number is converted and none
            // can overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            const int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const BYTE x = Upper(static_cast<BYTE>(a[i])), y = Upper(static_cast<BYTE>(b[j]));
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    const bool aDone = i >= a.size(), bDone = j >= b.size();
    // Reached when one string ran out without a difference. Both can run out together though they
    // differ, as "a07" and "A7" do; the caller then treats them as equal.
    return aDone && bDone ? 0 : aDone ? -1 : 1;
}

// What a written level hands up to the entry above it, or to the directory slot: its offsets in
// the file, whether anything in it is marked, and the merged ranges of its entries.
struct LevelInfo {
    DWORD count = 0, table = 0, first = 0, tree = 0;
    bool marked = false;
    std::vector<Range> ranges;
};

// The stored text is what gets written, while clean serves for sorting and for the prefix tree.
// The child's LevelInfo travels with the entry, so sorting cannot separate an entry from its
// offsets.
struct Entry {
    DWORD number = 0;
    std::string text, clean;
    DWORD childCount = 0;
    LevelInfo child;
    std::vector<std::string> targets;
    bool marked = false;
    std::vector<Range> ranges;
};

// Failed: the file could not be written; Damaged: the store's entries nest in a loop or deeper
// than any export list does.
enum class Outcome { Done, Cancelled, Failed, Damaged };

constexpr int kMaxDepth = 128;

// Writes all indexes of one store in one run. WriteIndex sets the per-index fields anew, and
// WriteLevel and WriteEntries call each other down the levels. Any outcome but Done is passed
// straight up and ends the run.
class Writer {
public:
    Writer(HSTORE store, Output& out, LPCSTR library, IndexProgressProc progress, LPVOID context)
        : store_(store), out_(out), library_(library), progress_(progress), context_(context) {}

    Outcome WriteAll();
    void SetMarks(DWORD flagsHandle) { flags_ = flagsHandle; }
    void SetRangeIndex(const std::string& name) { rangeIndex_ = name; }

private:
    struct Directory {
        std::string table, name;
        DWORD slotAt = 0;
    };

    Outcome WriteIndex(const Directory& index, DWORD sequence);
    Outcome WriteLevel(const std::string& parentKey, int depth, LevelInfo* info);
    Outcome WriteEntries(const std::string& parentKey, int depth, LevelInfo* info);
    // Each index has 256 steps, shared among the entries of its first two levels. In the second
    // index written (base 256), after 5 of 10 entries, 256 + 128 = 384 is reported. FALSE means
    // the callback asked to stop.
    bool Report() {
        if (!progress_) return true;
        const unsigned long long share = firstTwo_ ? 256ull * handled_ / firstTwo_ : 0;
        ++handled_;
        return progress_(static_cast<DWORD>(base_ + share), total_, context_) != 0;
    }

    HSTORE store_;
    Output& out_;
    LPCSTR library_;
    IndexProgressProc progress_;
    LPVOID context_;
    DWORD flags_ = 0;
    std::string rangeIndex_;
    // The index being written.
    HSTORETABLE table_ = 0;
    bool sorted_[kSortedDepths] = {};
    bool ranges_ = false;
    DWORD total_ = 0, base_ = 0, firstTwo_ = 0, handled_ = 0;
    std::vector<std::string> path_;  // the keys of the levels being written, outermost first
};

Outcome Writer::WriteAll() {
    std::vector<Directory> indexes;
    const HSTORETABLE header = STOREGETTABLEHANDLE(store_, kStoreHeaderTable);
    std::string value;
    // The first three characters of a value name the index's table and the rest is the index's
    // name. Without a header table the directory is written with no indexes.
    for (DWORD i = 0; header && StoreGetValue(store_, header, kStoreIndexTables, i, &value); ++i)
        indexes.push_back({value.substr(0, 3), value.size() > 3 ? value.substr(3) : "", 0});

    // The directory, its slots empty for now.
    std::string dir;
    for (Directory& d : indexes) {
        if (d.name.size() > kMaxShort) d.name.resize(kMaxShort);
        TfxAppendU16(dir, static_cast<DWORD>(d.name.size()));
        dir += d.name;
        // The 8 bytes are the size and count fields before the entries. With the directory at 54,
        // a first index with a 5-letter name has its slot at 54 + 8 + 7 = 69.
        d.slotAt = TFX_STDHDR_SIZE + 8 + static_cast<DWORD>(dir.size());
        dir.append(kSlotSize, '\0');
    }
    std::string head;
    // The size counts the index count field after it but not itself, hence the 4.
    TfxAppendU32(head, static_cast<DWORD>(dir.size() + 4));
    TfxAppendU32(head, static_cast<DWORD>(indexes.size()));
    if (!out_.Write(head) || !out_.Write(dir)) return Outcome::Failed;

    total_ = static_cast<DWORD>(indexes.size() * 256);
    DWORD sequence = 0;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it, ++sequence) {
        const Outcome o = WriteIndex(*it, sequence);
        if (o != Outcome::Done) return o;
    }
    // Each index ends in a patch, which flushes, so bytes are still waiting here only when the
    // store lists no index.
    return out_.Flush() ? Outcome::Done : Outcome::Failed;
}

Outcome Writer::WriteIndex(const Directory& index, DWORD sequence) {
    base_ = sequence * 256;
    handled_ = 0;
    if (progress_ && !progress_(base_, total_, context_)) return Outcome::Cancelled;
    table_ = STOREGETTABLEHANDLE(store_, index.table.c_str());
    // Node ranges are gathered for the one index name the library gave; the others write a range
    // count of 0.
    ranges_ = !rangeIndex_.empty() && AnsiEqualNoCase(rangeIndex_, index.name);
    std::string value;
    for (int d = 0; d < kSortedDepths; ++d) {
        // The keys count from 1 and the depths from 0: "Sort Listbox 1" sorts the top level.
        const std::string key = "Sort Listbox " + std::to_string(d + 1);
        sorted_[d] = table_ && StoreGetValue(store_, table_, key, 0, &value) &&
                     lstrcmpi(value.c_str(), "true") == 0;
    }
    // The key without a number also stands for the top level; it can turn sorting on but not off.
    if (table_ && StoreGetValue(store_, table_, "Sort Listbox", 0, &value) &&
        lstrcmpi(value.c_str(), "true") == 0)
        sorted_[0] = true;

    // The property block: every key but the entry keys, with its first value.
    std::string block;
    DWORD keys = 0;
    if (table_) STOREKEYCOUNT(store_, table_, &keys);
    char key[128];
    for (DWORD k = 0; k < keys; ++k) {
        if (!STOREKEYITEM(store_, table_, k, key, sizeof key)) continue;
        std::string name = key;
        // A name that begins with five digits is an entry key, not a property.
        if (name.size() >= 5 && std::all_of(name.begin(), name.begin() + 5, IsDigit)) continue;
        if (!StoreGetValue(store_, table_, name, 0, &value)) continue;
        // Cut to fit the length byte, and after the lookup above, which needs the whole name.
        name.resize(std::min(name.size(), kMaxByte));
        value.resize(std::min(value.size(), kMaxByte));
        block += static_cast<char>(name.size());
        block += name;
        block += static_cast<char>(value.size());
        block += value;
    }
    const DWORD properties = out_.Position();
    std::string size;
    TfxAppendU32(size, static_cast<DWORD>(block.size()));
    if (!out_.Write(size) || !out_.Write(block)) return Outcome::Failed;

    firstTwo_ = 0;
    LevelInfo top;
    // Holds for a missing table: the slot then has count 0, no tree, and both offsets at the end
    // of the property block. WriteLevel replaces them.
    top.table = top.first = out_.Position();
    if (table_) {
        // Counts the same entries that WriteEntries reports at depth 0 and 1: three top entries
        // with 4, 0 and 2 children give 9.
        for (DWORD i = 0; StoreGetValue(store_, table_, kStoreTopKey, i, &value); ++i)
            firstTwo_ +=
                1 + StoreValueCount(store_, table_, StoreEntryKey(StoreEntryNumber(value)));
        const Outcome o = WriteLevel(kStoreTopKey, 0, &top);
        if (o != Outcome::Done) return o;
    }
    std::string slot;
    // The slot is patched last because its offsets are known only now that the levels are written;
    // the values must keep this order.
    for (DWORD v : {properties, top.count, top.table, top.first, top.tree}) TfxAppendU32(slot, v);
    return out_.Patch(index.slotAt, slot) ? Outcome::Done : Outcome::Failed;
}

Outcome Writer::WriteLevel(const std::string& parentKey, int depth, LevelInfo* info) {
    // The path holds just the levels now open, so a key found there means an entry lies below
    // itself and the recursion would not end. An entry under two different parents is no loop; its
    // level is written once for each.
    if (depth >= kMaxDepth || std::find(path_.begin(), path_.end(), parentKey) != path_.end())
        return Outcome::Damaged;
    path_.push_back(parentKey);
    const Outcome o = WriteEntries(parentKey, depth, info);
    path_.pop_back();
    return o;
}

// Works in this order: read the entries, write the levels below them, sort, build the bytes, then
// write table, entries and tree. Children must come first because an entry's bytes hold the
// offsets of its child level.
Outcome Writer::WriteEntries(const std::string& parentKey, int depth, LevelInfo* info) {
    std::vector<Entry> entries;
    std::string value;
    for (DWORD i = 0; StoreGetValue(store_, table_, parentKey, i, &value); ++i) {
        Entry e;
        e.number = StoreEntryNumber(value);
        // The first five characters are the entry number: "00012Apples" has the text "Apples". A
        // value with no more than five characters has an empty text.
        e.text = value.size() > 5 ? value.substr(5, kMaxShort) : std::string();
        e.clean = CleanIndexText(e.text);
        e.childCount = StoreValueCount(store_, table_, StoreEntryKey(e.number));
        entries.push_back(std::move(e));
    }
    for (Entry& e : entries) {
        // Deeper entries are not reported, as they are not in firstTwo_ either; a stop is
        // therefore noticed at the next entry of the first two levels.
        if (depth <= 1 && !Report()) return Outcome::Cancelled;
        if (e.childCount) {
            const Outcome o = WriteLevel(StoreEntryKey(e.number), depth + 1, &e.child);
            if (o != Outcome::Done) return o;
        }
        const std::string targetKey = StoreTargetKey(e.number);
        for (DWORD t = 0; StoreGetValue(store_, table_, targetKey, t, &value); ++t)
            e.targets.push_back(value.substr(0, kMaxShort));
        WORD flags = 0;
        // The first target alone decides whether the entry itself is revised. Without a flags
        // handle nothing gets marked.
        if (flags_ && !e.targets.empty() &&
            QVLIBNODEFILEGETFLAGS(flags_, e.targets[0].c_str(), &flags) &&
            (flags & QVLIB_NODE_REVISED))
            e.marked = true;
        // Hands the mark upward level by level, so a revised entry marks all its ancestors.
        if (e.child.marked) e.marked = true;
        if (ranges_) {
            DWORD details[4];
            // Again the first target alone gives a range; the child level's ranges join it, so an
            // entry covers everything below it.
            if (!e.targets.empty() && QVLIBGETNODEDETAILS(library_, e.targets[0].c_str(), details))
                e.ranges.push_back(Range{{details[0], details[1]}, details[2], details[3]});
            e.ranges.insert(e.ranges.end(), e.child.ranges.begin(), e.child.ranges.end());
            MergeRanges(e.ranges);
        }
    }
    if (depth < kSortedDepths && sorted_[depth]) {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            const int ga = Group(a.clean), gb = Group(b.clean);
            if (ga != gb) return ga < gb;
            return NaturalCompare(a.clean, b.clean) < 0;
        });
        // Entries that compare equal end up in the reverse of their store order.
        for (size_t i = 0; i < entries.size();) {
            // Equal entries stand side by side after the sort, so each run can be turned round in
            // place. "apple" followed by "Apple" in the store is written as "Apple", "apple". The
            // stable sort matters here: without it the order inside a run would be undefined.
            size_t j = i + 1;
            while (j < entries.size() && Group(entries[i].clean) == Group(entries[j].clean) &&
                   NaturalCompare(entries[i].clean, entries[j].clean) == 0)
                ++j;
            std::reverse(entries.begin() + static_cast<long>(i),
                         entries.begin() + static_cast<long>(j));
            i = j;
        }
    }

    // The entries are built in memory first, since the table before them needs every entry's size.
    std::vector<std::string> bytes;
    for (size_t j = 0; j < entries.size(); ++j) {
        const Entry& e = entries[j];
        std::string b;
        // The number is the place in written order, after sorting, not the store's entry number;
        // the tree below refers to entries by the same number.
        TfxAppendU32(b, static_cast<DWORD>(j));
        TfxAppendU16(b, static_cast<DWORD>(e.text.size()));
        b += e.text;
        TfxAppendU32(b, e.childCount);
        // The three child offsets are present only with a non-zero count, so a reader must test
        // the count before it reads on.
        if (e.childCount) {
            TfxAppendU32(b, e.child.table);
            TfxAppendU32(b, e.child.first);
            TfxAppendU32(b, e.child.tree);
        }
        TfxAppendU32(b, static_cast<DWORD>(e.targets.size()));
        for (const std::string& t : e.targets) {
            TfxAppendU16(b, static_cast<DWORD>(t.size()));
            b += t;
        }
        TfxAppendU32(b, static_cast<DWORD>(e.ranges.size()));
        for (const Range& r : e.ranges)
            for (DWORD v : {r.node[0], r.node[1], r.first, r.last}) TfxAppendU32(b, v);
        b += static_cast<char>(e.marked ? 1 : 0);
        bytes.push_back(std::move(b));
    }
    info->count = static_cast<DWORD>(entries.size());
    info->table = out_.Position();
    // For 3 entries at position 1000 the table fills 1000 to 1011 and the first entry starts at
    // 1012; if that one has 30 bytes, the second is at 1042. The 64-bit sum lets the check below
    // see an offset too large for the table.
    unsigned long long at = info->table + 4ull * entries.size();
    info->first = static_cast<DWORD>(at);
    std::string table;
    for (const std::string& b : bytes) {
        if (at > 0xFFFFFFFFull) return Outcome::Failed;
        TfxAppendU32(table, static_cast<DWORD>(at));
        at += b.size();
    }
    if (!out_.Write(table)) return Outcome::Failed;
    // Begun only now that the child levels are done: the builder holds one tree at a time, and a
    // child level would have started its own in between.
    WordIndexBegin();
    for (size_t j = 0; j < entries.size(); ++j) {
        if (!out_.Write(bytes[j])) return Outcome::Failed;
        if (!WordIndexAdd(entries[j].clean.c_str(), static_cast<DWORD>(j))) return Outcome::Failed;
        info->marked = info->marked || entries[j].marked;
        info->ranges.insert(info->ranges.end(), entries[j].ranges.begin(), entries[j].ranges.end());
    }
    // The tree goes to the same output right behind the entries, and its root offset is kept for
    // the parent entry or the slot.
    if (WordIndexEnd(out_, &info->tree) != 0) return Outcome::Failed;
    // Each entry's ranges are merged already, but those of different entries can still overlap.
    if (ranges_) MergeRanges(info->ranges);
    return Outcome::Done;
}

}  // namespace

std::string CleanIndexText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out += text[i++];
            continue;
        }
        if (i + 1 >= text.size()) break;  // a backslash at the end keeps nothing
        const char code = text[i + 1];
        i += 2;
        // As an example, "\b Red\b0  ink" becomes "Red ink": each code takes one blank, and the
        // second of the two blanks stays as text. \T and \t take no 0, so a 0 after them is kept.
        if (code == 'B' || code == 'b' || code == 'I' || code == 'i' || code == 'T' ||
            code == 't') {
            if ((code != 'T' && code != 't') && i < text.size() && text[i] == '0') ++i;
            if (i < text.size() && text[i] == ' ') ++i;
        } else {
            // The backslash goes and the character stays, so a doubled backslash gives a single
            // one.
            out += code;
        }
    }
    return out;
}

BOOL WriteLibraryIndexFile(LPCSTR libraryPath, LPCSTR projectIni, LPCSTR storePath,
                           LPCSTR outputPath, IndexProgressProc progress, LPVOID context) {
    const HSTORE store = STORECREATE();
    if (!store) {
        SetProblem(2001);
        return FALSE;
    }
    if (!STOREOPENEX(store, storePath, STORE_MODE_READ)) {
        const WORD code = STOREGETLASTERROR(store);
        SetProblemText(static_cast<SHORT>(code), StoreErrorText(code).c_str(), TRUE);
        STOREDESTROY(store);
        return FALSE;
    }
    // A read-only or busy target is refused before anything is written.
    int hold = -1, handle = -1;
    unsigned attrib = 0;
    std::string work;
    // An existing target is opened with others shut out and held open while the work file is
    // written, so it cannot become busy meanwhile. When there is no target yet, hold stays -1.
    if ((_dos_getfileattr(outputPath, &attrib) == 0 &&
         _dos_open(outputPath, _O_RDWR | SH_DENYRW, &hold) != 0) ||
        CreateWorkFile(outputPath, "~CDX", &work, &handle) != 0) {
        if (hold != -1) _dos_close(hold);
        STORECLOSE(store);
        STOREDESTROY(store);
        SetProblem(2128, outputPath);
        return FALSE;
    }

    // Starts as Failed, so that a header that cannot be written, or memory running out, counts as
    // a failure without further steps.
    Outcome outcome = Outcome::Failed;
    bool memory = false;
    try {
        TfxStdHeader header;
        header.fileType = TFX_FILETYPE_CDX;
        header.version = 2;
        if (TfxWriteStdHeader(handle, &header) == 0) {
            // The header went straight to the handle, so the output's position starts right behind
            // it.
            Output out(handle, TFX_STDHDR_SIZE);
            Writer writer(store, out, libraryPath, progress, context);
            char rangeIndex[64] = {};
            QVLIBORDINAL71(libraryPath, QVLIB_QUERY_RANGE_INDEX, rangeIndex, sizeof rangeIndex);
            writer.SetRangeIndex(rangeIndex);
            // Without a project INI the marks are off; with one they are on unless the key is 0.
            const bool marks =
                projectIni &&
                GetPrivateProfileInt("Publish Files", "IndexRevisionMarks", 1, projectIni) != 0;
            const DWORD flags = marks ? QVLIBORDINAL88(libraryPath, 0) : 0;
            writer.SetMarks(flags);
            // The writer uses the flags handle throughout this call, so it is released only
            // afterwards.
            outcome = writer.WriteAll();
            if (flags) QVLIBORDINAL89(flags);
        }
    } catch (const std::bad_alloc&) {
        memory = true;
    }
    STORECLOSE(store);
    STOREDESTROY(store);
    // The close stands first in the condition so that it runs whatever the outcome; an error on
    // closing also counts, as the last data may not have reached the disk.
    bool ok = _dos_close(handle) == 0 && outcome == Outcome::Done && !memory;
    // The hold on the target has to end before the replacement, or this program's own lock would
    // stand in its way.
    if (hold != -1) _dos_close(hold);
    if (ok && ReplaceFile(work.c_str(), outputPath) != 0) ok = false;
    if (!ok) {
        // The unfinished work file goes in every failing case, a cancelled run included. Damage is
        // reported against the store, other write failures against the output.
        _dos_unlink(work.c_str());
        if (memory)
            SetProblem(2001);
        else if (outcome == Outcome::Damaged)
            SetProblem(2128, storePath);
        else if (outcome != Outcome::Cancelled)
            SetProblem(2128, outputPath);
    }
    return ok ? TRUE : FALSE;
}
