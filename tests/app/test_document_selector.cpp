// The Select Documents dialog over a real project: the choice text it is given selects the
// documents it names and puts the last one on top, OK hands out the chosen names and their
// positions in the document category, and a project without documents never shows the list.
#include <string>
#include <vector>

#include "app/qv_ids.h"
#include "tests/app/shell_fixture.h"

namespace {

using shelltest::ProjectShellTest;

// Each test starts its project first and only then adds documents. The dialog handler must be set
// before the selector runs, because it is called from inside the modal call.
class DocumentSelectorTest : public ProjectShellTest {
protected:
    // Lists two documents with the same file name in different folders, then up to 26 lettered
    // ones, then a mixed-case name. The order of adding is the order of the positions the tests
    // expect.
    void AddDocuments(int others) {
        const std::string source = std::string(QV_TEST_DATA_DIR) + "/corpus/lo-empty.rtf";
        AddProjectFile(source, "C:\\PROJ\\A\\ONE.RTF");
        AddProjectFile(source, "C:\\PROJ\\B\\ONE.RTF");
        for (int n = 0; n < others; ++n)
            AddProjectFile(source,
                           std::string("C:\\PROJ\\DOC") + static_cast<char>('A' + n) + ".RTF");
        AddProjectFile(source, "C:\\PROJ\\Last.rtf");
    }
};

TEST_F(DocumentSelectorTest, TheChoiceSelectsTheNamedDocumentsAndOkHandsOutTheNewOne) {
    StartWithProject("C:\\PROJ\\MANUAL.QVP");
    AddDocuments(12);  // the list then scrolls: items 0 ONE, 1 ONE, 2..13 DOCA..DOCL, 14 Last
    struct Case {
        const char* choice;
        std::vector<int> selected;  // as shown
        int top;                    // -1: the list not scrolled
        const char* result;
    } cases[] = {
        {"", {}, -1, ""},
        {"DOCD.RTF", {5}, 5, "DOCD.RTF"},
        {"docd.rtf;last.RTF", {5, 14}, 14, "DOCD.RTF;Last.rtf"},
        {"ONE.RTF", {0}, 0, "ONE.RTF"},
        {"GONE.RTF;DOCH.RTF", {9}, 9, "DOCH.RTF"},
        {"DOCH.RTF;GONE.RTF", {9}, -1, "DOCH.RTF"},
        {"DOCH.RTF;", {9}, -1, "DOCH.RTF"},
        {"Last.rtf;DOCA.RTF", {2, 14}, 2, "DOCA.RTF;Last.rtf"},
    };
    // The last name in the choice sets the top line, not the lowest selected item:
    // "Last.rtf;DOCA.RTF" selects 2 and 14 and puts 2 on top. If that last name is empty or not in
    // the project, the list stays at 0. The result follows list order and the project's spelling,
    // and a duplicated name selects only its first entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        std::vector<int> selected;
        // No case expects -2, so a handler that never ran cannot pass for an unscrolled list.
        int top = -2;
        sandbox_.User().WhenDialog(IDD_DOCUMENT_SELECTOR, [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, IDC_DOCUMENT_LIST);
            // LB_GETSEL gives a negative value on error, so only a positive one counts as
            // selected.
            for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i)
                if (SendMessage(list, LB_GETSEL, i, 0) > 0) selected.push_back(i);
            // Read before the click on OK, which ends the dialog and its list.
            top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
            qvtest::ScriptedUser::Click(dialog, IDOK);
        });
        std::string list = c.choice;
        std::shared_ptr<std::vector<short>> selection;
        ASSERT_EQ(View()->RunDocumentSelectorForScan(list, Frame(), selection, TRUE), 1);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(top, c.top < 0 ? 0 : c.top);
        EXPECT_EQ(list, c.result);
        ASSERT_TRUE(selection);
        // The list shows the whole category, so the positions handed out equal the selected rows.
        EXPECT_EQ(std::vector<int>(selection->begin(), selection->end()), c.selected);
    }
}

TEST_F(DocumentSelectorTest, CancelAndADoubleClick) {
    StartWithProject("C:\\PROJ\\MANUAL.QVP");
    AddDocuments(1);
    // The selection is changed before Cancel, so a choice that leaked out would show as
    // "DOCA.RTF".
    sandbox_.User().WhenDialog(IDD_DOCUMENT_SELECTOR, [](HWND dialog) {
        qvtest::ScriptedUser::SelectListItem(dialog, IDC_DOCUMENT_LIST, "DOCA.RTF");
        qvtest::ScriptedUser::Click(dialog, IDCANCEL);
    });
    std::string list = "Last.rtf";
    std::shared_ptr<std::vector<short>> selection;
    EXPECT_EQ(View()->RunDocumentSelectorForScan(list, Frame(), selection, FALSE), 2);
    EXPECT_EQ(list, "Last.rtf");
    EXPECT_FALSE(selection);

    // No button is clicked here: the double click alone must choose the item and end the dialog
    // with the OK result.
    sandbox_.User().WhenDialog(IDD_DOCUMENT_SELECTOR, [](HWND dialog) {
        qvtest::ScriptedUser::DoubleClickListItem(dialog, IDC_DOCUMENT_LIST, "DOCA.RTF");
    });
    EXPECT_EQ(View()->RunDocumentSelector(list, Frame(), FALSE), 1);
    EXPECT_EQ(list, "DOCA.RTF");
}

TEST_F(DocumentSelectorTest, AProjectWithoutDocumentsSaysSoAndKeepsTheChoice) {
    StartWithProject("C:\\PROJ\\MANUAL.QVP");
    sandbox_.User().ExpectBox("There are no documents in the project", IDOK);
    std::string list = "ONE.RTF;TWO.RTF";
    std::shared_ptr<std::vector<short>> selection;
    // The result is the same 2 as for Cancel, so a caller sees no choice made.
    EXPECT_EQ(View()->RunDocumentSelectorForScan(list, Frame(), selection, TRUE), 2);
    EXPECT_EQ(list, "ONE.RTF;TWO.RTF");
    EXPECT_FALSE(selection);
}

}  // namespace
