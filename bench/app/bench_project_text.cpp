// Time and peak memory of the export and the import of project text, for a project of n nodes and
// 5n links: 3n hotword links of every type and n/2 reference hotwords with two categories of two
// nodes each. Export writes the whole text in memory; import reads it into an empty project, one
// section at a time. Both should grow linearly in n; the peak resident size is reported after
// each case (the cases run from small to large, so it is the largest case's so far).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "app/project_text_export.h"
#include "app/project_text_import.h"
#include "app/qv_doc.h"

namespace {

class BenchDoc : public CQvDoc {
public:
    BenchDoc() { m_bProjectOpen = TRUE; }
    ~BenchDoc() override { m_bProjectOpen = FALSE; }
};

std::string Id(long i) {
    char text[32];
    std::snprintf(text, sizeof text, "N%07ld", i);
    return text;
}

void Fill(BenchDoc& d, long n) {
    const QVLNKHANDLE h = d.GetLinkHandle();
    for (long i = 0; i < n; ++i) QVLNKADDNODE(h, Id(i).c_str(), ("Node " + Id(i)).c_str(), i % 4);
    const BYTE types[] = {QVLNK_LINK_JUMP,  QVLNK_LINK_FLIP,     QVLNK_LINK_POPUP,
                          QVLNK_LINK_MACRO, QVLNK_LINK_FLOATING, QVLNK_LINK_WEB};
    for (long i = 0; i < 3 * n; ++i)
        QVLNKADDHOTWORDLINK(h, types[i % 6], ("H" + Id(i)).c_str(), Id(i % n).c_str(), i % 2);
    for (long i = 0; i < n / 2; ++i) {
        const std::string source = "R" + Id(i);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 2; ++k)
                QVLNKADDREFERENCELINK(h, QVLNK_KIND_HOTWORD, source.c_str(),
                                      ("Cat" + std::to_string(c)).c_str(),
                                      Id((i + c * 7 + k * 13) % n).c_str());
    }
}

double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Export(benchmark::State& state) {
    BenchDoc d;
    Fill(d, state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        ProjectTextFile out;
        WriteProjectText(out, &d, FALSE);
        bytes = out.Text().size();
    }
    state.counters["text_mb"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["peak_rss_mb"] = PeakMb();
}

void Import(benchmark::State& state) {
    std::string text;
    {
        BenchDoc d;
        Fill(d, state.range(0));
        ProjectTextFile out;
        WriteProjectText(out, &d, FALSE);
        text = out.Text();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto* e = new BenchDoc;
        ImportSession s(e->GetLinkHandle());
        s.OpenText(text, "bench.pjt");
        state.ResumeTiming();
        if (!s.ReadProjectFile(e, TRUE)) state.SkipWithError(s.ImportLog().c_str());
        state.PauseTiming();
        delete e;
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = PeakMb();
}

}  // namespace

BENCHMARK(Export)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(Import)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
