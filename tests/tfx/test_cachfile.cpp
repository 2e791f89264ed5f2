// Tests of the cached file: random reads and writes across regions of small caches agree with a
// byte array kept beside them (before and after flushes, and in the file after closing), and the
// Part's edge cases: an empty file, a write read back before any flush, a write straddling two
// regions, reopening with and without keeping the cache, partial reads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/testing/sandbox_drives.h"
#include "tests/index_support/index_fixtures.h"
#include "tfx/cachfile.h"

namespace {

// Drives a cached file on a sandboxed C: drive and checks what it returns against bytes the test
// knows, then reads the host file to see what really reached the disk. A test opens the file, adds
// its regions in rising order of their ends, then seeks before each transfer, since reads and
// writes move one shared position. Host is compared after Close, because written bytes may sit in
// the cache until a flush or the close.
class CachedFileTest : public testing::Test {
protected:
    std::string Host(LPCSTR path) { return idxtest::ReadHostFile(sandbox_.Host(path)); }
    qvtest::SandboxDrives sandbox_;
};

TEST_F(CachedFileTest, RandomReadsAndWritesAgreeWithAByteArray) {
    struct Layout {
        const char* what;
        DWORD blockSize;
        std::vector<std::pair<DWORD, DWORD>> regions;  // end, blocks
    };
    const Layout layouts[] = {
        {"no regions: straight to the file", 512, {}},
        {"one region of two blocks", 512, {{CTfxCachedFile::kRestOfFile, 2}}},
        {"word-index regions",
         512,
         {{70, 1}, {1000, 4}, {3000, 10}, {CTfxCachedFile::kRestOfFile, 5}}},
        {"odd block size, a gap past the last region", 100, {{250, 1}, {777, 2}, {4000, 3}}},
    };
    // The draws depend only on the seed and the model's size, so each layout gets the same
    // sequence of reads and writes.
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::mt19937 rng(42);
        std::string model;
        CTfxCachedFile file;
        ASSERT_TRUE(
            file.Open("C:\\CACHE.BIN", CTfxCachedFile::kModeCreate, layout.blockSize, nullptr));
        for (const auto& [end, blocks] : layout.regions) ASSERT_TRUE(file.AddRegion(end, blocks));
        for (int step = 0; step < 3000; ++step) {
            const DWORD length = 1 + rng() % 700;
            // An empty model forces a write, as the read branch takes rng() modulo its size.
            if (rng() % 2 == 0 || model.empty()) {
                // Writes start inside the file or at its end, as the indexes write: a byte never
                // written is never read.
                const DWORD at = std::min<DWORD>(rng() % 5000, static_cast<DWORD>(model.size()));
                // at is at most 4999 and length at most 700, so the file can grow to 5,699 bytes,
                // beyond the 4000 where the last layout's regions end.
                std::string bytes(length, '\0');
                for (char& c : bytes) c = static_cast<char>(rng());
                file.Seek(at);
                ASSERT_TRUE(file.Write(bytes.data(), length));
                ASSERT_EQ(file.GetPosition(), at + length);
                // The model grows before the replace, which would otherwise only overwrite up to
                // the old end and then append; the position check above has already shown the file
                // moved by the same length.
                if (model.size() < at + length) model.resize(at + length, '\0');
                model.replace(at, length, bytes);
            } else {
                const DWORD from = rng() % model.size();
                // Cut to the bytes that exist, because Read fails when asked to go past the end;
                // with 1000 bytes, a read of 700 from 900 becomes 100.
                const DWORD n = std::min<DWORD>(length, static_cast<DWORD>(model.size()) - from);
                std::string got(n, '\0');
                file.Seek(from);
                ASSERT_TRUE(file.Read(got.data(), n)) << "status " << file.GetStatus();
                ASSERT_EQ(got, model.substr(from, n)) << "read of " << n << " at " << from;
            }
            // Flushes after steps 499, 999 and so on, so that reads meet both flushed bytes and
            // bytes still waiting in the cache.
            if (step % 500 == 499) {
                ASSERT_TRUE(file.Flush());
            }
        }
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(Host("C:\\CACHE.BIN"), model);
    }
}

