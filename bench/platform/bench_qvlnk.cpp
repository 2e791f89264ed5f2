// Time to open a project file of the link database by the shape of its rows: n nodes stored in id
// order and in reverse order, one reference category holding n nodes, and one source with n
// categories. Loading sorts once and looks names up in maps, so every shape grows as n log n;
// the per-row time should stay flat from 2,000 to 200,000 rows.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/libs/qvlnk/qvlnk_internal.h"
#include "tests/support/scratch_drive.h"

namespace {

// A C: drive of its own for the whole run, removed at exit.
const ScratchDrive& Drive() {
    static const ScratchDrive drive;
    return drive;
}

std::string Id(long i) {
    char text[32];
    std::snprintf(text, sizeof text, "N%07ld", i);
    return text;
}

// Writes the shape's file (untimed) and times opening it.
void Open(benchmark::State& state, const char* shape,
          const std::function<void(long, qvlnk::Content&)>& fill) {
    const long n = state.range(0);
    const std::string name = std::string(shape) + std::to_string(n) + ".QVJ";
    qvlnk::Content content;
    fill(n, content);
    std::string message;
    if (qvlnk::SaveProjectFile(Drive().Host(name), name, content, message) != QVLNK_OK) {
        state.SkipWithError(message.c_str());
        return;
    }
    const std::string dos = "C:\\" + name;
    QVLNKHANDLE h = QVLNKREGISTER();
    for (auto _ : state)
        if (!QVLNKOPEN(h, dos.c_str())) state.SkipWithError("the file did not open");
    QVLNKDEREGISTER(h);
    state.SetItemsProcessed(state.iterations() * n);
}

void SortedNodes(benchmark::State& state) {
    Open(state, "SORTED", [](long n, qvlnk::Content& c) {
        for (long i = 0; i < n; ++i) c.nodes.push_back({Id(i), Id(i), "", 0});
    });
}

void ReverseNodes(benchmark::State& state) {
    Open(state, "REVERSE", [](long n, qvlnk::Content& c) {
        for (long i = n; i-- > 0;) c.nodes.push_back({Id(i), Id(i), "", 0});
    });
}

void OneCategoryManyNodes(benchmark::State& state) {
    Open(state, "ONECAT", [](long n, qvlnk::Content& c) {
        qvlnk::ReferenceSource& rs = c.references[{1, "SOURCE"}];
        rs.kind = 1;
        rs.source = "Source";
        rs.categories.push_back({"All", {}});
        for (long i = 0; i < n; ++i) rs.categories[0].nodes.push_back(Id(i));
    });
}

void OneSourceManyCategories(benchmark::State& state) {
    Open(state, "MANYCAT", [](long n, qvlnk::Content& c) {
        qvlnk::ReferenceSource& rs = c.references[{0, "SEE"}];
        rs.source = "see";
        for (long i = 0; i < n; ++i) rs.categories.push_back({Id(i), {"Target"}});
    });
}

}  // namespace

BENCHMARK(SortedNodes)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReverseNodes)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(OneCategoryManyNodes)->Arg(2000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(OneSourceManyCategories)
    ->Arg(2000)
    ->Arg(50000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
