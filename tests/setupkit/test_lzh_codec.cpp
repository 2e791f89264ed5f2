// Round trips of the -lh5- codec through independent implementations: every input of the table
// is encoded here and read back by our decoder, by liblhasa's decoder and by the lhasa command
// (as a level-1 member), and the jlha archiver's member of the same input is read by our decoder.
// Further tests cover the encoder's sizes, CRC, give-up rule, progress and failures, and
// decoding in pieces that end inside matches.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setupkit/crc16.h"
#include "setupkit/lzh_encoder.h"
#include "tests/setupkit/lzh_test_support.h"

namespace {

using lzhtest::Bytes;

// Joins the parts in order. Each part is generated independently, so matches that cross a seam
// exist only where a case repeats a part on purpose.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Cuts the last copy of unit off at size rather than rounding up: "abc" over 5000 bytes gives 1666
// whole copies and then "ab". The unit must not be empty, because its length is the divisor of the
// index.
Bytes Repeat(const std::string& unit, std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<BYTE>(unit[i % unit.size()]);
    return b;
}

// One row of the round-trip table. make is a plain function pointer, so the lambdas that fill it
// cannot capture, and the input is built when a test's SetUp calls it, not when the table is
// initialised.
struct RoundTripCase {
    const char* name;
    Bytes (*make)();
    UINT blockBuffer;           // the encoder's block buffer
    std::size_t maxCompressed;  // 0: no bound checked
    bool jlhaCompresses;        // jlha stores this input with -lh5-
};

const RoundTripCase kCases[] = {
    {"Empty", [] { return Bytes{}; }, 16384, 7, false},
    {"OneByte", [] { return Bytes{'Q'}; }, 16384, 0, false},
    {"RunLongerThanLongestMatch", [] { return lzhtest::Run(1000, 'a'); }, 16384, 0, true},
    // Later blocks hold nothing but 256-byte matches at distance 1: single-symbol code forms.
    {"RunFillingBlocksWithMatchesOnly", [] { return lzhtest::Run(1 + 256 * 12000, 0); }, 4096, 0,
     true},
    // The second copy matches the first at exactly the window size.
    {"RepeatAtWholeWindowDistance",
     [] {
         // r is random, so the only worthwhile matches are those of the second copy against the
         // first, 8192 bytes back. The bound shows that they are found: 2 * 8192 + 600 = 16984
         // bytes for 24576 of input, while a missed second copy would leave the stream near the
         // full input size.
         const Bytes r = lzhtest::RandomBytes(8192, 11);
         return Concat({r, r, lzhtest::RandomBytes(8192, 12)});
     },
     16384, 2 * 8192 + 600, true},
    {"Incompressible", [] { return lzhtest::RandomBytes(40000, 5); }, 16384, 0, false},
    {"AllByteValuesCycling",
     [] {
         Bytes b(70000);
         // 7 is odd, so i * 7 runs through all 256 byte values every 256 bytes. i >> 12 moves the
         // cycle on by one each 4096 bytes: at i = 4096 the byte is 1, where the plain cycle would
         // give 0 again.
         for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<BYTE>(i * 7 + (i >> 12));
         return b;
     },
     16384, 0, true},
    {"TextOfFirstReadSize", [] { return lzhtest::PseudoText(8448, 1); }, 16384, 0, true},
    {"TextOneMoreThanFirstRead", [] { return lzhtest::PseudoText(8449, 2); }, 16384, 0, true},
    {"TextOfTwoWindowsPlusOne", [] { return lzhtest::PseudoText(16385, 3); }, 16384, 0, true},
    {"TextManyBlocksAndWindowMoves", [] { return lzhtest::PseudoText(300000, 4); }, 16384, 150000,
     true},
    {"ShortPeriods",
     [] {
         // The second part stops in the middle of its period, and the two trailing bytes are fewer
         // than the three that an -lh5- match needs, so the input ends in literals.
         return Concat({Repeat("ab", 5000), Repeat("abc", 5000), Repeat("x", 2)});
     },
     16384, 0, true},
    {"MixedContentSmallBlocks",
     [] {
         // Text, noise, a run and text again, 145000 bytes in all. With the 4096-byte block buffer
         // the codes have to follow statistics that change between blocks.
         return Concat({lzhtest::PseudoText(60000, 8), lzhtest::RandomBytes(20000, 9),
                        lzhtest::Run(5000, 0xFF), lzhtest::PseudoText(60000, 10)});
     },
     4096, 0, true},
};

// Every row of kCases goes through each TEST_P below. SetUp encodes the row's input afresh for
// each test; three of the tests read that stream back with different decoders, and the jlha one
// uses only the input.
class LzhRoundTrip : public testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override {
        input_ = GetParam().make();
        LzhEncodeOptions options;
        options.blockBufferSize = GetParam().blockBuffer;
        stream_ = lzhtest::Encode(input_, options);
        // A bound of 0 would fail for every stream that is not empty, so it stands for no check.
        // EXPECT lets the decoding still run when the stream is too long.
        if (GetParam().maxCompressed) {
            EXPECT_LE(stream_.size(), GetParam().maxCompressed);
        }
    }
    // Starts from 0, the same start the encoder tests use, so the value can go into the member
    // header and be compared with the CRC that another tool stored.
    WORD InputCrc() const {
        return UpdateCrc16(0, input_.data(), static_cast<DWORD>(input_.size()));
    }
    Bytes input_;
    // The bare compressed data without an archive header; the lhasa command test has to wrap it
    // first.
    Bytes stream_;
};

