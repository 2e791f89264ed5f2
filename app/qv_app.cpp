// The application object (see qv_app.h): start-up and shut-down, the program's message boxes,
// help, and the guarded New, Open and recent projects. The DDE commands and items live in
// qv_app_dde.cpp.
#include "app/qv_app.h"

#include <cerrno>
#include <new>

#include "app/build_services.h"
#include "app/file_types.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_helper32.h"
#include "app/qv_ids.h"
#include "app/qv_view.h"
#include "foundation/problem.h"
#include "platform/afx/afx_doctemplate.h"
#include "platform/afx/afx_sheet.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/module.h"
#include "platform/libs/ctl3d/ctl3d.h"
#include "platform/ole/ole_init.h"
#include "platform/shell/registry.h"
#include "platform/user/remote_windows.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_launch.h"

namespace {

// Starts and stops the program and gives other code its main frame, view and document.
// InitInstance sets up message boxes, OLE, the template and the class factories, then makes the
// first document, and only then the error scope, the extension library and the helper;
// ExitInstance takes those three down again. GetProjectDocument goes through GetMainView and
// GetMainFrame, so a missing link early in that chain makes the later ones null too. New, Open and
// the recent files first ask the view whether its tool windows can close.
constexpr char kCaption[] = "Quorvel Author";

// The error handler's boxes go through the framework's, so that DoMessageBox picks the owner,
// the caption and the icon.
int ThroughFrameworkBox(LPCSTR text, LPCSTR, UINT style) {
    // The 0 arrives in DoMessageBox as promptId, so the help context already in force is kept.
    return AfxMessageBox(text, style, 0);
}

std::string InTempDirectory(LPCSTR name) {
    std::string dir = TfxGetTempDir();
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir + name;
}

// The last enabled and visible top-level window of this program.
BOOL CALLBACK FindEnabledTopWindowProc(HWND hwnd, LPARAM lParam) {
    // Each match overwrites the one before and TRUE keeps the enumeration going; with no match the
    // caller's null stays.
    if (IsLocalWindow(hwnd) && IsWindowEnabled(hwnd) && IsWindowVisible(hwnd))
        *LParamToPtr<HWND>(lParam) = hwnd;
    return TRUE;
}

}  // namespace

void CQvErrorHandler::OnError() {
    SetProblemText(kTfxProblemCode, GetText().c_str(), FALSE);
    CTfxError::OnError();
}

CQvApp* QvGetApp() {
    return dynamic_cast<CQvApp*>(AfxGetApp());
}

CQvApp::CQvApp() : CWinApp(kCaption) {}

CQvApp::~CQvApp() {
    // Covers an end without ExitInstance, which nulls both pointers so that nothing is released
    // twice. The scope was built by placement new, so its destructor is called by hand.
    TfxSetMessageBoxFunction(nullptr);
    if (m_pErrorScope) {
        m_pErrorScope->~CTfxErrorScope();
        std::free(m_pErrorScope);
    }
    delete m_pHelper32;
}

const MessageMap& CQvApp::GetMessageMap() const {
    // Built once, on the first call. The first recent-file id alone has an update handler because
    // the framework's handler fills in the whole list from it.
    static const MessageMap map(
        CWinApp::GetMessageMap(),
        {
            OnCommand(ID_FILE_NEW, &CQvApp::OnFileNew),
            OnCommand(ID_FILE_OPEN, &CQvApp::OnFileOpen),
            OnCommandEx(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, &CQvApp::OnOpenRecentFile),
            OnUpdateCommand(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu),
            OnCommand(ID_HELP, &CQvApp::OnHelp),
            OnCommand(ID_DEFAULT_HELP, &CQvApp::OnHelp),
        });
    return map;
}

const CRuntimeClass* CQvApp::GetDocumentClass() const {
    return RUNTIME_CLASS(CQvDoc);
}

const CRuntimeClass* CQvApp::GetFrameClass() const {
    return RUNTIME_CLASS(CQvFrame);
}

CQvFrame* CQvApp::GetMainFrame() const {
    // The frame object can exist without a window, before creation or after destruction, and then
    // counts as missing.
    return m_pMainWnd && m_pMainWnd->m_hWnd ? dynamic_cast<CQvFrame*>(m_pMainWnd) : nullptr;
}

CQvView* CQvApp::GetMainView() const {
    CQvFrame* frame = GetMainFrame();
    return frame ? dynamic_cast<CQvView*>(frame->GetActiveView()) : nullptr;
}

CQvDoc* CQvApp::GetProjectDocument() const {
    CQvView* view = GetMainView();
    return view ? dynamic_cast<CQvDoc*>(view->GetDocument()) : nullptr;
}

