// The expert runners. Every pass shares one frame: open the document, then for each paragraph do
// the pass's work, release it, go on with its successor (read ahead by the experts, or read now)
// and report progress; at the end write out what is buffered, let the pass finish and close. A
// failure or a cancel stops at once: the source is only ever read, and the marked copy, left
// incomplete without the rest of the source, is the caller's to delete.
#include "engine/expert_runners.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/definition_index.h"
#include "engine/rule_variables.h"
#include "engine/writer.h"

namespace {

// Existing hotwords of the kinds whose switch is on are cut from the copy.
void MarkHotwordsForRemoval(Paragraph* paragraph, WORD generated, WORD author) {
    for (Hotword& hotword : paragraph->hotwords)
        if (hotword.generated ? generated : author) hotword.removal = 1;
}

// Existing markers of the kinds whose switch is on are cut from the copy.
void RemoveMarkers(Paragraph* paragraph, WORD generated, WORD author) {
    for (Marker& marker : paragraph->markers)
        if (marker.generated ? generated : author) DeleteMarker(paragraph, &marker);
}

bool HasStayingView(const Paragraph* paragraph) {
    for (const Marker& marker : paragraph->markers)
        if (marker.view && !marker.removal) return true;
    return false;
}

// The common frame over an opened document (null: its opening failed, the reason is in the
// context). work(paragraph) and finish() answer 1 to go on.
template <typename Work, typename Finish>
BOOL RunPass(RuleContext* context, SourceDocument* document, Work work, Finish finish,
             ProgressCallback progress, LPVOID data) {
    if (!document) return 0;
    Paragraph* paragraph = nullptr;
    BOOL ok = ReadParagraph(document, &paragraph);
    while (ok && paragraph) {
        if (!work(paragraph)) {
            ok = 0;
            break;
        }
        // Released paragraphs may be freed at once: take the successor first.
        Paragraph* next = paragraph->next;
        if (!ReleaseParagraph(document, paragraph)) {
            ok = 0;
            break;
        }
        paragraph = next;
        if (!paragraph && !ReadParagraph(document, &paragraph)) {
            ok = 0;
            break;
        }
        if (paragraph && progress &&
            !progress(static_cast<DWORD>(paragraph->inputPosition),
                      static_cast<DWORD>(document->documentSize), data)) {
            SetRuleError(context, kRuleErrorCode, kErrorExpertCancelled);
            ok = 0;
        }
    }
    if (ok) ok = FlushFirstParagraph(document) && finish(document);
    BOOL closed = CloseSourceDocument(document, ok);
    return ok && closed ? 1 : 0;
}

BOOL NothingToFinish(SourceDocument*) {
    return 1;
}

// Applies every level with the given marker switch; 0 when the structure expert stops the pass.
BOOL ApplyLevels(SourceDocument* document, Paragraph* paragraph, StructureLevel* levels,
                 WORD writeMarkers, StructureApproveCallback approve, LPVOID data) {
    for (StructureLevel* level = levels; level; level = level->next)
        if (!ApplyStructureLevel(document, paragraph, level, writeMarkers, approve, data)) return 0;
    return 1;
}

// Applies, in list order, the definitions that may hit the paragraph (the others would leave
// nothing).
void ApplyDefinitions(Paragraph* paragraph, DefinitionIndex& index, HotwordApproveCallback approve,
                      LPVOID data) {
    for (HotwordDefinition* definition : index.Candidates(*paragraph))
        ApplyHotwordDefinition(paragraph, definition, paragraph->documentPosition, approve, data);
}

// What every rule pass starts from: a level count the expert can hold, no rule variables left
// from an earlier document and no proximity carried over from it.
BOOL StartRulePass(RuleContext* context, HotwordDefinition* definitions, StructureLevel* levels) {
    if (!CheckStructureLevelCount(context, levels)) return 0;
    ClearRuleVariables(context);
    if (definitions) ResetHotwordProximity(definitions);
    return 1;
}

}  // namespace

