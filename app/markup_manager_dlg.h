// The Markup Manager: for the source documents the author chooses, it strips markers (all, or only
// the rule-generated ones) or commits the rule-generated ones (turns them into the author's own, so
// that they no longer depend on the rules), for hotwords and for nodes separately. The dialog
// chooses; after Process it closes and the work runs under the conversion progress dialog, with a
// rule context of its own, through the engine's RemoveMarkup and AdoptGeneratedMarkup.
//
// A document is changed only when every pass on it succeeded: each pass writes a work file (an
// earlier pass into the "~hle" file of the temporary directory, the last into a work file made
// beside the RTF), and the last one replaces the RTF in one step; a DOC's temporary RTF is then
// converted back by Word. Only then are the project's fix-ups made (a hotword commit clears the
// document's hyperlink-rule assignments; a node commit expands its index entries into every index
// file, deletes its export list and clears its structure-rule assignment). A failure or a cancel
// before that leaves the document and the project as they were, and ends the run; the documents
// done before stay done. Every work file and temporary RTF is removed on every path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/qv_dialog.h"
#include "platform/afx/afx_ctrl.h"
#include "tfx/tfx_progress.h"

class CQvDoc;
class CBuildProcess;
class CConversionProgressDialog;
struct RuleContext;

class CMarkupManagerDlg : public CQvDialog {
public:
    // The actions of each kind of marker.
    enum Action { kNoChange = 0, kCommit = 1, kStripAll = 2, kStripGenerated = 3 };

    // build makes the RTF of each document (through Word for a DOC) and converts a DOC's back.
    CMarkupManagerDlg(CQvDoc* document, CBuildProcess* build, CWnd* parent);
    ~CMarkupManagerDlg() override;

    // The dialog's run, then, after Process, the work: IDOK or IDCANCEL as the dialog closed.
    int DoModal() override;

    BOOL OnInitDialog() override;
    // Process: the choice is taken and the dialog closes.
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap& GetMessageMap() const override;

    // The engine's progress: the current step's share, answered FALSE once cancelled.
    WORD OnProgress(DWORD done, DWORD total);

protected:
    void OnSelectAll();
    void OnToggleAll();
    void OnSelectByRuleFile();
    void UpdateProcessButton();
    void OnRadio(UINT) { UpdateProcessButton(); }
    Action CheckedAction(int first) const;

    // The work after Process; each failure has been shown when it answers.
    void Process();
    // One document: FALSE when the run must end.
    BOOL ProcessDocument(LPCSTR path);
    // The project's fix-ups once a committed document is in place.
    BOOL AfterCommit(LPCSTR path);

    CListBox m_documents;
    CComboBox m_ruleFiles;
    CQvDoc* m_pDocument;
    CBuildProcess* m_pBuild;
    CTfxProgress m_progress;
    std::unique_ptr<CConversionProgressDialog> m_pProgressDlg;
    RuleContext* m_pContext = nullptr;
    Action m_hotwordAction = kNoChange;
    Action m_nodeAction = kNoChange;
    BOOL m_bTwoPasses = FALSE;
    int m_nPass = 0;
    std::vector<int> m_selected;  // positions in the document category, in list order
};
