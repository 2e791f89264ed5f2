// The main view's command routing (see qv_view.h): the update rule of the project commands and
// the handlers of the commands whose work lies in the project document, the program launcher and
// the build and publishing services. The tool windows and modal runs live in qv_view_tools.cpp.
//
// Commands of the main menu that come with later Parts and so have neither handler nor update
// rule here yet (the framework greys them): 32842 Scan (the document selector), 32929 Link
// Browser, 32854 Structure Wizard and 32981 Markup Manager. The browsers' routers live in
// qv_view_browsers.cpp, those of project text, Statistics and Edit File in qv_view_project.cpp.
#include "app/qv_view.h"

#include <cstdlib>
#include <new>

#include "app/about_dlg.h"
#include "app/publish_services.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_ids.h"
#include "foundation/problem.h"
#include "platform/kernel/launch.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_launch.h"

namespace {

// OnTimerView acts on this id alone and leaves other timers to the default handling, so another
// timer of this view needs a different number.
constexpr UINT kPreviewTimer = 6;
// In milliseconds: the pause between the last preview request and the preview itself.
constexpr UINT kPreviewDelay = 400;

}  // namespace

CQvView::~CQvView() {
    // The view owns the build process it made in OnInitialUpdate. It lives until here, past the
    // destruction of the window, and may still be null if no build services were present.
    delete m_pBuildProcess;
}

