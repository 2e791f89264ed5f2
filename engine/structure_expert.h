// The structure expert: applies the levels of a structure rule file to each paragraph a runner
// hands it, queues START, END and VIEW markers through the writer, and records every node it makes
// in the export list (.qvi), the node log and the link log, each with a callback to the caller.
#pragma once

#include "engine/context/rule_context.h"
#include "engine/paragraph.h"
#include "engine/rule_model.h"
#include "engine/source_document.h"
#include "platform/core/wintypes.h"

constexpr const char* kErrorTooManyLevels = "The structure rules have more than 32 levels.";
constexpr const char* kErrorCantCreateMarkerList = "Couldn't create the marker list.";

constexpr int kNodeIdSize = 256;
constexpr int kNodeHotwordIdSize = 256;
constexpr int kNodePublicNameSize = 1024;
constexpr int kNodeExportNameSize = 1024;

// What the approve callback is shown for one node; zeroed before it is filled, alive only during
// one rule's processing.
struct NodeCandidate {
    LPCSTR levelName;
    char nodeId[kNodeIdSize];              // at most 255 used
    char hotwordId[kNodeHotwordIdSize];    // at most 254 used
    WORD linkKind;                         // 0 flip, 1 jump, 2 popup, 3 floating
    char publicName[kNodePublicNameSize];  // at most 254 used
    char exportName[kNodeExportNameSize];  // at most 1023 used
    WORD view;
    WORD isolated;  // the rule's isolated or view switch
};

// 0 vetoes the node.
using StructureApproveCallback = WORD (*)(Paragraph* paragraph, NodeCandidate* candidate,
                                          LPVOID data);
// 0 stops the pass. They are handed to OpenSourceDocument (as SourceDocumentCallback).
using NodeCallback = WORD (*)(LPCSTR nodeId, LPCSTR publicName, LPVOID data);
using LinkCallback = WORD (*)(WORD linkKind, LPCSTR hotwordId, LPCSTR nodeId, LPVOID data);

// Applies one level to the paragraph of document; writeMarkers is the marker operations' queue
// switch. 1, or 0 when a node or link callback answered 0.
BOOL ApplyStructureLevel(SourceDocument* document, Paragraph* paragraph, StructureLevel* level,
                         WORD writeMarkers, StructureApproveCallback approve, LPVOID data);
// Each level in order with markers written, stopping after the first 0; a null paragraph
// answers 1.
BOOL ApplyStructureLevels(Paragraph* paragraph, StructureLevel* levels,
                          StructureApproveCallback approve, LPVOID data);
// The paragraph n places after the given one, counting only paragraphs without markers, reading
// further paragraphs when the buffer's chain ends; null when there is none. n <= 0: the paragraph.
Paragraph* GetFollowingParagraph(Paragraph* paragraph, int n);

// One line of the export list, node log or link log (each skipped when that file is absent). The
// last two then call the node or link callback when one is set and answer its result (1 when
// none).
BOOL WriteExportEntry(SourceDocument* document, int depth, int level, LPCSTR exportName,
                      LPCSTR nodeId);
BOOL WriteNodeEntry(SourceDocument* document, LPCSTR nodeId, LPCSTR publicName, WORD view,
                    WORD isolated);
BOOL WriteLinkEntry(SourceDocument* document, WORD linkKind, LPCSTR hotwordId, LPCSTR nodeId);

// 0 with kErrorTooManyLevels (code 128) when the levels exceed the export-depth stack, else 1.
BOOL CheckStructureLevelCount(RuleContext* context, StructureLevel* levels);
// For a paragraph whose existing VIEW marker stays: every node the expert has open is taken off,
// newest first; a view node only leaves the open and enclosing names, any other gets a generated
// END marker in front of the paragraph (queued per writeMarkers).
void CloseNodesBeforeView(SourceDocument* document, Paragraph* paragraph, WORD writeMarkers);
// At the end of a document, after the buffer is written out: takes every open node off, newest
// first; with writeMarkers a non-view node gets an END marker paragraph appended to the marked
// copy. 0 when a write failed.
BOOL CloseOpenNodesAtEnd(SourceDocument* document, BOOL writeMarkers);

// Reads a document's existing markers into a file of export-list lines. 1 or 0.
BOOL ListDocumentMarkers(RuleContext* context, LPCSTR sourcePath, LPCSTR outputPath);
