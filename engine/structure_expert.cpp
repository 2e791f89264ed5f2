// The structure expert: for each paragraph a runner hands it, tries the rules of each structure
// level in order; the first rule whose patterns match makes a node: it closes the nodes of its
// level and deeper, queues a START or VIEW marker, and records the node in the export list, the
// node log and the link log. Its state (AutoNumber, the open-node stack, the export-depth stack)
// lives in the source document, so it lasts for one document.
#include "engine/structure_expert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/matcher.h"
#include "engine/rule_variables.h"
#include "engine/writer.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"

namespace {

constexpr size_t kNodeIdCut = 254;   // an id that expansion built
constexpr size_t kNodeIdCopy = 255;  // an id copied from the template as it stands
constexpr size_t kHotwordIdLimit = 254;
constexpr size_t kPublicNameLimit = 254;
constexpr size_t kExportNameLimit = 1023;

bool SameName(LPCSTR a, LPCSTR b) {
    return lstrcmpi(a ? a : "", b ? b : "") == 0;
}

bool ListHasName(const StringListNode* list, LPCSTR name) {
    for (; list; list = list->next)
        if (SameName(list->text, name)) return true;
    return false;
}

// Each run of tabs becomes one blank; every other code below 32 is dropped.
std::string Clean(const std::string& text) {
    std::string out;
    bool inTabs = false;
    for (unsigned char c : text) {
        if (c == '\t') {
            if (!inTabs) out += ' ';
            inTabs = true;
            continue;
        }
        inTabs = false;
        if (c >= 32) out += static_cast<char>(c);
    }
    return out;
}

// Expands a template; a text expansion built is cleaned and cut to builtLimit, a template
// without substitutions is taken as it stands, cut to copyLimit. Null without a template: empty.
// No value when memory ran out.
std::optional<std::string> ExpandField(RuleContext* context, LPCSTR templateText, size_t builtLimit,
                                       size_t copyLimit) {
    if (!templateText) return std::string();
    LPSTR expanded = nullptr;
    if (ExpandTemplate(context, templateText, &expanded)) {
        std::string text = Clean(expanded);
        std::free(expanded);
        return text.substr(0, builtLimit);
    }
    if (!expanded) return std::nullopt;
    return std::string(expanded).substr(0, copyLimit);
}

void CopyField(char* field, const std::string& text) {
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
}

// The node filters: the names a rule requires or refuses are the document name in force and the
// open-node names.
bool NameInForce(const SourceDocument* document, LPCSTR name) {
    return SameName(document->documentName.c_str(), name) || ListHasName(document->openNodes, name);
}

bool PassesNodeFilters(const SourceDocument* document, const StructureRule* rule) {
    if (rule->nodeInclusions) {
        bool found = false;
        for (const StringListNode* n = rule->nodeInclusions; n && !found; n = n->next)
            found = NameInForce(document, n->text);
        if (!found) return false;
    }
    for (const StringListNode* n = rule->nodeExclusions; n; n = n->next)
        if (NameInForce(document, n->text)) return false;
    return true;
}

// Whether a context rule matches at the start of the text; the captures it made are kept only
// when keep is set and it matched.
bool MatchesAtStart(RuleContext* context, const Paragraph* paragraph, LPCSTR rule, bool keep) {
    WORD saved = context->captureCount;
    LONG length = 0;
    bool hit = MatchPatternAt(context, paragraph->text.c_str(),
                              static_cast<LONG>(paragraph->length), rule, 0, FALSE, &length) != 0;
    if (!hit || !keep) context->captureCount = saved;
    return hit;
}

bool PassesPattern(RuleContext* context, const Paragraph* paragraph, const RulePattern* pattern) {
    WORD bit = static_cast<WORD>(1u << (paragraph->alignment & 15));
    if (pattern->alignMask && !(pattern->alignMask & bit)) return false;
    if (pattern->notAlignMask & bit) return false;
    if (pattern->styleName && *pattern->styleName &&
        !SameName(pattern->styleName, paragraph->styleName.c_str()))
        return false;
    if (pattern->text && *pattern->text) {
        LONG length = static_cast<LONG>(paragraph->length);
        if (!IsEmptyFormatFilter(pattern->format)) {
            length = FormatRunEnd(paragraph, 0, &pattern->format);
            if (length <= 0) return false;
        }
        LONG matched = 0;
        if (!MatchPatternAt(context, paragraph->text.c_str(), length, pattern->text, 0, FALSE,
                            &matched))
            return false;
    }
    if (pattern->inclusionRules) {
        bool found = false;
        for (const StringListNode* r = pattern->inclusionRules; r && !found; r = r->next)
            found = MatchesAtStart(context, paragraph, r->text, true);
        if (!found) return false;
    }
    for (const StringListNode* r = pattern->exclusionRules; r; r = r->next)
        if (MatchesAtStart(context, paragraph, r->text, false)) return false;
    for (const StringListNode* r = pattern->nearExclusionRules; r; r = r->next) {
        WORD saved = context->captureCount;
        LONG position = 0, length = 0;
        bool hit = FindPattern(context, paragraph->text.c_str(), r->text, 0, FALSE, FALSE, FALSE,
                               &position, &length) != 0;
        context->captureCount = saved;
        if (hit) return false;
    }
    return true;
}

bool PassesPatternChain(RuleContext* context, Paragraph* paragraph, const StructureRule* rule) {
    ResetCaptures(context);
    int i = 0;
    for (const RulePattern* pattern = rule->patterns; pattern; pattern = pattern->next, ++i) {
        Paragraph* target = GetFollowingParagraph(paragraph, i);
        if (!target || !PassesPattern(context, target, pattern)) return false;
    }
    return true;
}

bool IsOpen(const SourceDocument* document, const std::string& name) {
    for (const OpenNodeEntry& entry : document->nodeStack)
        if (SameName(entry.name.c_str(), name.c_str())) return true;
    return false;
}

// Takes the newest open node off the stack and closes it in front of the paragraph.
void CloseNewestNode(SourceDocument* document, Paragraph* paragraph, WORD writeMarkers) {
    OpenNodeEntry entry = std::move(document->nodeStack.back());
    document->nodeStack.pop_back();
    if (entry.view)
        RemoveEnclosingNode(paragraph, entry.name.c_str());
    else
        AddEndMarker(paragraph, entry.name.c_str(), 0, writeMarkers);
}

// The quoted form of a log text: codes below 32 dropped, double quotes doubled.
std::string Quoted(LPCSTR text) {
    std::string out = "\"";
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c;
         ++c) {
        if (*c < 32) continue;
        if (*c == '"') out += '"';
        out += static_cast<char>(*c);
    }
    return out + "\"";
}

