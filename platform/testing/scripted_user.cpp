// The scripted user for tests: see scripted_user.h. Failures are reported through GoogleTest as
// non-fatal, so the code under test runs on with the Cancel answer and the test shows every fault.
#include "platform/testing/scripted_user.h"

#include <gtest/gtest.h>

#include "platform/commdlg/commdlg.h"
#include "platform/core/codepage.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"

namespace qvtest {
namespace {

// Logs what the layer asks of the user and answers it from the script. Message boxes, menus and
// common dialogs each have a queue of their own and look only at its front, so order counts within
// a kind but not between kinds; dialog rules are searched instead and stay in force after use. A
// running dialog script drives its controls through the static helpers, which send window
// messages. Entries left in the queues are reported on destruction, but a dialog rule that never
// ran is not.
std::string Shown(const std::string& caption, const std::string& text) {
    return "[" + AnsiToUtf8(caption) + "] \"" + AnsiToUtf8(text) + "\"";
}

}  // namespace

// previous_ is the last member declared, so the queues already exist when SetUser makes this
// object reachable. Nested users must be destroyed in reverse order for the right one to come
// back.
ScriptedUser::ScriptedUser() : previous_(SetUser(this)) {}

ScriptedUser::~ScriptedUser() {
    SetUser(previous_);
    for (const auto& e : expected_) {
        ADD_FAILURE() << "expected a message box containing \"" << AnsiToUtf8(e.textContains)
                      << "\", but it was never asked";
    }
    for (UINT id : menuChoices_) {
        ADD_FAILURE() << "scripted a menu choice (" << id << "), but no menu asked for it";
    }
    // Indexed by the value of PickKind, so the order must follow the enum: Font is 2 and gives
    // "font".
    const char* kinds[] = {"file", "colour", "font", "cancel"};
    for (const auto& p : picks_) {
        ADD_FAILURE() << "scripted a " << kinds[static_cast<int>(p.kind)]
                      << " pick, but no common dialog asked for it";
    }
}

ScriptedUser& ScriptedUser::ExpectBox(std::string textContains, int answer, bool pressF1) {
    expected_.push_back(Expected{std::move(textContains), answer, pressF1});
    return *this;
}

BOOL ScriptedUser::WinHelp(const HelpRequest& request) {
    help_.push_back(request);
    return TRUE;
}

int ScriptedUser::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                             UINT type) {
    asked_.push_back(Box{owner, text, caption, type});
    if (expected_.empty()) {
        ADD_FAILURE() << "unscripted message box " << Shown(caption, text);
        return IDCANCEL;
    }
    // Only the front entry is compared, and a mismatch leaves it queued. With "Save" then "Delete"
    // scripted, a box "Delete it?" asked first is cancelled and both entries remain.
    const Expected& next = expected_.front();
    if (text.find(next.textContains) == std::string::npos) {
        ADD_FAILURE() << "unscripted message box " << Shown(caption, text)
                      << " while the script expects one containing \""
                      << AnsiToUtf8(next.textContains) << "\"";
        return IDCANCEL;
    }
    // The answer is copied out because pop_front ends the life of next. The entry goes before F1
    // is pressed, so a box asked while the help key is handled meets the following entry.
    int answer = next.answer;
    bool pressF1 = next.pressF1;
    expected_.pop_front();
    if (pressF1) PressF1InMessageBox(owner);
    if (!MessageBoxHasButton(type, answer)) {
        ADD_FAILURE() << "the script answers " << answer << " to message box "
                      << Shown(caption, text) << ", which has no such button";
    }
    return answer;
}

ScriptedUser& ScriptedUser::WhenDialog(WORD templateId, DialogScript script) {
    dialogRules_.push_back(DialogRule{templateId, {}, std::move(script)});
    return *this;
}

ScriptedUser& ScriptedUser::WhenDialog(std::string caption, DialogScript script) {
    // Template id 0 marks a rule that matches by caption; OnDialog ignores the caption of a rule
    // with any other id.
    dialogRules_.push_back(DialogRule{0, std::move(caption), std::move(script)});
    return *this;
}

