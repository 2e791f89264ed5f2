// CWinApp (see afx_app.h): the application's names and state, the message loop and idle time,
// the framework's message boxes, the profile, documents and the template commands, and the
// program entry. Help, the recent-file list and shell open live in afx_app_help.cpp,
// afx_app_recent.cpp and afx_app_shell.cpp.
#include "platform/afx/afx_app.h"

#include <cstdlib>

#include "platform/afx/afx_dlgs.h"
#include "platform/afx/afx_doctemplate.h"
#include "platform/afx/afx_exception.h"
#include "platform/afx/afx_sheet.h"
#include "platform/bus/bus.h"
#include "platform/core/codepage.h"
#include "platform/dde/dde.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/launch.h"
#include "platform/kernel/profile.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/res/resource.h"

namespace {

// Runs a program around a single application object, from start to exit. Constructing a CWinApp
// registers it here, so the object must exist before AfxWinMain runs. AfxWinMain prepares the
// desktop and the names, calls InitInstance and then Run, or goes straight to ExitInstance when
// initialisation fails. Run alternates idle work with PumpMessage, which offers each message to
// PreTranslateMessage before dispatching it. The free functions reach the same object through this
// pointer, several of them with a fallback for when it is null.
CWinApp* g_app = nullptr;

// The file name of a DOS path without its directory and extension.
std::string TitleOf(const std::string& path) {
    // The directory is cut off first, so a dot in it cannot be taken for the extension:
    // "C:\A.B\PROG.EXE" gives "PROG". The colon covers paths such as "C:PROG.EXE".
    std::size_t slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

namespace afx_internal {
void InstallMsgFilterHook();
void RemoveMsgFilterHook();
}  // namespace afx_internal

CWinApp::CWinApp(LPCSTR appName) {
    if (appName) appName_ = appName;
    m_pszAppName = appName_.c_str();
    g_app = this;
    // The user has the program until a close leaves it to its automation clients.
    AfxOleSetUserCtrl(TRUE);
    AfxOleSetReleaseAllHandler(&CWinApp::OnReleaseAllObjects);
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        afx_internal::RemoveMsgFilterHook();
        AfxOleSetReleaseAllHandler(nullptr);
    }
    // AfxWinMain has already zeroed these members for a program that ran to its end, and the tests
    // then prevent a second release.
    if (m_atomApp) GlobalDeleteAtom(m_atomApp);
    if (m_atomSystemTopic) GlobalDeleteAtom(m_atomSystemTopic);
    if (m_hDlgBkBrush) DeleteObject(m_hDlgBkBrush);
    // Templates go while g_app still names this object, so code run by their destruction can reach
    // the application.
    templates_.clear();
    if (g_app == this) g_app = nullptr;
}

void CWinApp::InitApplicationState(const std::vector<std::string>& arguments) {
    m_hInstance = GetProgramInstance();
    char path[MAX_PATH + 1] = {};
    GetModuleFileName(m_hInstance, path, sizeof path);
    exeName_ = TitleOf(path);
    m_pszExeName = exeName_.c_str();
    // The constructor's name wins, then the string resource, then the executable's name.
    if (appName_.empty()) appName_ = AfxLoadString(AFX_IDS_APP_TITLE);
    if (appName_.empty()) appName_ = exeName_;
    // The public pointers refer into the strings' own storage, so each must be set again whenever
    // its string is assigned.
    m_pszAppName = appName_.c_str();
    std::string p = path;
    std::size_t slash = p.find_last_of("\\/:");
    std::size_t dot = p.rfind('.');
    // A dot counts as an extension only after the last separator: "C:\APPS\VIEW.EXE" gives
    // "C:\APPS\VIEW.HLP", while "C:\A.B\VIEW" gets ".HLP" appended.
    helpFile_ = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                    ? p.substr(0, dot) + ".HLP"
                    : p + ".HLP";
    m_pszHelpFilePath = helpFile_.c_str();
    profileName_ = exeName_ + ".INI";
    m_pszProfileName = profileName_.c_str();
    cmdLine_ = launch::JoinArguments(arguments);
    m_lpCmdLine = cmdLine_.c_str();
    afx_internal::InstallMsgFilterHook();
}

const MessageMap& CWinApp::GetMessageMap() const {
    static const MessageMap map(CCmdTarget::GetMessageMap(),
                                {
                                    OnCommand(ID_APP_EXIT, &CWinApp::OnAppExit),
                                });
    return map;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    SaveStdProfileSettings();
    AfxFreePropertySheetPens();
    // The quit code is cut to a signed 16-bit value, so 65535 comes out as -1. Without a WM_QUIT
    // the answer is 0.
    return m_msgCur.message == WM_QUIT ? static_cast<SHORT>(m_msgCur.wParam) : 0;
}

BOOL CWinApp::PumpMessage() {
    // GetMessage answers 0 for WM_QUIT, which stays in m_msgCur for ExitInstance to read.
    if (!GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

int CWinApp::Run() {
    // Starts out true, so idle work runs once before the first message is waited for.
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        MSG peek;
        // Idle steps run only while the queue is empty. OnIdle here answers TRUE for count 0 and
        // FALSE for count 1, so two steps are made before PumpMessage blocks.
        while (idle && !PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = false;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    HWND top = nullptr;
    for (HWND h = msg->hwnd; h && IsWindow(h);) {
        if (CWnd* w = CWnd::FromHandlePermanent(h)) {
            if (w->PreTranslateMessage(msg)) return TRUE;
        }
        // The handler may have destroyed the window, and its parent can then no longer be asked
        // for.
        if (!IsWindow(h)) return FALSE;
        top = h;
        // The walk ends at the first window that is no child, because GetParent would go on to its
        // owner.
        if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
        h = GetParent(h);
    }
    // A tool window outside the main frame: the frame's accelerators work there too.
    CWnd* main = m_pMainWnd;
    // The main frame was asked already when it is the top window. A disabled frame is passed over,
    // so its accelerators stay off while a modal dialog blocks it.
    if (top && main && main->m_hWnd && top != main->m_hWnd && main->IsWindowEnabled())
        return main->PreTranslateMessage(msg);
    return FALSE;
}

BOOL CWinApp::OnIdle(LONG count) {
    if (count <= 0) {
        if (m_pMainWnd && m_pMainWnd->m_hWnd)
            m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        return TRUE;
    }
    if (count == 1) {
        // Temporary wrapper objects for handles die here, so a pointer from FromHandle must not be
        // kept beyond the current message.
        CWnd::DeleteTempMap();
        CGdiObject::DeleteTempMap();
        CDC::DeleteTempMap();
        CMenu::DeleteTempMap();
    }
    return FALSE;
}

BOOL CWinApp::IsIdleMessage(MSG* msg) {
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
        // Mouse messages can arrive without any movement; an unchanged position must not start
        // idle work again.
        if (msg->pt.x == lastMouse_.x && msg->pt.y == lastMouse_.y) return FALSE;
        lastMouse_ = msg->pt;
        return TRUE;
    }
    // Painting and timers do not change what commands are available by themselves, and a running
    // timer would otherwise trigger the idle updates at each tick.
    return msg->message != WM_PAINT && msg->message != WM_TIMER;
}

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT promptId) {
    // The last active popup becomes the owner, so the box appears above an open dialog and not
    // behind it.
    HWND owner =
        m_pMainWnd && m_pMainWnd->m_hWnd ? GetLastActivePopup(m_pMainWnd->m_hWnd) : nullptr;
    // Saved and put back because boxes can nest; a promptId of 0 leaves the outer context in
    // force.
    DWORD saved = m_dwPromptContext;
    if (promptId) m_dwPromptContext = HID_BASE_PROMPT + promptId;
    int answer = ::MessageBox(owner, prompt, m_pszAppName, type);
    m_dwPromptContext = saved;
    return answer;
}

void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
    templates_.emplace_back(tmpl);
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const {
    return templates_.empty() ? nullptr : templates_.front().get();
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR path) {
    CDocTemplate* t = GetFirstDocTemplate();
    return t ? t->OpenDocumentFile(path) : nullptr;
}

void CWinApp::OnFileNew() {
    if (CDocTemplate* t = GetFirstDocTemplate()) t->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    CDocTemplate* t = GetFirstDocTemplate();
    std::string filter;
    if (t) {
        std::string name, ext;
        if (t->GetDocString(name, CDocTemplate::filterName) &&
            t->GetDocString(ext, CDocTemplate::filterExt))
            filter = name + "|*" + ext + "|";
    }
    filter += AfxLoadString(AFX_IDS_ALLFILTER) + "|*.*||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter.c_str(),
                       nullptr);
    std::string title = AfxLoadString(AFX_IDS_OPENFILE);
    // Only the pointer is stored, so title must live until DoModal returns.
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() != IDOK) return;
    OpenDocumentFile(dialog.GetPathName().c_str());
}

