// Word indexes of 2,000 to 200,000 words: building (create, add, close), optimising, and finding
// every word and as many absent ones (version 2 on demand, version 2 in memory, compact), each
// timed in a child process of its own so that its peak memory (and what it added to the memory
// it began with) is its own; the
// counters give the time per word and per n log2 n, whose flatness across sizes shows the growth.
// Also random 512-byte reads of one file through the cached file and through plain DOS reads in
// one run, with their ratio. The 2,000-word cases are the small input CI runs once.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "tfx/cachfile.h"
#include "tfx/optimise.h"
#include "tfx/wordidx.h"

namespace {

// A private C: drive for the run.
class Drive {
public:
    Drive() {
        std::random_device random;
        dir_ = (std::filesystem::temp_directory_path() / ("qvbench-" + std::to_string(random())))
                   .string();
        std::filesystem::create_directories(dir_ + "/WINDOWS/SYSTEM");
        std::filesystem::create_directories(dir_ + "/TEMP");
        dosns::ClearMappings();
        dosns::SetDriveRoot('C', dir_);
    }
    ~Drive() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};

Drive& TheDrive() {
    static Drive drive;
    return drive;
}

// n distinct words (without A-Z case) of 3 to 12 letters, in random order.
std::vector<std::string> Words(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::set<std::string> seen;
    std::vector<std::string> out;
    while (out.size() < n) {
        std::string w(3 + rng() % 10, '\0');
        for (char& c : w) c = static_cast<char>('a' + rng() % 26);
        if (seen.insert(w).second) out.push_back(w);
    }
    return out;
}

std::string Path(const char* kind, size_t n) {
    return std::string("C:\\") + kind + std::to_string(n) + ".QVV";
}

// The words of a size (present) and as many others (absent), made once, before any timing.
const std::vector<std::string>& Present(size_t n) {
    static std::map<size_t, std::vector<std::string>> words;
    auto it = words.find(n);
    return it != words.end() ? it->second : words.emplace(n, Words(n, 1)).first->second;
}

const std::vector<std::string>& Absent(size_t n) {
    static std::map<size_t, std::vector<std::string>> words;
    auto it = words.find(n);
    if (it != words.end()) return it->second;
    std::vector<std::string> absent = Words(n, 2);
    for (std::string& w : absent) w += '#';
    return words.emplace(n, std::move(absent)).first->second;
}

WORD Build(size_t n) {
    TfxWordIndex index;
    if (WORD r = TfxWordIndexCreate(Path("V", n).c_str(), &index, "bench", TFX_WORDIDX_VARIABLE))
        return r;
    DWORD i = 0;
    for (const std::string& w : Present(n)) {
        if (WORD r = TfxWordIndexAdd(&index, w.c_str(), &i, sizeof i)) return r;
        ++i;
    }
    return TfxWordIndexClose(&index);
}

WORD Optimise(size_t n) {
    COptimiseClient client;
    return TfxOptimiseWordIndex(Path("V", n).c_str(), Path("C", n).c_str(), &client);
}

WORD Query(const std::string& path, WORD flags, size_t n) {
    TfxWordIndex index;
    if (WORD r = TfxWordIndexOpen(path.c_str(), &index, flags)) return r;
    DWORD entry = 0;
    for (const std::string& w : Present(n))
        if (TfxWordIndexFind(&index, w.c_str(), &entry) != 0) return 100;
    for (const std::string& w : Absent(n))
        if (TfxWordIndexFind(&index, w.c_str(), &entry) != 5) return 101;
    return TfxWordIndexClose(&index);
}

struct Measured {
    double seconds = 0;
    double peakMb = 0;
    double startMb = 0;  // what the child held when the work began (the word lists among it)
    int status = -1;
};

// A figure of /proc/self/status ("VmRSS", "VmHWM") in MB.
double StatusMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// Runs work in a child process: its time (measured in the child) and its peak memory.
template <typename Work>
Measured InChild(Work work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // Freed memory back to the system and the peak reset to now, so that the peak the work
        // reaches counts what it added.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double startMb = StatusMb("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const WORD r = work();
        const double figures[3] = {
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            startMb, StatusMb("VmHWM")};
        (void)!write(pipeFds[1], figures, sizeof figures);
        _exit(r);
    }
    close(pipeFds[1]);
    Measured m;
    double figures[3] = {};
    (void)!read(pipeFds[0], figures, sizeof figures);
    m.seconds = figures[0];
    m.startMb = figures[1];
    m.peakMb = figures[2];
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (m.peakMb <= 0) m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return m;
}

