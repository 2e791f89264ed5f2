// CVListBox: wrappers over the virtual list control's messages, its request hooks and the 3-D
// frame; VListBoxReply, through which dialogs pass the control's requests on.
#include "foundation/vlist_box.h"

#include "platform/gdi/gdi.h"
#include "platform/user/listbox.h"
#include "platform/user/lparam_ptr.h"

// Carries traffic with the list control in both directions. Outgoing, the wrappers turn calls into
// window messages, and the text lookups pack item number, buffer and search text into a request
// built here. Incoming, the message map sends each request message through ToHook to a virtual
// hook that a derived class can fill in. VListBoxReply is the step before that, passing a request
// from the dialog down to the child whose ID it carries. Painting runs the control's own drawing
// first and adds the frame afterwards.
VLBREQUEST CVListBox::Request(LONG item, LPSTR text, LPCSTR find) const {
    VLBREQUEST rq{};
    rq.nCtlID = static_cast<WORD>(::GetDlgCtrlID(m_hWnd));
    rq.nStatus = VLB_OK;
    // With placement 0, item 7 gives lFirst 7 and lSecond -1; any other placement swaps the two.
    // RequestItem reads the number back by the same test, so both must change together.
    rq.lFirst = m_nPlacement ? -1 : item;
    rq.lSecond = m_nPlacement ? item : -1;
    rq.lpszText = text;
    rq.lpszFindString = find;
    return rq;
}

void CVListBox::ResetContent() {
    ::SendMessage(m_hWnd, VLB_RESETCONTENT, 0, 0);
}

LONG CVListBox::SetCurSel(LONG item, WPARAM request) {
    return static_cast<LONG>(::SendMessage(m_hWnd, VLB_SETCURSEL, request, item));
}

LONG CVListBox::GetCurSel() const {
    return static_cast<LONG>(::SendMessage(m_hWnd, VLB_GETCURSEL, 0, 0));
}

int CVListBox::GetText(LONG item, LPSTR buffer) const {
    // Emptied beforehand, so that a request nobody fills leaves an empty text and not the buffer's
    // old content.
    if (buffer) buffer[0] = '\0';
    VLBREQUEST rq = Request(item, buffer);
    return static_cast<int>(::SendMessage(m_hWnd, VLB_GETTEXT, 0, LParamOf(&rq)));
}

LONG CVListBox::GetCount() const {
    return static_cast<LONG>(::SendMessage(m_hWnd, VLB_GETCOUNT, 0, 0));
}

LONG CVListBox::FindString(LONG item, LPCSTR text) const {
    VLBREQUEST rq = Request(item, nullptr, text);
    return static_cast<LONG>(::SendMessage(m_hWnd, VLB_FINDSTRING, 0, LParamOf(&rq)));
}

void CVListBox::SetOption(SHORT flag) {
    ::SendMessage(m_hWnd, VLB_INITIALIZE, 0, 0);
    m_bFrame = flag;
    // Default works on the message the window is handling at the moment, so SetOption belongs
    // inside a message handler.
    Default();
}

LONG CVListBox::GetTopIndex() const {
    return static_cast<LONG>(::SendMessage(m_hWnd, VLB_GETTOPINDEX, 0, 0));
}

void CVListBox::SetTopIndex(LONG item) {
    ::SendMessage(m_hWnd, VLB_SETTOPINDEX, 0, item);
}

int CVListBox::GetHorizontalExtent() const {
    return static_cast<int>(::SendMessage(m_hWnd, VLB_GETHORIZONTALEXTENT, 0, 0));
}

void CVListBox::SetHorizontalExtent(int extent) {
    ::SendMessage(m_hWnd, VLB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
}

void CVListBox::ClearSelection() {
    ::SendMessage(m_hWnd, VLB_CLEARSELECTION, 0, 0);
}

namespace {

// The control's rectangle in its parent's client coordinates.
RECT RectInParent(CWnd* wnd) {
    RECT r;
    wnd->GetWindowRect(&r);
    // Without a parent the rectangle stays in screen coordinates.
    if (CWnd* parent = wnd->GetParent()) parent->ScreenToClient(&r);
    return r;
}

// Draws a connected line through the points; the list needs at least one, as the first is read
// without a test.
void Lines(HDC hdc, COLORREF color, std::initializer_list<POINT> points) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HPEN old = SelectObject(hdc, pen);
    auto p = points.begin();
    MoveTo(hdc, p->x, p->y);
    for (++p; p != points.end(); ++p) LineTo(hdc, p->x, p->y);
    // The pen must leave the device context before it can be deleted.
    SelectObject(hdc, old);
    DeleteObject(pen);
}

}  // namespace

void CVListBox::PlaceUnder(CWnd* control, CWnd* sibling) {
    RECT c = RectInParent(control), s = RectInParent(sibling);
    // With a sibling at left 20, right 220, bottom 50 and a control whose bottom is 200, the
    // control moves to (30, 53) with width 190 and height 147.
    int x = s.left + 10, y = s.bottom + 3;
    control->MoveWindow(x, y, s.right - x, c.bottom - y);
}