BOOL ApplyStructureRules(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                         LPCSTR exportListPath, LPCSTR nodeLogPath, LPCSTR linkLogPath,
                         HotwordDefinition* definitions, StructureLevel* levels,
                         WORD removeGeneratedHotwords, WORD removeAuthorHotwords,
                         WORD removeGeneratedMarkers, WORD removeAuthorMarkers,
                         NodeCallback nodeCallback, LinkCallback linkCallback,
                         HotwordApproveCallback hotwordApprove,
                         StructureApproveCallback structureApprove, ProgressCallback progress,
                         LPVOID data) {
    if (!StartRulePass(context, definitions, levels)) return 0;
    SourceDocument* document =
        OpenSourceDocument(context, sourcePath, markedCopyPath, exportListPath, nodeLogPath,
                           linkLogPath, reinterpret_cast<SourceDocumentCallback>(nodeCallback),
                           reinterpret_cast<SourceDocumentCallback>(linkCallback), data);
    DefinitionIndex index(definitions);
    auto work = [&](Paragraph* paragraph) -> BOOL {
        MarkHotwordsForRemoval(paragraph, removeGeneratedHotwords, removeAuthorHotwords);
        RemoveMarkers(paragraph, removeGeneratedMarkers, removeAuthorMarkers);
        if (HasStayingView(paragraph)) CloseNodesBeforeView(document, paragraph, 1);
        if (!ApplyLevels(document, paragraph, levels, 1, structureApprove, data)) return 0;
        ApplyDefinitions(paragraph, index, hotwordApprove, data);
        return 1;
    };
    auto finish = [](SourceDocument* d) { return CloseOpenNodesAtEnd(d, TRUE); };
    return RunPass(context, document, work, finish, progress, data);
}

BOOL ApplyHyperlinkRules(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                         HotwordDefinition* definitions, StructureLevel* levels,
                         WORD removeGeneratedHotwords, WORD removeAuthorHotwords,
                         HotwordApproveCallback hotwordApprove,
                         StructureApproveCallback structureApprove, ProgressCallback progress,
                         LPVOID data) {
    if (!StartRulePass(context, definitions, levels)) return 0;
    SourceDocument* document = OpenSourceDocument(context, sourcePath, markedCopyPath, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
    // The levels run without markers, only so that hotword rules see the nodes a paragraph
    // belongs to.
    DefinitionIndex index(definitions);
    auto work = [&](Paragraph* paragraph) -> BOOL {
        MarkHotwordsForRemoval(paragraph, removeGeneratedHotwords, removeAuthorHotwords);
        if (HasStayingView(paragraph)) CloseNodesBeforeView(document, paragraph, 0);
        if (!ApplyLevels(document, paragraph, levels, 0, structureApprove, data)) return 0;
        ApplyDefinitions(paragraph, index, hotwordApprove, data);
        return 1;
    };
    auto finish = [](SourceDocument* d) { return CloseOpenNodesAtEnd(d, FALSE); };
    return RunPass(context, document, work, finish, progress, data);
}

BOOL RemoveMarkup(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                  WORD removeGeneratedHotwords, WORD removeAuthorHotwords,
                  WORD removeGeneratedMarkers, WORD removeAuthorMarkers, ProgressCallback progress,
                  LPVOID data) {
    SourceDocument* document = OpenSourceDocument(context, sourcePath, markedCopyPath, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
    auto work = [&](Paragraph* paragraph) -> BOOL {
        MarkHotwordsForRemoval(paragraph, removeGeneratedHotwords, removeAuthorHotwords);
        RemoveMarkers(paragraph, removeGeneratedMarkers, removeAuthorMarkers);
        return 1;
    };
    return RunPass(context, document, work, NothingToFinish, progress, data);
}

BOOL AdoptGeneratedMarkup(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                          WORD adoptHotwords, WORD adoptMarkers, ProgressCallback progress,
                          LPVOID data) {
    SourceDocument* document = OpenSourceDocument(context, sourcePath, markedCopyPath, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
    auto work = [&](Paragraph* paragraph) -> BOOL {
        if (adoptHotwords) {
            // All generated hotwords go first, so that none of them keeps out its own
            // replacement or a neighbour's.
            std::vector<const Hotword*> adopted;
            for (Hotword& hotword : paragraph->hotwords) {
                if (!hotword.generated) continue;
                hotword.removal = 1;
                adopted.push_back(&hotword);
            }
            for (const Hotword* hotword : adopted)
                AddHotword(paragraph, hotword->start, hotword->length, hotword->id.c_str(), 1, 0);
        }
        if (adoptMarkers) {
            std::vector<std::pair<const Marker*, WORD>> adopted;
            // The list holds the last marker found first: queue them again in document order.
            for (auto marker = paragraph->markers.rbegin(); marker != paragraph->markers.rend();
                 ++marker) {
                if (!marker->generated) continue;
                DeleteMarker(paragraph, &*marker);
                WORD kind = marker->view ? kMarkerView : marker->end ? kMarkerEnd : kMarkerStart;
                adopted.emplace_back(&*marker, kind);
            }
            for (const auto& [marker, kind] : adopted) {
                LPCSTR name = marker->name.c_str();
                if (kind == kMarkerView)
                    AddViewMarker(paragraph, name, 1, 1);
                else if (kind == kMarkerEnd)
                    AddEndMarker(paragraph, name, 1, 1);
                else
                    AddStartMarker(paragraph, name, 1, 1);
            }
        }
        return 1;
    };
    return RunPass(context, document, work, NothingToFinish, progress, data);
}
