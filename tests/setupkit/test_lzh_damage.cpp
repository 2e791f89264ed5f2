// The decoder against damaged input: streams built bit by bit with one field out of its bounds
// must end with the matching error, failing sources must be reported, and mutated or random
// streams must never make the decoder read or write outside its buffers (run under the address
// sanitizer) nor report success with an error set.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "setupkit/lzh_decoder.h"
#include "tests/setupkit/lzh_test_support.h"

namespace {

using lzhtest::Bytes;

class BitWriter {
public:
    BitWriter& Put(int n, unsigned v) {
        for (int i = n - 1; i >= 0; --i) {
            if (bit_ == 0) bytes_.push_back(0);
            if ((v >> i) & 1) bytes_.back() |= static_cast<BYTE>(0x80 >> bit_);
            bit_ = (bit_ + 1) % 8;
        }
        return *this;
    }
    Bytes Done() const {
        Bytes b = bytes_;
        b.resize(b.size() + 8, 0);
        return b;
    }

private:
    Bytes bytes_;
    int bit_ = 0;
};

// Single-symbol forms of the three tables.
BitWriter& SingleLengthCode(BitWriter& w, unsigned symbol) {
    return w.Put(5, 0).Put(5, symbol);
}
BitWriter& SingleCharCode(BitWriter& w, unsigned symbol) {
    SingleLengthCode(w, 0);
    return w.Put(9, 0).Put(9, symbol);
}
BitWriter& SinglePositionCode(BitWriter& w, unsigned symbol) {
    return w.Put(4, 0).Put(4, symbol);
}

struct DamageCase {
    const char* name;
    std::function<void(BitWriter&)> build;
    LzhError error;
};

const DamageCase kDamage[] = {
    {"CodeLengthCountAbove19", [](BitWriter& w) { w.Put(16, 1).Put(5, 20); }, LzhError::kBadTable},
    {"CodeLengthSingleSymbolOutOfRange", [](BitWriter& w) { SingleLengthCode(w.Put(16, 1), 19); },
     LzhError::kBadTable},
    {"CodeLengthsOverFull",
     [](BitWriter& w) { w.Put(16, 1).Put(5, 3).Put(3, 1).Put(3, 1).Put(3, 1).Put(2, 0); },
     LzhError::kIncompleteCode},
    {"CodeLengthsIncomplete",
     [](BitWriter& w) { w.Put(16, 1).Put(5, 3).Put(3, 2).Put(3, 2).Put(3, 2).Put(2, 0); },
     LzhError::kIncompleteCode},
    {"CodeLengthAbove16Bits",
     [](BitWriter& w) { w.Put(16, 1).Put(5, 1).Put(3, 7).Put(10, 0x3FF).Put(1, 0); },
     LzhError::kBadCodeLength},
    {"CharCountAbove510", [](BitWriter& w) { SingleLengthCode(w.Put(16, 1), 0).Put(9, 511); },
     LzhError::kBadTable},
    {"CharSingleSymbolOutOfRange", [](BitWriter& w) { SingleCharCode(w.Put(16, 1), 510); },
     LzhError::kBadTable},
    // Code-length code 2 (a long zero run) is the only one; its run of 120 passes the count 30.
    {"ZeroRunPastCharCount",
     [](BitWriter& w) { SingleLengthCode(w.Put(16, 1), 2).Put(9, 30).Put(9, 100); },
     LzhError::kBadCodeLength},
    // Code-length code 3 (length 1) is the only one: three codes of one bit.
    {"CharLengthsOverFull", [](BitWriter& w) { SingleLengthCode(w.Put(16, 1), 3).Put(9, 3); },
     LzhError::kIncompleteCode},
    {"PositionCountAbove14", [](BitWriter& w) { SingleCharCode(w.Put(16, 1), 256).Put(4, 15); },
     LzhError::kBadTable},
    {"PositionSingleSymbolOutOfRange",
     [](BitWriter& w) { SinglePositionCode(SingleCharCode(w.Put(16, 1), 256), 14); },
     LzhError::kBadTable},
    {"FirstItemIsMatchAtDistanceOne",
     [](BitWriter& w) { SinglePositionCode(SingleCharCode(w.Put(16, 1), 256), 0); },
     LzhError::kBadDistance},
    {"MatchBeforeStartOfData",
     [](BitWriter& w) { SinglePositionCode(SingleCharCode(w.Put(16, 1), 300), 5).Put(4, 9); },
     LzhError::kBadDistance},
    {"EmptyBlockWhileBytesAreOwed",
     [](BitWriter& w) { SinglePositionCode(SingleCharCode(w.Put(16, 0), 65), 0); },
     LzhError::kBadBlock},
};

class LzhDamagedStream : public testing::TestWithParam<DamageCase> {};

TEST_P(LzhDamagedStream, EndsWithItsError) {
    BitWriter w;
    GetParam().build(w);
    const Bytes stream = w.Done();
    Bytes out;
    LzhError error = LzhError::kNone;
    EXPECT_FALSE(lzhtest::Decode(stream, 100, out, error));
    EXPECT_EQ(error, GetParam().error) << LzhErrorText(error);
}

INSTANTIATE_TEST_SUITE_P(Cases, LzhDamagedStream, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

// The hand-built forms above are read as intended: the same single-symbol tables with a valid
// item give the expected bytes.
TEST(LzhDecoder, ReadsHandBuiltSingleSymbolBlocks) {
    BitWriter w;
    SinglePositionCode(SingleCharCode(w.Put(16, 3), 'k'), 0);
    Bytes out;
    LzhError error;
    ASSERT_TRUE(lzhtest::Decode(w.Done(), 3, out, error)) << LzhErrorText(error);
    EXPECT_EQ(out, (Bytes{'k', 'k', 'k'}));
}

class BrokenSource : public LzhSource {
public:
    explicit BrokenSource(LONG answer) : answer_(answer) {}
    LONG Read(BYTE*, UINT) override { return answer_; }

private:
    LONG answer_;
};

TEST(LzhDecoder, ReportsFailingOrShortSource) {
    for (LONG answer : {-1, 0}) {
        BrokenSource source(answer);
        LzhDecoder decoder;
        decoder.Start(source, 1000);
        BYTE buffer[16];
        EXPECT_FALSE(decoder.Decode(16, buffer)) << answer;
        EXPECT_EQ(decoder.Error(), LzhError::kReadFailed) << answer;
        EXPECT_FALSE(decoder.Decode(16, buffer)) << "stays failed";
    }
}

TEST(LzhDecoder, SurvivesMutatedAndRandomStreams) {
    const Bytes input = lzhtest::PseudoText(30000, 61);
    const Bytes stream = lzhtest::Encode(input);
    std::mt19937 rng(62);
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes bad;
        if (round % 3 == 2) {
            bad = lzhtest::RandomBytes(1 + rng() % 3000, static_cast<unsigned>(round));
        } else {
            bad = stream;
            const int flips = 1 + static_cast<int>(rng() % 8);
            for (int f = 0; f < flips; ++f)
                bad[rng() % bad.size()] ^= static_cast<BYTE>(1u << (rng() % 8));
            if (round % 3 == 1) bad.resize(rng() % bad.size());
        }
        Bytes out;
        LzhError error = LzhError::kNone;
        const bool ok = lzhtest::Decode(bad, input.size(), out, error,
                                        {static_cast<UINT>(round % 2 ? 8192 : 777)});
        EXPECT_EQ(ok, error == LzhError::kNone) << "round " << round;
        if (!ok) ++failures;
    }
    EXPECT_GT(failures, 0);
}

// A stream cut short is damaged where it ends, not after the zero bits fed beyond it have been
// decoded up to the claimed plain size; everything decoded before the cut is the input's.
TEST(LzhDecoder, StreamCutShortFailsWhereItEnds) {
    const Bytes input = lzhtest::PseudoText(200000, 63);
    const Bytes stream = lzhtest::Encode(input);
    for (std::size_t cut :
         {std::size_t{1}, std::size_t{40}, stream.size() / 2, stream.size() - 3}) {
        const Bytes shortStream(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        Bytes out;
        LzhError error = LzhError::kNone;
        EXPECT_FALSE(lzhtest::Decode(shortStream, input.size(), out, error, {1000})) << cut;
        EXPECT_EQ(error, LzhError::kTruncated) << cut << ": " << LzhErrorText(error);
        ASSERT_LT(out.size(), input.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin())) << cut;
        // The cut lies in the last piece asked for: about as far into the plain bytes as into
        // the stream.
        EXPECT_LT(out.size(), input.size() * (cut + 2000) / stream.size()) << cut;
    }
}

}  // namespace
