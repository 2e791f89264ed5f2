// The control bars (see afx_bars.h): passing commands to the owner, the idle update, the tool
// bar's buttons and mouse, the status bar's pane and the dialog bar.
#include "platform/afx/afx_bars.h"

#include <algorithm>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_dialog.h"
#include "platform/res/templates.h"
#include "platform/user/cursor.h"

namespace {

// GetItemRect starts the buttons this far below the top border and CalcFixedLayout adds it twice
// to the height, so the buttons stay centred in the bar when it changes.
constexpr int kPadY = 2;       // above and below the buttons and the pane
// Both GetItemRect and CalcFixedLayout begin their sum of widths with it.
constexpr int kLeftGap = 6;    // before the first button
constexpr int kPaneInset = 2;  // the pane's distance from the bar's edges

// These are the messages a control sends to its parent. WM_CTLCOLOR is not among them: the bar
// answers that one itself in OnCtlColor.
bool GoesToOwner(UINT msg) {
    return msg == WM_COMMAND || msg == WM_DRAWITEM || msg == WM_MEASUREITEM ||
           msg == WM_COMPAREITEM || msg == WM_DELETEITEM;
}

// The update of one tool-bar button.
class CToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
        Change(TBBS_DISABLED, on ? 0 : TBBS_DISABLED);
    }
    void SetCheck(int check) override {
        // Both bits are in the mask, so the two states exclude each other: going from 1 to 2
        // clears TBBS_CHECKED as it sets TBBS_INDETERMINATE, and 0 clears both.
        Change(TBBS_CHECKED | TBBS_INDETERMINATE, check == 1   ? TBBS_CHECKED
                                                  : check == 2 ? TBBS_INDETERMINATE
                                                               : 0);
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    // A button shows an image and no text, so an update handler shared with a menu item may set a
    // text here without effect.
    void SetText(LPCSTR) override {}

private:
    // Replaces the bits of mask in the button's style with bits and leaves the others alone. The
    // cast is unchecked: m_pOther must be the CToolBar, as CToolBar::OnUpdateCmdUI sets it.
    // Enable(FALSE) on a checked and pressed button gives checked and disabled.
    void Change(UINT mask, UINT bits) {
        auto* bar = static_cast<CToolBar*>(m_pOther);
        UINT style = bar->GetButtonStyle(m_nIndex);
        UINT wanted = (style & ~mask) | bits;
        // A disabled button that was pressed is no longer.
        if (wanted & TBBS_DISABLED) wanted &= ~static_cast<UINT>(TBBS_PRESSED);
        // SetButtonStyle invalidates the button, so writing an unchanged style would repaint it at
        // each idle update.
        if (wanted != style) bar->SetButtonStyle(m_nIndex, wanted);
    }
};

}  // namespace

// --- CControlBar -------------------------------------------------------------------------------

CControlBar::~CControlBar() {
    // OnDestroy has already cleared frame_ for a bar that saw WM_DESTROY. The frame can go before
    // the bar object does, so the pointer is checked before it is used.
    if (frame_ && afx_internal::IsLiveFrame(frame_)) frame_->RemoveControlBar(this);
}

// The map is built at the first call and then shared. CToolBar and CStatusBar chain theirs to it,
// so the idle update, the colours and the leave on WM_DESTROY work for them without entries of
// their own.
const MessageMap& CControlBar::GetMessageMap() const {
    static const MessageMap map(CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI),
                                    OnMessage(WM_CTLCOLOR, &CControlBar::OnCtlColor),
                                    OnMessage(WM_DESTROY, &CControlBar::OnDestroy),
                                });
    return map;
}

// The test comes before the message map, so a map entry for one of these messages in a bar class
// is not reached. The owner's result goes back to the sender, which needs it for WM_COMPAREITEM,
// for example. Without an owner the answer is 0.
LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (GoesToOwner(message)) {
        CWnd* owner = GetOwner();
        return owner ? ::SendMessage(owner->m_hWnd, message, wParam, lParam) : 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CControlBar::CreateBar(CWnd* parent, DWORD style, UINT id) {
    // This comes before CalcFixedLayout below, which counts the borders from the m_dwStyle stored
    // here.
    DWORD windowStyle = TakeBarStyle(style) | WS_CHILD;
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
                                     GetSysColorBrush(COLOR_BTNFACE));
    // The bar starts with no width and the height it asks for; the frame's layout, run from
    // JoinFrame, places it.
    if (!CreateEx(0, cls, nullptr, windowStyle, 0, 0, 0, CalcFixedLayout(TRUE, TRUE).cy,
                  parent ? parent->m_hWnd : nullptr, HandleFromWord<HMENU>(id)))
        return FALSE;
    JoinFrame();
    return TRUE;
}

