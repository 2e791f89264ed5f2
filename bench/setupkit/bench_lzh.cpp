// Throughput of the -lh5- codec on text like a compiled library's: compression and expansion in
// bytes per second, liblhasa's expansion of the same stream, and both expansions timed in one
// run with their ratio (ours / liblhasa's speed). The 16 MB cases are the figures to watch; the
// 64 KB cases are the small input CI runs once.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "setupkit/lzh_decoder.h"
#include "setupkit/lzh_encoder.h"
#include "tests/support/lhasa_decoder.h"

extern "C" {}

namespace {

using Bytes = std::vector<BYTE>;

// The generator has a fixed seed, so a given size yields the same bytes in every benchmark that
// asks for it, and figures from different runs compare the same input. Whole words are added until
// the size is reached, then the tail is cut.
Bytes Text(std::size_t size) {
    static const char* const kWords[] = {
        "the",    "library",   "node",      "of",       "a",           "and",     "text",
        "viewer", "compiled",  "window",    "publish",  "setup",       "archive", "to",
        "in",     "is",        "with",      "file",     "index",       "link",    "topic",
        "screen", "hyperlink", "structure", "document", "concordance", "for",     "by"};
    std::mt19937 rng(1234);
    Bytes b;
    b.reserve(size + 16);
    while (b.size() < size) {
        const char* w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        b.insert(b.end(), w, w + std::strlen(w));
        // About one word in eleven is followed by a number from 0 to 99999, which breaks up the
        // repeats the codec would otherwise find.
        if (rng() % 11 == 0) {
            const unsigned n = rng() % 100000;
            for (char c : " " + std::to_string(n)) b.push_back(static_cast<BYTE>(c));
        }
        b.push_back(rng() % 12 == 0 ? '\n' : ' ');
    }
    b.resize(size);
    return b;
}

// Feeds a byte vector to the codec piece by piece. It holds a reference, not a copy, so the vector
// must outlive the source.
class Source : public LzhSource {
public:
    explicit Source(const Bytes& d) : d_(d) {}
    LONG Read(BYTE* destination, UINT maximum) override {
        // at_ moves only by what was copied, so it cannot pass the end and the subtraction cannot
        // wrap. Once the data is used up n is 0, and Read returns 0.
        const std::size_t n = std::min<std::size_t>(maximum, d_.size() - at_);
        // An empty vector may give a null data(), which memcpy must not get even for a length of
        // zero.
        if (n) std::memcpy(destination, d_.data() + at_, n);
        at_ += n;
        return static_cast<LONG>(n);
    }

private:
    const Bytes& d_;
    std::size_t at_ = 0;
};

// Collects what the encoder writes. It accepts any count and reports success, so a failed Encode
// does not come from here.
class Sink : public LzhSink {
public:
    BOOL Write(const BYTE* source, UINT count) override {
        data.insert(data.end(), source, source + count);
        return TRUE;
    }
    Bytes data;
};

Bytes Compress(const Bytes& input) {
    LzhEncoder encoder;
    Source source(input);
    Sink sink;
    if (!encoder.Encode(source, sink)) throw std::runtime_error("encoding failed");
    return sink.data;
}

// The caller sizes out to the expanded length beforehand, since that size tells the loop when to
// stop. The decoder is made anew on each call, so its construction is part of the time measured.
void ExpandOurs(const Bytes& stream, Bytes& out) {
    auto decoder = std::make_unique<LzhDecoder>();
    Source source(stream);
    decoder->Start(source, static_cast<DWORD>(stream.size()));
    for (std::size_t done = 0; done < out.size();) {
        // The last piece is cut to what remains. A 65536-byte output takes 8 pieces of 8192, and
        // the 16 MB one takes 2048.
        const UINT piece = static_cast<UINT>(std::min<std::size_t>(8192, out.size() - done));
        if (!decoder->Decode(piece, out.data() + done)) throw std::runtime_error("decoding failed");
        done += piece;
    }
}

// Passes the same 8192 that ExpandOurs uses as its piece size, and likewise turns a failure into
// an exception.
void ExpandLhasa(const Bytes& stream, Bytes& out) {
    if (!lhasa::Decode(stream, out.size(), out, nullptr, 8192))
        throw std::runtime_error("lhasa decoding failed");
}

void BM_LzhCompress(benchmark::State& state) {
    const Bytes input = Text(static_cast<std::size_t>(state.range(0)));
    std::size_t compressed = 0;
    for (auto _ : state) {
        compressed = Compress(input).size();
        benchmark::DoNotOptimize(compressed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    // Compressed size as a percentage of the input, so smaller is better: 30 means 100 bytes
    // became 30.
    state.counters["ratio_pct"] =
        100.0 * static_cast<double>(compressed) / static_cast<double>(input.size());
}

void BM_LzhExpand(benchmark::State& state) {
    const Bytes input = Text(static_cast<std::size_t>(state.range(0)));
    const Bytes stream = Compress(input);
    Bytes out(input.size());
    for (auto _ : state) {
        ExpandOurs(stream, out);
        benchmark::ClobberMemory();
    }
    // Compared after the loop so that the check costs no measured time; it sees the output of the
    // last iteration.
    if (out != input) state.SkipWithError("expansion differs from the input");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_LhasaExpand(benchmark::State& state) {
    const Bytes input = Text(static_cast<std::size_t>(state.range(0)));
    const Bytes stream = Compress(input);
    Bytes out(input.size());
    for (auto _ : state) {
        ExpandLhasa(stream, out);
        benchmark::ClobberMemory();
    }
    if (out != input) state.SkipWithError("expansion differs from the input");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Both expansions of the same stream, alternating in every iteration; speed_ratio above 1 means
// ours is faster.
void BM_LzhExpandVsLhasa(benchmark::State& state) {
    const Bytes input = Text(static_cast<std::size_t>(state.range(0)));
    const Bytes stream = Compress(input);
    Bytes ours(input.size()), theirs(input.size());
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, theirsSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ExpandOurs(stream, ours);
        // One reading serves as the end of our expansion and the start of liblhasa's, so no time
        // falls between the two.
        const auto t1 = Clock::now();
        ExpandLhasa(stream, theirs);
        const auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        theirsSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::ClobberMemory();
    }
    if (ours != input || theirs != input) state.SkipWithError("expansion differs from the input");
    // Megabytes of 10^6 bytes over all iterations, to match the summed seconds: ten rounds of
    // 16777216 bytes give about 167.8.
    const double mb =
        static_cast<double>(input.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["ours_MBps"] = mb / oursSeconds;
    state.counters["lhasa_MBps"] = mb / theirsSeconds;
    // Both sides expand the same bytes, so the inverse ratio of times is the ratio of speeds: 2 s
    // for ours and 3 s for theirs gives 1.5.
    state.counters["speed_ratio"] = theirsSeconds / oursSeconds;
}

BENCHMARK(BM_LzhCompress)->Arg(65536)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhExpand)->Arg(65536)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LhasaExpand)->Arg(65536)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhExpandVsLhasa)->Arg(65536)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
