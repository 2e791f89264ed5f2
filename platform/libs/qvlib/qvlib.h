// The stand-in for QVLIB400, the library run time shared with the viewer. It holds the library's
// last error, which is process-wide (the run time's calls take no handle) and which the problem
// record reads after a failing call; its file layer, through which index files are read; and the
// node data of libraries that the index-file writer asks about (which index carries node ranges,
// a node's flags, a node's place and range). Until the build writes real libraries, the node
// data comes from a per-library table that QvlibSetLibraryNodes fills; a library or node the
// table does not know answers as unknown. The library's other calls come with the code that uses
// them, and set the last error through QvlibSetLastError.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// The code of the last failure (0 when none).
SHORT QVLIBGETLASTERRORCODE();
// The text of the last failure (empty when none); the library owns it, and it stays valid until
// the next failure is recorded.
LPCSTR QVLIBGETLASTERROR();

// Records the last failure (null text: empty).
void QvlibSetLastError(SHORT code, LPCSTR text);

// The file layer. _QVOPEN opens an existing file by DOS path for reading, with writers denied,
// and answers its handle or -1. _QVSEEK moves to offset from a DOS origin (0 start, 1 current,
// 2 end) and answers the new position, -1 on failure; a seek to 0 from the end answers the
// length. _QVREAD answers the bytes read (fewer at the end of the file) or -1. _QVCLOSE answers
// 0, or -1 for a handle that is not open.
int _QVOPEN(LPCSTR path);
LONG _QVSEEK(int handle, LONG offset, int origin);
int _QVREAD(int handle, LPVOID buffer, UINT count);
int _QVCLOSE(int handle);
// How many times _QVREAD has been called in this process (so tests can count what a cache
// spares the file).
DWORD QvlibFileReadCount();

// Node data of a library.
constexpr WORD QVLIB_NODE_REVISED = 0x0008;   // node-file flag: the node was revised
constexpr WORD QVLIB_QUERY_RANGE_INDEX = 24;  // ordinal 71: the index that carries node ranges

// The entry of ordinal 71: answers a query about the library in buffer (size bytes, always
// NUL-terminated, cut to fit). Query 24 gives the name of the index that carries node ranges
// (empty when none). FALSE for another query, a null buffer or a size of 0 (an empty text then,
// when there is room).
BOOL QVLIBORDINAL71(LPCSTR libraryPath, WORD query, LPSTR buffer, WORD size);
// The entry of ordinal 88: a handle for reading the library's node-file flags (the second
// argument is 0 in every call), 0 when the library cannot be read. Ordinal 89 releases it.
DWORD QVLIBORDINAL88(LPCSTR libraryPath, WORD reserved);
BOOL QVLIBORDINAL89(DWORD handle);
// The flags of a node by id (compared without case): non-zero with flags set, 0 for an unknown
// handle or node.
BOOL QVLIBNODEFILEGETFLAGS(DWORD handle, LPCSTR nodeId, WORD* flags);
// A node's details: the two values that place it and the first and last position of its range.
// Non-zero with details filled, 0 for an unknown library or node.
BOOL QVLIBGETNODEDETAILS(LPCSTR libraryPath, LPCSTR nodeId, DWORD details[4]);

// The stand-in's table: what the library at libraryPath (a DOS path, compared as a full path
// without case) answers. A node without details answers QVLIBGETNODEDETAILS with 0.
struct QvlibNode {
    std::string id;
    WORD flags = 0;
    bool hasDetails = false;
    DWORD details[4] = {};
};
void QvlibSetLibraryNodes(LPCSTR libraryPath, LPCSTR rangeIndexName,
                          const std::vector<QvlibNode>& nodes);
// Forgets every library's table and releases the flag handles.
void QvlibClearLibraryNodes();
