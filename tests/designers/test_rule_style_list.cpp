// The Style List over the project's style list in the link database: the entries sorted without
// regard to case, the first entry that begins with the current style selected, OK and a double
// click giving the selected entry (empty when none), Cancel keeping the style given; the Web
// index warning's check box; and the helpers that move and resize one control of a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/qv_doc.h"
#include "designers/designer_ids.h"
#include "designers/style_list.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;

namespace {

// Runs the style list and Web index warning dialogs modally, with a scripted handler in the user's
// place. Each test registers its handler before DoModal; the handler acts while the dialog is open
// and closes it, and what it copied into the test's locals is checked once DoModal has returned.
// The move and resize test compares positions inside the handler instead, because the control
// exists only while the dialog does. SetStyles works through the open document's link handle, so
// it comes after StartWithProject and before the dialog opens.
class StyleListTest : public DesignerTest {
protected:
    // Clears the list, then adds the styles in the order given, so any sorting seen later is the
    // dialog's work. A failed assertion returns from this helper only; the calling test goes on.
    void SetStyles(const std::vector<std::string>& styles) {
        const QVLNKHANDLE h = QvDoc()->GetLinkHandle();
        ASSERT_TRUE(QVLNKCLEARENTRIES(h, "__PROJECT__", "__GLOBALSTYLELIST__"));
        for (const std::string& s : styles)
            ASSERT_TRUE(QVLNKADDENTRY(h, "__PROJECT__", "__GLOBALSTYLELIST__", s.c_str()));
    }
};

TEST_F(StyleListTest, TheFirstEntryBeginningWithTheStyleIsSelectedAndOkGivesTheSelection) {
    StartWithProject();
    SetStyles({"Text Body", "Heading 2", "heading 1", "Normal"});
    // "HEAD" fits both headings and "Heading 2" is stored first, yet "heading 1" must be selected:
    // the first match counts in displayed order. "Title" begins no entry and selects nothing, and
    // so does an empty style, although it is trivially a prefix of every entry.
    struct Case {
        const char* current;
        const char* selected;  // what the list shows selected when it opens
        int action;            // IDOK, IDCANCEL, or 0: a double click on "Normal"
        const char* result;
    } cases[] = {
        {"HEAD", "heading 1", IDOK, "heading 1"},
        {"heading 2", "Heading 2", IDOK, "Heading 2"},
        {"t", "Text Body", IDOK, "Text Body"},
        {"Title", "", IDOK, ""},
        {"", "", IDOK, ""},
        {"Head", "heading 1", IDCANCEL, "Head"},
        {"Head", "heading 1", 0, "Normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        std::vector<std::string> shown;
        std::string selected;
        sandbox_.User().WhenDialog(IDD_STYLE_LIST, [&](HWND dialog) {
            const int count =
                static_cast<int>(::SendDlgItemMessage(dialog, IDC_STYLE_LIST, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) shown.push_back(ListText(dialog, IDC_STYLE_LIST, i));
            const int at =
                static_cast<int>(::SendDlgItemMessage(dialog, IDC_STYLE_LIST, LB_GETCURSEL, 0, 0));
            // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected; the string then stays
            // empty, which is what the "Title" and "" cases expect.
            if (at >= 0) selected = ListText(dialog, IDC_STYLE_LIST, at);
            if (c.action)
                ScriptedUser::Click(dialog, c.action);
            else
                ScriptedUser::DoubleClickListItem(dialog, IDC_STYLE_LIST, "Normal");
        });
        CStyleListDlg dialog(QvDoc(), c.current, Frame());
        // A double click (action 0) has to end the dialog with IDOK, just as the button does.
        EXPECT_EQ(dialog.DoModal(), c.action == IDCANCEL ? IDCANCEL : IDOK);
        // A case-sensitive sort would put "heading 1" last, after "Text Body", since capitals come
        // before small letters.
        EXPECT_EQ(shown,
                  (std::vector<std::string>{"heading 1", "Heading 2", "Normal", "Text Body"}));
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(dialog.GetStyle(), c.result);
    }
}

TEST_F(StyleListTest, AProjectWithoutStylesShowsAnEmptyListAndOkGivesNoStyle) {
    StartWithProject();
    SetStyles({});
    // Starts at -1 so that a handler that never ran cannot pass for an empty list.
    int count = -1;
    sandbox_.User().WhenDialog(IDD_STYLE_LIST, [&](HWND dialog) {
        count = static_cast<int>(::SendDlgItemMessage(dialog, IDC_STYLE_LIST, LB_GETCOUNT, 0, 0));
        ScriptedUser::Click(dialog, IDOK);
    });
    CStyleListDlg dialog(QvDoc(), "Heading 1", Frame());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dialog.GetStyle(), "");
}

TEST_F(StyleListTest, TheWebIndexWarningsBoxIsStoredByOkOnly) {
    StartWithProject();
    for (int answer : {IDOK, IDCANCEL}) {
        sandbox_.User().WhenDialog(IDD_WEB_INDEX_WARN, [&](HWND dialog) {
            ScriptedUser::Click(dialog, IDC_WEB_INDEX_DONT_SHOW);
            if (answer == IDOK)
                ScriptedUser::Click(dialog, IDOK);
            else  // Escape: the box has no Cancel button
                ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        CWebIndexWarnDlg dialog(Frame());
        EXPECT_EQ(dialog.DoModal(), answer);
        // The box is clicked in both rounds, so the 0 after Cancel shows that the click was
        // dropped.
        EXPECT_EQ(dialog.m_bDontDisplay, answer == IDOK ? 1 : 0);
    }
}

TEST_F(StyleListTest, AControlMovesAndResizesByTheOffsetsGiven) {
    StartWithProject();
    SetStyles({});
    struct Case {
        bool resize;
        SHORT dx, dy;
    } cases[] = {{false, 0, 0}, {false, 7, -3}, {true, 0, 0}, {true, -10, -4}, {true, 5, 6}};
    sandbox_.User().WhenDialog(IDD_STYLE_LIST, [&](HWND dialog) {
        const HWND list = ::GetDlgItem(dialog, IDC_STYLE_LIST);
        // The cases act on the same control one after another, so each measures its own starting
        // rectangle instead of relying on the first.
        for (const Case& c : cases) {
            RECT before{}, after{};
            ::GetWindowRect(list, &before);
            if (c.resize)
                ResizeDlgControl(dialog, IDC_STYLE_LIST, c.dx, c.dy);
            else
                MoveDlgControl(dialog, IDC_STYLE_LIST, c.dx, c.dy);
            ::GetWindowRect(list, &after);
            // A resize keeps the top left corner: {true, -10, -4} leaves left and top alone and
            // brings right in by 10 and bottom up by 4. A move shifts all four edges, so right and
            // bottom change by the offsets either way.
            EXPECT_EQ(after.left, before.left + (c.resize ? 0 : c.dx)) << c.resize << c.dx;
            EXPECT_EQ(after.top, before.top + (c.resize ? 0 : c.dy)) << c.resize << c.dy;
            EXPECT_EQ(after.right, before.right + c.dx) << c.resize << c.dx;
            EXPECT_EQ(after.bottom, before.bottom + c.dy) << c.resize << c.dy;
        }
        ScriptedUser::Click(dialog, IDCANCEL);
    });
    CStyleListDlg dialog(QvDoc(), "", Frame());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