// Splits a caller's style in two: the CBRS_ bits stay in m_dwStyle and the rest is returned for
// the window. WS_VISIBLE | CBRS_BORDER_TOP stores CBRS_BORDER_TOP and returns WS_VISIBLE.
DWORD CControlBar::TakeBarStyle(DWORD style) {
    m_dwStyle = style & CBRS_ALL;
    return style & ~static_cast<DWORD>(CBRS_ALL);
}

void CControlBar::JoinFrame() {
    // Under a parent that is not a frame the cast gives null, and the bar stays where it is,
    // outside any layout.
    frame_ = dynamic_cast<CFrameWnd*>(GetParent());
    if (!frame_) return;
    // The bar must be in the frame's list before the layout is computed, or it would get no place
    // in it.
    frame_->AddControlBar(this);
    frame_->RecalcLayout();
}

void CControlBar::OnDestroy() {
    if (frame_ && afx_internal::IsLiveFrame(frame_)) frame_->RemoveControlBar(this);
    // Cleared so that the destructor does not leave the frame a second time.
    frame_ = nullptr;
    Default();
}

// The base answers the window's present size; the bars below compute theirs or keep a stored one.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
    CRect r;
    GetWindowRect(&r);
    return r.Size();
}

void CControlBar::OnUpdateCmdUI(CCmdTarget*, BOOL) {}

// wParam says whether items without a handler are disabled. A hidden bar is skipped, so its items
// keep their old state until an update after it is shown again.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    if (!IsWindowVisible()) return 0;
    CWnd* owner = GetOwner();
    // A permanent object is needed because the update handlers belong to it; an owner window
    // without one gets no update.
    CCmdTarget* target =
        owner ? static_cast<CCmdTarget*>(FromHandlePermanent(owner->m_hWnd)) : nullptr;
    if (target) OnUpdateCmdUI(target, wParam != 0);
    return 0;
}

LRESULT CControlBar::OnCtlColor(WPARAM wParam, LPARAM lParam) {
    // The kind of control is in the high word of lParam and the device context in wParam. Kinds
    // not listed here, such as edit controls, take the default colours.
    UINT kind = HIWORD(static_cast<DWORD>(lParam));
    if (kind == CTLCOLOR_DLG || kind == CTLCOLOR_STATIC || kind == CTLCOLOR_BTN) {
        HDC hdc = HandleFromWord<HDC>(wParam);
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        // The brush belongs to the system, so nobody deletes it.
        return WordFromHandle(GetSysColorBrush(COLOR_BTNFACE));
    }
    return Default();
}

// One pixel for each border the style asks for. The bars add it to their height, and DrawBorders
// paints in that room.
int CControlBar::BorderHeight() const {
    return ((m_dwStyle & CBRS_BORDER_TOP) ? 1 : 0) + ((m_dwStyle & CBRS_BORDER_BOTTOM) ? 1 : 0);
}

void CControlBar::DrawBorders(CDC* dc, const RECT& rc) const {
    COLORREF line = GetSysColor(COLOR_WINDOWFRAME);
    if (m_dwStyle & CBRS_BORDER_TOP)
        dc->FillSolidRect(rc.left, rc.top, rc.right - rc.left, 1, line);
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        dc->FillSolidRect(rc.left, rc.bottom - 1, rc.right - rc.left, 1, line);
}

// --- CToolBar ----------------------------------------------------------------------------------

