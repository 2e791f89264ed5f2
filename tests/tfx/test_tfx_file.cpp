// Tests of the library's file objects: the standard header against a byte-exact fixture, header
// files in handle and stream mode with their relative positions and header errors, huge
// transfers in pieces, the buffered read, and the failures each object raises.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/support/recording_handler.h"
#include "tfx/tfx_file.h"

namespace {

using tfxtest::PushedHandler;

// Binary mode keeps line ends and control bytes as they are. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Read once before any test runs. It holds a 54-byte header followed by the seven bytes "payload";
// if loading failed, the size check in the first test tells.
const std::string kFixture = ReadBytes(QV_TEST_DATA_DIR "/tfx/stdhdr_wordindex_v2.bin");

// The time takes bytes 50 to 53, lowest byte first. The loop starts at the highest, so 78 56 34 12
// gives 0x12345678. The string must hold at least 54 bytes.
DWORD TimeField(const std::string& bytes) {
    DWORD t = 0;
    for (int i = 3; i >= 0; --i) t = (t << 8) | static_cast<BYTE>(bytes[50 + i]);
    return t;
}

// Files are prepared and checked through their host paths, past the library, so a mistake made
// alike in its reading and writing cannot cancel itself out. The pushed handler collects what the
// file objects raise.
class TfxFileTest : public testing::Test {
protected:
    void WriteHost(LPCSTR dosPath, const std::string& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the library opens it.
        std::ofstream(sandbox_.Host(dosPath), std::ios::binary) << bytes;
    }
    std::string ReadHost(LPCSTR dosPath) { return ReadBytes(sandbox_.Host(dosPath)); }
    // Gives the keys in the order raised, so a test can compare the whole course of failures at
    // once.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& r : errors_.handler.raised) keys.push_back(r.key);
        return keys;
    }
    using Keys_t = std::vector<std::string>;

    qvtest::SandboxDrives sandbox_;
    PushedHandler errors_;
};

TEST_F(TfxFileTest, FixtureHasTheHeaderLayout) {
    ASSERT_EQ(kFixture.size(), 61u);
    WriteHost("C:\\FIX.IDX", kFixture);
    int h = -1;
    ASSERT_EQ(_dos_open("C:\\FIX.IDX", 0x20, &h), 0u);
    TfxStdHeader header;
    EXPECT_EQ(TfxReadStdHeader(h, &header), 0);
    EXPECT_EQ(header.headerSize, 54);
    EXPECT_EQ(header.fileType, TFX_FILETYPE_WORDINDEX);
    EXPECT_EQ(header.version, 2u);
    EXPECT_STREQ(header.creator, "QVAUTHOR test");
    EXPECT_EQ(header.time, 0x12345678u);
    long pos = 0;
    // Reading the header leaves the handle on the first data byte, 54, so a caller can go on
    // reading without a seek.
    EXPECT_EQ(_dos_seek(h, 0, DOS_SEEK_CUR, &pos), 0u);
    EXPECT_EQ(pos, 54);
    _dos_close(h);
}

// The parameter is the mode: TRUE works through a DOS handle, FALSE through a stream. Both must
// give the same results except where a test asks for the mode.
class StdHdrModeTest : public TfxFileTest, public testing::WithParamInterface<BOOL> {};

TEST_P(StdHdrModeTest, NewFileGetsTheHeaderByteForByte) {
    const std::string creator = "QVAUTHOR test";
    // The creator lives in a buffer of exactly its length: the header must not read past it.
    std::unique_ptr<char[]> exact(new char[creator.size() + 1]);
    std::memcpy(exact.get(), creator.c_str(), creator.size() + 1);
    const auto before = static_cast<DWORD>(std::time(nullptr));
    {
        CTfxStdHdrFile file(TFX_FILETYPE_WORDINDEX, 2, exact.get(), 0, GetParam());
        ASSERT_TRUE(file.Open("C:\\NEW.IDX", TFX_OPEN_CREATE | 0x12));
        // The header is already in the file, yet the position is 0: callers count from the first
        // byte after it.
        EXPECT_EQ(file.GetPosition(), 0);
        ASSERT_TRUE(file.Write("payload", 7));
        EXPECT_EQ(file.GetPosition(), 7);
        EXPECT_EQ(file.GetLength(), 7);
        EXPECT_TRUE(file.Close());
    }
    // Taken after Close, because Close renews the time once something has been written; an earlier
    // reading could fall short of it.
    const auto after = static_cast<DWORD>(std::time(nullptr));
    const std::string bytes = ReadHost("C:\\NEW.IDX");
    ASSERT_EQ(bytes.size(), kFixture.size());
    // The comparison stops at byte 50, where the time begins. The time cannot equal the fixture's
    // and is checked against the two clock readings instead.
    EXPECT_EQ(bytes.substr(0, 50), kFixture.substr(0, 50));
    EXPECT_EQ(bytes.substr(54), "payload");
    EXPECT_GE(TimeField(bytes), before);
    EXPECT_LE(TimeField(bytes), after);
    EXPECT_TRUE(errors_.handler.raised.empty());
}