BOOL CQvApp::InitInstance() {
    TfxSetMessageBoxFunction(ThroughFrameworkBox);
    SetHandleCount(30);
    RegDeleteKey(HKEY_CLASSES_ROOT, ".QVJ");  // written afresh below
    RegisterFileTypes();
    if (!AfxOleInit()) {
        AfxMessageBox(IDP_OLE_INIT_FAILED);
        return FALSE;
    }
    Ctl3dRegister(m_hInstance);
    Ctl3dAutoSubclass(m_hInstance);
    // Four entries match the range ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE4 in the message map; a
    // longer list needs a wider range.
    LoadStdProfileSettings(4);
    auto* tmpl = new CSingleDocTemplate(IDR_MAINFRAME, GetDocumentClass(), GetFrameClass(),
                                        RUNTIME_CLASS(CQvView));
    AddDocTemplate(tmpl);
    EnableShellOpen();
    RegisterShellFileTypes();

    // While this is set, OnFileNew skips its tool window check.
    m_bStarting = TRUE;
    // The template must be connected before RegisterAll offers the class to clients. FALSE lets
    // one running program serve several of them.
    m_server.ConnectTemplate(CLSID_QuorvelProject, tmpl, FALSE);
    COleObjectFactory::RegisterAll();
    // Started by a client or not, the program starts as ever.
    if (!RunEmbedded()) RunAutomated();
    m_server.UpdateRegistry(OAT_DISPATCH_OBJECT);
    COleObjectFactory::UpdateRegistryAll();
    OnFileNew();
    m_bStarting = FALSE;
    // Without its main frame the program has nothing to run.
    if (!GetMainFrame()) return FALSE;

    SetProblem(IDS_UNCAUGHT_ERROR);
    // If the allocation fails, start-up goes on without a scope; the code that frees it tests for
    // null.
    if (void* memory = TfxAlloc(sizeof(CTfxErrorScope)))
        m_pErrorScope = new (memory) CTfxErrorScope(&m_errorHandler);

    InstallWordAddIn();
    HINSTANCE extension = LoadLibrary((GetProgramDirectory() + "qvie310.dll").c_str());
    // A value below 32 is an error code and not a module: 2, file not found, leaves m_hExtension
    // unset, so ExitInstance frees nothing.
    if (WordFromHandle(extension) >= 32) m_hExtension = extension;
    ConnectUtility();

    std::string line = CommandLineName(m_lpCmdLine);
    // Opens the project by the DDE command path: a.qvj becomes [open("a.qvj")]. The main frame
    // must exist by now.
    if (!line.empty()) OnDDECommand(("[open(\"" + line + "\")]").c_str());
    WpTrapWord(TRUE);
    WpResetArguments();
    return TRUE;
}

void CQvApp::ConnectUtility() {
    m_pHelper32 = new (std::nothrow) CQvHelper32;
    if (!m_pHelper32) return;
    BOOL connected = m_pHelper32->Connect();
    // The low byte is the major Windows version: 3.10 reads as 0x0A03 and gives 3, so the utility
    // is not started there.
    if (!connected && LOBYTE(LOWORD(GetVersion())) >= 4) {
        const std::string utility = GetProgramDirectory() + "qvau32ut.exe";
        if (TfxRunProgram(utility.c_str(), SW_HIDE) >= 32) {
            // Gives the utility time to start before the second and last attempt; the wait always
            // runs its full time.
            WaitPeeking(2000);
            connected = m_pHelper32->Connect();
        }
    }
    // After a failure the pointer goes back to null, so a helper that is set is a connected one.
    if (!connected) {
        m_pHelper32->ReleaseDispatch();
        delete m_pHelper32;
        m_pHelper32 = nullptr;
    }
}

void CQvApp::DeleteTemporaryFile(LPCSTR name, BOOL clearReadOnly) {
    const std::string path = InTempDirectory(name);
    // A read-only file cannot be deleted, so that bit is cleared first and the others kept: 0x21
    // becomes 0x20.
    if (clearReadOnly) {
        CFileStatus status;
        if (TfxGetFileInfo(path.c_str(), &status)) {
            status.m_attribute &= static_cast<BYTE>(~CFile::readOnly);
            TfxSetFileInfo(path.c_str(), &status);
        }
    }
    if (crt::remove(path.c_str()) != 0)
        TfxReportErrno(errno, path.c_str(), nullptr, nullptr, nullptr);
}

int CQvApp::ExitInstance() {
    if (m_lSavedWordProc) {
        TrapWordWindow(nullptr, FALSE);
        // The program stays here until the count is 0. The box runs its own message loop, so
        // messages still arrive between tests.
        while (m_nWordBusy != 0)
            ::MessageBox(nullptr,
                         "Quorvel cannot quit while Word is busy.\r\nPlease close any open dialogs "
                         "in Word before continuing.",
                         kCaption, MB_OK | MB_ICONEXCLAMATION);
    }
    if (m_hExtension) {
        FreeLibrary(m_hExtension);
        m_hExtension = nullptr;
    }
    if (m_pHelper32) {
        // The dispatch must be released before AfxOleTerm below shuts OLE down.
        m_pHelper32->ReleaseDispatch();
        delete m_pHelper32;
        m_pHelper32 = nullptr;
    }
    DeleteTemporaryFile("g3.dat", FALSE);
    DeleteTemporaryFile("tst$rule.rtf", TRUE);
    AfxFreePropertySheetPens();
    if (m_pErrorScope) {
        m_pErrorScope->~CTfxErrorScope();
        std::free(m_pErrorScope);
        m_pErrorScope = nullptr;
    }
    Ctl3dUnregister(m_hInstance);
    const int code = CWinApp::ExitInstance();
    AfxOleTerm();
    TfxSetMessageBoxFunction(nullptr);
    return code;
}

