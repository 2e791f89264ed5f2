// Tests of the buffered streams and the RTF tokenizer on them: end of file, the tokens and their
// offsets, the push-back, the look-behind slot, buffered writing and quoted text.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/rtf_scan.h"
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

// The tokens of an input, one per entry: "w name [param]" for a control word, "s c" or
// "s ' value" for a control symbol, "c c" for a character, "{" and "}" for braces,
// "b count data" for \bin data, then "." for the end (and "!" when it was a damaged input).
std::string Tokens(BufferedStream* s) {
    std::string out;
    RtfToken t;
    std::vector<BYTE> data;
    for (;;) {
        RtfTokenKind kind = NextToken(s, &t, &data);
        if (!out.empty()) out += '|';
        switch (kind) {
            case kTokenEnd:
                return out + (StreamDamaged(s) ? "!" : ".");
            case kTokenCharacter:
                out += std::string("c ") + static_cast<char>(t.character);
                break;
            case kTokenGroupOpen:
                out += "{";
                break;
            case kTokenGroupClose:
                out += "}";
                break;
            case kTokenWord:
                out += "w " + std::string(t.Name());
                if (t.hasParameter) out += " " + std::to_string(t.parameter);
                break;
            case kTokenSymbol:
                out += std::string("s ") + static_cast<char>(t.character);
                if (t.character == '\'') out += " " + std::to_string(t.hexValue);
                break;
            case kTokenBinary:
                out += "b " + std::to_string(t.parameter) + " " +
                       std::string(data.begin(), data.end());
                data.clear();
                break;
        }
    }
}

TEST_F(StreamTest, TokenizerTable) {
    const struct {
        std::string input;
        std::string tokens;
    } cases[] = {
        {"\\par\nx", "w par|c \n|c x|."},
        {"\\'e9x", "s ' 233|c x|."},
        {"\\fs24 x", "w fs 24|c x|."},  // the blank belongs to the word
        {"\\fs24  x", "w fs 24|c  |c x|."},
        {"\\li-120x", "w li -120|c x|."},
        {"\\{x", "s {|c x|."},
        {"\\'zz\\'4", "s ' -1|s ' -1|."},
        {"\\B-x\\b-0 y", "w b|c x|w b 0|c y|."},     // a minus sign without digits is read away
        {"{\\bin3 {}\\\\x}", "{|b 3 {}\\|w x|}|."},  // the data is never tokens
        {"\\bin\\bin0 z\\bin9 ab", "w bin|b 0 |c z|b 9 ab|."},  // the data stops at the end
        {std::string("a\0\0b\\\0c", 7), std::string("c a|c b|s \0|c c|.", 17)},
        {"x\\", "c x|."},  // a backslash at the end is the end
        {"\\u8217\\'92", "w u 8217|s ' 146|."},
        {"\\fs999999999999x", "w fs 999999999|c x|."},
        {"\\\r\\~", "s \r|s ~|."},
        {"a" + std::string(65536, '\0') + "b", "c a|c b|."},
        {"a" + std::string(65537, '\0') + "b", "c a|!"},
    };
    for (const auto& c : cases) {
        BufferedStream* s = Input(c.input);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Tokens(s), c.tokens) << c.input.substr(0, 40);
        CloseStream(s);
    }
}

TEST_F(StreamTest, TokenOffsetsAndLongWords) {
    // A name of 200 letters keeps 126; the token after it starts where it should.
    BufferedStream* s = Input("{" + std::string(3, ' ') + "\\" + std::string(200, 'a') + "!");
    RtfToken t;
    EXPECT_EQ(NextToken(s, &t), kTokenGroupOpen);
    EXPECT_EQ(t.offset, 0);
    EXPECT_EQ(NextToken(s, &t), kTokenCharacter);
    EXPECT_EQ(t.offset, 1);
    NextToken(s, &t);
    NextToken(s, &t);
    EXPECT_EQ(NextToken(s, &t), kTokenWord);
    EXPECT_EQ(t.offset, 4);
    EXPECT_EQ(std::string(t.Name()), std::string(126, 'a'));
    EXPECT_EQ(NextToken(s, &t), kTokenCharacter);
    EXPECT_EQ(t.character, '!');
    EXPECT_EQ(t.offset, 205);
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
