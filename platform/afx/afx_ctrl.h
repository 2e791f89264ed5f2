// The standard controls as window objects: thin members over the control messages. A list box, a
// combo box or a button object bound to an owner-drawn control (DDX_Control, SubclassDlgItem)
// draws its own items: the owner-draw messages its parent receives are offered to it first
// (CWnd::OnChildNotify) and reach its DrawItem, MeasureItem, CompareItem and DeleteItem. A class
// that does not override one of them leaves that message to the parent.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/afx_wnd.h"

// The messages of a list or combo box as members: Send answers the message's int result.
class CItemControl : public CWnd {
protected:
    // Errors come back as negative ints (LB_ERR and CB_ERR are -1, LB_ERRSPACE and CB_ERRSPACE are
    // -2), so callers test for a value below zero.
    int Send(UINT msg, int wParam = 0, LPARAM lParam = 0) const {
        return static_cast<int>(::SendMessage(m_hWnd, msg, static_cast<WPARAM>(wParam), lParam));
    }
    // Overload resolution picks this one for a string, a RECT or an int array, which then goes to
    // SendMessage as a typed pointer without a cast at the call.
    template <typename T>
    int Send(UINT msg, int wParam, T* p) const {
        return static_cast<int>(::SendMessage(m_hWnd, msg, static_cast<WPARAM>(wParam), p));
    }
};

// The owner-draw part the three owner-drawn kinds share.
class COwnerDrawn {
public:
    virtual ~COwnerDrawn() = default;
    virtual void DrawItem(DRAWITEMSTRUCT* dis);
    // For a list or combo box with fixed item heights this message comes while the control is
    // being created, before DDX_Control can bind an object, so the parent has to answer it.
    virtual void MeasureItem(MEASUREITEMSTRUCT* mis);
    // Orders two items of a sorted box: negative when the first goes before the second, 0 when
    // they are equal, positive otherwise. The default's 0 is no verdict, because the message then
    // counts as unhandled.
    virtual int CompareItem(COMPAREITEMSTRUCT* cis);
    // The place to free whatever an item's data points to, as the message is sent for items that
    // are being removed.
    virtual void DeleteItem(DELETEITEMSTRUCT* dis);

protected:
    // The message for the control's object: TRUE when a class of its own handled it.
    BOOL ReflectOwnerDraw(UINT message, LPARAM lParam, LRESULT* result);

private:
    bool unhandled_ = false;  // set by the defaults, so that the parent gets the message
};

class CStatic : public CWnd {
public:
    // The default id suits a static that nobody looks up; one that DDX_Text or GetDlgItem has to
    // find needs an id of its own.
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
        return CWnd::Create("STATIC", text, style, rect, parent, id);
    }
    // Icon handles cross the message as 16-bit words and are converted on the way in and out. The
    // answer is the icon shown before.
    HICON SetIcon(HICON icon) {
        return HandleFromWord<HICON>(
            static_cast<WORD>(SendMessage(STM_SETICON, WordFromHandle(icon))));
    }
    HICON GetIcon() const {
        return HandleFromWord<HICON>(static_cast<WORD>(::SendMessage(m_hWnd, STM_GETICON, 0, 0)));
    }
};

