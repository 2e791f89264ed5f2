// Throughput and peak memory of the RTF reader on a large document, against pandoc reading the
// same document and against the bytes themselves (`wc -w`). The document is built by repeating
// the bodies of the corpus documents behind one document's header until it reaches the size asked
// for. Counters: MB/s (bytes_per_second), peak_MB (the process's resident peak while the reader
// runs, above what it held before), paragraphs, pandoc_s (one `pandoc -f rtf -t plain` run on the
// same file) and pandoc_ratio (pandoc's time over the reader's), wc_s (the best of three `wc -w`
// runs on the same file), wc_ratio (the reader's time over wc's) and rtfdump_ratio (the best of
// three `rtfdump --text` runs over wc's). The 5 MB case is the figure to watch; the 64 KB case is
// the small input CI runs once.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/engine/bench_corpus.h"
#include "engine/context/rule_context.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"

namespace {

using qvbench::BuildDocument;
using qvbench::ResetPeak;
using qvbench::Scratch;
using qvbench::StatusKb;

// The best of three runs of a shell command, in seconds; negative when it failed.
double BestRunSeconds(const std::string& command) {
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

// Reads the whole document; the number of paragraphs, or -1 when it failed.
long ReadDocument(RuleContext* context) {
    SourceDocument* document = OpenSourceDocument(context, "C:\\BENCH.RTF", nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!document) return -1;
    long paragraphs = 0;
    Paragraph* paragraph = nullptr;
    BOOL ok = TRUE;
    while ((ok = ReadParagraph(document, &paragraph)) && paragraph) {
        benchmark::DoNotOptimize(paragraph->text.data());
        ++paragraphs;
        ReleaseParagraph(document, paragraph);
    }
    CloseSourceDocument(document, FALSE);
    return ok ? paragraphs : -1;
}

void BM_ReadRtfDocument(benchmark::State& state) {
    const std::string document = BuildDocument(static_cast<std::size_t>(state.range(0)));
    if (document.empty()) {
        state.SkipWithError("the corpus documents are missing");
        return;
    }
    Scratch scratch(document);
    RuleContext* context = CreateRuleContext();

    const long before = StatusKb("VmRSS");
    ResetPeak();
    long paragraphs = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        paragraphs = ReadDocument(context);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (paragraphs < 0) {
            state.SkipWithError(GetRuleErrorText(context, nullptr, 0));
            break;
        }
    }
    const long peak = StatusKb("VmHWM");
    DestroyRuleContext(context);
    if (paragraphs < 0) return;

    const std::string command =
        "pandoc -f rtf -t plain '" + scratch.HostFile() + "' >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double pandocSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(document.size()));
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
    state.counters["peak_MB"] = static_cast<double>(peak - before) / 1024.0;
    const double readerSeconds = seconds / static_cast<double>(state.iterations());
    const std::string file = " '" + scratch.HostFile() + "' >/dev/null 2>&1";
    const double wcSeconds = BestRunSeconds("wc -w" + file);
    const double rtfdumpSeconds = BestRunSeconds(std::string(QV_RTFDUMP) + " --text" + file);
    if (status != 0 || wcSeconds <= 0 || rtfdumpSeconds <= 0) {
        state.SkipWithError("pandoc, wc or rtfdump did not run");
        return;
    }
    state.counters["pandoc_s"] = pandocSeconds;
    state.counters["pandoc_ratio"] = pandocSeconds / readerSeconds;
    state.counters["wc_s"] = wcSeconds;
    state.counters["wc_ratio"] = readerSeconds / wcSeconds;
    state.counters["rtfdump_ratio"] = rtfdumpSeconds / wcSeconds;
}
BENCHMARK(BM_ReadRtfDocument)->Arg(64 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
