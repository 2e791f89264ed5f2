// Throughput and peak memory of the RTF reader on a large document, against pandoc reading the
// same document. The document is built by repeating the bodies of the corpus documents behind
// one document's header until it reaches the size asked for. Counters: MB/s (bytes_per_second),
// peak_MB (the process's resident peak while the reader runs, above what it held before),
// paragraphs, pandoc_s (one `pandoc -f rtf -t plain` run on the same file) and pandoc_ratio
// (pandoc's time over the reader's). The 5 MB case is the figure to watch; the 64 KB case is the
// small input CI runs once.

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "platform/kernel/dos_namespace.h"

namespace {

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Offset of the first \pard at the outer group's level (where the body begins), or npos.
std::size_t BodyStart(const std::string& rtf) {
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '\\') {
            if (depth == 1 && rtf.compare(i, 5, "\\pard") == 0 &&
                (i + 5 >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf[i + 5]))))
                return i;
            ++i;  // the escaped character, or the control word's first letter
        }
    }
    return std::string::npos;
}

// A document of at least `size` bytes: the header of the first corpus document, then the
// bodies of the corpus documents over and over, then the closing brace.
std::string BuildDocument(std::size_t size) {
    static const char* const names[] = {
        "lo-styles-headings.rtf", "lo-character-formats.rtf", "lo-markers-author.rtf",
        "lo-tables.rtf",          "lo-tabs-lists.rtf",        "lo-notes-fields.rtf",
        "lo-sections-headers.rtf", "lo-unicode.rtf",          "lo-long-paragraph.rtf",
        "lo-pictures.rtf",
    };
    std::string header;
    std::vector<std::string> bodies;
    for (const char* name : names) {
        const std::string rtf = ReadHostFile(std::string(QV_CORPUS_DIR) + "/" + name);
        const std::size_t start = BodyStart(rtf);
        const std::size_t end = rtf.rfind('}');
        if (start == std::string::npos || end == std::string::npos || end < start) continue;
        if (header.empty()) header = rtf.substr(0, start);
        bodies.push_back(rtf.substr(start, end - start));
    }
    if (header.empty()) return {};
    std::string document = header;
    while (document.size() < size)
        for (const auto& body : bodies) {
            document += body;
            if (document.size() >= size) break;
        }
    return document + "}\r\n";
}

// The host's figures for this process, in kB: the resident peak and the current size.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A scratch C: drive holding the document, removed at the end.
class Scratch {
public:
    explicit Scratch(const std::string& document) {
        std::random_device random;
        dir_ = (std::filesystem::temp_directory_path() /
                ("qvbench-" + std::to_string(random()) + std::to_string(random())))
                   .string();
        std::filesystem::create_directories(dir_ + "/WINDOWS/SYSTEM");
        std::filesystem::create_directories(dir_ + "/TEMP");
        std::ofstream(dir_ + "/BENCH.RTF", std::ios::binary) << document;
        dosns::ClearMappings();
        dosns::SetDriveRoot('C', dir_);
    }
    ~Scratch() {
        dosns::ResetMappings();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string HostFile() const { return dir_ + "/BENCH.RTF"; }

private:
    std::string dir_;
};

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
    if (status == 0) {
        state.counters["pandoc_s"] = pandocSeconds;
        state.counters["pandoc_ratio"] =
            pandocSeconds / (seconds / static_cast<double>(state.iterations()));
    } else {
        state.SkipWithError("pandoc did not run");
    }
}
BENCHMARK(BM_ReadRtfDocument)->Arg(64 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