class CButton : public CWnd, public COwnerDrawn {
public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("BUTTON", text, style, rect, parent, id);
    }
    // 0 is unchecked, 1 checked and 2 the indeterminate state of a three-state button.
    int GetCheck() const { return static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(::SendMessage(m_hWnd, BM_GETSTATE, 0, 0)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
    // The low byte of the window style holds the button's kind: 0x50010009 gives 9,
    // BS_AUTORADIOBUTTON, without the WS_ bits.
    UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFF); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("EDIT", nullptr, style, rect, parent, id);
    }
    // A max of 0 asks for the control's own largest limit. The limit holds for what the user
    // enters and does not shorten text already there.
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
    DWORD GetSel() const { return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0)); }
    // The packed answer has the start in its low word and the end in its high word: 0x00050002
    // gives 2 and 5, which selects the characters at 2, 3 and 4.
    void GetSel(int& start, int& end) const {
        DWORD s = GetSel();
        start = LOWORD(s);
        end = HIWORD(s);
    }
    // The scroll choice travels in wParam and both ends in lParam, each cut to 16 bits. SetSel(0,
    // -1) packs 0xFFFF0000 and selects the whole text; a start of -1 removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        SendMessage(EM_SETSEL, noScroll,
                    MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
    }
    // Takes the packed form that GetSel() answers, so a selection can be kept and put back.
    void SetSel(DWORD selection, BOOL noScroll = FALSE) {
        SendMessage(EM_SETSEL, noScroll, static_cast<LPARAM>(selection));
    }
    // With nothing selected the text goes in at the caret.
    void ReplaceSel(LPCSTR text) { ::SendMessage(m_hWnd, EM_REPLACESEL, 0, text); }
    BOOL GetModify() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) {
        return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly));
    }
    int GetLineCount() const {
        return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0));
    }
    // Answers the character position where the line starts; -1 stands for the line with the caret.
    int LineIndex(int line = -1) const {
        return static_cast<int>(::SendMessage(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    }
    int LineLength(int index = -1) const {
        return static_cast<int>(
            ::SendMessage(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(index), 0));
    }
    BOOL CanUndo() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0)); }
    void Undo() { SendMessage(EM_UNDO); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
};

