// Whether two DOS paths name one host file: the same device and inode, so that hard links, symbolic
// links, other mappings of the same directory and differently cased spellings are all caught.
// Callers that overwrite one file from another (a marked copy written from its source) ask here
// first, since creating the output would truncate the input.
#pragma once

#include "platform/core/wintypes.h"

namespace dosns {

// TRUE when both paths resolve to existing files with the same device and inode; FALSE when they
// differ or either does not name an existing file.
BOOL SameFile(LPCSTR a, LPCSTR b);

}  // namespace dosns
