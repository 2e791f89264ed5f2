// The setup program's application object, hidden window and initialising dialog (see
// setup_stub.h).
#include "setupstub/setup_stub.h"

#include <new>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/launch.h"
#include "platform/user/exit_windows.h"
#include "platform/user/lparam_ptr.h"
#include "platform/user/program_end.h"
#include "tfx/file_name.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"
#include "tfx/tfx_window.h"

// Copies an installer from its first disk to a temporary directory, runs it there and cleans up
// after it. InitInstance drives everything in one pass: the hidden window and the work directory
// come first, then the copying under a small dialog, then the launch and the wait. The hidden
// window is what the installer talks to, for both its query and its end message, so it must live
// until the wait is over. The code in that end message decides what follows the clean-up.
UINT g_queryEndSetupMessage = 0;
UINT g_endSetupMessage = 0;

namespace {

// The size of the query's buffer: "Stub present" and its NUL.
constexpr WORD kQueryBytes = 13;
// Posted to the hidden window by the watch on the installer's end.
constexpr UINT kInstallerEnded = WM_USER + 1;
// Peeks that let the messages already on their way arrive once the installer has ended: its last
// post may still lie in its connection, which a peek or two reads.
constexpr int kSettlePeeks = 8;

std::string Join(const std::string& base, const std::string& name) {
    CTfxFileName path(base);
    path.Append(name);
    return path.GetFullPath();
}

// The first disk's files that are not copied.
bool IsSkipped(const std::string& name) {
    for (const char* skip : {"setup.exe", "setup.lyt", "setup.trc", "setup.000"})
        if (AnsiEqualNoCase(name, skip)) return true;
    return false;
}

}  // namespace

BOOL TfxChangeDirectory(LPCSTR base, LPCSTR relative) {
    CTfxFileName name(base ? base : "");
    name.Append(relative ? relative : "");
    const std::string path = name.GetFullPath();
    unsigned drives = 0;
    const char letter = static_cast<char>(AnsiUpperString(path.substr(0, 1))[0]);
    // Two calls are needed, since a DOS chdir sets the directory of the named drive but does not
    // make that drive current. C:\WORK gives the letter C and drive number 3; a path without a
    // drive letter fails before either call.
    const bool changed = path.size() >= 2 && path[1] == ':' && letter >= 'A' && letter <= 'Z' &&
                         _dos_setdrive(static_cast<unsigned>(letter - 'A' + 1), &drives) == 0 &&
                         _dos_chdir(path.c_str()) == 0;
    if (!changed) {
        TfxError("ERR_TFXFILEBADPATH", path.c_str());
        return FALSE;
    }
    return TRUE;
}

CStubWnd::~CStubWnd() {
    if (m_hWnd) DestroyWindow();
}

const MessageMap& CStubWnd::GetMessageMap() const {
    static const MessageMap map(
        CWnd::GetMessageMap(),
        {OnRegisteredMessage(g_queryEndSetupMessage, &CStubWnd::OnQueryEndSetup)});
    return map;
}

LRESULT CStubWnd::OnQueryEndSetup(WPARAM, LPARAM lParam) {
    // The text has 12 characters, so 13 bytes hold it with its NUL. A null pointer skips the copy
    // and the answer is still 1.
    if (char* buffer = LParamToPtr<char>(lParam)) lstrcpyn(buffer, "Stub present", kQueryBytes);
    return 1;
}

CStubInitDlg::CStubInitDlg(CWnd* parent) : CDialog(IDD_STUB_INIT, parent), m_parent(parent) {}

CStubInitDlg::~CStubInitDlg() {
    if (m_hWnd) DestroyWindow();
}

BOOL CStubInitDlg::Create() {
    return CDialog::Create(IDD_STUB_INIT, m_parent);
}

const MessageMap& CStubInitDlg::GetMessageMap() const {
    static const MessageMap map(CDialog::GetMessageMap(),
                                {OnMessage(WM_CREATE, &CStubInitDlg::OnCreate)});
    return map;
}

LRESULT CStubInitDlg::OnCreate(WPARAM, LPARAM) {
    if (Default() == -1) return -1;
    TfxCentreWindow(this);
    return 0;
}

CSetupStubApp::CSetupStubApp() : CWinApp(nullptr), CTfxError(0) {}

CSetupStubApp::~CSetupStubApp() {
    delete m_initDlg;
}

BOOL CSetupStubApp::InitInstance() {
    TfxSetMessageCaption(m_pszAppName);
    {
        CTfxErrorScope scope(this);
        m_removed = 0;
        if (CreateStubWindow() && CopySetupFiles()) RunInstaller();
        delete m_pMainWnd;  // the hidden window goes with it
        m_pMainWnd = nullptr;
        // Still to do when a step failed after the directory was made; RunInstaller removes it
        // itself once the installer has ended.
        if (!m_removed && !m_workDir.empty()) RemoveWorkDirectory();
    }
    return FALSE;
}

int CSetupStubApp::ExitInstance() {
    return 0;
}

BOOL CSetupStubApp::CreateStubWindow() {
    const std::string program = m_programPath.empty() ? TfxGetProgramPath() : m_programPath;
    m_sourceDir = CTfxFileName(program).GetDirPath();
    CStubWnd* wnd = new (std::nothrow) CStubWnd;
    if (!wnd) {
        TfxError("ERR_TFXOUTOFMEMORY");
        Show();
        return FALSE;
    }
    wnd->CreateEx(0, AfxRegisterWndClass(0), "Setup Stub", 0, 10, 10, 50, 50, nullptr, nullptr);
    g_queryEndSetupMessage = RegisterWindowMessage("TolvaneQueryEndSetup");
    DeclareMessagePayload(g_queryEndSetupMessage, PayloadKind::InOutBuffer, kQueryBytes);
    // Stored before the work directory is tried, so that InitInstance deletes the window even if
    // that fails.
    m_pMainWnd = wnd;
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    return MakeWorkDirectory();
}

