// The .qvx writer and the expansion of placeholders from export lists (see index_tables.h).
//
// An export list line holds tab-separated fields: a decimal depth (no digits read as 0), a field
// not used here, the entry text and the target (may be empty). Lines are read up to 4,096 bytes
// (the rest of a longer line is skipped), trailing bytes below 0x20 are removed and lines left
// empty skipped. The entries of a placeholder go under a stack of parent keys that starts with
// the placeholder's parent at depth 0: a deeper line pushes the key last written (one level per
// line, at most 128 keys; deeper lines go under the top), a shallower one pops keys down to its
// depth.
#include "foundation/index_tables.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "foundation/store_access.h"
#include "platform/afx/afx_file.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/tvstr/tvstr.h"
#include "platform/user/window.h"

// Builds keyed-store index files and later replaces their placeholder entries with the entries of
// export lists. The writer is created, given indexes, then pairs and entries, and ends with
// IndexWriterSave, which writes the file and frees everything. Each index has its own table, where
// an entry is stored as a value under its parent's key. Two things recorded while writing drive
// the expansion: the list of parent keys that have placeholders, and the next free entry number,
// from which inserted entries go on counting.
struct IndexWriterIndex {
    IndexWriterIndex* next = nullptr;
    IndexWriter* writer = nullptr;
    WORD tableNumber = 0;
    HSTORETABLE table = 0;
    // Counting starts at 1 because 0 is the top level for the reader and the result
    // IndexWriterAddEntry gives for a null index.
    LONG nextEntry = 1;
    std::string name;
    std::vector<std::pair<std::string, std::string>> properties;
};

// Owns the store and the list of indexes, kept in the order they were added. The failed flag is
// never cleared: once set, IndexWriterSave writes no file and returns FALSE.
struct IndexWriter {
    WORD nextTable = 0;
    HSTORE store = 0;
    IndexWriterIndex* first = nullptr;
    IndexWriterIndex* last = nullptr;
    WORD failed = 0;
};

