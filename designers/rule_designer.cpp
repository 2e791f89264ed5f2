// The designers' shared window, file menu, project check, apply-to list and Test (see
// rule_designer.h).
#include "designers/rule_designer.h"

#include <new>

#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_view.h"
#include "designers/designer_ids.h"
#include "designers/list_editor.h"
#include "engine/rule_variables.h"
#include "foundation/dialog_help.h"
#include "foundation/path_utils.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_cmdui.h"
#include "platform/afx/afx_dlgs.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_tempfile.h"

namespace {

// Runs the modeless window that the concrete designers share and leaves loading, sheets,
// assignments and the applying of rules to their virtual methods. The path, the untitled and
// modified flags and the rule context are the state that opening, checking, saving and testing
// have in common. The File menu and the apply-to controls follow the rule file's category in the
// project, so they are rebuilt or checked again when that list changes. Closing asks about changes
// first, then stores the size and destroys the window, which in turn deletes the object.
constexpr const char* kPositions = "Dialog Positions";
constexpr int kToolBarHeight = 27;
constexpr UINT kToolBarId = 0xE800;
constexpr DWORD kToolBarStyle = 0x50002800;
constexpr int kMaxFileItems = 6;

// A colon ends the directory part too, so "c:rules.qvh" gives 2; a path with no separator at all
// gives 0.
size_t NameStart(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string FileNameOf(const std::string& path) {
    return path.substr(NameStart(path));
}

std::string TitleOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    // Only the last dot counts: "a.b.qvh" becomes "a.b". Without a dot rfind gives npos and substr
    // keeps the whole name.
    return name.substr(0, name.rfind('.'));
}

// m_kind is a reference, so the Kind passed in must outlive the designer.
CRuleDesignerBase::CRuleDesignerBase(const Kind& kind, CQvDoc* document, CWnd* parent)
    : CRuleDesigner(kind.templateId, parent, kind.key), m_kind(kind), m_pDocument(document) {
    m_pContext = CreateRuleContext();
}

// The context lives from constructor to destructor. The sheets are already gone by then, because
// OnDestroyDesigner destroys them together with the window.
CRuleDesignerBase::~CRuleDesignerBase() {
    DestroyRuleContext(m_pContext);
}

const MessageMap& CRuleDesignerBase::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnMessage(WM_SIZE, &CRuleDesignerBase::OnSizeMessage),
            OnMessage(WM_INITMENUPOPUP, &CRuleDesignerBase::OnInitMenuPopupMessage),
            OnMessage(WM_DESTROY, &CRuleDesignerBase::OnDestroyDesigner),
            OnNotify(IDC_SELECT_DOCUMENTS, BN_CLICKED, &CRuleDesignerBase::OnSelectDocuments),
            OnNotify(IDC_APPLY_TO, EN_CHANGE, &CRuleDesignerBase::OnApplyToChange),
        });
    return map;
}

BOOL CRuleDesignerBase::OnInitDialog() {
    CQvDialog::OnInitDialog();
    m_nIDHelp = GetDialogHelpId(m_kind.key);
    // Setting the size can send WM_SIZE and so run LayOut before the tool bar exists, which is why
    // LayOut tests the bar's handle. The explicit LayOut below then gives the new bar its width,
    // and it also covers a saved size equal to the current one, where no WM_SIZE comes.
    RestoreSize();
    CreateToolBar();
    LayOut();
    return TRUE;
}

void CRuleDesignerBase::RestoreSize() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    RECT r{};
    GetWindowRect(&r);
    const std::string key = m_kind.key;
    // The window's current size is the default, so it stays as it is when nothing has been saved
    // yet.
    const int cx =
        static_cast<int>(app->GetProfileInt(kPositions, (key + "CX").c_str(), r.right - r.left));
    const int cy =
        static_cast<int>(app->GetProfileInt(kPositions, (key + "CY").c_str(), r.bottom - r.top));
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Maximising comes after the normal size is set, so that restoring the window later returns to
    // the saved size.
    if (app->GetProfileInt(kPositions, (key + "MAX").c_str(), 0) != 0) ShowWindow(SW_MAXIMIZE);
}

