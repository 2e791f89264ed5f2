// CNodeListBox: the virtual list box (CVListBox, placement 1) that answers its control's requests
// from an exchangeable list source, and its two drawing variants, the node list and the hotword
// list (the icon one pixel lower). Attaching a source and every refill forget the source's cached
// item. A read that fails while the list paints is shown once, after the paint, and the list then
// re-reads its count (keeping its top and selection where they still exist).
#pragma once

#include "app/list_source.h"
#include "foundation/vlist_box.h"

class CQvDoc;

class CNodeListBox : public CVListBox {
public:
    explicit CNodeListBox(int iconTop = 0) : CVListBox(1), m_nIconTop(iconTop) {}

    // Bind the list's node (hotword) source to document, make it the current source and reset the
    // control with option (SetOption), so that it reads its items afresh.
    void AttachNodes(CQvDoc* document, SHORT option);
    void AttachHotwords(CQvDoc* document, SHORT option);
    // Any other source (the caller keeps it alive while attached).
    void AttachSource(CListSource* source, SHORT option);
    CListSource* GetSource() const { return m_pSource; }
    LONG GetLastCount() const { return m_lLastCount; }

    void DrawItem(DRAWITEMSTRUCT* dis) override;
    void MeasureItem(MEASUREITEMSTRUCT* mis) override;

protected:
    void DrawFrame() override;
    LRESULT OnVlbGetItem(VLBREQUEST* request) override;
    LRESULT OnVlbGetCount(VLBREQUEST* request) override;
    LRESULT OnVlbFindString(VLBREQUEST* request) override;
    LRESULT OnVlbSelectString(VLBREQUEST* request) override;

private:
    LRESULT AnswerItem(VLBREQUEST* request, LONG index);

    CNodeListSource m_nodes;
    CHotwordListSource m_hotwords;
    CListSource* m_pSource = nullptr;
    LONG m_lLastCount = 0;
    int m_nIconTop;
    LONG m_lAnswered = -1;  // the item last answered and its bitmap, for DrawItem
    WORD m_nAnsweredBitmap = 0;
    bool m_bShowing = false;  // a deferred failure is being shown
};

// The node list: the icon at the item's top.
class CNodeIdListBox : public CNodeListBox {
public:
    CNodeIdListBox() : CNodeListBox(0) {}
};

// The hotword list: the icon one pixel lower.
class CHotwordListBox : public CNodeListBox {
public:
    CHotwordListBox() : CNodeListBox(1) {}
};
