// The automation object's display, build, Word and browser families: the windows the main view
// shows for a client, the view's build process, the deferred scan and preview, and Word's trap
// (see qv_ole_doc.h). A browser the view does not have (its class not in the program yet) answers
// as the view's router does when it cannot make its window: 3.
#include <algorithm>
#include <vector>

#include "app/build_services.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_ids.h"
#include "app/qv_ole_doc.h"
#include "app/qv_view.h"
#include "foundation/problem.h"
#include "platform/user/remote_windows.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"

namespace {

constexpr SHORT kRouterFailed = 3;

}  // namespace

// --- Display family ------------------------------------------------------------------------------

namespace {

// While the program's dialog runs for another program, that program's window is disabled, and
// enabled again after (unless it was disabled before). Should that program end meanwhile, its
// window goes, and the dialogs it owned are cancelled as if the author pressed Cancel: a timer
// watches the windows of every such run.
constexpr UINT kWatchInterval = 250;

std::vector<HWND>& WatchedOwners() {
    static std::vector<HWND> owners;
    return owners;
}
UINT g_watchTimer = 0;

void CALLBACK WatchOwners(HWND, UINT, UINT, DWORD) {
    for (HWND owner : WatchedOwners()) {
        if (::IsWindow(owner)) continue;
        for (const DesktopWindowInfo& w : LocalTopLevelWindows()) {
            const HWND h = HwndFromWord(w.handle);
            if (::GetWindow(h, GW_OWNER) == owner) ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        }
    }
}

class CallerRun {
public:
    explicit CallerRun(HWND window)
        : owner_(window && !IsLocalWindow(window) ? window : nullptr),
          disabled_(owner_ && ::IsWindowEnabled(owner_)) {
        if (!owner_) return;
        if (disabled_) ::EnableWindow(owner_, FALSE);
        WatchedOwners().push_back(owner_);
        if (!g_watchTimer) g_watchTimer = ::SetTimer(nullptr, 0, kWatchInterval, WatchOwners);
    }
    ~CallerRun() {
        if (!owner_) return;
        if (disabled_ && ::IsWindow(owner_)) ::EnableWindow(owner_, TRUE);
        auto& owners = WatchedOwners();
        owners.erase(std::find(owners.begin(), owners.end(), owner_));
        if (owners.empty() && g_watchTimer) {
            ::KillTimer(nullptr, g_watchTimer);
            g_watchTimer = 0;
        }
    }
    CallerRun(const CallerRun&) = delete;
    CallerRun& operator=(const CallerRun&) = delete;

private:
    HWND owner_;
    bool disabled_;
};

}  // namespace

BOOL CQvOleDoc::CanShowLinkWindow(BOOL needsProject) {
    if (needsProject && !HasProject(TRUE)) return FALSE;
    // The menu disables these windows during a build.
    if (!BuildRunning()) return TRUE;
    SetProblem(2021);
    ShowProblem();
    return FALSE;
}

SHORT CQvOleDoc::EditLinkDisplay(SHORT kind, const std::string& id, SHORT window) {
    if (!CanShowLinkWindow(TRUE)) return kRouterFailed;
    CQvView* view = View();
    if (!view) return kRouterFailed;
    if (kind != 0) {
        HWND owner = nullptr;
        if (!CallerWindow(window, FALSE, TRUE, &owner)) return 0;
        CallerRun callerRun(owner);
        return static_cast<SHORT>(view->RunReferenceEditor(id.c_str(), 1, CWnd::FromHandle(owner)));
    }
    CWnd* existing = view->m_pLinkProperties;
    if (existing && existing->m_hWnd && !existing->IsWindowEnabled()) {
        SetProblem(2021);
        return 0;
    }
    return static_cast<SHORT>(view->ShowLinkProperties(id.c_str(), Frame(), TRUE));
}

// The browser shows itself; the program comes to the front once the call has returned.
SHORT CQvOleDoc::LinkBrowserDisplay(SHORT page, const std::string& item, SHORT) {
    if (!CanShowLinkWindow(TRUE)) return kRouterFailed;
    CQvView* view = View();
    // The Link Browser is not in the program yet when the view has none.
    if (!view || !view->m_pLinkBrowser) return kRouterFailed;
    const SHORT result = static_cast<SHORT>(view->ShowLinkBrowser(item.c_str(), page));
    if (CQvFrame* frame = Frame()) frame->StartActivateTimer();
    return result;
}

SHORT CQvOleDoc::NodeBrowserDisplay(const std::string& id, SHORT) {
    if (!CanShowLinkWindow(TRUE)) return kRouterFailed;
    CQvView* view = View();
    // The Node Browser is not in the program yet when the view has none.
    if (!view || !view->m_pNodeBrowser) return kRouterFailed;
    const SHORT result = static_cast<SHORT>(view->ShowNode(id.c_str()));
    if (CQvFrame* frame = Frame()) frame->StartActivateTimer();
    return result;
}

std::string CQvOleDoc::RunMarkup(SHORT window, std::string (CQvView::*run)(CWnd*)) {
    HWND owner = nullptr;
    CQvView* view = View();
    if (!CallerWindow(window, FALSE, TRUE, &owner) || !view) return "";
    CallerRun callerRun(owner);
    return (view->*run)(CWnd::FromHandle(owner));
}

std::string CQvOleDoc::CreateNodeDisplay(SHORT window) {
    return RunMarkup(window, &CQvView::RunCreateNode);
}

std::string CQvOleDoc::InsertViewDisplay(SHORT window) {
    return RunMarkup(window, &CQvView::RunInsertView);
}