void ScriptedUser::OnDialog(HWND dialog, const DialogStart& start) {
    dialogs_.push_back(start);
    // Walking backwards lets the newest matching rule win, even when one matches by id and the
    // other by caption.
    for (auto it = dialogRules_.rbegin(); it != dialogRules_.rend(); ++it) {
        bool byId = it->templateId != 0 && it->templateId == start.templateId;
        bool byCaption =
            it->templateId == 0 && !it->caption.empty() && it->caption == start.caption;
        if (byId || byCaption) {
            // Adding a rule can reallocate dialogRules_, which would destroy the function while it
            // runs if it were called in place.
            DialogScript script = it->script;  // the script may add rules
            script(dialog);
            return;
        }
    }
    std::string name = start.templateId ? std::to_string(start.templateId) : start.templateName;
    ADD_FAILURE() << "unscripted dialog " << (name.empty() ? "" : name + " ") << "["
                  << AnsiToUtf8(start.caption) << "]";
    // Without this the modal loop would wait for input that no script is going to send.
    EndDialog(dialog, IDCANCEL);
}

void ScriptedUser::TypeInto(HWND dialog, int id, const std::string& text) {
    HWND edit = GetDlgItem(dialog, id);
    EXPECT_NE(edit, nullptr) << "no control " << id << " to type into";
    if (!edit) return;
    SetFocus(edit);
    // The start of the selection is in the low word and the end in the high word, so 0 to 0xFFFF
    // covers the text.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    SendMessage(edit, WM_CLEAR, 0, 0);
    // The cast keeps a character such as 0xE9 from being widened as a negative number where char
    // is signed.
    for (char c : text) SendMessage(edit, WM_CHAR, static_cast<BYTE>(c), 1);
}

void ScriptedUser::Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    EXPECT_NE(button, nullptr) << "no button " << id << " to click";
    if (button) {
        EXPECT_TRUE(IsWindowEnabled(button)) << "button " << id << " is disabled";
        ClickDlgButton(dialog, id);
    }
}

namespace {

// Clicks the item of a list box with this text (scrolled into view first), once or twice.
void ClickListItem(HWND dialog, int id, const std::string& text, bool twice) {
    HWND list = GetDlgItem(dialog, id);
    EXPECT_NE(list, nullptr) << "no list " << id;
    if (!list) return;
    LRESULT i = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text.c_str());
    EXPECT_NE(i, LB_ERR) << "no item \"" << AnsiToUtf8(text) << "\" in list " << id;
    RECT r{};
    if (i == LB_ERR || SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), &r) == LB_ERR)
        return;
    RECT client;
    GetClientRect(list, &client);
    // A click outside the client area would miss the item. With a client height of 64, an item at
    // 80 to 96 has to be scrolled, and its rectangle read again because it has moved.
    if (r.top < 0 || r.bottom > client.bottom) {
        SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), &r);
    }
    LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 1), static_cast<WORD>(r.top + 1));
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(list, WM_LBUTTONUP, 0, at);
    if (!twice) return;
    // A double click arrives as down, up, double-click, up, so the first pair above is part of it.
    SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessage(list, WM_LBUTTONUP, 0, at);
}

}  // namespace

void ScriptedUser::SelectListItem(HWND dialog, int id, const std::string& text) {
    ClickListItem(dialog, id, text, false);
}

void ScriptedUser::DoubleClickListItem(HWND dialog, int id, const std::string& text) {
    ClickListItem(dialog, id, text, true);
}

