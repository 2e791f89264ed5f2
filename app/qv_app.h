// The program's application object: exactly one, theApp (made by the program's main). It starts
// the program (file types, automation, the 3-D control library, the single document template,
// the first empty document, the error handler, the extension library, the 32-bit utility, the
// command line) and shuts it down, shows every message box of the program (DoMessageBox: the
// owner, the caption "Quorvel Author" and the icon), carries out DDE execute commands and the
// command line (OnDDECommand) and answers the DDE request items (GetDdeItemData), routes help,
// and keeps New, Open and the recent projects from closing tool windows that refuse to close.
#pragma once

#include <string>

#include "app/qv_template_server.h"
#include "platform/afx/afx_app.h"
#include "tfx/tfx_error.h"

class CQvDoc;
class CQvFrame;
class CQvHelper32;
class CQvView;

// The application's Tfx error handler: every error raised while it is current becomes the
// program's current problem (code 9999, its own text).
class CQvErrorHandler : public CTfxError {
public:
    void OnError() override;
};

class CQvApp : public CWinApp {
public:
    CQvApp();
    ~CQvApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int DoMessageBox(LPCSTR prompt, UINT type, UINT promptId) override;
    BOOL OnDDECommand(LPCSTR command) override;
    // Always-on-top off, then the framework's help; a help context is 16-bit.
    void WinHelp(DWORD data, UINT command = HELP_CONTEXT) override;

    // The text answered for a DDE request item: "LibraryFileName", "IndexFiles" and "TextFiles";
    // any other item gets empty text.
    std::string GetDdeItemData(LPCSTR item);

    void OnFileNew();
    void OnFileOpen();
    BOOL OnOpenRecentFile(UINT id);
    void OnHelp();

    // Start-up's check of the Word add-in in Word's startup directory: installed or updated
    // when needed (see word_addin.cpp); always TRUE.
    BOOL InstallWordAddIn();
    // Puts WORDWNDPROC on Word's main window (on) or takes it off; TRUE when it did.
    BOOL TrapWordWindow(HWND window, BOOL on);

    // The main frame, its view and its document; null when there is none.
    CQvFrame* GetMainFrame() const;
    CQvView* GetMainView() const;
    CQvDoc* GetProjectDocument() const;

    const MessageMap& GetMessageMap() const override;

    CQvErrorHandler m_errorHandler;
    BOOL m_bStarting = FALSE;  // only while start-up makes the first, empty document
    SHORT m_nPreview = 0;      // written as "Preview" when the main frame closes; nothing sets it
    CQvHelper32* m_pHelper32 = nullptr;  // the 32-bit utility, when it is there
    BOOL m_bInMessageBox = FALSE;
    CTfxErrorScope* m_pErrorScope = nullptr;  // keeps the error handler current until exit
    CQvTemplateServer m_server;
    HINSTANCE m_hExtension = nullptr;  // qvie310.dll, when it was loaded
    // Word's window trap: Word's own procedure while the trap is in place (else 0), the window,
    // and the number of calls of Word's procedure in progress through the trap.
    LONG m_lSavedWordProc = 0;
    HWND m_hWordWindow = nullptr;
    WORD m_nWordBusy = 0;

protected:
    // The document and frame classes of the template (a test's derived classes stand in for
    // them).
    virtual const CRuntimeClass* GetDocumentClass() const;
    virtual const CRuntimeClass* GetFrameClass() const;

private:
    void ConnectUtility();
    void DeleteTemporaryFile(LPCSTR name, BOOL clearReadOnly);
};

// The application object of the process, or null.
CQvApp* QvGetApp();

// The procedure put on Word's main window: brings Word forward on timer 32513 and counts the
// calls in progress.
LRESULT CALLBACK WORDWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The name a command line names: without the blanks around it, and without the quotes of one
// quoted path.
std::string CommandLineName(LPCSTR commandLine);

// Writes the text into the main frame's status bar and repaints it at once.
void SetStatusText(LPCSTR text);
// Waits that long, peeking at (not removing) messages in between. The wait is for another
// process, so it follows real time as the layer's remote waits do.
void WaitPeeking(DWORD ms);
