// Tests of the buffered streams: end of file, the control-word scanner, the push-back, the
// look-behind slot, buffered writing and quoted text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/stream.h"
#include "platform/testing/sandbox_drives.h"

namespace {

class StreamTest : public ::testing::Test {
protected:
    BufferedStream* Input(const std::string& bytes) {
        std::ofstream(drives_.Host("C:\\IN.BIN"), std::ios::binary) << bytes;
        return OpenInputStream(nullptr, "C:\\IN.BIN");
    }
    std::string HostFile(LPCSTR dosPath) {
        std::ifstream in(drives_.Host(dosPath), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    qvtest::SandboxDrives drives_;
};

TEST_F(StreamTest, EmptyFileReadsEndAtOnce) {
    BufferedStream* s = Input("");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadStreamChar(s), 0);
    EXPECT_TRUE(StreamEnded(s));
    EXPECT_FALSE(s->readFailed);
    EXPECT_TRUE(CloseStream(s));
}

TEST_F(StreamTest, MissingFileGivesNoStream) {
    EXPECT_EQ(OpenInputStream(nullptr, "C:\\NONE.RTF"), nullptr);
}

TEST_F(StreamTest, ControlWordScannerTable) {
    struct Case {
        const char* input;
        BOOL isWord;
        const char* stored;
        BYTE pushedBack;
        BOOL endedBySpace;
    } cases[] = {
        {"par\nx", 1, "par", '\n', 0},    {"'e9x", 0, "'e9", 0, 0}, {"fs24 x", 1, "fs24", ' ', 1},
        {"li-120x", 1, "li-120", 'x', 0}, {"{x", 0, "{", 0, 0},
    };
    for (const Case& c : cases) {
        BufferedStream* s = Input(c.input);
        ASSERT_NE(s, nullptr);
        char word[kControlWordBufferSize];
        EXPECT_EQ(ReadControlWord(s, word), c.isWord) << c.input;
        EXPECT_STREQ(word, c.stored) << c.input;
        EXPECT_EQ(s->pushedBack, c.pushedBack) << c.input;
        EXPECT_EQ(EndedBySpace(s), c.endedBySpace) << c.input;
        CloseStream(s);
    }
}

TEST_F(StreamTest, LongControlWordKeeps126LettersAndConsumesAll) {
    BufferedStream* s = Input(std::string(200, 'a') + "!");
    char word[kControlWordBufferSize];
    EXPECT_TRUE(ReadControlWord(s, word));
    EXPECT_EQ(std::string(word), std::string(126, 'a'));
    EXPECT_EQ(ReadStreamChar(s), '!');
    CloseStream(s);
}

TEST_F(StreamTest, PushBackCountsAsNotYetReceived) {
    BufferedStream* s = Input("ab");
    EXPECT_EQ(ReadStreamChar(s), 'a');
    EXPECT_EQ(s->filePosition, 1);
    UnreadStreamChar(s, 'a');
    EXPECT_EQ(s->filePosition, 0);
    EXPECT_EQ(ReadStreamChar(s), 'a');
    EXPECT_EQ(ReadStreamChar(s), 'b');
    CloseStream(s);
}

TEST_F(StreamTest, SeekBackAndForthSwapsBuffersWithoutLosingPlace) {
    std::string bytes;
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>('a' + i % 26);
    BufferedStream* s = Input(bytes);
    for (int i = 0; i < 40000; ++i) ReadStreamChar(s);
    BYTE readerNext = static_cast<BYTE>(bytes[40000]);
    SeekInputStream(s, 10);
    EXPECT_EQ(ReadStreamChar(s), static_cast<BYTE>(bytes[10]));
    EXPECT_EQ(s->savedFilePosition, 40000);
    SeekInputStream(s, 40000);  // back to the reader: the slot swaps in
    EXPECT_EQ(s->savedFilePosition, 11);
    EXPECT_EQ(ReadStreamChar(s), readerNext);
    SeekInputStream(s, 11);  // and the writer's buffer comes back
    EXPECT_EQ(ReadStreamChar(s), static_cast<BYTE>(bytes[11]));
    CloseStream(s);
}

TEST_F(StreamTest, OutputFlushesOnlyWhenBufferIsFull) {
    BufferedStream* out = CreateOutputStream(nullptr, "C:\\OUT.BIN");
    ASSERT_NE(out, nullptr);
    for (DWORD i = 0; i < kStreamBufferSize; ++i) ASSERT_TRUE(WriteStreamChar(out, 'x'));
    EXPECT_EQ(HostFile("C:\\OUT.BIN").size(), 0u);
    ASSERT_TRUE(WriteStreamChar(out, 'y'));
    EXPECT_EQ(HostFile("C:\\OUT.BIN").size(), kStreamBufferSize);
    EXPECT_TRUE(CloseStream(out));
    EXPECT_EQ(HostFile("C:\\OUT.BIN").size(), kStreamBufferSize + 1);
}

TEST_F(StreamTest, QuotedTextDoublesQuotes) {
    BufferedStream* out = CreateOutputStream(nullptr, "C:\\OUT.TXT");
    WriteQuotedText(out, "The \"Anchor\"");
    CloseStream(out);
    EXPECT_EQ(HostFile("C:\\OUT.TXT"), "The \"\"Anchor\"\"");
}

TEST_F(StreamTest, CopyStreamBytesCopiesAcrossBufferBoundaries) {
    std::string bytes(100000, 'q');
    bytes[99999] = 'z';
    BufferedStream* in = Input(bytes);
    BufferedStream* out = CreateOutputStream(nullptr, "C:\\COPY.BIN");
    ReadStreamChar(in);
    EXPECT_TRUE(CopyStreamBytes(out, in, 99999));
    EXPECT_EQ(in->filePosition, 100000);
    EXPECT_EQ(out->filePosition, 99999);
    CloseStream(in);
    EXPECT_TRUE(CloseStream(out));
    EXPECT_EQ(HostFile("C:\\COPY.BIN"), bytes.substr(1));
}

}  // namespace
