// Huge arrays: any number of fixed-size elements kept in blocks of at most 1024 elements, listed
// in element order by a directory, so that an insert or delete in the middle moves at most one
// block. The word index and the cached file keep their tables in them and load and save them in
// one pass. Also here: file reads and writes of areas larger than 64 KB, a memory move for such
// areas, and quicksorts and a binary search over elements. Every function answers a result code.
#pragma once

#include "platform/core/wintypes.h"

// Result codes.
constexpr WORD TFX_HUGE_OK = 0;
constexpr WORD TFX_HUGE_BADARG = 1;  // bad argument or index out of range
constexpr WORD TFX_HUGE_NOMEMORY = 2;
constexpr WORD TFX_HUGE_FULL = 3;     // block full, or more elements than a block may hold
constexpr WORD TFX_HUGE_EMPTY = 4;    // delete from an empty block
constexpr WORD TFX_HUGE_IOERROR = 5;  // file read or write failure
constexpr WORD TFX_HUGE_SHORT = 6;    // the file ended early
constexpr WORD TFX_HUGE_NOTFOUND = 7;

constexpr DWORD TFX_HUGE_BLOCK_LIMIT = 1024;  // a block at this count is split before an insert
constexpr DWORD TFX_HUGE_LOAD_BLOCK = 682;    // elements per block filled from a file

struct TfxHugeBlock;
struct TfxHugeArray;

// Compares two elements (or an element and a key): negative, zero or positive.
using TfxHugeCompare = int (*)(const void* a, const void* b);

// maximum 0 means none. The maximum must be at least the initial capacity, and the initial
// capacity or the growth step non-zero.
WORD TfxHugeArrayCreate(TfxHugeArray** array, DWORD elementSize, DWORD initial, DWORD maximum,
                        DWORD growth);
WORD TfxHugeArrayDestroy(TfxHugeArray* array);
DWORD TfxHugeArrayGetCount(const TfxHugeArray* array);
// element null inserts a zeroed element; index 0 to count.
WORD TfxHugeArrayInsert(TfxHugeArray* array, const void* element, DWORD index);
WORD TfxHugeArrayDelete(TfxHugeArray* array, DWORD index);
WORD TfxHugeArrayGet(const TfxHugeArray* array, void* destination, DWORD index);
WORD TfxHugeArraySet(TfxHugeArray* array, const void* source, DWORD index);
// A pointer into the block holding the element, valid until the array next changes.
WORD TfxHugeArrayGetPtr(const TfxHugeArray* array, void** pointer, DWORD index);
// Fills a freshly created array with n elements read at the file's current position.
WORD TfxHugeArrayLoad(TfxHugeArray* array, DWORD n, int handle);
// Writes every element in order at the file's current position.
WORD TfxHugeArraySave(const TfxHugeArray* array, int handle);
// Quicksort of the elements low to high (inclusive).
WORD TfxHugeArraySort(TfxHugeArray* array, TfxHugeCompare compare, DWORD low, DWORD high);
// Binary search of low to high (inclusive) for key (compared as compare(element, key)).
WORD TfxHugeArrayFind(const TfxHugeArray* array, const void* key, DWORD low, DWORD high,
                      DWORD* index, TfxHugeCompare compare);
WORD TfxHugeArraySwap(TfxHugeArray* array, DWORD i, DWORD j);
// Splits directory entry i into two blocks: ceil(n/2) elements stay, floor(n/2) move on.
WORD TfxHugeArraySplitBlock(TfxHugeArray* array, DWORD entry);

// The number of data blocks and the element count of block i, in directory order.
DWORD TfxHugeArrayGetBlockCount(const TfxHugeArray* array);
DWORD TfxHugeArrayGetBlockElements(const TfxHugeArray* array, DWORD entry);

// Block level.
WORD TfxHugeBlockCreate(TfxHugeBlock** block, DWORD elementSize, DWORD initial, DWORD maximum,
                        DWORD growth);
WORD TfxHugeBlockDestroy(TfxHugeBlock* block);
WORD TfxHugeBlockInsert(TfxHugeBlock* block, const void* element, DWORD index);
WORD TfxHugeBlockDelete(TfxHugeBlock* block, DWORD index);
DWORD TfxHugeBlockGetCount(const TfxHugeBlock* block);
DWORD TfxHugeBlockGetCapacity(const TfxHugeBlock* block);
// Replaces the block's elements with n elements read from the file.
WORD TfxHugeBlockLoad(TfxHugeBlock* block, DWORD n, int handle);

// Huge memory and file input/output.
// 0 all read, 1 failure, 2 fewer bytes than n.
WORD TfxHugeRead(int handle, void* buffer, DWORD n);
// 0 with the count read (the end of the file is no failure), 1 failure.
WORD TfxHugeReadCount(int handle, void* buffer, DWORD n, DWORD* count);
WORD TfxHugeWrite(int handle, const void* buffer, DWORD n);
// An overlap-safe move of n bytes.
void TfxHugeMove(void* destination, const void* source, DWORD n);
// The layer reports Windows 3.1, never 3.0.
BOOL TfxIsWindows30();

WORD TfxHugeSort(void* base, DWORD low, DWORD high, DWORD elementSize, TfxHugeCompare compare);
void TfxHugeSwap(void* base, DWORD i, DWORD j, DWORD elementSize);
