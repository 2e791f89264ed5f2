// Tests of global memory: allocation kinds, locking, resizing, flags and handle lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/kernel/memory.h"

namespace {

// Frees what a test allocated, so the handle table does not fill across tests.
class GlobalMemory : public ::testing::Test {
protected:
    // Tests that expect success allocate through here, so that TearDown can free the block. A null
    // result is passed on but not recorded. A test that frees its block itself calls GlobalAlloc
    // directly, otherwise the handle would be freed twice.
    HGLOBAL Alloc(UINT flags, DWORD bytes) {
        HGLOBAL h = GlobalAlloc(flags, bytes);
        if (h) handles_.push_back(h);
        return h;
    }
    // Runs after each test, even when an ASSERT ended the body early. Some tests leave blocks
    // locked, so the free here has to cope with a lock count above zero.
    void TearDown() override {
        for (HGLOBAL h : handles_) GlobalFree(h);
    }

private:
    std::vector<HGLOBAL> handles_;
};

bool AllZero(const void* p, DWORD n) {
    const auto* b = static_cast<const BYTE*>(p);
    for (DWORD i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

TEST_F(GlobalMemory, AllocationKindsGiveLockableBlocksOfTheirSize) {
    struct Case {
        UINT flags;
        bool counted;  // moveable blocks count their locks
        bool zeroed;
    };
    const Case cases[] = {
        {GMEM_FIXED, false, false},
        {GMEM_MOVEABLE, true, false},
        {GHND, true, true},
        {GPTR, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        HGLOBAL h = Alloc(c.flags, 1000);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), 1000u);
        void* p = GlobalLock(h);
        ASSERT_NE(p, nullptr);
        if (c.zeroed) {
            EXPECT_TRUE(AllZero(p, 1000));
        }
        // Writes to all 1000 bytes, so the size reported above has to be backed by writable
        // memory.
        std::memset(p, 0xAB, 1000);
        // A second lock gives the same address. It brings a moveable block's count to 2, while a
        // fixed block's count stays at 0.
        EXPECT_EQ(GlobalLock(h), p);
        EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, c.counted ? 2u : 0u);
        // GlobalUnlock returns TRUE while locks remain. A moveable block goes from 2 to 1 (TRUE),
        // then from 1 to 0 (FALSE), and a further unlock leaves it at 0. A fixed block has no
        // count and gives FALSE each time.
        EXPECT_EQ(GlobalUnlock(h), c.counted ? TRUE : FALSE);
        EXPECT_EQ(GlobalUnlock(h), FALSE);
        EXPECT_EQ(GlobalUnlock(h), FALSE) << "unlocking an unlocked block";
        EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    }
}

TEST_F(GlobalMemory, HandlesAreDistinctSixteenBitValuesNotReusedAtOnce) {
    std::set<WORD> seen;
    // The fixture frees only at the end, so all 50 blocks are alive together. The insert reports
    // false for a value already in the set.
    for (int i = 0; i < 50; ++i) {
        HGLOBAL h = Alloc(GMEM_MOVEABLE, 16);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(seen.insert(WordFromHandle(h)).second);
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    const WORD freed = WordFromHandle(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    // Allocated straight after the free, when reuse would be most tempting. A stale copy of the
    // old handle must not name this new block.
    HGLOBAL again = Alloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(WordFromHandle(again), freed);
}

TEST_F(GlobalMemory, FreedOrUnknownHandlesAreRefused) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFree(h), nullptr);
    // One handle that was valid and is now freed, the null handle, and a value this test was never
    // given.
    for (HGLOBAL bad : {h, HandleFromWord<HGLOBAL>(0), HandleFromWord<HGLOBAL>(0xFFFF)}) {
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GlobalUnlock(bad), FALSE);
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalReAlloc(bad, 16, GMEM_MOVEABLE), nullptr);
        // GlobalFree returns null on success and hands the handle back on failure.
        EXPECT_EQ(GlobalFree(bad), bad);
    }
}

TEST_F(GlobalMemory, ReAllocKeepsHandleAndContentsAndZeroesGrowth) {
    HGLOBAL h = Alloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    // Unlocked before growing, because the next call does not pass GMEM_MOVEABLE and a locked
    // block could then not move.
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 5000, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 5000u);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    EXPECT_TRUE(AllZero(p + 4, 4996));
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 2, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 2u);
    // The shrink to 2 bytes cut off "cd". Growing back to 3 must show a zero, not the old 'c' that
    // may still lie in memory.
    ASSERT_EQ(GlobalReAlloc(h, 3, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(std::memcmp(GlobalLock(h), "ab\0", 3), 0) << "regrown bytes are cleared";
    GlobalUnlock(h);
}

TEST_F(GlobalMemory, PinnedBlocksMoveOnlyWhenTheCallerAllowsIt) {
    struct Case {
        UINT allocFlags;
        bool lock;
        UINT reallocFlags;
        bool grows;
    };
    const Case cases[] = {
        {GMEM_MOVEABLE, true, 0, false},             // locked: may not move
        {GMEM_MOVEABLE, true, GMEM_MOVEABLE, true},  // the caller allows the move
        {GMEM_MOVEABLE, false, 0, true},             // unlocked moveable: moves freely
        {GMEM_FIXED, false, 0, false},               // fixed: its address is in use
        {GMEM_FIXED, false, GMEM_MOVEABLE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.allocFlags << "/" << c.lock << "/" << c.reallocFlags);
        HGLOBAL h = Alloc(c.allocFlags, 64);
        auto* p = static_cast<char*>(GlobalLock(h));
        // Five bytes, so the closing NUL is copied too and the string comparisons below have an
        // end.
        std::memcpy(p, "kept", 5);
        if (!c.lock) GlobalUnlock(h);
        // From 64 bytes to 1 << 20, which is 1048576: far more than the first size, so growing
        // calls for a move.
        EXPECT_EQ(GlobalReAlloc(h, 1 << 20, c.reallocFlags), c.grows ? h : nullptr);
        EXPECT_EQ(GlobalSize(h), c.grows ? (1u << 20) : 64u);
        // The old pointer is read only after a refusal. After a successful move it may point at
        // memory the block has left.
        if (!c.grows) {
            EXPECT_STREQ(p, "kept") << "a refused move leaves the block where it was";
        }
        // Locks again to get the current address. This lock is never undone, so the moveable rows
        // are pinned too for the steps below.
        EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "kept");
        // Shrinking and regrowing within the first size happen in place, even when pinned.
        void* q = GlobalLock(h);
        EXPECT_EQ(GlobalReAlloc(h, 10, 0), h);
        EXPECT_EQ(GlobalReAlloc(h, 40, 0), h);
        EXPECT_EQ(GlobalLock(h), q);
    }
}