const MessageMap& CToolBar::GetMessageMap() const {
    // The bar's window class has CS_DBLCLKS, so the second press of a quick pair arrives as
    // WM_LBUTTONDBLCLK. It goes to OnLButtonDown too, or that press would be lost.
    static const MessageMap map(CControlBar::GetMessageMap(),
                                {
                                    OnMessage(WM_PAINT, &CToolBar::OnPaint),
                                    OnMessage(WM_MOUSEMOVE, &CToolBar::OnMouseMove),
                                    OnMessage(WM_LBUTTONDOWN, &CToolBar::OnLButtonDown),
                                    OnMessage(WM_LBUTTONDBLCLK, &CToolBar::OnLButtonDown),
                                    OnMessage(WM_LBUTTONUP, &CToolBar::OnLButtonUp),
                                    OnMessage(WM_CANCELMODE, &CToolBar::OnCancelMode),
                                });
    return map;
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
    return CreateBar(parent, style, id);
}

BOOL CToolBar::LoadBitmap(LPCSTR name) {
    // The old bitmap goes first. If the load then fails there is no bitmap, and DrawButton draws
    // the buttons without images.
    bitmap_.DeleteObject();
    return bitmap_.LoadBitmap(name);
}

// The image number counts real buttons only, so the bitmap needs no gap for a separator: {a,
// ID_SEPARATOR, b} gets images 0, -1 and 1. The -1 is what marks a separator in the rest of the
// class.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    buttons_.clear();
    int image = 0;
    for (int i = 0; i < count; ++i) {
        if (ids[i] == ID_SEPARATOR)
            buttons_.push_back({0, TBBS_SEPARATOR, -1});
        else
            buttons_.push_back({ids[i], TBBS_BUTTON, image++});
    }
    if (m_hWnd) Invalidate();
    return TRUE;
}

int CToolBar::CommandToIndex(UINT id) const {
    // Separators are stored with id 0; the image test keeps a search for 0 from finding one.
    for (int i = 0; i < GetCount(); ++i)
        if (buttons_[static_cast<std::size_t>(i)].image >= 0 &&
            buttons_[static_cast<std::size_t>(i)].id == id)
            return i;
    return -1;
}

// The answer is 0 both for a separator and for an index out of range.
UINT CToolBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? buttons_[static_cast<std::size_t>(index)].id : 0;
}

// Positions are not stored but summed from the widths before the index. With a top border the
// third item of button, separator, button starts at x = 6 + kButtonWidth + kSeparatorWidth and y =
// 3. An index out of range leaves the rectangle empty.
void CToolBar::GetItemRect(int index, RECT* r) const {
    int x = kLeftGap, top = kPadY + ((m_dwStyle & CBRS_BORDER_TOP) ? 1 : 0);
    *r = RECT{0, 0, 0, 0};
    for (int i = 0; i < GetCount(); ++i) {
        int w = buttons_[static_cast<std::size_t>(i)].image < 0 ? kSeparatorWidth : kButtonWidth;
        if (i == index) {
            *r = RECT{x, top, x + w, top + kButtonHeight};
            return;
        }
        x += w;
    }
}

// Answers -1 over a separator, the padding or the empty part of the bar. PtInRect leaves out the
// right and bottom edges, so neighbouring buttons share no pixel.
int CToolBar::HitTest(POINT p) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (buttons_[static_cast<std::size_t>(i)].image < 0) continue;
        RECT r;
        GetItemRect(i, &r);
        if (PtInRect(&r, p)) return i;
    }
    return -1;
}

UINT CToolBar::GetButtonStyle(int index) const {
    return index >= 0 && index < GetCount() ? buttons_[static_cast<std::size_t>(index)].style : 0;
}

// Invalidates without painting; the mouse handlers call UpdateWindow after it to show the change
// at once.
void CToolBar::SetButtonStyle(int index, UINT style) {
    if (index < 0 || index >= GetCount()) return;
    buttons_[static_cast<std::size_t>(index)].style = style;
    InvalidateButton(index);
}

// The height does not depend on the buttons, so CreateBar can ask for it before SetButtons.
CSize CToolBar::CalcFixedLayout(BOOL, BOOL) {
    int width = kLeftGap;
    for (const Button& b : buttons_) width += b.image < 0 ? kSeparatorWidth : kButtonWidth;
    return CSize(width, kButtonHeight + 2 * kPadY + BorderHeight());
}

