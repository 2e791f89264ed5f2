// Time and peak memory of the build's two rule passes on a large document: the hyperlink pass
// with a glossary of 500 definitions, then the structure pass with four heading levels on its
// output, writing the marked copy and the export list. The document is built from the corpus
// documents by repetition; the glossary holds the words of the document's text (whole-word,
// each its own hotword id), filled up with words that never occur, and the levels turn the four
// heading styles into nested nodes. Counters: MB/s (bytes_per_second, over both passes),
// peak_MB (the process's resident peak, ru_maxrss, at the end), peak_rise_MB (the resident peak
// while the passes run, above what the process held before), paragraphs. The 2.5 MB and 5 MB
// cases are run by hand; CI runs the 64 KB case once through the smoke test.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cctype>
#include <chrono>
#include <set>
#include <string>

#include "bench/engine/bench_corpus.h"
#include "engine/context/rule_context.h"
#include "engine/expert_runners.h"
#include "engine/hotword_rules.h"
#include "engine/rule_variables.h"
#include "engine/source_document.h"
#include "engine/structure_rules.h"

namespace {

constexpr int kDefinitions = 500;

// The distinct words of four letters or more in the document's text, in alphabetical order,
// with the number of paragraphs read.
std::set<std::string> DocumentWords(RuleContext* context, long* paragraphs) {
    std::set<std::string> words;
    SourceDocument* document = OpenSourceDocument(context, "C:\\BENCH.RTF", nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
    *paragraphs = 0;
    if (!document) return words;
    Paragraph* paragraph = nullptr;
    while (ReadParagraph(document, &paragraph) && paragraph) {
        ++*paragraphs;
        std::string word;
        for (char c : paragraph->text + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else {
                if (word.size() >= 4) words.insert(word);
                word.clear();
            }
        }
        ReleaseParagraph(document, paragraph);
    }
    CloseSourceDocument(document, FALSE);
    return words;
}

std::string Glossary(const std::set<std::string>& words) {
    std::string rules;
    int count = 0;
    auto add = [&](const std::string& word) {
        rules += "[Definition]\r\n" + word + "\r\nG_" + word + "\r\n[MatchWhole]\r\n";
        if (count % 5 == 0) rules += "[Proximity]\r\n2000\r\n";
        rules += "[EndDefinition]\r\n";
        ++count;
    };
    for (const std::string& word : words) {
        if (count == kDefinitions) break;
        add(word);
    }
    while (count < kDefinitions) add("zzunused" + std::to_string(count));
    return rules;
}

std::string HeadingLevels() {
    std::string rules;
    const char* const kinds[] = {"[Jump]", "[Popup]", "[Floating]", "[Flip]"};
    for (int level = 0; level < 4; ++level) {
        rules +=
            "[Level]\r\nLevel " + std::to_string(level + 1) +
            "\r\n[Rule]\r\n\\1 {AutoNumber}\r\nsee \\1\r\n\\1\r\n\\1\r\n[Pattern]\r\nHeading " +
            std::to_string(level + 1) + "\r\n(?@)\r\n[EndPattern]\r\n" + kinds[level] +
            "\r\n[EndRule]\r\n[EndLevel]\r\n";
    }
    return rules;
}

double MaxRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ApplyRules(benchmark::State& state) {
    const std::string document = qvbench::BuildDocument(static_cast<std::size_t>(state.range(0)));
    if (document.empty()) {
        state.SkipWithError("the corpus documents are missing");
        return;
    }
    qvbench::Scratch scratch(document);
    RuleContext* context = CreateRuleContext();
    long paragraphs = 0;
    scratch.Put("GLOSSARY.QVH", Glossary(DocumentWords(context, &paragraphs)));
    scratch.Put("HEADINGS.QVD", HeadingLevels());
    HotwordDefinition* definitions = nullptr;
    StructureLevel* levels = nullptr;
    if (!ReadHotwordRules(context, "C:\\GLOSSARY.QVH", &definitions) ||
        !ReadStructureRules(context, "C:\\HEADINGS.QVD", &levels)) {
        state.SkipWithError(GetRuleErrorText(context, nullptr, 0));
        DestroyRuleContext(context);
        return;
    }

    const long before = qvbench::StatusKb("VmRSS");
    qvbench::ResetPeak();
    for (auto _ : state) {
        scratch.Remove("BENCH.QVI");
        const BOOL ok =
            ApplyHyperlinkRules(context, "C:\\BENCH.RTF", "C:\\STAGE.RTF", definitions, levels, 1,
                                0, nullptr, nullptr, nullptr, nullptr) &&
            ApplyStructureRules(context, "C:\\STAGE.RTF", "C:\\MARKED.RTF", "C:\\BENCH.QVI",
                                nullptr, nullptr, nullptr, levels, 0, 0, 1, 0, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
        if (!ok) {
            state.SkipWithError(GetRuleErrorText(context, nullptr, 0));
            break;
        }
    }
    const long peak = qvbench::StatusKb("VmHWM");
    FreeHotwordRules(context, definitions);
    FreeStructureRules(context, levels);
    DestroyRuleContext(context);

    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(document.size()));
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
    state.counters["peak_MB"] = MaxRssMb();
    state.counters["peak_rise_MB"] = static_cast<double>(peak - before) / 1024.0;
}
BENCHMARK(BM_ApplyRules)->Arg(64 << 10)->Arg(5 << 19)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