namespace {

constexpr size_t kLineLimit = 4096;
constexpr size_t kStackLimit = 128;

// Number 7 gives "007". Readers cut the first three characters off an "Index Tables" value to find
// the table, so the width is part of the file format.
std::string TableName(WORD n) {
    char text[8];
    std::snprintf(text, sizeof text, "%.3d", n);
    return text;
}

// A text shorter than the mark compares as unequal, so no length check is needed.
bool IsPlaceholder(const std::string& text) {
    return text.compare(0, kPlaceholderMarkLength, kPlaceholderMark) == 0;
}

// The part of a path after its last backslash, up to its first point.
std::string FileTitle(const std::string& path) {
    // The name ends at its first point, unlike in ExportListPath: "C:\docs\guide.v2.doc" gives
    // "guide" here.
    const size_t slash = path.rfind('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

// The export list of a document: its name without directories (at \ and /) or drive, its
// extension (from the last point) replaced by .qvi, in the export directory.
std::string ExportListPath(const std::string& document, const std::string& directory) {
    // With the directory "C:\out", "D:\docs\guide.v2.doc" becomes "C:\out\guide.v2.qvi". A
    // directory ending in a colon gets no backslash, so "C:" keeps meaning the current directory
    // of that drive.
    const size_t cut = document.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? document : document.substr(cut + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    std::string dir = directory;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
    return dir + name + ".qvi";
}

struct ExportLine {
    DWORD depth = 0;
    std::string text, target;
};

// The lines of an export list; false when it cannot be read.
bool ReadExportList(const std::string& path, std::vector<ExportLine>* lines) {
    CFile file;
    CFileException error;
    // Others may read the list meanwhile, but a list open for writing elsewhere cannot be opened
    // here, so a half-written one is not taken in.
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error)) return false;
    try {
        std::string line;
        bool skipping = false;
        char piece[4096];
        // Ends the current line and resets the state for the next one. The line "2\tx\tIntro\tid7"
        // gives depth 2, text "Intro" and target "id7". Trimming also takes off a carriage return
        // and trailing tabs, so a line may have fewer than four fields and the missing ones stay
        // empty. The cast to BYTE keeps characters from 0x80 up from counting as negative and
        // being trimmed.
        auto finish = [&]() {
            while (!line.empty() && static_cast<BYTE>(line.back()) < 0x20) line.pop_back();
            if (!line.empty()) {
                ExportLine e;
                size_t i = 0;
                while (i < line.size() && line[i] >= '0' && line[i] <= '9')
                    e.depth = e.depth * 10 + static_cast<DWORD>(line[i++] - '0');
                std::vector<std::string> fields;
                size_t start = 0;
                for (;;) {
                    const size_t tab = line.find('\t', start);
                    fields.push_back(
                        line.substr(start, tab == std::string::npos ? tab : tab - start));
                    if (tab == std::string::npos) break;
                    start = tab + 1;
                }
                if (fields.size() > 2) e.text = fields[2];
                if (fields.size() > 3) e.target = fields[3];
                lines->push_back(std::move(e));
            }
            line.clear();
            skipping = false;
        };
        for (;;) {
            const UINT got = file.Read(piece, sizeof piece);
            if (got == 0) break;
            // A line may run across two reads, so line and skipping live outside this loop.
            for (UINT i = 0; i < got; ++i) {
                if (piece[i] == '\n') {
                    finish();
                } else if (!skipping) {
                    if (line.size() < kLineLimit)
                        line += piece[i];
                    else
                        skipping = true;  // the rest of an over-long line
                }
            }
        }
        // The last line may lack a line feed; after a final line feed this finds an empty line and
        // adds nothing.
        finish();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

// Takes at most one message and returns at once when the queue is empty, so windows stay
// responsive without holding up the expansion for long.
void HandleOneMessage() {
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Works on one index table. An empty filter title lets every placeholder expand; otherwise only
// those whose document has that title do.
class Expansion {
public:
    Expansion(HSTORE store, HSTORETABLE table, const std::string& filterTitle,
              const std::string& exportDirectory)
        : store_(store), table_(table), filterTitle_(filterTitle), exportDir_(exportDirectory) {}

    // Expands the placeholders of one parent key.
    void ExpandKey(const std::string& parentKey) {
        // The values are copied out first because the key is emptied and written anew below.
        // Writing them back in order keeps the places: A, placeholder, B with a list of X and Y at
        // depth 0 becomes A, X, Y, B.
        std::vector<std::string> values;
        std::string value;
        for (DWORD i = 0; StoreGetValue(store_, table_, parentKey, i, &value); ++i)
            values.push_back(value);
        bool any = false;
        for (const std::string& v : values) any = any || Expands(v);
        // With nothing to expand the table stays untouched, so a parent whose placeholders are
        // already gone costs only this check.
        if (!any) return;
        STOREREMOVEALLOBJECTS(store_, table_, parentKey.c_str());
        std::string next;
        // New entries continue from the number IndexWriterSave stored, so their keys do not
        // collide with existing ones; without a stored number counting starts at 1.
        DWORD number = StoreGetValue(store_, table_, kStoreNextNode, 0, &next)
                           ? std::strtoul(next.c_str(), nullptr, 10)
                           : 1;
        for (const std::string& v : values) {
            if (!Expands(v))
                STORERECORDSTRING(store_, table_, parentKey.c_str(), v.c_str());
            else
                Insert(parentKey, v.substr(5 + kPlaceholderMarkLength), number);
            // The old number is removed before the new one is recorded, so the key holds a single
            // value. It is brought up to date after each placeholder.
            STOREREMOVEALLOBJECTS(store_, table_, kStoreNextNode);
            STORERECORDSTRING(store_, table_, kStoreNextNode, StoreEntryKey(number).c_str());
        }
    }

private:
    bool Expands(const std::string& value) const {
        // The length check must come first, because substr(5) throws on a shorter string.
        if (value.size() < 5 || !IsPlaceholder(value.substr(5))) return false;
        if (filterTitle_.empty()) return true;
        const std::string title = FileTitle(value.substr(5 + kPlaceholderMarkLength));
        return title.size() == filterTitle_.size() && AnsiEqualNoCase(title, filterTitle_);
    }

    // Adds the entries of one export list and moves number past them; the caller's counter changes
    // because it is passed by reference. When the list cannot be read nothing is added, and the
    // placeholder has already been removed by ExpandKey.
    void Insert(const std::string& parentKey, const std::string& document, DWORD& number) {
        std::vector<ExportLine> lines;
        if (!ReadExportList(ExportListPath(document, exportDir_), &lines)) return;
        struct Level {
            std::string key;
            DWORD depth;
        };
        std::vector<Level> stack{{parentKey, 0}};
        std::string lastKey = parentKey;
        for (const ExportLine& line : lines) {
            // Lines of depth 0, 1, 1, 0 numbered from 8 put 8 under the parent, 9 and 10 under 8,
            // and 11 under the parent again. The bottom of the stack is never popped, so there is
            // always a key to write under.
            if (line.depth > stack.back().depth) {
                if (stack.size() < kStackLimit) stack.push_back({lastKey, line.depth});
            } else {
                while (stack.size() > 1 && stack.back().depth > line.depth) stack.pop_back();
            }
            const std::string key = StoreEntryKey(number);
            STORERECORDSTRING(store_, table_, stack.back().key.c_str(), (key + line.text).c_str());
            if (!line.target.empty())
                STORERECORDSTRING(store_, table_, StoreTargetKey(number).c_str(),
                                  line.target.c_str());
            lastKey = key;
            ++number;
        }
    }

    HSTORE store_;
    HSTORETABLE table_;
    std::string filterTitle_, exportDir_;
};

}  // namespace

// Null is returned only when the writer itself cannot be allocated. A store that fails sets the
// flag instead, and the caller learns of it from IndexWriterSave.
IndexWriter* IndexWriterCreate() {
    IndexWriter* writer = new (std::nothrow) IndexWriter;
    if (!writer) return nullptr;
    writer->store = STORECREATE();
    if (!writer->store || !STORENEW(writer->store)) writer->failed = 1;
    return writer;
}

IndexWriterIndex* IndexWriterAddIndex(IndexWriter* writer, LPCSTR name) {
    if (!writer) return nullptr;
    IndexWriterIndex* index = new (std::nothrow) IndexWriterIndex;
    if (!index) {
        writer->failed = 1;
        return nullptr;
    }
    // The index is not yet in the list, so it must be freed here if copying the name throws.
    try {
        index->name = name ? name : "";
    } catch (const std::bad_alloc&) {
        delete index;
        writer->failed = 1;
        return nullptr;
    }
    index->writer = writer;
    index->tableNumber = writer->nextTable++;
    index->table = STORECREATETABLE(writer->store, TableName(index->tableNumber).c_str(), 10);
    // The index is linked even when its table could not be made, so that IndexWriterSave frees it.
    if (!index->table) writer->failed = 1;
    if (writer->last)
        writer->last->next = index;
    else
        writer->first = index;
    writer->last = index;
    return index;
}

// Pairs are only collected in memory here; IndexWriterSave records them in the table. A null value
// is kept as an empty string, and a null name is ignored.
void IndexWriterAddPair(IndexWriterIndex* index, LPCSTR name, LPCSTR value) {
    if (!index || index->writer->failed || !name) return;
    try {
        index->properties.emplace_back(name, value ? value : "");
    } catch (const std::bad_alloc&) {
        index->writer->failed = 1;
    }
}

// The number is used up and returned even when recording fails, so a caller can go on adding
// children under it; the failure shows at the save.
LONG IndexWriterAddEntry(IndexWriterIndex* index, LONG parent, LPCSTR text, LPCSTR target) {
    if (!index) return 0;
    IndexWriter* writer = index->writer;
    const LONG number = index->nextEntry++;
    const std::string entry = StoreEntryKey(static_cast<DWORD>(number)) + (text ? text : "");
    const std::string parentKey = StoreEntryKey(static_cast<DWORD>(parent));
    if (!STORERECORDSTRING(writer->store, index->table, parentKey.c_str(), entry.c_str()))
        writer->failed = 1;
    if (target && *target &&
        !STORERECORDSTRING(writer->store, index->table,
                           StoreTargetKey(static_cast<DWORD>(number)).c_str(), target))
        writer->failed = 1;
    if (text && IsPlaceholder(text)) {
        // Removing the key before recording it keeps a parent with several placeholders in the
        // list once.
        STOREREMOVESTRING(writer->store, index->table, kStoreOptimisation, parentKey.c_str());
        if (!STORERECORDSTRING(writer->store, index->table, kStoreOptimisation, parentKey.c_str()))
            writer->failed = 1;
    }
    return number;
}

// Ends the writer's life whether or not the save succeeds: the writer and every index pointer it
// gave out are invalid afterwards.
BOOL IndexWriterSave(IndexWriter* writer, LPCSTR path) {
    if (!writer) return FALSE;
    HSTORE store = writer->store;
    const HSTORETABLE header = writer->failed ? 0 : STORECREATETABLE(store, kStoreHeaderTable, 10);
    if (!header ||
        !STORERECORDSTRING(store, header, kStoreNextTable, TableName(writer->nextTable).c_str()))
        writer->failed = 1;
    // Each round stores the next free number, the pairs and the header's "Index Tables" value,
    // such as "002Glossary" for table 2. The first failure ends the loop, and no file is saved.
    for (IndexWriterIndex* i = writer->first; i && !writer->failed; i = i->next) {
        bool ok = STORERECORDSTRING(store, i->table, kStoreNextNode,
                                    StoreEntryKey(static_cast<DWORD>(i->nextEntry)).c_str());
        for (const auto& [name, value] : i->properties)
            ok = ok && STORERECORDSTRING(store, i->table, name.c_str(), value.c_str());
        ok = ok && STORERECORDSTRING(store, header, kStoreIndexTables,
                                     (TableName(i->tableNumber) + i->name).c_str());
        if (!ok) writer->failed = 1;
    }
    const BOOL saved = !writer->failed && STORESAVE(store, path);
    if (store) {
        STORECLOSE(store);
        STOREDESTROY(store);
    }
    for (IndexWriterIndex* i = writer->first; i;) {
        // The link is read before the index holding it is deleted.
        IndexWriterIndex* next = i->next;
        delete i;
        i = next;
    }
    delete writer;
    return saved;
}

BOOL LoadIndexTables(RuleContext* context, LPCSTR path, LPCSTR filter, LPCSTR exportDirectory) {
    const HSTORE store = STORECREATE();
    if (!store || !STOREOPENEX(store, path, STORE_MODE_CHANGE)) {
        if (store) STOREDESTROY(store);
        if (context) SetRuleError(context, kRuleErrorCode, "Can't open the index file.");
        return FALSE;
    }
    BOOL result = TRUE;
    try {
        const HSTORETABLE header = STOREGETTABLEHANDLE(store, kStoreHeaderTable);
        // A null or empty filter gives an empty title, which makes every placeholder match.
        const std::string title = filter ? FileTitle(filter) : std::string();
        std::string value, parentKey;
        for (DWORD i = 0; header && StoreGetValue(store, header, kStoreIndexTables, i, &value);
             ++i) {
            const HSTORETABLE table = STOREGETTABLEHANDLE(store, value.substr(0, 3).c_str());
            if (!table) continue;
            Expansion expansion(store, table, title, exportDirectory ? exportDirectory : "");
            // ExpandKey leaves this list of parents alone, so k stays valid while the tables
            // change. Parents remain listed afterwards, and a later call with another filter can
            // expand what this one left.
            for (DWORD k = 0; StoreGetValue(store, table, kStoreOptimisation, k, &parentKey); ++k) {
                HandleOneMessage();
                expansion.ExpandKey(parentKey);
            }
        }
    } catch (const std::bad_alloc&) {
        result = FALSE;  // the changes made so far are dropped with the store, unwritten
    }
    // The store is closed only when the expansion ran to its end, and a failed close counts as a
    // failed write. It is destroyed either way.
    if (result && !STORECLOSE(store)) result = FALSE;
    STOREDESTROY(store);
    if (!result && context) SetRuleError(context, kRuleErrorCode, "Can't write the index file.");
    return result;
}

BOOL LoadIndexTablesForFile(RuleContext* context, LPCSTR path, LPCSTR document,
                            LPCSTR exportDirectory) {
    return LoadIndexTables(context, path, document ? document : "", exportDirectory);
}

BOOL LoadAllIndexTables(RuleContext* context, LPCSTR path, LPCSTR exportDirectory) {
    return LoadIndexTables(context, path, nullptr, exportDirectory);
}

// Compares the index with the file of the same name in the export directory. With the index from
// 10:00 and its copy from 10:05, an export list from 10:07 makes the copy out of date; equal times
// do not. If the index or its copy has no readable status, the answer is TRUE.
BOOL IndexTablesOutOfDate(LPCSTR path, LPCSTR exportDirectory) {
    const std::string index = path ? path : "";
    std::string dir = exportDirectory ? exportDirectory : "";
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    const size_t cut = index.find_last_of("\\/:");
    const std::string copy = dir + (cut == std::string::npos ? index : index.substr(cut + 1));
    CFileStatus original, expanded;
    if (!CFile::GetStatus(index.c_str(), original) || !CFile::GetStatus(copy.c_str(), expanded))
        return TRUE;
    const auto copyTime = expanded.m_mtime.GetTime();
    if (original.m_mtime.GetTime() > copyTime) return TRUE;
    find_t find;
    BOOL newer = FALSE;
    // The search stops at the first newer list, and a list whose status cannot be read is passed
    // over.
    for (unsigned r = _dos_findfirst((dir + "*.qvi").c_str(), _A_NORMAL, &find); r == 0 && !newer;
         r = _dos_findnext(&find)) {
        CFileStatus list;
        if (CFile::GetStatus((dir + find.name).c_str(), list) && list.m_mtime.GetTime() > copyTime)
            newer = TRUE;
    }
    _dos_findclose(&find);
    return newer;
}
