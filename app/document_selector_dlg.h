// The Select Documents dialog: the author picks several of the project's source documents, for a
// scan or for the documents a rule test runs on. A choice is a text of document file names (name
// and extension) separated by ";"; the dialog is given the current choice, selects the documents it
// names (the last one named becomes the list's top item) and, after OK or a double-click, hands out
// the new choice and the chosen documents' positions in the document category. A project without
// documents never shows the list: the author is told, and the choice stays as it was.
#pragma once

#include <string>
#include <vector>

#include "foundation/qv_dialog.h"
#include "platform/afx/afx_ctrl.h"

class CQvDoc;

class CDocumentSelectorDlg : public CQvDialog {
public:
    CDocumentSelectorDlg(CQvDoc* document, LPCSTR choice, CWnd* parent);

    // The choice: as given until OK, then the selected documents' names in list order.
    const std::string& GetChoice() const { return m_strChoice; }
    // After OK: the selected documents' positions in the document category, in order.
    const std::vector<short>& GetSelection() const { return m_selection; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap& GetMessageMap() const override;

protected:
    CListBox m_list;
    CQvDoc* m_pDocument;
    std::string m_strChoice;
    std::vector<short> m_selection;
};
