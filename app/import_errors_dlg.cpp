// The Import Errors dialog (see import_errors_dlg.h).
#include "app/import_errors_dlg.h"

#include "platform/gdi/gdi.h"

// Keeps its own copy of the log from construction and shows it when the dialog initialises; the
// stock font it sets belongs to the system and needs no deletion.
CImportErrorsDlg::CImportErrorsDlg(const std::string& log, CWnd* parent)
    : CDialog(IDD_IMPORT_ERRORS, parent), m_log(log) {}

BOOL CImportErrorsDlg::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    if (CWnd* edit = GetDlgItem(IDC_IMPORT_ERRORS_TEXT)) {
        edit->SetWindowText(m_log);
        ::SendMessage(edit->m_hWnd, WM_SETFONT, WordFromHandle(GetStockObject(ANSI_VAR_FONT)), 0);
    }
    return result;
}
