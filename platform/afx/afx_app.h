// The application object: one per process (AfxGetApp), constructed by the program and run by
// AfxWinMain from its main. It holds the program's names (title, module, help file, INI), the
// main window, the command line, the document templates and the recent-file list; runs the
// message loop with the framework's idle time (Run, OnIdle, PreTranslateMessage); ends every
// AfxMessageBox in DoMessageBox; answers shell-open over DDE through OnDDECommand; and carries
// the framework's help handling (OnHelp, WinHelp) and the F1 message-filter hook that turns F1
// in a dialog box, a menu or a message box into the Help command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afx_cmdtarget.h"
#include "platform/afx/afx_wnd.h"
#include "platform/user/winhelp.h"

class CCmdUI;
class CDocTemplate;
class CDocument;

class CWinApp : public CCmdTarget {
public:
    // appName, when given, is the title before InitInstance looks at the resources.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    LPCSTR m_lpCmdLine = "";         // the arguments after the program name, quoted as Windows does
    int m_nCmdShow = SW_SHOWNORMAL;  // how the first frame is shown; -1 once it has been
    LPCSTR m_pszAppName = "";        // string 57344, else the module name
    LPCSTR m_pszExeName = "";        // the module name: the program file's name, no extension
    LPCSTR m_pszHelpFilePath = "";   // the program's DOS path with the extension .HLP
    LPCSTR m_pszProfileName = "";    // the program INI: the module name + .INI (Windows directory)
    CWnd* m_pMainWnd = nullptr;
    // While one of the framework's boxes is up: 0x30000 + its prompt id (help on the prompt).
    DWORD m_dwPromptContext = 0;
    // The atoms EnableShellOpen makes: the module name and "system" (0 until then).
    ATOM m_atomApp = 0;
    ATOM m_atomSystemTopic = 0;
    MSG m_msgCur{};  // the message being handled by Run

    virtual BOOL InitInstance();
    // The exit code: by default the WM_QUIT's; also writes the recent-file list and frees the
    // property sheets' pens.
    virtual int ExitInstance();
    // The message loop with the idle time; answers ExitInstance's code.
    virtual int Run();
    // Takes one message and handles it; FALSE for WM_QUIT (left in m_msgCur).
    BOOL PumpMessage();
    // The target's window objects from the target up to its top-level window, then, for a window
    // outside the main frame, the main frame.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Pass 0 updates the main window's bars, pass 1 frees the temporary objects; TRUE while
    // there is more idle work.
    virtual BOOL OnIdle(LONG count);
    // Whether the message starts idle time again after it: not WM_PAINT, WM_TIMER or a mouse
    // move to where the mouse already was.
    virtual BOOL IsIdleMessage(MSG* msg);

    // Every AfxMessageBox ends here. The default asks the User with the main window's last
    // active pop-up as owner and the title as caption, m_dwPromptContext set while it is up.
    virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT promptId);
    // The text of a DDE execute (or the command line Part code hands in): the default opens
    // [open("name")] through the template and answers FALSE for anything else.
    virtual BOOL OnDDECommand(LPCSTR command);
    // Help from the program's help file, with the main window as the owner. A request the help
    // viewer refuses shows the framework's box saying so.
    virtual void WinHelp(DWORD data, UINT command = HELP_CONTEXT);

    // Help on the current context: the prompt's while a framework box is up, else the help of
    // the main window's last active pop-up (HelpForWindow).
    void OnHelp();
    // The help contents.
    void OnHelpIndex();
    // The framework's window help: WM_COMMANDHELP to the window and then its parents until one
    // answers TRUE; when none does, the Default Help command (57670) to the window. A help
    // request that comes back here from that Default Help command shows the help contents
    // instead of asking the windows again.
    void HelpForWindow(CWnd* window);

    // Documents.
    void AddDocTemplate(CDocTemplate* tmpl);  // owned from then on
    CDocTemplate* GetFirstDocTemplate() const;
    virtual CDocument* OpenDocumentFile(LPCSTR path);
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    // The recent-file list of the program INI ("Recent File List", File1..FileN).
    void LoadStdProfileSettings(UINT maxRecent = 4);
    void SaveStdProfileSettings();
    virtual void AddToRecentFileList(LPCSTR path);
    const std::vector<std::string>& GetRecentFileList() const { return recent_; }
    BOOL OnOpenRecentFile(UINT id);
    void OnUpdateRecentFileMenu(CCmdUI* ui);

    // Shell open over DDE.
    void EnableShellOpen();
    void RegisterShellFileTypes();

    // The program INI.
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    std::string GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);

    // Every dialog of the program answers WM_CTLCOLOR for itself, its statics and its buttons
    // with this background and text colour.
    void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));
    HBRUSH m_hDlgBkBrush = nullptr;
    COLORREF m_crDlgTextClr = 0;

    const MessageMap& GetMessageMap() const override;

    // For AfxWinMain: the names, the command line and the hooks, before InitInstance.
    void InitApplicationState(const std::vector<std::string>& arguments);

    // The automation switches of the command line: "/Embedding" or "-Embedding", and
    // "/Automation" or "-Automation", in any case, as a word anywhere in m_lpCmdLine. When it is
    // there the switch is removed with the blanks after it, and the answer is TRUE.
    BOOL RunEmbedded();
    BOOL RunAutomated();

private:
    // The application lock fell to 0: when a close left the program to its clients, the main
    // frame is destroyed (once the loop takes a message) and the program ends.
    static void OnReleaseAllObjects();
    BOOL TakeSwitch(LPCSTR name);

    std::string appName_, exeName_, helpFile_, profileName_, cmdLine_;
    std::vector<std::unique_ptr<CDocTemplate>> templates_;
    std::vector<std::string> recent_;
    UINT maxRecent_ = 0;
    std::string recentPlaceholder_;
    bool shellOpen_ = false;
    POINT lastMouse_{-1, -1};
    void WriteRecentFileList();
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
LPCSTR AfxGetAppName();

// The framework's message boxes. The string-id form uses the id as the prompt's help id unless
// another is given.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
// String id with "%1" replaced by s1.
void AfxFormatString1(std::string& out, UINT id, LPCSTR s1);
// A string resource of the program, empty when there is none.
std::string AfxLoadString(UINT id);

// The program entry, called from each program's main: joins the desktop (QV_DESKTOP, or the
// user's "default" desktop), declares the DDE payloads, installs the framework's new-handler,
// takes the host's session-end signals (SIGTERM, SIGHUP: see EndSession in window.h),
// builds m_lpCmdLine, runs InitInstance and, when it answers TRUE, Run; when InitInstance answers
// FALSE the main window (if still set) is destroyed and ExitInstance runs without the loop. Then
// it ends automation if the program left it running. Answers the program's exit code.
int AfxWinMain(int argc, char** argv);
