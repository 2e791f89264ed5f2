// Tests of huge arrays and huge file input/output: creation rules, element order across block
// splits and deletes, the block sizes of a load, save and load round trips, full blocks, the
// sorts and the binary search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"
#include "tfx/tfx_huge.h"

namespace {

// Compares instead of subtracting, because the difference of two distant LONG values can overflow
// and give the wrong sign.
int CompareLongs(const void* a, const void* b) {
    const LONG x = *static_cast<const LONG*>(a), y = *static_cast<const LONG*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Reads through the public getter, so comparing the result checks that indexes run on correctly
// across block borders.
std::vector<LONG> Contents(const TfxHugeArray* array) {
    std::vector<LONG> out(TfxHugeArrayGetCount(array));
    for (DWORD i = 0; i < out.size(); ++i) EXPECT_EQ(TfxHugeArrayGet(array, &out[i], i), 0);
    return out;
}

// The numbers show how the elements are spread over the blocks, which the contents alone can't
// reveal.
std::vector<DWORD> Blocks(const TfxHugeArray* array) {
    std::vector<DWORD> out;
    for (DWORD i = 0; i < TfxHugeArrayGetBlockCount(array); ++i)
        out.push_back(TfxHugeArrayGetBlockElements(array, i));
    return out;
}

// The rejected rows have an element size of zero, a maximum of 5 below the initial 10, and neither
// initial room nor growth. A maximum of zero is accepted and sets no limit, as the later tests
// show by growing far past their initial size.
TEST(HugeArrayTest, CreateRejectsBadParameters) {
    const struct {
        DWORD size, initial, maximum, growth;
        WORD result;
    } cases[] = {
        {0, 10, 0, 10, 1}, {4, 10, 5, 10, 1}, {4, 0, 0, 0, 1}, {4, 10, 10, 0, 0}, {4, 0, 0, 16, 0}};
    for (const auto& c : cases) {
        // The pointer starts as a non-null dummy, so a rejected creation must set it to null
        // itself. Destroy then receives that null and must return 0.
        TfxHugeArray* array = reinterpret_cast<TfxHugeArray*>(1);
        EXPECT_EQ(TfxHugeArrayCreate(&array, c.size, c.initial, c.maximum, c.growth), c.result);
        EXPECT_EQ(array != nullptr, c.result == 0);
        EXPECT_EQ(TfxHugeArrayDestroy(array), 0);
    }
    EXPECT_EQ(TfxHugeArrayGetCount(nullptr), 0u);
}

TEST(HugeArrayTest, InsertingIntoAFullBlockSplitsItAndKeepsOrder) {
    TfxHugeArray* array = nullptr;
    ASSERT_EQ(TfxHugeArrayCreate(&array, sizeof(LONG), 16, 0, 16), 0);
    std::vector<LONG> expected;
    for (LONG i = 0; i < 1024; ++i) {
        ASSERT_EQ(TfxHugeArrayInsert(array, &i, static_cast<DWORD>(i)), 0);
        expected.push_back(i);
    }
    EXPECT_EQ(Blocks(array), (std::vector<DWORD>{1024}));
    const LONG extra = -1;
    // The full block of 1024 is halved into 512 and 512. Index 700 lies in the second half, which
    // becomes 513.
    ASSERT_EQ(TfxHugeArrayInsert(array, &extra, 700), 0);  // element 1025, in the second half
    expected.insert(expected.begin() + 700, extra);
    EXPECT_EQ(Blocks(array), (std::vector<DWORD>{512, 513}));
    EXPECT_EQ(Contents(array), expected);
    // A null element inserts zeros. Index 512 is both the end of block 0 and the start of block 1,
    // and the earlier block wins.
    ASSERT_EQ(TfxHugeArrayInsert(array, nullptr, 512), 0);  // the end of block 0: appended there
    expected.insert(expected.begin() + 512, 0);
    EXPECT_EQ(Blocks(array), (std::vector<DWORD>{513, 513}));
    EXPECT_EQ(Contents(array), expected);
    // Inserting at the count itself would append; one beyond it is refused. Reading has the
    // tighter limit and already fails at the count.
    EXPECT_EQ(TfxHugeArrayInsert(array, &extra, TfxHugeArrayGetCount(array) + 1), 1);
    LONG out = 0;
    EXPECT_EQ(TfxHugeArrayGet(array, &out, TfxHugeArrayGetCount(array)), 1);
    TfxHugeArrayDestroy(array);
}

TEST(HugeArrayTest, DeletingEmptiesBlocksOnlyWhileOthersRemain) {
    TfxHugeArray* array = nullptr;
    ASSERT_EQ(TfxHugeArrayCreate(&array, sizeof(LONG), 8, 0, 8), 0);
    // The insert at index 1024 meets a full block and splits it, leaving 512 and 513 elements to
    // start from.
    for (LONG i = 0; i < 1025; ++i)
        ASSERT_EQ(TfxHugeArrayInsert(array, &i, static_cast<DWORD>(i)), 0);
    ASSERT_EQ(Blocks(array), (std::vector<DWORD>{512, 513}));
    // Deleting index 0 each time drains the first block, so element 512 becomes the first of the
    // array.
    for (int i = 0; i < 512; ++i) ASSERT_EQ(TfxHugeArrayDelete(array, 0), 0);
    EXPECT_EQ(Blocks(array), (std::vector<DWORD>{513}));  // the emptied block left
    LONG first = 0;
    TfxHugeArrayGet(array, &first, 0);
    EXPECT_EQ(first, 512);
    while (TfxHugeArrayGetCount(array) > 0) ASSERT_EQ(TfxHugeArrayDelete(array, 0), 0);
    EXPECT_EQ(Blocks(array), (std::vector<DWORD>{0}));  // the last block stays
    EXPECT_EQ(TfxHugeArrayDelete(array, 0), 1);
    TfxHugeArrayDestroy(array);
}

// Works on single blocks, whose result codes differ from the array's: deleting from an empty block
// gives 4, while an empty array gives 1.
TEST(HugeArrayTest, BlocksGrowByTheirStepAndShrinkBack) {
    TfxHugeBlock* block = nullptr;
    ASSERT_EQ(TfxHugeBlockCreate(&block, 4, 10, 0, 0), 0);
    for (DWORD i = 0; i < 10; ++i) ASSERT_EQ(TfxHugeBlockInsert(block, nullptr, i), 0);
    EXPECT_EQ(TfxHugeBlockInsert(block, nullptr, 0), 3);  // no growth step: full
    TfxHugeBlockDestroy(block);
    ASSERT_EQ(TfxHugeBlockCreate(&block, 4, 4, 0, 4), 0);
    for (DWORD i = 0; i < 9; ++i) ASSERT_EQ(TfxHugeBlockInsert(block, nullptr, i), 0);
    // Nine elements need capacity 4 plus two steps of 4, which is 12. After five deletions four
    // remain, and the capacity falls back to 4.
    EXPECT_EQ(TfxHugeBlockGetCapacity(block), 12u);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(TfxHugeBlockDelete(block, 0), 0);
    EXPECT_EQ(TfxHugeBlockGetCapacity(block), 4u);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(TfxHugeBlockDelete(block, 0), 0);
    EXPECT_EQ(TfxHugeBlockDelete(block, 0), 4);
    TfxHugeBlockDestroy(block);
}

class HugeFileTest : public testing::Test {
protected:
    qvtest::SandboxDrives sandbox_;
};

TEST_F(HugeFileTest, SaveAndLoadKeepOrderInBlocksOf682) {
    TfxHugeArray* array = nullptr;
    ASSERT_EQ(TfxHugeArrayCreate(&array, sizeof(LONG), 32, 0, 32), 0);
    for (LONG i = 0; i < 1500; ++i) TfxHugeArrayInsert(array, &i, static_cast<DWORD>(i));
    int h = -1;
    ASSERT_EQ(_dos_creat("C:\\ARRAY.DAT", 0, &h), 0u);
    EXPECT_EQ(TfxHugeArraySave(array, h), 0);
    long pos = 0;
    // The same handle was just written to, so it has to go back to the start before loading.
    _dos_seek(h, 0, DOS_SEEK_SET, &pos);
    TfxHugeArray* loaded = nullptr;
    ASSERT_EQ(TfxHugeArrayCreate(&loaded, sizeof(LONG), 32, 0, 32), 0);
    EXPECT_EQ(TfxHugeArrayLoad(loaded, 1500, h), 0);
    // A load builds its own blocks and does not restore those of the saved array: 1500 elements
    // fill two blocks of 682 and leave 136. The caller must know the count and pass it in.
    EXPECT_EQ(Blocks(loaded), (std::vector<DWORD>{682, 682, 136}));
    EXPECT_EQ(Contents(loaded), Contents(array));
    _dos_seek(h, 0, DOS_SEEK_SET, &pos);
    TfxHugeArray* tooMany = nullptr;
    ASSERT_EQ(TfxHugeArrayCreate(&tooMany, sizeof(LONG), 32, 0, 32), 0);
    // 1600 elements need 6400 bytes, but the file holds 6000. A short file and an unreadable
    // handle have separate codes, 6 and 5.
    EXPECT_EQ(TfxHugeArrayLoad(tooMany, 1600, h), 6);  // the file ends early
    _dos_close(h);
    EXPECT_EQ(TfxHugeArrayLoad(tooMany, 10, h), 5);  // a closed handle
    TfxHugeArrayDestroy(array);
    TfxHugeArrayDestroy(loaded);
    TfxHugeArrayDestroy(tooMany);
}

TEST_F(HugeFileTest, HugeReadsReportShortFilesByTheirOwnRules) {
    // The size exceeds what a 16-bit count can hold, so a single DOS-sized transfer would not be
    // enough.
    std::vector<BYTE> data(100000, 0x5A);
    int h = -1;
    ASSERT_EQ(_dos_creat("C:\\HUGE.DAT", 0, &h), 0u);
    EXPECT_EQ(TfxHugeWrite(h, data.data(), 100000), 0);
    long pos = 0;
    _dos_seek(h, 0, DOS_SEEK_SET, &pos);
    std::vector<BYTE> back(120000);
    // Asking for 20000 bytes too many is an error for TfxHugeRead but a success for
    // TfxHugeReadCount, which reports the bytes it got. Code that accepts short files must use the
    // latter and check the count.
    EXPECT_EQ(TfxHugeRead(h, back.data(), 120000), 2);
    _dos_seek(h, 0, DOS_SEEK_SET, &pos);
    DWORD count = 0;
    EXPECT_EQ(TfxHugeReadCount(h, back.data(), 120000, &count), 0);
    EXPECT_EQ(count, 100000u);
    EXPECT_EQ(back[99999], 0x5A);
    _dos_close(h);
    EXPECT_EQ(TfxHugeRead(h, back.data(), 1), 1);
    EXPECT_EQ(TfxHugeWrite(h, back.data(), 1), 1);
}

TEST(HugeSortTest, SortsAndFinds) {
    std::vector<LONG> plain = {5, 3, 9, 1, 7, 3, 0, 8};
    // Both bounds are inclusive, so eight elements are sorted with 0 and 7.
    EXPECT_EQ(TfxHugeSort(plain.data(), 0, 7, sizeof(LONG), CompareLongs), 0);
    EXPECT_EQ(plain, (std::vector<LONG>{0, 1, 3, 3, 5, 7, 8, 9}));
    TfxHugeArray* array = nullptr;
    ASSERT_EQ(TfxHugeArrayCreate(&array, sizeof(LONG), 4, 0, 4), 0);
    for (LONG i = 0; i < 1200; ++i) {
        // 7919 and 1200 share no factor, so the remainders visit each number from 0 to 1199 once.
        // Doubling leaves gaps for a search that must fail.
        const LONG v = (i * 7919) % 1200 * 2;  // every even number below 2400, shuffled
        TfxHugeArrayInsert(array, &v, static_cast<DWORD>(i));
    }
    ASSERT_EQ(TfxHugeArraySort(array, CompareLongs, 0, 1199), 0);
    const std::vector<LONG> sorted = Contents(array);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    EXPECT_EQ(sorted.front(), 0);
    EXPECT_EQ(sorted.back(), 2398);
    DWORD index = 0;
    const LONG present = 1000, absent = 1001;
    EXPECT_EQ(TfxHugeArrayFind(array, &present, 0, 1199, &index, CompareLongs), 0);
    // Element i is 2 * i after sorting, so 1000 stands at index 500. The odd 1001 is reported as
    // absent with 7, and the index still reads 500, the place of its smaller neighbour.
    EXPECT_EQ(index, 500u);
    EXPECT_EQ(TfxHugeArrayFind(array, &absent, 0, 1199, &index, CompareLongs), 7);
    EXPECT_EQ(index, 500u);
    // An upper bound equal to the count is out of range, and a lower bound above the upper one is
    // refused too, both with 1 and not with the "absent" code.
    EXPECT_EQ(TfxHugeArrayFind(array, &present, 0, 1200, &index, CompareLongs), 1);
    EXPECT_EQ(TfxHugeArrayFind(array, &present, 5, 4, &index, CompareLongs), 1);
    TfxHugeArrayDestroy(array);
}

TEST(HugeMoveTest, OverlappingMovesAreSafe) {
    std::vector<BYTE> area(200000);
    // 1000 is not a multiple of 253, so a moved byte differs from the one it replaces and a missed
    // or misplaced stretch shows up.
    for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<BYTE>(i % 253);
    std::vector<BYTE> expected = area;
    std::memmove(expected.data() + 1000, expected.data(), 150000);
    // The target starts 1000 bytes above the source, so a plain copy from the front would
    // overwrite bytes not yet read. Comparing the whole area also checks that nothing past the
    // moved range changed.
    TfxHugeMove(area.data() + 1000, area.data(), 150000);
    EXPECT_EQ(area, expected);
}

}  // namespace
