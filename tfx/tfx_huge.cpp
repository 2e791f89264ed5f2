// Huge arrays, huge file input/output and the sorts (see tfx_huge.h). Each block's memory is a
// byte vector of capacity x element size; the directory is itself a block whose elements are
// {block, element count} entries, created with capacity 1, maximum 8191 and growth step 32.
#include "tfx/tfx_huge.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/kernel/dosfile.h"

// Keeps a long run of fixed-size elements as a chain of separate blocks, so an index is first
// turned into a directory entry and a place inside that block. Array calls go through Locate, work
// on the block, then write the changed entry back with PutEntry. Three counts must agree after a
// change: the block's own, its directory entry's and the array's total. The array owns its
// directory and the blocks listed in it. An array has at least one block from creation on, even
// when empty, and Locate relies on that. The sorts share one quicksort that sees elements only
// through two callbacks.
struct TfxHugeBlock {
    DWORD elementSize = 0;
    DWORD initial = 0;
    DWORD maximum = 0;
    DWORD capacity = 0;
    DWORD growth = 0;
    DWORD count = 0;
    std::vector<BYTE> data;

    BYTE* At(DWORD i) { return data.data() + static_cast<size_t>(i) * elementSize; }
    const BYTE* At(DWORD i) const { return data.data() + static_cast<size_t>(i) * elementSize; }
};

struct TfxHugeArray {
    // The sizing values are kept so that AddBlock can create later blocks like the first. The
    // maximum therefore limits each block, not the whole array.
    DWORD elementSize = 0;
    DWORD initial = 0;
    DWORD maximum = 0;
    DWORD growth = 0;
    DWORD count = 0;
    TfxHugeBlock* directory = nullptr;
    // The running element count at the end of each directory entry, rebuilt on the first look-up
    // after a change, so that finding an element's block is a binary search.
    mutable std::vector<DWORD> ends;
    // Must be cleared whenever an entry is added, removed or given another count. Look-ups on a
    // const array may still fill the table, which is why both members are mutable.
    mutable bool endsValid = false;
};

