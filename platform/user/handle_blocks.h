// Window handles: 16-bit values unique on the desktop. The desktop hands each process blocks of 256
// values; the process allocates its windows' handles from the blocks it holds and asks for another
// block when they are all in use. A process with no desktop (a unit test) takes its blocks from a
// private source. The desktop bus plugs in its own source through SetHandleBlockSource.
#pragma once

#include <deque>
#include <vector>

#include "platform/core/wintypes.h"

constexpr unsigned kHandleBlockSize = 256;

class HandleBlockSource {
public:
    virtual ~HandleBlockSource() = default;
    // The first value of a new block of kHandleBlockSize values (a multiple of the block size,
    // never block 0, so no handle is 0); 0 when the space is exhausted.
    virtual WORD AcquireBlock() = 0;
    // Gives a block back once none of its values is in use.
    virtual void ReleaseBlock(WORD first) = 0;
};

// Blocks 1..255 of the 16-bit space, for a process alone on a private desktop.
class PrivateHandleBlockSource : public HandleBlockSource {
public:
    WORD AcquireBlock() override;
    void ReleaseBlock(WORD first) override;

private:
    std::vector<bool> used_ = std::vector<bool>(256, false);
};

// The process's allocator over the blocks it holds. Freed values are reused only after every other
// free value, so a stale handle stays invalid as long as possible.
class HandleAllocator {
public:
    explicit HandleAllocator(HandleBlockSource* source) : source_(source) {}
    // A free value; 0 when no block can be had.
    WORD Allocate();
    void Free(WORD value);
    // The blocks held, by first value.
    const std::vector<WORD>& Blocks() const { return blocks_; }
    void SetSource(HandleBlockSource* source) { source_ = source; }
    // Frees everything and gives every block back.
    void Reset();

private:
    HandleBlockSource* source_;
    std::vector<WORD> blocks_;
    std::deque<WORD> free_;
};

// The source of blocks in force; null restores the private source. Handles already allocated keep
// their blocks. Returns the previous source.
HandleBlockSource* SetHandleBlockSource(HandleBlockSource* source);
