// A scripted person at the keyboard for tests. It installs itself as the User while it lives and
// answers message boxes from its script, in order: ExpectBox("Save changes", IDYES) answers Yes to
// the next box when its text contains "Save changes". A box the script does not expect fails the
// test with its caption and text and is answered Cancel, so a test never hangs on a question;
// expected boxes that were never asked fail the test when the scripted user is destroyed.
// Modal dialogs are run by WhenDialog(230, callback) or WhenDialog("Find", callback): when a
// dialog with that template id (or caption) starts, the callback gets it and sets its controls
// and presses its buttons through the layer (TypeInto, Click). An unscripted dialog fails the
// test with its caption and is ended with IDCANCEL.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/user.h"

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
    // which must be one of its buttons.
    ScriptedUser& ExpectBox(std::string textContains, int answer);

    using DialogScript = std::function<void(HWND dialog)>;
    // Every modal dialog with this template id (or this caption) is run by script; the later of
    // two scripts for the same dialog wins. A script that leaves its dialog running leaves it to
    // the dialog's loop (its timers, or input the script posted).
    ScriptedUser& WhenDialog(WORD templateId, DialogScript script);
    ScriptedUser& WhenDialog(std::string caption, DialogScript script);

    // Every modal dialog started, in order (its template id or name and its caption).
    const std::vector<DialogStart>& Dialogs() const { return dialogs_; }

    // What a script does: replace the text of an edit (all of it selected, then typed, so that
    // EN_CHANGE follows as for a person), click a button by id, pick a list-box item by its text.
    static void TypeInto(HWND dialog, int id, const std::string& text);
    static void Click(HWND dialog, int id);
    static void SelectListItem(HWND dialog, int id, const std::string& text);

    void OnDialog(HWND dialog, const DialogStart& start) override;

    // Every box asked, scripted or not, in order.
    const std::vector<Box>& Asked() const { return asked_; }

    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override;

private:
    struct Expected {
        std::string textContains;
        int answer;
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
    User* previous_;
};

}  // namespace qvtest
