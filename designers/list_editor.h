// The List Editor: the small modal dialog behind every "..." button of a list field. It shows the
// field's entries one per line (sorted without case), lets the author add, change and delete
// them and gives back the kept entries joined with the sheet's separator. By its mode it also
// offers the pattern element menu, the substitutions menu, the Style List or, for node lists, the
// Node Browser, whose current client it is while it runs. The pages also use an unshown List
// Editor in mode 0 to take a list field apart (SetText, GetNextItem).
#pragma once

#include <string>

#include "app/qv_view.h"
#include "foundation/qv_dialog.h"
#include "platform/afx/afx_ctrl.h"

class CExpressionPopup;
class CQvDoc;

// The List Editor's modes.
enum ListEditorMode : WORD {
    kListPlain = 0,          // point sizes
    kListNodes = 1,          // node names, with the Node Browser
    kListSubstitutions = 3,  // variables, with the substitutions menu
    kListPatterns = 4,       // words and contexts, with the pattern element menu
    kListStyles = 5,         // style names, with the Style List
};

class CListEditorDlg : public CQvDialog, public CNodeBrowserClient {
public:
    CListEditorDlg(WORD mode, LPCSTR title, LPCSTR text, CWnd* parent, char separator,
                   CWnd* popupOwner, CExpressionPopup* popupState, CQvDoc* document);
    ~CListEditorDlg() override;

    // The joined entries after OK.
    const std::string& GetResult() const { return m_strText; }

    // Splitting: SetText keeps text to scan and answers its first piece, GetNextItem the next
    // one; an empty piece ends the list.
    std::string SetText(const std::string& text);
    std::string GetNextItem();

    std::string GetBrowserStatusText() override;
    std::string GetBrowserButtonText() override;
    void OnBrowserNode(LPCSTR nodeId) override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL DestroyWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap& GetMessageMap() const override;

protected:
    void OnEditChange();
    void UpdateControls();
    void OnBrowse();
    void OnNew();
    void OnDelete();
    void OnButton();

    // Leaves the Node Browser's stack when the dialog is on it.
    void PopClient();

    CButton m_btnMode;
    CButton m_btnNew;
    CEdit m_edit;
    CListBox m_list;
    CButton m_btnDelete;
    CButton m_btnBrowse;
    WORD m_nMode;
    std::string m_strTitle;
    std::string m_strText;
    char m_chSeparator;
    CWnd* m_pPopupOwner;
    CExpressionPopup* m_pPopupState;
    CQvDoc* m_pDocument;
    std::string m_strScan;

private:
    BOOL m_bClient = FALSE;  // pushed on the Node Browser's client stack
};

// The main view, null while there is none.
CQvView* GetDesignersView();
