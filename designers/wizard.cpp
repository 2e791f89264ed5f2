// The wizard and its pages (see wizard.h): creation and sizing from the first page, the layout of
// the panel, page and buttons, the etched line, and Next and Back over the history.
#include "designers/wizard.h"

#include "foundation/window_position.h"
#include "platform/afx/afx_app.h"
#include "platform/libs/ctl3d/ctl3d.h"
#include "platform/res/templates.h"
#include "platform/user/cursor.h"

namespace {

// The control ids of the page windows; the buttons use 2, 254 and 256.
constexpr UINT kFirstPageId = 0x4000;

}  // namespace

// The page's parent is the wizard window itself, which GetWizard relies on to find its way back.
BOOL CWizardPage::CreatePage(CWizard* wizard, UINT id) {
    return CDialogBar::Create(wizard, m_nTemplateId, WS_CHILD, id);
}

CWizard* CWizardPage::GetWizard() const {
    // Looks only among permanently attached windows, so the result is null when the parent has no
    // such object or is not a CWizard.
    return dynamic_cast<CWizard*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

void CWizardPage::InitPage() {
    // Visits direct children only, in sibling order; controls nested deeper are not reached.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        Ctl3dSubclassCtl(child);
}

BOOL CWizardPage::OnSetActive() {
    return TRUE;
}

BOOL CWizardPage::OnBackActive() {
    return TRUE;
}

BOOL CWizardPage::OnWizardNext() {
    return TRUE;
}

BOOL CWizardPage::OnWizardBack() {
    return TRUE;
}

LRESULT CWizardPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A bar hands its commands to its owner; a page offers them to its own map first.
    if (message == WM_COMMAND && CWnd::OnCommand(wParam, lParam)) return 0;
    // Whatever the page's map leaves unhandled takes the bar's usual route.
    return CDialogBar::WindowProc(message, wParam, lParam);
}

BOOL CWizardPage::PreTranslateMessage(MSG* msg) {
    // Only navigation messages reach IsDialogMessage; others answer FALSE here and go on to normal
    // dispatch.
    return AfxIsDialogNavigationMessage(msg) && ::IsDialogMessage(m_hWnd, msg);
}

// Makes no window: DoModal does that. Null strings become empty because std::string cannot be
// built from a null pointer.
CWizard::CWizard(LPCSTR key, LPCSTR caption, UINT bitmapId, CWnd* parent)
    : m_strCaption(caption ? caption : ""),
      m_strKey(key ? key : ""),
      m_nBitmapId(static_cast<WORD>(bitmapId)),
      m_pParentWnd(parent) {}

CWizard::~CWizard() {
    // The window has to go while the members its handlers use still exist. The page objects are
    // left to their owner.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CWizard::AddPage(CWizardPage* page) {
    // Keeps only the pointer, so the page must outlive the run. The order of the calls gives the
    // page indexes, and the page added first sets the size.
    m_pages.push_back(page);
}

CWizardPage* CWizard::GetCurrentPage() const {
    if (m_nCurrent < 0 || m_nCurrent >= GetPageCount()) return nullptr;
    return m_pages[m_nCurrent];
}

