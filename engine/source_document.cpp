// The life of a source document after opening: releasing paragraphs (released ones at the head
// of the paragraph buffer are written into the marked copy by the writer, engine/writer.h, and
// freed) and closing, which writes out whatever is still buffered and copies the rest of the
// source; and the open-node list with its index.
#include "engine/source_document.h"

#include <cstdio>

#include "engine/writer.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"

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
    return FlushParagraphs(document);
}

BOOL CloseSourceDocument(SourceDocument* document, BOOL copyRest) {
    if (!document) return 0;
    document->forcedFlush = 1;
    while (!document->groups.empty()) PopGroupState(document);
    // After a failure the rest is still released and freed; the writer writes nothing more.
    while (document->bufferHead) {
        document->bufferHead->released = 1;
        FlushParagraphs(document);
    }
    if (copyRest) CopyRestOfSource(document);
    BOOL ok = document->failed ? 0 : 1;
    if (document->markedCopy) {
        if (!CloseStream(document->markedCopy)) ok = 0;
        document->markedCopy = nullptr;
    }
    // The export list and the logs are written line by line without checks; a line lost to a full
    // disk shows here, so an incomplete list is never reported as a success.
    bool logsOk = true;
    for (FILE** log : {&document->exportList, &document->nodeLog, &document->linkLog}) {
        if (!*log) continue;
        if (std::ferror(*log) || crt::fclose(*log) != 0) logsOk = false;
        *log = nullptr;
    }
    if (!logsOk && ok) SetRuleError(document->context, kRuleErrorCode, kErrorWritingLogs);
    if (!logsOk) ok = 0;
    delete document;
    return ok;
}

void PushOpenNode(SourceDocument* document, LPCSTR name) {
    if (!name) name = "";
    StringListNode* list = PushStringList(document->openNodes, name);
    if (list == document->openNodes) return;  // no memory: the list is as it was
    document->openNodes = list;
    ++document->openNodeCounts[AnsiUpperString(name)];
}

void RemoveOpenNode(SourceDocument* document, LPCSTR name) {
    if (!name) name = "";
    auto count = document->openNodeCounts.find(AnsiUpperString(name));
    if (count == document->openNodeCounts.end()) return;  // no entry the list takes for it
    StringListNode** link = &document->openNodes;
    for (StringListNode* node = *link; node; link = &node->next, node = node->next) {
        if (lstrcmpi(node->text, name) != 0) continue;
        auto removed = document->openNodeCounts.find(AnsiUpperString(node->text));
        if (removed != document->openNodeCounts.end() && --removed->second == 0)
            document->openNodeCounts.erase(removed);
        *link = node->next;
        node->next = nullptr;
        FreeStringList(node);
        return;
    }
}

void ClearOpenNodes(SourceDocument* document) {
    FreeStringList(document->openNodes);
    document->openNodes = nullptr;
    document->openNodeCounts.clear();
}

bool HasOpenNode(const SourceDocument* document, LPCSTR name) {
    if (!name) name = "";
    if (!document->openNodeCounts.count(AnsiUpperString(name))) return false;
    for (const StringListNode* node = document->openNodes; node; node = node->next)
        if (lstrcmpi(node->text, name) == 0) return true;
    return false;
}
