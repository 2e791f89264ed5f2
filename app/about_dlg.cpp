// The About box (see about_dlg.h).
#include "app/about_dlg.h"

#include "app/qv_ids.h"
#include "foundation/dialog_help.h"
#include "platform/afx/afx_gdi.h"

// Fills the title and version line once when the dialog opens, and draws the picture by hand at
// each WM_PAINT over what the default painting has produced. OnInitDialog subclasses the version
// control so that m_wndVersion can set its text, and the destructor detaches it again if it is
// still attached.
CAboutDlg::CAboutDlg(CWnd* owner) : CQvDialog(IDD_ABOUTBOX, owner, "AboutBox") {}

CAboutDlg::~CAboutDlg() {
    if (m_wndVersion.m_hWnd) m_wndVersion.UnsubclassWindow();
}

const MessageMap& CAboutDlg::GetMessageMap() const {
    static const MessageMap map(CQvDialog::GetMessageMap(),
                                {
                                    OnMessage(WM_PAINT, &CAboutDlg::OnPaintAbout),
                                });
    return map;
}

BOOL CAboutDlg::OnInitDialog() {
    const BOOL result = CQvDialog::OnInitDialog();
    RestorePosition();
    m_nIDHelp = GetDialogHelpId("AboutBox");
    SetDlgItemText(IDC_ABOUT_TITLE, "Quorvel Author");
    if (m_wndVersion.SubclassDlgItem(IDC_ABOUT_VERSION, this))
        m_wndVersion.SetWindowText(std::string("Version ") + kAuthorVersion);
    return result;
}

void CAboutDlg::OnPaintAbout() {
    // Must come first: the default painting validates the update region, and the picture, drawn
    // through GetDC and so not clipped to that region, then lands on top.
    Default();
    CBitmap picture;
    if (!picture.LoadBitmap(IDB_ABOUT_PICTURE)) return;
    BITMAP info{};
    ::GetObject(static_cast<HBITMAP>(picture), sizeof info, &info);
    // At the dialog's left margin, level with the title line.
    RECT margin{5, 0, 0, 0};
    MapDialogRect(&margin);
    RECT title{};
    if (CWnd* line = GetDlgItem(IDC_ABOUT_TITLE)) {
        line->GetWindowRect(&title);
        ScreenToClient(&title);
    }
    const int x = margin.left, y = title.top;
    HDC dc = ::GetDC(m_hWnd);
    // A picture of 100 by 80 at (10, 20) has its shadow from (14, 24) to (114, 104); the picture
    // covers all but the strips at the right and bottom.
    const RECT shadow{x + 4, y + 4, x + 4 + info.bmWidth, y + 4 + info.bmHeight};
    ::FillRect(dc, &shadow, HandleFromWord<HBRUSH>(WordFromHandle(GetStockObject(DKGRAY_BRUSH))));
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP old = ::SelectObject(memory, static_cast<HBITMAP>(picture));
    ::BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(m_hWnd, dc);
}
