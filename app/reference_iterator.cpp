// The reference-link iterator (see reference_iterator.h).
#include "app/reference_iterator.h"

#include "foundation/problem.h"
#include "platform/afx/afx_exception.h"

namespace {

// Flattens a two-level list, categories and their nodes, into single steps. The constructor counts
// the categories; Next advances within the current category or loads the next one that has nodes,
// and ReadNode then fetches the text that GetNode hands out. A library failure at any of these
// steps goes through Fail, which records the error and throws.
constexpr int kNameBuffer = 1024;

}  // namespace

CReferenceIterator::CReferenceIterator(QVLNKHANDLE handle, BYTE kind, LPCSTR source)
    : m_handle(handle), m_strSource(source ? source : ""), m_nKind(kind) {
    m_nCategories = QVLNKNUMREFERENCECATEGORIES(m_handle, m_nKind, m_strSource.c_str());
    if (m_nCategories == -1) Fail();
}

void CReferenceIterator::Fail() const {
    SetProblemFromLibrary(kProblemLinkDatabase, m_handle);
    AfxThrowUserException();
}

void CReferenceIterator::ReadNode() {
    char buffer[kNameBuffer] = "";
    if (!QVLNKGETREFERENCENODE(m_handle, m_nKind, m_strSource.c_str(), m_strCategory.c_str(),
                               m_nNode, buffer, kNameBuffer))
        Fail();
    m_strNode = buffer;
}

BOOL CReferenceIterator::Next() {
    // Both fields start at -1, so on the first call 0 < -1 is false and control falls to the
    // category loop.
    if (m_nNode + 1 < m_nNodes) {
        ++m_nNode;
        ReadNode();
        return TRUE;
    }
    // Categories without nodes are passed over.
    do {
        // Tested before the increment, so the position stays put at the end and a later call stops
        // here again.
        if (m_nCategory + 1 >= m_nCategories) return FALSE;
        ++m_nCategory;
        char buffer[kNameBuffer] = "";
        if (!QVLNKGETREFERENCECATEGORY(m_handle, m_nKind, m_strSource.c_str(), m_nCategory, buffer,
                                       kNameBuffer))
            Fail();
        m_strCategory = buffer;
        m_nNodes = QVLNKNUMREFERENCENODES(m_handle, m_nKind, m_strSource.c_str(), buffer);
        if (m_nNodes == -1) Fail();
        m_nNode = 0;
    } while (m_nNodes < 1);
    ReadNode();
    return TRUE;
}
