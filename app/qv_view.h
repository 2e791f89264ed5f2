// The main frame's one view: it draws nothing and stays hidden; it is the program's switchboard.
// It owns the modeless tool windows and the build process of the open project, receives every
// menu command that the application and the project document do not take, and hands each to a
// router that makes the dialog, sheet or object of another subsystem, runs it and deletes it.
// Modal dialogs run through it, so that the main window and every tool window are disabled around
// them and restored after, also when runs nest. It keeps the stack of the Node Browser's clients
// and runs the browser preview an automation client asked for once the call has returned.
//
// The tool windows whose classes come with later Parts (the browsers, Link Properties, the
// designers and their rule sheets) are held as windows: while one does not exist (before its
// Part, or after a failed creation) every operation on the tool windows skips it. A menu command
// whose handler calls such a Part has no handler here yet, so the framework greys it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/build_services.h"
#include "app/rule_designers.h"
#include "platform/afx/afx_view.h"

class CNodeBrowser;
class CQvDoc;
class CQvFrame;
class CPropertySheet;

// Whether each window was enabled before DisableToolWindows (TRUE for one that was not there or
// not visible), in this order.
struct ToolWindowState {
    BOOL nodeBrowser = TRUE;
    BOOL linkBrowser = TRUE;
    BOOL mainWindow = TRUE;
    BOOL linkProperties = TRUE;
    BOOL buildResults = TRUE;
    BOOL hyperLinkDesigner = TRUE;
    BOOL structureDesigner = TRUE;
};

// A dialog or page that can take a node from the Node Browser.
class CNodeBrowserClient {
public:
    virtual ~CNodeBrowserClient() = default;
    // What a double-click will do, completing "Double-click in the node list to "; empty when
    // the client takes nothing now.
    virtual std::string GetBrowserStatusText() = 0;
    // The caption of the Node Browser's transfer button; empty disables it.
    virtual std::string GetBrowserButtonText() = 0;
    virtual void OnBrowserNode(LPCSTR nodeId) = 0;
};

class CQvView : public CView {
public:
    CQvView() = default;
    ~CQvView() override;

    CQvDoc* GetQvDoc() const;

    // Tool windows and modal runs.
    ToolWindowState DisableToolWindows(BOOL disableNodeBrowser);
    void RestoreToolWindows(const ToolWindowState& state);
    int RunModalDialog(CDialog* dialog, BOOL disableNodeBrowser);
    int RunModalSheet(CPropertySheet* sheet, BOOL disableNodeBrowser);
    // 1, or 2 when a tool window refused to close (its save question cancelled).
    int CanCloseToolWindows();
    int ShowToolWindows(int mode);
    void RefreshBrowsers(BOOL nodeBrowser, BOOL linkBrowser);
    BOOL IsLinkPropertiesVisible() const;
    BOOL IsBuildResultsVisible() const;
    BOOL IsHyperlinkRulePropertiesVisible() const;
    BOOL IsStructurePropertiesVisible() const;
    CBuildProcess* GetBuildProcess() const { return m_pBuildProcess; }
    // For the main frame: the current modal dialog (or the frame) is activated; the window
    // active before is answered. Any other window is answered unchanged.
    CWnd* ActivateModalOrFrame(CWnd* window);

    // The Node Browser's clients.
    void PushNodeBrowserClient(CNodeBrowserClient* client);
    CNodeBrowserClient* PopNodeBrowserClient();
    void UpdateNodeBrowserClient();
    CNodeBrowserClient* GetNodeBrowserClient() const { return m_pCurrentClient; }
    // The Node Browser the view made (null while there is none).
    CNodeBrowser* GetNodeBrowser() const;

    // Routers (1 OK, 2 cancelled, 3 out of memory or failure).
    // The Select Documents dialog over the project's documents, the Node Browser disabled: list
    // is the current choice and after OK the new one (the list flag has no effect: the list
    // always allows several documents).
    int RunDocumentSelector(std::string& list, CWnd* owner, BOOL listFlag);
    // The same; after OK selection also holds the chosen documents' positions in the document
    // category (null otherwise).
    int RunDocumentSelectorForScan(std::string& list, CWnd* owner,
                                   std::shared_ptr<std::vector<short>>& selection, BOOL listFlag);
    int ShowResults(CWnd* owner, BOOL show);
    // The Node Browser selects the node (none for a null or empty id), shows itself and takes
    // the focus.
    int ShowNode(LPCSTR nodeId);
    int DoPublish(CWnd* owner);
    // 400 ms after the automation call that asks for it has returned, the document is converted
    // and shown in the browser.
    int SchedulePreview(LPCSTR path);
    // The rule designers (rule file: loaded into the designer when given) and their sheets
    // (qv_view_designers.cpp).
    int OpenHyperLinkDesigner(CWnd* parent, LPCSTR ruleFile);
    int OpenStructureDesigner(CWnd* parent, LPCSTR ruleFile);
    int ShowHyperlinkRuleProperties(HotwordDefinition** rule, SHORT index, CWnd* parent,
                                    BOOL focus);
    int ShowStructureProperties(BYTE kind, void* item, SHORT index, CWnd* parent, BOOL focus);
    // After a command that changed the project's rule files: the open designers rebuild their
    // File menus.
    void RefreshDesignerFileMenus();

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    const MessageMap& GetMessageMap() const override;

