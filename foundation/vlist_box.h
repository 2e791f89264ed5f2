// CVListBox: the window object over a virtual list control ("QVLIBVLB40", qvlib_vlist.h), which
// holds no items and asks its owner dialog for them. The dialog hands every request it receives to
// VListBoxReply, which passes it to the child the request names; this class's message map turns
// the requests into the virtual hooks, whose defaults answer 0 and fill nothing. Derived classes
// (the node list boxes) fill the request from a list source. Owner-drawn controls reach DrawItem
// and MeasureItem. With the frame flag set (SetOption), a 3-D frame is drawn round the control in
// the parent's device context after every paint.
#pragma once

#include "platform/afx/afx_ctrl.h"
#include "platform/libs/qvlib/qvlib_vlist.h"

class CVListBox : public CWnd, public COwnerDrawn {
public:
    // placement 0 puts an item number in a request's first number field, non-zero in its second.
    explicit CVListBox(SHORT placement = 0) : m_nPlacement(placement) {}

    // Re-read the items (top 0, no selection).
    void ResetContent();
    // Selects item (or clears the selection for one out of range); the item, or LB_ERR.
    LONG SetCurSel(LONG item, WPARAM request = VLBR_GETITEM);
    LONG GetCurSel() const;
    // The item's text into buffer (VLB_TEXTSIZE bytes); its length, or LB_ERR (an empty text).
    int GetText(LONG item, LPSTR buffer) const;
    LONG GetCount() const;
    // The item whose text the owner finds for text (item is -1 in every call), LB_ERR when none.
    LONG FindString(LONG item, LPCSTR text) const;
    // Tells the control a list source was attached (it re-reads its items), keeps flag as the
    // frame flag and lets the current message take its default course.
    void SetOption(SHORT flag);
    LONG GetTopIndex() const;
    void SetTopIndex(LONG item);
    int GetHorizontalExtent() const;
    void SetHorizontalExtent(int extent);
    void ClearSelection();

    // Moves control, keeping its bottom, under sibling: x = sibling's left + 10, y = sibling's
    // bottom + 3, as wide as to sibling's right (coordinates in their parent).
    static void PlaceUnder(CWnd* control, CWnd* sibling);

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    const MessageMap& GetMessageMap() const override;

    SHORT m_nPlacement;
    SHORT m_bFrame = 0;

protected:
    // WM_PAINT: the control paints itself, then the frame when the flag is set.
    virtual void DrawFrame();
    // The request hooks; each answers the request's message result.
    virtual LRESULT OnVlbGetItem(VLBREQUEST* request);
    virtual LRESULT OnVlbGetCount(VLBREQUEST* request);
    virtual LRESULT OnVlbFindString(VLBREQUEST* request);
    virtual LRESULT OnVlbSelectString(VLBREQUEST* request);
    virtual LRESULT OnItemHook5(VLBREQUEST* request);
    virtual LRESULT OnItemHook6(VLBREQUEST* request);

    // A request addressed to this control, the item number in the field the placement names.
    VLBREQUEST Request(LONG item, LPSTR text = nullptr, LPCSTR find = nullptr) const;
    // The item number of a request, from the field the placement names.
    LONG RequestItem(const VLBREQUEST* request) const {
        return m_nPlacement ? request->lSecond : request->lFirst;
    }

private:
    LRESULT ToHook(LRESULT (CVListBox::*hook)(VLBREQUEST*), LPARAM lParam);
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnGetItemMessage(WPARAM, LPARAM lParam);
    LRESULT OnGetCountMessage(WPARAM, LPARAM lParam);
    LRESULT OnFindStringMessage(WPARAM, LPARAM lParam);
    LRESULT OnSelectStringMessage(WPARAM, LPARAM lParam);
    LRESULT OnHook5Message(WPARAM, LPARAM lParam);
    LRESULT OnHook6Message(WPARAM, LPARAM lParam);
};

// Hands a virtual list control's request (message, wParam, request) that reached dialog to the
// dialog's child the request names; that child's answer, or 0 for a null request or no child.
LRESULT VListBoxReply(CWnd* dialog, UINT message, WPARAM wParam, LPARAM request);

// A window class (Base derives from CWnd) that owns virtual list controls: every request they
// send reaches VListBoxReply, WM_USER+700 excepted, which is answered 0.
template <typename Base>
class CVListOwner : public Base {
public:
    using Base::Base;
    const MessageMap& GetMessageMap() const override {
        static const MessageMap map(Base::GetMessageMap(),
                                    {
                                        OnMessage(VLBR_FINDSTRING, &CVListOwner::Find),
                                        OnMessage(VLBR_SELECTSTRING, &CVListOwner::Select),
                                        OnMessage(VLBR_HOOK5, &CVListOwner::Hook5),
                                        OnMessage(VLBR_GETITEM, &CVListOwner::Item),
                                        OnMessage(VLBR_GETCOUNT, &CVListOwner::Count),
                                        OnMessage(VLBR_HOOK6, &CVListOwner::Hook6),
                                    });
        return map;
    }

private:
    LRESULT Find(WPARAM w, LPARAM l) { return VListBoxReply(this, VLBR_FINDSTRING, w, l); }
    LRESULT Select(WPARAM w, LPARAM l) { return VListBoxReply(this, VLBR_SELECTSTRING, w, l); }
    LRESULT Hook5(WPARAM w, LPARAM l) { return VListBoxReply(this, VLBR_HOOK5, w, l); }
    LRESULT Item(WPARAM w, LPARAM l) { return VListBoxReply(this, VLBR_GETITEM, w, l); }
    LRESULT Count(WPARAM w, LPARAM l) { return VListBoxReply(this, VLBR_GETCOUNT, w, l); }
    LRESULT Hook6(WPARAM, LPARAM) { return 0; }
};