// One state object serves the whole pass: index and id are set anew for each button, and
// DoUpdate's answers come back through CToolCmdUI into the button's style.
void CToolBar::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) {
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        if (buttons_[static_cast<std::size_t>(i)].image < 0) continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = buttons_[static_cast<std::size_t>(i)].id;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

void CToolBar::InvalidateButton(int index) {
    if (!m_hWnd) return;
    RECT r;
    GetItemRect(index, &r);
    // No erase is needed, since OnPaint fills the background itself.
    InvalidateRect(&r, FALSE);
}

void CToolBar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    DrawBorders(&dc, rc);
    for (int i = 0; i < GetCount(); ++i)
        if (buttons_[static_cast<std::size_t>(i)].image >= 0) DrawButton(&dc, i);
}

void CToolBar::DrawButton(CDC* dc, int index) {
    const Button& b = buttons_[static_cast<std::size_t>(index)];
    CRect r;
    GetItemRect(index, &r);
    // A checked button is drawn sunken like a pressed one; the two differ in the face.
    bool down = (b.style & (TBBS_PRESSED | TBBS_CHECKED)) != 0;
    COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
             shadow = GetSysColor(COLOR_BTNSHADOW), frame = GetSysColor(COLOR_WINDOWFRAME);
    // The black outline with its corners left out, then the bevel inside it.
    dc->FillSolidRect(r.left + 1, r.top, r.Width() - 2, 1, frame);
    dc->FillSolidRect(r.left + 1, r.bottom - 1, r.Width() - 2, 1, frame);
    dc->FillSolidRect(r.left, r.top + 1, 1, r.Height() - 2, frame);
    dc->FillSolidRect(r.right - 1, r.top + 1, 1, r.Height() - 2, frame);
    CRect in(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    if (b.style & TBBS_CHECKED && !(b.style & TBBS_PRESSED)) {
        // A checked button's face is dithered with the highlight.
        for (int y = in.top; y < in.bottom; ++y)
            for (int x = in.left; x < in.right; ++x)
                dc->SetPixel(x, y, ((x + y) & 1) ? light : face);
    } else {
        dc->FillSolidRect(&in, face);
    }
    if (down) {
        dc->FillSolidRect(in.left, in.top, in.Width(), 1, shadow);
        dc->FillSolidRect(in.left, in.top, 1, in.Height(), shadow);
    } else {
        // A raised button has a highlight one pixel wide and, with the second line drawn below, a
        // shadow two pixels wide.
        dc->Draw3dRect(&in, light, shadow);
        CRect in2(in.left + 1, in.top + 1, in.right - 1, in.bottom - 1);
        dc->FillSolidRect(in2.left, in2.bottom - 1, in2.Width(), 1, shadow);
        dc->FillSolidRect(in2.right - 1, in2.top, 1, in2.Height(), shadow);
    }
    if (!bitmap_.m_hObject) return;
    // The image is centred and moves one pixel right and down with a sunken button.
    int ix = r.left + (kButtonWidth - kImageWidth) / 2 + (down ? 1 : 0);
    int iy = r.top + (kButtonHeight - kImageHeight) / 2 + (down ? 1 : 0);
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&bitmap_);
    // The images stand side by side in one strip: image 3 starts at 3 * kImageWidth.
    int sx = b.image * kImageWidth;
    if (!(b.style & TBBS_DISABLED)) {
        dc->BitBlt(ix, iy, kImageWidth, kImageHeight, &mem, sx, 0, SRCCOPY);
    } else {
        // Grayed: every pixel of the image that is not the face shows embossed, in the highlight
        // one pixel down and right and in the shadow at its place.
        for (int pass = 0; pass < 2; ++pass) {
            // The highlight goes first so that the shadow wins where they overlap. For
            // neighbouring image pixels (4,4) and (5,5), the first pass lights (5,5) and (6,6),
            // and the second then darkens (4,4) and (5,5).
            int d = pass == 0 ? 1 : 0;
            COLORREF ink = pass == 0 ? light : shadow;
            for (int y = 0; y < kImageHeight; ++y)
                for (int x = 0; x < kImageWidth; ++x) {
                    COLORREF c = mem.GetPixel(sx + x, y);
                    // Highlight pixels of the image count as background as well. GetPixel answers
                    // CLR_INVALID outside the bitmap, as when the strip holds fewer images than
                    // there are buttons.
                    if (c != CLR_INVALID && c != face && c != light)
                        dc->SetPixel(ix + x + d, iy + y + d, ink);
                }
        }
    }
    // The bitmap must leave the memory context before mem is destroyed, so that it can be selected
    // again for the next button.
    mem.SelectObject(old);
}