    // The tool windows (null when absent); the designers and sheets clear their own pointer
    // when they close.
    CWnd* m_pNodeBrowser = nullptr;
    CWnd* m_pLinkBrowser = nullptr;
    CWnd* m_pLinkProperties = nullptr;
    CRuleDesigner* m_pHyperLinkDesigner = nullptr;
    CRulePropertySheet* m_pHyperlinkRuleSheet = nullptr;
    CRuleDesigner* m_pStructureDesigner = nullptr;
    CRulePropertySheet* m_pStructureSheet = nullptr;
    BYTE m_nStructureSheetKind = 0;  // 1 level sheet, 2 rule sheet
    CBuildResultsDlg* m_pBuildResults = nullptr;

protected:
    CQvFrame* MainFrame() const;
    BOOL ProjectReady() const;  // a project open and no build running
    BOOL HasBuild() const;
    // The router pattern's failure: out of memory raised, 3 answered.
    static int OutOfMemory();

    // Update handlers.
    void OnUpdateProjectCommand(CCmdUI* ui);
    void OnUpdateSave(CCmdUI* ui);
    void OnUpdateBuildCommand(CCmdUI* ui);
    void OnUpdateBuildSheet(CCmdUI* ui);
    void OnUpdateResults(CCmdUI* ui);
    void OnUpdateTargetViewers(CCmdUI* ui);
    void OnUpdateGeneralSettings(CCmdUI* ui);
    void OnUpdateQvSettings(CCmdUI* ui);
    void OnUpdateWebSettings(CCmdUI* ui);
    void OnUpdatePublish(CCmdUI* ui);
    // A designer's Test: only with a build process to prepare the document.
    void OnUpdateDesignerTest(CCmdUI* ui);
    // The designer commands: with a project and the designers' factories installed.
    void OnUpdateRuleDesigner(CCmdUI* ui);
    void OnUpdateStructureWizard(CCmdUI* ui);

    // Command handlers.
    void OnCommonWordEditor();
    void OnSynonymEditor();
    void OnIndexEditor();
    void OnTargetViewers();
    void OnGeneralSettings();
    void OnQvSettings();
    void OnWebSettings();
    void OnScanChanges();
    void OnScanAll();
    void OnValidate();
    void OnBuild();
    void OnResults();
    void OnTest();
    void OnPublish();
    void OnHelpContents();
    void OnHelpSearch();
    void OnAbout();
    void OnScanDocument();
    void OnBrowseNodes();
    void OnProjectFiles();
    // The project text commands, Statistics and Edit File (qv_view_project.cpp).
    void OnImport();
    void OnExport();
    void OnStatistics();
    void OnEditFile();
    void OnHyperLinkDesigner();
    void OnStructureDesigner();
    // The commands of the designers' menus, handed to the designer that has them.
    BOOL OnHyperLinkDesignerCommand(UINT id);
    BOOL OnStructureDesignerCommand(UINT id);
    // The designers and their sheets destroyed with the view; the designers' close questions.
    void DestroyDesigners();
    int CloseDesigners();
    void OnScan();
    void OnStructureWizard();
    void OnMarkupManager();

    void OnPaintView();
    LRESULT OnShowWindowView(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimerView(WPARAM wParam, LPARAM lParam);
    void OnDestroyView();

private:
    // The common-word or synonym editor: the project's file in its editor, or the program
    // registered for the extension on the project directory. 0 after a failure was shown.
    int RunWordListEditor(BOOL hasFile, LPCSTR file, LPCSTR extension);
    template <typename Sheet>
    int RunSheet(Sheet* sheet, BOOL disableNodeBrowser);
    int RunBuild(void (CBuildProcess::*preset)());
    BOOL ProjectKeyAbove0(LPCSTR key) const;

    // Made at the first initial update, destroyed with the view.
    void MakeOrRefreshNodeBrowser();
    void DestroyNodeBrowser();

    CBuildProcess* m_pBuildProcess = nullptr;
    CNodeBrowser* m_pOwnNodeBrowser = nullptr;
    std::vector<CNodeBrowserClient*> m_clientStack;
    CNodeBrowserClient* m_pCurrentClient = nullptr;
    CWnd* m_pCurrentModal = nullptr;
    UINT m_nPreviewTimer = 0;
    std::string m_strPreviewPath;
};
