// The full walks of index files (see index_walk.h).
#include "tests/index_support/index_walk.h"

#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "foundation/cdx_writer.h"
#include "foundation/index_file.h"
#include "foundation/text_file_node_reader.h"
#include "platform/libs/tvstr/tvstr.h"
#include "tfx/page_reader.h"
#include "tfx/wordidx.h"

namespace idxtest {
namespace {

// Sorts an error code: one from allowed is a refusal that damaged input may cause and sets failed;
// another sets unexpected and adds the call and code to what.
void Note(WalkOutcome& o, WORD code, std::initializer_list<WORD> allowed, const char* call) {
    for (WORD a : allowed)
        if (code == a) {
            o.failed = true;
            return;
        }
    o.unexpected = true;
    o.what += std::string(call) + " gave " + std::to_string(code) + "; ";
}

struct CdxWalk {
    IndexFile* file;
    CTfxPageReader* trees;  // the same file through a page reader, for its level trees
    bool cdx;
    WalkOutcome* outcome;
    // The child levels entered so far. It is shared by the whole recursion, so a loop is noticed
    // at whatever depth it closes.
    std::set<DWORD> seen;
    // One byte larger than the size passed to IndexGetEntry. All depths share the buffers, which
    // works because an entry's text is used before the descent and the next call fills them again.
    std::vector<char> text = std::vector<char>(0x10000), targets = std::vector<char>(0x10000);

