// The hotword expert: one hotword definition against one paragraph. Paragraph filters (alignment,
// style, node) decide whether the definition applies at all; then every hit of the search pattern
// is checked against the proximity rule and the context rules, its id is expanded from the
// template with the captures and variables of the document's rule context, and the hit is queued
// on the paragraph for the marked-document writer. A hit too near the definition's last accepted
// hit is queued as a suppressed entry: it writes no tag but keeps shorter hotwords out.
#include "engine/hotword_expert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/matcher.h"
#include "engine/rule_variables.h"
#include "engine/source_document.h"
#include "engine/writer.h"

namespace {

constexpr LONG kContextWindow = 128;

bool ListHolds(const StringListNode* list, LPCSTR name) {
    for (; list; list = list->next)
        if (SameNameAscii(list->text, name)) return true;
    return false;
}

// The document name in force and the open-node names: the document's while it is being read,
// else those the paragraph was built with.
struct NodeNames {
    LPCSTR documentName;
    const StringListNode* openNodes;
};

NodeNames NodeNamesOf(const Paragraph* paragraph) {
    if (const SourceDocument* d = paragraph->document)
        return {d->documentName.c_str(), d->openNodes};
    return {paragraph->documentName.c_str(), paragraph->enclosingNodes};
}

bool AnyNameIsNode(const StringListNode* names, const NodeNames& nodes) {
    for (; names; names = names->next)
        if (SameNameAscii(names->text, nodes.documentName) ||
            ListHolds(nodes.openNodes, names->text))
            return true;
    return false;
}

bool PassesParagraphFilters(const Paragraph* paragraph, const HotwordDefinition* definition) {
    DWORD bit = paragraph->alignment < 16 ? DWORD(1) << paragraph->alignment : 0;
    if (definition->alignMask != 0 && (definition->alignMask & bit) == 0) return false;
    if ((definition->notAlignMask & bit) != 0) return false;
    LPCSTR style = paragraph->styleName.c_str();
    if (definition->styleInclusions && !ListHolds(definition->styleInclusions, style)) return false;
    if (ListHolds(definition->styleExclusions, style)) return false;
    NodeNames nodes = NodeNamesOf(paragraph);
    if (definition->nodeInclusions && !AnyNameIsNode(definition->nodeInclusions, nodes))
        return false;
    if (AnyNameIsNode(definition->nodeExclusions, nodes)) return false;
    return true;
}

// The identity of the paragraph's document: the serial number of its input stream.
DWORD DocumentIdentity(const Paragraph* paragraph) {
    const SourceDocument* d = paragraph->document;
    return d && d->input ? d->input->serial : 0;
}

// Expands a template into an owned string; empty for no template.
std::string Expanded(RuleContext* context, LPCSTR templateText) {
    if (!templateText) return {};
    LPSTR out = nullptr;
    BOOL made = ExpandTemplate(context, templateText, &out);
    std::string result = out ? out : "";
    if (made) std::free(out);
    return result;
}

// 1 when one rule of the list matches the hit; *captureCount becomes the count after the first
// that matched. The rules see the text up to textEnd, its first NUL.
bool AnyContextRuleMatches(RuleContext* context, const Paragraph* paragraph, LONG textEnd,
                           const StringListNode* rules, LONG hitStart, LONG hitLength,
                           WORD* captureCount) {
    for (; rules; rules = rules->next) {
        if (!rules->text) continue;
        if (ContextRuleMatches(context, paragraph->text.c_str(), textEnd, rules->text, hitStart,
                               hitLength, *captureCount)) {
            if (context) *captureCount = context->captureCount;
            return true;
        }
    }
    return false;
}

// 1 when one rule of the list occurs anywhere in the text. What it finds does not depend on the
// hit, and its captures are dropped, so a paragraph's definition asks it once.
bool AnyRuleInText(RuleContext* context, const Paragraph* paragraph, const StringListNode* rules,
                   WORD captureCount) {
    for (; rules; rules = rules->next) {
        if (!rules->text) continue;
        LONG position = 0, length = 0;
        BOOL found = context ? FindPatternWithCaptures(context, captureCount,
                                                       paragraph->text.c_str(), rules->text, 0,
                                                       FALSE, FALSE, FALSE, &position, &length)
                             : FindPattern(nullptr, paragraph->text.c_str(), rules->text, 0, FALSE,
                                           FALSE, FALSE, &position, &length);
        if (found) return true;
    }
    return false;
}

}  // namespace

BOOL ContextRuleMatches(RuleContext* context, LPCSTR text, LONG textLength, LPCSTR rulePattern,
                        LONG hitStart, LONG hitLength, WORD captureCount) {
    if (!text || !rulePattern || textLength < 0) return 0;
    LONG hitEnd = hitStart + hitLength;
    LONG windowStart = hitStart > kContextWindow ? hitStart - kContextWindow : 0;
    LONG windowEnd = textLength > hitEnd + kContextWindow ? hitEnd + kContextWindow : textLength;
    // The search sees the text as if it ended at the window's end, without a copy; its captures
    // point into the caller's text. Occurrences come in order of their starts, so none after one
    // that starts past the hit can overlap it.
    WORD base = std::min<WORD>(captureCount, kRuleCaptureSlots);
    BOOL matched = 0;
    for (LONG from = windowStart; from <= windowEnd;) {
        LONG position = 0, length = 0;
        if (!FindPatternInWindow(context, base, text, windowEnd, rulePattern, from, &position,
                                 &length) ||
            position >= hitEnd)
            break;
        if (position + length > hitStart) {
            matched = 1;
            break;
        }
        from = position + 1;
    }
    if (context && !matched) context->captureCount = base;
    return matched;
}

