// Reads a whole index file of one kind through every reading call its reader offers, as the
// damage tests and the fuzz targets do: every entry, word, record, property, level, target and
// tree search. The outcome says whether any call failed with the reader's own error for a bad
// file (word and compact index 2, 5 or 6; .cdx 16, 17 or 9; .qvx the store's 3; .qvt a file
// exception) and whether any failed otherwise, which no file may cause.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

struct TfxWordIndex;

namespace idxtest {

// Every record of an entry, first to last (empty when a read fails).
std::vector<std::string> ReadRecords(TfxWordIndex& index, DWORD entry);

struct WalkOutcome {
    bool failed = false;      // a call gave the reader's error
    bool unexpected = false;  // a call gave anything else (described in what)
    std::string what;
};

WalkOutcome WalkWordIndex(LPCSTR dosPath, WORD flags);
WalkOutcome WalkIndexFile(LPCSTR dosPath);  // .cdx or .qvx, by extension
WalkOutcome WalkTextFile(LPCSTR dosPath);

}  // namespace idxtest