// The header's 54 bytes and the 8 extra bytes put the data at 62. Position 4 is therefore byte 66
// of the file, where "456" is read, and a length of 5 cuts the file at 67 bytes.
TEST_P(StdHdrModeTest, PositionsCountFromTheDataOffset) {
    std::string bytes = kFixture.substr(0, 54) + "EXTRA..." + "0123456789";
    WriteHost("C:\\SETUP.ARC", bytes);
    CTfxStdHdrFile file(TFX_FILETYPE_WORDINDEX, 2, nullptr, 8, GetParam());
    ASSERT_TRUE(file.Open("C:\\SETUP.ARC", 0x12));
    EXPECT_EQ(file.GetDataOffset(), 62);
    EXPECT_EQ(file.GetPosition(), 0);
    long raw = 0;
    // Only handle mode has a DOS handle whose raw position can be asked for.
    if (GetParam()) {
        _dos_seek(file.GetHandle(), 0, DOS_SEEK_CUR, &raw);
        EXPECT_EQ(raw, 62);
    }
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.Seek(4, 0), 4);
    char buf[3];
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(file.Seek(-1, 2), 9);
    EXPECT_TRUE(file.SetLength(5));
    EXPECT_EQ(file.GetLength(), 5);
    // Locking works on a handle and is refused in stream mode, so the result equals the parameter.
    EXPECT_EQ(file.LockRange(0, 2), GetParam());
    if (GetParam()) {
        EXPECT_TRUE(file.UnlockRange(0, 2));
    }
    EXPECT_TRUE(file.Close());
    // The first 62 bytes, time included, come back unchanged: setting the length does not make
    // Close renew the header.
    EXPECT_EQ(ReadHost("C:\\SETUP.ARC"), bytes.substr(0, 62) + "01234");
}

// Adding the offset of 62 to such a position would overflow. For SetLength, largest - 61 is the
// smallest value that does: with 62 added it is one above the largest. Both calls must refuse
// before touching the file, so position and length stay as they were.
TEST_P(StdHdrModeTest, APositionTheDataOffsetWouldCarryPastTheLargestOffsetIsABadSeek) {
    WriteHost("C:\\SETUP.ARC", kFixture.substr(0, 54) + "EXTRA..." + "0123456789");
    CTfxStdHdrFile file(TFX_FILETYPE_WORDINDEX, 2, nullptr, 8, GetParam());
    ASSERT_TRUE(file.Open("C:\\SETUP.ARC", 0x12));
    const LONG largest = std::numeric_limits<LONG>::max();
    EXPECT_EQ(file.Seek(largest, 0), -1);
    EXPECT_FALSE(file.SetLength(largest - 61));
    ASSERT_EQ(errors_.handler.raised.size(), 2u);
    for (const auto& r : errors_.handler.raised) EXPECT_EQ(r.key, "ERR_TFXFILEBADSEEK");
    // The file is still read where it was.
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_EQ(file.GetLength(), 10);
}

// For an existing file the header comes from the file, so the creator "other" passed to the
// constructor is replaced on Open. Reading alone must leave each byte as it was, the time too.
TEST_P(StdHdrModeTest, CloseWithoutWritesKeepsTheHeaderTime) {
    WriteHost("C:\\OLD.IDX", kFixture);
    CTfxStdHdrFile file(TFX_FILETYPE_WORDINDEX, 2, "other", 0, GetParam());
    ASSERT_TRUE(file.Open("C:\\OLD.IDX", 0x12));
    EXPECT_STREQ(file.GetHeader().creator, "QVAUTHOR test");
    char buf[7];
    EXPECT_EQ(file.Read(buf, 7), 7u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadHost("C:\\OLD.IDX"), kFixture);
}

