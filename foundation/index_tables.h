// Keyed-store index tables: an index definition file .qvx (a table of contents, an index of
// terms) is a keyed store of numbered tables, one per index, each holding a tree of entries.
// IndexWriter writes one (for the Structure Wizard); LoadIndexTables replaces the placeholder
// entries that stand for a whole document by that document's exported structure, read from its
// export list .qvi (written by the structure expert). The .cdx writer and the index interface
// read the result.
//
// Store layout: table "Header Table" with key "Next Table" (the next free table number, "%.3d")
// and key "Index Tables" (one value per index, "%.3d" table number + index name, in creation
// order); one table per index, named by its three-digit number, with key "Next Node" (the next
// free entry number, "%.5ld"), one key per property (its value the property's text), key
// "%.5ld" of every entry with children (the top level is "00000"; one value per child, "%.5ld"
// child number + text, in order), key "%.5ldN" of every entry with targets, and key
// "StructureOptimisation" listing, once each, the keys that hold placeholder entries. Entry
// numbers start at 1 in each index; a placeholder's text is the mark *:\\ and a document path.
#pragma once

#include "platform/core/wintypes.h"

struct RuleContext;
struct IndexWriter;
struct IndexWriterIndex;

// A new writer with a new store; a failure to make the store is remembered (the save then
// answers FALSE). Null only when memory is exhausted.
IndexWriter* IndexWriterCreate();
// A new index (a new table); null when memory is exhausted.
IndexWriterIndex* IndexWriterAddIndex(IndexWriter* writer, LPCSTR name);
// Queues a property, written by the save (ignored once the writer failed).
void IndexWriterAddPair(IndexWriterIndex* index, LPCSTR name, LPCSTR value);
// A new entry under the entry numbered parent (0 for the top level) with its text and an
// optional target; answers its number (also after a failure, which the writer remembers).
LONG IndexWriterAddEntry(IndexWriterIndex* index, LONG parent, LPCSTR text, LPCSTR target);
// Writes the header table, each index's "Next Node", properties and "Index Tables" value, and
// saves the store to path unless something failed before; frees the writer. FALSE when anything
// failed, and then no file is written.
BOOL IndexWriterSave(IndexWriter* writer, LPCSTR path);

// Expands the placeholders of the store at path from the export lists in exportDirectory; with
// a filter (a document's path) only that document's placeholders. FALSE, with the rule
// context's error "Can't open the index file." or "Can't write the index file.", when the store
// cannot be opened for change or its changes cannot be written (it is then as it was); a store
// without "Header Table" answers TRUE unchanged.
BOOL LoadIndexTables(RuleContext* context, LPCSTR path, LPCSTR filter, LPCSTR exportDirectory);
BOOL LoadIndexTablesForFile(RuleContext* context, LPCSTR path, LPCSTR document,
                            LPCSTR exportDirectory);
BOOL LoadAllIndexTables(RuleContext* context, LPCSTR path, LPCSTR exportDirectory);
// Whether the expanded copy of the index at path in exportDirectory (same file name) is out of
// date: TRUE when either is missing, the index is newer than the copy, or any .qvi file of the
// directory is newer than the copy.
BOOL IndexTablesOutOfDate(LPCSTR path, LPCSTR exportDirectory);
