// Tests of the text compressor and its block decoder: the callback protocol (what is asked of
// the reader, how the stream is handed to the writer, failed writes), the empty stream, the same
// stream as the encoder gives to any other user, and blocks of a compressed text file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "setupkit/lzh_text.h"
#include "tests/setupkit/lzh_test_support.h"

namespace {

using lzhtest::Bytes;

// One Context travels as the void pointer through TextCompress to both callbacks, so a test sets
// the input and the faults before the call and reads the recorded sizes and bytes after it. It
// serves one run only: at, requests and pieces are not reset, and the fault switches count calls
// from its creation.
struct Context {
    Bytes input;
    std::size_t at = 0;
    bool overAnswer = false;  // the first read answers one byte more than it was asked for
    std::vector<UINT> requests;
    std::vector<UINT> answers;
    Bytes output;
    std::vector<UINT> pieces;
    int failWrite = 0;  // 1-based write to answer short; 0: none
};

// Hands out the input front to back and answers 0 once it is used up, which is how the end is
// told. With overAnswer only the n real bytes are copied and just the returned count is too large,
// so the destination is never overrun.
UINT ReadCallback(BYTE* destination, UINT maximum, void* context) {
    auto& c = *static_cast<Context*>(context);
    c.requests.push_back(maximum);
    const UINT n = static_cast<UINT>(std::min<std::size_t>(maximum, c.input.size() - c.at));
    // An empty input may have a null data pointer, which memcpy must not get even for zero bytes.
    if (n) std::memcpy(destination, c.input.data() + c.at, n);
    c.at += n;
    const UINT answer = (c.overAnswer && c.requests.size() == 1) ? maximum + 1 : n;
    c.answers.push_back(answer);
    return answer;
}

UINT WriteCallback(const BYTE* source, UINT count, void* context) {
    auto& c = *static_cast<Context*>(context);
    c.pieces.push_back(count);
    // The piece is already counted here, so the first write compares as 1 and a failWrite of 0
    // never matches. A piece answered short is left out of output.
    if (static_cast<int>(c.pieces.size()) == c.failWrite) return count - 1;
    c.output.insert(c.output.end(), source, source + count);
    return count;
}

TEST(TextCompress, EmptyInputGivesSevenZeroBytes) {
    Context c;
    ASSERT_TRUE(TextCompress(ReadCallback, WriteCallback, &c));
    EXPECT_EQ(c.output, Bytes(7, 0));
}

TEST(TextCompress, AsksForTheFirstPieceWithLookAheadThenForWholeWindows) {
    Context c;
    c.input = lzhtest::PseudoText(20000, 71);
    ASSERT_TRUE(TextCompress(ReadCallback, WriteCallback, &c));
    ASSERT_GE(c.requests.size(), 3u);
    // 8448 is the 8192-byte window plus 256 bytes, the longest match.
    EXPECT_EQ(c.requests[0], 8448u);
    for (std::size_t i = 1; i < c.requests.size(); ++i) EXPECT_LE(c.requests[i], 8192u) << i;
    EXPECT_EQ(c.answers.back(), 0u) << "the reader is not asked again after the end";
    // With the check above, this makes the one zero answer the last: a merely short answer must
    // not be taken as the end.
    EXPECT_EQ(std::count(c.answers.begin(), c.answers.end(), 0u), 1);
}

TEST(TextCompress, HandsOverFullPiecesOf1024AndGivesTheEncodersStream) {
    Context c;
    c.input = lzhtest::PseudoText(120000, 72);
    ASSERT_TRUE(TextCompress(ReadCallback, WriteCallback, &c));
    ASSERT_GE(c.pieces.size(), 2u);
    // The last piece is left out because it holds whatever remains, from 1 to 1024 bytes.
    for (std::size_t i = 0; i + 1 < c.pieces.size(); ++i) EXPECT_EQ(c.pieces[i], 1024u) << i;
    EXPECT_GE(c.pieces.back(), 1u);
    EXPECT_LE(c.pieces.back(), 1024u);
    EXPECT_TRUE(c.output == lzhtest::Encode(c.input));
    // The size argument is capped at 0xFFFF, so of the 120000 bytes only the first 65535 are
    // expanded and compared; a stream may hold more than is asked for.
    Bytes out(c.input.size());
    ASSERT_TRUE(TextExpandBlock(c.output.data(), static_cast<DWORD>(c.output.size()), out.data(),
                                static_cast<UINT>(std::min<std::size_t>(out.size(), 0xFFFF))));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 0xFFFF, c.input.begin()));
}

