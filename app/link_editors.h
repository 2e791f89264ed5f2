// The Edit Reference Link dialog: edits the reference link of a hotword or a node as one list,
// the source on line 0, then each category followed by its target nodes. The author moves,
// deletes and adds lines (nodes come from the Node Browser, whose client the dialog is while it
// runs); OK replaces the stored link with the list, checked first so that a link the database
// would refuse changes nothing. Run modally by the main view.
#pragma once

#include <string>
#include <vector>

#include "app/qv_view.h"
#include "foundation/qv_dialog.h"
#include "platform/libs/qvlnk/qvlnk.h"

class CQvDoc;
struct DRAWITEMSTRUCT;

class CReferenceEditorDlg : public CQvDialog, public CNodeBrowserClient {
public:
    enum LineKind { kSource = 0, kCategory = 1, kNode = 2 };

    // kind: 0 a hotword's reference link, 1 a node's. The run answers 1 after the link was
    // stored, 2 cancelled, 3 when the link database failed.
    CReferenceEditorDlg(CQvDoc* document, LPCSTR source, int kind, CWnd* parent);
    ~CReferenceEditorDlg() override;

    std::string GetBrowserStatusText() override;
    std::string GetBrowserButtonText() override;
    void OnBrowserNode(LPCSTR nodeId) override;

    BOOL OnInitDialog() override;
    const MessageMap& GetMessageMap() const override;

protected:
    // One reference link added: the seam through which a test makes the database refuse it.
    virtual BOOL AddReference(LPCSTR category, LPCSTR node);

private:
    struct Line {
        int kind;
        std::string text;
    };
    CQvView* View() const;
    int LineCount() const;
    Line GetLine(int index) const;
    void InsertLine(int index, int kind, const std::string& text);
    int Selection() const;
    void Select(int index);

    void Fill();
    void UpdateButtons();
    // The first line the database cannot store, with why; empty when all can be.
    std::string CheckLines() const;
    // The stored link as category/node pairs, in order.
    BOOL ReadStored(std::vector<std::pair<std::string, std::string>>& links) const;

    void OnSelChange();
    void OnMoveUp();
    void OnMoveDown();
    void OnDeleteLine();
    void OnAddNode();
    void OnAddCategory();
    void OnCategoryEdit();
    void OnCategoryPick();
    void OnEnter();
    void OnStore();
    void OnCancel() override;
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnMeasureItem(WPARAM wParam, LPARAM lParam);
    void RenameSelectedCategory(const std::string& text);
    void EnableControl(int id, BOOL enable);

    CQvDoc* m_pDoc;
    QVLNKHANDLE m_hLink;
    std::string m_strSource;
    int m_nKind;
    std::string m_strCategory;
    BOOL m_bRename = TRUE;
    BOOL m_bClientPushed = FALSE;
};

// The Macro Editor: the text of a macro link, with the viewer's commands to insert at the caret
// and node ids taken from the Node Browser. On OK the caller's string receives the text.
class CMacroEditorDlg : public CQvDialog, public CNodeBrowserClient {
public:
    CMacroEditorDlg(std::string& macro, CQvDoc* document, CWnd* parent);
    ~CMacroEditorDlg() override;

    std::string GetBrowserStatusText() override { return "insert a node ID into the macro."; }
    std::string GetBrowserButtonText() override { return "=> Macro"; }
    void OnBrowserNode(LPCSTR nodeId) override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    const MessageMap& GetMessageMap() const override;

private:
    void OnCommandSelected();
    void OnAdd();
    void PopClient();

    std::string& m_strMacro;
    BOOL m_bClientPushed = FALSE;
};