int CWizard::DoModal() {
    // Refuses a second run while the window exists, and a run without pages, since page 0 is used
    // unconditionally below.
    if (m_hWnd || m_pages.empty()) return 3;
    // Drops the bitmap of an earlier run so that the object can take a new one.
    m_bitmap.DeleteObject();
    if (!m_bitmap.LoadBitmap(m_nBitmapId)) return 3;
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    m_rcBitmap = {0, 0, static_cast<short>(bm.bmWidth), static_cast<short>(bm.bmHeight)};

    LPCSTR cls =
        AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS, LoadCursor(nullptr, IDC_ARROW),
                            GetSysColorBrush(COLOR_BTNFACE));
    if (!CreateEx(WS_EX_DLGMODALFRAME, cls, m_strCaption.c_str(),
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 400, 200,
                  m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, nullptr))
        return 3;
    m_nMargin = 15;
    m_nCurrent = -1;
    m_history.clear();
    m_nHistoryPos = 0;
    // Page 0 must exist before anything is measured: it yields the page rectangle, and its window
    // converts the button size below.
    if (!CreatePage(0)) {
        DestroyWindow();
        return 3;
    }
    // 42 by 14 dialog units, turned into pixels by the font of page 0.
    m_rcButton.SetRect(0, 0, 42, 14);
    ::MapDialogRect(m_pages[0]->m_hWnd, &m_rcButton);
    // All three buttons start at the origin; LayOut gives them their places.
    const CRect button(0, 0, m_rcButton.Width(), m_rcButton.Height());
    if (!m_btnCancel.Create("Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, button,
                            this, kCancelId) ||
        !m_btnNext.Create("Next >", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, button,
                          this, kNextId) ||
        !m_btnBack.Create("< Back", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, button,
                          this, kBackId)) {
        DestroyWindow();
        return 3;
    }

    // Left to right: margin, bitmap, margin, page. With a margin of 15, a bitmap 100 wide and a
    // page 300 wide this is 430.
    const int width = 2 * m_nMargin + m_rcBitmap.width + m_rcPage.Width();
    const int height = GetSystemMetrics(SM_CYCAPTION) + 3 * m_nMargin + m_rcPage.Height() +
                       m_rcButton.Height() + 2;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetDialogFont(this);
    // Comes after sizing and before showing, so the window does not visibly jump to its stored
    // place.
    RestorePosition();
    ShowWindow(SW_SHOWNORMAL);
    // The first page appears without its OnSetActive being asked; that hook runs only from OnNext.
    ShowPage(0);
    m_history.assign(1, 0);
    m_nHistoryPos = 0;

    m_loop = CModalLoop();
    m_loop.SetWindow(this);
    const int result = m_loop.Run();
    // With no current page, GetCurrentPage answers null again after the run.
    m_nCurrent = -1;
    return result;
}

BOOL CWizard::CreatePage(int index) {
    CWizardPage* page = m_pages[index];
    // A page that already has its window is reused, so InitPage does not run again and the state
    // of its controls survives Back and Next.
    if (page->m_hWnd) return TRUE;
    if (!page->CreatePage(this, kFirstPageId + index)) return FALSE;
    if (index == 0) {
        // The template gives the size in dialog units, and MapDialogRect needs the page's window
        // to convert it. Without a template the rectangle is empty.
        const DialogTemplate* t =
            LoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCE(page->GetTemplateId()));
        m_rcPage.SetRect(0, 0, t ? t->cx : 0, t ? t->cy : 0);
        ::MapDialogRect(page->m_hWnd, &m_rcPage);
    }
    SetDialogFont(page);
    page->InitPage();
    return TRUE;
}

// The page's window must already exist, so callers go through CreatePage first or take an index
// from the history.
void CWizard::ShowPage(int index) {
    if (CWizardPage* previous = GetCurrentPage()) previous->ShowWindow(SW_HIDE);
    // Set before LayOut, which places whichever page is current; the page is thus in position
    // before it is shown.
    m_nCurrent = static_cast<short>(index);
    LayOut();
    m_pages[index]->ShowWindow(SW_SHOW);
    m_btnBack.EnableWindow(index != 0);
}

void CWizard::LayOut() {
    CRect client;
    GetClientRect(&client);
    if (CWizardPage* page = GetCurrentPage())
        page->MoveWindow(client.Width() - m_rcPage.Width(), 0, m_rcPage.Width(), m_rcPage.Height());
    // WM_SIZE can arrive while the window is being created, before there are buttons to move.
    if (!m_btnCancel.m_hWnd) return;
    // For a page 200 high and a margin of 15 the buttons start at 232, one margin below the etched
    // line at 216 and 217.
    const int y = m_rcPage.Height() + 2 * m_nMargin + 2;
    const int w = m_rcButton.Width(), h = m_rcButton.Height();
    // Placed from the right edge: Cancel, a margin, Next, then Back with a gap of one pixel so
    // that the two read as a pair.
    const int cancelX = client.Width() - m_nMargin - w;
    const int nextX = cancelX - m_nMargin - w;
    m_btnCancel.MoveWindow(cancelX, y, w, h);
    m_btnNext.MoveWindow(nextX, y, w, h);
    m_btnBack.MoveWindow(nextX - 1 - w, y, w, h);
}

