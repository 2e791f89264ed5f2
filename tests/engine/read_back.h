// The read-back property of the marked-document writer, shared by the ordinary tests and the
// writer's fuzz target: both rule passes run over a document as a build runs them (the hyperlink
// pass, then the structure pass on its output, each first removing the generated markup it
// makes), and the marked copy must read back to the same paragraphs: the same visible text of
// every paragraph that has any, each in its style (but the last, which an END paragraph joins
// when it has no end of its own) (marker paragraphs have none, and an END paragraph written
// after an unended last paragraph joins it, as Word reads it too), with one generated START or VIEW
// marker for every node the structure pass reported. A pass that fails is no breach (a build keeps
// nothing of it); a pass that answers success with a copy that does not read back is.
#pragma once

#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "engine/expert_runners.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"

namespace qvreadback {

// What the property compares of a document.
struct Summary {
    bool read = false;
    std::string error;
    std::vector<std::string> texts;   // of every paragraph with visible text
    std::vector<std::string> styles;  // their style names
    long generatedNodes = 0;  // named START and VIEW markers in the upper-case form (no node is
                              // nameless; hidden text of a damaged document can read as one)
};

inline Summary Summarise(RuleContext* context, LPCSTR path) {
    Summary summary;
    SourceDocument* document = OpenSourceDocument(context, path, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
    if (!document) {
        summary.error = GetRuleErrorText(context, nullptr, 0);
        return summary;
    }
    Paragraph* paragraph = nullptr;
    BOOL ok;
    while ((ok = ReadParagraph(document, &paragraph)) && paragraph) {
        for (const Marker& marker : paragraph->markers)
            if (marker.generated && !marker.end && !marker.name.empty()) ++summary.generatedNodes;
        if (!paragraph->text.empty()) {
            summary.texts.push_back(paragraph->text);
            summary.styles.push_back(paragraph->styleName);
        }
        ReleaseParagraph(document, paragraph);
    }
    if (!ok) summary.error = GetRuleErrorText(context, nullptr, 0);
    CloseSourceDocument(document, FALSE);
    summary.read = ok != 0;
    return summary;
}

inline WORD CountNode(LPCSTR, LPCSTR, LPVOID data) {
    ++*static_cast<long*>(data);
    return 1;
}

// Empty when the copy at path reads back to the source's paragraphs, else what broke; nodes is
// the number of nodes the pass that wrote it reported (-1: not counted).
inline std::string CompareCopy(RuleContext* context, const Summary& source, LPCSTR path,
                               long nodes) {
    const Summary copy = Summarise(context, path);
    if (!copy.read) return std::string(path) + " does not read back: " + copy.error;
    if (copy.texts != source.texts) {
        std::size_t i = 0;
        while (i < copy.texts.size() && i < source.texts.size() && copy.texts[i] == source.texts[i])
            ++i;
        return std::string(path) +
               " reads back to other paragraphs: " + std::to_string(source.texts.size()) +
               " in the source, " + std::to_string(copy.texts.size()) +
               " in the copy, the first difference at " + std::to_string(i) + ": \"" +
               (i < source.texts.size() ? source.texts[i].substr(0, 80) : "") + "\" / \"" +
               (i < copy.texts.size() ? copy.texts[i].substr(0, 80) : "") + "\"";
    }
    for (std::size_t i = 0; i + 1 < copy.styles.size(); ++i) {
        if (copy.styles[i] != source.styles[i])
            return std::string(path) + " gives paragraph " + std::to_string(i) + " (\"" +
                   source.texts[i].substr(0, 40) + "\") the style " + copy.styles[i] +
                   " instead of " + source.styles[i];
    }
    if (nodes >= 0 && copy.generatedNodes != nodes)
        return "the pass made " + std::to_string(nodes) + " nodes, " + path + " holds " +
               std::to_string(copy.generatedNodes);
    return {};
}

// Empty when the property holds for the document C:\IN.RTF, else what broke: the hyperlink
// pass's copy (C:\STAGE.RTF) and the structure pass's copy of that (C:\MARKED.RTF) must each
// read back, the second with a generated marker for every node the structure pass made. Either
// pass may refuse a document it cannot mark soundly.
inline std::string CheckReadBack(RuleContext* context, HotwordDefinition* definitions,
                                 StructureLevel* levels) {
    const Summary source = Summarise(context, "C:\\IN.RTF");
    if (!ApplyHyperlinkRules(context, "C:\\IN.RTF", "C:\\STAGE.RTF", definitions, levels, 1, 0,
                             nullptr, nullptr, nullptr, nullptr))
        return {};
    if (!source.read) return "the hyperlink pass succeeded on a document that does not read";
    std::string breach = CompareCopy(context, source, "C:\\STAGE.RTF", -1);
    if (!breach.empty()) return "after the hyperlink pass, " + breach;
    long nodes = 0;
    if (!ApplyStructureRules(context, "C:\\STAGE.RTF", "C:\\MARKED.RTF", nullptr, nullptr, nullptr,
                             nullptr, levels, 0, 0, 1, 0, CountNode, nullptr, nullptr, nullptr,
                             nullptr, &nodes))
        return {};
    breach = CompareCopy(context, source, "C:\\MARKED.RTF", nodes);
    return breach.empty() ? breach : "after the structure pass, " + breach;
}

}  // namespace qvreadback
