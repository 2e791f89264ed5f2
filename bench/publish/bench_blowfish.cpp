// Throughput of Blowfish encryption of text buffers (ECB, in place), reported in bytes per
// second. The 16 MB case is the figure to watch; the 4 KB case is the small input CI runs once.

#include <benchmark/benchmark.h>

#include <vector>

#include "publish/blowfish.h"

namespace {

void BM_BlowfishEncryptBuffer(benchmark::State& state) {
    const auto size = static_cast<DWORD>(state.range(0));
    std::vector<BYTE> buffer(size + 8);
    for (DWORD i = 0; i < size; ++i) buffer[i] = static_cast<BYTE>(i * 131 + 7);
    BlowfishInit("Benchmark key");
    for (auto _ : state) {
        benchmark::DoNotOptimize(BlowfishEncryptBuffer(buffer.data(), size));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_BlowfishEncryptBuffer)->Arg(4096)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
