// Helpers of the index-file tests (see index_test_store.h).
#include "tests/foundation/index_test_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "foundation/cdx_writer.h"
#include "platform/libs/qvlib/qvlib.h"
#include "platform/libs/tvstr/tvstr.h"
#include "tfx/page_reader.h"
#include "tfx/prefix_tree.h"

namespace idxtest {

// A failed step clears ok, which skips the steps after it, but a store that was created is still
// closed and destroyed before the result is returned.
bool WriteStore(LPCSTR path, const std::vector<StoreValue>& values) {
    const HSTORE store = STORECREATE();
    bool ok = store && STORENEW(store);
    std::map<std::string, HSTORETABLE> tables;
    for (const StoreValue& v : values) {
        if (!ok) break;
        auto it = tables.find(v.table);
        // A table is created when a row first names it and its handle is kept, so the rows of one
        // table need not be adjacent.
        if (it == tables.end())
            it = tables.emplace(v.table, STORECREATETABLE(store, v.table.c_str(), 10)).first;
        ok = it->second && STORERECORDSTRING(store, it->second, v.key.c_str(), v.value.c_str());
    }
    ok = ok && STORESAVE(store, path);
    if (store) {
        STORECLOSE(store);
        STOREDESTROY(store);
    }
    return ok;
}

std::vector<StoreValue> ManifestStore(const Section& section) {
    std::vector<StoreValue> values;
    for (const auto& line : section.Lines("store"))
        values.push_back({Unhex(line[0]), Unhex(line[1]), Unhex(line[2])});
    return values;
}

void SetManifestLibrary(LPCSTR libraryPath, const Section& section) {
    std::vector<QvlibNode> nodes;
    for (const auto& line : section.Lines("node")) {
        QvlibNode node;
        node.id = Unhex(line[0]);
        node.flags = static_cast<WORD>(std::stoul(line[1]));
        std::istringstream details(line[2]);
        node.hasDetails = true;
        for (DWORD& d : node.details) details >> d;
        nodes.push_back(node);
    }
    QvlibSetLibraryNodes(libraryPath, Unhex(section.Value("rangeindex")).c_str(), nodes);
}

namespace {

// Entries are recorded parent first, then the parent's whole subtree. The two buffers are static
// and shared by every depth, so text and targets must be copied into out before the recursive call
// overwrites them.
void WalkLevel(IndexFile* file, DWORD level, DWORD tree, int depth, WalkedIndex& out) {
    static char text[0x8000], targets[0x8000];
    // An index, not a reference, because deeper calls push to out.levels and may move its
    // elements.
    const size_t mine = out.levels.size();
    out.levels.push_back({tree, {}});
    for (DWORD n = 0;; ++n) {
        DWORD children = 0, childLevel = 0, childTree = 0, count = 0;
        if (!IndexGetEntry(file, level, n, text, sizeof text, &children, &childLevel, &childTree,
                           &count, targets, sizeof targets))
            return;
        std::string joined;
        // The targets lie end to end, each with its own terminator: for "ab" and "cd", at goes
        // from 0 to 3 and joined becomes "ab,cd".
        for (DWORD t = 0, at = 0; t < count; ++t) {
            if (t) joined += ',';
            joined += targets + at;
            at += static_cast<DWORD>(std::strlen(targets + at)) + 1;
        }
        out.entries.push_back({depth, text, joined});
        out.levels[mine].texts.push_back(text);
        // The depth limit ends the recursion even if a level leads back to itself.
        if (children && depth < 100) WalkLevel(file, childLevel, childTree, depth + 1, out);
    }
}

}  // namespace

// An index that can't be selected or has a zero count is still returned, with its name and no
// levels.
std::vector<WalkedIndex> WalkIndexes(IndexFile* file) {
    std::vector<WalkedIndex> out;
    char name[256];
    for (DWORD n = 0; IndexGetName(file, n, name, sizeof name); ++n) {
        WalkedIndex index;
        index.name = name;
        if (IndexSelect(file, n)) {
            DWORD count = 0, tree = 0;
            IndexGetCounts(file, &count, &tree);
            if (count) WalkLevel(file, 0, tree, 0, index);
        }
        out.push_back(std::move(index));
    }
    return out;
}

// Returns the number of texts searched; a level of fewer than two texts must have tree 0 and adds
// nothing.
size_t ExpectTextsInTrees(LPCSTR cdxPath, const std::vector<WalkedLevel>& levels) {
    CTfxPageReader reader;
    EXPECT_EQ(reader.OpenIndexFile(cdxPath), TFX_PAGE_OK);
    size_t searched = 0;
    for (const WalkedLevel& level : levels) {
        if (level.texts.size() < 2) {
            EXPECT_EQ(level.tree, 0u);
            continue;
        }
        for (size_t n = 0; n < level.texts.size(); ++n) {
            // Of texts equal without A-Z case the tree keeps the first.
            const std::string clean = CleanIndexText(level.texts[n]);
            // The scan stops at n at the latest, where the text meets itself. If texts 0 and 2
            // compare equal, both are expected at 0.
            size_t first = 0;
            while (TfxTreeCompare(CleanIndexText(level.texts[first]), clean) != 0) ++first;
            // Preset so that a search that leaves number unset can't pass for position 0.
            DWORD number = 0xFFFF;
            EXPECT_EQ(reader.FindInTree(level.tree, clean, &number), 0);
            EXPECT_EQ(number, first) << clean;
            ++searched;
        }
    }
    return searched;
}

}  // namespace idxtest