const MessageMap& CQvView::GetMessageMap() const {
    // Built once, on the first call, and shared by all views of this class; messages not listed go
    // on to the map of CView. A command usually needs two entries, one for its handler and one for
    // the rule that enables it. The OnCommandEx ranges send whole blocks of ids to a single
    // designer handler.
    static const MessageMap map(
        CView::GetMessageMap(),
        {
            OnMessage(WM_PAINT, &CQvView::OnPaintView),
            OnMessage(WM_SHOWWINDOW, &CQvView::OnShowWindowView),
            OnMessage(WM_TIMER, &CQvView::OnTimerView),
            OnMessage(WM_DESTROY, &CQvView::OnDestroyView),
            // The project document's commands, under the view's update rule.
            OnUpdateCommand(ID_FILE_CLOSE, &CQvView::OnUpdateProjectCommand),
            OnUpdateCommand(ID_FILE_SAVE, &CQvView::OnUpdateSave),
            OnUpdateCommand(ID_FILE_SAVE_AS, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_TOOLS_COMMON_WORDS, &CQvView::OnCommonWordEditor),
            OnUpdateCommand(ID_TOOLS_COMMON_WORDS, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_TOOLS_SYNONYMS, &CQvView::OnSynonymEditor),
            OnUpdateCommand(ID_TOOLS_SYNONYMS, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_TOOLS_INDEX_EDITOR, &CQvView::OnIndexEditor),
            OnUpdateCommand(ID_TOOLS_INDEX_EDITOR, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_TARGET_VIEWERS, &CQvView::OnTargetViewers),
            OnUpdateCommand(ID_TARGET_VIEWERS, &CQvView::OnUpdateTargetViewers),
            OnCommand(ID_TARGET_GENERAL, &CQvView::OnGeneralSettings),
            OnUpdateCommand(ID_TARGET_GENERAL, &CQvView::OnUpdateGeneralSettings),
            OnCommand(ID_TARGET_QUORVEL, &CQvView::OnQvSettings),
            OnUpdateCommand(ID_TARGET_QUORVEL, &CQvView::OnUpdateQvSettings),
            OnCommand(ID_TARGET_WEB, &CQvView::OnWebSettings),
            OnUpdateCommand(ID_TARGET_WEB, &CQvView::OnUpdateWebSettings),
            OnCommand(ID_BUILD_SCAN_CHANGES, &CQvView::OnScanChanges),
            OnUpdateCommand(ID_BUILD_SCAN_CHANGES, &CQvView::OnUpdateBuildCommand),
            OnCommand(ID_BUILD_SCAN_ALL, &CQvView::OnScanAll),
            OnUpdateCommand(ID_BUILD_SCAN_ALL, &CQvView::OnUpdateBuildCommand),
            OnCommand(ID_BUILD_VALIDATE, &CQvView::OnValidate),
            OnUpdateCommand(ID_BUILD_VALIDATE, &CQvView::OnUpdateBuildCommand),
            OnCommand(ID_BUILD_BUILD, &CQvView::OnBuild),
            OnUpdateCommand(ID_BUILD_BUILD, &CQvView::OnUpdateBuildSheet),
            OnCommand(ID_BUILD_RESULTS, &CQvView::OnResults),
            OnUpdateCommand(ID_BUILD_RESULTS, &CQvView::OnUpdateResults),
            OnCommand(ID_BUILD_TEST, &CQvView::OnTest),
            OnUpdateCommand(ID_BUILD_TEST, &CQvView::OnUpdateBuildCommand),
            OnCommand(ID_BUILD_PUBLISH, &CQvView::OnPublish),
            OnUpdateCommand(ID_BUILD_PUBLISH, &CQvView::OnUpdatePublish),
            OnCommand(ID_HELP_CONTENTS, &CQvView::OnHelpContents),
            OnCommand(ID_HELP_SEARCH, &CQvView::OnHelpSearch),
            OnCommand(ID_APP_ABOUT, &CQvView::OnAbout),
            OnCommand(ID_BUILD_SCAN_DOCUMENT, &CQvView::OnScanDocument),
            OnCommand(ID_FILE_IMPORT, &CQvView::OnImport),
            OnUpdateCommand(ID_FILE_IMPORT, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_FILE_EXPORT, &CQvView::OnExport),
            OnUpdateCommand(ID_FILE_EXPORT, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_PROJECT_STATISTICS, &CQvView::OnStatistics),
            OnUpdateCommand(ID_PROJECT_STATISTICS, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_PROJECT_EDIT_FILE, &CQvView::OnEditFile),
            OnUpdateCommand(ID_PROJECT_EDIT_FILE, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_BROWSE_NODES, &CQvView::OnBrowseNodes),
            OnCommand(ID_PROJECT_FILES, &CQvView::OnProjectFiles),
            OnUpdateCommand(ID_PROJECT_FILES, &CQvView::OnUpdateProjectCommand),
            OnUpdateCommand(ID_BROWSE_NODES, &CQvView::OnUpdateProjectCommand),
            OnCommand(ID_BUILD_SCAN, &CQvView::OnScan),
            OnUpdateCommand(ID_BUILD_SCAN, &CQvView::OnUpdateBuildCommand),
            OnCommand(ID_MARKUP_STRUCTURE_WIZARD, &CQvView::OnStructureWizard),
            OnUpdateCommand(ID_MARKUP_STRUCTURE_WIZARD, &CQvView::OnUpdateStructureWizard),
            OnCommand(ID_MARKUP_MANAGER, &CQvView::OnMarkupManager),
            OnUpdateCommand(ID_MARKUP_MANAGER, &CQvView::OnUpdateBuildCommand),
            // The rule designers (qv_view_designers.cpp).
            OnCommand(ID_TOOLS_HYPERLINK_DESIGNER, &CQvView::OnHyperLinkDesigner),
            OnUpdateCommand(ID_TOOLS_HYPERLINK_DESIGNER, &CQvView::OnUpdateRuleDesigner),
            OnCommand(ID_TOOLS_STRUCTURE_DESIGNER, &CQvView::OnStructureDesigner),
            OnUpdateCommand(ID_TOOLS_STRUCTURE_DESIGNER, &CQvView::OnUpdateRuleDesigner),
            OnCommandEx(ID_HD_COMMANDS_1_FIRST, ID_HD_COMMANDS_1_LAST,
                        &CQvView::OnHyperLinkDesignerCommand),
            OnCommandEx(ID_HD_RULE_PROPERTIES, &CQvView::OnHyperLinkDesignerCommand),
            OnCommandEx(ID_HD_COMMANDS_2_FIRST, ID_HD_COMMANDS_2_LAST,
                        &CQvView::OnHyperLinkDesignerCommand),
            OnCommandEx(ID_HD_PROJECT_FILE_FIRST, ID_HD_PROJECT_FILE_LAST,
                        &CQvView::OnHyperLinkDesignerCommand),
            OnUpdateCommand(ID_HD_TEST, &CQvView::OnUpdateDesignerTest),
            OnCommandEx(ID_SD_COMMANDS_1_FIRST, ID_SD_COMMANDS_1_LAST,
                        &CQvView::OnStructureDesignerCommand),
            OnCommandEx(ID_SD_COMMANDS_2_FIRST, ID_SD_COMMANDS_2_LAST,
                        &CQvView::OnStructureDesignerCommand),
            OnCommandEx(ID_SD_PROJECT_FILE_FIRST, ID_SD_PROJECT_FILE_LAST,
                        &CQvView::OnStructureDesignerCommand),
            OnUpdateCommand(ID_SD_TEST, &CQvView::OnUpdateDesignerTest),
        });
    return map;
}