// Close has to rewrite the header in place, at the start of the file, although the last write was
// at its end. The data must be neither cut nor moved: "payload" plus the new byte stays behind the
// header.
TEST_P(StdHdrModeTest, CloseAfterAWriteRenewsTheTimeAndKeepsTheData) {
    WriteHost("C:\\OLD.IDX", kFixture);
    CTfxStdHdrFile file(TFX_FILETYPE_WORDINDEX, 2, nullptr, 0, GetParam());
    ASSERT_TRUE(file.Open("C:\\OLD.IDX", 0x12));
    EXPECT_EQ(file.Seek(0, 2), 7);
    ASSERT_TRUE(file.Write("!", 1));
    EXPECT_TRUE(file.Close());
    const std::string bytes = ReadHost("C:\\OLD.IDX");
    EXPECT_EQ(bytes.substr(0, 50), kFixture.substr(0, 50));  // from the header read at open
    EXPECT_NE(TimeField(bytes), 0x12345678u);
    EXPECT_EQ(bytes.substr(54), "payload!");
}

INSTANTIATE_TEST_SUITE_P(HandleAndStream, StdHdrModeTest, testing::Values(TRUE, FALSE));

TEST_F(TfxFileTest, BadHeadersAreRaisedAndLeaveTheFileClosed) {
    std::string badMagic2 = kFixture;
    // Changes a single bit, so the check must compare the bytes exactly.
    badMagic2[5] ^= 0x40;
    // The short case is one byte less than a full header. The type and version cases use the
    // intact fixture and ask for something else, so the file is well formed but not the one
    // wanted.
    const struct {
        const char* name;
        std::string bytes;
        DWORD type, version;
        const char* key;
    } cases[] = {
        {"short", kFixture.substr(0, 53), TFX_FILETYPE_WORDINDEX, 2, "ERR_TFXSTDHDRINVALID"},
        {"magic 2", badMagic2, TFX_FILETYPE_WORDINDEX, 2, "ERR_TFXSTDHDRINVALID"},
        {"type", kFixture, TFX_FILETYPE_CDX, 2, "ERR_TFXSTDHDRWRONGTYPE"},
        {"version", kFixture, TFX_FILETYPE_WORDINDEX, 3, "ERR_TFXSTDHDRWRONGVERSION"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One handler serves all rows here, so the records of the row before must be dropped.
        errors_.handler.raised.clear();
        WriteHost("C:\\BAD.IDX", c.bytes);
        for (BOOL handleMode : {TRUE, FALSE}) {
            CTfxStdHdrFile file(c.type, c.version, nullptr, 0, handleMode);
            EXPECT_FALSE(file.Open("C:\\BAD.IDX", 0x20));
            EXPECT_EQ(file.GetHandle(), -1);
            EXPECT_EQ(file.GetStream(), nullptr);
        }
        // One raise for each mode. A failed open reports a single key and does not add a second
        // one while closing.
        EXPECT_EQ(Keys(), (Keys_t{c.key, c.key}));
        ASSERT_EQ(errors_.handler.raised.size(), 2u);
        EXPECT_EQ(errors_.handler.raised[0].a1, "C:\\BAD.IDX");
        // The failed opens released the file: it can be opened exclusively.
        int h = -1;
        EXPECT_EQ(_dos_open("C:\\BAD.IDX", 0x12, &h), 0u);
        _dos_close(h);
    }
}

// Looking for a header means reading from the start of the file, so the update must go back to
// where the caller was, here 17. The result 2 tells that there is no standard header, and nothing
// is written.
TEST_F(TfxFileTest, UpdateOfAFileWithoutHeaderGivesTwoAndKeepsThePosition) {
    WriteHost("C:\\PLAIN.TXT", std::string(60, 'x'));
    int h = -1;
    ASSERT_EQ(_dos_open("C:\\PLAIN.TXT", 0x12, &h), 0u);
    long pos = 0;
    _dos_seek(h, 17, DOS_SEEK_SET, &pos);
    TfxStdHeader header;
    EXPECT_EQ(TfxUpdateStdHeader(h, &header), 2);
    _dos_seek(h, 0, DOS_SEEK_CUR, &pos);
    EXPECT_EQ(pos, 17);
    _dos_close(h);
    EXPECT_EQ(ReadHost("C:\\PLAIN.TXT"), std::string(60, 'x'));
}

// 31 bytes and the closing zero are kept of the 40 given. The header is filled by the constructor,
// so no file has to be opened.
TEST_F(TfxFileTest, CreatorIsCutToThirtyOneBytes) {
    const std::string longName(40, 'c');
    CTfxStdHdrFile file(1, 1, longName.c_str(), 0, TRUE);
    EXPECT_EQ(std::string(file.GetHeader().creator), longName.substr(0, 31));
}

// Records the pieces huge transfers are made of.
class PieceFile : public CTfxFile {
public:
    // The huge transfers call these virtual methods, so the pieces can be seen without an open
    // file.
    BOOL Write(const void*, UINT count) override {
        pieces.push_back(count);
        return TRUE;
    }
    UINT Read(void*, UINT count) override {
        pieces.push_back(count);
        // Gives at most what is left: with 20000 available, a first request for 16384 is met in
        // full and the second gets 3616. The buffer itself is not filled.
        const UINT n = std::min<UINT>(count, static_cast<UINT>(available));
        available -= n;
        return n;
    }
    std::vector<UINT> pieces;
    DWORD available = 0;
};

// A piece ends at 16384 bytes or at the next 64K boundary, whichever comes first. Starting 100
// bytes before a boundary, 40000 bytes split into 100, 16384, 16384 and 7132; starting on it, the
// short first piece falls away and 7232 are left for the last.
TEST(TfxHugeTransferTest, PiecesNeverCrossA64KBoundary) {
    std::vector<BYTE> memory(3 * 0x10000);
    BYTE* base = memory.data();
    const auto misalign = reinterpret_cast<std::uintptr_t>(base) & 0xFFFF;
    // When the vector already starts on a boundary this gives the next one, so there are still
    // bytes in front of it.
    BYTE* boundary = base + (0x10000 - misalign);
    PieceFile writer;
    EXPECT_TRUE(writer.WriteHuge(boundary - 100, 40000));
    EXPECT_EQ(writer.pieces, (std::vector<UINT>{100, 16384, 16384, 7132}));
    PieceFile aligned;
    EXPECT_TRUE(aligned.WriteHuge(boundary, 40000));
    EXPECT_EQ(aligned.pieces, (std::vector<UINT>{16384, 16384, 7232}));
    PieceFile reader;
    reader.available = 20000;
    EXPECT_EQ(reader.ReadHuge(boundary, 40000), 20000);  // a short piece ends the read
    EXPECT_EQ(reader.pieces, (std::vector<UINT>{16384, 16384}));
}

// 70000 bytes are more than 64K, so the transfer takes several pieces and crosses a boundary
// wherever the vector lies. Asking for 80000 gives the 70000 present, not a failure.
TEST_F(TfxFileTest, HugeReadAndWriteMoveEveryByte) {
    std::vector<BYTE> data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
    CTfxFile file;
    ASSERT_TRUE(file.Open("C:\\HUGE.DAT", TFX_OPEN_CREATE | 0x12));
    EXPECT_TRUE(file.WriteHuge(data.data(), 70000));
    EXPECT_EQ(file.GetLength(), 70000);
    EXPECT_EQ(file.Seek(0, 0), 0);
    std::vector<BYTE> back(80000);
    EXPECT_EQ(file.ReadHuge(back.data(), 80000), 70000);
    back.resize(70000);
    EXPECT_EQ(back, data);
}

TEST_F(TfxFileTest, BufferedReadRefillsFromTheLogicalPosition) {
    std::string bytes(40000, '\0');
    // 251 does not divide the buffer size of 16384, so bytes taken one whole buffer too early or
    // too late would differ.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    WriteHost("C:\\BIG.DAT", bytes);
    CTfxStdioFile file;
    ASSERT_TRUE(file.Open("C:\\BIG.DAT", 0x20));
    EXPECT_TRUE(file.IsBufferedRead());
    // -1 means the buffer has not been filled yet; opening reads nothing into it.
    EXPECT_EQ(file.GetBufferStart(), -1);
    char buf[10];
    EXPECT_EQ(file.Read(buf, 10), 10u);
    EXPECT_EQ(file.GetBufferStart(), 0);
    EXPECT_EQ(file.Seek(16380, 0), 16380);
    EXPECT_EQ(file.Read(buf, 10), 10u);
    // The buffer from 0 ends at 16383 and holds only 4 of the 10 bytes wanted. It is filled again
    // from the position itself, 16380, instead of joining two parts.
    EXPECT_EQ(file.GetBufferStart(), 16380);
    EXPECT_EQ(std::string(buf, 10), bytes.substr(16380, 10));
    EXPECT_EQ(file.GetPosition(), 16390);
    EXPECT_EQ(file.Seek(5, 1), 16395);
    EXPECT_EQ(file.Read(buf, 2), 2u);
    EXPECT_EQ(file.GetBufferStart(), 16380);  // inside the buffer: no refill
    EXPECT_EQ(std::string(buf, 2), bytes.substr(16395, 2));
    std::vector<char> large(20000);
    EXPECT_EQ(file.Seek(0, 0), 0);
    // Unlike a plain read, a request above the buffer size comes back short in the middle of a
    // file, so a caller must not take a short count for the end.
    EXPECT_EQ(file.Read(large.data(), 20000), 16384u);  // at most one buffer
    EXPECT_EQ(file.Seek(-4, 2), 39996);
    EXPECT_EQ(file.Read(buf, 10), 4u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsBufferedRead());
}

// Opened for writing, the stream file does without the read buffer. Duplicate and LockRange are
// not available on a stream and say so only by their result: no error is raised, as the empty
// record at the end shows.
TEST_F(TfxFileTest, StreamFileWritesAndReadsUnbuffered) {
    CTfxStdioFile file;
    ASSERT_TRUE(file.Open("C:\\S.TXT", TFX_OPEN_CREATE | 0x12));
    EXPECT_FALSE(file.IsBufferedRead());
    EXPECT_TRUE(file.Write("abcdef", 6));
    EXPECT_EQ(file.GetPosition(), 6);
    EXPECT_EQ(file.Seek(1, 0), 1);
    char buf[8];
    EXPECT_EQ(file.Read(buf, 8), 5u);
    EXPECT_EQ(std::string(buf, 5), "bcdef");
    EXPECT_EQ(file.Read(buf, 8), 0u);  // at the end: no failure
    EXPECT_EQ(file.Duplicate(), nullptr);
    EXPECT_FALSE(file.LockRange(0, 1));
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(errors_.handler.raised.empty());
    EXPECT_EQ(ReadHost("C:\\S.TXT"), "abcdef");
}

TEST_F(TfxFileTest, PlainFileOperationsAndZeroWrite) {
    WriteHost("C:\\P.TXT", "0123456789");
    CTfxFile file;
    ASSERT_TRUE(file.Open("C:\\P.TXT", 0x12));
    EXPECT_EQ(file.Seek(4, 0), 4);
    // In DOS a write of zero bytes cuts the file at the current position. The method must not pass
    // it on, or the file would shrink to 4 bytes here.
    EXPECT_TRUE(file.Write("", 0));
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.GetPosition(), 4);
    // Duplicate returns a new object that the caller must delete; it carries the path along for
    // its own error reports.
    std::unique_ptr<CTfxFile> copy(file.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPath(), "C:\\P.TXT");
    EXPECT_TRUE(file.LockRange(2, 3));
    // Locking moves the file position to the start of the range, so a caller who needs the old
    // position has to seek back.
    EXPECT_EQ(file.GetPosition(), 2);
    // Byte 3 lies in the range 2 to 4 held by the first handle, so the second is refused. This is
    // the one failure in the test and the source of the single key checked at the end.
    EXPECT_FALSE(copy->LockRange(3, 1));
    EXPECT_TRUE(file.UnlockRange(2, 3));
    EXPECT_TRUE(file.SetLength(3));
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close());  // twice is harmless
    EXPECT_EQ(ReadHost("C:\\P.TXT"), "012");
    EXPECT_EQ(Keys(), (Keys_t{"ERR_TFXFILEACCESSDENIED"}));  // the run time's EACCES
}

