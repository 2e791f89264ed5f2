// The comparison under the out-of-date tests of source documents, rule files and other project
// files: each file's modification time, to the second, against a reference time (a time stamp of
// the last build, or 0 when everything counts as changed).
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// Looks at the files in order: TRUE at the first whose time is strictly later than reference;
// FALSE, after raising "ERR_TFXFILENOTFOUND" with its path, at the first that is missing; FALSE
// when none is later.
BOOL IsAnyFileLater(const std::vector<std::string>& files, LONG reference);