CQvDoc* CQvView::GetQvDoc() const {
    // Null both without a document and with a document of another type. Many command handlers
    // below use the result untested, so they depend on their update rule having passed
    // ProjectReady.
    return dynamic_cast<CQvDoc*>(GetDocument());
}

CQvFrame* CQvView::MainFrame() const {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

BOOL CQvView::ProjectReady() const {
    CQvDoc* doc = GetQvDoc();
    // A view without a build process counts as not building, so project commands work there too.
    // While a build runs this is false, which greys each command whose rule includes it.
    return doc && doc->IsProjectOpen() && !(m_pBuildProcess && m_pBuildProcess->m_bRunning);
}

BOOL CQvView::HasBuild() const {
    return m_pBuildProcess != nullptr;
}

// Shows the message and returns a fixed result, so that RunSheet and DoPublish can report the
// failure and leave in one statement.
int CQvView::OutOfMemory() {
    TfxError("ERR_TFXOUTOFMEMORY");
    return 3;
}

BOOL CQvView::ProjectKeyAbove0(LPCSTR key) const {
    CQvDoc* doc = GetQvDoc();
    // atoi gives 0 for empty or non-numeric text, so a key that is unset or holds "yes" counts as
    // off, as do "0" and negative numbers; "1" counts as on.
    return doc && std::atoi(doc->GetProjectString(key, 0).c_str()) > 0;
}

// --- Update rule ---------------------------------------------------------------------------------

void CQvView::OnUpdateProjectCommand(CCmdUI* ui) {
    ui->Enable(ProjectReady());
}

void CQvView::OnUpdateSave(CCmdUI* ui) {
    // ProjectReady must stay on the left: it proves that the document exists before IsModified is
    // called on it.
    ui->Enable(ProjectReady() && GetQvDoc()->IsModified());
}

void CQvView::OnUpdateBuildCommand(CCmdUI* ui) {
    ui->Enable(ProjectReady() && HasBuild());
}

void CQvView::OnUpdateBuildSheet(CCmdUI* ui) {
    ui->Enable(ProjectReady() && HasBuild() && GetBuildServices());
}

void CQvView::OnUpdateResults(CCmdUI* ui) {
    // The results object can outlive its window, so the pointer, the window handle and the
    // finished state are tested in that order.
    ui->Enable(ProjectReady() && m_pBuildResults && m_pBuildResults->m_hWnd &&
               m_pBuildResults->IsFinished());
}

void CQvView::OnUpdateTargetViewers(CCmdUI* ui) {
    ui->Enable(ProjectReady() && GetPublishServices());
}

void CQvView::OnUpdateGeneralSettings(CCmdUI* ui) {
    ui->Enable(ProjectReady() && GetPublishServices());
}

void CQvView::OnUpdateQvSettings(CCmdUI* ui) {
    // One of the two outputs is enough: with "WindowsOutput" at 0 and "MacOutput" at 1 the command
    // is enabled.
    ui->Enable(ProjectReady() && GetPublishServices() &&
               (ProjectKeyAbove0("WindowsOutput") || ProjectKeyAbove0("MacOutput")));
}

void CQvView::OnUpdateWebSettings(CCmdUI* ui) {
    ui->Enable(ProjectReady() && GetPublishServices() && ProjectKeyAbove0("WebOutput"));
}

void CQvView::OnUpdatePublish(CCmdUI* ui) {
    ui->Enable(ProjectReady() && GetPublishServices());
}

// --- Commands ------------------------------------------------------------------------------------

int CQvView::RunWordListEditor(BOOL hasFile, LPCSTR file, LPCSTR extension) {
    // Lifted first, so that the frame does not stay above the editor about to open.
    if (CQvFrame* frame = MainFrame()) frame->SetAlwaysOnTop(FALSE);
    CQvDoc* doc = GetQvDoc();
    if (hasFile) return doc->EditFile(file, TRUE) ? 1 : 0;  // a failure has been shown
    std::string program;
    // With no file of the project to name, a made-up one carries the extension: ".qvc" gives
    // "dummy.qvc".
    if (TfxFindExecutable((std::string("dummy") + extension).c_str(), &program)) {
        const std::string commandLine = program + " " + doc->GetProjectDir(FALSE);
        // Results below 32 are errors, as with WinExec. They fall through to the same ShowProblem
        // as a program that was not found.
        if (TfxRunProgram(commandLine.c_str(), SW_SHOW) >= 32) return 1;
    }
    ShowProblem();
    return 0;
}

void CQvView::OnCommonWordEditor() {
    CQvDoc* doc = GetQvDoc();
    const BOOL has = doc->HasCommonWordFile();
    // The pointer is tested because a std::string must not be built from null; a missing name
    // becomes an empty string. The local copy keeps the text alive during the call that follows.
    const std::string file = has && doc->GetCommonWordFile() ? doc->GetCommonWordFile() : "";
    RunWordListEditor(has, file.c_str(), ".qvc");
}

void CQvView::OnSynonymEditor() {
    CQvDoc* doc = GetQvDoc();
    const BOOL has = doc->HasSynonymFile();
    const std::string file = has && doc->GetSynonymFile() ? doc->GetSynonymFile() : "";
    // Same path as the common words, with the synonym list and its own extension.
    RunWordListEditor(has, file.c_str(), ".qvm");
}

void CQvView::OnIndexEditor() {
    if (CQvFrame* frame = MainFrame()) frame->SetAlwaysOnTop(FALSE);
    CQvDoc* doc = GetQvDoc();
    std::string commandLine = std::string("qvidxedt.exe") + " /x " + doc->GetProjectDir(TRUE);
    // A file is named only when the choice is clear. With one index file the line reads
    // "qvidxedt.exe /x", the directory, then the file; with none or several it ends after the
    // directory.
    if (doc->GetIndexFileCount() == 1) {
        if (LPCSTR file = doc->GetIndexFile(0)) commandLine += std::string(" ") + file;
    }
    // WinExec returns more than 31 on success; smaller values are error codes.
    if (WinExec(commandLine.c_str(), SW_SHOW) < 32) ReportProblem(2200);
}

void CQvView::OnTargetViewers() {
    CTargetViewersDlg* dialog = NewTargetViewersDlg(GetQvDoc(), MainFrame());
    // The factory answers null when it cannot make the dialog. Otherwise the dialog belongs to
    // this method, which deletes it after the modal run.
    if (!dialog) {
        OutOfMemory();
        return;
    }
    RunModalDialog(dialog, TRUE);
    delete dialog;
}

// Takes ownership of the sheet and deletes it after the run. Callers may pass a factory's result
// straight in, because null is answered as out of memory. As a template it deletes through the
// sheet's own type.
template <typename Sheet>
int CQvView::RunSheet(Sheet* sheet, BOOL disableNodeBrowser) {
    if (!sheet) return OutOfMemory();
    const int result = RunModalSheet(sheet, disableNodeBrowser);
    delete sheet;
    return result;
}

void CQvView::OnGeneralSettings() {
    RunSheet(NewGeneralSettingsSheet(GetQvDoc(), MainFrame()), FALSE);
}

void CQvView::OnQvSettings() {
    RunSheet(NewQvSettingsSheet(GetQvDoc(), MainFrame()), FALSE);
}

void CQvView::OnWebSettings() {
    RunSheet(NewWebSettingsSheet(GetQvDoc(), MainFrame()), FALSE);
}

// The preset is a method of the build process that selects the kind of run. The same process
// object serves one run after another, so the preset must be called each time before Perform.
// Returns 0 without a build process.
int CQvView::RunBuild(void (CBuildProcess::*preset)()) {
    if (!m_pBuildProcess) return 0;
    (m_pBuildProcess->*preset)();
    return m_pBuildProcess->Perform(MainFrame(), FALSE);
}

void CQvView::OnScanChanges() {
    RunBuild(&CBuildProcess::SetToScanChanges);
}

void CQvView::OnScanAll() {
    RunBuild(&CBuildProcess::SetToScanAll);
}

void CQvView::OnValidate() {
    RunBuild(&CBuildProcess::SetToValidate);
}

void CQvView::OnScanDocument() {
    // The message map gives this command no update rule, so the null test in RunBuild is what
    // covers a view without a build process.
    RunBuild(&CBuildProcess::SetToScanDocument);
}

void CQvView::OnBuild() {
    // TRUE disables the node browser while the sheet is open; the settings sheets leave it usable.
    RunSheet(NewBuildSheet(GetQvDoc(), m_pBuildProcess, MainFrame()), TRUE);
}

void CQvView::OnResults() {
    ShowResults(MainFrame(), TRUE);
}

void CQvView::OnTest() {
    // A null build process is passed over silently.
    if (m_pBuildProcess) m_pBuildProcess->TestLibrary(MainFrame());
}

void CQvView::OnPublish() {
    DoPublish(MainFrame());
}

// Does not use RunSheet, because the library title must be checked between making the sheet and
// running it. A failed check deletes the sheet unseen and returns 0; otherwise the result is that
// of the modal run.
int CQvView::DoPublish(CWnd* owner) {
    CPublishSheet* sheet = NewPublishSheet(GetQvDoc(), owner);
    if (!sheet) return OutOfMemory();
    if (!sheet->CheckLibraryTitle()) {
        delete sheet;
        return 0;
    }
    const int result = RunModalSheet(sheet, TRUE);
    delete sheet;
    return result;
}

void CQvView::OnHelpContents() {
    AfxGetApp()->WinHelp(0, HELP_CONTENTS);
}

void CQvView::OnHelpSearch() {
    // A partial-key request with an empty string opens the help search with no keyword filled in.
    // The named local lives until WinHelp has returned.
    LParamOf empty("");
    AfxGetApp()->WinHelp(static_cast<DWORD>(static_cast<LPARAM>(empty)), HELP_PARTIALKEY);
}

void CQvView::OnAbout() {
    // The nothrow form gives null instead of an exception, which lets the failure take the same
    // path as the other dialogs.
    auto* about = new (std::nothrow) CAboutDlg(MainFrame());
    if (!about) {
        OutOfMemory();
        return;
    }
    about->DoModal();
    delete about;
}

// Delays the preview so that quick successive requests end in one. Setting a timer whose id is
// already running restarts it: calls at 0 and 300 ms give a single preview at about 700 ms, of the
// second path.
int CQvView::SchedulePreview(LPCSTR path) {
    m_nPreviewTimer = SetTimer(kPreviewTimer, kPreviewDelay);
    // Copied, since the caller's pointer need not outlive this call while the timer is pending;
    // null becomes an empty path.
    m_strPreviewPath = path ? path : "";
    return 1;
}

LRESULT CQvView::OnTimerView(WPARAM wParam, LPARAM) {
    if (wParam != kPreviewTimer) return Default();
    // A window timer repeats until it is killed. Stopping it before the preview keeps a slow
    // preview from being started again by the next tick.
    KillTimer(kPreviewTimer);
    m_nPreviewTimer = 0;
    // The protocol object exists only for this statement and is released once the preview returns;
    // if none can be made, the request is dropped.
    if (std::unique_ptr<CQVProtocol> protocol = NewProtocol())
        protocol->PreviewDocument(m_strPreviewPath.c_str());
    return 0;
}

// --- The view's window ---------------------------------------------------------------------------

void CQvView::OnInitialUpdate() {
    // The null test keeps an existing build process if the update runs again. Without build
    // services the pointer stays null, and HasBuild then greys the build commands.
    if (!m_pBuildProcess && GetBuildServices()) {
        m_pBuildProcess = NewBuildProcess(GetQvDoc());
        // The failure is reported but does not end the update: the view goes on without a build
        // process.
        if (!m_pBuildProcess) TfxError("ERR_TFXOUTOFMEMORY");
    }
    MakeOrRefreshNodeBrowser();
    // The Link Browser is made (or refreshed) here once it exists.
    CView::OnInitialUpdate();
}

// Nothing to draw, as OnPaintView hides the window after each paint.
void CQvView::OnDraw(CDC*) {}

void CQvView::OnPaintView() {
    // The paint message is answered first; then the window is put at the bottom and hidden,
    // without being moved, resized or activated. The view is there to route commands and not to be
    // seen.
    OnPaint();
    ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

LRESULT CQvView::OnShowWindowView(WPARAM wParam, LPARAM lParam) {
    // Goes straight to the system's default procedure, without the framework's Default that other
    // handlers here use.
    return ::DefWindowProc(m_hWnd, WM_SHOWWINDOW, wParam, lParam);
}

void CQvView::OnDestroyView() {
    // The window is destroyed before the object that serves it, and only if it still exists. The
    // pointer is then cleared, because OnUpdateResults tests it.
    if (m_pBuildResults) {
        if (m_pBuildResults->m_hWnd) m_pBuildResults->DestroyWindow();
        delete m_pBuildResults;
        m_pBuildResults = nullptr;
    }
    // The tool windows go while the view's own window still exists, and their pointers are cleared
    // so that nothing reaches a destroyed one.
    DestroyNodeBrowser();
    DestroyDesigners();
    // The other tool windows are their own Parts': each goes here once it exists.
    m_pNodeBrowser = m_pLinkBrowser = m_pLinkProperties = nullptr;
    // Comes last, so that the default handling of the destroy message runs only after the tool
    // windows are gone.
    Default();
}
