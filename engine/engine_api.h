// The engine's flat call layer for the reader: thin entry points over the source document and
// the paragraph record, with the arguments in the order of the operations they name.
#pragma once

#include "engine/source_document.h"
#include "engine/structure_expert.h"

SourceDocument* ApiOpenSourceDocument(RuleContext* context, LPCSTR sourcePath,
                                      LPCSTR markedCopyPath, LPCSTR exportListPath,
                                      LPCSTR nodeLogPath, LPCSTR linkLogPath,
                                      SourceDocumentCallback nodeCallback,
                                      SourceDocumentCallback linkCallback, LPVOID callbackData);
// Hands out the paragraph following the one it handed out last when that one is already in the
// paragraph buffer (read ahead), otherwise reads the next one. Answers 1, with *paragraph null
// at the end of the document; 0 on failure (the context holds the message), so that a damaged
// file is never taken for its end.
BOOL ApiReadParagraph(SourceDocument* document, Paragraph** paragraph);
BOOL ApiReleaseParagraph(SourceDocument* document, Paragraph* paragraph);
// The paragraph n places after the given one, not counting marker paragraphs (read ahead when
// needed); null when there is none.
Paragraph* ApiGetFollowingParagraph(Paragraph* paragraph, int n);
// Closes with the rest of the source copied; answers 1.
BOOL ApiCloseSourceDocument(SourceDocument* document);

DWORD ApiGetParagraphLength(const Paragraph* paragraph);
LPCSTR ApiGetParagraphText(const Paragraph* paragraph);
const WORD* ApiGetParagraphFormats(const Paragraph* paragraph);
const WORD* ApiGetParagraphPointSizes(const Paragraph* paragraph);
WORD ApiGetParagraphInTable(const Paragraph* paragraph);
WORD ApiGetParagraphCellIndex(const Paragraph* paragraph);
LPCSTR ApiGetParagraphStyle(const Paragraph* paragraph);
WORD ApiGetParagraphAlignment(const Paragraph* paragraph);
LPCSTR ApiGetParagraphDocumentName(const Paragraph* paragraph);
int ApiCountEnclosingNodes(const Paragraph* paragraph);
// Entry n (innermost first); null past the end.
LPCSTR ApiGetEnclosingNode(const Paragraph* paragraph, int n);
// Of the marker at the head of the marker list (the last one found): 0 none, 1 START, 2 END,
// 3 VIEW; its name, null when there is none.
WORD ApiGetParagraphMarkerKind(const Paragraph* paragraph);
LPCSTR ApiGetParagraphMarkerName(const Paragraph* paragraph);

// One line of the document's export list, node log or link log, the last two with the node or
// link callback's answer. A null document does nothing and answers 0.
BOOL ApiWriteExportEntry(SourceDocument* document, int depth, int level, LPCSTR exportName,
                         LPCSTR nodeId);
BOOL ApiWriteNodeEntry(SourceDocument* document, LPCSTR nodeId, LPCSTR publicName, WORD view,
                       WORD isolated);
BOOL ApiWriteLinkEntry(SourceDocument* document, WORD linkKind, LPCSTR hotwordId, LPCSTR nodeId);
