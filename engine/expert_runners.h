// The expert runners: whole-document passes. Each opens a source document with a marked copy,
// walks its paragraphs, lets the experts look at each and queue edits, releases each paragraph to
// the writer, reports progress after every paragraph and closes the document. All answer 1 for
// success and 0 for failure, the reason in the rule context. The source and the marked copy must
// be different files.
#pragma once

#include "engine/context/rule_context.h"
#include "engine/hotword_expert.h"
#include "engine/rule_model.h"
#include "engine/structure_expert.h"
#include "platform/core/wintypes.h"

constexpr const char* kErrorExpertCancelled = "Expert cancelled";

// Called after each paragraph read; 0 stops the pass with "Expert cancelled".
using ProgressCallback = WORD (*)(DWORD inputPosition, DWORD documentSize, LPVOID data);

BOOL ApplyStructureRules(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                         LPCSTR exportListPath, LPCSTR nodeLogPath, LPCSTR linkLogPath,
                         HotwordDefinition* definitions, StructureLevel* levels,
                         WORD removeGeneratedHotwords, WORD removeAuthorHotwords,
                         WORD removeGeneratedMarkers, WORD removeAuthorMarkers,
                         NodeCallback nodeCallback, LinkCallback linkCallback,
                         HotwordApproveCallback hotwordApprove,
                         StructureApproveCallback structureApprove, ProgressCallback progress,
                         LPVOID data);
BOOL ApplyHyperlinkRules(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                         HotwordDefinition* definitions, StructureLevel* levels,
                         WORD removeGeneratedHotwords, WORD removeAuthorHotwords,
                         HotwordApproveCallback hotwordApprove,
                         StructureApproveCallback structureApprove, ProgressCallback progress,
                         LPVOID data);
BOOL RemoveMarkup(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                  WORD removeGeneratedHotwords, WORD removeAuthorHotwords,
                  WORD removeGeneratedMarkers, WORD removeAuthorMarkers, ProgressCallback progress,
                  LPVOID data);
BOOL AdoptGeneratedMarkup(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                          WORD adoptHotwords, WORD adoptMarkers, ProgressCallback progress,
                          LPVOID data);
