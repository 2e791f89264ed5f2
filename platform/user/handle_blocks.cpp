// Handle blocks and the allocator of window handles (see handle_blocks.h).
#include "platform/user/handle_blocks.h"

#include <algorithm>

// Hands out 16-bit handle values from blocks of 256. The allocator asks its source for a block
// only when its free queue is empty, takes values from the front and puts freed ones at the back.
WORD PrivateHandleBlockSource::AcquireBlock() {
    for (unsigned b = 1; b < used_.size(); ++b) {
        if (!used_[b]) {
            used_[b] = true;
            // Block 1 gives 256 and block 255 gives 65280, whose last value, 65535, still fits a
            // WORD.
            return static_cast<WORD>(b * kHandleBlockSize);
        }
    }
    return 0;
}

void PrivateHandleBlockSource::ReleaseBlock(WORD first) {
    unsigned b = first / kHandleBlockSize;
    if (b > 0 && b < used_.size()) used_[b] = false;
}

WORD HandleAllocator::Allocate() {
    if (free_.empty()) {
        // A block already held (taken from another source before a switch) is not taken twice.
        WORD first = 0;
        do {
            first = source_ ? source_->AcquireBlock() : 0;
        } while (first != 0 && std::find(blocks_.begin(), blocks_.end(), first) != blocks_.end());
        // Neither the queue nor blocks_ has changed here, so a later call can try again.
        if (first == 0) return 0;
        blocks_.push_back(first);
        for (unsigned i = 0; i < kHandleBlockSize; ++i) {
            WORD v = static_cast<WORD>(first + i);
            if (v != 0) free_.push_back(v);
        }
    }
    WORD v = free_.front();
    free_.pop_front();
    return v;
}

void HandleAllocator::Free(WORD value) {
    if (value != 0) free_.push_back(value);
}

void HandleAllocator::Reset() {
    for (WORD first : blocks_) {
        if (source_) source_->ReleaseBlock(first);
    }
    blocks_.clear();
    free_.clear();
}
