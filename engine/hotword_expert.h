// The hotword expert: applies one hotword definition of a hyperlink rule file to one paragraph and
// queues a generated hotword for every accepted hit, with an id expanded from the definition's id
// template. The runners call it for every definition and paragraph of a document.
#pragma once

#include "engine/context/rule_context.h"
#include "engine/paragraph.h"
#include "engine/rule_model.h"
#include "platform/core/wintypes.h"

constexpr int kHotwordIdSize = 256;  // 255 characters and the NUL

// What the approve callback is shown for one hit; it exists only during the callback.
struct HotwordCandidate {
    char id[kHotwordIdSize];  // the expanded id, cut to 255 characters
    LONG start;               // the hit's start in the paragraph text
    LONG length;
};

// 0 rejects the hit.
using HotwordApproveCallback = WORD (*)(Paragraph* paragraph, HotwordCandidate* candidate,
                                        LPVOID data);

// Applies the definition to the paragraph, whose first visible character is at documentPosition.
// Always answers 1: every outcome is a hotword queued in the paragraph (or none).
BOOL ApplyHotwordDefinition(Paragraph* paragraph, HotwordDefinition* definition,
                            LONG documentPosition, HotwordApproveCallback approve, LPVOID data);
// Applies every definition of the list in order, with the paragraph's document position; a null
// paragraph answers 1.
BOOL ApplyHotwordDefinitions(Paragraph* paragraph, HotwordDefinition* definitions,
                             HotwordApproveCallback approve, LPVOID data);
// 1 when an occurrence of the rule pattern in text overlaps the hit [hitStart, hitStart+hitLength),
// searched within 128 characters either side of the hit (the text read as if it ended there, no
// copy made); captures are appended after captureCount. text holds no NUL before textLength.
BOOL ContextRuleMatches(RuleContext* context, LPCSTR text, LONG textLength, LPCSTR rulePattern,
                        LONG hitStart, LONG hitLength, WORD captureCount);
// Expands the id template and queues a generated hotword over [start, start+length).
void QueueExpandedHotword(Paragraph* paragraph, LONG start, LONG length, LPCSTR idTemplate);
// Clears the last-hit state of every definition (at the start of a pass).
void ResetHotwordProximity(HotwordDefinition* definitions);
