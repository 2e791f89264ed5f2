// The browsers over a large project: 100,000 nodes and 500,000 links (400,000 hotword links, five
// nodes with 20,000 each; 100,000 reference links in 50 categories), built through the QVLNK calls
// in random order, then saved and opened; the links list of the most-linked node read through
// (count, then every line by position, as the Link Browser fills it) and the categories box; and
// the Node Browser's list (the node list box in a window of its own, drawing every row with its
// icon): the first page, paging through all, End, thumb drags, 10,000 finds, and the memory that
// showing the list adds. The argument divides every size, so that the whole run can be taken at
// a tenth (quadratic code takes hours at full size). Peak memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/node_list_box.h"
#include "app/qv_doc.h"
#include "platform/afx/afx_wnd.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "tests/support/scratch_drive.h"

namespace {

// A C: drive of its own for the whole run, removed at exit.
const ScratchDrive& Drive() {
    static const ScratchDrive drive;
    return drive;
}

std::string Name(const char* prefix, long i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%07ld", prefix, i);
    return text;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

constexpr int kTopNodes = 5;

// The project's calls, shuffled: nodes, hotword links and reference links interleaved.
std::vector<std::function<void(QVLNKHANDLE)>> Operations(long divisor) {
    const long nodes = 100000 / divisor, hotwords = 400000 / divisor, references = 100000 / divisor,
               perTop = 20000 / divisor;
    std::mt19937 random(20);
    std::vector<std::function<void(QVLNKHANDLE)>> ops;
    for (long i = 0; i < nodes; ++i)
        ops.push_back([id = Name("N", i)](QVLNKHANDLE h) { QVLNKADDNODE(h, id.c_str(), "", 0); });
    for (long i = 0; i < hotwords; ++i) {
        long target = i < kTopNodes * perTop ? i % kTopNodes : static_cast<long>(random() % nodes);
        ops.push_back([hw = Name("H", i), node = Name("N", target)](QVLNKHANDLE h) {
            QVLNKADDHOTWORDLINK(h, 1, hw.c_str(), node.c_str(), 0);
        });
    }
    for (long i = 0; i < references; ++i) {
        int kind = static_cast<int>(random() % 2);
        long source = static_cast<long>(random() % (kind ? nodes : hotwords));
        ops.push_back([kind, source = Name(kind ? "N" : "R", source),
                       category = Name("Category ", static_cast<long>(random() % 50)),
                       node = Name("N", static_cast<long>(random() % nodes))](QVLNKHANDLE h) {
            QVLNKADDREFERENCELINK(h, kind, source.c_str(), category.c_str(), node.c_str());
        });
    }
    std::shuffle(ops.begin(), ops.end(), random);
    return ops;
}

void BuildSaveOpen(benchmark::State& state) {
    Drive();
    const long divisor = state.range(0);
    auto ops = Operations(divisor);
    const std::string path = "C:\\BIG" + std::to_string(divisor) + ".QVJ";
    for (auto _ : state) {
        QVLNKHANDLE h = QVLNKREGISTER();
        auto t0 = std::chrono::steady_clock::now();
        for (auto& op : ops) op(h);
        auto t1 = std::chrono::steady_clock::now();
        QVLNKSAVE(h, path.c_str());
        auto t2 = std::chrono::steady_clock::now();
        QVLNKHANDLE g = QVLNKREGISTER();
        if (!QVLNKOPEN(g, path.c_str())) state.SkipWithError("the project did not open");
        auto t3 = std::chrono::steady_clock::now();
        // The links list of the most-linked node and the categories box, as the dialogs fill them.
        long lines = 0;
        std::string text;
        LONG n = QVLNKNUMHOTWORDLINKSTONODE(g, "N0000000");
        for (LONG i = 0; i < n; ++i) lines += QVLNKGETHOTWORDLINKTONODE(g, "N0000000", i, text);
        for (int kind : {0, 1}) {
            LONG r = QVLNKNUMREFERENCELINKSTONODE(g, kind, "N0000000");
            for (LONG i = 0; i < r; ++i)
                lines += QVLNKGETREFERENCELINKTONODE(g, kind, "N0000000", i, text);
        }
        auto t4 = std::chrono::steady_clock::now();
        LONG categories = QVLNKNUMCATEGORIES(g);
        for (LONG i = 0; i < categories; ++i) QVLNKGETCATEGORYNAME(g, i, text);
        auto t5 = std::chrono::steady_clock::now();
        auto ms = [](auto a, auto b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        state.counters["build_ms"] = ms(t0, t1);
        state.counters["save_ms"] = ms(t1, t2);
        state.counters["open_ms"] = ms(t2, t3);
        state.counters["links_list_ms"] = ms(t3, t4);
        state.counters["links_lines"] = static_cast<double>(lines);
        state.counters["categories_ms"] = ms(t4, t5);
        state.counters["categories"] = categories;
        QVLNKDEREGISTER(g);
        QVLNKDEREGISTER(h);
    }
    state.counters["peak_MB"] = PeakMegabytes();
}

// The resident size now, in megabytes.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// The project document as the list sees it: open, on the benchmark's database.
class BenchDoc : public CQvDoc {
public:
    explicit BenchDoc(QVLNKHANDLE h) : h_(h) {}
    BOOL IsProjectOpen() override { return TRUE; }
    QVLNKHANDLE GetLinkHandle() override { return h_; }

private:
    QVLNKHANDLE h_;
};

// The list's owner: hands the control's requests to the list, as the Node Browser does.
using ListOwner = CVListOwner<CWnd>;

void NodeList(benchmark::State& state) {
    Drive();
    const long divisor = state.range(0);
    QVLNKHANDLE h = QVLNKREGISTER();
    for (auto& op : Operations(divisor)) op(h);
    QvlibRegisterVirtualList();
    auto ms = [](auto a, auto b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        BenchDoc doc(h);
        ListOwner owner;
        owner.CreateEx(0, nullptr, "Node Browser", WS_POPUP | WS_VISIBLE, 0, 0, 300, 400, nullptr,
                       nullptr);
        HWND control = CreateWindow(
            VLB_CLASSNAME, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED,
            10, 10, 250, 300, owner.m_hWnd, HandleFromWord<HMENU>(234), nullptr, nullptr);
        CNodeIdListBox list;
        list.SubclassWindow(control);
        const double before = ResidentMegabytes();
        auto t0 = std::chrono::steady_clock::now();
        list.AttachNodes(&doc, 1);
        list.UpdateWindow();
        auto t1 = std::chrono::steady_clock::now();
        const LONG count = list.GetCount();
        long pages = 0;
        list.SetCurSel(0);
        while (list.GetCurSel() < count - 1) {
            list.SendMessage(WM_KEYDOWN, VK_NEXT);
            list.UpdateWindow();
            ++pages;
        }
        auto t2 = std::chrono::steady_clock::now();
        list.SendMessage(WM_KEYDOWN, VK_HOME);
        list.UpdateWindow();
        list.SendMessage(WM_KEYDOWN, VK_END);
        list.UpdateWindow();
        auto t3 = std::chrono::steady_clock::now();
        for (int thumb = 0; thumb <= 32767; thumb += 327) {
            list.SendMessage(WM_VSCROLL, SB_THUMBTRACK, MAKELONG(static_cast<WORD>(thumb), 0));
            list.UpdateWindow();
        }
        auto t4 = std::chrono::steady_clock::now();
        std::mt19937 random(5);
        long found = 0;
        for (int i = 0; i < 10000; ++i) {
            std::string id = Name("N", static_cast<long>(random() % (100000 / divisor)));
            found += list.FindString(-1, id.c_str()) >= 0;
        }
        auto t5 = std::chrono::steady_clock::now();
        state.counters["first_page_ms"] = ms(t0, t1);
        state.counters["page_all_ms"] = ms(t1, t2);
        state.counters["pages"] = static_cast<double>(pages);
        state.counters["end_ms"] = ms(t2, t3);
        state.counters["thumb_101_drags_ms"] = ms(t3, t4);
        state.counters["finds_10000_ms"] = ms(t4, t5);
        state.counters["found"] = static_cast<double>(found);
        state.counters["list_growth_MB"] = ResidentMegabytes() - before;
        list.UnsubclassWindow();
        ::DestroyWindow(control);
        owner.DestroyWindow();
    }
    state.counters["peak_MB"] = PeakMegabytes();
    QVLNKDEREGISTER(h);
}

}  // namespace

BENCHMARK(NodeList)->Arg(100)->Arg(10)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildSaveOpen)->Arg(100)->Arg(10)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
