// The flat call layer over the reader: each entry point does what the operation it names does.
#include "engine/engine_api.h"

SourceDocument* ApiOpenSourceDocument(RuleContext* context, LPCSTR sourcePath,
                                      LPCSTR markedCopyPath, LPCSTR exportListPath,
                                      LPCSTR nodeLogPath, LPCSTR linkLogPath,
                                      SourceDocumentCallback nodeCallback,
                                      SourceDocumentCallback linkCallback, LPVOID callbackData) {
    return OpenSourceDocument(context, sourcePath, markedCopyPath, exportListPath, nodeLogPath,
                              linkLogPath, nodeCallback, linkCallback, callbackData);
}

// Three sources are tried in order: the live successor of the paragraph handed out last, the
// remembered successor, then a fresh read. The caller's pointer is cleared first, so a failed read
// cannot leave an old paragraph in it.
BOOL ApiReadParagraph(SourceDocument* document, Paragraph** paragraph) {
    *paragraph = nullptr;
    // Taking a buffered paragraph cannot fail; only the read below can turn this to 0.
    BOOL ok = 1;
    if (document->lastHandedOut && document->lastHandedOut->next) {
        *paragraph = document->lastHandedOut->next;
    } else if (document->nextToHandOut) {
        // The paragraph handed out last is gone; its successor was read ahead.
        *paragraph = document->nextToHandOut;
    } else {
        ok = ReadParagraph(document, paragraph);
    }
    // Cleared whichever branch ran: a leftover entry would be handed out a second time once the
    // last paragraph has no successor.
    document->nextToHandOut = nullptr;
    // Null after the end or a failure, so the next call falls through to ReadParagraph again.
    document->lastHandedOut = *paragraph;
    return ok;
}

BOOL ApiReleaseParagraph(SourceDocument* document, Paragraph* paragraph) {
    return ReleaseParagraph(document, paragraph);
}

Paragraph* ApiGetFollowingParagraph(Paragraph* paragraph, int n) {
    return GetFollowingParagraph(paragraph, n);
}

BOOL ApiCloseSourceDocument(SourceDocument* document) {
    // TRUE asks for the rest of the source to be copied; RunPass passes its own result here
    // instead, so a failed pass leaves its copy incomplete.
    CloseSourceDocument(document, TRUE);
    return 1;
}

DWORD ApiGetParagraphLength(const Paragraph* paragraph) {
    return paragraph->length;
}
// Points into the paragraph's own string, so it lasts no longer than the paragraph. The text may
// hold a NUL: take its extent from ApiGetParagraphLength, not from strlen.
LPCSTR ApiGetParagraphText(const Paragraph* paragraph) {
    return paragraph->text.c_str();
}
const WORD* ApiGetParagraphFormats(const Paragraph* paragraph) {
    return paragraph->formats.data();
}
const WORD* ApiGetParagraphPointSizes(const Paragraph* paragraph) {
    return paragraph->pointSizes.data();
}
WORD ApiGetParagraphInTable(const Paragraph* paragraph) {
    return paragraph->inTable;
}
WORD ApiGetParagraphCellIndex(const Paragraph* paragraph) {
    return paragraph->cellIndex;
}
LPCSTR ApiGetParagraphStyle(const Paragraph* paragraph) {
    return paragraph->styleName.c_str();
}
// The hotword filters use this number as a bit position: alignment 2 tests mask bit 4, and 16 or
// more matches no bit.
WORD ApiGetParagraphAlignment(const Paragraph* paragraph) {
    return paragraph->alignment;
}
LPCSTR ApiGetParagraphDocumentName(const Paragraph* paragraph) {
    return paragraph->documentName.c_str();
}
int ApiCountEnclosingNodes(const Paragraph* paragraph) {
    return CountStringList(paragraph->enclosingNodes);
}
LPCSTR ApiGetEnclosingNode(const Paragraph* paragraph, int n) {
    return GetStringListItem(paragraph->enclosingNodes, n);
}
WORD ApiGetParagraphMarkerKind(const Paragraph* paragraph) {
    if (paragraph->markers.empty()) return 0;
    const Marker& m = paragraph->markers.front();
    // VIEW is tested before END, so a marker with both flags set gives 3.
    return m.view ? 3 : m.end ? 2 : 1;
}
LPCSTR ApiGetParagraphMarkerName(const Paragraph* paragraph) {
    return paragraph->markers.empty() ? nullptr : paragraph->markers.front().name.c_str();
}

BOOL ApiWriteExportEntry(SourceDocument* document, int depth, int level, LPCSTR exportName,
                         LPCSTR nodeId) {
    return document ? WriteExportEntry(document, depth, level, exportName, nodeId) : 0;
}
BOOL ApiWriteNodeEntry(SourceDocument* document, LPCSTR nodeId, LPCSTR publicName, WORD view,
                       WORD isolated) {
    return document ? WriteNodeEntry(document, nodeId, publicName, view, isolated) : 0;
}
// Only the document is tested for null; both strings go on as given.
BOOL ApiWriteLinkEntry(SourceDocument* document, WORD linkKind, LPCSTR hotwordId, LPCSTR nodeId) {
    return document ? WriteLinkEntry(document, linkKind, hotwordId, nodeId) : 0;
}