bool WriteLine(FILE* file, const std::string& line) {
    return std::fwrite(line.data(), 1, line.size(), file) == line.size();
}

}  // namespace

Paragraph* GetFollowingParagraph(Paragraph* paragraph, int n) {
    while (paragraph && n > 0) {
        Paragraph* next = paragraph->next;
        if (!next) {
            // The chain ends at the buffer's tail: read on, which appends to the buffer, where
            // the runners and ApiReadParagraph find it as the successor.
            if (!paragraph->document || !ReadParagraph(paragraph->document, &next)) return nullptr;
        }
        paragraph = next;
        if (paragraph && paragraph->markers.empty()) --n;
    }
    return paragraph;
}

BOOL ApplyStructureLevel(SourceDocument* document, Paragraph* paragraph, StructureLevel* level,
                         WORD writeMarkers, StructureApproveCallback approve, LPVOID data) {
    if (!document || !paragraph || !level) return 1;
    RuleContext* context = document->context;
    const WORD levelNumber = level->levelNumber;
    for (StructureRule* rule = level->rules; rule; rule = rule->next) {
        if (!PassesNodeFilters(document, rule) || !PassesPatternChain(context, paragraph, rule))
            continue;

        ++document->autoNumber;
        SetContextVariable(context, "AutoNumber", std::to_string(document->autoNumber).c_str());

        std::optional<std::string> nodeId =
            ExpandField(context, rule->nodeIdTemplate, kNodeIdCut, kNodeIdCopy);
        if (!nodeId || IsOpen(document, *nodeId)) continue;

        NodeCandidate candidate;
        std::memset(&candidate, 0, sizeof candidate);
        candidate.levelName = level->name;
        CopyField(candidate.nodeId, *nodeId);
        // Variables take their expansion as it is: only ids and names are cleaned.
        for (RuleVariable* v = rule->variables; v; v = v->next) {
            if (!v->name) continue;
            LPSTR value = nullptr;
            BOOL made = ExpandTemplate(context, v->value ? v->value : "", &value);
            SetContextVariable(context, v->name, value ? value : "");
            if (made) std::free(value);
        }
        std::optional<std::string> hotwordId =
            ExpandField(context, rule->hotwordIdTemplate, kHotwordIdLimit, kHotwordIdLimit);
        std::optional<std::string> exportName =
            ExpandField(context, rule->exportNameTemplate, kExportNameLimit, kExportNameLimit);
        std::optional<std::string> publicName =
            ExpandField(context, rule->publicNameTemplate, kPublicNameLimit, kPublicNameLimit);
        if (!hotwordId || !exportName || !publicName) continue;
        CopyField(candidate.hotwordId, *hotwordId);
        CopyField(candidate.exportName, *exportName);
        CopyField(candidate.publicName, *publicName);
        candidate.linkKind = rule->linkKind;
        candidate.view = rule->view;
        candidate.isolated = (rule->isolated || rule->view) ? 1 : 0;

        if (approve && !approve(paragraph, &candidate, data)) continue;
        // The callback may have changed the texts; keep them terminated within their fields.
        candidate.nodeId[kNodeIdSize - 1] = 0;
        candidate.hotwordId[kNodeHotwordIdSize - 1] = 0;
        candidate.publicName[kNodePublicNameSize - 1] = 0;
        candidate.exportName[kNodeExportNameSize - 1] = 0;
        if (ListHasName(paragraph->enclosingNodes, candidate.nodeId)) continue;

        // The rule fires: no further rule of this level is tried.
        while (!document->nodeStack.empty() && document->nodeStack.back().level >= levelNumber)
            CloseNewestNode(document, paragraph, writeMarkers);
        if (!candidate.nodeId[0]) return 1;
        if (candidate.view) {
            while (!document->nodeStack.empty()) CloseNewestNode(document, paragraph, writeMarkers);
            if (!AddViewMarker(paragraph, candidate.nodeId, 0, writeMarkers)) return 1;
        } else if (!AddStartMarker(paragraph, candidate.nodeId, 0, writeMarkers)) {
            return 1;
        }

        BOOL result = 1;
        if (candidate.exportName[0]) {
            int depth = 0;
            while (depth < document->exportDepthCount &&
                   document->exportDepths[depth] < levelNumber)
                ++depth;
            if (depth >= kMaxExportDepth) depth = kMaxExportDepth - 1;
            document->exportDepths[depth] = levelNumber;
            document->exportDepthCount = static_cast<WORD>(depth + 1);
            WriteExportEntry(document, depth, levelNumber, candidate.exportName, candidate.nodeId);
        }
        if (candidate.publicName[0] && result)
            result = WriteNodeEntry(document, candidate.nodeId, candidate.publicName,
                                    candidate.view, candidate.isolated);
        if (candidate.hotwordId[0] && result)
            result =
                WriteLinkEntry(document, candidate.linkKind, candidate.hotwordId, candidate.nodeId);
        document->nodeStack.push_back(OpenNodeEntry{levelNumber, candidate.nodeId, candidate.view});
        return result;
    }
    return 1;
}