TEST_P(LzhRoundTrip, OurDecoderRestoresInput) {
    Bytes out;
    LzhError error = LzhError::kNone;
    ASSERT_TRUE(lzhtest::Decode(stream_, input_.size(), out, error)) << LzhErrorText(error);
    EXPECT_TRUE(out == input_);
}

TEST_P(LzhRoundTrip, LibLhasaDecodesOurStream) {
    Bytes out;
    WORD crc = 0;
    ASSERT_TRUE(lzhtest::LhasaDecode(stream_, input_.size(), out, crc));
    EXPECT_TRUE(out == input_);
    EXPECT_EQ(crc, InputCrc());
}

TEST_P(LzhRoundTrip, LhasaCommandExtractsOurMember) {
    lzhtest::ScratchDir dir;
    const std::string archive = dir.File("ours.lzh");
    // The header carries the plain size and CRC of the input, not of the stream; lhasa checks what
    // it unpacks against them.
    ASSERT_TRUE(lzhtest::WriteFile(
        archive, lzhtest::LevelOneArchive("member.bin", "-lh5-", stream_,
                                          static_cast<DWORD>(input_.size()), InputCrc())));
    const std::string tool = lzhtest::Quote(QV_LHASA_TOOL);
    // Testing the member first separates a rejected archive or an absent tool from a wrong
    // extraction below.
    ASSERT_EQ(lzhtest::RunCommand(tool + " tq " + lzhtest::Quote(archive) + " > /dev/null 2>&1"), 0)
        << "lhasa rejects the member (is lhasa installed? scripts/setup.sh)";
    const std::string extracted = dir.File("out.bin");
    // Here standard output is the extracted file, so the q matters: anything lhasa printed of its
    // own would end up in the compared bytes.
    ASSERT_EQ(lzhtest::RunCommand(tool + " pq " + lzhtest::Quote(archive) + " member.bin > " +
                                  lzhtest::Quote(extracted)),
              0);
    Bytes out;
    ASSERT_TRUE(lzhtest::ReadFile(extracted, out));
    EXPECT_TRUE(out == input_) << "lhasa gave " << out.size() << " bytes";
}

TEST_P(LzhRoundTrip, OurDecoderReadsJlhaMember) {
    lzhtest::ScratchDir dir;
    ASSERT_TRUE(lzhtest::WriteFile(dir.File("input.bin"), input_));
    const std::string archive = dir.File("jlha.lzh");
    // Running inside the scratch directory lets both files be given by bare name, so no directory
    // path goes into the member's name.
    ASSERT_EQ(lzhtest::RunCommand("cd " + lzhtest::Quote(dir.path()) + " && " +
                                  lzhtest::Quote(QV_JLHA_TOOL) +
                                  " a1q jlha.lzh input.bin > /dev/null 2>&1"),
              0)
        << "jlha failed (is jlha-utils installed? scripts/setup.sh)";
    Bytes archiveBytes;
    ASSERT_TRUE(lzhtest::ReadFile(archive, archiveBytes));
    lzhtest::Member member;
    ASSERT_TRUE(lzhtest::ParseFirstMember(archiveBytes, member)) << "no member in jlha's archive";
    EXPECT_EQ(member.level, 1);
    // Fatal, unlike the level check, because the decoder below is told to produce input_.size()
    // bytes from this member.
    ASSERT_EQ(member.plainSize, input_.size());
    EXPECT_EQ(member.crc, InputCrc());
    // Has to come before the early return: without it, a jlha that stored every input would pass
    // this test with nothing decoded. Rows with the flag false accept either method.
    if (GetParam().jlhaCompresses) {
        ASSERT_EQ(member.method, "-lh5-");
    }
    if (member.method != "-lh5-") return;  // stored: nothing for the decoder to read
    Bytes out;
    LzhError error = LzhError::kNone;
    ASSERT_TRUE(lzhtest::Decode(member.data, input_.size(), out, error)) << LzhErrorText(error);
    EXPECT_TRUE(out == input_);
}

