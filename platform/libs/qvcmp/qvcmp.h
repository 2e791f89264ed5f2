// The stand-in for QVCMP400, the compiler of text files. It holds the library's last error per
// handle, which the problem record reads after a failing call, and the writer of compiled text
// files (.qvt) in the layout of QVT.md: the fields the node-table reader and the publishing steps
// read, which the build's compiler stand-in fills from a document's nodes. The library's other
// calls come with the code that uses them, and set the last error through QvcmpSetLastError.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// The code of the last failure on handle (0 when none).
SHORT QVCMPLASTERRORCODE(DWORD handle);
// The text of the last failure on handle, cut to size - 1 bytes and NUL-terminated (empty when
// none). FALSE for a null buffer or a size below 1.
BOOL QVCMPLASTERRORMSG(DWORD handle, LPSTR buffer, int size);

// Records the last failure on handle (null text: empty); code 0 and a null text forget it.
void QvcmpSetLastError(DWORD handle, SHORT code, LPCSTR text);

// One node of a compiled text file: its name (1 to 254 bytes, no NUL), the value kept in its
// name record, the second value and the flags of its node-table record, and its text.
struct QvcmpTextNode {
    std::string name;
    DWORD value = 0;
    DWORD second = 0;
    BYTE flags = 0;
    std::string text;
};

constexpr size_t QVCMP_MAX_NODE_NAME = 254;

// Writes a compiled text file at a DOS path: the nodes in order, and the groups, each given by
// the number of the node that starts it (increasing, each below the node count). The file is
// written beside the target and put in place whole; FALSE (the old file untouched) for a name
// that is empty, too long or holds a NUL, a bad group, or a file that cannot be written.
BOOL QvcmpWriteTextFile(LPCSTR path, const std::vector<QvcmpTextNode>& nodes,
                        const std::vector<DWORD>& groupStarts);