// A missing file and a missing directory raise different keys. Failures are also told apart from
// the end of the file by result: Seek gives -1, and Read gives 0xFFFF where the end would give 0.
TEST_F(TfxFileTest, FailuresRaiseTheirKeysWithThePath) {
    CTfxFile missing;
    EXPECT_FALSE(missing.Open("C:\\NONE.TXT", 0x20));
    CTfxStdioFile stdioMissing;
    EXPECT_FALSE(stdioMissing.Open("C:\\NODIR\\X.TXT", 0x20));
    CTfxFile closed;
    // Attaching -1 gives the object a path but no open file, so the failures that follow can still
    // name it.
    closed.Attach(-1, "C:\\CLOSED");
    EXPECT_EQ(closed.Seek(0, 0), -1);
    char c;
    EXPECT_EQ(closed.Read(&c, 1), 0xFFFFu);
    EXPECT_EQ(Keys(), (Keys_t{"ERR_TFXFILENOTFOUND", "ERR_TFXFILEBADPATH", "ERR_TFXFILEBADHANDLE",
                              "ERR_TFXFILEBADHANDLE"}));
    EXPECT_EQ(errors_.handler.raised[0].a1, "C:\\NONE.TXT");
    EXPECT_EQ(errors_.handler.raised[2].a1, "C:\\CLOSED");
}

}  // namespace