void CVListBox::DrawFrame() {
    // Comes before the tests because the control must paint even without a frame, and before the
    // lines because its painting could cover them.
    Default();
    if (!m_bFrame || !m_hWnd) return;
    CWnd* parent = GetParent();
    if (!parent) return;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    int r = GetRValue(face), g = GetGValue(face), b = GetBValue(face);
    // Light is four ninths of the face colour and five ninths white, dark is five ninths of the
    // face: a component of 192 gives (768 + 1275) / 9 = 227 and 960 / 9 = 106.
    COLORREF light = RGB((4 * r + 1275) / 9, (4 * g + 1275) / 9, (4 * b + 1275) / 9);
    COLORREF dark = RGB(5 * r / 9, 5 * g / 9, 5 * b / 9);
    RECT rc = RectInParent(this);
    // The outer lines lie one pixel outside the control, where its own device context would clip
    // them.
    HDC hdc = ::GetDC(parent->m_hWnd);
    // A rectangle's right and bottom are exclusive, so one is taken off to reach the last pixel
    // inside.
    RECT in{rc.left, rc.top, rc.right - 1, rc.bottom - 1};
    Lines(hdc, face, {{in.right, in.top}, {in.right, in.bottom}, {in.left, in.bottom}});
    RECT out{in.left - 1, in.top - 1, in.right + 1, in.bottom + 1};
    Lines(hdc, dark, {{out.left, out.bottom}, {out.left, out.top}, {out.right, out.top}});
    Lines(hdc, light, {{out.right, out.top}, {out.right, out.bottom}, {out.left, out.bottom}});
    ::ReleaseDC(parent->m_hWnd, hdc);
}

LRESULT CVListBox::OnVlbGetItem(VLBREQUEST*) {
    return 0;
}
LRESULT CVListBox::OnVlbGetCount(VLBREQUEST*) {
    return 0;
}
LRESULT CVListBox::OnVlbFindString(VLBREQUEST*) {
    return 0;
}
LRESULT CVListBox::OnVlbSelectString(VLBREQUEST*) {
    return 0;
}
LRESULT CVListBox::OnItemHook5(VLBREQUEST*) {
    return 0;
}
LRESULT CVListBox::OnItemHook6(VLBREQUEST*) {
    return 0;
}

LRESULT CVListBox::OnPaintMessage(WPARAM, LPARAM) {
    DrawFrame();
    return 0;
}

LRESULT CVListBox::ToHook(LRESULT (CVListBox::*hook)(VLBREQUEST*), LPARAM lParam) {
    auto* rq = LParamToPtr<VLBREQUEST>(lParam);
    // The call through the member pointer is still virtual, so a derived class's override runs; a
    // null request answers 0 without reaching a hook.
    return rq ? (this->*hook)(rq) : 0;
}

LRESULT CVListBox::OnGetItemMessage(WPARAM, LPARAM lParam) {
    return ToHook(&CVListBox::OnVlbGetItem, lParam);
}
LRESULT CVListBox::OnGetCountMessage(WPARAM, LPARAM lParam) {
    return ToHook(&CVListBox::OnVlbGetCount, lParam);
}
LRESULT CVListBox::OnFindStringMessage(WPARAM, LPARAM lParam) {
    return ToHook(&CVListBox::OnVlbFindString, lParam);
}
LRESULT CVListBox::OnSelectStringMessage(WPARAM, LPARAM lParam) {
    return ToHook(&CVListBox::OnVlbSelectString, lParam);
}
LRESULT CVListBox::OnHook5Message(WPARAM, LPARAM lParam) {
    return ToHook(&CVListBox::OnItemHook5, lParam);
}
LRESULT CVListBox::OnHook6Message(WPARAM, LPARAM lParam) {
    return ToHook(&CVListBox::OnItemHook6, lParam);
}

BOOL CVListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Owner-draw messages are tried first, and the base class sees only what ReflectOwnerDraw did
    // not take.
    return ReflectOwnerDraw(message, lParam, result) ||
           CWnd::OnChildNotify(message, wParam, lParam, result);
}

const MessageMap& CVListBox::GetMessageMap() const {
    static const MessageMap map(CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_PAINT, &CVListBox::OnPaintMessage),
                                    OnMessage(VLBR_GETITEM, &CVListBox::OnGetItemMessage),
                                    OnMessage(VLBR_GETCOUNT, &CVListBox::OnGetCountMessage),
                                    OnMessage(VLBR_FINDSTRING, &CVListBox::OnFindStringMessage),
                                    OnMessage(VLBR_SELECTSTRING, &CVListBox::OnSelectStringMessage),
                                    OnMessage(VLBR_HOOK5, &CVListBox::OnHook5Message),
                                    OnMessage(VLBR_HOOK6, &CVListBox::OnHook6Message),
                                });
    return map;
}

LRESULT VListBoxReply(CWnd* dialog, UINT message, WPARAM wParam, LPARAM request) {
    auto* rq = LParamToPtr<VLBREQUEST>(request);
    if (!rq || !dialog || !dialog->m_hWnd) return 0;
    HWND child = ::GetDlgItem(dialog->m_hWnd, rq->nCtlID);
    // The request pointer goes on unchanged, so whatever the child's hook writes lands directly in
    // the sender's structure.
    return child ? ::SendMessage(child, message, wParam, request) : 0;
}