TEST_F(GlobalMemory, ZeroSizedAndDiscardedBlocks) {
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), nullptr);
    // A moveable block of zero bytes gets a valid handle with no memory behind it and counts as
    // discarded. A fixed request of zero bytes gets null.
    HGLOBAL h = Alloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED | GMEM_DISCARDABLE);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // Giving a discarded block a size brings it back under the same handle and clears the
    // discarded flag.
    ASSERT_EQ(GlobalReAlloc(h, 32, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, 0u);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 32));
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), nullptr) << "a locked block is not discarded";
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(h), nullptr);
    // The old address is only looked up, not read, since its memory went with the discard.
    EXPECT_EQ(GlobalHandle(p), nullptr);
}

TEST_F(GlobalMemory, ModifyChangesOnlyTheDiscardableFlag) {
    HGLOBAL h = Alloc(GMEM_MOVEABLE | GMEM_DDESHARE, 16);
    EXPECT_EQ(GlobalFlags(h), GMEM_DDESHARE);
    // With GMEM_MODIFY the size is ignored: 999 leaves the block at 16 bytes, and the 0 below does
    // not discard it. Leaving out GMEM_DISCARDABLE clears that flag, while GMEM_DDESHARE stays
    // either way.
    EXPECT_EQ(GlobalReAlloc(h, 999, GMEM_MODIFY | GMEM_DISCARDABLE), h);
    EXPECT_EQ(GlobalFlags(h), GMEM_DDESHARE | GMEM_DISCARDABLE);
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), h);
    EXPECT_EQ(GlobalFlags(h), GMEM_DDESHARE);
}

TEST_F(GlobalMemory, BlocksBeyondTheLimitAreRefused) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, kGlobalMaxBlock + 1), nullptr);
    HGLOBAL h = Alloc(GMEM_MOVEABLE, 8);
    // A refused growth must leave the existing block as it was, still 8 bytes.
    EXPECT_EQ(GlobalReAlloc(h, kGlobalMaxBlock + 1, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(h), 8u);
}

TEST_F(GlobalMemory, GlobalHandleFindsTheBlockOfAnyOfItsBytes) {
    HGLOBAL a = Alloc(GMEM_FIXED, 100);
    HGLOBAL b = Alloc(GHND, 100);
    auto* pa = static_cast<BYTE*>(GlobalLock(a));
    auto* pb = static_cast<BYTE*>(GlobalLock(b));
    EXPECT_EQ(GlobalHandle(pa), a);
    // The last of 100 bytes still belongs to the block.
    EXPECT_EQ(GlobalHandle(pa + 99), a);
    EXPECT_EQ(GlobalHandle(pb + 50), b);
    int local = 0;
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    GlobalUnlock(b);
    ASSERT_EQ(GlobalReAlloc(b, 100000, GMEM_MOVEABLE), b);
    auto* moved = static_cast<BYTE*>(GlobalLock(b));
    // After the resize the lookup must follow the new address and length, here up to the last of
    // 100000 bytes.
    EXPECT_EQ(GlobalHandle(moved + 99999), b);
}

TEST_F(GlobalMemory, TheBlockCountFollowsAllocationAndFree) {
    // Counts are compared with this starting value, so blocks that exist already do not matter.
    const DWORD before = GlobalBlockCount();
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 10);
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);  // discarded, but a block all the same
    EXPECT_EQ(GlobalBlockCount(), before + 2);
    // The empty block gets memory but was counted already, so the total does not change.
    ASSERT_TRUE(GlobalReAlloc(empty, 100, GMEM_MOVEABLE));
    EXPECT_EQ(GlobalBlockCount(), before + 2);
    EXPECT_EQ(GlobalFree(fixed), nullptr);
    EXPECT_EQ(GlobalFree(fixed), fixed);  // not a block any more: the count stays
    EXPECT_EQ(GlobalBlockCount(), before + 1);
    GlobalFree(empty);
    EXPECT_EQ(GlobalBlockCount(), before);
}

}  // namespace