TEST(TextCompress, FailsWhenTheWriterOrReaderMisbehaves) {
    struct Case {
        const char* name;
        std::size_t inputSize;
        int failWrite;
        bool overAnswer;
    };
    // The third case reaches the final piece with write 1 only while 3000 bytes of this text
    // compress to at most 1024.
    const Case cases[] = {
        {"first full piece taken short", 120000, 1, false},
        {"a middle piece taken short", 120000, 3, false},
        {"final piece taken short", 3000, 1, false},
        {"reader answers more than asked", 3000, 0, true},
    };
    for (const Case& k : cases) {
        Context c;
        c.input = lzhtest::PseudoText(k.inputSize, 73);
        c.failWrite = k.failWrite;
        c.overAnswer = k.overAnswer;
        EXPECT_FALSE(TextCompress(ReadCallback, WriteCallback, &c)) << k.name;
    }
}

// Blocks as a compressed text file holds them: 8192 plain bytes (the last one shorter), each an
// independent stream.
TEST(TextExpandBlock, ExpandsEveryBlockOnItsOwn) {
    // The extra byte gives a fourth block of a single byte, the shortest that is not empty.
    const Bytes text = lzhtest::PseudoText(3 * 8192 + 1, 74);
    for (std::size_t start = 0; start < text.size(); start += 8192) {
        Context c;
        c.input.assign(
            text.begin() + static_cast<std::ptrdiff_t>(start),
            text.begin() + static_cast<std::ptrdiff_t>(std::min(start + 8192, text.size())));
        ASSERT_TRUE(TextCompress(ReadCallback, WriteCallback, &c));
        Bytes out(c.input.size());
        ASSERT_TRUE(TextExpandBlock(c.output.data(), static_cast<DWORD>(c.output.size()),
                                    out.data(), static_cast<UINT>(out.size())))
            << start;
        EXPECT_TRUE(out == c.input) << start;
    }
}

// A block cut anywhere lacks bits its codes need: it expands to FALSE, never to wrong bytes.
TEST(TextExpandBlock, RefusesEveryTruncationOfABlock) {
    const Bytes text = lzhtest::PseudoText(2 * 8192, 75);
    // A block of one repeated byte compresses to very little, so each byte cut off takes away a
    // large share of the stream.
    const Bytes sparse(8192, 'a');
    for (const Bytes* source : {&text, &sparse}) {
        for (std::size_t start = 0; start < source->size(); start += 8192) {
            Context c;
            c.input.assign(source->begin() + static_cast<std::ptrdiff_t>(start),
                           source->begin() + static_cast<std::ptrdiff_t>(start + 8192));
            ASSERT_TRUE(TextCompress(ReadCallback, WriteCallback, &c));
            Bytes out(8192);
            int accepted = 0;
            // Cuts run from 0, no stream at all, to one byte short of the whole, so even the last
            // byte must be needed.
            for (DWORD cut = 0; cut < c.output.size(); ++cut)
                if (TextExpandBlock(c.output.data(), cut, out.data(), 8192)) ++accepted;
            EXPECT_EQ(accepted, 0) << "block at " << start << " of " << c.output.size() << " bytes";
            // The whole block must still expand into the same buffer, which shows that the
            // refusals came from the cut.
            ASSERT_TRUE(TextExpandBlock(c.output.data(), static_cast<DWORD>(c.output.size()),
                                        out.data(), 8192));
            EXPECT_TRUE(out == c.input);
        }
    }
}

// Here the stream is complete but stands for no bytes, so asking for 8192 must fail although
// nothing was cut off.
TEST(TextExpandBlock, RefusesABlockThatHoldsTooFewBytes) {
    Context c;
    ASSERT_TRUE(TextCompress(ReadCallback, WriteCallback, &c));  // the empty stream
    Bytes out(8192);
    EXPECT_FALSE(
        TextExpandBlock(c.output.data(), static_cast<DWORD>(c.output.size()), out.data(), 8192));
}

}  // namespace
