// The application's side of the pairing with Word (see qv_app.h): at each start the add-in
// qvwll.wll is checked in Word's startup directory and installed or updated when needed; on an
// automation client's request Word's main window is trapped, so that Word comes forward when timer
// 32513 reaches that window and the program knows when Word is inside one of its calls.
//
// The add-in is program code that Word loads: it is copied only into a startup directory that is
// an absolute path of an existing directory, never over anything but a plain file, through a work
// file renamed over the installed add-in, so that a failed copy keeps the add-in that was there.
// For Word 7 and later the directory is what the helper qva32kld.exe writes into the program
// INI: it is read once the helper has ended.
#include <algorithm>
#include <string>

#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "foundation/path_utils.h"
#include "platform/core/codepage.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/launch.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/shell/registry.h"
#include "platform/user/remote_windows.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_launch.h"

namespace {

constexpr char kWordSection[] = "Word Processor";
constexpr char kAddIn[] = "qvwll.wll";
constexpr char kAddInWindow[] = "zqvwll";
constexpr UINT kBringForwardTimer = 32513;
constexpr DWORD kHelperWaitMs = 30000;

// The trap's state as the window procedure sees it (it has no object pointer).
LONG g_savedWordProc = 0;
WORD* g_wordBusy = nullptr;
DWORD g_wordProcess = 0;  // the process of the trapped window

std::string RegistryValue(const std::string& key) {
    char value[261] = {};
    LONG size = 260;
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return "";
    return value;
}

std::string WithBackslash(std::string dir) {
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir;
}

// A drive letter and a root, or \\server\share: no path relative to a current directory.
bool IsAbsoluteDosPath(const std::string& path) {
    const auto c = static_cast<unsigned char>(path.empty() ? 0 : path[0]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter && path.size() >= 3 && path[1] == ':' && path[2] == '\\') return true;
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

bool IsDirectory(const std::string& path) {
    unsigned attrib = 0;
    return _dos_getfileattr(path.c_str(), &attrib) == 0 && (attrib & _A_SUBDIR);
}

// Whatever stands at path is a plain file (true also when nothing does).
bool IsPlainFileOrMissing(const std::string& path) {
    unsigned attrib = 0;
    if (_dos_getfileattr(path.c_str(), &attrib) != 0) return true;
    return !(attrib & (_A_SUBDIR | _A_VOLID));
}

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM lParam) {
    auto* wanted = LParamToPtr<std::pair<HWND, bool>>(lParam);
    if (hwnd == wanted->first) wanted->second = true;
    return !wanted->second;
}

bool IsTopLevelWindow(HWND hwnd) {
    std::pair<HWND, bool> wanted{hwnd, false};
    LParamOf token(&wanted);
    EnumWindows(FindTopLevel, token);
    return wanted.second;
}

// Waits, pumping messages, until the program started as instance has ended; false when it has
// not within the limit (real time: another process is at work).
bool WaitForProgramEnd(UINT instance) {
    const HINSTANCE inst = HandleFromWord<HINSTANCE>(static_cast<WORD>(instance));
    const DWORD limit = ScaleRemoteTimeout(kHelperWaitMs);
    const DWORD start = GetTickCount();
    while (GetModuleUsage(inst) != 0) {
        const DWORD waited = GetTickCount() - start;
        if (waited >= limit) return false;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        WaitForOtherProcesses(std::min<DWORD>(limit - waited, 50));
    }
    return true;
}

// Copies source to destination through a work file beside it, renamed over destination; the copy
// gets the source's time and attributes. FALSE (with the Tfx error raised) when it failed; what
// was at destination then stays.
BOOL CopyOver(const std::string& source, const std::string& destination) {
    std::string work;
    int handle = -1;
    if (unsigned err = CreateWorkFile(destination.c_str(), "~qvw", &work, &handle)) {
        TfxReportDosError(err, destination.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    _dos_close(handle);
    if (!TfxCopyFile(source.c_str(), work.c_str())) {
        _dos_setfileattr(work.c_str(), _A_NORMAL);
        _dos_unlink(work.c_str());
        return FALSE;
    }
    CFileStatus status;
    const BOOL known = TfxGetFileInfo(source.c_str(), &status);
    _dos_setfileattr(work.c_str(), _A_NORMAL);  // the source's attributes come back after
    if (unsigned err = ReplaceFile(work.c_str(), destination.c_str())) {
        _dos_unlink(work.c_str());
        TfxReportDosError(err, destination.c_str(), nullptr, nullptr, nullptr);
        return FALSE;
    }
    if (known) TfxSetFileInfo(destination.c_str(), &status);
    return TRUE;
}

}  // namespace

BOOL CQvApp::InstallWordAddIn() {
    if (GetProfileInt(kWordSection, "PreventWLLInstall", 0)) return TRUE;
    auto preventLater = [this] { WriteProfileInt(kWordSection, "PreventWLLInstall", 1); };

    const std::string progId = RegistryValue("Word.Document\\CurVer");
    const std::string word =
        progId.empty() ? "" : RegistryValue(progId + "\\protocol\\StdFileEditing\\server");
    if (word.empty() || !TfxGetFileInfo(word.c_str(), nullptr)) {
        if (AfxMessageBox("Quorvel was unable to find an installed version of Word.  The Quorvel "
                          "add-in has not been installed.\n\nDo you want to see this message in "
                          "the future?",
                          MB_YESNO | MB_ICONQUESTION) == IDNO)
            preventLater();
        return TRUE;
    }
    DWORD high = 0, low = 0;
    if (!TfxGetFileVersion(word.c_str(), &high, &low)) {
        TfxShowError();
        return TRUE;
    }
    const int major = high == 0 ? 7 : HIWORD(high);
    if (major < 6) {
        if (AfxMessageBox("The Quorvel Add-In requires Word 6.0 or later.  The Quorvel Add-In has "
                          "not been installed.\n\nDo you want to see this message in the future?",
                          MB_YESNO | MB_ICONQUESTION) == IDNO)
            preventLater();
        WriteProfileInt(kWordSection, "WordSixInstalled", 0);
        return TRUE;
    }

    const std::string wordDir = WithBackslash(CTfxFileName(word).GetDirPath());
    const std::string fallback = wordDir + "Startup";
    std::string startup;
    if (major == 6) {
        char value[MAX_PATH + 1] = {};
        GetPrivateProfileString("Microsoft Word", "STARTUP-PATH", fallback.c_str(), value,
                                sizeof value, "WINWORD6.INI");
        startup = value;
    } else {
        const std::string helper = GetProgramDirectory() + "qva32kld.exe";
        const UINT instance = TfxRunProgram(helper.c_str(), SW_HIDE);
        if (!instance) {
            TfxShowError();
            return TRUE;
        }
        if (!GetProfileInt(kWordSection, "CopyWLL", 0)) return TRUE;
        // The helper writes StartupDir: read before it has ended, the value is stale.
        if (!WaitForProgramEnd(instance)) return TRUE;
        startup = GetProfileString(kWordSection, "StartupDir", fallback.c_str());
    }
    if (!IsAbsoluteDosPath(startup) || !IsDirectory(startup)) return TRUE;
    const std::string destination = WithBackslash(startup) + kAddIn;
    const std::string source = GetProgramDirectory() + (major <= 6 ? "16qvwll.wll" : "32qvwll.wll");
    if (!IsPlainFileOrMissing(destination)) return TRUE;

    if (major == 6 && TfxGetFileInfo(destination.c_str(), nullptr)) {
        DWORD sourceHigh = 0, sourceLow = 0, installedHigh = 0, installedLow = 0;
        if (!TfxGetFileVersion(source.c_str(), &sourceHigh, &sourceLow) ||
            !TfxGetFileVersion(destination.c_str(), &installedHigh, &installedLow)) {
            TfxShowError();
            return TRUE;
        }
        const bool older =
            installedHigh < sourceHigh || (installedHigh == sourceHigh && installedLow < sourceLow);
        if (!older) {
            WriteProfileInt(kWordSection, "WordSixInstalled", 1);
            return TRUE;
        }
    }

    while (TfxDdeExecute("WINWORD", "SYSTEM", "[n=EditFindFound()]")) {
        if (AfxMessageBox("Microsoft Word is running.  Quorvel needs Word to be closed before "
                          "installing the Quorvel Add-In.",
                          MB_OKCANCEL | MB_ICONSTOP) == IDOK)
            continue;
        if (AfxMessageBox("The Quorvel Add-In has not been installed.\n\nDo you want to check for "
                          "the Quorvel Add-In in future?",
                          MB_YESNO | MB_ICONQUESTION) == IDNO)
            preventLater();
        return TRUE;
    }
    if (!CopyOver(source, destination)) {
        TfxShowError();
        return TRUE;
    }
    WriteProfileInt(kWordSection, "WordSixInstalled", 1);
    AfxMessageBox("The Quorvel Add-In for Microsoft Word has been successfully installed.",
                  MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

// Only a top-level window of the process that shows the add-in's window, never one of this
// program, is trapped, and only while no trap is in place: a second trap would save the trap's own
// procedure as Word's and call itself for ever. A trapped window that has gone (Word ended) is
// forgotten first. The trap is taken off only the window it was put on.
BOOL CQvApp::TrapWordWindow(HWND window, BOOL on) {
    if (on) {
        // Gone, or its handle now another process's (a restarted Word): the trap is forgotten,
        // and with it this program's record of the subclass.
        if (m_lSavedWordProc && GetWindowProcessId(m_hWordWindow) != g_wordProcess) {
            ::SetWindowLong(m_hWordWindow, GWL_WNDPROC, m_lSavedWordProc);
            m_lSavedWordProc = g_savedWordProc = 0;
        }
        if (m_lSavedWordProc || !window || IsLocalWindow(window) || !IsTopLevelWindow(window))
            return FALSE;
        const HWND addIn = ::FindWindow(nullptr, kAddInWindow);
        if (!addIn || GetWindowProcessId(addIn) != GetWindowProcessId(window)) return FALSE;
        const LONG own = ::SetWindowLong(window, GWL_WNDPROC, WndProcToLong(WORDWNDPROC));
        if (!own) return FALSE;
        m_lSavedWordProc = g_savedWordProc = own;
        m_hWordWindow = window;
        g_wordProcess = GetWindowProcessId(window);
        m_nWordBusy = 0;
        g_wordBusy = &m_nWordBusy;
        return TRUE;
    }
    if (!m_lSavedWordProc) return FALSE;
    if (window && window != m_hWordWindow) return FALSE;
    ::SetWindowLong(m_hWordWindow, GWL_WNDPROC, m_lSavedWordProc);
    m_lSavedWordProc = g_savedWordProc = 0;
    return TRUE;
}

LRESULT CALLBACK WORDWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The count falls on every way out, also when Word's process went meanwhile.
    struct Busy {
        WORD* count = g_wordBusy;
        Busy() {
            if (count) ++*count;
        }
        ~Busy() {
            if (count && *count) --*count;
        }
    } busy;
    if (msg == WM_TIMER && wParam == kBringForwardTimer) {
        ::ShowWindow(hwnd, ::IsZoomed(hwnd) ? SW_SHOW : SW_SHOWNORMAL);
        ::SetActiveWindow(hwnd);
    }
    const LONG saved = g_savedWordProc;
    return saved ? ::CallWindowProc(WndProcFromLong(saved), hwnd, msg, wParam, lParam) : 0;
}
