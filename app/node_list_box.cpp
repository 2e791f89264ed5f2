// CNodeListBox: the control's requests answered from the list source, the deferred failure of a
// paint, and the drawing of an item with its transparent icon.
#include "app/node_list_box.h"

#include <algorithm>
#include <cstring>

#include "app/list_icon.h"
#include "foundation/problem.h"

// Answers a virtual list control's requests for the count, items and searches from an attached
// source of nodes or hotwords, and draws the items. The last count given limits which items are
// answered, and the last answer is remembered so that drawing can reuse its icon; attaching a
// source or counting again drops that memory. Failures during a paint are held back by the source
// until DrawFrame has finished.
void CNodeListBox::AttachNodes(CQvDoc* document, SHORT option) {
    m_nodes.Bind(document);
    AttachSource(&m_nodes, option);
}

void CNodeListBox::AttachHotwords(CQvDoc* document, SHORT option) {
    m_hotwords.Bind(document);
    AttachSource(&m_hotwords, option);
}

// What the source kept is dropped before SetOption, so that the control's next requests get no
// stale item. A null source is allowed and answers as an empty list.
void CNodeListBox::AttachSource(CListSource* source, SHORT option) {
    m_pSource = source;
    if (m_pSource) m_pSource->Forget();
    m_lAnswered = -1;
    SetOption(option);
}

LRESULT CNodeListBox::AnswerItem(VLBREQUEST* rq, LONG index) {
    // This answer stands without a source, for an index outside the last count, or when the source
    // has no text.
    rq->nStatus = VLB_NOITEM;
    if (!m_pSource || index < 0 || index >= m_lLastCount) return 0;
    LPCSTR text = m_pSource->GetItemText(index);
    rq->lFirst = m_pSource->GetItemBitmap(index);
    rq->lpszText = const_cast<LPSTR>(text);
    if (text) rq->nStatus = VLB_OK;
    m_lAnswered = index;
    m_nAnsweredBitmap = static_cast<WORD>(rq->lFirst);
    return 0;
}

LRESULT CNodeListBox::OnVlbGetItem(VLBREQUEST* rq) {
    return AnswerItem(rq, RequestItem(rq));
}

LRESULT CNodeListBox::OnVlbGetCount(VLBREQUEST* rq) {
    LONG count = m_pSource ? m_pSource->GetCount() : 0;
    if (m_pSource) m_pSource->Forget();
    m_lAnswered = -1;
    // A negative count is a failure. With m_lLastCount at 0, item requests are refused until a
    // later count succeeds.
    if (count < 0) {
        m_lLastCount = 0;
        rq->lSecond = 0;
        rq->nStatus = VLB_NOITEM;
        return 0;
    }
    m_lLastCount = count;
    rq->lSecond = count;
    rq->nStatus = VLB_OK;
    return 0;
}

LRESULT CNodeListBox::OnVlbFindString(VLBREQUEST* rq) {
    // A missing source or search text becomes -1, which AnswerItem turns into VLB_NOITEM.
    LONG index = m_pSource && rq->lpszFindString ? m_pSource->FindItem(rq->lpszFindString) : -1;
    rq->lSecond = index;
    return AnswerItem(rq, index);
}

LRESULT CNodeListBox::OnVlbSelectString(VLBREQUEST* rq) {
    return OnVlbFindString(rq);
}

void CNodeListBox::DrawFrame() {
    if (!m_pSource || m_bShowing) {
        if (m_pSource) m_pSource->DeferFailures(true);
        CVListBox::DrawFrame();
        if (m_pSource) m_pSource->DeferFailures(m_bShowing);
        return;
    }
    m_pSource->DeferFailures(true);
    CVListBox::DrawFrame();
    m_pSource->DeferFailures(false);
    if (!m_pSource->TakeFailure()) return;
    // Shown once, after the paint; repaints while the box is up add nothing.
    m_bShowing = true;
    ShowProblem();
    m_bShowing = false;
    // The message box runs its own message loop, in which the list's window may have been
    // destroyed.
    if (!m_hWnd) return;
    // Both are read before ResetContent and put back after it, the selection only if the list is
    // still long enough.
    LONG top = GetTopIndex(), selected = GetCurSel();
    ResetContent();
    SetTopIndex(top);
    if (selected >= 0 && selected < GetCount()) SetCurSel(selected);
    // Drops a failure met while reloading, so that the same trouble does not bring up the box
    // again.
    m_pSource->TakeFailure();
}

void CNodeListBox::MeasureItem(MEASUREITEMSTRUCT* mis) {
    HDC hdc = ::GetDC(m_hWnd);
    HFONT old = SelectObject(hdc, ListItemFont());
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    // At least 14 pixels: a font 13 high gives 14, one 16 high gives 16.
    mis->itemHeight = static_cast<UINT>(std::max(14, static_cast<int>(tm.tmHeight)));
}

void CNodeListBox::DrawItem(DRAWITEMSTRUCT* dis) {
    if (!dis) return;
    HDC hdc = dis->hDC;
    const RECT& r = dis->rcItem;
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    HFONT oldFont = SelectObject(hdc, ListItemFont());
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
    // 0xFFFF marks a draw request without an item, as for an empty list; only the background and
    // the focus are drawn then.
    if (dis->itemID != 0xFFFF) {
        LONG item = static_cast<LONG>(dis->itemData);
        char text[VLB_TEXTSIZE] = {};
        GetText(item, text);
        int length = static_cast<int>(std::strlen(text));
        SetBkColor(hdc, back);
        SetTextColor(hdc, fore);
        SetBkMode(hdc, OPAQUE);
        ExtTextOut(hdc, r.left + 20, r.top, ETO_OPAQUE, nullptr, text, static_cast<UINT>(length),
                   nullptr);
        SIZE size{};
        GetTextExtentPoint(hdc, text, length, &size);
        // The extent only grows, to the widest text drawn so far plus the 20 pixels left for the
        // icon: a text 200 wide needs 220.
        if (size.cx + 20 > GetHorizontalExtent()) SetHorizontalExtent(size.cx + 20);
        // The remembered icon is used only if the last answer was for this very item; otherwise
        // the source is asked.
        WORD bitmap = m_lAnswered == item ? m_nAnsweredBitmap
                                          : (m_pSource ? m_pSource->GetItemBitmap(item) : 0);
        if (bitmap) DrawListIcon(hdc, bitmap, r.left + 2, r.top + m_nIconTop);
    }
    if (dis->itemState & ODS_FOCUS) DrawFocusRect(hdc, &r);
    SelectObject(hdc, oldFont);
}