void ScriptedUser::SelectComboItem(HWND dialog, int id, const std::string& text) {
    HWND combo = GetDlgItem(dialog, id);
    EXPECT_NE(combo, nullptr) << "no combo box " << id;
    if (!combo) return;
    // The dropped list is looked up as a child of the combo box under kComboListId. It is closed
    // again afterwards even if the item was not found.
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ClickListItem(combo, kComboListId, text, false);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

ScriptedUser& ScriptedUser::ChooseMenuItem(UINT id) {
    menuChoices_.push_back(id);
    return *this;
}

ScriptedUser& ScriptedUser::DismissMenu() {
    menuChoices_.push_back(0);
    return *this;
}

UINT ScriptedUser::AskMenu(HWND, HMENU menu) {
    std::string texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Cleared for each item, so one without text adds an empty piece: "Open", a separator and
        // "Exit" give "Open||Exit". Texts longer than 127 characters are cut.
        char text[128] = "";
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        texts += (i ? "|" : "") + std::string(text);
    }
    menus_.push_back(texts);
    if (menuChoices_.empty()) {
        ADD_FAILURE() << "unscripted menu [" << AnsiToUtf8(texts) << "]";
        return 0;
    }
    UINT id = menuChoices_.front();
    // Taken before it is checked, so a choice that this menu cannot satisfy is used up, unlike a
    // message box entry that does not match.
    menuChoices_.pop_front();
    if (!id) return 0;
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    // MENU_NOITEM is a whole value rather than a flag, so it must be ruled out before the state
    // bits are tested.
    if (state == MENU_NOITEM) {
        ADD_FAILURE() << "the script chooses " << id << " from menu [" << AnsiToUtf8(texts)
                      << "], which has no such item";
        return 0;
    }
    if (state & (MF_GRAYED | MF_DISABLED)) {
        ADD_FAILURE() << "the script chooses " << id << " from menu [" << AnsiToUtf8(texts)
                      << "], where it is disabled";
        return 0;
    }
    return id;
}

ScriptedUser& ScriptedUser::PickFile(std::string path) {
    Pick p{PickKind::File, std::move(path)};
    picks_.push_back(p);
    return *this;
}

ScriptedUser& ScriptedUser::PickColor(COLORREF colour) {
    Pick p{PickKind::Colour, {}};
    p.colour = colour;
    picks_.push_back(p);
    return *this;
}

ScriptedUser& ScriptedUser::PickFont(const LOGFONT& font) {
    Pick p{PickKind::Font, {}};
    p.font = font;
    picks_.push_back(p);
    return *this;
}

ScriptedUser& ScriptedUser::CancelPick() {
    picks_.push_back(Pick{PickKind::Cancel, {}});
    return *this;
}

// Leaves the pick in the queue and returns a pointer into it: the caller must copy what it needs
// and then pop it. A Cancel pick fits any kind, while a pick of the wrong kind stays for a later
// dialog or the destructor's report.
const ScriptedUser::Pick* ScriptedUser::NextPick(PickKind kind, const std::string& title) {
    commonDialogs_.push_back(title);
    if (picks_.empty()) {
        ADD_FAILURE() << "unscripted common dialog [" << AnsiToUtf8(title) << "]";
        return nullptr;
    }
    if (picks_.front().kind != kind && picks_.front().kind != PickKind::Cancel) {
        ADD_FAILURE() << "unscripted common dialog [" << AnsiToUtf8(title)
                      << "] while the script picks for another kind of dialog";
        return nullptr;
    }
    return &picks_.front();
}

BOOL ScriptedUser::AskOpenFile(const OPENFILENAME& ofn, bool save, std::string& file) {
    const Pick* p =
        NextPick(PickKind::File, ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open"));
    if (!p) return FALSE;
    bool picked = p->kind == PickKind::File;
    // Copied before pop_front makes p dangle. On a cancel the caller's file is left as it was;
    // AskColor and AskFont keep the same order and rule.
    if (picked) file = p->file;
    picks_.pop_front();
    return picked;
}

BOOL ScriptedUser::AskColor(const CHOOSECOLOR&, DWORD& colour) {
    const Pick* p = NextPick(PickKind::Colour, "Color");
    if (!p) return FALSE;
    bool picked = p->kind == PickKind::Colour;
    if (picked) colour = p->colour;
    picks_.pop_front();
    return picked;
}

BOOL ScriptedUser::AskFont(const CHOOSEFONT&, LOGFONT& font) {
    const Pick* p = NextPick(PickKind::Font, "Font");
    if (!p) return FALSE;
    bool picked = p->kind == PickKind::Font;
    if (picked) font = p->font;
    picks_.pop_front();
    return picked;
}

}  // namespace qvtest