LRESULT CToolBar::OnLButtonDown(WPARAM, LPARAM lParam) {
    int i = HitTest(CPoint(static_cast<DWORD>(lParam)));
    if (i < 0 || (buttons_[static_cast<std::size_t>(i)].style & TBBS_DISABLED)) return Default();
    // An index of 0 or more in captured_ means a press is going on; the move, release and cancel
    // handlers do nothing of their own without it.
    captured_ = i;
    // With the capture, the moves and the release reach the bar even when the mouse has left it.
    SetCapture();
    SetButtonStyle(i, buttons_[static_cast<std::size_t>(i)].style | TBBS_PRESSED);
    UpdateWindow();
    return 0;
}

// During a press the button follows the mouse: up when it leaves the button, down when it comes
// back. It repaints only at such a change, and other buttons do not react.
LRESULT CToolBar::OnMouseMove(WPARAM, LPARAM lParam) {
    if (captured_ < 0) return Default();
    bool over = HitTest(CPoint(static_cast<DWORD>(lParam))) == captured_;
    UINT style = buttons_[static_cast<std::size_t>(captured_)].style;
    UINT wanted = over ? (style | TBBS_PRESSED) : (style & ~static_cast<UINT>(TBBS_PRESSED));
    if (wanted != style) {
        SetButtonStyle(captured_, wanted);
        UpdateWindow();
    }
    return 0;
}

LRESULT CToolBar::OnLButtonUp(WPARAM, LPARAM lParam) {
    if (captured_ < 0) return Default();
    int i = captured_;
    // The press is ended before the command is sent: its handler may run a message loop of its
    // own, and mouse messages then must not find a press still going on.
    captured_ = -1;
    ReleaseCapture();
    bool over = HitTest(CPoint(static_cast<DWORD>(lParam))) == i;
    UINT style = buttons_[static_cast<std::size_t>(i)].style;
    SetButtonStyle(i, style & ~static_cast<UINT>(TBBS_PRESSED));
    UpdateWindow();
    // Letting go outside the button cancels the click. The disabled bit is tested again because an
    // update may have disabled the button during the press.
    if (over && !(style & TBBS_DISABLED)) {
        // A command as from a menu: the owner checks its update handler and routes it.
        if (CWnd* owner = GetOwner())
            ::SendMessage(owner->m_hWnd, WM_COMMAND, buttons_[static_cast<std::size_t>(i)].id, 0);
    }
    return 0;
}

// Ends a press without sending its command, for example when a dialog box comes up while the
// button is held.
void CToolBar::OnCancelMode() {
    if (captured_ >= 0) {
        int i = captured_;
        captured_ = -1;
        ReleaseCapture();
        SetButtonStyle(
            i, buttons_[static_cast<std::size_t>(i)].style & ~static_cast<UINT>(TBBS_PRESSED));
    }
    Default();
}

// --- CStatusBar --------------------------------------------------------------------------------

namespace {

// Measures on a screen context because CreateBar needs the height before the bar has a window. The
// font must be the one OnPaint draws with.
int StatusTextHeight() {
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    return tm.tmHeight;
}

}  // namespace