BOOL CRuleDesignerBase::CreateToolBar() {
    // OnInitDialog ignores a failure here: the designer then runs without a tool bar, since
    // UpdateToolBar and LayOut test its handle.
    if (!m_toolBar.Create(this, kToolBarStyle, kToolBarId)) return FALSE;
    m_toolBar.SetOwner(this);
    m_toolBar.LoadBitmap(m_kind.toolBar);
    m_toolBar.SetButtons(m_kind.buttons, m_kind.buttonCount);
    UpdateToolBar();
    return TRUE;
}

void CRuleDesignerBase::UpdateToolBar() {
    if (m_toolBar.m_hWnd) m_toolBar.OnUpdateCmdUI(this, TRUE);
}

LRESULT CRuleDesignerBase::OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam) {
    Default();
    if (HIWORD(static_cast<DWORD>(lParam))) return 0;  // the system menu
    // The items follow their update handlers on this window's route (the main view's).
    CMenu* menu = CMenu::FromHandle(HandleFromWord<HMENU>(static_cast<WORD>(wParam)));
    CCmdUI state;
    state.m_pMenu = menu;
    state.m_nIndexMax = menu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = menu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        // Separators have ID 0 and no command to update; items with ID 0xFFFF are passed over as
        // well.
        if (state.m_nID == 0 || state.m_nID == 0xFFFF) continue;
        // FALSE leaves an item without an update handler as it is instead of greying it.
        state.DoUpdate(this, FALSE);
    }
    UpdateToolBar();
    return 0;
}

void CRuleDesignerBase::OnDestroyDesigner() {
    // The sheets go first, while this window and its rule context still exist.
    DestroySheets();
    if (CQvView* view = GetDesignersView()) {
        // The slot is taken by reference so that the view's own pointer is cleared, and only when
        // it still points here; another designer stored there is left alone.
        CRuleDesigner*& slot = ViewSlot(view);
        if (slot == this) slot = nullptr;
    }
    Default();
}

void CRuleDesignerBase::PostNcDestroy() {
    // The designer must therefore be created with new, and no member may be touched once
    // DestroyWindow has returned.
    delete this;
}

LRESULT CRuleDesignerBase::OnSizeMessage(WPARAM, LPARAM) {
    Default();
    LayOut();
    return 0;
}

void CRuleDesignerBase::LayOut() {
    CWnd* list = GetDlgItem(m_kind.listId);
    CWnd* left = GetDlgItem(m_kind.leftLabelId);
    CWnd* right = GetDlgItem(m_kind.rightLabelId);
    if (!list || !left || !right) return;
    RECT client{};
    GetClientRect(&client);
    RECT listRect{}, leftRect{}, rightRect{};
    list->GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    left->GetWindowRect(&leftRect);
    ScreenToClient(&leftRect);
    right->GetWindowRect(&rightRect);
    ScreenToClient(&rightRect);

    // The second column starts at the middle of the client area, and the list is twice as wide as
    // the distance from its left edge to there. With a client width of 400 and the list at 10, x
    // is 200 and the width 380, which leaves a margin of 10 on the right too. With leftBound, a
    // client width of 160 and a first label ending at 90, x is raised from 80 to 96; the list is
    // then 172 wide and runs past the window's edge.
    int x = client.right / 2;
    if (m_kind.leftBound && x < leftRect.right + 6) x = leftRect.right + 6;
    const int width = 2 * (x - listRect.left);
    const int top = m_kind.leftBound ? leftRect.bottom : listRect.top;
    // The margin below the list equals the one on its left.
    const int height = client.bottom - top - listRect.left;
    list->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    right->SetWindowPos(nullptr, x, rightRect.top, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The tab stop in dialog units: the unit count whose width is the column's offset, found by
    // halving an interval ten times, widened for the list's own conversion.
    const int offset = x - listRect.left;
    // Ten halvings shrink 1024 to an interval of 1, so low ends as the largest unit count still
    // narrower than the offset. At 2 pixels a unit and an offset of 190, low ends at 94 (188
    // pixels) and the stop becomes 109.
    int low = 0, high = 1024;
    for (int i = 0; i < 10; ++i) {
        const int middle = (low + high) / 2;
        RECT units{0, 0, middle, 0};
        MapDialogRect(&units);
        if (units.right < offset)
            low = middle;
        else
            high = middle;
    }
    const int stop = static_cast<int>(low * 1.16);
    // Only a list that has a permanent CListBox object attached gets the tab stop; otherwise the
    // cast gives null and the step is skipped.
    if (CListBox* box = dynamic_cast<CListBox*>(CWnd::FromHandlePermanent(list->m_hWnd)))
        box->SetTabStops(1, &stop);
    if (m_toolBar.m_hWnd)
        m_toolBar.SetWindowPos(nullptr, 0, 0, client.right, kToolBarHeight,
                               SWP_NOZORDER | SWP_NOACTIVATE);
}

// A result of 0 or more also proves that m_pDocument is set and its project open. Callers rely on
// this and use m_pDocument without a test of their own once the category has passed.
int CRuleDesignerBase::RuleCategory() const {
    if (!m_pDocument || !m_pDocument->IsProjectOpen()) return -1;
    return m_pDocument->FindFileCategory(m_kind.extension, 1, 0);
}

BOOL CRuleDesignerBase::IsInProject() const {
    const int category = RuleCategory();
    return !m_bUntitled && category >= 0 &&
           m_pDocument->FindCategoryFile(category, m_strPath.c_str()) >= 0;
}

void CRuleDesignerBase::CheckProject() {
    const int category = RuleCategory();
    if (!m_bUntitled && category >= 0 && !IsInProject()) {
        const std::string question = m_strPath + " is not in the project, do you want to add it?";
        if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            m_pDocument->AddCategoryFile(category, m_strPath.c_str());
            // BuildFileMenu only appends, so the old items must be removed before the menu is
            // built with the added file.
            RemoveFileMenu();
            BuildFileMenu();
        }
    }
    // Asked again because the file may have just been added, or the user may have said no.
    const BOOL enable = IsInProject();
    if (CWnd* edit = GetDlgItem(IDC_APPLY_TO)) edit->EnableWindow(enable);
    if (CWnd* button = GetDlgItem(IDC_SELECT_DOCUMENTS)) button->EnableWindow(enable);
}

