// The encoder's parse against a reference written straight from the method's rules: for every
// position the longest match of at most 256 bytes (and no further than the input's end) starting
// in the last 8192 bytes, the most recent among equally long ones, and the one-step lazy parse
// over them. Seeded random inputs of small alphabets (many long and tied matches) and of text run
// through both and every item must agree. The streams of a fixed table of inputs must also stay
// byte for byte what they were when the match finder was first written, whatever search
// structure finds the matches.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <unordered_map>
#include <vector>

#include "setupkit/lzh_encoder.h"
#include "tests/setupkit/lzh_test_support.h"

namespace {

using lzhtest::Bytes;

struct Item {
    unsigned code, position;
    bool operator==(const Item&) const = default;
};

class Recorder : public LzhItemObserver {
public:
    void Item(unsigned code, unsigned position) override { items.push_back({code, position}); }
    std::vector<::Item> items;
};

// The longest match at i (length, start), most recent among equals; length 0 when none of 3.
struct Match {
    unsigned length = 0;
    std::size_t start = 0;
};

class ReferenceFinder {
public:
    explicit ReferenceFinder(const Bytes& in) : in_(in) {}
    // Positions must be asked in increasing order; each is entered after it is asked.
    Match At(std::size_t i) {
        Match best;
        const std::size_t limit = std::min<std::size_t>(256, in_.size() - i);
        if (limit >= 3) {
            const std::vector<std::size_t>& list = lists_[Key(i)];
            for (auto it = list.rbegin(); it != list.rend() && i - *it <= 8192; ++it) {
                unsigned n = 0;
                while (n < limit && in_[*it + n] == in_[i + n]) ++n;
                if (n > best.length) best = {n, *it};
                if (n == limit) break;
            }
        }
        for (; entered_ <= i; ++entered_)
            if (entered_ + 3 <= in_.size()) lists_[Key(entered_)].push_back(entered_);
        return best.length >= 3 ? best : Match{};
    }

private:
    std::size_t Key(std::size_t i) const {
        return (std::size_t{in_[i]} << 16) | (std::size_t{in_[i + 1]} << 8) | in_[i + 2];
    }
    const Bytes& in_;
    std::unordered_map<std::size_t, std::vector<std::size_t>> lists_;  // by first three bytes
    std::size_t entered_ = 0;
};

std::vector<Item> ReferenceParse(const Bytes& in) {
    std::vector<Item> items;
    ReferenceFinder finder(in);
    const std::size_t n = in.size();
    std::size_t i = 0;
    Match current = n ? finder.At(0) : Match{};
    while (i < n) {
        const Match last = current;
        ++i;
        current = i < n ? finder.At(i) : Match{};
        if (current.length > last.length || last.length < 3) {
            items.push_back({in[i - 1], 0});
            continue;
        }
        items.push_back({last.length + 253, static_cast<unsigned>((i - last.start - 2) & 8191)});
        for (unsigned k = 1; k < last.length; ++k) {
            ++i;
            current = i < n ? finder.At(i) : Match{};
        }
    }
    return items;
}

std::vector<Item> EncoderParse(const Bytes& in) {
    Recorder recorder;
    LzhEncodeOptions options;
    options.items = &recorder;
    lzhtest::Encode(in, options);
    return recorder.items;
}

Bytes SmallAlphabet(std::size_t size, unsigned alphabet, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (auto& x : b) x = static_cast<BYTE>('a' + rng() % alphabet);
    return b;
}

// Copies of earlier pieces at random distances, some beyond the window, with a few changes.
Bytes Copies(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b = lzhtest::RandomBytes(300, seed);
    while (b.size() < size) {
        const std::size_t back = 1 + rng() % std::min<std::size_t>(b.size(), 12000);
        const std::size_t length = 1 + rng() % 400;
        const std::size_t from = b.size() - back;
        for (std::size_t k = 0; k < length; ++k) b.push_back(b[from + k]);
        if (rng() % 3 == 0) b.back() ^= 0x5A;
    }
    b.resize(size);
    return b;
}

TEST(LzhParse, EveryItemIsTheReferencesLongestMostRecentMatchUnderTheLazyRule) {
    struct Case {
        const char* what;
        Bytes input;
    } cases[] = {
        {"two letters", SmallAlphabet(7000, 2, 1)},
        {"three letters", SmallAlphabet(10000, 3, 2)},
        {"eight letters", SmallAlphabet(14000, 8, 3)},
        {"copies", Copies(30000, 4)},
        {"copies again", Copies(20000, 5)},
        {"text", lzhtest::PseudoText(40000, 6)},
        {"runs and noise",
         [] {
             Bytes b = lzhtest::Run(700, 'x');
             const Bytes r = lzhtest::RandomBytes(9000, 7);
             b.insert(b.end(), r.begin(), r.end());
             b.insert(b.end(), r.begin(), r.end());
             const Bytes t = lzhtest::Run(20000, 'y');
             b.insert(b.end(), t.begin(), t.end());
             return b;
         }()},
        {"tiny", Bytes{'a', 'b', 'a', 'b', 'a'}},
        // Long runs of 256 equal bytes and more, which replace older positions whole, then a
        // tail that ends inside a repeat.
        {"runs between copies",
         [] {
             Bytes b = Copies(9000, 8);
             const Bytes run = lzhtest::Run(3000, 'r');
             b.insert(b.end(), run.begin(), run.end());
             const Bytes more = SmallAlphabet(6000, 2, 9);
             b.insert(b.end(), more.begin(), more.end());
             b.insert(b.end(), b.begin() + 100, b.begin() + 700);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        const std::vector<Item> expected = ReferenceParse(c.input);
        const std::vector<Item> actual = EncoderParse(c.input);
        ASSERT_EQ(actual.size(), expected.size()) << c.what;
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(actual[k], expected[k]) << c.what << ": item " << k;
    }
}

// FNV-1a of a stream.
std::uint64_t Digest(const Bytes& b) {
    std::uint64_t h = 1469598103934665603ull;
    for (BYTE x : b) h = (h ^ x) * 1099511628211ull;
    return h;
}

TEST(LzhParse, StreamsStayByteForByteTheSame) {
    struct Case {
        const char* what;
        Bytes input;
        std::size_t size;
        std::uint64_t digest;
    } cases[] = {
        {"text", lzhtest::PseudoText(300000, 41), 74394, 0x0bc9f0c62a42c7f2ull},
        {"copies", Copies(200000, 42), 6332, 0xf38f85a54a6e4e34ull},
        {"two letters", SmallAlphabet(100000, 2, 43), 15360, 0x5dc3da160b2ea547ull},
        {"run", lzhtest::Run(70000, 'z'), 46, 0xe10ef96e1692f520ull},
        {"window copies",
         [] {
             const Bytes r = lzhtest::RandomBytes(8192, 44);
             Bytes b = r;
             b.insert(b.end(), r.begin(), r.end());
             return b;
         }(),
         8328, 0x442a777d899abbd1ull},
    };
    for (const Case& c : cases) {
        const Bytes stream = lzhtest::Encode(c.input);
        EXPECT_EQ(stream.size(), c.size) << c.what;
        EXPECT_EQ(Digest(stream), c.digest) << c.what << std::hex << " 0x" << Digest(stream);
    }
}

}  // namespace