const MessageMap& CStatusBar::GetMessageMap() const {
    static const MessageMap map(CControlBar::GetMessageMap(),
                                {
                                    OnMessage(WM_PAINT, &CStatusBar::OnPaint),
                                    OnMessage(WM_SETTEXT, &CStatusBar::OnSetText),
                                });
    return map;
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    // Pane 0 exists before the window does, so a text set during or after the creation has a place
    // to go.
    ids_ = {ID_SEPARATOR};
    texts_ = {std::string()};
    return CreateBar(parent, style, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    // Pane 0 must remain, since it takes the window text and is the one OnPaint draws.
    if (count < 1) return FALSE;
    ids_.assign(ids, ids + count);
    texts_.assign(static_cast<std::size_t>(count), std::string());
    // The message pane starts empty; the other panes show their indicator strings.
    for (int i = 1; i < count; ++i)
        texts_[static_cast<std::size_t>(i)] = AfxLoadString(ids_[static_cast<std::size_t>(i)]);
    if (m_hWnd) Invalidate();
    return TRUE;
}

// The text is stored even when there is no window yet. With update FALSE it shows at the next
// repaint; a null text empties the pane.
BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
    if (index < 0 || index >= static_cast<int>(texts_.size())) return FALSE;
    texts_[static_cast<std::size_t>(index)] = text ? text : "";
    if (update && m_hWnd) {
        RECT r;
        GetItemRect(index, &r);
        InvalidateRect(&r, TRUE);
    }
    return TRUE;
}

std::string CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < static_cast<int>(texts_.size())
               ? texts_[static_cast<std::size_t>(index)]
               : std::string();
}

// Pane 0 takes the whole width, and any other index gets an empty rectangle. With a top border and
// a client area of 300 by 24, the pane is (2, 3) to (298, 22).
void CStatusBar::GetItemRect(int index, RECT* r) const {
    *r = RECT{0, 0, 0, 0};
    if (index != 0 || !m_hWnd) return;
    RECT rc;
    GetClientRect(&rc);
    int top = kPaneInset + ((m_dwStyle & CBRS_BORDER_TOP) ? 1 : 0);
    *r = RECT{rc.left + kPaneInset, top, rc.right - kPaneInset, rc.bottom - kPaneInset};
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL) {
    // The 2 is the pane's edge, one pixel above and one below the text. A text height of 16 with a
    // top border gives 16 + 2 + 4 + 1 = 23. The width of 0 asks for none in particular.
    return CSize(0, StatusTextHeight() + 2 + 2 * kPaneInset + BorderHeight());
}

LRESULT CStatusBar::OnSetText(WPARAM wParam, LPARAM lParam) {
    const char* text = LParamToPtr<const char>(lParam);
    SetPaneText(0, text);
    (void)wParam;
    // The default handling still runs, so the window's own text is set along with the pane's.
    return Default();
}

void CStatusBar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    DrawBorders(&dc, rc);
    CRect pane;
    GetItemRect(0, &pane);
    // The recessed pane: shadow along the top and left, highlight along the bottom and right.
    dc.Draw3dRect(&pane, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    CRect text(pane.left + 2, pane.top + 1, pane.right - 2, pane.bottom - 1);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next
    // character.
    dc.DrawText(texts_.empty() ? std::string() : texts_[0], &text,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

// --- CDialogBar --------------------------------------------------------------------------------

BOOL CDialogBar::Create(CWnd* parent, LPCSTR templateName, DWORD style, UINT id) {
    const DialogTemplate* t = LoadDialogTemplate(AfxGetInstanceHandle(), templateName);
    if (!t || !parent) return FALSE;
    // Changes go into a copy; the loaded template stays as it was.
    DialogTemplate child = *t;
    DWORD windowStyle = TakeBarStyle(style);
    // A template made for a pop-up dialog loses its caption and frame and becomes a child. Of the
    // caller's window style, just visible and disabled count, and WS_VISIBLE in the template
    // itself also stays.
    child.style = (t->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_BORDER |
                                WS_DLGFRAME | DS_MODALFRAME)) |
                  WS_CHILD | (windowStyle & (WS_VISIBLE | WS_DISABLED));
    child.x = child.y = 0;
    child.caption.clear();
    HWND h = AfxCreateDialogWindow(this, nullptr, &child, parent->m_hWnd);
    if (!h) return FALSE;
    // The id is given after the creation, and its low 16 bits are what is kept.
    SetWindowWord(h, GWW_ID, static_cast<WORD>(id));
    CRect r;
    GetWindowRect(&r);
    // Stored before JoinFrame, whose layout may already ask CalcFixedLayout for this size.
    m_sizeDefault = r.Size();
    JoinFrame();
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL, BOOL) {
    return m_sizeDefault;
}