INSTANTIATE_TEST_SUITE_P(Inputs, LzhRoundTrip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             // The row's name becomes the end of the test name, as in
                             // Inputs/LzhRoundTrip.OurDecoderRestoresInput/Empty, so names must be
                             // unique and made of letters and digits.
                             return std::string(info.param.name);
                         });

// --- Encoder --------------------------------------------------------------------------------

TEST(LzhEncoder, KeepsSizesAndCrcOfTheMember) {
    const Bytes input = lzhtest::PseudoText(50000, 21);
    LzhEncoder encoder;
    lzhtest::MemorySource source(input);
    lzhtest::MemorySink sink;
    ASSERT_TRUE(encoder.Encode(source, sink));
    EXPECT_EQ(encoder.UncompressedSize(), input.size());
    EXPECT_EQ(encoder.CompressedSize(), sink.data.size());
    EXPECT_EQ(encoder.Crc(), UpdateCrc16(0, input.data(), static_cast<DWORD>(input.size())));
    EXPECT_FALSE(encoder.NoGain());
    // A second member through the same encoder starts from zero.
    const Bytes second = lzhtest::Run(300, 'z');
    lzhtest::MemorySource source2(second);
    lzhtest::MemorySink sink2;
    ASSERT_TRUE(encoder.Encode(source2, sink2));
    EXPECT_EQ(encoder.UncompressedSize(), 300u);
    EXPECT_EQ(encoder.CompressedSize(), sink2.data.size());
    EXPECT_EQ(encoder.Crc(), UpdateCrc16(0, second.data(), 300));
    Bytes out;
    LzhError error;
    // Decoding the second stream on its own shows that it does not refer back to text of the first
    // member.
    ASSERT_TRUE(lzhtest::Decode(sink2.data, 300, out, error));
    EXPECT_TRUE(out == second);
}

TEST(LzhEncoder, ShortReadsLoseNoInput) {
    const Bytes input = lzhtest::PseudoText(40000, 22);
    // Each size is below the 8192 and 8448 bytes the encoder asks for, so a short answer must not
    // be taken for the end of the input. The stream must also come out byte for byte the same, so
    // match finding may not depend on where reads end.
    for (UINT piece : {1u, 100u, 5000u, 8191u}) {
        LzhEncoder encoder;
        lzhtest::MemorySource source(input, piece);
        lzhtest::MemorySink sink;
        ASSERT_TRUE(encoder.Encode(source, sink));
        EXPECT_EQ(encoder.UncompressedSize(), input.size()) << piece;
        EXPECT_TRUE(sink.data == lzhtest::Encode(input)) << "pieces of " << piece;
    }
}

TEST(LzhEncoder, GivesUpWithoutGainOnlyWhenTheStreamWouldNotBeSmaller) {
    struct Case {
        const char* name;
        Bytes input;
        bool noGain;
    };
    const Case cases[] = {
        {"empty", {}, true},
        {"random", lzhtest::RandomBytes(30000, 31), true},
        {"text", lzhtest::PseudoText(30000, 32), false},
    };
    for (const Case& c : cases) {
        LzhEncoder encoder;
        lzhtest::MemorySource source(c.input);
        lzhtest::MemorySink sink;
        LzhEncodeOptions options;
        options.stopWithoutGain = true;
        // Giving up is not a failure: Encode still returns true, and the caller has to ask NoGain
        // whether the output is usable.
        ASSERT_TRUE(encoder.Encode(source, sink, options)) << c.name;
        EXPECT_EQ(encoder.NoGain(), c.noGain) << c.name;
        EXPECT_EQ(encoder.CompressedSize(), sink.data.size()) << c.name;
        if (c.noGain) {
            // For the empty input this means that nothing at all may be written, although without
            // stopWithoutGain the same input may take up to 7 bytes in the round-trip table.
            EXPECT_LE(encoder.CompressedSize(), encoder.UncompressedSize()) << c.name;
        } else {
            // When there is a gain, the option must leave the stream unchanged.
            EXPECT_TRUE(sink.data == lzhtest::Encode(c.input)) << c.name;
        }
    }
}

class CountingProgress : public LzhProgress {
public:
    explicit CountingProgress(int stopAt) : stopAt_(stopAt) {}
    BOOL PieceRead(UINT bytes) override {
        pieces.push_back(bytes);
        // The piece is counted before the comparison, so the size is at least 1 here and a stopAt
        // of 0 never stops the encoder.
        return static_cast<int>(pieces.size()) == stopAt_ ? FALSE : TRUE;
    }
    std::vector<UINT> pieces;

private:
    int stopAt_;
};

