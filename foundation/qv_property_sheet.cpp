// The property sheet and page bases (see qv_property_sheet.h).
#include "foundation/qv_property_sheet.h"

#include "foundation/dialog_help.h"
#include "foundation/window_position.h"
#include "platform/afx/afx_app.h"

// Sheets use their key for the saved position, pages for the help context; a null key becomes an
// empty one.
CQvPropertySheet::CQvPropertySheet(LPCSTR key, LPCSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage), m_strKey(key ? key : "") {}

CQvPropertySheet::~CQvPropertySheet() = default;

const MessageMap& CQvPropertySheet::GetMessageMap() const {
    static const MessageMap map(CPropertySheet::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &CQvPropertySheet::OnCreate),
                                    OnCommand(ID_HELP, &CQvPropertySheet::OnHelp),
                                });
    return map;
}

// An answer of -1 makes Windows give up the creation, so the position and font are set only after
// the framework has succeeded.
LRESULT CQvPropertySheet::OnCreate(WPARAM wParam, LPARAM lParam) {
    if (CPropertySheet::OnCreate(wParam, lParam) == -1) return -1;
    RestorePosition();
    SetDialogFont(this);
    return 0;
}

// The main window gets the same command as from a menu; without one nothing happens.
void CQvPropertySheet::OnHelp() {
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->SendMessage(WM_COMMAND, ID_HELP);
}

// The position is saved first, while the window is sure to be there.
void CQvPropertySheet::OnOK() {
    SavePosition();
    CPropertySheet::OnOK();
}

BOOL CQvPropertySheet::RestorePosition() {
    return RestoreWindowPosition(this, m_strKey.c_str(), FALSE);
}

BOOL CQvPropertySheet::SavePosition() {
    return SaveWindowPosition(this, m_strKey.c_str(), FALSE);
}

CQvPropertyPage::CQvPropertyPage(LPCSTR key, UINT templateId)
    : CPropertyPage(templateId), m_strKey(key ? key : "") {}

CQvPropertyPage::~CQvPropertyPage() = default;

const MessageMap& CQvPropertyPage::GetMessageMap() const {
    static const MessageMap map(CPropertyPage::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &CQvPropertyPage::OnCreate),
                                });
    return map;
}

// The help context is set before the framework activates the page, so it is already that of this
// page during the activation.
BOOL CQvPropertyPage::OnSetActive() {
    m_nIDHelp = GetDialogHelpId(m_strKey.c_str());
    return CPropertyPage::OnSetActive();
}

// Default handles the current message with its own parameters, and its result is passed on
// unchanged.
LRESULT CQvPropertyPage::OnCreate(WPARAM, LPARAM) {
    LRESULT result = Default();
    SetDialogFont(this);
    return result;
}

// The font is set again here to reach controls added after WM_CREATE.
BOOL CQvPropertyPage::OnInitDialog() {
    BOOL result = CPropertyPage::OnInitDialog();
    SetDialogFont(this);
    return result;
}