// GetCurSel and SetCurSel serve a single-selection box; one with multiple selection is read and
// changed through GetSel, SetSel, GetSelItems and SelItemRange.
class CListBox : public CItemControl, public COwnerDrawn {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("LISTBOX", nullptr, style, rect, parent, id);
    }
    // A sorted box puts the item at its sorted place, so a following SetItemData must use the
    // index answered here. InsertString does not sort.
    int AddString(LPCSTR text) { return Send(LB_ADDSTRING, 0, text); }
    int InsertString(int index, LPCSTR text) { return Send(LB_INSERTSTRING, index, text); }
    int DeleteString(UINT index) { return Send(LB_DELETESTRING, index); }
    void ResetContent() { Send(LB_RESETCONTENT); }
    int GetCount() const { return Send(LB_GETCOUNT); }
    int GetCurSel() const { return Send(LB_GETCURSEL); }
    // An index of -1 clears the selection, and the LB_ERR answered for it is then no failure.
    int SetCurSel(int index) { return Send(LB_SETCURSEL, index); }
    // Multiple selection.
    int GetSel(int index) const { return Send(LB_GETSEL, index); }
    // Here the choice goes in wParam and the index in lParam, the reverse of the other members.
    // The cast through SHORT keeps -1 negative, which applies the choice to the whole list.
    int SetSel(int index, BOOL select = TRUE) {
        return Send(LB_SETSEL, select, static_cast<LPARAM>(static_cast<SHORT>(index)));
    }
    int GetSelCount() const { return Send(LB_GETSELCOUNT); }
    std::vector<int> GetSelItems() const;
    // Both ends belong to the range: 2 and 5 pack to 0x00050002 and cover four items.
    int SelItemRange(BOOL select, int first, int last) {
        return Send(LB_SELITEMRANGE, select,
                    MAKELPARAM(static_cast<WORD>(first), static_cast<WORD>(last)));
    }
    int GetCaretIndex() const { return Send(LB_GETCARETINDEX); }
    int SetCaretIndex(int index) { return Send(LB_SETCARETINDEX, index); }
    // The message carries no buffer size, so the caller provides at least GetTextLen(index) + 1
    // bytes.
    int GetText(int index, LPSTR buffer) const { return Send(LB_GETTEXT, index, buffer); }
    void GetText(int index, std::string& text) const;
    int GetTextLen(int index) const { return Send(LB_GETTEXTLEN, index); }
    // Read as a DWORD without going through Send's int. A bad index answers 0xFFFFFFFF, which
    // looks the same as an item that stores that value.
    DWORD GetItemData(int index) const {
        return static_cast<DWORD>(
            ::SendMessage(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    }
    int SetItemData(int index, DWORD data) {
        return static_cast<int>(::SendMessage(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(index),
                                              static_cast<LPARAM>(data)));
    }
    // The search starts after the item at start and wraps round, so -1 begins with the first item.
    // A prefix is enough here, while FindStringExact compares the whole string.
    int FindString(int start, LPCSTR text) const { return Send(LB_FINDSTRING, start, text); }
    int FindStringExact(int start, LPCSTR text) const {
        return Send(LB_FINDSTRINGEXACT, start, text);
    }
    int SelectString(int start, LPCSTR text) { return Send(LB_SELECTSTRING, start, text); }
    int GetTopIndex() const { return Send(LB_GETTOPINDEX); }
    int SetTopIndex(int index) { return Send(LB_SETTOPINDEX, index); }
    int GetItemHeight(int index) const { return Send(LB_GETITEMHEIGHT, index); }
    int SetItemHeight(int index, UINT height) {
        return Send(LB_SETITEMHEIGHT, index, MAKELPARAM(static_cast<WORD>(height), 0));
    }
    int GetItemRect(int index, RECT* r) const { return Send(LB_GETITEMRECT, index, r); }
    BOOL SetTabStops(int count, const int* stops);
    // A count of 0 brings back the default tab stops.
    BOOL SetTabStops() { return static_cast<BOOL>(Send(LB_SETTABSTOPS, 0)); }
    int GetHorizontalExtent() const { return Send(LB_GETHORIZONTALEXTENT); }
    // The box does not work out the width from its strings; without this call it has nothing to
    // scroll sideways.
    void SetHorizontalExtent(int extent) { Send(LB_SETHORIZONTALEXTENT, extent); }
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CComboBox : public CItemControl, public COwnerDrawn {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("COMBOBOX", nullptr, style, rect, parent, id);
    }
    int AddString(LPCSTR text) { return Send(CB_ADDSTRING, 0, text); }
    int InsertString(int index, LPCSTR text) { return Send(CB_INSERTSTRING, index, text); }
    int DeleteString(UINT index) { return Send(CB_DELETESTRING, index); }
    void ResetContent() { Send(CB_RESETCONTENT); }
    int GetCount() const { return Send(CB_GETCOUNT); }
    int GetCurSel() const { return Send(CB_GETCURSEL); }
    int SetCurSel(int index) { return Send(CB_SETCURSEL, index); }
    int GetLBText(int index, LPSTR buffer) const { return Send(CB_GETLBTEXT, index, buffer); }
    void GetLBText(int index, std::string& text) const;
    int GetLBTextLen(int index) const { return Send(CB_GETLBTEXTLEN, index); }
    // As in the list box, the error value and stored data of 0xFFFFFFFF cannot be told apart.
    DWORD GetItemData(int index) const {
        return static_cast<DWORD>(
            ::SendMessage(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    }
    int SetItemData(int index, DWORD data) {
        return static_cast<int>(::SendMessage(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index),
                                              static_cast<LPARAM>(data)));
    }
    int FindString(int start, LPCSTR text) const { return Send(CB_FINDSTRING, start, text); }
    int FindStringExact(int start, LPCSTR text) const {
        return Send(CB_FINDSTRINGEXACT, start, text);
    }
    int SelectString(int start, LPCSTR text) { return Send(CB_SELECTSTRING, start, text); }
    BOOL LimitText(int max) { return static_cast<BOOL>(Send(CB_LIMITTEXT, max)); }
    DWORD GetEditSel() const {
        return static_cast<DWORD>(::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0));
    }
    // Packs the ends as CEdit::SetSel does, so SetEditSel(0, -1) selects all of the edit's text.
    BOOL SetEditSel(int start, int end) {
        return static_cast<BOOL>(
            Send(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end))));
    }
    void ShowDropDown(BOOL show = TRUE) { Send(CB_SHOWDROPDOWN, show); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(Send(CB_GETDROPPEDSTATE)); }
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
