// The List Editor behind a list field's "..." button, run by the scripted user: its edge cases as
// one table (sorted entries, New without typing, an escaped separator, an empty list and the
// controls it disables, deleting the last and the only entry, an emptied entry, Cancel), the
// mode buttons, and the node-list editor as the Node Browser's client: pushed while it runs,
// popped after OK and Cancel, a picked node selected when listed and put in place of "<blank>".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "designers/designer_ids.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;

namespace {

// Lines come back in list box order, so a comparison with the result checks sorting as well as
// content.
std::vector<std::string> Entries(HWND dialog) {
    std::vector<std::string> entries;
    const int count =
        static_cast<int>(::SendDlgItemMessage(dialog, IDC_LE_LIST, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) entries.push_back(ListText(dialog, IDC_LE_LIST, i));
    return entries;
}

// The index is zero-based; LB_GETCURSEL gives LB_ERR (-1) when no line is selected.
int Selected(HWND dialog) {
    return static_cast<int>(::SendDlgItemMessage(dialog, IDC_LE_LIST, LB_GETCURSEL, 0, 0));
}

bool Enabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != 0;
}

// The line number is first turned into the entry's text, which is what SelectListItem takes, so
// use it on lists whose entries differ.
void SelectEntry(HWND dialog, int line) {
    ScriptedUser::SelectListItem(dialog, IDC_LE_LIST, ListText(dialog, IDC_LE_LIST, line));
}

// A test needs a page first, from WordListPage or a sheet it opens itself, and then passes that
// page to RunEditor as often as it likes.
class ListEditorTest : public DesignerTest {
protected:
    // The General page of a new rule's sheet.
    HWND WordListPage() {
        StartWithProject();
        OpenHyperLinkDesigner();
        sheet_ = OpenHyperlinkSheet(-1);
        // ASSERT_NE cannot be used in a function that returns a value, so a missing sheet is
        // recorded here and returned as null for the caller to stop on.
        EXPECT_NE(sheet_, nullptr);
        return sheet_ ? ShowPage(sheet_, 0) : nullptr;
    }
    // Runs the editor of the field's button with the script; what the script saw goes to seen.
    void RunEditor(HWND page, int button, std::function<void(HWND)> script) {
        // The script is registered before the click, because the click is what opens the dialog.
        // The script has to end the dialog itself, with OK or Cancel.
        sandbox_.User().WhenDialog(IDD_LIST_EDITOR, std::move(script));
        ScriptedUser::Click(page, button);
        qvtest::RunUntilIdle();
    }
    // Set by WordListPage only; it stays null in the tests that open their own sheet.
    CHyperLinkProperties* sheet_ = nullptr;
};

TEST_F(ListEditorTest, EdgeCases) {
    using Script = std::function<void(HWND, std::vector<std::string>&)>;
    const struct {
        const char* what;
        const char* text;
        Script script;  // works the dialog, notes what it saw, and ends it
        // What the script must have noted, in the same order; empty when it notes nothing.
        std::vector<std::string> seen;
        // The field's text after the dialog has closed.
        const char* result;
    } cases[] = {
        {"sorted",
         "b;a",
         [](HWND d, std::vector<std::string>& seen) {
             // Read before anything is edited, so "b;a" must already be sorted when the editor
             // opens.
             seen = Entries(d);
             ScriptedUser::Click(d, IDOK);
         },
         {"a", "b"},
         "a;b"},
        {"New without typing",
         "a",
         [](HWND d, std::vector<std::string>& seen) {
             // New puts "<blank>" in the list and in the edit control, which is the third string
             // noted. OK drops the untouched placeholder, so the field stays "a".
             ScriptedUser::Click(d, IDC_LE_NEW);
             seen = Entries(d);
             seen.push_back(Text(d, IDC_LE_EDIT));
             ScriptedUser::Click(d, IDOK);
         },
         {"<blank>", "a", "<blank>"},
         "a"},
        {"an escaped separator",
         "x^;y;z",
         [](HWND d, std::vector<std::string>& seen) {
             // The caret keeps the first semicolon inside its entry: "x^;y;z" makes two entries,
             // not three. The caret stays visible in the list and is written back.
             seen = Entries(d);
             ScriptedUser::Click(d, IDOK);
         },
         {"x^;y", "z"},
         "x^;y;z"},
        {"an empty list and New",
         "",
         [](HWND d, std::vector<std::string>& seen) {
             // With no entries there is nothing to edit or delete, so the three controls start
             // disabled; New must enable them all.
             for (int id : {IDC_LE_EDIT, IDC_LE_DELETE, IDC_LE_MODE_BUTTON})
                 seen.push_back(Enabled(d, id) ? "enabled" : "disabled");
             ScriptedUser::Click(d, IDC_LE_NEW);
             for (int id : {IDC_LE_EDIT, IDC_LE_DELETE, IDC_LE_MODE_BUTTON})
                 seen.push_back(Enabled(d, id) ? "enabled" : "disabled");
             ScriptedUser::TypeInto(d, IDC_LE_EDIT, "typed");
             ScriptedUser::Click(d, IDOK);
         },
         {"disabled", "disabled", "disabled", "enabled", "enabled", "enabled"},
         "typed"},
        {"typing moves the entry to its place",
         "b;d",
         [](HWND d, std::vector<std::string>& seen) {
             SelectEntry(d, 1);
             ScriptedUser::TypeInto(d, IDC_LE_EDIT, "a");
             seen = Entries(d);
             seen.push_back(std::to_string(Selected(d)));
             ScriptedUser::Click(d, IDOK);
         },
         {"a", "b", "0"},
         "a;b"},
        {"deleting the last entry",
         "a;b;c",
         [](HWND d, std::vector<std::string>& seen) {
             SelectEntry(d, 2);
             ScriptedUser::Click(d, IDC_LE_DELETE);
             seen.push_back(std::to_string(Selected(d)));
             seen.push_back(Text(d, IDC_LE_EDIT));
             ScriptedUser::Click(d, IDOK);
         },
         {"1", "b"},
         "a;b"},
        {"deleting the only entry",
         "a",
         [](HWND d, std::vector<std::string>& seen) {
             // Nothing is selected by the script, so this relies on the editor opening with its
             // entry selected.
             ScriptedUser::Click(d, IDC_LE_DELETE);
             seen.push_back(Enabled(d, IDC_LE_EDIT) ? "enabled" : "disabled");
             seen.push_back(Enabled(d, IDC_LE_DELETE) ? "enabled" : "disabled");
             ScriptedUser::Click(d, IDOK);
         },
         {"disabled", "disabled"},
         ""},
        {"an emptied entry",
         "a;b",
         [](HWND d, std::vector<std::string>& seen) {
             // The emptied "b" stays in the open list as an empty string, sorted first, and is
             // left out only when OK writes the field.
             SelectEntry(d, 1);
             ScriptedUser::TypeInto(d, IDC_LE_EDIT, "");
             seen = Entries(d);
             ScriptedUser::Click(d, IDOK);
         },
         {"", "a"},
         "a"},
        {"Cancel",
         "a;b",
         [](HWND d, std::vector<std::string>&) {
             // The deletion touches only the dialog's list; Cancel must leave the field at "a;b".
             ScriptedUser::Click(d, IDC_LE_DELETE);
             ScriptedUser::Click(d, IDCANCEL);
         },
         {},
         "a;b"},
    };
    const HWND page = WordListPage();
    ASSERT_NE(page, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one page, so each types its own text first and does not depend on the
        // result before it.
        ScriptedUser::TypeInto(page, IDC_NEAR_EXCLUSIONS, c.text);
        std::vector<std::string> seen;
        RunEditor(page, IDC_NEAR_LIST, [&](HWND d) {
            char caption[64] = {};
            ::GetWindowText(d, caption, sizeof caption);
            EXPECT_STREQ(caption, "Edit Word List");
            c.script(d, seen);
        });
        // Compared only after RunEditor returns, when the script has filled seen and the field has
        // its final text.
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(Text(page, IDC_NEAR_EXCLUSIONS), c.result);
    }
}

TEST_F(ListEditorTest, TheModeButtonFollowsTheMode) {
    StartWithProject();
    OpenHyperLinkDesigner();
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(-1);
    ASSERT_NE(sheet, nullptr);
    const struct {
        int page, button;
        const char* modeText;  // null: hidden
        // Whether the browse button shows. In this table only the node list has it, and that list
        // has no mode button; the point size list has neither.
        bool browse;
    } cases[] = {
        {0, IDC_NEAR_LIST, "&Pattern >>", false},
        {2, IDC_NODE_INCLUSION_LIST, nullptr, true},
        {3, IDC_STYLE_INCLUSION_LIST, "&Style...", false},
        {4, IDC_POINT_SIZE_LIST, nullptr, false},
        {6, IDC_VARIABLE_LIST, "&Substitutions >>", false},
    };
    for (const auto& c : cases) {
        const HWND page = ShowPage(sheet, c.page);
        RunEditor(page, c.button, [&](HWND d) {
            const HWND mode = ::GetDlgItem(d, IDC_LE_MODE_BUTTON);
            // A null modeText expects a hidden button, and then its caption is not compared.
            EXPECT_EQ(::IsWindowVisible(mode) != 0, c.modeText != nullptr) << c.button;
            if (c.modeText) {
                EXPECT_EQ(Text(d, IDC_LE_MODE_BUTTON), c.modeText);
            }
            EXPECT_EQ(::IsWindowVisible(::GetDlgItem(d, IDC_LE_BROWSE)) != 0, c.browse);
            ScriptedUser::Click(d, IDCANCEL);
        });
    }
}

TEST_F(ListEditorTest, ANodeListEditorIsTheNodeBrowsersClientWhileItRuns) {
    StartWithProject();
    OpenHyperLinkDesigner();
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(-1);
    ASSERT_NE(sheet, nullptr);
    const HWND page = ShowPage(sheet, 2);
    ASSERT_EQ(View()->GetNodeBrowserClient(), nullptr);
    // Cancel runs before OK because the check after the loop reads the field as the OK round left
    // it.
    for (int button : {IDCANCEL, IDOK}) {
        ScriptedUser::TypeInto(page, IDC_NODE_INCLUSIONS, "Intro;Setup");
        RunEditor(page, IDC_NODE_INCLUSION_LIST, [&](HWND d) {
            // Fetched inside the script, since the editor is the client only while it runs.
            CNodeBrowserClient* client = View()->GetNodeBrowserClient();
            ASSERT_NE(client, nullptr);
            EXPECT_EQ(client->GetBrowserStatusText(), "add to the list of nodes being edited.");
            EXPECT_EQ(client->GetBrowserButtonText(), "=> List");
            // A listed node is only selected; a new one takes the place of "<blank>".
            client->OnBrowserNode("SETUP");
            // "SETUP" matches "Setup" without regard to case. The three entries seen further down
            // show that no second one was added.
            EXPECT_EQ(Selected(d), 1);
            ScriptedUser::Click(d, IDC_LE_NEW);
            client->OnBrowserNode("Appendix");
            EXPECT_EQ(Entries(d), (std::vector<std::string>{"Appendix", "Intro", "Setup"}));
            EXPECT_EQ(Selected(d), 0);
            ScriptedUser::Click(d, button);
        });
        // The client must be gone whichever button ended the editor.
        EXPECT_EQ(View()->GetNodeBrowserClient(), nullptr) << "popped after " << button;
    }
    EXPECT_EQ(Text(page, IDC_NODE_INCLUSIONS), "Appendix;Intro;Setup");
}

}  // namespace
