// The common index interface: one procedural interface reads the product's index files of both
// kinds, the binary .cdx files (written by cdx_writer.h, read page by page through the page
// reader of tfx/page_reader.h) and the keyed-store .qvx files (index_tables.h). Callers open a
// file, select an index, read its properties and walk its entries level by level with opaque
// level handles (0 is the top level), then close it. Failures leave a last error, kept for all
// handles: a code and its text.
//
// A .cdx level handle is the offset of the level's entry table; a level's entry count is
// (first entry's offset - table offset) / 4 (the top level's is its directory slot's), and entry
// n carries the number n. Every offset read is checked against the file, and a child level must
// lie before the level holding its parent entry, so a damaged file gives "Invalid index file"
// and never a read outside a buffer or an endless walk. A .qvx level handle is an entry number.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// Last errors besides the keyed store's 1 to 5.
constexpr WORD INDEX_ERR_CANTOPEN = 2;   // "Can't open index file"
constexpr WORD INDEX_ERR_NOINDEX = 9;    // "Index doesn't exist", or "Internal error"
constexpr WORD INDEX_ERR_INVALID = 16;   // "Invalid index file"
constexpr WORD INDEX_ERR_VERSION = 17;   // "Incompatible index file version"
constexpr WORD INDEX_ERR_FILETYPE = 18;  // "Unknown Index File Type"

struct IndexFile;

// Opens by the extension after the last point (without case): .cdx or .qvx; null on failure.
IndexFile* IndexOpen(LPCSTR path);
// Selects index n of the file.
BOOL IndexSelect(IndexFile* file, DWORD n);
// The name of index n, cut to size - 1 bytes.
BOOL IndexGetName(IndexFile* file, DWORD n, LPSTR buffer, WORD size);
// The selected index's property of that name (A-Z case ignored in a .cdx file): FALSE when it
// is missing or (in a .cdx file) not shorter than size; a .qvx value is cut to fit.
BOOL IndexGetProperty(IndexFile* file, LPCSTR name, LPSTR buffer, WORD size);
// Entry n of a level of the selected index: its text (FALSE when it is not shorter than
// textSize), its child count, the level handle of its children and their tree (0 without
// children; in a .qvx file the tree is the entry's number when it has two or more children),
// its target count and its targets, each with a NUL after it (FALSE when they do not fit
// targetsSize). Any output pointer may be null.
BOOL IndexGetEntry(IndexFile* file, DWORD level, DWORD n, LPSTR text, WORD textSize,
                   DWORD* childCount, DWORD* childLevel, DWORD* childTree, DWORD* targetCount,
                   LPSTR targets, WORD targetsSize);
// The selected index's top-level count and tree (a .qvx file's tree is 0xFFFFFFFF); 0 and 0
// for a null or unselected handle.
BOOL IndexGetCounts(IndexFile* file, DWORD* count, DWORD* tree);
BOOL IndexClose(IndexFile* file);

WORD IndexGetLastError();
LPCSTR IndexGetLastErrorText();
