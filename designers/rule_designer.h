// What the HyperLink Designer and the Structure Designer share: a modeless dialog that edits one
// rule file of the project, with its own rule context, a tool bar, the saved size, the project's
// rule files appended to its File menu, the check that the open file belongs to the project, the
// apply-to edit of the documents the file is assigned to, the file dialogs, and the Test command,
// which applies the rules in memory to the first of those documents and opens the marked copy,
// tst$rule.rtf in the temporary directory, in Word. The marked copy is written into a work file
// of the temporary directory and takes the name in one step (the kernel's one-step replace) only
// after the rules ran through, so a link planted under the name is replaced, never followed, and
// a failure or cancel leaves no work file and no half-written output. The designer deletes itself
// when its window goes, after the view's sheets of it and the view's pointer to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/build_services.h"
#include "app/rule_designers.h"
#include "engine/context/rule_context.h"
#include "foundation/progress_dialog.h"
#include "foundation/toolbar_ex.h"
#include "tfx/tfx_progress.h"

class CQvDoc;
class CQvView;

// The designers' test output, an interface with Word and the program's exit.
inline constexpr const char* kTestOutputName = "tst$rule.rtf";

// The file name (name and extension) and the title (name alone) of a path.
std::string FileNameOf(const std::string& path);
std::string TitleOf(const std::string& path);

class CRuleDesignerBase : public CRuleDesigner {
public:
    // What tells the two designers apart.
    struct Kind {
        UINT templateId;
        LPCSTR key;             // position, help and the size keys key + "CX", "CY", "MAX"
        LPCSTR title;           // "HyperLink Designer"
        LPCSTR extension;       // the rule files' category: ".qvh"
        UINT firstFileCommand;  // the project files' commands in the File menu
        UINT toolBar;           // bitmap
        const UINT* buttons;    // tool-bar slots, 0 for a separator
        int buttonCount;
        LPCSTR openTitle, openFilter, saveTitle, saveFilter, defaultExtension;
        LPCSTR applyQuestion;  // asked when the build options do not apply these rules
        int listId;            // the rule list
        int leftLabelId;       // the first column's label
        int rightLabelId;      // the second column's label, moved with the column
        BOOL leftBound;        // the column starts no further left than past the first label
    };

    CRuleDesignerBase(const Kind& kind, CQvDoc* document, CWnd* parent);
    ~CRuleDesignerBase() override;

    // A save question answered; 1 to go on, 2 when cancelled. Frees the rules.
    virtual int SaveModified() = 0;
    virtual void OnNew() = 0;
    virtual int OnSave() = 0;
    virtual int OnSaveAs() = 0;
    void OnOpen();
    void OnOpenProjectFile(int n);
    int Close() override;
    void RefreshFileMenu() override;
    void OnTest();

    BOOL IsModified() const { return m_bModified; }
    BOOL IsUntitled() const { return m_bUntitled; }
    const std::string& GetPath() const { return m_strPath; }
    RuleContext* GetContext() const { return m_pContext; }
    CQvDoc* GetDocument() const { return m_pDocument; }

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { Close(); }
    void PostNcDestroy() override;
    const MessageMap& GetMessageMap() const override;

protected:
    // The rules in memory applied from the prepared RTF into output; FALSE with the reason in
    // the rule context.
    virtual BOOL ApplyRules(LPCSTR rtf, LPCSTR output) = 0;
    // The designer's open rule sheet asked to save and destroyed: FALSE when the user cancelled.
    virtual BOOL CloseSheets() = 0;
    // The designer's sheets destroyed without a question, nested ones first.
    virtual void DestroySheets() = 0;
    // The view's pointer to this designer.
    virtual CRuleDesigner*& ViewSlot(CQvView* view) = 0;
    // The apply-to edit filled from the project's assignments, and the assignments replaced by
    // the edit's documents.
    virtual std::string ReadApplyTo() = 0;
    virtual void AssignDocuments(const std::vector<std::string>& documents) = 0;
    // The build options' switch for these rules, read after LoadDefaults and written before
    // SaveDefaults.
    virtual BOOL* ApplySwitch(CBuildProcess* build) = 0;

    // The rule file's category, -1 without a project.
    int RuleCategory() const;
    // TRUE when the titled file is in the project's list.
    BOOL IsInProject() const;
    // The project check: a titled file outside the project's list may be added; the apply-to
    // controls are enabled only for a titled file in the project.
    void CheckProject();
    // The apply-to edit's documents (full paths of documents of the project, once each).
    std::vector<std::string> ApplyToDocuments() const;
    // The pieces of an apply-to text between its ";" separators, empty ones included.
    static std::vector<std::string> SplitApplyTo(const std::string& text);
    // After the window's first fill: the project's rule file loaded when it is the only one. A
    // file that cannot be read leaves the designer open and untitled (the reason shown).
    void LoadOnlyProjectFile();
    // The assignments stored (for a file in the project only), then the build options' question.
    void StoreApplyTo();
    void SetTitle();
    void SetPath(const std::string& path);
    // The file dialogs: the chosen path, empty after Cancel.
    std::string AskOpenPath();
    std::string AskSavePath();
    void BuildFileMenu();
    void RemoveFileMenu();
    // The window's saved size, and the tool bar.
    void RestoreSize();
    BOOL CreateToolBar();
    void UpdateToolBar();
    // Shows the rule context's problem.
    void ShowRuleProblem();
    // The second column's position for the current client width.
    void LayOut();
    void OnSelectDocuments();
    virtual void OnApplyToChange();

    LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
    void OnDestroyDesigner();

    const Kind& m_kind;
    CQvDoc* m_pDocument;
    RuleContext* m_pContext = nullptr;
    std::string m_strPath;
    BOOL m_bUntitled = TRUE;
    BOOL m_bModified = FALSE;
    CToolBarEx m_toolBar;
    CTfxProgress m_progress;
    CProgressDialog* m_pProgress = nullptr;
    int m_nPrevSelection = LB_ERR;
    int m_nFileItems = 0;  // project files in the File menu (with a separator before them)
    BOOL m_bLoadingApplyTo = FALSE;

    // The runners' progress callback over the test's progress dialog: 0 once the user cancelled.
    static WORD TestProgressCallback(DWORD position, DWORD size, LPVOID data);

private:
    // Steps 3 to 8 of the test, with the progress dialog made; step 9 is the caller's.
    void RunTestSteps(std::string* temporaryRtf);
};
