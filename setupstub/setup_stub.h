// The setup program of a floppy image, placed on its first disk as setup.exe: it copies the
// installer (tvsetup.ex_, stored as tvsetup.exe) and the other files of the first disk into a
// fresh work directory tvsXXXX.tmp under the temporary directory, starts the installer there with
// the first disk's directory as its one argument, answers the installer's TolvaneQueryEndSetup
// with "Stub present", waits for its TolvaneEndSetup (or for the installer and every process it
// started to end), removes the work directory, and asks to run the restart batch file or to
// restart Windows when the installer wants that (the window layer refuses both). Every failure is
// shown as the message of its error key, and a work directory once made is always removed. The
// program is the application object below; the program's main only runs the framework's entry.
#pragma once

#include <string>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_dialog.h"
#include "setupstub/stub_ids.h"
#include "tfx/tfx_error.h"

// The registered message numbers, 0 until the hidden window registers them.
extern UINT g_queryEndSetupMessage;
extern UINT g_endSetupMessage;

// The hidden top-level window "Setup Stub", the program's main window: it answers the installer's
// query. Deleting the object destroys the window.
class CStubWnd : public CWnd {
public:
    ~CStubWnd() override;
    // Copies "Stub present" and its NUL (at most the 13 bytes the message carries) into the buffer
    // at lParam; answers 1.
    LRESULT OnQueryEndSetup(WPARAM wParam, LPARAM lParam);
    const MessageMap& GetMessageMap() const override;
};

// The modeless "Initializing Setup..." dialog shown while the files are copied, centred when it
// is made. Deleting the object destroys the window.
class CStubInitDlg : public CDialog {
public:
    explicit CStubInitDlg(CWnd* parent);
    ~CStubInitDlg() override;
    // The dialog window from resource 103; FALSE when it cannot be made.
    BOOL Create();
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    const MessageMap& GetMessageMap() const override;

private:
    CWnd* m_parent;
};

class CSetupStubApp : public CWinApp, public CTfxError {
public:
    CSetupStubApp();
    ~CSetupStubApp() override;

    // Does all the work and answers FALSE, so the framework ends without its message loop.
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The steps, in the order InitInstance runs them; each TRUE to go on.
    BOOL CreateStubWindow();
    BOOL MakeWorkDirectory();
    BOOL CopySetupFiles();
    BOOL RunInstaller();
    BOOL RemoveWorkDirectory();

    // The program's own DOS path, TfxGetProgramPath() unless set (tests set a first disk's).
    void SetProgramPath(const std::string& path) { m_programPath = path; }
    const std::string& GetSourceDirectory() const { return m_sourceDir; }
    const std::string& GetWorkDirectory() const { return m_workDir; }
    BOOL IsWorkDirectoryRemoved() const { return m_removed != 0; }

private:
    // The installer's end message's wParam: from TolvaneEndSetup, or 0 when the loop ends on
    // WM_QUIT or the installer and everything it started have ended without one.
    WPARAM WaitForInstaller(HINSTANCE instance);

    std::string m_programPath;
    std::string m_sourceDir;
    std::string m_workDir;
    CStubInitDlg* m_initDlg = nullptr;
    WORD m_removed = 0;
};

// Makes base + relative (joined as CBaseFileName::Append joins) the current drive and directory;
// when that fails raises ERR_TFXFILEBADPATH with that path and answers FALSE.
BOOL TfxChangeDirectory(LPCSTR base, LPCSTR relative);