BOOL ApplyHotwordDefinition(Paragraph* paragraph, HotwordDefinition* definition,
                            LONG documentPosition, HotwordApproveCallback approve, LPVOID data) {
    if (!paragraph || !definition || !definition->searchPattern) return 1;
    RuleContext* context = paragraph->document ? paragraph->document->context : nullptr;
    if (context) context->captureCount = 0;
    if (!PassesParagraphFilters(paragraph, definition)) return 1;

    const LONG textLength = LONG(paragraph->length);
    // The context rules search the text as a C string: up to its first NUL.
    const LONG ruleTextEnd = LONG(std::strlen(paragraph->text.c_str()));
    std::optional<bool> nearExcluded;
    FormatRunMemo run;
    const DWORD document = DocumentIdentity(paragraph);
    LONG from = 0;
    LONG hitStart = 0, hitLength = 0;
    while (from <= textLength &&
           FindPatternInFormat(paragraph, definition->searchPattern, from, definition->matchWhole,
                               definition->markWhole, definition->matchCase, &hitStart, &hitLength,
                               &definition->format, &run)) {
        from = SearchResumePosition(from, hitStart, hitLength);
        // A hit that took the paragraph mark ends at the text's end.
        hitLength = std::min(hitLength, textLength - hitStart);
        WORD captures = context ? context->captureCount : 0;
        const DWORD hitPosition = DWORD(documentPosition + hitStart);

        bool tooNear =
            definition->lastHitPosition != 0 && definition->lastHitDocument == document &&
            static_cast<long long>(definition->lastHitPosition) + definition->proximity >=
                static_cast<long long>(hitPosition);
        if (definition->inclusionRules &&
            !AnyContextRuleMatches(context, paragraph, ruleTextEnd, definition->inclusionRules,
                                   hitStart, hitLength, &captures))
            continue;
        WORD afterExclusion = captures;
        if (AnyContextRuleMatches(context, paragraph, ruleTextEnd, definition->exclusionRules,
                                  hitStart, hitLength, &afterExclusion))
            continue;
        if (!nearExcluded)
            nearExcluded =
                AnyRuleInText(context, paragraph, definition->nearExclusionRules, captures);
        if (*nearExcluded) continue;
        if (context) context->captureCount = captures;

        std::string id = definition->idTemplate && *definition->idTemplate
                             ? Expanded(context, definition->idTemplate)
                             : std::string();
        if (!id.empty()) {
            HotwordCandidate candidate{};
            size_t idLength = std::min<size_t>(id.size(), kHotwordIdSize - 1);
            std::memcpy(candidate.id, id.data(), idLength);
            candidate.start = hitStart;
            candidate.length = hitLength;
            if (approve && approve(paragraph, &candidate, data) == 0) continue;
            candidate.id[kHotwordIdSize - 1] = 0;
            LONG start = hitStart, length = hitLength;
            if (start < paragraph->listTextEnd) {
                length -= paragraph->listTextEnd - start;
                start = paragraph->listTextEnd;
            }
            AddHotword(paragraph, start, length, candidate.id, 0, tooNear ? 1 : 0);
        }
        if (tooNear) continue;
        definition->lastHitPosition = hitPosition;
        definition->lastHitDocument = document;
        for (const RuleVariable* v = definition->variables; v; v = v->next)
            if (v->name) SetContextVariable(context, v->name, Expanded(context, v->value).c_str());
    }
    return 1;
}

BOOL ApplyHotwordDefinitions(Paragraph* paragraph, HotwordDefinition* definitions,
                             HotwordApproveCallback approve, LPVOID data) {
    if (!paragraph) return 1;
    for (HotwordDefinition* d = definitions; d; d = d->next)
        if (!ApplyHotwordDefinition(paragraph, d, paragraph->documentPosition, approve, data))
            return 0;
    return 1;
}

void QueueExpandedHotword(Paragraph* paragraph, LONG start, LONG length, LPCSTR idTemplate) {
    if (!paragraph || !idTemplate) return;
    RuleContext* context = paragraph->document ? paragraph->document->context : nullptr;
    std::string id = Expanded(context, idTemplate);
    if (id.size() > size_t(kHotwordIdSize - 1)) id.resize(kHotwordIdSize - 1);
    if (!id.empty()) AddHotword(paragraph, start, length, id.c_str(), 0, 0);
}

void ResetHotwordProximity(HotwordDefinition* definitions) {
    for (HotwordDefinition* d = definitions; d; d = d->next) {
        d->lastHitPosition = 0;
        d->lastHitDocument = 0;
    }
}
