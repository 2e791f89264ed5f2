// Small helpers over the keyed store (platform/libs/tvstr) shared by the index files: the texts
// of the store's last errors, whole values read by number, value counts, and the keys of the
// .qvx layout (an entry's key "%.5ld" of its number, its targets' key "%.5ldN").
#pragma once

#include <string>

#include "platform/core/wintypes.h"
#include "platform/libs/tvstr/tvstr.h"

constexpr char kStoreHeaderTable[] = "Header Table";
constexpr char kStoreIndexTables[] = "Index Tables";
constexpr char kStoreNextTable[] = "Next Table";
constexpr char kStoreNextNode[] = "Next Node";
constexpr char kStoreOptimisation[] = "StructureOptimisation";
constexpr char kStoreTopKey[] = "00000";
// The text of an entry that stands for a whole document: the mark, then the document's path.
constexpr char kPlaceholderMark[] = "*:\\\\";
constexpr size_t kPlaceholderMarkLength = 4;

// 1 "Fatal Error", 2 "File Doesn't Exist", 3 "No Database", 4 "Bad Handle", 5 "Untitled
// Database", any other "Unknown error %d".
std::string StoreErrorText(WORD code);

// Value index of key, at most capacity - 1 bytes of it; false when there is none.
bool StoreGetValue(HSTORE store, HSTORETABLE table, const std::string& key, DWORD index,
                   std::string* value, DWORD capacity = 0x20000);
// The number of values of key (0 when it is missing or the call fails).
DWORD StoreValueCount(HSTORE store, HSTORETABLE table, const std::string& key);

// "%.5ld" of n, and the same with "N" after it.
std::string StoreEntryKey(DWORD n);
std::string StoreTargetKey(DWORD n);
// The number that a value's first five characters spell ("%.5ld"), 0 when they are no number.
DWORD StoreEntryNumber(const std::string& value);