void Report(benchmark::State& state, const Measured& m, size_t n) {
    if (m.status != 0) state.SkipWithError(("failed with " + std::to_string(m.status)).c_str());
    state.SetIterationTime(m.seconds);
    state.counters["peak_MB"] = m.peakMb;
    state.counters["added_MB"] = m.peakMb - m.startMb;
    state.counters["us_per_word"] = m.seconds * 1e6 / static_cast<double>(n);
    state.counters["ns_per_nlogn"] =
        m.seconds * 1e9 / (static_cast<double>(n) * std::log2(static_cast<double>(n)));
}

void BM_Build(benchmark::State& state) {
    TheDrive();
    const size_t n = static_cast<size_t>(state.range(0));
    Present(n);
    for (auto _ : state) Report(state, InChild([n] { return Build(n); }), n);
}

void BM_Optimise(benchmark::State& state) {
    TheDrive();
    const size_t n = static_cast<size_t>(state.range(0));
    if (Build(n) != 0) state.SkipWithError("the index could not be built");
    for (auto _ : state) Report(state, InChild([n] { return Optimise(n); }), n);
}

// range(1): 0 version 2 on demand, 1 version 2 in memory, 2 compact.
void BM_Query(benchmark::State& state) {
    TheDrive();
    const size_t n = static_cast<size_t>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    if (Build(n) != 0 || (kind == 2 && Optimise(n) != 0))
        state.SkipWithError("the index could not be made");
    const std::string path = Path(kind == 2 ? "C" : "V", n);
    const WORD flags = kind == 1 ? TFX_WORDIDX_MEMORY_TABLES : 0;
    Absent(n);
    state.SetLabel(kind == 0 ? "v2 on demand" : kind == 1 ? "v2 in memory" : "compact");
    for (auto _ : state) Report(state, InChild([&] { return Query(path, flags, n); }), 2 * n);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {2000, 25000, 50000, 100000, 200000}) b->Arg(n);
}

void QuerySizes(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1, 2})
        for (int n : {2000, 25000, 50000, 100000, 200000}) b->Args({n, kind});
}

BENCHMARK(BM_Build)->Apply(Sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Optimise)->Apply(Sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query)
    ->Apply(QuerySizes)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Random 512-byte reads of one file (range(0) bytes) through the cached file (16 blocks of 512
// over the whole file, as a compact index's area gets them) and through plain DOS reads; the
// ratio is the cached file's time over the DOS reads'.
void BM_CachedReads(benchmark::State& state) {
    TheDrive();
    const DWORD size = static_cast<DWORD>(state.range(0));
    {
        std::string bytes(size, '\0');
        for (DWORD i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
        int h = -1;
        unsigned written = 0;
        _dos_creat("C:\\READS.BIN", _A_NORMAL, &h);
        _dos_write(h, bytes.data(), size, &written);
        _dos_close(h);
    }
    std::mt19937 rng(3);
    std::vector<DWORD> offsets(20000);
    for (DWORD& o : offsets) o = rng() % (size - 512);
    char buffer[512];
    double cached = 0, plain = 0;
    for (auto _ : state) {
        CTfxCachedFile file;
        file.OpenAt("C:\\READS.BIN", 512, 16, 0, CTfxCachedFile::kRestOfFile, 0);
        auto start = std::chrono::steady_clock::now();
        for (DWORD o : offsets) {
            file.Seek(o);
            file.Read(buffer, 512);
        }
        cached = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        file.Close();
        int h = -1;
        _dos_open("C:\\READS.BIN", _O_RDONLY | SH_DENYWR, &h);
        start = std::chrono::steady_clock::now();
        for (DWORD o : offsets) {
            long at = 0;
            unsigned got = 0;
            _dos_seek(h, o, DOS_SEEK_SET, &at);
            _dos_read(h, buffer, 512, &got);
        }
        plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        _dos_close(h);
        state.SetIterationTime(cached);
    }
    state.counters["cached_us_per_read"] = cached * 1e6 / offsets.size();
    state.counters["dos_us_per_read"] = plain * 1e6 / offsets.size();
    state.counters["ratio"] = cached / plain;
}
BENCHMARK(BM_CachedReads)
    ->Arg(64 << 10)
    ->Arg(8 << 20)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
