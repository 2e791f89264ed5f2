// applyrules: applies a structure rule file and a hyperlink rule file to one RTF document the way
// a build does: the hyperlink pass first (hotwords, with the structure levels evaluated for the
// nodes a paragraph belongs to), then the structure pass on its output (markers, the export list
// and the node and link logs). It writes the marked copy OUT.rtf and, beside it, OUT.qvi,
// OUT_nodes.log and OUT_links.log. As in a build, the hyperlink pass first cuts the generated
// hotwords already in the document and the structure pass the generated markers, so that rules
// applied again to a marked copy mark it again; --remove all cuts the author's as well, --keep
// cuts nothing. A run in which two of IN, OUT, OUT.qvi, OUT_nodes.log, OUT_links.log and the
// rule files name one file is refused before anything is written. Every output is written to a
// work file beside its target; only when all are written are they moved into place, each by the
// kernel's one-step replace, and a failure on the way puts back every target already replaced,
// so a failure leaves the files as they were. SIGINT and SIGTERM stop the run at the next
// paragraph and remove its work files. It prints one line: the paragraphs read, and the
// generated nodes (START and VIEW markers) and hotwords in the marked copy. A failure prints the
// engine's message on standard error and exits with 1; a wrong command line or colliding names
// exit with 2. Paths are host paths, mapped into the DOS namespace; a host name that no DOS name
// can hold is refused.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "engine/expert_runners.h"
#include "engine/hotword_rules.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "engine/structure_rules.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dos_samefile.h"
#include "platform/kernel/dosfile.h"

namespace {

struct Options {
    std::string structure, hyperlink, input, output;
    WORD removeGenerated = 1, removeAuthor = 0;
};

bool ParseCommandLine(int argc, char** argv, Options* options) {
    std::vector<std::string> files;
    bool removalGiven = false;  // --remove and --keep exclude each other
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--structure" && hasValue) {
            options->structure = argv[++i];
        } else if (arg == "--hyperlink" && hasValue) {
            options->hyperlink = argv[++i];
        } else if (arg == "--remove" && hasValue && !removalGiven) {
            const std::string what = argv[++i];
            if (what != "generated" && what != "all") return false;
            removalGiven = true;
            options->removeGenerated = 1;
            options->removeAuthor = what == "all";
        } else if (arg == "--keep" && !removalGiven) {
            removalGiven = true;
            options->removeGenerated = 0;
            options->removeAuthor = 0;
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(arg);
        } else {
            return false;
        }
    }
    if (files.size() != 2) return false;
    options->input = files[0];
    options->output = files[1];
    return true;
}

bool ToDosPath(const std::string& hostPath, std::string* dosPath) {
    std::error_code ec;
    const std::string absolute =
        std::filesystem::absolute(hostPath, ec).lexically_normal().string();
    if (ec || !dosns::ToDos(absolute, *dosPath)) {
        std::fprintf(stderr,
                     "applyrules: %s: the path has no DOS name (no drive maps it, or a name in it "
                     "holds a character DOS names cannot hold, such as \\ : * ?)\n",
                     hostPath.c_str());
        return false;
    }
    return true;
}

// The signal that asked the run to stop (SIGINT or SIGTERM), or 0. The passes look at it after
// every paragraph and stop; the run then removes its work files and ends by that signal.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    g_stopSignal = signal;
}

WORD KeepGoing(DWORD, DWORD, LPVOID) {
    return g_stopSignal ? 0 : 1;
}

std::string DirectoryOf(const std::string& dosPath) {
    return dosPath.substr(0, dosPath.rfind('\\') + 1);
}

// The work files of the run, created with unique names beside their targets (so that a stale one
// left by a run that died never blocks another) and removed when the run ends, whatever ends it.
class WorkFiles {
public:
    WorkFiles() = default;
    WorkFiles(const WorkFiles&) = delete;
    WorkFiles& operator=(const WorkFiles&) = delete;
    ~WorkFiles() {
        for (const std::string& name : names_) _dos_unlink(name.c_str());
    }
    // A new empty file in the directory of target; empty when none could be made.
    std::string CreateBeside(const std::string& target) {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "~ar%08x.tmp", static_cast<unsigned>(random()));
            const std::string path = DirectoryOf(target) + name;
            int handle = -1;
            const unsigned error = _dos_creatnew(path.c_str(), 0, &handle);
            if (error == 0) {
                _dos_close(handle);
                names_.push_back(path);
                return path;
            }
            if (error != 80) break;
        }
        std::fprintf(stderr, "applyrules: cannot create a file beside %s\n",
                     AnsiToUtf8(target).c_str());
        return {};
    }

