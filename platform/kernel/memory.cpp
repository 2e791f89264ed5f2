// Global memory blocks behind a table of 16-bit handles (see memory.h).
#include "platform/kernel/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

// Maps 16-bit handles to memory from the C heap, and keeps a second index ordered by address so
// that a pointer can be traced back to its handle. Each call looks up its Block in the one shared
// Heap and works on it there. SetData is the step by which a block gains, swaps or loses memory,
// which keeps the two maps in agreement. Lock counts apply to moveable blocks and decide whether
// GlobalReAlloc may discard or move one.
struct Block {
    BYTE* data = nullptr;
    DWORD size = 0;
    // Bytes really allocated; size can be lower after a block shrinks in place.
    DWORD capacity = 0;
    UINT flags = 0;
    unsigned lockCount = 0;
    bool discarded = false;

    bool Moveable() const { return (flags & GMEM_MOVEABLE) != 0; }
};

struct Heap {
    std::unordered_map<WORD, Block> blocks;
    std::map<std::uintptr_t, WORD> byAddress;  // start of each block's memory
    WORD next = 0x0100;                        // handles are handed out in turn, not reused at once
    // Values from 0xF000 up are the resource handles of the program's module.
    static constexpr WORD kLimit = 0xF000;

    Block* Find(HGLOBAL h) {
        auto it = blocks.find(WordFromHandle(h));
        return it == blocks.end() ? nullptr : &it->second;
    }

    // The numbers run from 0x0100 to 0xEFFF, 61184 in all, so 65536 tries pass over each of them
    // and 0 means that all are taken.
    WORD NewHandle() {
        for (unsigned tries = 0; tries < 0x10000; ++tries) {
            const WORD w = next++;
            if (next >= kLimit) next = 0x0100;
            if (w != 0 && !blocks.count(w)) return w;
        }
        return 0;
    }

    // b.data must still hold the old address, even if the caller has just freed it, because it is
    // the key of the entry to drop. The old memory is not released here.
    void SetData(WORD h, Block& b, BYTE* data, DWORD size) {
        if (b.data) byAddress.erase(reinterpret_cast<std::uintptr_t>(b.data));
        b.data = data;
        b.size = b.capacity = size;
        b.discarded = (data == nullptr);
        if (data) byAddress[reinterpret_cast<std::uintptr_t>(data)] = h;
    }
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    Heap& heap = TheHeap();
    const bool moveable = (flags & GMEM_MOVEABLE) != 0;
    if (bytes > kGlobalMaxBlock || (bytes == 0 && !moveable)) return nullptr;
    const WORD h = heap.NewHandle();
    if (h == 0) return nullptr;
    BYTE* data = nullptr;
    if (bytes > 0) {
        data = static_cast<BYTE*>((flags & GMEM_ZEROINIT) ? std::calloc(bytes, 1)
                                                          : std::malloc(bytes));
        // The map is still untouched, so a failed allocation leaves no entry behind.
        if (!data) return nullptr;
    }
    Block& b = heap.blocks[h];
    b.flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE);
    heap.SetData(h, b, data, bytes);
    return HandleFromWord<HGLOBAL>(h);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
    Heap& heap = TheHeap();
    Block* b = heap.Find(mem);
    if (!b) return nullptr;
    const WORD h = WordFromHandle(mem);
    if (flags & GMEM_MODIFY) {
        if (b->Moveable()) b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
        return mem;
    }
    if (bytes == 0) {
        if (!b->Moveable() || b->lockCount > 0) return nullptr;
        std::free(b->data);
        heap.SetData(h, *b, nullptr, 0);
        return mem;
    }
    if (bytes > kGlobalMaxBlock) return nullptr;
    // A block of 100 bytes cut to 40 keeps its capacity of 100, so a later request for 80 stays in
    // place and GMEM_ZEROINIT clears bytes 40 to 79.
    if (b->data && bytes <= b->capacity) {
        if ((flags & GMEM_ZEROINIT) && bytes > b->size)
            std::memset(b->data + b->size, 0, bytes - b->size);
        b->size = bytes;
        return mem;
    }
    // The block has to move: only when no pointer to it can be in use, or the caller allows it.
    const bool pinned = b->data && (!b->Moveable() || b->lockCount > 0);
    if (pinned && !(flags & GMEM_MOVEABLE)) return nullptr;
    // Here bytes exceeds the capacity, and so the old size, which keeps bytes - oldSize from
    // wrapping. A discarded block counts as 0 old bytes.
    const DWORD oldSize = b->data ? b->size : 0;
    auto* data = static_cast<BYTE*>(std::malloc(bytes));
    if (!data) return nullptr;
    if (oldSize) std::memcpy(data, b->data, oldSize);
    if (flags & GMEM_ZEROINIT) std::memset(data + oldSize, 0, bytes - oldSize);
    std::free(b->data);
    heap.SetData(h, *b, data, bytes);
    return mem;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    Heap& heap = TheHeap();
    Block* b = heap.Find(mem);
    if (!b) return mem;
    std::free(b->data);
    // The address entry must go before the block does: a leftover one would make GlobalHandle ask
    // for a missing handle, and at() would throw.
    heap.SetData(WordFromHandle(mem), *b, nullptr, 0);
    heap.blocks.erase(WordFromHandle(mem));
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL mem) {
    Block* b = TheHeap().Find(mem);
    if (!b || b->discarded) return nullptr;
    if (b->Moveable()) ++b->lockCount;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    Block* b = TheHeap().Find(mem);
    // Stopping at 0 keeps the unsigned count from wrapping. FALSE therefore means either that the
    // last lock went or that there was none.
    if (!b || !b->Moveable() || b->lockCount == 0) return FALSE;
    --b->lockCount;
    return b->lockCount != 0 ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL mem) {
    Block* b = TheHeap().Find(mem);
    return (b && !b->discarded) ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
    Block* b = TheHeap().Find(mem);
    if (!b) return GMEM_INVALID_HANDLE;
    // Capped so that the count cannot spill into the flag bits: 256 locks would otherwise read as
    // GMEM_DISCARDABLE.
    UINT result = static_cast<UINT>(b->lockCount > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : b->lockCount);
    result |= b->flags & (GMEM_DISCARDABLE | GMEM_DDESHARE);
    if (b->discarded) result |= GMEM_DISCARDED;
    return result;
}

HGLOBAL GlobalHandle(LPCVOID address) {
    Heap& heap = TheHeap();
    const auto p = reinterpret_cast<std::uintptr_t>(address);
    // Finds the first block starting beyond p, then steps back one. With 50 bytes at 1000 and
    // another block at 2000, address 1020 leads to the first, while 1050 is past its end and gives
    // null.
    auto it = heap.byAddress.upper_bound(p);
    if (it == heap.byAddress.begin()) return nullptr;
    --it;
    const Block& b = heap.blocks.at(it->second);
    return p < it->first + b.size ? HandleFromWord<HGLOBAL>(it->second) : nullptr;
}

DWORD GlobalBlockCount() {
    return static_cast<DWORD>(TheHeap().blocks.size());
}