BOOL ApplyStructureLevels(Paragraph* paragraph, StructureLevel* levels,
                          StructureApproveCallback approve, LPVOID data) {
    if (!paragraph) return 1;
    for (StructureLevel* level = levels; level; level = level->next)
        if (!ApplyStructureLevel(paragraph->document, paragraph, level, 1, approve, data)) return 0;
    return 1;
}

BOOL CheckStructureLevelCount(RuleContext* context, StructureLevel* levels) {
    if (CountLevels(levels) <= kMaxExportDepth) return 1;
    if (context) SetRuleError(context, kRuleErrorCode, kErrorTooManyLevels);
    return 0;
}

void CloseNodesBeforeView(SourceDocument* document, Paragraph* paragraph, WORD writeMarkers) {
    if (!document || !paragraph) return;
    while (!document->nodeStack.empty()) CloseNewestNode(document, paragraph, writeMarkers);
}

BOOL CloseOpenNodesAtEnd(SourceDocument* document, BOOL writeMarkers) {
    if (!document) return 1;
    BOOL ok = 1;
    while (!document->nodeStack.empty()) {
        OpenNodeEntry entry = std::move(document->nodeStack.back());
        document->nodeStack.pop_back();
        if (writeMarkers && !entry.view && !WriteEndMarkerParagraph(document, entry.name.c_str()))
            ok = 0;
    }
    return ok;
}