TEST(LzhEncoder, ReportsEveryPieceReadAndStopsWhenTold) {
    const Bytes input = lzhtest::PseudoText(30000, 41);
    {
        LzhEncoder encoder;
        lzhtest::MemorySource source(input);
        lzhtest::MemorySink sink;
        CountingProgress progress(0);
        LzhEncodeOptions options;
        options.progress = &progress;
        ASSERT_TRUE(encoder.Encode(source, sink, options));
        std::size_t total = 0;
        for (UINT p : progress.pieces) total += p;
        EXPECT_EQ(total, input.size());
        ASSERT_FALSE(progress.pieces.empty());
        // The first read fills the 8192-byte window plus 256 bytes of look-ahead, the longest
        // match; later reads ask for at most one window.
        EXPECT_EQ(progress.pieces[0], 8448u);
        EXPECT_EQ(source.requests[0], 8448u);
        for (std::size_t i = 1; i < source.requests.size(); ++i)
            EXPECT_LE(source.requests[i], 8192u);
    }
    {
        LzhEncoder encoder;
        lzhtest::MemorySource source(input);
        lzhtest::MemorySink sink;
        CountingProgress progress(2);
        LzhEncodeOptions options;
        options.progress = &progress;
        EXPECT_FALSE(encoder.Encode(source, sink, options));
        EXPECT_EQ(encoder.Error(), LzhError::kStopped);
        // The first two pieces cover at most 8448 + 8192 = 16640 of the 30000 bytes, so the stop
        // comes with input left, and no third piece may be reported after it.
        EXPECT_EQ(progress.pieces.size(), 2u);
    }
}

// Gives the scripted answer on call number failAt and otherwise fills the whole request with 'x'.
// It has no end of its own: only an answer of 0 ends the input.
class FailingSource : public LzhSource {
public:
    FailingSource(LONG answer, int failAt) : answer_(answer), failAt_(failAt) {}
    LONG Read(BYTE* destination, UINT maximum) override {
        if (++calls_ == failAt_) return answer_;
        std::memset(destination, 'x', maximum);
        return maximum;
    }

private:
    LONG answer_;
    int failAt_;
    int calls_ = 0;
};

class FailingSink : public LzhSink {
public:
    explicit FailingSink(int failAt) : failAt_(failAt) {}
    // Calls count from 1, so a failAt of 0 accepts every write.
    BOOL Write(const BYTE*, UINT) override { return ++calls_ == failAt_ ? FALSE : TRUE; }

private:
    int failAt_;
    int calls_ = 0;
};

TEST(LzhEncoder, FailsOnFailedReadsWritesAndBadBufferSize) {
    struct Case {
        const char* name;
        LONG readAnswer;
        int readFailAt;
        int writeFailAt;
        UINT blockBuffer;
        LzhError error;
    };
    // A read answer of 0 at call 5 is a normal end of input, which leaves the write or the buffer
    // size as the only cause of failure in those rows. 9000 at the second read is more than the
    // 8192 that can be asked for there. 4095 is one below the 4096 that the round-trip table
    // encodes with.
    const Case cases[] = {
        {"first read fails", -1, 1, 0, 16384, LzhError::kReadFailed},
        {"later read fails", -1, 3, 0, 16384, LzhError::kReadFailed},
        {"read answers more than asked", 9000, 2, 0, 16384, LzhError::kReadFailed},
        {"first write fails", 0, 5, 1, 16384, LzhError::kWriteFailed},
        {"block buffer too small", 0, 5, 0, 4095, LzhError::kNoMemory},
    };
    for (const Case& c : cases) {
        LzhEncoder encoder;
        FailingSource source(c.readAnswer, c.readFailAt);
        FailingSink sink(c.writeFailAt);
        LzhEncodeOptions options;
        options.blockBufferSize = c.blockBuffer;
        EXPECT_FALSE(encoder.Encode(source, sink, options)) << c.name;
        EXPECT_EQ(encoder.Error(), c.error) << c.name;
    }
}

// --- Decoder in pieces ----------------------------------------------------------------------

TEST(LzhDecoder, PiecesEndingInsideMatchesResume) {
    // The run of 3000 equal bytes is coded as long matches, so small pieces are bound to end
    // inside one, and the decoder must keep the rest of the match for the next call. The text
    // after it shows that the position in the stream is still right.
    const Bytes input = Concat(
        {lzhtest::PseudoText(40000, 51), lzhtest::Run(3000, 'r'), lzhtest::PseudoText(20000, 52)});
    const Bytes stream = lzhtest::Encode(input);
    // Sizes of the pieces asked for: single bytes, sizes just off a match or window boundary, and
    // whole windows of 8192.
    const std::vector<std::vector<UINT>> patterns = {
        {1}, {2, 255}, {7, 8192, 100}, {8192}, {4096, 1}};
    for (const auto& pattern : patterns) {
        Bytes out;
        LzhError error;
        ASSERT_TRUE(lzhtest::Decode(stream, input.size(), out, error, pattern))
            << LzhErrorText(error);
        EXPECT_TRUE(out == input) << "first piece " << pattern[0];
    }
}

}  // namespace