private:
    std::vector<std::string> names_;
};

// Whether two DOS paths name one file: the same existing file (under any case, link or mapping),
// or, for a file not there yet, the same name without regard to case in the same directory.
bool SameTarget(const std::string& a, const std::string& b) {
    if (AnsiEqualNoCase(dosns::FullPath(a.c_str()), dosns::FullPath(b.c_str()))) return true;
    if (dosns::SameFile(a.c_str(), b.c_str())) return true;
    const std::string nameA = a.substr(a.rfind('\\') + 1), nameB = b.substr(b.rfind('\\') + 1);
    return AnsiEqualNoCase(nameA, nameB) &&
           dosns::SameFile(DirectoryOf(a).c_str(), DirectoryOf(b).c_str());
}

// An output: its target, the work file it is written to, and (once the commit begins) a copy of
// the target's old content to put back.
struct Output {
    const char* role = "";
    std::string target, work, old;
    bool existed = false;
};

bool CopyFileContent(const std::string& from, const std::string& to) {
    int in = -1, out = -1;
    if (_dos_open(from.c_str(), _O_RDONLY | SH_DENYWR, &in) != 0) return false;
    bool ok = _dos_open(to.c_str(), _O_WRONLY | SH_DENYRW, &out) == 0;
    static char buffer[65536];
    for (unsigned got = 0; ok && _dos_read(in, buffer, sizeof buffer, &got) == 0 && got > 0;) {
        unsigned put = 0;
        ok = _dos_write(out, buffer, got, &put) == 0 && put == got;
    }
    ok = ok &&
         _dos_write(out, buffer, 0, nullptr) == 0;  // the length, should the work file hold any
    _dos_close(in);
    if (out >= 0 && _dos_close(out) != 0) ok = false;
    return ok;
}

