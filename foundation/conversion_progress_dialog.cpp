// The conversion progress dialog (see conversion_progress_dialog.h).
#include "foundation/conversion_progress_dialog.h"

#include "foundation/dialog_help.h"
#include "platform/afx/afx_app.h"

// Runs a modeless progress window that blocks its owner while work goes on. The worker calls
// SetPos, which updates the meter and then pumps messages, so a Cancel click reaches OnCancel and
// sets the flag during the work. If Create fails, the handles and the bar stay null and the owner
// stays enabled.
CConversionProgressDialog::CConversionProgressDialog(CWnd* owner)
    : CQvDialog(IDD_CONVERSION_PROGRESS, owner, kProgressDialogKey, FALSE) {
    if (!Create()) return;
    m_hStatus = ::GetDlgItem(m_hWnd, IDC_PROGRESS_STATUS);
    m_pBar = MakeProgressBar(m_hWnd);
    // Only a window this dialog disabled is enabled again when it goes.
    if (owner && owner->m_hWnd && !::EnableWindow(owner->m_hWnd, FALSE)) disabled_ = owner->m_hWnd;
}

CConversionProgressDialog::~CConversionProgressDialog() {
    // The owner is enabled before this window is destroyed, so that Windows can activate it again
    // instead of some other window.
    if (disabled_ && ::IsWindow(disabled_)) ::EnableWindow(disabled_, TRUE);
    m_pBar.reset();
    // Destroying the window here, while the object is still of this class, lets WM_DESTROY reach
    // OnDestroy through this message map and save the position.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

const MessageMap& CConversionProgressDialog::GetMessageMap() const {
    static const MessageMap map(CQvDialog::GetMessageMap(),
                                {
                                    OnMessage(WM_DESTROY, &CConversionProgressDialog::OnDestroy),
                                });
    return map;
}

BOOL CConversionProgressDialog::OnInitDialog() {
    BOOL result = CQvDialog::OnInitDialog();
    RestorePosition();
    m_nIDHelp = GetDialogHelpId(kProgressDialogKey);
    return result;
}

BOOL CConversionProgressDialog::SetPos(const CTfxProgress& model) {
    if (m_pBar) m_pBar->Update(model);
    return PumpMessages();
}

void CConversionProgressDialog::SetText(LPCSTR text) {
    SetProgressLine(m_hStatus, text);
}

BOOL CConversionProgressDialog::PumpMessages() {
    return PumpProgressMessages(m_hWnd, m_bCancelled);
}

void CConversionProgressDialog::OnCancel() {
    if (AfxMessageBox("Are you sure you want to interrupt the process?",
                      MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_bCancelled = TRUE;
}

void CConversionProgressDialog::OnDestroy() {
    SavePosition();
    Default();
}