BOOL CSetupStubApp::MakeWorkDirectory() {
    // A directory of its own, made exclusively: nothing that stands at a name is ever used.
    std::string path;
    if (!TfxCreateUniqueDirectory("tvs", TfxGetTempDir().c_str(), &path)) {
        Show();
        return FALSE;
    }
    // Set only on success: an empty path tells InitInstance that there is nothing to remove.
    m_workDir = path;
    return TRUE;
}

BOOL CSetupStubApp::CopySetupFiles() {
    BOOL ok = FALSE;
    m_initDlg = new (std::nothrow) CStubInitDlg(m_pMainWnd);
    if (!m_initDlg) {
        TfxError("ERR_TFXOUTOFMEMORY");
    } else if (!m_initDlg->m_hWnd && !m_initDlg->Create()) {
        TfxError("ERR_TFXGDIGENERIC");
    } else {
        TfxCentreWindow(m_initDlg);
        CTfxDirectory source;
        source.SetPath(m_sourceDir.c_str(), 0);
        BOOL found = FALSE;
        CFileStatus status;
        std::string name;
        BOOL more = source.GetFirst("*.*", FALSE, &found, &status, &name);
        while (more && found) {
            if (!IsSkipped(name)) {
                const std::string target =
                    AnsiEqualNoCase(name, "tvsetup.ex_") ? std::string("tvsetup.exe") : name;
                if (!TfxCopyFile(Join(m_sourceDir, name).c_str(), Join(m_workDir, target).c_str()))
                    break;
            }
            more = source.GetNext(&found, &status, &name);
        }
        // The two flags tell the ways out of the loop apart: a failed search leaves more FALSE, a
        // failed copy breaks out with found still TRUE, and only a listing read to its end gives
        // more TRUE and found FALSE.
        ok = more && !found;
    }
    if (!ok) Show();
    delete m_initDlg;
    m_initDlg = nullptr;
    return ok;
}

BOOL CSetupStubApp::RunInstaller() {
    TfxChangeDirectory(m_workDir.c_str(), "");
    const std::string installer = Join(m_workDir, "tvsetup.exe");
    // The argument form: a source directory with blanks stays one argument.
    const UINT result = launch::Start(installer, {m_sourceDir}, m_workDir.c_str());
    // Values below 32 are error codes, as with WinExec; from 32 on the low word is taken as the
    // started program's instance handle.
    if (result < 32) {
        AfxMessageBox(std::to_string(result).c_str(), MB_OK);
        TfxReportExecError(result, installer.c_str(), nullptr);
        Show();
        return FALSE;
    }
    const WPARAM code = WaitForInstaller(HandleFromWord<HINSTANCE>(static_cast<WORD>(result)));
    std::string batch;
    // The batch file is looked for beside the work directory, not in it, so the removal below does
    // not touch it.
    if (code == 1) batch = Join(TfxGetTempDir(), "tstktrbt.bat");
    // Removed before any restart is asked for, as the program may not get to run afterwards. Code
    // 1 then asks for the batch file and 2 for a Windows restart; other codes, such as the 0 of an
    // installer that ended without a message, just end the program.
    RemoveWorkDirectory();
    if (code == 1)
        ExitWindowsExec("command.com", ("/c " + batch).c_str());
    else if (code == 2)
        ExitWindows(EW_RESTARTWINDOWS, 0);
    return TRUE;
}

// Waits in a message loop, so the hidden window can answer the installer's query meanwhile.
// Besides WM_QUIT, two messages end the wait: the installer's own, whose wParam is the code, and
// kInstallerEnded, after which the code stays 0 unless an end message still turns up.
WPARAM CSetupStubApp::WaitForInstaller(HINSTANCE instance) {
    g_endSetupMessage = RegisterWindowMessage("TolvaneEndSetup");
    const HWND hidden = m_pMainWnd->m_hWnd;
    const int watch =
        WatchProgramEnd(instance, [hidden] { PostMessage(hidden, kInstallerEnded, 0, 0); });
    if (!watch) PostMessage(hidden, kInstallerEnded, 0, 0);  // it has ended already
    WPARAM code = 0;
    MSG msg{};
    for (;;) {
        if (!GetMessage(&msg, hidden, 0, 0)) break;  // WM_QUIT
        if (msg.message == g_endSetupMessage) {
            code = msg.wParam;
            break;
        }
        if (msg.message == kInstallerEnded && msg.hwnd == hidden) {
            if (GetModuleUsage(instance)) continue;  // not from the watch
            for (int i = 0; i < kSettlePeeks; ++i) {
                if (PeekMessage(&msg, hidden, g_endSetupMessage, g_endSetupMessage, PM_REMOVE)) {
                    code = msg.wParam;
                    break;
                }
            }
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // After an end message the installer may still be running; a watch left in place could later
    // post to a window that InitInstance has deleted.
    CancelProgramEndWatch(watch);
    return code;
}

BOOL CSetupStubApp::RemoveWorkDirectory() {
    // Out of the work directory first: the current directory cannot be removed.
    const CTfxFileName temp(TfxGetTempDir());
    TfxChangeDirectory(temp.GetDrive().c_str(), temp.GetDir().c_str());
    CTfxDirectory work;
    work.SetPath(m_workDir.c_str(), 0);
    work.Remove(TRUE);  // links inside are removed, never followed
    m_removed = 1;
    return TRUE;
}