TEST_F(CachedFileTest, AnEmptyFileGivesPastTheEndAndAWriteReadsBackBeforeAnyFlush) {
    CTfxCachedFile file;
    ASSERT_TRUE(file.Open("C:\\NEW.BIN", CTfxCachedFile::kModeCreate, 512, nullptr));
    ASSERT_TRUE(file.AddRegion(CTfxCachedFile::kRestOfFile, 4));
    char byte = 0;
    EXPECT_FALSE(file.Read(&byte, 1));
    EXPECT_EQ(file.GetStatus(), CTfxCachedFile::kStatusPastEnd);
    // Seeking past the end is allowed; the ten skipped bytes come out as zeros once the file is
    // closed.
    file.Seek(10);
    ASSERT_TRUE(file.Write("hello", 5));
    EXPECT_EQ(Host("C:\\NEW.BIN"), "") << "nothing reaches the file before a flush";
    char back[5];
    file.Seek(10);
    ASSERT_TRUE(file.Read(back, 5));
    EXPECT_EQ(std::string(back, 5), "hello");
    // The write and read that succeeded since then do not clear the status, so it tells about the
    // latest call only when that call returned false.
    EXPECT_EQ(file.GetStatus(), CTfxCachedFile::kStatusPastEnd) << "the status keeps the failure";
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Host("C:\\NEW.BIN"), std::string(10, '\0') + "hello");
}

TEST_F(CachedFileTest, AWriteStraddlingTwoRegionsReachesTheFileWhole) {
    CTfxCachedFile file;
    ASSERT_TRUE(file.Open("C:\\TWO.BIN", CTfxCachedFile::kModeCreate, 512, nullptr));
    ASSERT_TRUE(file.AddRegion(300, 1));
    ASSERT_TRUE(file.AddRegion(CTfxCachedFile::kRestOfFile, 2));
    std::string bytes(400, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    // The write covers bytes 100 to 499 and crosses the boundary at 300, so a single call has to
    // be split between the two caches, and the read back has to join the halves again.
    file.Seek(100);
    ASSERT_TRUE(file.Write(bytes.data(), 400));
    std::string back(400, '\0');
    file.Seek(100);
    ASSERT_TRUE(file.Read(back.data(), 400));
    EXPECT_EQ(back, bytes);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Host("C:\\TWO.BIN"), std::string(100, '\0') + bytes);
}

TEST_F(CachedFileTest, ReopeningKeepsTheCacheOnlyForTheSamePathWithTheKeepBit) {
    idxtest::WriteHostFile(sandbox_.Host("C:\\A.BIN"), "0123456789");
    idxtest::WriteHostFile(sandbox_.Host("C:\\B.BIN"), "abcdefghij");
    CTfxCachedFile file;
    WORD same = 0;
    ASSERT_TRUE(file.Open("C:\\A.BIN", 0, 512, &same));
    ASSERT_TRUE(file.AddRegion(CTfxCachedFile::kRestOfFile, 1));
    // The path differs only in case and still counts as the same file, which is reported as 4 in
    // same.
    ASSERT_TRUE(file.Open("c:\\a.bin", CTfxCachedFile::kModeKeepCache, 512, &same));
    EXPECT_EQ(same, 4);
    char c = 0;
    file.Seek(3);
    ASSERT_TRUE(file.Read(&c, 1));
    EXPECT_EQ(c, '3');
    // Cleared so that the 4 from the previous open cannot pass for this one's answer.
    same = 0;
    ASSERT_TRUE(file.Open("C:\\B.BIN", CTfxCachedFile::kModeKeepCache, 512, &same));
    EXPECT_EQ(same, 0) << "another path drops the cache";
    file.Seek(3);
    ASSERT_TRUE(file.Read(&c, 1));
    // Offset 3 was just cached from A.BIN as '3', so a block kept by mistake would show here.
    EXPECT_EQ(c, 'd');
}

TEST_F(CachedFileTest, APartialReadStopsAtTheEndAndKeepsTheStatus) {
    idxtest::WriteHostFile(sandbox_.Host("C:\\P.BIN"), "abc");
    CTfxCachedFile file;
    ASSERT_TRUE(file.OpenAt("C:\\P.BIN", 512, 2, 1, CTfxCachedFile::kRestOfFile, 0));
    EXPECT_EQ(file.GetPosition(), 1u);
    char buffer[10] = {};
    // Ten bytes are asked for and two remain after position 1: the call succeeds with "bc", moves
    // to 3 and sets no status, where Read would fail with kStatusPastEnd.
    EXPECT_TRUE(file.ReadPartial(buffer, 10));
    EXPECT_EQ(std::string(buffer), "bc");
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_EQ(file.GetStatus(), CTfxCachedFile::kStatusNone);
    EXPECT_FALSE(file.Open("C:\\MISSING.BIN", 0, 512, nullptr));
    EXPECT_EQ(file.GetStatus(), CTfxCachedFile::kStatusOpen);
}

}  // namespace