void CWizard::OnPaint() {
    CPaintDC dc(this);
    CDC memory;
    if (memory.CreateCompatibleDC(&dc)) {
        CBitmap* old = memory.SelectObject(&m_bitmap);
        dc.BitBlt(m_nMargin, m_nMargin, m_rcBitmap.width, m_rcBitmap.height, &memory, 0, 0,
                  SRCCOPY);
        // The bitmap must be out of the memory DC before that DC goes, since m_bitmap is needed
        // for the next paint.
        memory.SelectObject(old);
    }
    CRect client;
    GetClientRect(&client);
    const int left = 2 * m_nMargin + m_rcBitmap.width;
    const int right = client.Width() - m_nMargin;
    const int y = m_rcPage.Height() + m_nMargin + 1;
    // A grey line with a lighter one directly beneath gives the etched look.
    CPen grey(PS_SOLID, 1, RGB(127, 127, 127));
    CPen light(PS_SOLID, 1, RGB(224, 224, 224));
    CPen* old = dc.SelectObject(&grey);
    dc.MoveTo(left, y);
    dc.LineTo(right, y);
    dc.SelectObject(&light);
    dc.MoveTo(left, y + 1);
    dc.LineTo(right + 1, y + 1);
    // Puts the first pen back so that neither local pen is still selected when it is destroyed.
    dc.SelectObject(old);
}

LRESULT CWizard::OnSize(WPARAM, LPARAM) {
    LayOut();
    return 0;
}

void CWizard::OnClose() {
    // Closing the window counts as Cancel, also on the last page, where the Cancel button itself
    // is disabled.
    OnCancel();
}

void CWizard::OnCancel() {
    m_loop.End(2);
}

void CWizard::OnNext() {
    // On the last page, for example index 3 of 4, the button means Finish: the run ends with 1 and
    // OnWizardNext is not asked.
    if (GetPageCount() - m_nCurrent == 1) {
        m_loop.End(1);
        return;
    }
    CWizardPage* current = GetCurrentPage();
    // The current page may refuse first; then the next page gets its window before its OnSetActive
    // is asked, so that hook can use its controls. Until ShowPage the current page stays in place.
    if (!current || !current->OnWizardNext()) return;
    const int next = GetNextPage();
    if (next < 0 || next >= GetPageCount() || !CreatePage(next)) return;
    if (!m_pages[next]->OnSetActive()) return;
    ShowPage(next);
    // Must follow ShowPage, which enables Back for every index but 0.
    if (next == GetPageCount() - 1) {
        m_btnNext.SetWindowText("&Finish");
        m_btnCancel.EnableWindow(FALSE);
        m_btnBack.EnableWindow(FALSE);
    }
    // Going forward after Back overwrites the old path: with history 0, 1, 2, going back to 1 and
    // then on to 3 gives 0, 1, 3.
    ++m_nHistoryPos;
    if (m_nHistoryPos < static_cast<int>(m_history.size()))
        m_history[m_nHistoryPos] = static_cast<short>(next);
    else
        m_history.push_back(static_cast<short>(next));
    SaveWindowPosition(this, m_strKey.c_str(), FALSE);
}

void CWizard::OnBack() {
    CWizardPage* current = GetCurrentPage();
    // At position 0 there is nothing to go back to. Both pages must agree before the position
    // changes, so a refusal leaves the history as it was.
    if (!current || m_nHistoryPos == 0 || !current->OnWizardBack()) return;
    // Taken from the history, not from the index, so pages skipped by GetNextPage are skipped
    // again. Its window was made when it was first shown.
    const int previous = m_history[m_nHistoryPos - 1];
    if (!m_pages[previous]->OnBackActive()) return;
    --m_nHistoryPos;
    ShowPage(previous);
}

int CWizard::GetNextPage() {
    return m_nCurrent + 1;
}

void CWizard::RestorePosition() {
    RestoreWindowPosition(this, m_strKey.c_str(), FALSE);
}

const MessageMap& CWizard::GetMessageMap() const {
    // Built once on first use and chained to the base map, which gets the messages not listed
    // here.
    static const MessageMap map(CWnd::GetMessageMap(), {
                                                           OnMessage(WM_PAINT, &CWizard::OnPaint),
                                                           OnMessage(WM_SIZE, &CWizard::OnSize),
                                                           OnMessage(WM_CLOSE, &CWizard::OnClose),
                                                           OnCommand(kCancelId, &CWizard::OnCancel),
                                                           OnCommand(kNextId, &CWizard::OnNext),
                                                           OnCommand(kBackId, &CWizard::OnBack),
                                                       });
    return map;
}
