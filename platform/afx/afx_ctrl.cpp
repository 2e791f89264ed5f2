// The control classes (see afx_ctrl.h): the owner-draw reflection and the members that take
// more than one message.
#include "platform/afx/afx_ctrl.h"

// These defaults only raise the flag that ReflectOwnerDraw reads after its call, so an override
// that also calls the default hands the message on as if nobody had handled it.
void COwnerDrawn::DrawItem(DRAWITEMSTRUCT*) {
    unhandled_ = true;
}
void COwnerDrawn::MeasureItem(MEASUREITEMSTRUCT*) {
    unhandled_ = true;
}
int COwnerDrawn::CompareItem(COMPAREITEMSTRUCT*) {
    unhandled_ = true;
    return 0;
}
void COwnerDrawn::DeleteItem(DELETEITEMSTRUCT*) {
    unhandled_ = true;
}

// Clears the flag, calls the matching member and answers FALSE when a default ran or the message
// is not an owner-draw one. The result has been written even then, so it counts only together with
// TRUE.
BOOL COwnerDrawn::ReflectOwnerDraw(UINT message, LPARAM lParam, LRESULT* result) {
    unhandled_ = false;
    *result = TRUE;
    switch (message) {
        case WM_DRAWITEM:
            DrawItem(LParamToPtr<DRAWITEMSTRUCT>(lParam));
            break;
        case WM_MEASUREITEM:
            MeasureItem(LParamToPtr<MEASUREITEMSTRUCT>(lParam));
            break;
        case WM_COMPAREITEM:
            *result = CompareItem(LParamToPtr<COMPAREITEMSTRUCT>(lParam));
            break;
        case WM_DELETEITEM:
            DeleteItem(LParamToPtr<DELETEITEMSTRUCT>(lParam));
            break;
        default:
            return FALSE;
    }
    return !unhandled_;
}

// The base class sees the message only when no override took it.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectOwnerDraw(message, lParam, result) ||
           CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectOwnerDraw(message, lParam, result) ||
           CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectOwnerDraw(message, lParam, result) ||
           CWnd::OnChildNotify(message, wParam, lParam, result);
}

std::vector<int> CListBox::GetSelItems() const {
    int n = GetSelCount();
    // A single-selection list box answers LB_ERR (-1) here, which gives an empty vector just as an
    // empty selection does.
    if (n <= 0) return {};
    std::vector<int> out(static_cast<std::size_t>(n));
    int got = Send(LB_GETSELITEMS, n, out.data());
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return out;
}

// The buffer has one byte more for the terminating zero, which is cut off again: "Read" has length
// 4, takes 5 bytes and ends as 4 characters. A bad index leaves text empty.
void CListBox::GetText(int index, std::string& text) const {
    int n = GetTextLen(index);
    text.clear();
    if (n < 0) return;
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    Send(LB_GETTEXT, index, buffer.data());
    buffer.resize(static_cast<std::size_t>(n));
    text = buffer;
}

BOOL CListBox::SetTabStops(int count, const int* stops) {
    return static_cast<BOOL>(Send(LB_SETTABSTOPS, count, stops));
}

// Works as CListBox::GetText does, with a negative length again meaning a bad index and an empty
// text.
void CComboBox::GetLBText(int index, std::string& text) const {
    int n = GetLBTextLen(index);
    text.clear();
    if (n < 0) return;
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    Send(CB_GETLBTEXT, index, buffer.data());
    buffer.resize(static_cast<std::size_t>(n));
    text = buffer;
}
