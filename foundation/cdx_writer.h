// The writer of binary index files (.cdx): publishing turns a library's keyed-store index file
// (.qvx, index_tables.h) into a .cdx file that the index interface (index_file.h) reads page by
// page. Plain procedural code; the prefix tree of every level is built by the shared builder of
// tfx/prefix_tree.h (one tree at a time).
//
// File (little-endian): the standard header (type 0x43445820, version 2, creator all zero); at
// 54 the directory: its size S (the bytes after the field), the index count N, and per index its
// name length (u16), its name and a slot of five u32 (property block offset, top-level entry
// count, top-level entry table offset, first top-level entry offset, top-level tree root or 0),
// in the order of the store's "Index Tables"; then per index, in the reverse of directory order,
// its property block (size u32, then per property its name and value, each a u8 length and the
// bytes) and its levels of entries, each child level before the level holding its parent entry
// and each level followed by its prefix tree. A level is an entry table (one u32 offset per
// entry) and the entries: number within the level (u32, from 0 in written order), text (u16
// length, bytes as stored), child count (u32) and, when it is not 0, the child level's table
// offset, first-entry offset and tree root, target count (u32) and per target its length (u16)
// and bytes, the node-range block (a count and per range four u32, or a single u32 0 for an
// index that carries no node ranges), and a flag byte (1 when the entry or a descendant is
// marked as revised). A level's tree maps each entry's text without formatting codes to its
// number.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// The progress callback: done out of total (the number of indexes x 256); 0 stops the writer.
using IndexProgressProc = BOOL (*)(DWORD done, DWORD total, LPVOID context);

// Writes the .cdx file at outputPath from the store at storePath. libraryPath is the library
// QVLIB400 is asked about (which index carries node ranges, nodes' revised flags and details);
// the revised marks are on when the project INI's "Publish Files" key "IndexRevisionMarks" is
// not 0 (default 1; off without an INI). The file is written beside outputPath and put in place
// only when it is whole. FALSE when the store cannot be read, the file cannot be written (both
// set the problem) or the callback stopped the writer (no problem set); the old file at
// outputPath stays as it was.
BOOL WriteLibraryIndexFile(LPCSTR libraryPath, LPCSTR projectIni, LPCSTR storePath,
                           LPCSTR outputPath, IndexProgressProc progress, LPVOID context);

// A level entry's text without the formatting codes \B, \b, \I, \i (each with an optional 0
// after it), \T and \t, each code also taking one blank that follows it; any other backslash
// keeps the character after it.
std::string CleanIndexText(const std::string& text);
