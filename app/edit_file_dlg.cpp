// The Edit File dialog (see edit_file_dlg.h).
#include "app/edit_file_dlg.h"

#include "app/qv_doc.h"
#include "foundation/dialog_help.h"
#include "foundation/problem.h"
#include "platform/afx/afx_file.h"
#include "platform/core/codepage.h"

// Keeps an edit and a file list in step while the user picks one file. Typing selects the first
// matching row, and picking a row writes its name back into the edit, with m_bSettingName stopping
// that write from starting a new search. OnOK only records the path and ends the dialog; the
// caller runs EditChosenFile afterwards to check the file and open it.
CEditFileDlg::CEditFileDlg(CQvDoc* document, CWnd* owner)
    : CQvDialog(IDD_EDIT_FILE, owner, "EditDocument"), m_pDoc(document) {}

CEditFileDlg::~CEditFileDlg() {
    if (m_list.m_hWnd) m_list.UnsubclassWindow();
}

const MessageMap& CEditFileDlg::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnNotify(IDC_EDIT_FILE_NAME, EN_CHANGE, &CEditFileDlg::OnNameChange),
            OnNotify(IDC_EDIT_FILE_LIST, LBN_SELCHANGE, &CEditFileDlg::OnListSelChange),
            OnNotify(IDC_EDIT_FILE_LIST, LBN_DBLCLK, &CEditFileDlg::OnListDblClk),
        });
    return map;
}

BOOL CEditFileDlg::OnInitDialog() {
    const BOOL result = CQvDialog::OnInitDialog();
    RestorePosition();
    m_nIDHelp = GetDialogHelpId("EditDocument");
    // The list must be attached before it is filled, since its rows live in the control's window.
    m_list.SubclassDlgItem(IDC_EDIT_FILE_LIST, this);
    m_list.SetDocument(m_pDoc, CProjectFileListBox::Display::NameOnly);
    m_list.Fill();
    if (m_list.GetCount() > 0) {
        m_list.SetCurSel(0);
        // SetCurSel sends no LBN_SELCHANGE, so the handler is called directly to put the first
        // name into the edit.
        OnListSelChange();
    }
    UpdateEditButton();
    return result;
}

void CEditFileDlg::UpdateEditButton() {
    // GetCurSel is negative without a selection, which disables the button for an empty list.
    if (CWnd* edit = GetDlgItem(IDOK)) edit->EnableWindow(m_list.GetCurSel() >= 0);
}

void CEditFileDlg::OnNameChange() {
    if (m_bSettingName) return;
    std::string typed;
    if (CWnd* name = GetDlgItem(IDC_EDIT_FILE_NAME)) name->GetWindowText(typed);
    // Clearing the edit keeps the current selection.
    if (typed.empty()) return;
    for (int i = 0, n = m_list.GetCount(); i < n; ++i) {
        const std::string shown = m_list.GetDisplayText(i);
        // Typing "re" finds "Readme.doc"; the size test passes over names shorter than the typed
        // text. Without a match the earlier selection stays.
        if (shown.size() >= typed.size() && AnsiEqualNoCase(shown.substr(0, typed.size()), typed)) {
            m_list.SetCurSel(i);
            break;
        }
    }
    UpdateEditButton();
}

void CEditFileDlg::OnListSelChange() {
    const int selected = m_list.GetCurSel();
    if (selected >= 0) {
        // The name put into the edit must not select another file in turn.
        m_bSettingName = TRUE;
        SetDlgItemText(IDC_EDIT_FILE_NAME, m_list.GetDisplayText(selected));
        m_bSettingName = FALSE;
    }
    UpdateEditButton();
}

void CEditFileDlg::OnOK() {
    const int selected = m_list.GetCurSel();
    m_strChosen = selected >= 0 ? m_list.GetPath(selected) : std::string();
    // The position is saved before the dialog ends, while its window still exists.
    SavePosition();
    EndModal(IDOK);
}

BOOL CEditFileDlg::EditChosenFile() {
    if (m_strChosen.empty()) return FALSE;
    CFileStatus status;
    // A file can be listed in the project and yet be gone from the disk, so it is looked up before
    // the editor is started.
    if (!CFile::GetStatus(m_strChosen.c_str(), status)) {
        ReportProblem(2129, m_strChosen.c_str());
        return FALSE;
    }
    return m_pDoc->EditFile(m_strChosen.c_str(), TRUE);
}