// Moves every output into place by a one-step replace. The old content of each existing target
// is copied aside first; when a replace fails, every target already replaced gets its old
// content back (or, when it did not exist, is removed), so the targets stay as they were.
bool Commit(std::vector<Output>& outputs, WorkFiles& work) {
    for (Output& o : outputs) {
        unsigned attrib = 0;
        o.existed = _dos_getfileattr(o.target.c_str(), &attrib) == 0;
        if (!o.existed) continue;
        o.old = work.CreateBeside(o.target);
        if (o.old.empty() || !CopyFileContent(o.target, o.old)) {
            std::fprintf(stderr, "applyrules: cannot read %s\n", AnsiToUtf8(o.target).c_str());
            return false;
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (ReplaceFile(outputs[i].work.c_str(), outputs[i].target.c_str()) == 0) continue;
        std::fprintf(stderr, "applyrules: cannot write %s; the files are left as they were\n",
                     AnsiToUtf8(outputs[i].target).c_str());
        for (std::size_t j = 0; j < i; ++j) {
            const Output& done = outputs[j];
            if (done.existed ? ReplaceFile(done.old.c_str(), done.target.c_str()) != 0
                             : _dos_unlink(done.target.c_str()) != 0)
                std::fprintf(stderr, "applyrules: cannot put %s back\n",
                             AnsiToUtf8(done.target).c_str());
        }
        return false;
    }
    return true;
}

// What a document holds: its paragraphs, and the generated START and VIEW markers and hotword
// tags in it. FALSE when it cannot be read.
struct Counts {
    long paragraphs = 0, nodes = 0, hotwords = 0;
};

BOOL CountDocument(RuleContext* context, LPCSTR path, Counts* counts) {
    SourceDocument* document = OpenSourceDocument(context, path, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
    if (!document) return FALSE;
    Paragraph* paragraph = nullptr;
    BOOL ok;
    while ((ok = ReadParagraph(document, &paragraph)) && paragraph) {
        ++counts->paragraphs;
        for (const Marker& marker : paragraph->markers)
            if (marker.generated && !marker.end) ++counts->nodes;
        for (const Hotword& hotword : paragraph->hotwords)
            if (hotword.generated) ++counts->hotwords;
        ReleaseParagraph(document, paragraph);
    }
    CloseSourceDocument(document, FALSE);
    return ok;
}

int Fail(RuleContext* context, const std::string& what) {
    std::string text = GetRuleErrorText(context, nullptr, 0);
    if (text.empty()) text = "the rules stopped the pass";
    std::fprintf(stderr, "applyrules: %s: %s\n", what.c_str(), AnsiToUtf8(text).c_str());
    return 1;
}

int Run(RuleContext* context, const Options& options) {
    std::string input, output, structure, hyperlink;
    if (!ToDosPath(options.input, &input) || !ToDosPath(options.output, &output)) return 1;
    if (!options.structure.empty() && !ToDosPath(options.structure, &structure)) return 1;
    if (!options.hyperlink.empty() && !ToDosPath(options.hyperlink, &hyperlink)) return 1;

    // OUT.rtf gives OUT.qvi, OUT_nodes.log and OUT_links.log.
    std::string stem = output;
    const std::size_t dot = stem.find_last_of(".\\");
    if (dot != std::string::npos && stem[dot] == '.') stem.erase(dot);
    std::vector<Output> outputs(4);
    const std::pair<const char*, std::string> targets[] = {{"OUT", output},
                                                           {"OUT.qvi", stem + ".qvi"},
                                                           {"OUT_nodes.log", stem + "_nodes.log"},
                                                           {"OUT_links.log", stem + "_links.log"}};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        outputs[i].role = targets[i].first;
        outputs[i].target = targets[i].second;
    }

    // No output may be an input or another output: writing it would destroy the other.
    std::vector<std::pair<const char*, std::string>> named = {{"IN", input}};
    if (!structure.empty()) named.emplace_back("the structure rules", structure);
    if (!hyperlink.empty()) named.emplace_back("the hyperlink rules", hyperlink);
    for (const Output& o : outputs) {
        for (const auto& [role, path] : named) {
            if (!SameTarget(o.target, path)) continue;
            std::fprintf(stderr, "applyrules: %s and %s name the same file (%s); nothing written\n",
                         role, o.role, AnsiToUtf8(path).c_str());
            return 2;
        }
        named.emplace_back(o.role, o.target);
    }

    StructureLevel* levels = nullptr;
    HotwordDefinition* definitions = nullptr;
    if (!ReadStructureRules(context, structure.c_str(), &levels))
        return Fail(context, options.structure);
    if (!hyperlink.empty() && !ReadHotwordRules(context, hyperlink.c_str(), &definitions)) {
        FreeStructureRules(context, levels);
        return Fail(context, options.hyperlink);
    }

    // The hyperlink pass's output, read by the structure pass, lives beside the outputs too.
    WorkFiles work;
    const std::string intermediate = work.CreateBeside(output);
    bool ok = !intermediate.empty();
    for (Output& o : outputs)
        if (ok && (o.work = work.CreateBeside(o.target)).empty()) ok = false;
    if (!ok) {
        FreeHotwordRules(context, definitions);
        FreeStructureRules(context, levels);
        return 1;
    }
    const WORD author = options.removeAuthor;
    const WORD generated = options.removeGenerated;
    ok = ApplyHyperlinkRules(context, input.c_str(), intermediate.c_str(), definitions, levels,
                             generated, author, nullptr, nullptr, KeepGoing, nullptr);
    ok = ok && ApplyStructureRules(context, intermediate.c_str(), outputs[0].work.c_str(),
                                   outputs[1].work.c_str(), outputs[2].work.c_str(),
                                   outputs[3].work.c_str(), nullptr, levels, 0, 0, generated,
                                   author, nullptr, nullptr, nullptr, nullptr, KeepGoing, nullptr);
    FreeHotwordRules(context, definitions);
    FreeStructureRules(context, levels);

    Counts read, marked;
    ok = ok && CountDocument(context, input.c_str(), &read) &&
         CountDocument(context, outputs[0].work.c_str(), &marked);
    if (g_stopSignal) return 1;
    if (!ok) return Fail(context, options.input);
    if (!Commit(outputs, work)) return 1;
    std::printf("%s: %ld paragraphs read, %ld nodes, %ld hotwords\n", options.input.c_str(),
                read.paragraphs, marked.nodes, marked.hotwords);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseCommandLine(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: applyrules [--structure FILE.qvd] [--hyperlink FILE.qvh] "
                     "[--remove generated|all | --keep] IN.rtf OUT.rtf\n");
        return 2;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    RuleContext* context = CreateRuleContext();
    if (!context) return 1;
    const int status = Run(context, options);
    DestroyRuleContext(context);
    // Stopped by a signal: the work files are gone; end as the signal would have ended it.
    if (const int signal = g_stopSignal) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
