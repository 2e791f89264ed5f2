// TVSTR300, the keyed store: a file of named tables, each mapping text keys to ordered lists of
// text values. A store is held in memory while it is open; its file (an SQLite database of our
// own schema, see SCHEMA.md) is read whole by STOREOPENEX and written whole by STORESAVE, and for
// a store opened for change (mode 16) by STORECLOSE when something changed. Every write goes to
// a work file beside the target that replaces it in one step, so the old file stays whole until
// the new one is complete; mode 1 never writes.
//
// Store and table handles are 16-bit (0 is no handle); counts and indexes are 32-bit. Texts are
// NUL-terminated Windows-1252 bytes. Table names and keys compare byte for byte, keys are at
// most 127 bytes, and a key exists while it has values. Every call answers non-zero on success;
// after a 0 STOREGETLASTERROR gives the reason.
#pragma once

#include "platform/core/wintypes.h"

using HSTORE = WORD;
using HSTORETABLE = WORD;

// Last errors.
constexpr WORD STORE_ERR_FATAL = 1;     // any other failure (a bad argument, a write failure)
constexpr WORD STORE_ERR_NOFILE = 2;    // the file does not exist
constexpr WORD STORE_ERR_NOTSTORE = 3;  // the file is not a store
constexpr WORD STORE_ERR_HANDLE = 4;    // no such store or table handle
constexpr WORD STORE_ERR_UNTITLED = 5;  // saving without a path

// Open modes.
constexpr WORD STORE_MODE_READ = 1;
constexpr WORD STORE_MODE_CHANGE = 16;

constexpr int STORE_MAX_KEY = 127;  // longest key, in bytes

// A new store object (0 when memory is exhausted); each one ends with STOREDESTROY.
HSTORE STORECREATE();
BOOL STOREDESTROY(HSTORE store);
// Reads the store at path. Mode 1 for reading, 16 for change (a read-only file, or one another
// handle keeps others from writing, is refused). Any store the object held is dropped first.
BOOL STOREOPENEX(HSTORE store, LPCSTR path, WORD mode);
// Starts an empty store (no path).
BOOL STORENEW(HSTORE store);
// Writes the store to path (error 5 for a null or empty path).
BOOL STORESAVE(HSTORE store, LPCSTR path);
// Ends the open store; a store opened in mode 16 writes its changes first and answers 0 when
// they could not be written (the file is then as it was).
BOOL STORECLOSE(HSTORE store);

// A new table (the size hint is kept but changes nothing); 0 when the name exists.
HSTORETABLE STORECREATETABLE(HSTORE store, LPCSTR name, DWORD sizeHint);
// An existing table's handle, 0 when there is none.
HSTORETABLE STOREGETTABLEHANDLE(HSTORE store, LPCSTR name);

// Appends a value to a key's list, creating the key.
BOOL STORERECORDSTRING(HSTORE store, HSTORETABLE table, LPCSTR key, LPCSTR value);
// Removes the first value equal to value; 0 when there is none.
BOOL STOREREMOVESTRING(HSTORE store, HSTORETABLE table, LPCSTR key, LPCSTR value);
// Removes every value of a key (a missing key is no failure).
BOOL STOREREMOVEALLOBJECTS(HSTORE store, HSTORETABLE table, LPCSTR key);

// The number of values of a key, 0 when it is missing.
BOOL STORENUMENTRIES(HSTORE store, HSTORETABLE table, LPCSTR key, DWORD* count);
// Value index (from 0) of a key. On entry *size is the buffer's capacity; at most capacity - 1
// bytes are copied, NUL-terminated, and *size becomes the number copied. *found is non-zero when
// the value exists (a missing value answers non-zero with found 0 and size 0).
BOOL STORERETRIEVE(HSTORE store, HSTORETABLE table, LPCSTR key, DWORD index, LPSTR buffer,
                   DWORD* size, BOOL* found);
// The number of keys of a table, and key index (0 to count - 1, keys in byte order) into a buffer
// of size bytes (128 holds every key).
BOOL STOREKEYCOUNT(HSTORE store, HSTORETABLE table, DWORD* count);
BOOL STOREKEYITEM(HSTORE store, HSTORETABLE table, DWORD index, LPSTR buffer, WORD size);

// The code of the last failure on the store (4 for a store handle that names nothing).
WORD STOREGETLASTERROR(HSTORE store);
