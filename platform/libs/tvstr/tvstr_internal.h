// The keyed store's content as it lives in memory, and its loading from and storing in the
// store file (tvstr_file.cpp). Tables keep their creation order; keys are in byte order (the
// comparison of std::string, which is unsigned), each with its values in the order recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

namespace tvstr {

struct Table {
    std::string name;
    DWORD sizeHint = 0;
    std::map<std::string, std::vector<std::string>> keys;
};

struct Content {
    std::vector<Table> tables;  // a table handle is its position + 1
};

// Reads the store file at a DOS path: 0, or a last-error code (2 missing, 3 not a store, 1 any
// other failure).
WORD LoadStoreFile(LPCSTR path, Content& content);
// Writes content to a DOS path through a work file beside it and the one-step replace: 0, or 1
// with the file at path untouched.
WORD SaveStoreFile(LPCSTR path, const Content& content);

}  // namespace tvstr
