// Time and peak memory of the build's two rule passes on a large document: the hyperlink pass
// with a glossary of 50, 500 or 5,000 definitions, then the structure pass with four heading
// levels on its output, writing the marked copy and the export list. The document is built from
// the corpus documents by repetition; the glossary holds the words of the document's text
// (whole-word, each its own hotword id), filled up with words that never occur (a document word
// with a suffix, so that they begin as real words do), and the levels turn the four heading
// styles into nested nodes. The benchmark's arguments are the number of definitions, the number of
// them taken from the document's words (-1: as many as it has) and the document's size; 5,000
// definitions of which the same 50 occur as in the 50-definition glossary show what definitions
// that never occur cost. Counters: MB/s (bytes_per_second, over both passes), hyperlink_MBps and
// structure_MBps (each pass alone), peak_MB (the process's resident peak, ru_maxrss, at the end),
// peak_rise_MB (the resident peak while the passes run, above what the process held before),
// paragraphs, words (the document's distinct words the glossary is made from) and hotwords (the
// generated hotwords in the marked copy: the work that grows with the terms that occur). The 2.5 MB
// and 5 MB cases are run by hand; CI runs the 64 KB case once through the smoke test.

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

// The generated hotwords of a document.
long CountHotwords(RuleContext* context, LPCSTR path) {
    SourceDocument* document = OpenSourceDocument(context, path, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
    long count = 0;
    if (!document) return -1;
    Paragraph* paragraph = nullptr;
    while (ReadParagraph(document, &paragraph) && paragraph) {
        for (const Hotword& hotword : paragraph->hotwords)
            if (hotword.generated) ++count;
        ReleaseParagraph(document, paragraph);
    }
    CloseSourceDocument(document, FALSE);
    return count;
}

std::string Glossary(const std::set<std::string>& words, int definitions, int occurring) {
    std::string rules;
    int count = 0;
    auto add = [&](const std::string& word) {
        rules += "[Definition]\r\n" + word + "\r\nG_" + word + "\r\n[MatchWhole]\r\n";
        if (count % 5 == 0) rules += "[Proximity]\r\n2000\r\n";
        rules += "[EndDefinition]\r\n";
        ++count;
    };
    for (const std::string& word : words) {
        if (count == definitions || count == occurring) break;
        add(word);
    }
    // Words that never occur: a document word and a suffix of letters (q, then a to z, aa ...).
    for (int round = 0; count < definitions && !words.empty(); ++round) {
        std::string suffix = "q";
        for (int n = round; n >= 0; n = n / 26 - 1) suffix += static_cast<char>('a' + n % 26);
        for (auto it = words.begin(); it != words.end() && count < definitions; ++it)
            add(*it + suffix);
    }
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
    const int definitionCount = static_cast<int>(state.range(0));
    const int occurring = static_cast<int>(state.range(1));
    const std::string document = qvbench::BuildDocument(static_cast<std::size_t>(state.range(2)));
    if (document.empty()) {
        state.SkipWithError("the corpus documents are missing");
        return;
    }
    qvbench::Scratch scratch(document);
    RuleContext* context = CreateRuleContext();
    long paragraphs = 0;
    const std::set<std::string> words = DocumentWords(context, &paragraphs);
    scratch.Put("GLOSSARY.QVH", Glossary(words, definitionCount, occurring));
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
    double hyperlinkSeconds = 0, structureSeconds = 0;
    for (auto _ : state) {
        scratch.Remove("BENCH.QVI");
        const auto start = std::chrono::steady_clock::now();
        BOOL ok = ApplyHyperlinkRules(context, "C:\\BENCH.RTF", "C:\\STAGE.RTF", definitions,
                                      levels, 1, 0, nullptr, nullptr, nullptr, nullptr);
        const auto between = std::chrono::steady_clock::now();
        ok = ok && ApplyStructureRules(context, "C:\\STAGE.RTF", "C:\\MARKED.RTF", "C:\\BENCH.QVI",
                                       nullptr, nullptr, nullptr, levels, 0, 0, 1, 0, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
        const auto end = std::chrono::steady_clock::now();
        hyperlinkSeconds += std::chrono::duration<double>(between - start).count();
        structureSeconds += std::chrono::duration<double>(end - between).count();
        if (!ok) {
            state.SkipWithError(GetRuleErrorText(context, nullptr, 0));
            break;
        }
    }
    const long peak = qvbench::StatusKb("VmHWM");
    const long hotwords = CountHotwords(context, "C:\\MARKED.RTF");
    FreeHotwordRules(context, definitions);
    FreeStructureRules(context, levels);
    DestroyRuleContext(context);

    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(document.size()));
    const double megabytes = static_cast<double>(state.iterations()) *
                             static_cast<double>(document.size()) / (1024.0 * 1024.0);
    state.counters["hyperlink_MBps"] = megabytes / hyperlinkSeconds;
    state.counters["structure_MBps"] = megabytes / structureSeconds;
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
    state.counters["words"] = static_cast<double>(words.size());
    state.counters["hotwords"] = static_cast<double>(hotwords);
    state.counters["peak_MB"] = MaxRssMb();
    state.counters["peak_rise_MB"] = static_cast<double>(peak - before) / 1024.0;
}
BENCHMARK(BM_ApplyRules)
    ->Args({500, -1, 64 << 10})
    ->Args({500, -1, 5 << 19})
    ->Args({50, -1, 5 << 20})
    ->Args({500, -1, 5 << 20})
    ->Args({5000, -1, 5 << 20})
    ->Args({5000, 50, 5 << 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace
