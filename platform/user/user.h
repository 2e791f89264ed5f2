// The person at the keyboard, as an interface. Every question the system asks (message boxes, the
// common dialogs, modal dialogs) goes to the User in force. Tests
// install a scripted user that answers from a script and fails the test on anything unscripted.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// MessageBox styles.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

// Dialog and message-box results.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// The common dialogs' structures (platform/commdlg/commdlg.h) and the font they pick.
struct OPENFILENAME;
struct CHOOSECOLOR;
struct CHOOSEFONT;
struct LOGFONT;
struct HelpRequest;

// What the User is told of a modal dialog that starts: its template's id (or name) and caption.
struct DialogStart {
    WORD templateId = 0;       // 0 when the template is named by a string, or given in memory
    std::string templateName;  // a template named by a string
    std::string caption;
};

class User {
public:
    virtual ~User() = default;
    // A modal dialog has been created, initialised and shown, and its loop is about to run. The
    // user may set its controls and press its buttons (EndDialog ends it before the loop waits).
    // The default does nothing: the person answers through the loop's input.
    virtual void OnDialog(HWND dialog, const DialogStart& start) {
        (void)dialog;
        (void)start;
    }
    // Whether this user is a person working the layer's windows on a display. Then a pop-up
    // menu is a window of its own that waits for the person's input, and the plain file
    // dialogs run as the layer's file dialog; otherwise they are questions (AskMenu,
    // AskOpenFile). The default is no.
    virtual bool WorksWindows() const { return false; }
    // A message box: answers the id of the button pressed.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                           UINT type) = 0;
    // The common dialogs. Each shows what the caller's structure asks for and answers FALSE when
    // the user cancels, or TRUE with the choice: the file name as typed (it comes in holding the
    // initial name; a relative name is taken in the initial directory), the colour (it comes in
    // holding the initial one), the font (likewise). The dialog layer checks the choice and may
    // ask again. The defaults cancel.
    // A pop-up menu is open (from the menu bar, the system menu or TrackPopupMenu) and the input
    // queued so far has not chosen from it: the command id chosen (of this menu or of a pop-up in
    // it), or 0 to close it. The default closes it.
    virtual UINT AskMenu(HWND owner, HMENU menu) {
        (void)owner;
        (void)menu;
        return 0;
    }
    virtual BOOL AskOpenFile(const OPENFILENAME& ofn, bool save, std::string& file) {
        (void)ofn;
        (void)save;
        (void)file;
        return FALSE;
    }
    virtual BOOL AskColor(const CHOOSECOLOR& cc, DWORD& colour) {
        (void)cc;
        (void)colour;
        return FALSE;
    }
    virtual BOOL AskFont(const CHOOSEFONT& cf, LOGFONT& font) {
        (void)cf;
        (void)font;
        return FALSE;
    }
    // A help request (winhelp.h): TRUE when it was taken. The default has no help viewer.
    virtual BOOL WinHelp(const HelpRequest& request);
};

// The user in force; installing null restores the default one. Returns the previous user.
User* GetUser();
User* SetUser(User* user);

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// F1 pressed while a message box of owner is up, for a User that answers boxes itself (a scripted
// person, the display's box): the message-filter hooks are offered an F1 key-down with
// MSGF_DIALOGBOX, as the box's own loop would offer it. TRUE when a hook took it.
BOOL PressF1InMessageBox(HWND owner);

// The buttons of a box style: whether the button with this id is on it, and the id of its default
// button (MB_DEFBUTTON1..3; one past the last button means the first). 0 for a style with no
// buttons defined.
bool MessageBoxHasButton(UINT type, int id);
int MessageBoxDefaultButton(UINT type);

// The message box as a modal dialog of the layer, its icon, text and buttons laid out as Windows
// lays them out: what a user who works the windows shows for a box. Answers the id of the button
// pressed (Escape or the Close command: Cancel when the box has one, OK for an OK box).
int RunMessageBoxDialog(HWND owner, const std::string& text, const std::string& caption, UINT type);
