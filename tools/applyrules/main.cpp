// applyrules: applies a structure rule file and a hyperlink rule file to one RTF document the way
// a build does: the hyperlink pass first (hotwords, with the structure levels evaluated for the
// nodes a paragraph belongs to), then the structure pass on its output (markers, the export list
// and the node and link logs). It writes the marked copy OUT.rtf and, beside it, OUT.qvi,
// OUT_nodes.log and OUT_links.log. As in a build, the hyperlink pass first cuts the generated
// hotwords already in the document and the structure pass the generated markers, so that rules
// applied again to a marked copy mark it again; --remove all cuts the author's as well, --keep
// cuts nothing. Every
// output is written to a new file beside its target and moved into place only when both passes
// succeeded, so a failure leaves the files as they were. It prints one line: the paragraphs read,
// and the generated nodes (START and VIEW markers) and hotwords in the marked copy. A failure
// prints the engine's message on standard error and exits with 1; a wrong command line exits
// with 2. Paths are host paths, mapped into the DOS namespace.

#include <cstdio>
#include <filesystem>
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
        std::fprintf(stderr, "applyrules: %s: the path has no DOS name\n", hostPath.c_str());
        return false;
    }
    return true;
}

// An output written under a new name beside its target and moved onto it at the end.
struct Output {
    std::string target, temporary;
};

bool CreateBeside(Output* output) {
    for (int n = 0; n < 100; ++n) {
        std::string name = output->target + "." + std::to_string(n) + "~";
        int handle = -1;
        if (_dos_creatnew(name.c_str(), 0, &handle) == 0) {
            _dos_close(handle);
            output->temporary = name;
            return true;
        }
    }
    std::fprintf(stderr, "applyrules: cannot create a file beside %s\n",
                 AnsiToUtf8(output->target).c_str());
    return false;
}

bool MoveIntoPlace(const Output& output) {
    _dos_unlink(output.target.c_str());
    if (_dos_rename(output.temporary.c_str(), output.target.c_str()) == 0) return true;
    std::fprintf(stderr, "applyrules: cannot write %s\n", AnsiToUtf8(output.target).c_str());
    return false;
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
    std::vector<Output> outputs = {
        {output, ""}, {stem + ".qvi", ""}, {stem + "_nodes.log", ""}, {stem + "_links.log", ""}};

    StructureLevel* levels = nullptr;
    HotwordDefinition* definitions = nullptr;
    if (!ReadStructureRules(context, structure.c_str(), &levels))
        return Fail(context, options.structure);
    if (!hyperlink.empty() && !ReadHotwordRules(context, hyperlink.c_str(), &definitions)) {
        FreeStructureRules(context, levels);
        return Fail(context, options.hyperlink);
    }

    // The hyperlink pass's output, read by the structure pass, lives beside the outputs too.
    Output intermediate{output + ".hyperlink", ""};
    bool ok = CreateBeside(&intermediate);
    for (Output& o : outputs)
        if (ok && !CreateBeside(&o)) ok = false;
    if (!ok) {
        for (const Output& o : outputs)
            if (!o.temporary.empty()) _dos_unlink(o.temporary.c_str());
        if (!intermediate.temporary.empty()) _dos_unlink(intermediate.temporary.c_str());
        FreeHotwordRules(context, definitions);
        FreeStructureRules(context, levels);
        return 1;
    }
    const WORD author = options.removeAuthor;
    const WORD generated = options.removeGenerated;
    ok = ApplyHyperlinkRules(context, input.c_str(), intermediate.temporary.c_str(), definitions,
                             levels, generated, author, nullptr, nullptr, nullptr, nullptr);
    ok = ok &&
         ApplyStructureRules(context, intermediate.temporary.c_str(), outputs[0].temporary.c_str(),
                             outputs[1].temporary.c_str(), outputs[2].temporary.c_str(),
                             outputs[3].temporary.c_str(), nullptr, levels, 0, 0, generated, author,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    FreeHotwordRules(context, definitions);
    FreeStructureRules(context, levels);
    if (!intermediate.temporary.empty()) _dos_unlink(intermediate.temporary.c_str());

    Counts read, marked;
    ok = ok && CountDocument(context, input.c_str(), &read) &&
         CountDocument(context, outputs[0].temporary.c_str(), &marked);
    if (!ok) {
        for (const Output& o : outputs)
            if (!o.temporary.empty()) _dos_unlink(o.temporary.c_str());
        return Fail(context, options.input);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (MoveIntoPlace(outputs[i])) continue;
        for (std::size_t j = i; j < outputs.size(); ++j) _dos_unlink(outputs[j].temporary.c_str());
        return 1;
    }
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
    RuleContext* context = CreateRuleContext();
    if (!context) return 1;
    const int status = Run(context, options);
    DestroyRuleContext(context);
    return status;
}
