// Helpers of the index-file tests of this folder: a keyed store built from the fixture
// manifest's "store" lines (or any table of values), the library data the fixture's .cdx was
// written against, and a walk of an index file through the index interface.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "foundation/index_file.h"
#include "platform/core/wintypes.h"
#include "tests/index_support/index_fixtures.h"

namespace idxtest {

struct StoreValue {
    std::string table, key, value;
};

// Writes a store of the values (tables and keys created in the order met) to a DOS path.
bool WriteStore(LPCSTR path, const std::vector<StoreValue>& values);
// The values of the fixture section's "store" lines.
std::vector<StoreValue> ManifestStore(const Section& section);
// Gives the stand-in library at libraryPath the fixture's node data.
void SetManifestLibrary(LPCSTR libraryPath, const Section& section);

struct WalkedEntry {
    int depth;
    std::string text, targets;  // targets joined by ","
    bool operator<(const WalkedEntry& o) const {
        return std::tie(depth, text, targets) < std::tie(o.depth, o.text, o.targets);
    }
    bool operator==(const WalkedEntry& o) const = default;
};
struct WalkedLevel {
    DWORD tree = 0;                  // the level's tree as handed out (0 when none)
    std::vector<std::string> texts;  // the level's entries in order
};
struct WalkedIndex {
    std::string name;
    std::vector<WalkedEntry> entries;  // depth first
    std::vector<WalkedLevel> levels;
};
// Every index of an open file and its entries, depth first.
std::vector<WalkedIndex> WalkIndexes(IndexFile* file);
// Expects the tree of every level (of two entries or more) of the .cdx file at cdxPath to give
// each entry's cleaned text the number of the first entry with that text (A-Z case ignored);
// answers how many texts were searched.
size_t ExpectTextsInTrees(LPCSTR cdxPath, const std::vector<WalkedLevel>& levels);

}  // namespace idxtest
