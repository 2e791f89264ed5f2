// The automation object's display, build, Word and browser families: the windows the main view
// shows for a client, the view's build process, the deferred scan and preview, and Word's trap
// (see qv_ole_doc.h). A window the view cannot show yet (its class not in the program) answers
// as the view's router does when it cannot make its window: 3 for a short, an empty string for a
// text.
#include "app/build_services.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_ids.h"
#include "app/qv_ole_doc.h"
#include "app/qv_view.h"
#include "foundation/problem.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"

namespace {

constexpr SHORT kRouterFailed = 3;

}  // namespace

// --- Display family ------------------------------------------------------------------------------

SHORT CQvOleDoc::EditLinkDisplay(SHORT kind, const std::string&, SHORT window) {
    if (!HasProject(TRUE)) return kRouterFailed;
    if (BuildRunning()) {
        SetProblem(2021);
        ShowProblem();
        return kRouterFailed;
    }
    HWND owner = nullptr;
    if (kind != 0 && !CallerWindow(window, FALSE, TRUE, &owner)) return 0;
    // Neither the Reference Editor nor Link Properties is in the program yet.
    return kRouterFailed;
}

SHORT CQvOleDoc::LinkBrowserDisplay(SHORT, const std::string&, SHORT) {
    if (!HasProject(TRUE)) return kRouterFailed;
    if (BuildRunning()) {
        SetProblem(2021);
        ShowProblem();
        return kRouterFailed;
    }
    // The Link Browser is not in the program yet.
    return kRouterFailed;
}

SHORT CQvOleDoc::NodeBrowserDisplay(const std::string&, SHORT) {
    if (!HasProject(TRUE)) return kRouterFailed;
    if (BuildRunning()) {
        SetProblem(2021);
        ShowProblem();
        return kRouterFailed;
    }
    // The Node Browser is not in the program yet.
    return kRouterFailed;
}

std::string CQvOleDoc::CreateNodeDisplay(SHORT window) {
    HWND owner = nullptr;
    if (!CallerWindow(window, FALSE, TRUE, &owner)) return "";
    // The Mark Node dialog is not in the program yet.
    return "";
}

std::string CQvOleDoc::InsertViewDisplay(SHORT window) {
    HWND owner = nullptr;
    if (!CallerWindow(window, FALSE, TRUE, &owner)) return "";
    // The Insert View dialog is not in the program yet.
    return "";
}

std::string CQvOleDoc::CreateHotwordDisplay(const std::string&, SHORT window) {
    if (!HasProject(TRUE)) return "";
    if (BuildRunning()) {
        SetProblem(2021);
        ShowProblem();
        return "";
    }
    HWND owner = nullptr;
    if (!CallerWindow(window, FALSE, TRUE, &owner)) return "";
    // The Create Hotword dialog is not in the program yet.
    return "";
}

std::string CQvOleDoc::WebPictureDisplay(SHORT window) {
    if (!HasProject(TRUE)) return "";
    HWND owner = nullptr;
    if (!CallerWindow(window, FALSE, TRUE, &owner)) return "";
    // The Web Picture dialog is not in the program yet.
    return "";
}

std::string CQvOleDoc::RawHTMLDisplay(SHORT window) {
    if (!HasProject(TRUE)) return "";
    HWND owner = nullptr;
    if (!CallerWindow(window, FALSE, TRUE, &owner)) return "";
    // The Raw HTML dialog is not in the program yet.
    return "";
}

std::string CQvOleDoc::HorizontalRuleDisplay(SHORT window) {
    if (!HasProject(TRUE)) return "";
    HWND owner = nullptr;
    if (!CallerWindow(window, FALSE, TRUE, &owner)) return "";
    // The Horizontal Rule dialog is not in the program yet.
    return "";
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