namespace {

// The count repeats block->count so that summing positions need not visit the blocks. Whoever
// changes one must store the other.
struct Entry {
    TfxHugeBlock* block;
    DWORD count;
};

// Stands for "no maximum" inside the structures, so that comparisons with the maximum need no
// special case. Callers pass 0 for it.
constexpr DWORD kNoMaximum = 0xFFFFFFFF;

// Gives the block memory for capacity elements, keeping what fits; false when there is none.
bool Reallocate(TfxHugeBlock* block, DWORD capacity, bool atLeastOneByte) {
    // The product is taken in 64 bits because two DWORDs can overflow 32. A block is refused above
    // 0x7FFFFFFF bytes.
    const unsigned long long bytes = static_cast<unsigned long long>(capacity) * block->elementSize;
    if (bytes > 0x7FFFFFFFull) return false;
    try {
        block->data.resize(std::max<size_t>(static_cast<size_t>(bytes), atLeastOneByte ? 1 : 0));
        block->data.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only once the memory is there, so a failed call leaves the former capacity in force. The
    // element count is the caller's business: it must already fit the new capacity.
    block->capacity = capacity;
    return true;
}

// Rounds up to a whole number of steps: 33 with step 32 gives (33 + 31) / 32 * 32 = 64, and 64
// stays 64. A step of 0 leaves n as it is.
DWORD RoundUp(DWORD n, DWORD step) {
    return step == 0 ? n : (n + step - 1) / step * step;
}

// Returns a copy, since the directory stores plain bytes. Changes to the copy reach the array only
// through PutEntry.
Entry GetEntry(const TfxHugeArray* array, DWORD i) {
    Entry e;
    std::memcpy(&e, array->directory->At(i), sizeof e);
    return e;
}

void PutEntry(TfxHugeArray* array, DWORD i, const Entry& e) {
    std::memcpy(array->directory->At(i), &e, sizeof e);
    array->endsValid = false;
}

// Fills the table with running sums: blocks of 3, 2 and 4 elements give 3, 5, 9. False means there
// was no memory for it, and Locate then adds up the counts itself.
bool BuildEnds(const TfxHugeArray* array) {
    if (array->endsValid) return true;
    try {
        array->ends.resize(array->directory->count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    DWORD sum = 0;
    for (DWORD i = 0; i < array->directory->count; ++i) {
        sum += GetEntry(array, i).count;
        array->ends[i] = sum;
    }
    array->endsValid = true;
    return true;
}

// The directory entry holding index and the index within that block. For an insert the first
// block whose running sum reaches the index is taken, so that an insert at the end of a block
// appends to it.
void Locate(const TfxHugeArray* array, DWORD index, bool forInsert, DWORD* entry, DWORD* local) {
    const DWORD blocks = array->directory->count;
    if (BuildEnds(array)) {
        // With blocks of 3 and 2 elements the sums are 3 and 5. Index 3 for an insert finds the
        // first sum not below 3, so block 0, place 3, just past its last element. For a look-up it
        // finds the first sum above 3, so block 1, place 0.
        const auto begin = array->ends.begin(), end = array->ends.end();
        auto it =
            forInsert ? std::lower_bound(begin, end, index) : std::upper_bound(begin, end, index);
        if (it == end) --it;
        *entry = static_cast<DWORD>(it - begin);
        *local = index - (*it - GetEntry(array, *entry).count);
        return;
    }
    // The same choice without the table, by a linear scan. It must pick the same block as the
    // binary search for both kinds of look-up.
    DWORD sum = 0;
    for (DWORD i = 0; i < blocks; ++i) {
        const DWORD before = sum;
        sum += GetEntry(array, i).count;
        if (forInsert ? sum >= index : sum > index) {
            *entry = i;
            *local = index - before;
            return;
        }
    }
    *entry = blocks - 1;
    *local = index - (sum - GetEntry(array, blocks - 1).count);
}

// Creates an empty block and lists it at position at, moving later entries up by one. The
// directory owns the block once the insert succeeds; until then it must be destroyed here.
// Pointers to entries do not survive this call, as the directory may get new memory.
WORD AddBlock(TfxHugeArray* array, DWORD at, TfxHugeBlock** made) {
    TfxHugeBlock* block = nullptr;
    if (WORD r =
            TfxHugeBlockCreate(&block, array->elementSize, array->initial,
                               array->maximum == kNoMaximum ? 0 : array->maximum, array->growth))
        return r;
    const Entry e{block, 0};
    array->endsValid = false;
    if (WORD r = TfxHugeBlockInsert(array->directory, &e, at)) {
        TfxHugeBlockDestroy(block);
        return r;
    }
    if (made) *made = block;
    return TFX_HUGE_OK;
}

// Sorts low to high, both inclusive, in place; equal elements may change their order. The indexes
// are signed because j can pass below the start: sorting the pair 1, 2 at positions 0 and 1 ends
// the first pass with j at -1.
template <typename ElementAt, typename Swap>
void QuickSort(long long low, long long high, TfxHugeCompare compare, ElementAt at, Swap swap) {
    if (low >= high) return;
    long long pivot = low + (high - low) / 2;
    long long i = low, j = high;
    while (i <= j) {
        while (compare(at(i), at(pivot)) < 0) ++i;
        while (compare(at(pivot), at(j)) < 0) --j;
        if (i <= j) {
            swap(i, j);
            // The pivot is known by position, not held as a copy, so when a swap moves it the
            // position must follow. Otherwise the rest of the pass would compare with a different
            // element.
            if (pivot == i)
                pivot = j;
            else if (pivot == j)
                pivot = i;
            ++i;
            --j;
        }
    }
    QuickSort(low, j, compare, at, swap);
    QuickSort(i, high, compare, at, swap);
}

}  // namespace

// Blocks -----------------------------------------------------------------------------------------

WORD TfxHugeBlockCreate(TfxHugeBlock** block, DWORD elementSize, DWORD initial, DWORD maximum,
                        DWORD growth) {
    if (!block) return TFX_HUGE_BADARG;
    *block = nullptr;
    // With neither an initial capacity nor a growth step the block could never hold an element.
    if (elementSize == 0 || (maximum != 0 && maximum < initial) || (initial == 0 && growth == 0))
        return TFX_HUGE_BADARG;
    auto* b = new (std::nothrow) TfxHugeBlock;
    if (!b) return TFX_HUGE_NOMEMORY;
    b->elementSize = elementSize;
    b->initial = initial;
    b->maximum = maximum == 0 ? kNoMaximum : maximum;
    b->growth = growth;
    // An initial capacity of 0 is allowed here; the first insert then gets the memory through the
    // growth step.
    if (!Reallocate(b, initial, false)) {
        delete b;
        return TFX_HUGE_NOMEMORY;
    }
    *block = b;
    return TFX_HUGE_OK;
}

WORD TfxHugeBlockDestroy(TfxHugeBlock* block) {
    delete block;
    return TFX_HUGE_OK;
}

DWORD TfxHugeBlockGetCount(const TfxHugeBlock* block) {
    return block ? block->count : 0;
}

DWORD TfxHugeBlockGetCapacity(const TfxHugeBlock* block) {
    return block ? block->capacity : 0;
}

WORD TfxHugeBlockInsert(TfxHugeBlock* block, const void* element, DWORD index) {
    if (!block || index > block->count) return TFX_HUGE_BADARG;
    // Growing comes before anything is moved, so FULL or NOMEMORY leaves the elements untouched.
    // The element passed in must lie outside this block, because growing and shifting both happen
    // before it is copied.
    if (block->count == block->capacity) {
        if (block->growth == 0 || block->capacity >= block->maximum) return TFX_HUGE_FULL;
        // The last step is cut to fit the maximum: capacity 30, growth 32 and maximum 40 give 40.
        // Taking the smaller value before adding also keeps the sum from overflowing.
        const DWORD grown =
            block->capacity + std::min(block->growth, block->maximum - block->capacity);
        if (!Reallocate(block, grown, false)) return TFX_HUGE_NOMEMORY;
    }
    const DWORD size = block->elementSize;
    std::memmove(block->At(index + 1), block->At(index),
                 static_cast<size_t>(block->count - index) * size);
    if (element)
        std::memcpy(block->At(index), element, size);
    else
        std::memset(block->At(index), 0, size);
    ++block->count;
    return TFX_HUGE_OK;
}

WORD TfxHugeBlockDelete(TfxHugeBlock* block, DWORD index) {
    if (!block) return TFX_HUGE_BADARG;
    if (block->count == 0) return TFX_HUGE_EMPTY;
    if (index >= block->count) return TFX_HUGE_BADARG;
    std::memmove(block->At(index), block->At(index + 1),
                 static_cast<size_t>(block->count - index - 1) * block->elementSize);
    --block->count;
    const DWORD unused = block->capacity - block->count;
    // Gives back whole growth steps only: capacity 96, growth 32 and count 64 leave 32 unused, so
    // the capacity becomes 64. A block still at its initial capacity is not shrunk, and one
    // without a growth step keeps its size.
    if (block->growth != 0 && unused >= block->growth && block->capacity != block->initial) {
        const DWORD shrunk = block->capacity - unused / block->growth * block->growth;
        Reallocate(block, shrunk, true);  // shrinking keeps the old memory when it cannot move
    }
    return TFX_HUGE_OK;
}

WORD TfxHugeBlockLoad(TfxHugeBlock* block, DWORD n, int handle) {
    if (!block) return TFX_HUGE_BADARG;
    // The capacity is chosen for n, whatever the block had before: 682 elements with growth 32
    // give 704. Without growth the initial capacity has to hold all n.
    const DWORD capacity = block->growth ? RoundUp(n, block->growth) : block->initial;
    if ((block->growth == 0 && capacity < n) || n > block->maximum) return TFX_HUGE_FULL;
    // The data is read into separate memory and swapped in only after a full read. A failed or
    // short read thus leaves the block's old elements in place, though the file position may have
    // moved.
    std::vector<BYTE> fresh;
    const unsigned long long bytes = static_cast<unsigned long long>(capacity) * block->elementSize;
    if (bytes > 0x7FFFFFFFull) return TFX_HUGE_NOMEMORY;
    try {
        fresh.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return TFX_HUGE_NOMEMORY;
    }
    switch (TfxHugeRead(handle, fresh.data(), n * block->elementSize)) {
        case 0:
            break;
        case 2:
            return TFX_HUGE_SHORT;
        default:
            return TFX_HUGE_IOERROR;
    }
    block->data.swap(fresh);
    block->capacity = capacity;
    block->count = n;
    return TFX_HUGE_OK;
}

// Arrays -----------------------------------------------------------------------------------------

WORD TfxHugeArrayCreate(TfxHugeArray** array, DWORD elementSize, DWORD initial, DWORD maximum,
                        DWORD growth) {
    if (!array) return TFX_HUGE_BADARG;
    *array = nullptr;
    if (elementSize == 0 || (maximum != 0 && maximum < initial) || (initial == 0 && growth == 0))
        return TFX_HUGE_BADARG;
    auto* a = new (std::nothrow) TfxHugeArray;
    if (!a) return TFX_HUGE_NOMEMORY;
    a->elementSize = elementSize;
    a->initial = initial;
    a->maximum = maximum == 0 ? kNoMaximum : maximum;
    a->growth = growth;
    // The first block is added at once, so that Locate finds an entry even for an insert into an
    // empty array.
    WORD r = TfxHugeBlockCreate(&a->directory, sizeof(Entry), 1, 8191, 32);
    if (r == TFX_HUGE_OK) r = AddBlock(a, 0, nullptr);
    if (r != TFX_HUGE_OK) {
        // Destroying copes with a half-built array: the directory may still be null or have no
        // entries.
        TfxHugeArrayDestroy(a);
        return r;
    }
    *array = a;
    return TFX_HUGE_OK;
}

WORD TfxHugeArrayDestroy(TfxHugeArray* array) {
    if (!array) return TFX_HUGE_OK;
    if (array->directory) {
        // The directory holds only pointers, so the data blocks must go before it does.
        for (DWORD i = 0; i < array->directory->count; ++i)
            TfxHugeBlockDestroy(GetEntry(array, i).block);
        TfxHugeBlockDestroy(array->directory);
    }
    delete array;
    return TFX_HUGE_OK;
}

DWORD TfxHugeArrayGetCount(const TfxHugeArray* array) {
    return array ? array->count : 0;
}

DWORD TfxHugeArrayGetBlockCount(const TfxHugeArray* array) {
    return array ? array->directory->count : 0;
}

DWORD TfxHugeArrayGetBlockElements(const TfxHugeArray* array, DWORD entry) {
    if (!array || entry >= array->directory->count) return 0;
    return GetEntry(array, entry).count;
}

WORD TfxHugeArraySplitBlock(TfxHugeArray* array, DWORD entry) {
    if (!array || entry >= array->directory->count) return TFX_HUGE_BADARG;
    // Copied before AddBlock, which may move the directory's memory.
    Entry old = GetEntry(array, entry);
    TfxHugeBlock* fresh = nullptr;
    if (WORD r = AddBlock(array, entry + 1, &fresh)) return r;
    const DWORD n = old.block->count;
    // An odd element stays behind: 5 elements split into 3 and 2, and a full 1024 into 512 and
    // 512.
    const DWORD keep = n - n / 2;
    const DWORD move = n / 2;
    const DWORD size = array->elementSize;
    const DWORD freshCapacity = array->growth ? RoundUp(move, array->growth) : array->initial;
    // Nothing has left the old block yet, so on failure it is enough to take the new entry out
    // again and destroy its block.
    if (!Reallocate(fresh, std::max(freshCapacity, move), false)) {
        TfxHugeBlockDelete(array->directory, entry + 1);
        TfxHugeBlockDestroy(fresh);
        return TFX_HUGE_NOMEMORY;
    }
    std::memcpy(fresh->data.data(), old.block->At(keep), static_cast<size_t>(move) * size);
    fresh->count = move;
    old.block->count = keep;
    // Trims the old block. The result can be ignored, since the memory it has already holds the
    // elements that stay.
    if (array->growth) Reallocate(old.block, RoundUp(keep, array->growth), false);
    old.count = keep;
    PutEntry(array, entry, old);
    PutEntry(array, entry + 1, Entry{fresh, move});
    return TFX_HUGE_OK;
}

WORD TfxHugeArrayInsert(TfxHugeArray* array, const void* element, DWORD index) {
    if (!array || index > array->count) return TFX_HUGE_BADARG;
    DWORD entry = 0, local = 0;
    Locate(array, index, true, &entry, &local);
    if (GetEntry(array, entry).count == TFX_HUGE_BLOCK_LIMIT) {
        if (WORD r = TfxHugeArraySplitBlock(array, entry)) return r;
        // The split makes the earlier place stale. With 1024 elements in one block, index 700 was
        // place 700 of entry 0 and is now place 188 of entry 1.
        Locate(array, index, true, &entry, &local);
    }
    Entry e = GetEntry(array, entry);
    // The block goes first: if it refuses, the directory entry and the total have not been changed
    // yet.
    if (WORD r = TfxHugeBlockInsert(e.block, element, local)) return r;
    ++e.count;
    PutEntry(array, entry, e);
    ++array->count;
    return TFX_HUGE_OK;
}

WORD TfxHugeArrayDelete(TfxHugeArray* array, DWORD index) {
    if (!array || index >= array->count) return TFX_HUGE_BADARG;
    DWORD entry = 0, local = 0;
    Locate(array, index, false, &entry, &local);
    Entry e = GetEntry(array, entry);
    if (WORD r = TfxHugeBlockDelete(e.block, local)) return r;
    --e.count;
    PutEntry(array, entry, e);
    --array->count;
    // An emptied block is dropped, except when the whole array has become empty; that block stays
    // for the next insert. The entry is removed before the block it points to is destroyed.
    if (e.count == 0 && array->count > 0) {
        array->endsValid = false;
        TfxHugeBlockDelete(array->directory, entry);
        TfxHugeBlockDestroy(e.block);
    }
    return TFX_HUGE_OK;
}

WORD TfxHugeArrayGetPtr(const TfxHugeArray* array, void** pointer, DWORD index) {
    if (!array || !pointer || index >= array->count) return TFX_HUGE_BADARG;
    DWORD entry = 0, local = 0;
    Locate(array, index, false, &entry, &local);
    *pointer = GetEntry(array, entry).block->At(local);
    return TFX_HUGE_OK;
}

WORD TfxHugeArrayGet(const TfxHugeArray* array, void* destination, DWORD index) {
    void* p = nullptr;
    if (WORD r = TfxHugeArrayGetPtr(array, &p, index)) return r;
    std::memcpy(destination, p, array->elementSize);
    return TFX_HUGE_OK;
}

WORD TfxHugeArraySet(TfxHugeArray* array, const void* source, DWORD index) {
    void* p = nullptr;
    if (WORD r = TfxHugeArrayGetPtr(array, &p, index)) return r;
    std::memcpy(p, source, array->elementSize);
    return TFX_HUGE_OK;
}

WORD TfxHugeArrayLoad(TfxHugeArray* array, DWORD n, int handle) {
    if (!array) return TFX_HUGE_BADARG;
    // The total grows only after each block is completely read, so after a failure in a fresh
    // array it covers just the blocks that arrived whole.
    array->count = 0;
    DWORD remaining = n;
    for (DWORD i = 0; remaining > 0; ++i) {
        // Loading 2000 elements fills blocks of 682, 682 and 636. Blocks below the 1024 limit
        // leave room for later inserts before a split is needed.
        const DWORD take = std::min(remaining, TFX_HUGE_LOAD_BLOCK);
        if (i >= array->directory->count) {
            if (WORD r = AddBlock(array, i, nullptr)) return r;
        }
        Entry e = GetEntry(array, i);
        if (WORD r = TfxHugeBlockLoad(e.block, take, handle)) return r;
        e.count = take;
        PutEntry(array, i, e);
        array->count += take;
        remaining -= take;
    }
    return TFX_HUGE_OK;
}

// Writes the bare elements, without a count or the block borders. The caller must know the number
// of elements to load them again.
WORD TfxHugeArraySave(const TfxHugeArray* array, int handle) {
    if (!array) return TFX_HUGE_BADARG;
    for (DWORD i = 0; i < array->directory->count; ++i) {
        const Entry e = GetEntry(array, i);
        if (e.count && TfxHugeWrite(handle, e.block->data.data(), e.count * array->elementSize))
            return TFX_HUGE_IOERROR;
    }
    return TFX_HUGE_OK;
}

WORD TfxHugeArraySwap(TfxHugeArray* array, DWORD i, DWORD j) {
    void* a = nullptr;
    void* b = nullptr;
    if (WORD r = TfxHugeArrayGetPtr(array, &a, i)) return r;
    if (WORD r = TfxHugeArrayGetPtr(array, &b, j)) return r;
    std::swap_ranges(static_cast<BYTE*>(a), static_cast<BYTE*>(a) + array->elementSize,
                     static_cast<BYTE*>(b));
    return TFX_HUGE_OK;
}

WORD TfxHugeArraySort(TfxHugeArray* array, TfxHugeCompare compare, DWORD low, DWORD high) {
    if (!array || !compare || high < low || high >= array->count) return TFX_HUGE_BADARG;
    // The range was checked above, so the result code is not looked at. Swaps change no counts, so
    // the table of running sums stays valid and each access costs one binary search.
    auto at = [&](long long i) {
        void* p = nullptr;
        TfxHugeArrayGetPtr(array, &p, static_cast<DWORD>(i));
        return static_cast<const void*>(p);
    };
    auto swap = [&](long long i, long long j) {
        TfxHugeArraySwap(array, static_cast<DWORD>(i), static_cast<DWORD>(j));
    };
    QuickSort(low, high, compare, at, swap);
    return TFX_HUGE_OK;
}

// The range must already be sorted in the order compare gives. When nothing matches, index
// receives the last element below the key, or low if the key comes before them all. In 10, 20, 30
// the key 25 gives index 1 and the key 5 gives index 0, so a caller that inserts must compare once
// more to choose the side.
WORD TfxHugeArrayFind(const TfxHugeArray* array, const void* key, DWORD low, DWORD high,
                      DWORD* index, TfxHugeCompare compare) {
    if (!array || !compare || !index || high < low || high >= array->count) return TFX_HUGE_BADARG;
    if (low == 0 && high == 0xFFFFFFFF) return TFX_HUGE_FULL;
    unsigned long long lo = low, hi = static_cast<unsigned long long>(high) + 1;  // hi exclusive
    unsigned long long last = ~0ull;
    for (;;) {
        const unsigned long long mid = lo + (hi - lo) / 2;
        // Since lo is set to mid and not mid + 1, the range may stop shrinking at one element. The
        // same middle coming up twice is what ends the search.
        if (mid == last) {
            *index = static_cast<DWORD>(mid);
            return TFX_HUGE_NOTFOUND;
        }
        last = mid;
        void* p = nullptr;
        TfxHugeArrayGetPtr(array, &p, static_cast<DWORD>(mid));
        const int c = compare(p, key);
        if (c == 0) {
            *index = static_cast<DWORD>(mid);
            return TFX_HUGE_OK;
        }
        if (c < 0)
            lo = mid;
        else
            hi = mid;
    }
}

// Huge memory and files --------------------------------------------------------------------------

WORD TfxHugeRead(int handle, void* buffer, DWORD n) {
    // The 1 and 2 answered here are not the TFX_HUGE_ codes of the same value; TfxHugeBlockLoad
    // translates them into IOERROR and SHORT.
    DWORD count = 0;
    if (TfxHugeReadCount(handle, buffer, n, &count)) return 1;
    return count < n ? 2 : 0;
}

WORD TfxHugeReadCount(int handle, void* buffer, DWORD n, DWORD* count) {
    unsigned got = 0;
    const unsigned err = _dos_read(handle, buffer, n, &got);
    // The count is stored on failure too, and may be null if the caller does not want it.
    if (count) *count = got;
    return err ? 1 : 0;
}

WORD TfxHugeWrite(int handle, const void* buffer, DWORD n) {
    if (n == 0) return 0;  // a DOS write of nothing would cut the file
    unsigned written = 0;
    // A short write (a full disk) is a failure too: the data did not all reach the file.
    return _dos_write(handle, buffer, n, &written) == 0 && written == n ? 0 : 1;
}

void TfxHugeMove(void* destination, const void* source, DWORD n) {
    if (n) std::memmove(destination, source, n);
}

BOOL TfxIsWindows30() {
    return FALSE;
}

void TfxHugeSwap(void* base, DWORD i, DWORD j, DWORD elementSize) {
    BYTE* p = static_cast<BYTE*>(base);
    std::swap_ranges(p + static_cast<size_t>(i) * elementSize,
                     p + static_cast<size_t>(i + 1) * elementSize,
                     p + static_cast<size_t>(j) * elementSize);
}

// Unlike the array sort, this cannot check high against a count. The caller must make sure that
// base holds at least high + 1 elements of this size.
WORD TfxHugeSort(void* base, DWORD low, DWORD high, DWORD elementSize, TfxHugeCompare compare) {
    if (!base || !compare || elementSize == 0 || high < low) return TFX_HUGE_BADARG;
    BYTE* p = static_cast<BYTE*>(base);
    auto at = [&](long long i) {
        return static_cast<const void*>(p + static_cast<size_t>(i) * elementSize);
    };
    auto swap = [&](long long i, long long j) {
        TfxHugeSwap(base, static_cast<DWORD>(i), static_cast<DWORD>(j), elementSize);
    };
    QuickSort(low, high, compare, at, swap);
    return TFX_HUGE_OK;
}
