// The life of a source document after opening: releasing paragraphs (released ones at the head
// of the paragraph buffer are copied into the marked copy and freed) and closing. The marked copy
// is the source byte for byte up to the released paragraphs; the flush reaches the bytes behind
// the reader through the input stream's look-behind slot, so neither side rereads the file.
#include "engine/source_document.h"

#include "platform/kernel/crt.h"

namespace {

// Copies the source from the copied-up-to position to end into the marked copy and returns the
// input to the reader's position.
bool CopySource(SourceDocument* document, LONG end) {
    if (!document->markedCopy || document->failed || end <= document->copiedUpTo) return true;
    BufferedStream* input = document->input;
    LONG reader = input->filePosition;
    SeekInputStream(input, document->copiedUpTo);
    BOOL ok = CopyStreamBytes(document->markedCopy, input, end - document->copiedUpTo);
    if (input->readFailed && document->context)
        SetRuleError(document->context, kRuleErrorCode, kErrorReadingSource);
    document->copiedUpTo = input->filePosition;
    SeekInputStream(input, reader);
    if (!ok || input->readFailed) document->failed = TRUE;
    return !document->failed;
}

void FreeHead(SourceDocument* document) {
    Paragraph* head = document->bufferHead;
    document->bufferHead = head->next;
    if (!document->bufferHead) document->bufferTail = nullptr;
    if (document->lastHandedOut == head) {
        document->lastHandedOut = nullptr;
        document->nextToHandOut = head->next;
    } else if (document->nextToHandOut == head) {
        document->nextToHandOut = head->next;
    }
    delete head;
}

bool FlushParagraphs(SourceDocument* document) {
    while (document->bufferHead && document->bufferHead->released) {
        CopySource(document, document->bufferHead->inputPosition);
        FreeHead(document);
    }
    return !document->failed;
}

}  // namespace

SourceDocument::~SourceDocument() {
    while (bufferHead) {
        Paragraph* next = bufferHead->next;
        delete bufferHead;
        bufferHead = next;
    }
    FreeStringList(openNodes);
    if (input) CloseStream(input);
    if (markedCopy) CloseStream(markedCopy);
    if (exportList) crt::fclose(exportList);
    if (nodeLog) crt::fclose(nodeLog);
    if (linkLog) crt::fclose(linkLog);
}

BOOL ReleaseParagraph(SourceDocument* document, Paragraph* paragraph) {
    if (!document || !paragraph) return 0;
    paragraph->released = 1;
    return FlushParagraphs(document) ? 1 : 0;
}

BOOL CloseSourceDocument(SourceDocument* document, BOOL copyRest) {
    if (!document) return 0;
    document->forcedFlush = 1;
    while (!document->groups.empty()) PopGroupState(document);
    for (Paragraph* p = document->bufferHead; p; p = p->next) p->released = 1;
    FlushParagraphs(document);
    if (copyRest) CopySource(document, document->documentSize);
    BOOL ok = document->failed ? 0 : 1;
    if (document->markedCopy) {
        if (!CloseStream(document->markedCopy)) ok = 0;
        document->markedCopy = nullptr;
    }
    delete document;
    return ok;
}
