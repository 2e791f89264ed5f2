// The one-step replace: a finished work file put over the file it replaces in one host rename,
// so that a reader or a crash sees either the old file whole or the new one whole, never a mix.
// Writers of the system's files write beside the target (a work file in the same directory, made
// by CreateWorkFile) and call ReplaceFile once the work file is complete and closed.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// Makes a new, empty work file in the directory of `target`, named from `prefix` (its first four
// characters) and four hexadecimal digits with the extension .TMP, by exclusive creation (never
// through a link), and opens it for reading and writing with others denied. Gives its DOS path and
// handle; returns 0 or the DOS error of the last try (3 when the directory is missing).
unsigned CreateWorkFile(LPCSTR target, LPCSTR prefix, std::string* work, int* handle);

// Puts `work` in place of `target`, which keeps its name (and the case of its existing name) and
// its DOS attributes and permissions; the work file's data is flushed to disk first. A missing
// target is simply created by the rename. Returns 0 or a DOS error code (errno set as the run
// time sets it): 2 the work file is missing, 3 a directory of either path is missing, 5 the
// target is read-only, no regular file or the work file itself, or the work file is no regular
// file, 17 the two lie on different devices, 32 another handle holds the target open with a share
// mode that denies writing.
unsigned ReplaceFile(LPCSTR work, LPCSTR target);