std::vector<std::string> CRuleDesignerBase::ApplyToDocuments() const {
    std::vector<std::string> documents;
    if (!m_pDocument || !m_pDocument->IsProjectOpen()) return documents;
    const int category = m_pDocument->FindFileCategory(".doc", 1, 0);
    if (category < 0) return documents;
    std::string text;
    GetDlgItemText(IDC_APPLY_TO, text);
    for (const std::string& piece : SplitApplyTo(text)) {
        if (piece.empty()) continue;
        // Only a document of the project, by name and extension, and each once.
        const LONG index = m_pDocument->FindCategoryFile(category, piece.c_str());
        // A name the project doesn't know is dropped silently, so StoreApplyTo never assigns it.
        if (index < 0) continue;
        const std::string path = m_pDocument->GetCategoryFile(category, index);
        bool seen = false;
        // The project's stored paths are compared, not the typed pieces, so two spellings that
        // lead to the same file count once.
        for (const std::string& d : documents) seen = seen || AnsiEqualNoCase(d, path);
        if (!seen) documents.push_back(path);
    }
    return documents;
}

std::vector<std::string> CRuleDesignerBase::SplitApplyTo(const std::string& text) {
    std::vector<std::string> pieces;
    // Empty text gives no pieces rather than one empty piece; RunTestSteps tests for that before
    // it takes the first.
    if (text.empty()) return pieces;
    size_t start = 0;
    // The "<=" lets a separator at the very end yield a last empty piece: "a;;b;" gives "a", "",
    // "b" and "".
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void CRuleDesignerBase::LoadOnlyProjectFile() {
    BuildFileMenu();
    const int category = RuleCategory();
    // With no rule file or several there is no obvious choice, so the designer stays untitled; the
    // menu is built in either case.
    if (category < 0 || m_pDocument->GetCategoryFileCount(category) != 1) return;
    const std::string path = m_pDocument->GetCategoryFile(category, 0);
    LoadRuleFile(path.c_str());
}

void CRuleDesignerBase::StoreApplyTo() {
    if (!IsInProject()) return;
    // The assignments are stored before the view is looked up, so without a view or build process
    // only the question is skipped.
    AssignDocuments(ApplyToDocuments());
    CQvView* view = GetDesignersView();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    if (!build) return;
    build->LoadDefaults();
    // This points at the build process's own setting, so it is read after LoadDefaults has filled
    // it. Answering No changes nothing, and the next store asks again while the switch is still
    // off.
    BOOL* apply = ApplySwitch(build);
    if (*apply) return;
    if (AfxMessageBox(m_kind.applyQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        *apply = TRUE;
        build->SaveDefaults();
    }
}

void CRuleDesignerBase::SetTitle() {
    const std::string name = m_bUntitled ? std::string("Untitled") : FileNameOf(m_strPath);
    SetWindowText(std::string(m_kind.title) + " - [" + name + "]");
}

void CRuleDesignerBase::SetPath(const std::string& path) {
    // The path is kept in lower case and counts only while m_bUntitled is FALSE, so both are set
    // together.
    m_strPath = AnsiLowerString(path);
    m_bUntitled = FALSE;
}

void CRuleDesignerBase::OnApplyToChange() {
    // Filling the edit from code also sends EN_CHANGE; the flag keeps that from marking the file
    // as modified.
    if (!m_bLoadingApplyTo) m_bModified = TRUE;
}

void CRuleDesignerBase::OnSelectDocuments() {
    CQvView* view = GetDesignersView();
    if (!view) return;
    std::string list;
    GetDlgItemText(IDC_APPLY_TO, list);
    if (view->RunDocumentSelector(list, this, TRUE) != 1) return;
    // The notification sent by the refill is ignored under the flag. OnApplyToChange is then
    // called directly once the flag is down, so the new selection counts as one change.
    m_bLoadingApplyTo = TRUE;
    SetDlgItemText(IDC_APPLY_TO, list);
    m_bLoadingApplyTo = FALSE;
    OnApplyToChange();
}

std::string CRuleDesignerBase::AskOpenPath() {
    CFileDialog dialog(TRUE, m_kind.defaultExtension, nullptr,
                       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, m_kind.openFilter,
                       this);
    dialog.m_ofn.lpstrTitle = m_kind.openTitle;
    const std::string directory =
        m_pDocument && m_pDocument->IsProjectOpen() ? m_pDocument->GetProjectDir(FALSE) : "";
    // The dialog structure holds only the pointer, so directory must live until DoModal has
    // returned.
    dialog.m_ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    dialog.m_nIDHelp = GetDialogHelpId("Browse");
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}

std::string CRuleDesignerBase::AskSavePath() {
    // A file to be saved need not exist yet, so the must-exist flags are absent; the dialog itself
    // asks before an existing file is chosen.
    CFileDialog dialog(FALSE, m_kind.defaultExtension, nullptr,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, m_kind.saveFilter, this);
    dialog.m_ofn.lpstrTitle = m_kind.saveTitle;
    const std::string directory =
        m_pDocument && m_pDocument->IsProjectOpen() ? m_pDocument->GetProjectDir(FALSE) : "";
    dialog.m_ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    dialog.m_nIDHelp = GetDialogHelpId("Browse");
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}

void CRuleDesignerBase::BuildFileMenu() {
    m_nFileItems = 0;
    const int category = RuleCategory();
    CMenu* bar = GetMenu();
    CMenu* file = bar ? bar->GetSubMenu(0) : nullptr;
    if (category < 0 || !file) return;
    const LONG count = m_pDocument->GetCategoryFileCount(category);
    if (count <= 0) return;
    file->AppendMenu(MF_SEPARATOR);
    // Item n has the command firstFileCommand + n and a digit as its access key, such as "&1
    // rules.qvh". Of eight files only the first six are listed, and n is the index that
    // OnOpenProjectFile expects.
    for (LONG n = 0; n < count && n < kMaxFileItems; ++n) {
        const std::string path = m_pDocument->GetCategoryFile(category, n);
        const std::string text = "&" + std::to_string(n + 1) + " " + FileNameOf(path);
        file->AppendMenu(MF_STRING, m_kind.firstFileCommand + static_cast<UINT>(n), text.c_str());
        ++m_nFileItems;
    }
}

void CRuleDesignerBase::RemoveFileMenu() {
    CMenu* bar = GetMenu();
    CMenu* file = bar ? bar->GetSubMenu(0) : nullptr;
    // Without this test a call with no project files in the menu could delete a separator that
    // belongs to the menu itself.
    if (!file || m_nFileItems == 0) return;
    for (int n = 0; n < kMaxFileItems; ++n)
        file->DeleteMenu(m_kind.firstFileCommand + static_cast<UINT>(n), MF_BYCOMMAND);
    // The separator before them is now the last item.
    const int last = static_cast<int>(file->GetMenuItemCount()) - 1;
    if (last >= 0 && file->GetMenuItemID(last) == 0) file->DeleteMenu(last, MF_BYPOSITION);
    m_nFileItems = 0;
}

void CRuleDesignerBase::RefreshFileMenu() {
    RemoveFileMenu();
    BuildFileMenu();
    // Comes last because it may add the open file to the project and rebuild the menu once more.
    CheckProject();
}

void CRuleDesignerBase::OnOpen() {
    if (SaveModified() == 2) return;
    const std::string path = AskOpenPath();
    if (!path.empty()) LoadRuleFile(path.c_str());
}

void CRuleDesignerBase::OnOpenProjectFile(int n) {
    const int category = RuleCategory();
    // The index is checked against the current list, before the save question, so a command for a
    // file no longer listed does nothing.
    if (category < 0 || n < 0 || n >= m_pDocument->GetCategoryFileCount(category)) return;
    if (SaveModified() == 2) return;
    const std::string path = m_pDocument->GetCategoryFile(category, n);
    LoadRuleFile(path.c_str());
}

int CRuleDesignerBase::Close() {
    if (SaveModified() == 2) return 2;
    SavePosition();
    if (CWinApp* app = AfxGetApp()) {
        const std::string key = m_kind.key;
        const BOOL maximised = IsZoomed();
        // A maximised window leaves the saved CX and CY untouched, so the last normal size
        // survives for the next start.
        if (!maximised) {
            RECT r{};
            GetWindowRect(&r);
            app->WriteProfileInt(kPositions, (key + "CX").c_str(), r.right - r.left);
            app->WriteProfileInt(kPositions, (key + "CY").c_str(), r.bottom - r.top);
        }
        app->WriteProfileInt(kPositions, (key + "MAX").c_str(), maximised ? 1 : 0);
    }
    // This ends in PostNcDestroy, which deletes the object; only the constant may follow.
    DestroyWindow();
    return 1;
}

void CRuleDesignerBase::ShowRuleProblem() {
    ReportLibraryProblem(kProblemRuleContext, *m_pContext);
}

WORD CRuleDesignerBase::TestProgressCallback(DWORD position, DWORD size, LPVOID data) {
    // The caller must pass the designer as a CRuleDesignerBase pointer, because a cast from void*
    // adjusts nothing.
    auto* designer = static_cast<CRuleDesignerBase*>(data);
    // A document of no size is complete.
    const WORD percent =
        size == 0
            ? 100
            : static_cast<WORD>(100.0 / static_cast<double>(size) * static_cast<double>(position));
    // Position 50 of 200 gives 25; position 250 of 200 would give 125 and is held at 100.
    designer->m_progress.SetStepPercent(percent > 100 ? 100 : percent);
    // With no dialog the answer is 0, the same as a cancel, and the run ends.
    if (!designer->m_pProgress) return 0;
    return designer->m_pProgress->SetMeter(designer->m_progress) ? 1 : 0;
}

void CRuleDesignerBase::OnTest() {
    // A cancel here returns before any window is disabled, so nothing has to be undone.
    if (!CloseSheets()) return;
    CWnd* main = AfxGetMainWnd();
    // The progress dialog is modeless, so both windows are disabled to keep the user from editing
    // the rules or starting a second test during the run.
    if (main) main->EnableWindow(FALSE);
    EnableWindow(FALSE);
    m_pProgress =
        new (std::nothrow) CProgressDialog(this, "Apply Progress", TRUE, "rule test process");
    std::string temporaryRtf;
    if (!m_pProgress) {
        TfxError("ERR_TFXOUTOFMEMORY");
        ShowProblem();
    } else {
        RunTestSteps(&temporaryRtf);
    }
    // Every path ends here: the temporary RTF deleted, the progress dialog gone and both windows
    // enabled again.
    if (!temporaryRtf.empty()) _dos_unlink(temporaryRtf.c_str());
    if (m_pProgress) {
        if (m_pProgress->m_hWnd) m_pProgress->DestroyWindow();
        delete m_pProgress;
        // TestProgressCallback tests this pointer, so it must not be left pointing at the deleted
        // dialog.
        m_pProgress = nullptr;
    }
    if (main && main->m_hWnd) main->EnableWindow(TRUE);
    EnableWindow(TRUE);
}

void CRuleDesignerBase::RunTestSteps(std::string* temporaryRtf) {
    std::string applyTo;
    GetDlgItemText(IDC_APPLY_TO, applyTo);
    const std::vector<std::string> pieces = SplitApplyTo(applyTo);
    // Only the first piece is tested. Text that begins with ";" has an empty first piece and gets
    // the same message as an empty edit.
    const std::string first = pieces.empty() ? std::string() : pieces.front();
    const int category = m_pDocument && m_pDocument->IsProjectOpen()
                             ? m_pDocument->FindFileCategory(".rtf", 1, 0x10000)
                             : -1;
    const LONG index = category >= 0 && !first.empty()
                           ? m_pDocument->FindCategoryFile(category, first.c_str())
                           : -1;
    if (index < 0) {
        AfxMessageBox("Please ensure the first file in the list is in your project",
                      MB_OK | MB_ICONSTOP);
        return;
    }
    const std::string document = m_pDocument->GetCategoryFile(category, index);

    m_pProgress->ShowWindow(SW_SHOW);
    const std::string output = std::string(GetTempDirectory()) + kTestOutputName;
    // Word may still have the previous output open, which would block its removal, so this comes
    // before the delete.
    m_pDocument->WordSaveAndClose(output.c_str(), FALSE);
    // The last output is read-only: it loses the attribute and goes. A link planted under the
    // name is removed itself, never followed.
    unsigned error = _dos_unlink(output.c_str());
    // Error 5 is access denied, as expected for the read-only file left by an earlier test; the
    // delete is tried once more after the attribute is cleared.
    if (error == 5) {
        _dos_setfileattr(output.c_str(), _A_NORMAL);
        error = _dos_unlink(output.c_str());
    }
    // Error 2 is file not found, the normal case when no earlier output exists.
    if (error != 0 && error != 2) {
        TfxReportDosError(error, output.c_str(), nullptr, nullptr, nullptr);
        ShowProblem();
        return;
    }

    m_progress.Clear();
    // The test has a single step that carries the whole weight, so the callback's percentage is
    // the meter's percentage.
    m_progress.SetStepWeight(0, 100);
    m_progress.Start();
    if (!m_pProgress->SetMeter(m_progress)) return;

    CQvView* view = GetDesignersView();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    std::string rtf;
    BOOL temporary = FALSE;
    if (!build || !build->PrepareRtfForCompile(document.c_str(), rtf, temporary, FALSE, TRUE))
        return;
    // Recorded at once, so that OnTest deletes the file whichever return follows. An RTF that is
    // not temporary is never recorded and so stays on disk.
    if (temporary) *temporaryRtf = rtf;
    m_pProgress->SetStatus(("Applying rules to " + document).c_str());

    std::string work;
    // From here until the replace succeeds, each return must delete the work file itself, since
    // OnTest knows only about the temporary RTF.
    if (!TfxMakeTempFile("~tst", &work)) {
        ShowProblem();
        return;
    }
    // The context is kept between tests, so variables left from an earlier run would otherwise
    // carry over into this one.
    ClearRuleVariables(m_pContext);
    if (!ApplyRules(rtf.c_str(), work.c_str())) {
        _dos_unlink(work.c_str());
        // A cancel also makes ApplyRules fail, through the callback's 0, and it needs no error
        // message.
        if (!m_pProgress->IsCancelled()) ShowRuleProblem();
        return;
    }
    m_progress.NextStep();
    m_pProgress->SetMeter(m_progress);
    // Catches a cancel that came after the last callback, before the output name is touched.
    if (m_pProgress->IsCancelled()) {
        _dos_unlink(work.c_str());
        return;
    }
    // Zero means success. On failure the work file is still there and is deleted before the error
    // is reported.
    if (const unsigned error = ReplaceFile(work.c_str(), output.c_str())) {
        _dos_unlink(work.c_str());
        TfxReportDosError(error, output.c_str(), nullptr, nullptr, nullptr);
        ShowProblem();
        return;
    }
    m_pProgress->ShowWindow(SW_HIDE);
    // Set only after the replace and before Word opens the file; the next test has to clear it
    // again before deleting.
    _dos_setfileattr(output.c_str(), _A_RDONLY);
    BOOL reached = FALSE;
    m_pDocument->WordFileOpen(output.c_str(), &reached);
}