int CQvApp::DoMessageBox(LPCSTR prompt, UINT type, UINT promptId) {
    const DWORD savedContext = m_dwPromptContext;
    const BOOL savedInBox = m_bInMessageBox;
    CQvFrame* frame = GetMainFrame();
    // The last active popup is the frame itself when no dialog is open; otherwise the box belongs
    // to the dialog and blocks it.
    HWND owner = frame ? ::GetLastActivePopup(frame->m_hWnd) : nullptr;
    m_bInMessageBox = TRUE;
    if (promptId) m_dwPromptContext = HID_BASE_PROMPT + promptId;
    // An icon chosen by the caller wins. Button sets not listed here, such as MB_RETRYCANCEL, get
    // none.
    if (!(type & MB_ICONMASK)) {
        switch (type & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL:
                type |= MB_ICONEXCLAMATION;
                break;
            case MB_YESNOCANCEL:
            case MB_YESNO:
                type |= MB_ICONQUESTION;
                break;
            default:
                break;
        }
    }
    int answer;
    if (CQvView* view = frame ? GetMainView() : nullptr) {
        // ::MessageBox disables only its owner, so the tool windows are disabled separately and
        // then put back to their former state.
        const ToolWindowState state = view->DisableToolWindows(TRUE);
        answer = ::MessageBox(owner, prompt, kCaption, type);
        view->RestoreToolWindows(state);
    } else {
        answer = ::MessageBox(owner, prompt, kCaption, type);
    }
    m_dwPromptContext = savedContext;
    m_bInMessageBox = savedInBox;
    return answer;
}

void CQvApp::WinHelp(DWORD data, UINT command) {
    if (CQvFrame* frame = GetMainFrame()) frame->SetAlwaysOnTop(FALSE);
    // Drops the framework's base for the kind of help: HID_BASE_PROMPT + 5 is 0x30005 and becomes
    // 5.
    if (command == HELP_CONTEXT) data = LOWORD(data);
    CWinApp::WinHelp(data, command);
}

void CQvApp::OnHelp() {
    CQvFrame* frame = GetMainFrame();
    HWND popup = frame ? ::GetLastActivePopup(frame->m_hWnd) : nullptr;
    if (popup) ::UpdateWindow(popup);
    // A popup other than the frame is an open dialog, whose help the base class finds. During a
    // message box this path is skipped.
    if (popup && popup != frame->m_hWnd && !m_bInMessageBox) {
        CWinApp::OnHelp();
        return;
    }
    // A disabled popup means that another window has the user's input, so help is given for that
    // one; failing that, the contents page opens.
    if (popup && !IsWindowEnabled(popup)) {
        HWND enabled = nullptr;
        LParamOf token(&enabled);
        EnumWindows(FindEnabledTopWindowProc, token);
        if (enabled) {
            HelpForWindow(CWnd::FromHandle(enabled));
            return;
        }
    }
    WinHelp(0, HELP_CONTENTS);
}

void CQvApp::OnFileNew() {
    CQvView* view = GetMainView();
    // Only the answer 2 blocks the command. With no view there is nothing to ask.
    if (m_bStarting || !view || view->CanCloseToolWindows() != 2) CWinApp::OnFileNew();
}

void CQvApp::OnFileOpen() {
    CQvView* view = GetMainView();
    if (!view || view->CanCloseToolWindows() != 2) CWinApp::OnFileOpen();
}

BOOL CQvApp::OnOpenRecentFile(UINT id) {
    CQvView* view = GetMainView();
    // Tested before the base class runs, since that drops an entry whose file fails to open; a
    // refusal leaves the list alone.
    if (view && view->CanCloseToolWindows() == 2) return FALSE;
    return CWinApp::OnOpenRecentFile(id);
}

void SetStatusText(LPCSTR text) {
    CQvApp* app = QvGetApp();
    CQvFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (!frame) return;
    frame->SetMessageText(text ? text : "");
    // Paints at once, because a long operation may not return to the message loop for some time.
    if (CWnd* bar = frame->GetMessageBar()) bar->UpdateWindow();
}

void WaitPeeking(DWORD ms) {
    const DWORD limit = ScaleRemoteTimeout(ms);
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        // Peeking lets messages sent by other programs be handled, while PM_NOREMOVE leaves queued
        // input for the main loop.
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives
        // 32.
        const DWORD waited = GetTickCount() - start;
        if (waited >= limit) return;
        WaitForOtherProcesses(limit - waited);
    }
}