BOOL WriteExportEntry(SourceDocument* document, int depth, int level, LPCSTR exportName,
                      LPCSTR nodeId) {
    if (!document || !document->exportList) return 1;
    // A template copied as it stands is not cleaned: no tab or line break may split a field.
    std::string line = std::to_string(depth) + "\t" + std::to_string(level) + "\t" +
                       Clean(exportName ? exportName : "") + "\t" + Clean(nodeId ? nodeId : "") +
                       "\r\n";
    return WriteLine(document->exportList, line) ? 1 : 0;
}

BOOL WriteNodeEntry(SourceDocument* document, LPCSTR nodeId, LPCSTR publicName, WORD view,
                    WORD isolated) {
    if (!document) return 1;
    if (document->nodeLog) {
        LPCSTR kind = view ? ",view" : isolated ? ",yes" : ",no";
        WriteLine(document->nodeLog, Quoted(nodeId) + "," + Quoted(publicName) + kind + "\r\n");
    }
    if (!document->nodeCallback) return 1;
    auto callback = reinterpret_cast<NodeCallback>(document->nodeCallback);
    return callback(nodeId, publicName, document->callbackData) ? 1 : 0;
}

BOOL WriteLinkEntry(SourceDocument* document, WORD linkKind, LPCSTR hotwordId, LPCSTR nodeId) {
    if (!document) return 1;
    if (document->linkLog) {
        LPCSTR kind = linkKind == kLinkJump       ? "link jump "
                      : linkKind == kLinkPopup    ? "link popup "
                      : linkKind == kLinkFloating ? "link floating "
                                                  : "link flip ";
        WriteLine(document->linkLog, kind + Quoted(hotwordId) + " to " + Quoted(nodeId) + ".\r\n");
    }
    if (!document->linkCallback) return 1;
    auto callback = reinterpret_cast<LinkCallback>(document->linkCallback);
    return callback(linkKind, hotwordId, nodeId, document->callbackData) ? 1 : 0;
}

BOOL ListDocumentMarkers(RuleContext* context, LPCSTR sourcePath, LPCSTR outputPath) {
    SourceDocument* document = OpenSourceDocument(context, sourcePath, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr);
    if (!document) return 0;
    FILE* output = outputPath && *outputPath ? crt::fopen(outputPath, "w") : nullptr;
    if (!output) {
        SetRuleError(context, kRuleErrorCode, kErrorCantCreateMarkerList);
        CloseSourceDocument(document, FALSE);
        return 0;
    }
    BOOL ok = 1;
    int depth = 0;
    Paragraph* paragraph = nullptr;
    while (ok && (ok = ReadParagraph(document, &paragraph)) && paragraph) {
        // The marker list holds the last one found first.
        for (auto m = paragraph->markers.rbegin(); m != paragraph->markers.rend() && ok; ++m) {
            if (m->end) {
                // A stray END is not allowed to take the depth below the outermost level.
                if (depth > 0) --depth;
                continue;
            }
            if (m->view) depth = 0;
            std::string name = Clean(m->name);
            std::string line = std::to_string(depth) + "\t" + std::to_string(depth) + "\t" + name +
                               "\t" + name + "\r\n";
            if (!WriteLine(output, line)) {
                SetRuleError(context, kRuleErrorCode, kErrorCantCreateMarkerList);
                ok = 0;
            }
            ++depth;
        }
        if (!ReleaseParagraph(document, paragraph)) ok = 0;
    }
    if (crt::fclose(output) != 0 && ok) {
        SetRuleError(context, kRuleErrorCode, kErrorCantCreateMarkerList);
        ok = 0;
    }
    CloseSourceDocument(document, FALSE);
    return ok;
}
