// A scripted person at the keyboard for tests. It installs itself as the User while it lives and
// answers message boxes from its script, in order: ExpectBox("Save changes", IDYES) answers Yes to
// the next box when its text contains "Save changes". A box the script does not expect fails the
// test with its caption and text and is answered Cancel, so a test never hangs on a question;
// expected boxes that were never asked fail the test when the scripted user is destroyed.
// Modal dialogs are run by WhenDialog(230, callback) or WhenDialog("Find", callback): when a
// dialog with that template id (or caption) starts, the callback gets it and sets its controls
// and presses its buttons through the layer (TypeInto, Click). An unscripted dialog fails the
// test with its caption and is ended with IDCANCEL. The common dialogs are answered in order from
// PickFile, PickColor, PickFont and CancelPick; an unscripted one fails the test with its title and
// is cancelled, and picks never asked for fail the test when the scripted user is destroyed. A
// file dialog with a custom template is a modal dialog and runs by WhenDialog. Pop-up menus left
// open by the queued input are answered in order from ChooseMenuItem and DismissMenu; an
// unscripted menu fails the test with its items' texts and is closed. Help requests (WinHelp) are
// recorded and answered as taken.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "platform/user/winhelp.h"

namespace qvtest {

class ScriptedUser : public User {
public:
    struct Box {
        HWND owner;
        std::string text, caption;
        UINT type;
    };

    ScriptedUser();
    ~ScriptedUser() override;
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // The next box asked must contain textContains in its text; it is answered with answer,
    // which must be one of its buttons. With pressF1 the person presses F1 while the box is up,
    // before answering it.
    ScriptedUser& ExpectBox(std::string textContains, int answer, bool pressF1 = false);

    using DialogScript = std::function<void(HWND dialog)>;
    // Every modal dialog with this template id (or this caption) is run by script; the later of
    // two scripts for the same dialog wins. A script that leaves its dialog running leaves it to
    // the dialog's loop (its timers, or input the script posted).
    ScriptedUser& WhenDialog(WORD templateId, DialogScript script);
    ScriptedUser& WhenDialog(std::string caption, DialogScript script);

    // Every modal dialog started, in order (its template id or name and its caption).
    const std::vector<DialogStart>& Dialogs() const { return dialogs_; }

    // What a script does: replace the text of an edit (all of it selected, then typed, so that
    // EN_CHANGE follows as for a person), click a button by id, click or double-click a list-box
    // item by its text, pick a combo-box item by its text from the dropped list.
    static void TypeInto(HWND dialog, int id, const std::string& text);
    static void Click(HWND dialog, int id);
    static void SelectListItem(HWND dialog, int id, const std::string& text);
    static void DoubleClickListItem(HWND dialog, int id, const std::string& text);
    static void SelectComboItem(HWND dialog, int id, const std::string& text);

    void OnDialog(HWND dialog, const DialogStart& start) override;

    // Every box asked, scripted or not, in order.
    const std::vector<Box>& Asked() const { return asked_; }

    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override;

    // The next common dialog is a file dialog (open or save) and the person types this name and
    // presses OK; a colour dialog, and this colour is picked; a font dialog, and this font; or the
    // next common dialog of any kind is cancelled.
    ScriptedUser& PickFile(std::string path);
    ScriptedUser& PickColor(COLORREF colour);
    ScriptedUser& PickFont(const LOGFONT& font);
    ScriptedUser& CancelPick();

    // The next pop-up menu asked chooses this command (which must be an enabled item of it or of
    // a pop-up in it), or is closed with nothing chosen.
    ScriptedUser& ChooseMenuItem(UINT id);
    ScriptedUser& DismissMenu();
    UINT AskMenu(HWND owner, HMENU menu) override;
    // The items' texts of every menu asked, scripted or not, in order ("|" between items).
    const std::vector<std::string>& Menus() const { return menus_; }

    // Every help request, recorded and answered TRUE.
    BOOL WinHelp(const HelpRequest& request) override;
    const std::vector<HelpRequest>& HelpRequests() const { return help_; }

    BOOL AskOpenFile(const OPENFILENAME& ofn, bool save, std::string& file) override;
    BOOL AskColor(const CHOOSECOLOR& cc, DWORD& colour) override;
    BOOL AskFont(const CHOOSEFONT& cf, LOGFONT& font) override;

    // The title of every common dialog asked, scripted or not, in order.
    const std::vector<std::string>& CommonDialogs() const { return commonDialogs_; }

private:
    enum class PickKind { File, Colour, Font, Cancel };
    struct Pick {
        PickKind kind;
        std::string file;
        COLORREF colour = 0;
        LOGFONT font{};
    };
    // The next pick when it answers a dialog of this kind (null for a fault, reported with title).
    const Pick* NextPick(PickKind kind, const std::string& title);

    struct Expected {
        std::string textContains;
        int answer;
        bool pressF1;
    };

    struct DialogRule {
        WORD templateId;
        std::string caption;
        DialogScript script;
    };

    std::deque<Expected> expected_;
    std::vector<DialogRule> dialogRules_;
    std::vector<DialogStart> dialogs_;
    std::vector<Box> asked_;
    std::deque<Pick> picks_;
    std::vector<std::string> commonDialogs_;
    std::deque<UINT> menuChoices_;  // 0: dismiss
    std::vector<std::string> menus_;
    std::vector<HelpRequest> help_;
    User* previous_;
};

}  // namespace qvtest
