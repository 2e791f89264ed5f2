// Property sheets and pages (see afx_sheet.h): the sheet's window and layout, the tab row it
// draws, page changes, OK, Cancel and Apply Now, the keyboard, help and the modal run.
#include "platform/afx/afx_sheet.h"

#include <algorithm>

#include "platform/afx/afx_app.h"
#include "platform/res/templates.h"

namespace {

constexpr int kMargin = 6;      // around the tab row, the page area and the buttons
constexpr int kTabPadding = 8;  // each side of a tab's text
constexpr int kTabRaise = 2;    // how much higher and wider the selected tab stands
constexpr int kEdge = 2;        // the page area's frame: an outer line and a bevel line

// The three pens the tab drawing shares: highlight, shadow and frame.
HPEN g_pens[3] = {};

// Creates the pen on first use and keeps it, so the system colour is read once per pen and holds
// until AfxFreePropertySheetPens clears the slot. The index is not checked: 0, 1 and 2 are the
// valid values.
HPEN Pen(int which) {
    static const int colours[3] = {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_WINDOWFRAME};
    if (!g_pens[which]) g_pens[which] = CreatePen(PS_SOLID, 1, GetSysColor(colours[which]));
    return g_pens[which];
}

// LineTo leaves out the end point, so callers pass an end one past the last pixel they want. The
// old pen goes back into the device context so that a shared pen does not stay selected there
// after the call.
void Line(HDC hdc, int which, int x1, int y1, int x2, int y2) {
    HPEN old = SelectObject(hdc, Pen(which));
    MoveTo(hdc, x1, y1);
    LineTo(hdc, x2, y2);
    SelectObject(hdc, old);
}

// Measures on a screen device context with the system font. CSheetTabs::OnPaint draws with the
// same font; changing one without the other would make the tabs too narrow or too wide for their
// text.
SIZE TextSize(const std::string& text) {
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SIZE s{0, 0};
    GetTextExtentPoint(hdc, text.c_str(), static_cast<int>(text.size()), &s);
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    return s;
}

// The page's text with its mnemonic marks removed, as the tab shows it.
std::string Shown(const std::string& caption) {
    // A mark is skipped and the character after it copied without a test, so "&Apply" gives
    // "Apply" and "&&" gives a single '&'. A '&' at the very end has nothing after it and is kept.
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

// The height of an unselected tab, without the raise: a text height of 16 gives 20. OnCreate adds
// kTabRaise and kEdge to get the height of the whole row.
int TabHeight() {
    return TextSize("Ag").cy + 4;
}

// The tab row: a child of the sheet that draws one tab per page and changes page on a click.
class CSheetTabs : public CWnd {
public:
    explicit CSheetTabs(CPropertySheet* sheet) : sheet_(sheet) {}

    const MessageMap& GetMessageMap() const override {
        static const MessageMap map(CWnd::GetMessageMap(),
                                    {
                                        OnMessage(WM_PAINT, &CSheetTabs::OnPaint),
                                        OnMessage(WM_ERASEBKGND, &CSheetTabs::OnEraseBkgnd),
                                        OnMessage(WM_LBUTTONDOWN, &CSheetTabs::OnLButtonDown),
                                        OnMessage(AFX_TCM_GETITEMRECT, &CSheetTabs::OnGetItemRect),
                                    });
        return map;
    }

private:
    // Asks the sheet for its dialog background through WM_CTLCOLOR, which
    // CPropertySheet::OnCtlColor answers, so the row has the same ground as the sheet around it. A
    // null brush falls back to the window colour.
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM) {
        RECT rc;
        GetClientRect(&rc);
        HDC hdc = HandleFromWord<HDC>(wParam);
        LRESULT b = ::SendMessage(sheet_->m_hWnd, WM_CTLCOLOR, wParam,
                                  MAKELPARAM(WordFromHwnd(sheet_->m_hWnd), CTLCOLOR_DLG));
        HBRUSH brush = HandleFromWord<HBRUSH>(static_cast<WORD>(b));
        FillRect(hdc, &rc, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
        return TRUE;
    }

    void OnPaint() {
        CPaintDC dc(this);
        RECT rc;
        GetClientRect(&rc);
        int active = sheet_->GetActiveIndex();
        // Stays empty when no tab is the active one; the page area's top edge is then drawn
        // unbroken.
        RECT sel{};
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        for (int i = 0; i < sheet_->TabCount(); ++i) {
            RECT t = sheet_->TabRect(i);
            if (i == active) sel = t;
            // The row is kEdge higher than the bottom of an unselected tab, so those tabs stop
            // just above the page area's two edge lines, while the selected one runs down through
            // them and joins the page.
            int bottom = i == active ? rc.bottom : t.bottom;
            // The outline in the frame colour with cut corners; inside it the highlight along
            // the left and top and the shadow along the right.
            Line(dc, 2, t.left, bottom, t.left, t.top + 2);
            Line(dc, 2, t.left, t.top + 2, t.left + 2, t.top);
            Line(dc, 2, t.left + 2, t.top, t.right - 2, t.top);
            Line(dc, 2, t.right - 2, t.top, t.right, t.top + 2);
            Line(dc, 2, t.right - 1, t.top + 2, t.right - 1, bottom);
            Line(dc, 0, t.left + 1, bottom, t.left + 1, t.top + 2);
            Line(dc, 0, t.left + 2, t.top + 1, t.right - 2, t.top + 1);
            Line(dc, 1, t.right - 2, t.top + 2, t.right - 2, bottom);
            std::string text = Shown(sheet_->GetPage(i)->GetCaption());
            RECT tr = t;
            dc.DrawText(text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        SelectObject(dc, oldFont);
        // The page area's top edge (its outer line, then the highlight), open under the selected
        // tab, and the corners the side edges start from.
        for (int k = 0; k < kEdge; ++k) {
            int y = rc.bottom - kEdge + k;
            int pen = k == 0 ? 2 : 0;
            // Leaves the gap under the selected tab. With the tab at 0 to 60 in a row 200 wide,
            // the outer line covers x 0 and then 59 to 199, the inner line x 1 and then 58 to 198,
            // so both meet the tab's own side lines.
            if (sel.right > sel.left) {
                Line(dc, pen, rc.left + k, y, sel.left + (k == 0 ? 0 : 1) + 1, y);
                Line(dc, pen, sel.right - (k == 0 ? 1 : 2), y, rc.right - k, y);
            } else {
                Line(dc, pen, rc.left + k, y, rc.right - k, y);
            }
        }
    }

    LRESULT OnLButtonDown(WPARAM, LPARAM lParam) {
        // The coordinates are taken as signed 16-bit values. The selected tab overlaps its
        // neighbours by kTabRaise, and there the lower index wins because the search stops at the
        // first hit. A page that refuses to be left simply stays current, as the result of
        // SetActivePage is not used.
        POINT p{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
        for (int i = 0; i < sheet_->TabCount(); ++i) {
            RECT t = sheet_->TabRect(i);
            if (PtInRect(&t, p)) {
                sheet_->SetActivePage(i);
                break;
            }
        }
        return 0;
    }

    LRESULT OnGetItemRect(WPARAM wParam, LPARAM lParam) {
        auto* out = LParamToPtr<RECT>(lParam);
        // For a null pointer or an index past the last tab the caller's rectangle is left
        // untouched.
        if (!out || wParam >= static_cast<WPARAM>(sheet_->TabCount())) return FALSE;
        *out = sheet_->TabRect(wParam);
        return TRUE;
    }

    // Not owned. The sheet holds this row in tabs_, so the sheet object outlives it.
    CPropertySheet* sheet_;
};

bool IsDialogWindow(HWND h) {
    char cls[16] = {};
    GetClassName(h, cls, sizeof cls);
    return std::string(cls) == WC_DIALOG;
}

// Tests the control's own style bits, not whether it can be seen on the screen. That matters in
// OnInitDialog, where the sheet is still hidden but its page's controls must already count.
bool Usable(HWND h) {
    LONG s = GetWindowLong(h, GWL_STYLE);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// Looks at direct children, in window order, which is also the order in which Tab visits them.
void AddTabStops(HWND container, std::vector<HWND>& out) {
    for (HWND c = GetWindow(container, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) out.push_back(c);
}

// A control that reports DLGC_HASSETSEL, such as an edit field, gets its whole text selected, so
// that typing replaces it. Null is accepted, so callers can pass the result of FirstTabStop
// unchecked.
void FocusControl(HWND c) {
    if (!c) return;
    if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(c, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    SetFocus(c);
}

HWND FirstTabStop(HWND container) {
    std::vector<HWND> stops;
    AddTabStops(container, stops);
    return stops.empty() ? nullptr : stops.front();
}

}  // namespace

void AfxFreePropertySheetPens() {
    for (HPEN& p : g_pens) {
        if (p) DeleteObject(p);
        // Clearing the slot lets Pen make the pen afresh if drawing happens again, and keeps a
        // second call from deleting it twice.
        p = nullptr;
    }
}

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
    if (captionId) m_strCaption = AfxLoadString(captionId);
}

std::string CPropertyPage::GetCaption() const {
    if (!m_strCaption.empty()) return m_strCaption;
    const DialogTemplate* t = LoadDialogTemplate(AfxGetInstanceHandle(), TemplateName());
    return t ? t->caption : std::string();
}

// A failed exchange returns FALSE, which stops a page change, OK and Apply Now alike, so the user
// stays on the page with the bad entry.
BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

// The first call only sets the mark; later calls refresh the controls from the members. An
// override that returns FALSE makes SetActivePage give up the change and leave the old page shown.
BOOL CPropertyPage::OnSetActive() {
    if (activated_) UpdateData(FALSE);
    activated_ = TRUE;
    return TRUE;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL changed) {
    modified_ = changed;
    if (m_pSheet && m_pSheet->m_hWnd) m_pSheet->PageModified();
}

BOOL CPropertyPage::PreTranslateMessage(MSG*) {
    // The sheet does the keyboard for its pages.
    return FALSE;
}

// The page index is taken as given, since no pages exist yet; OnCreate replaces one that is out of
// range by 0. A null caption becomes an empty one.
CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption ? caption : ""), m_pParentWnd(parent), active_(selectPage) {}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_strCaption(AfxLoadString(captionId)), m_pParentWnd(parent), active_(selectPage) {}

CPropertySheet::~CPropertySheet() = default;

const MessageMap& CPropertySheet::GetMessageMap() const {
    static const MessageMap map(CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &CPropertySheet::OnCreate),
                                    OnMessage(WM_INITDIALOG, &CPropertySheet::OnInitDialog),
                                    OnMessage(WM_PAINT, &CPropertySheet::OnPaint),
                                    OnMessage(WM_COMMANDHELP, &CPropertySheet::OnCommandHelp),
                                    OnMessage(WM_CTLCOLOR, &CPropertySheet::OnCtlColor),
                                    OnCommand(IDOK, &CPropertySheet::OnOK),
                                    OnCommand(IDCANCEL, &CPropertySheet::OnCancel),
                                    OnCommand(ID_APPLY_NOW, &CPropertySheet::OnApplyNow),
                                });
    return map;
}

// Keeps the pointer without owning the page, so the page must live as long as the sheet uses it;
// null is not allowed. On an open sheet this repaints the tabs but does not measure again: row
// width and page height stay as OnCreate set them.
void CPropertySheet::AddPage(CPropertyPage* page) {
    pages_.push_back(page);
    page->m_pSheet = this;
    if (m_hWnd && tabs_) tabs_->Invalidate();
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    int index = GetPageIndex(page);
    if (index < 0) return;
    if (page->m_hWnd) page->DestroyWindow();
    pages_.erase(pages_.begin() + index);
    // Keeps active_ on the same page when an earlier one goes: with three pages and active_ 2,
    // removing page 0 makes it 1. Removing the active page itself moves the index to the one
    // before it, or leaves it at 0.
    if (active_ >= index && active_ > 0) --active_;
    if (m_hWnd && !pages_.empty()) SetActivePage(active_);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// The size is 50 by 14 dialog units. With base units of 8 by 16 pixels that is 50 * 8 / 4 = 100 by
// 14 * 16 / 8 = 28; multiplying before dividing keeps the fraction.
CSize CPropertySheet::GetButtonSize() {
    LONG units = GetDialogBaseUnits();
    return CSize(50 * LOWORD(static_cast<DWORD>(units)) / 4,
                 14 * HIWORD(static_cast<DWORD>(units)) / 8);
}

int CPropertySheet::GetButtonGap() {
    return LOWORD(static_cast<DWORD>(GetDialogBaseUnits()));
}

// Adds up the widths from the first tab on. Texts 40 and 30 wide give tabs from 2 to 58 and from
// 58 to 104; if the second is active it grows to 56 to 106 and its top rises from 2 to 0. An index
// past the end yields the last tab's place.
RECT CPropertySheet::TabRect(int index) const {
    int x = kTabRaise, h = TabHeight();
    RECT r{};
    for (int i = 0; i <= index && i < GetPageCount(); ++i) {
        int w =
            TextSize(Shown(pages_[static_cast<std::size_t>(i)]->GetCaption())).cx + 2 * kTabPadding;
        r = RECT{x, kTabRaise, x + w, kTabRaise + h};
        x += w;
    }
    if (index == active_) {
        r.left -= kTabRaise;
        r.right += kTabRaise;
        r.top = 0;
    }
    return r;
}

LRESULT CPropertySheet::OnCreate(WPARAM, LPARAM) {
    if (Default() == -1) return -1;
    HINSTANCE inst = AfxGetInstanceHandle();
    int pageW = 0, pageH = 0;
    // The page area must hold the largest page, so every template is measured here, converted from
    // dialog units to pixels, though only the first page gets a window now. One missing template
    // fails the whole sheet.
    for (CPropertyPage* p : pages_) {
        const DialogTemplate* t = LoadDialogTemplate(inst, p->TemplateName());
        if (!t) return -1;
        RECT r{0, 0, t->cx, t->cy};
        MapDialogTemplateRect(t, &r);
        pageW = std::max(pageW, static_cast<int>(r.right));
        pageH = std::max(pageH, static_cast<int>(r.bottom));
    }
    if (pages_.empty()) return -1;
    if (active_ < 0 || active_ >= GetPageCount()) active_ = 0;
    RECT last = TabRect(GetPageCount() - 1);
    // Room for the last tab in its wider, selected form, whichever page is active at the start.
    pageW = std::max(pageW, static_cast<int>(last.right) + kTabRaise);
    CSize button = GetButtonSize();
    int gap = GetButtonGap();
    // Four buttons and three gaps must fit: with buttons of 100 and gaps of 8 the area is at least
    // 424 wide.
    if (!m_bModeless) pageW = std::max(pageW, 4 * button.cx + 3 * gap);
    pageHeight_ = pageH;

    // The tab row spans the page area and its left and right edges; its last line is the page
    // area's top edge.
    int rowH = TabHeight() + kTabRaise + kEdge;
    // The row has to exist before MakePageWindow runs, because the page is placed from the row's
    // rectangle.
    tabs_ = std::make_unique<CSheetTabs>(this);
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS);
    if (!tabs_->CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, kMargin, kMargin, pageW + 2 * kEdge,
                         rowH, m_hWnd, HandleFromWord<HMENU>(AFX_IDC_TAB_CONTROL)))
        return -1;
    CPropertyPage* first = GetActivePage();
    if (!MakePageWindow(first)) return -1;
    first->OnSetActive();
    first->ShowWindow(SW_SHOW);

    int clientW = 2 * kMargin + pageW + 2 * kEdge;
    int clientH = kMargin + rowH + pageH + kEdge + kMargin;
    if (!m_bModeless) {
        static const struct {
            UINT id, text;
            const char* fallback;
            DWORD style;
        } buttons[] = {
            {IDOK, AFX_IDS_PROPSHT_OK, "OK", BS_DEFPUSHBUTTON},
            {IDCANCEL, AFX_IDS_PROPSHT_CANCEL, "Cancel", BS_PUSHBUTTON},
            {ID_APPLY_NOW, AFX_IDS_PROPSHT_APPLY, "&Apply Now", BS_PUSHBUTTON | WS_DISABLED},
            {ID_HELP, AFX_IDS_PROPSHT_HELP, "&Help", BS_PUSHBUTTON},
        };
        int x = kMargin, y = kMargin + rowH + pageH + kEdge + gap;
        for (const auto& b : buttons) {
            // The texts come from the string resources, with the built-in English ones when a
            // resource is missing or empty. Apply Now starts disabled and is enabled by
            // PageModified.
            std::string text = AfxLoadString(b.text);
            if (text.empty()) text = b.fallback;
            CreateWindow("BUTTON", text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, x, y,
                         button.cx, button.cy, m_hWnd, HandleFromWord<HMENU>(b.id), inst, nullptr);
            x += button.cx + gap;
        }
        clientH = y + button.cy + kMargin;
    }
    RECT r{0, 0, clientW, clientH};
    // The size worked out so far is the client area; the frame and caption are added here.
    // Centring comes after the resize because it depends on the final size.
    AdjustWindowRectEx(&r, GetStyle(), FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(m_pParentWnd);
    return 0;
}

LRESULT CPropertySheet::OnInitDialog(WPARAM, LPARAM) {
    // The focus starts in the active page rather than on the sheet's first button.
    CPropertyPage* page = GetActivePage();
    HWND first = page && page->m_hWnd ? FirstTabStop(page->m_hWnd) : nullptr;
    // TRUE leaves the initial focus to the dialog code, for a page without a usable tab stop;
    // FALSE below says that the focus has been set already.
    if (!first) return TRUE;
    FocusControl(first);
    return FALSE;
}

BOOL CPropertySheet::MakePageWindow(CPropertyPage* page) {
    if (!page) return FALSE;
    if (page->m_hWnd) return TRUE;
    const DialogTemplate* t = LoadDialogTemplate(AfxGetInstanceHandle(), page->TemplateName());
    if (!t) return FALSE;
    // Works on a copy, so the loaded template keeps its own styles. Frame and caption styles go
    // because the page becomes a child, and WS_VISIBLE goes so that it does not appear before it
    // is placed and OnSetActive has agreed.
    DialogTemplate child = *t;
    child.style = (t->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_BORDER |
                                WS_DLGFRAME | WS_VISIBLE | WS_DISABLED | DS_MODALFRAME)) |
                  WS_CHILD;
    child.x = child.y = 0;
    // The page area as it now is: where the pages made so far stand (a derived sheet may have
    // moved and narrowed them), below the tab row.
    RECT row{};
    tabs_->GetWindowRect(&row);
    ScreenToClient(&row);
    // The area when no other page has a window. With the row at x 6 to 310 and its bottom at 30,
    // and a page height of 200, it is 8 to 308 across and 30 to 230 down.
    RECT area{row.left + kEdge, row.bottom, row.right - kEdge, row.bottom + pageHeight_};
    for (CPropertyPage* other : pages_) {
        if (other == page || !other->m_hWnd) continue;
        RECT pr;
        other->GetWindowRect(&pr);
        ScreenToClient(&pr);
        area.left = pr.left;
        area.right = pr.right;
        area.bottom = area.top + (pr.bottom - pr.top);
        break;
    }
    // Set before the window is made, so that the page can already reach its sheet while it
    // initialises.
    page->m_pSheet = this;
    page->m_pParentWnd = this;
    if (!page->CreateIndirect(&child, this)) return FALSE;
    // A page whose template is smaller than the area is stretched to fill it.
    page->SetWindowPos(nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// The new page is made and asked before the old one is hidden, so a failure leaves the old page on
// show. active_ changes only after that: during OnKillActive and OnSetActive, GetActivePage still
// returns the old page. Without a window just the index is stored.
BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) return FALSE;
    if (!m_hWnd) {
        active_ = index;
        return TRUE;
    }
    CPropertyPage* old = GetActivePage();
    CPropertyPage* page = GetPage(index);
    if (page == old && page->m_hWnd) return TRUE;
    if (old && old->m_hWnd && !old->OnKillActive()) return FALSE;
    HWND focus = ::GetFocus();
    bool focusInOld = old && old->m_hWnd && focus && ::IsChild(old->m_hWnd, focus);
    if (!MakePageWindow(page) || !page->OnSetActive()) return FALSE;
    if (old && old->m_hWnd) old->ShowWindow(SW_HIDE);
    active_ = index;
    page->ShowWindow(SW_SHOW);
    tabs_->Invalidate();
    Invalidate();
    // The focus moves to the new page if it was in the old one, nowhere, or outside the sheet. If
    // it was on another child of the sheet, such as the OK button, it stays there.
    if (focusInOld || !focus || !::IsChild(m_hWnd, focus)) FocusControl(FirstTabStop(page->m_hWnd));
    return TRUE;
}

void CPropertySheet::PageModified() {
    bool any = std::any_of(pages_.begin(), pages_.end(),
                           [](const CPropertyPage* p) { return p->IsModified(); });
    // A modeless sheet makes no such button itself; GetDlgItem then finds none and nothing
    // happens.
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, any);
}

void CPropertySheet::OnOK() {
    CPropertyPage* active = GetActivePage();
    // Only the active page is checked here; the others passed OnKillActive when they were left.
    if (active && active->m_hWnd && !active->OnKillActive()) return;
    for (CPropertyPage* p : pages_)
        if (p->m_hWnd) p->OnOK();
    if (m_bModeless)
        DestroyWindow();
    else
        EndDialog(IDOK);
}

// No OnKillActive here, so a bad entry cannot keep the sheet open. Values that were exchanged when
// a page was left earlier stay in its members.
void CPropertySheet::OnCancel() {
    for (CPropertyPage* p : pages_)
        if (p->m_hWnd) p->OnCancel();
    if (m_bModeless)
        DestroyWindow();
    else
        EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyNow() {
    CPropertyPage* active = GetActivePage();
    if (active && active->m_hWnd && !active->OnKillActive()) return;
    for (CPropertyPage* p : pages_)
        if (p->m_hWnd) p->OnOK();
    // The marks are cleared after the OnOK calls, so a page that marks itself modified during its
    // OnOK loses that mark too. PageModified then disables the button.
    for (CPropertyPage* p : pages_) p->modified_ = FALSE;
    PageModified();
}

void CPropertySheet::EndDialog(int result) {
    ::EndDialog(m_hWnd, result);
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style) {
    if (m_hWnd || pages_.empty()) return FALSE;
    // Must be set before the window is made, because OnCreate reads it to decide about the
    // buttons.
    m_bModeless = TRUE;
    if (parent) m_pParentWnd = parent;
    CWnd* p = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    DialogTemplate t;
    // WS_VISIBLE is held back so that the sheet appears only once OnCreate has sized and centred
    // it; ShowWindow below follows the caller's style.
    t.style = (style & ~WS_VISIBLE) | DS_MODALFRAME;
    t.caption = m_strCaption;
    AfxHookWindowCreate(this);
    HWND h =
        CreateDialogIndirectParam(AfxGetInstanceHandle(), &t, p ? p->m_hWnd : nullptr, nullptr, 0);
    AfxUnhookWindowCreate();
    if (!h) return FALSE;
    if (style & WS_VISIBLE) ::ShowWindow(h, SW_SHOW);
    return TRUE;
}

int CPropertySheet::DoModal() {
    if (m_hWnd || pages_.empty()) return -1;
    m_bModeless = FALSE;
    HWND owner = AfxModalOwner(m_pParentWnd);
    // Remembers the owner only if it was enabled, so one that was already disabled is not enabled
    // by this sheet. When the window cannot be made, the owner is enabled again before returning.
    HWND disabled = owner && ::IsWindowEnabled(owner) ? owner : nullptr;
    if (disabled) ::EnableWindow(disabled, FALSE);
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = m_strCaption;
    HWND h = AfxCreateDialogWindow(this, nullptr, &t, owner);
    if (!h) {
        if (disabled) ::EnableWindow(disabled, TRUE);
        return -1;
    }
    return AfxRunModalDialog(h, disabled);
}

BOOL CPropertySheet::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // The sheet's own handlers come first; the owner is offered just what they leave.
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    return AfxRouteToOwner(this, id, code, extra, handlerInfo);
}

LRESULT CPropertySheet::OnCommandHelp(WPARAM, LPARAM) {
    CPropertyPage* page = GetActivePage();
    // Without a help id on the active page the message counts as not handled.
    if (!page || !page->m_nIDHelp) return FALSE;
    if (CWinApp* app = AfxGetApp()) app->WinHelp(HID_BASE_RESOURCE + page->m_nIDHelp, HELP_CONTEXT);
    return TRUE;
}

LRESULT CPropertySheet::OnCtlColor(WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    return AfxDialogBkColor(wParam, lParam, &result) ? result : Default();
}

void CPropertySheet::OnPaint() {
    CPaintDC dc(this);
    CPropertyPage* page = GetActivePage();
    if (!page || !page->m_hWnd) return;
    // The page area's left, right and bottom edges around the active page: the outer line in the
    // frame colour, inside it the highlight on the left and the shadow on the right and bottom.
    RECT r;
    // The edges are drawn from the page's real rectangle, so they follow a page that a derived
    // sheet has moved. For a page from x 8 to 308 the outer lines stand at 6 and 309, the
    // highlight at 7 and the shadow at 308, all outside the page.
    page->GetWindowRect(&r);
    ScreenToClient(&r);
    Line(dc, 2, r.left - 2, r.top, r.left - 2, r.bottom + 2);
    Line(dc, 2, r.right + 1, r.top, r.right + 1, r.bottom + 2);
    Line(dc, 2, r.left - 2, r.bottom + 1, r.right + 2, r.bottom + 1);
    Line(dc, 0, r.left - 1, r.top, r.left - 1, r.bottom + 1);
    Line(dc, 1, r.right, r.top, r.right, r.bottom + 1);
    Line(dc, 1, r.left - 1, r.bottom, r.right + 1, r.bottom);
}

void CPropertySheet::MoveFocus(bool backward) {
    std::vector<HWND> order;
    CPropertyPage* page = GetActivePage();
    if (page && page->m_hWnd) AddTabStops(page->m_hWnd, order);
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        CWnd* obj = FromHandlePermanent(c);
        // Pages are skipped because the active one was added first and the others are hidden; the
        // tab row is not a stop. Any other child dialog contributes its own tab stops in place of
        // itself.
        if (dynamic_cast<CPropertyPage*>(obj) || (tabs_ && c == tabs_->m_hWnd)) continue;
        if (IsDialogWindow(c)) {
            if (Usable(c)) AddTabStops(c, order);
        } else if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) {
            order.push_back(c);
        }
    }
    if (order.empty()) return;
    HWND focus = ::GetFocus();
    // The focus may be in a child window of a control, as in the edit field of a combo box; the
    // control then counts as the current stop.
    auto it = std::find_if(order.begin(), order.end(),
                           [&](HWND h) { return h == focus || ::IsChild(h, focus); });
    std::size_t n = order.size();
    // Adding n - 1 steps back without going below zero: with five stops, backward from 0 gives 4
    // and forward from 4 gives 0. If the focus is on none of them, the walk starts at the last or
    // the first stop.
    std::size_t next =
        it == order.end()
            ? (backward ? n - 1 : 0)
            : (static_cast<std::size_t>(it - order.begin()) + (backward ? n - 1 : 1)) % n;
    FocusControl(order[next]);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    if (!m_hWnd || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))) return FALSE;
    if (!AfxIsDialogNavigationMessage(msg)) return FALSE;
    // Asks the control which keys it wants; returning FALSE for those below lets the message go on
    // to the control.
    UINT code = static_cast<UINT>(::SendMessage(msg->hwnd, WM_GETDLGCODE, 0, LParamOf(msg)));
    if (msg->message == WM_KEYDOWN) {
        bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
        switch (msg->wParam) {
            case VK_TAB:
                if (ctrl) {
                    int n = GetPageCount();
                    // Wraps at both ends: with three pages and the first active, Ctrl+Shift+Tab
                    // gives (0 + 2) % 3 = 2. This comes before the control's wish for Tab is
                    // looked at, so it also works from a field that takes tabs.
                    SetActivePage((active_ + (shift ? n - 1 : 1)) % n);
                    return TRUE;
                }
                if (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) return FALSE;
                MoveFocus(shift);
                return TRUE;
            case VK_RETURN: {
                if (code & DLGC_WANTMESSAGE) return FALSE;
                HWND target = msg->hwnd;
                // Enter on a push button presses that button, through its parent, which may be the
                // page. Elsewhere it presses the sheet's default button, or IDOK if none is set. A
                // disabled button swallows the key; a missing one does not stop the command, so
                // Enter also reaches OnOK in a modeless sheet.
                if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                    LRESULT def = SendMessage(DM_GETDEFID);
                    WORD id = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID
                                  ? LOWORD(static_cast<DWORD>(def))
                                  : IDOK;
                    target = ::GetDlgItem(m_hWnd, id);
                    if (target && !::IsWindowEnabled(target)) return TRUE;
                    SendMessage(WM_COMMAND, id, MAKELPARAM(WordFromHwnd(target), BN_CLICKED));
                    return TRUE;
                }
                ::SendMessage(::GetParent(target), WM_COMMAND, ::GetDlgCtrlID(target),
                              MAKELPARAM(WordFromHwnd(target), BN_CLICKED));
                return TRUE;
            }
            case VK_ESCAPE: {
                if (code & DLGC_WANTMESSAGE) return FALSE;
                HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
                // A disabled Cancel button blocks Escape; a sheet without the button still gets
                // the command.
                if (cancel && !::IsWindowEnabled(cancel)) return TRUE;
                SendMessage(WM_COMMAND, IDCANCEL, MAKELPARAM(WordFromHwnd(cancel), BN_CLICKED));
                return TRUE;
            }
        }
    }
    // The other keys a dialog acts on, in the child dialog (page, header) holding the focus.
    HWND container = m_hWnd;
    // Climbs from the focused window to the sheet's direct child. If that is a dialog, arrow keys
    // and mnemonics are handled among its controls; otherwise the sheet itself handles them.
    for (HWND h = msg->hwnd; h && h != m_hWnd; h = ::GetParent(h)) {
        if (::GetParent(h) == m_hWnd && IsDialogWindow(h)) container = h;
    }
    return ::IsDialogMessage(container, msg);
}
