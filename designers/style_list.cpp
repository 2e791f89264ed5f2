// The Style List, the Web index warning and the dialog-control helpers (see style_list.h).
#include "designers/style_list.h"

#include "app/qv_doc.h"
#include "designers/designer_ids.h"
#include "platform/afx/afx_ddx.h"
#include "platform/core/codepage.h"
#include "platform/libs/qvlnk/qvlnk.h"

namespace {

// Fills a list with the project's styles from the link database and returns the user's pick,
// stores the check box of the index warning, and shifts or resizes single dialog controls. The
// style dialog uses m_strStyle both ways: it preselects an entry on opening and holds the result
// after OK.
constexpr const char* kStyleListSection = "__PROJECT__";
constexpr const char* kStyleListKey = "__GLOBALSTYLELIST__";
constexpr int kStyleEntrySize = 1024;

}  // namespace

CStyleListDlg::CStyleListDlg(CQvDoc* document, LPCSTR style, CWnd* parent)
    : CQvDialog(IDD_STYLE_LIST, parent, "ListEditor"),
      m_strStyle(style ? style : ""),
      m_pDocument(document) {}

const MessageMap& CStyleListDlg::GetMessageMap() const {
    static const MessageMap map(CQvDialog::GetMessageMap(),
                                {
                                    OnNotify(IDC_STYLE_LIST, LBN_DBLCLK, &CStyleListDlg::OnOK),
                                });
    return map;
}

void CStyleListDlg::DoDataExchange(CDataExchange* dx) {
    CQvDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_STYLE_LIST, m_list);
}

BOOL CStyleListDlg::OnInitDialog() {
    CQvDialog::OnInitDialog();
    const QVLNKHANDLE handle = m_pDocument ? m_pDocument->GetLinkHandle() : 0;
    // Without a document or link handle the count is 0 and the list stays empty.
    const LONG count = handle ? QVLNKNUMENTRIES(handle, kStyleListSection, kStyleListKey) : 0;
    for (LONG i = 0; i < count; ++i) {
        char entry[kStyleEntrySize] = {};
        // An entry the link database cannot deliver is left out.
        if (QVLNKGETENTRY(handle, kStyleListSection, kStyleListKey, i, entry, kStyleEntrySize))
            m_list.AddString(entry);
    }
    if (!m_strStyle.empty()) {
        const int items = m_list.GetCount();
        for (int i = 0; i < items; ++i) {
            std::string text;
            m_list.GetText(i, text);
            // Compares only the start of an entry, ignoring case, and stops at the first match:
            // "head" selects "Heading 1".
            if (lstrcmpi(text.substr(0, m_strStyle.size()).c_str(), m_strStyle.c_str()) == 0) {
                m_list.SetCurSel(i);
                break;
            }
        }
    }
    return TRUE;
}

// A double-click in the list ends here too. The selection is read before the base class closes the
// dialog; with none, the style becomes empty.
void CStyleListDlg::OnOK() {
    const int selected = m_list.GetCurSel();
    std::string chosen;
    if (selected != LB_ERR) m_list.GetText(selected, chosen);
    m_strStyle = chosen;
    CQvDialog::OnOK();
}

CWebIndexWarnDlg::CWebIndexWarnDlg(CWnd* parent)
    : CQvDialog(IDD_WEB_INDEX_WARN, parent, "WebIndexWarn") {}

void CWebIndexWarnDlg::DoDataExchange(CDataExchange* dx) {
    CQvDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_WEB_INDEX_DONT_SHOW, m_bDontDisplay);
}

void MoveDlgControl(HWND dialog, int id, SHORT dx, SHORT dy) {
    const HWND control = ::GetDlgItem(dialog, id);
    RECT r{};
    ::GetWindowRect(control, &r);
    // GetWindowRect gives screen coordinates, but a child window is placed in its parent's client
    // coordinates, so the shifted corner is converted first.
    POINT topLeft{r.left + dx, r.top + dy};
    ::ScreenToClient(dialog, &topLeft);
    ::SetWindowPos(control, nullptr, topLeft.x, topLeft.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// Width and height are differences, so no conversion is needed: a control 100 wide with dx -20
// becomes 80 wide.
void ResizeDlgControl(HWND dialog, int id, SHORT dx, SHORT dy) {
    const HWND control = ::GetDlgItem(dialog, id);
    RECT r{};
    ::GetWindowRect(control, &r);
    ::SetWindowPos(control, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}
