// The Structure Wizard: a first structure rule file for the open project without the Structure
// Designer. Its seven pages ask where to save the file, whether the structure comes from Word's
// heading styles or from styles the author picks (found by scanning documents through the
// style-file library), to which documents it applies, how node ids are composed from the heading
// texts, and whether an index template is to be made and in which order it lists the documents.
// Leaving the index page (without an index) or the order page builds the files: the rule file is
// written, added to the project and assigned, structure application is turned on for the build,
// and the index template is written and added; a failure shows the problem and keeps the wizard
// on its page, the author's answers as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/designer_services.h"
#include "designers/structure_wizard_ids.h"
#include "designers/wizard.h"

class CQvDoc;
class CBuildProcess;
struct RuleContext;
class CStructureWizard;

// Page 0: the rule file's path and the source of its styles.
class CStructureFilePage : public CWizardPage {
public:
    explicit CStructureFilePage(CQvDoc* document);
    void InitPage() override;
    // The path taken from the edit; an existing file only after the author agreed to overwrite it.
    BOOL OnWizardNext() override;
    const MessageMap& GetMessageMap() const override;

    BOOL m_bSpecifyStyles = FALSE;
    int m_nLevels = 3;
    std::string m_strPath;

protected:
    void OnHeadings();
    void OnChooseStyles();
    void OnLevels();
    void OnBrowse();
    void EnableLevels(BOOL enable);

    CQvDoc* m_pDocument;
};

// Page 1: all text files, or the ones chosen.
class CStructureApplyPage : public CWizardPage {
public:
    explicit CStructureApplyPage(CQvDoc* document);
    void InitPage() override;
    BOOL OnWizardNext() override;
    const MessageMap& GetMessageMap() const override;

    // The documents the structure applies to, in the list's order (full paths).
    std::vector<std::string> GetFiles() const;
    // A document as the lists show it: its directory relative to the project and its name.
    std::string Shown(const std::string& path) const;
    BOOL m_bAllFiles = TRUE;

protected:
    void OnAll();
    void OnChosen();

    CQvDoc* m_pDocument;
    std::vector<std::string> m_paths;  // item i's document
};

// Moves the current item of a list one place up or down with its selection and data, and keeps
// the two buttons enabled as the item's place allows.
class CMovableList {
public:
    void Bind(CWizardPage* page, int listId, BOOL multiple);
    void Move(int delta);
    void UpdateButtons();
    int Current() const;

private:
    CWizardPage* m_pPage = nullptr;
    int m_nList = 0;
    BOOL m_bMultiple = FALSE;
};

// Page 2: the styles of the documents, scanned each time the page is entered by Next.
class CStructureStylesPage : public CWizardPage {
public:
    CStructureStylesPage(CQvDoc* document, CStructureApplyPage* files);
    void InitPage() override;
    BOOL OnSetActive() override;
    BOOL OnWizardNext() override;
    const MessageMap& GetMessageMap() const override;

    // The selected styles from the top.
    std::vector<std::string> GetStyles() const;

protected:
    // One document's paragraph styles into the list; FALSE with the problem set.
    BOOL Scan(const std::string& path);
    void OnMoveUp() { m_list.Move(-1); }
    void OnMoveDown() { m_list.Move(1); }
    void OnSelChange() { m_list.UpdateButtons(); }

    CQvDoc* m_pDocument;
    CStructureApplyPage* m_pFiles;
    CMovableList m_list;
};

// Page 3: how node ids name the higher levels.
class CStructureNodeIdPage : public CWizardPage {
public:
    CStructureNodeIdPage() : CWizardPage(IDD_STRUCTURE_NODE_ID_PAGE) {}
    void InitPage() override;
    const MessageMap& GetMessageMap() const override;

    BOOL m_bAllHigherLevels = FALSE;
    int GetTopLevels() const;
    std::string GetSeparator() const;

protected:
    void OnAllHigher();
    void OnTopLevels();
};

// Page 4: the index template's name and file.
class CStructureIndexPage : public CWizardPage {
public:
    explicit CStructureIndexPage(CQvDoc* document);
    void InitPage() override;
    // The index file's path; an existing file only after the author agreed to overwrite it. With
    // "Skip index generation" the files are built here.
    BOOL OnWizardNext() override;
    const MessageMap& GetMessageMap() const override;

    BOOL m_bSkip = FALSE;
    std::string m_strIndexPath;
    std::string GetIndexName() const;

protected:
    void OnSkip();
    void OnMake();
    void EnableIndex(BOOL enable);

    CQvDoc* m_pDocument;
};

// Page 5: the order of the documents in the index; leaving it builds the files.
class CStructureIndexOrderPage : public CWizardPage {
public:
    explicit CStructureIndexOrderPage(CStructureApplyPage* files);
    void InitPage() override;
    BOOL OnSetActive() override;
    BOOL OnWizardNext() override;
    const MessageMap& GetMessageMap() const override;

    std::vector<std::string> GetFiles() const;

protected:
    void OnMoveUp() { m_list.Move(-1); }
    void OnMoveDown() { m_list.Move(1); }
    void OnSelChange() { m_list.UpdateButtons(); }

    CStructureApplyPage* m_pFiles;
    std::vector<std::string> m_paths;
    CMovableList m_list;
};

class CStructureFinishPage : public CWizardPage {
public:
    CStructureFinishPage() : CWizardPage(IDD_STRUCTURE_FINISH_PAGE) {}
};

class CStructureWizard : public CWizard, public CDesignerWizard {
public:
    CStructureWizard(CQvDoc* document, CWnd* parent);
    ~CStructureWizard() override;

    // 1 finished, 2 cancelled, 3 when the project has no text file (after saying so) or the
    // wizard could not be made.
    int DoModal() override;
    int GetNextPage() override;
    // The rule file and the index template from the pages' answers: FALSE after the problem was
    // shown.
    BOOL BuildFiles();
    // The main view's build process (null when there is none).
    CBuildProcess* GetBuildProcess() const;
    const MessageMap& GetMessageMap() const override;

protected:
    BOOL BuildStructureFile();
    BOOL BuildIndexTemplate();
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

    CQvDoc* m_pDocument;
    RuleContext* m_pContext = nullptr;
    WORD m_nHelpId = 0;
    std::unique_ptr<CStructureFilePage> m_pFilePage;
    std::unique_ptr<CStructureApplyPage> m_pApplyPage;
    std::unique_ptr<CStructureStylesPage> m_pStylesPage;
    std::unique_ptr<CStructureNodeIdPage> m_pNodeIdPage;
    std::unique_ptr<CStructureIndexPage> m_pIndexPage;
    std::unique_ptr<CStructureIndexOrderPage> m_pOrderPage;
    std::unique_ptr<CStructureFinishPage> m_pFinishPage;
};
