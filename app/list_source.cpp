// The node and hotword sources over the link database, and the failure handling they share.
#include "app/list_source.h"

#include "app/qv_doc.h"
#include "foundation/problem.h"
#include "platform/libs/qvlnk/qvlnk.h"

// GetItemText fills a one-item cache through the derived class's ReadId, and both GetItemBitmap
// methods get their id through it. The database handle is copied in Bind, so a source must be
// bound again when the document's handle changes. Fail leaves a flag behind only while deferring,
// and TakeFailure clears it as it answers.
bool CListSource::TakeFailure() {
    bool failed = m_bFailed;
    m_bFailed = false;
    return failed;
}

void CListSource::Fail(DWORD handle) {
    if (m_bDefer) {
        SetProblemFromLibrary(kProblemLinkDatabase, handle);
        m_bFailed = true;
    } else {
        ReportLibraryProblem(kProblemLinkDatabase, handle);
    }
}

void CLinkListSource::Bind(CQvDoc* document) {
    m_pDoc = document;
    m_hLink = document ? document->GetLinkHandle() : 0;
    Forget();
}

bool CLinkListSource::ProjectOpen() const {
    return m_pDoc && m_pDoc->IsProjectOpen();
}

LPCSTR CLinkListSource::GetItemText(LONG index) {
    // An index of -1 would match the empty cache, so callers must pass 0 or more.
    if (index != m_lIndex) {
        if (ReadId(index, m_szText, 255)) {
            m_lIndex = index;
        } else {
            // An empty text rather than another item's: the list re-reads its count after this.
            m_szText[0] = '\0';
            m_lIndex = -1;
            Fail(m_hLink);
        }
    }
    return m_szText;
}

BOOL CNodeListSource::ReadId(LONG index, LPSTR buffer, int size) {
    return QVLNKGETNODEID(m_hLink, index, buffer, size);
}

WORD CNodeListSource::GetItemBitmap(LONG index) {
    WORD flags = 0;
    QVLNKGETNODEINFO(m_hLink, GetItemText(index), nullptr, 0, &flags);
    return CQvDoc::GetNodeBitmap(flags);
}

LONG CNodeListSource::GetCount() {
    return ProjectOpen() ? QVLNKNUMNODES(m_hLink) : 0;
}

LONG CNodeListSource::FindItem(LPCSTR text) {
    return QVLNKNODEPOS(m_hLink, text);
}

BOOL CHotwordListSource::ReadId(LONG index, LPSTR buffer, int size) {
    return QVLNKGETHOTWORDID(m_hLink, index, buffer, size);
}

WORD CHotwordListSource::GetItemBitmap(LONG index) {
    // A copy, since GetItemText returns the shared buffer that the next item read overwrites.
    std::string hotword = GetItemText(index);
    char target[256] = {};
    WORD flags = 0;
    if (!QVLNKGETHOTWORDLINKINFO(m_hLink, hotword.c_str(), target, sizeof target, &flags))
        Fail(m_hLink);
    WORD nodeFlags = 0;
    // The flags of the target node replace those of the link when the node is found. Flags 0x10
    // share a bit with 0x370 and give a node bitmap; 0x80 shares none, so the link type chooses.
    if (QVLNKGETNODEINFO(m_hLink, target, nullptr, 0, &nodeFlags)) flags = nodeFlags;
    if (flags & 0x370) return CQvDoc::GetNodeBitmap(flags);
    return CQvDoc::GetHotwordBitmap(QVLNKGETHOTWORDLINKTYPE(m_hLink, hotword.c_str()));
}

LONG CHotwordListSource::GetCount() {
    return ProjectOpen() ? QVLNKNUMHOTWORDS(m_hLink) : 0;
}

LONG CHotwordListSource::FindItem(LPCSTR text) {
    return QVLNKHOTWORDPOS(m_hLink, text);
}