void CWinApp::OnAppExit() {
    // Goes through WM_CLOSE, so the main window's own close handling decides whether the program
    // ends.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
    // A negative number comes back as a large unsigned one; converting it to int restores it.
    return static_cast<UINT>(GetPrivateProfileInt(section, entry, defaultValue, m_pszProfileName));
}

std::string CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) {
    // Longer values are cut to 1023 characters.
    char buffer[1024] = {};
    GetPrivateProfileString(section, entry, defaultValue ? defaultValue : "", buffer, sizeof buffer,
                            m_pszProfileName);
    return buffer;
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
    return WritePrivateProfileString(section, entry, std::to_string(value).c_str(),
                                     m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
    // A null value removes the entry from the file.
    return WritePrivateProfileString(section, entry, value, m_pszProfileName);
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
    if (m_hDlgBkBrush) DeleteObject(m_hDlgBkBrush);
    m_hDlgBkBrush = CreateSolidBrush(background);
    m_crDlgTextClr = text;
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetProgramInstance();
}

LPCSTR AfxGetAppName() {
    return g_app ? g_app->m_pszAppName : "";
}

std::string AfxLoadString(UINT id) {
    char buffer[1024];
    int n = LoadString(nullptr, id, buffer, sizeof buffer);
    // A string that cannot be loaded comes back empty, which callers test for.
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void AfxFormatString1(std::string& out, UINT id, LPCSTR s1) {
    out = AfxLoadString(id);
    std::size_t at = out.find("%1");
    // Replaces the first "%1" only, and text inserted from s1 is not searched again.
    if (at != std::string::npos) out.replace(at, 2, s1 ? s1 : "");
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
    if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type, helpId);
    return ::MessageBox(nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
    std::string text = AfxLoadString(textId);
    // An ID of -1 asks for the text's own ID as the help context.
    if (helpId == static_cast<UINT>(-1)) helpId = textId;
    return AfxMessageBox(text.c_str(), type, helpId);
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // Peers and automation servers meet the program on its desktop, joined before any window.
    bool joined = false;
    // Joins a desktop only when the process has none yet; joined remembers this, so that the end
    // leaves just what was entered here.
    if (bus::DesktopDirectory().empty()) {
        const char* id = std::getenv("QV_DESKTOP");
        joined = bus::JoinDesktop(id && *id ? id : "default");
    }
    DeclareDdeMessagePayloads();
    AfxInstallNewHandler();
    // The host ending the session asks the program's windows, as Windows does at its shutdown.
    EnableSessionEndSignals();
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf8ToAnsi(argv[i]));
    app->InitApplicationState(arguments);
    int code;
    // ExitInstance runs on this path as well, so it must cope with a program that was only partly
    // initialised.
    if (!app->InitInstance()) {
        // A program that destroyed its own main window has cleared m_pMainWnd already.
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        code = app->ExitInstance();
    } else {
        code = app->Run();
    }
    AfxOleTermAtExit();  // automation, when the program started it and did not end it
    DisableSessionEndSignals();
    // A static application object is destroyed after the layer's own state, so what it holds of
    // that state (the F1 hook, the dialog brush, the shell-open atoms) is given back now.
    afx_internal::RemoveMsgFilterHook();
    if (app->m_hDlgBkBrush) DeleteObject(app->m_hDlgBkBrush);
    // Cleared so that the destructor, which may run later, does not delete the brush again.
    app->m_hDlgBkBrush = nullptr;
    for (ATOM* atom : {&app->m_atomApp, &app->m_atomSystemTopic}) {
        if (*atom) GlobalDeleteAtom(*atom);
        *atom = 0;
    }
    if (joined) bus::LeaveDesktop();
    return code;
}