std::string CQvOleDoc::CreateHotwordDisplay(const std::string& text, SHORT window) {
    if (!CanShowLinkWindow(TRUE)) return "";
    HWND owner = nullptr;
    CQvView* view = View();
    if (!CallerWindow(window, FALSE, TRUE, &owner) || !view) return "";
    CallerRun callerRun(owner);
    return view->RunCreateHotword(text.c_str(), CWnd::FromHandle(owner));
}

std::string CQvOleDoc::WebPictureDisplay(SHORT window) {
    if (!HasProject(TRUE)) return "";
    return RunMarkup(window, &CQvView::RunWebPicture);
}

std::string CQvOleDoc::RawHTMLDisplay(SHORT window) {
    if (!HasProject(TRUE)) return "";
    return RunMarkup(window, &CQvView::RunRawHtml);
}

std::string CQvOleDoc::HorizontalRuleDisplay(SHORT window) {
    if (!HasProject(TRUE)) return "";
    return RunMarkup(window, &CQvView::RunHorizontalRule);
}

SHORT CQvOleDoc::OpenProjectDisplay() {
    CQvFrame* frame = Frame();
    if (!frame || !frame->m_hWnd || IsBusy()) return 0;
    return static_cast<SHORT>(::SendMessage(frame->m_hWnd, WM_COMMAND, ID_FILE_OPEN, 0));
}

// The document is queued in the view, whose command 32933 scans it once the call has returned.
SHORT CQvOleDoc::ScanDocument(const std::string& path) {
    if (!HasProject(TRUE)) return 0;
    if (BuildRunning()) {
        TfxSetError("SCANDOC", "A build is already in progress.");
        TfxShowError();
        return 0;
    }
    if (IsBusy()) {
        ShowProblem();
        return 0;
    }
    const int category = m_pDoc->GetDocumentCategory();
    if (path.empty() || m_pDoc->FindCategoryFile(category, path.c_str()) < 0 ||
        CTfxFileName(path).IsRelative()) {
        RefusePath(path);
        ShowProblem();
        return 0;
    }
    CQvView* view = View();
    if (!view || !view->m_hWnd) return 0;
    view->QueueScanDocument(path.c_str());
    return ::PostMessage(view->m_hWnd, WM_COMMAND, ID_BUILD_SCAN_DOCUMENT, 0) ? 1 : 0;
}

SHORT CQvOleDoc::FileOutOfDate(const std::string& path, SHORT flag) {
    if (!HasProject(FALSE)) return 0;
    return m_pDoc->IsDocumentOutOfDate(path.c_str(), flag) ? 1 : 0;
}

// --- Build family --------------------------------------------------------------------------------

namespace {

// A preset or the defaults of the view's build process; 0 while the program is busy or when
// there is no build process.
template <typename Preset>
SHORT RunPreset(CQvView* view, BOOL busy, Preset preset) {
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    if (busy || !build) return 0;
    (build->*preset)();
    return 1;
}

}  // namespace

SHORT CQvOleDoc::BuildSetToMakeQVB() {
    return RunPreset(View(), IsBusy(), &CBuildProcess::SetToMakeLibraryFile);
}

SHORT CQvOleDoc::BuildPerform(SHORT window) {
    if (IsBusy()) return 0;
    HWND caller = nullptr;
    if (!CallerWindow(window, TRUE, TRUE, &caller)) return 0;
    CQvView* view = View();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    if (!build) return 0;
    CWnd* owner = caller ? CWnd::FromHandle(caller) : Frame();
    const SHORT result = build->Perform(owner, FALSE);
    if (result && caller) ::SetActiveWindow(caller);
    return result;
}

SHORT CQvOleDoc::BuildSetToScanChanges() {
    return RunPreset(View(), IsBusy(), &CBuildProcess::SetToScanChanges);
}

SHORT CQvOleDoc::BuildLoadUserDefaults() {
    return RunPreset(View(), IsBusy(), &CBuildProcess::LoadDefaults);
}

SHORT CQvOleDoc::BuildSaveUserDefaults() {
    return RunPreset(View(), IsBusy(), &CBuildProcess::SaveDefaults);
}

SHORT CQvOleDoc::BuildSetToScanAll() {
    return RunPreset(View(), IsBusy(), &CBuildProcess::SetToScanAll);
}

SHORT CQvOleDoc::BuildSetToValidate() {
    return RunPreset(View(), IsBusy(), &CBuildProcess::SetToValidate);
}

SHORT CQvOleDoc::BuildSettingsOutOfDate() {
    return m_pDoc ? static_cast<SHORT>(m_pDoc->GetOutOfDate()) : 0;
}

SHORT CQvOleDoc::BuildDBOutOfDate() {
    return m_pDoc ? static_cast<SHORT>(m_pDoc->GetDBOutOfDate()) : 0;
}

// --- Word and browser ----------------------------------------------------------------------------

SHORT CQvOleDoc::NetscapePreview(const std::string& path) {
    if (!HasProject(FALSE)) return -1;
    CFileStatus status;
    if ((!HasExtension(path, ".doc") && !HasExtension(path, ".rtf")) ||
        path.find_first_of("*?") != std::string::npos || !TfxGetFileInfo(path.c_str(), &status) ||
        (status.m_attribute & 0x10)) {
        RefusePath(path);
        return -1;
    }
    CQvView* view = View();
    if (!view) return -1;
    view->SchedulePreview(path.c_str());
    return 1;
}

// Only a window of the calling program is handed on: the trap itself refuses what is not Word's
// main window, a second trap, and taking the trap off another window.
SHORT CQvOleDoc::TrapWord(SHORT window, SHORT on) {
    HWND hwnd = nullptr;
    if (!CallerWindow(window, FALSE, FALSE, &hwnd)) return 0;
    CQvApp* app = QvGetApp();
    return app && app->TrapWordWindow(hwnd, on != 0) ? 1 : 0;
}
