// Walks every target node of one reference link (a hotword's or a node's), category after
// category, so that a caller visits each node the link reaches without the two levels. A read
// that fails makes the link database's error the current problem and throws CUserException; the
// caller treats the walk as failed and destroys the iterator.
#pragma once

#include <string>

#include "platform/afx/afx_object.h"
#include "platform/libs/qvlnk/qvlnk.h"

class CReferenceIterator : public CObject {
public:
    // kind: 0 a hotword's reference link, 1 a node's. Counts the link's categories (throws when
    // that fails).
    CReferenceIterator(QVLNKHANDLE handle, BYTE kind, LPCSTR source);
    ~CReferenceIterator() override = default;

    // TRUE when it moved to a further node, FALSE at the end (and ever after). Call it before the
    // first GetNode.
    BOOL Next();
    void GetNode(std::string& node) const { node = m_strNode; }

private:
    [[noreturn]] void Fail() const;
    void ReadNode();

    QVLNKHANDLE m_handle;
    LONG m_nCategories = 0;
    LONG m_nNodes = -1;
    LONG m_nCategory = -1;
    LONG m_nNode = -1;
    std::string m_strNode;
    std::string m_strCategory;
    std::string m_strSource;
    BYTE m_nKind;
};