    // The entries of a level, each cleaned text searched in the level's tree.
    bool Level(DWORD level, DWORD levelTree, int depth) {
        // The bound ends a level that keeps handing out entries; reaching it is reported as
        // unexpected below the loop.
        for (DWORD n = 0; n < 0x100000; ++n) {
            DWORD children = 0, childLevel = 0, tree = 0, count = 0;
            if (!IndexGetEntry(file, level, n, text.data(), 0xFFFF, &children, &childLevel, &tree,
                               &count, targets.data(), 0xFFFF)) {
                const WORD e = IndexGetLastError();
                // Running out of entries is the normal end only after at least one was read. At n
                // = 0 the same code goes to Note and counts as a failure.
                if (e == INDEX_ERR_NOINDEX && n > 0) return true;  // the end of the level
                Note(*outcome, e, {INDEX_ERR_INVALID, INDEX_ERR_NOINDEX, STORE_ERR_NOTSTORE},
                     "IndexGetEntry");
                return false;
            }
            // Without a page reader or a tree for this level the search is left out and only the
            // entries are walked.
            if (trees && levelTree) {
                DWORD number = 0;
                if (WORD e = trees->FindInTree(levelTree, CleanIndexText(text.data()), &number))
                    Note(*outcome, e, {TFX_PAGE_INVALID}, "FindInTree");
            }
            if (children) {
                // A .cdx child level lies before its parent's, so none comes twice; a damaged .qvx
                // can name its levels in a loop, which its walker has to stop.
                if (depth > 200 || !seen.insert(childLevel).second) {
                    // In a .cdx a repeat, or a depth above 200, is unexpected; in the other format
                    // the walk just stops.
                    if (cdx) {
                        outcome->unexpected = true;
                        outcome->what += "a level handed out twice; ";
                    }
                    return false;
                }
                // A false from below is passed up through all depths, so the first stop ends the
                // walk of this index.
                if (!Level(childLevel, tree, depth + 1)) return false;
            }
        }
        outcome->unexpected = true;
        outcome->what += "a level without end; ";
        return false;
    }
};

}  // namespace

std::vector<std::string> ReadRecords(TfxWordIndex& index, DWORD entry) {
    std::vector<std::string> out;
    LPBYTE data = nullptr;
    DWORD length = 0;
    // FIRST starts the entry's chain and NEXT goes on from there. Any nonzero result ends the
    // loop, an error as well as the end, so the records read until then are returned.
    for (WORD r = TfxWordIndexRead(&index, entry, &data, &length, TFX_WORDIDX_FIRST); r == 0;
         r = TfxWordIndexRead(&index, entry, &data, &length, TFX_WORDIDX_NEXT)) {
        out.emplace_back(reinterpret_cast<char*>(data), length);
        // Each read hands out its own block, which is freed once its bytes are copied.
        TfxWordIndexFreeData(&index, data);
    }
    return out;
}

WalkOutcome WalkWordIndex(LPCSTR dosPath, WORD flags) {
    WalkOutcome o;
    TfxWordIndex index;
    if (WORD r = TfxWordIndexOpen(dosPath, &index, flags)) {
        Note(o, r, {TFX_WORDIDX_BADFILE}, "TfxWordIndexOpen");
        // Nothing was opened, so there is no index to close on this path.
        return o;
    }
    const DWORD count = TfxWordIndexGetCount(&index);
    std::string word;
    // Allowed failures let the walk go on to the next entry; an unexpected one ends it.
    for (DWORD e = 0; e < count && !o.unexpected; ++e) {
        if (WORD r = TfxWordIndexGetWordString(&index, e, &word)) {
            Note(o, r, {TFX_WORDIDX_BADFILE}, "GetWord");
            continue;
        }
        DWORD found = 0;
        // Looks up the word just read. Not finding it is accepted as a sign of damage and sets
        // failed.
        const WORD f = TfxWordIndexFind(&index, word.c_str(), &found);
        if (f) Note(o, f, {TFX_WORDIDX_BADFILE, TFX_WORDIDX_NOTFOUND}, "Find");
        // FIRST is followed along the whole chain, while LAST reads a single record.
        for (WORD mode : {TFX_WORDIDX_FIRST, TFX_WORDIDX_LAST}) {
            LPBYTE data = nullptr;
            DWORD length = 0;
            WORD r = TfxWordIndexRead(&index, e, &data, &length, mode);
            for (DWORD chain = 0; r == TFX_WORDIDX_OK; ++chain) {
                // Freed before the next read replaces the pointer, and also on the way out of the
                // loop.
                TfxWordIndexFreeData(&index, data);
                // The limit on chain stops a chain of records that leads back into itself.
                if (mode == TFX_WORDIDX_LAST || chain > 0x100000) break;
                r = TfxWordIndexRead(&index, e, &data, &length, TFX_WORDIDX_NEXT);
            }
            // TFX_WORDIDX_NOTFOUND is the ordinary end of a chain, or an entry without records,
            // and is not noted.
            if (r != TFX_WORDIDX_OK && r != TFX_WORDIDX_NOTFOUND)
                Note(o, r, {TFX_WORDIDX_BADFILE}, "Read");
        }
    }
    DWORD entry = 0;
    // The leading control byte makes a word that is not expected in an index. A hit, code 0,
    // counts as failed and not as unexpected.
    const WORD miss = TfxWordIndexFind(&index, "\x01no such word", &entry);
    if (miss != TFX_WORDIDX_NOTFOUND) Note(o, miss, {TFX_WORDIDX_BADFILE, 0}, "Find");
    TfxWordIndexClose(&index);
    return o;
}

WalkOutcome WalkIndexFile(LPCSTR dosPath) {
    WalkOutcome o;
    IndexFile* file = IndexOpen(dosPath);
    if (!file) {
        Note(o, IndexGetLastError(), {INDEX_ERR_INVALID, INDEX_ERR_VERSION, STORE_ERR_NOTSTORE},
             "IndexOpen");
        return o;
    }
    const size_t length = std::strlen(dosPath);
    // Looks at the last two letters only, with | 32 turning them to lower case: "A.CDX" ends in d
    // and x, while a .qvx has a v before the x.
    const bool cdx =
        length > 4 && (dosPath[length - 1] | 32) == 'x' && (dosPath[length - 2] | 32) == 'd';
    CTfxPageReader trees;
    // If the page reader cannot open the file, the walk goes on without tree searches.
    const bool haveTrees = cdx && trees.OpenIndexFile(dosPath) == TFX_PAGE_OK;
    char name[256];
    for (DWORD n = 0; n < 1000 && IndexGetName(file, n, name, sizeof name); ++n) {
        // Properties, counts and entries are read from the selected index, so this comes before
        // them; if it fails, the walk moves on to the next name.
        if (!IndexSelect(file, n)) {
            Note(o, IndexGetLastError(), {INDEX_ERR_NOINDEX}, "IndexSelect");
            continue;
        }
        char value[256];
        // A property that is absent is no failure; only INDEX_ERR_INVALID counts. The error is
        // looked at only after a failed call.
        for (LPCSTR property : {"Type", "Dialog Title", "Next Node", "Sort Listbox 2", "none"})
            if (!IndexGetProperty(file, property, value, sizeof value) &&
                IndexGetLastError() == INDEX_ERR_INVALID)
                o.failed = true;
        DWORD count = 0, tree = 0;
        IndexGetCounts(file, &count, &tree);
        // A new walk for each index starts with an empty set of seen levels, so a level met under
        // one index is not taken for a repeat under the next.
        CdxWalk walk{file, haveTrees ? &trees : nullptr, cdx, &o, {}};
        // An index with no entries is skipped, because Level would count an empty first level as a
        // failure.
        if (count) walk.Level(0, cdx ? tree : 0, 0);
    }
    IndexClose(file);
    return o;
}

WalkOutcome WalkTextFile(LPCSTR dosPath) {
    WalkOutcome o;
    CTextFileNodeReader reader;
    CFileException error;
    // Whatever the reason for a failed open, it counts as failed.
    if (!reader.Open(dosPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        o.failed = true;
        return o;
    }
    try {
        const LONG count = reader.GetCount();
        // Group and groupName live outside the loop, so each ReadEntry is given what the one
        // before left in them.
        LONG group = -1;
        std::string name, groupName;
        for (LONG i = 0; i < count; ++i) {
            DWORD value = 0, second = 0;
            reader.ReadEntry(i, &name, &value, &second, &group, &groupName);
        }
    } catch (const CFileException&) {
        // An exception from reading the file is an accepted refusal; another standard exception is
        // unexpected and leaves its text in what.
        o.failed = true;
    } catch (const std::exception& e) {
        o.unexpected = true;
        o.what += std::string("exception ") + e.what() + "; ";
    }
    return o;
}

}  // namespace idxtest
