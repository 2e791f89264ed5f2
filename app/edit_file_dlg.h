// The Edit File dialog (template 128, key "EditDocument"): every file of the project's visible
// categories by file name, an edit whose text selects the first file whose name begins with it,
// and Edit, which closes the dialog and opens the chosen file in its editor (or says the file
// could not be found).
#pragma once

#include <string>

#include "app/project_file_list_box.h"
#include "foundation/qv_dialog.h"

class CQvDoc;

#define IDD_EDIT_FILE 128
#define IDC_EDIT_FILE_NAME 1014
#define IDC_EDIT_FILE_LIST 1015

class CEditFileDlg : public CQvDialog {
public:
    CEditFileDlg(CQvDoc* document, CWnd* owner);
    ~CEditFileDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

    // The chosen file opened after the dialog has closed; FALSE for none or a missing file.
    BOOL EditChosenFile();

private:
    void OnNameChange();
    void OnListSelChange();
    void OnListDblClk() { OnOK(); }
    void UpdateEditButton();

    CQvDoc* m_pDoc;
    CProjectFileListBox m_list;
    std::string m_strChosen;
    BOOL m_bSettingName = FALSE;
};
