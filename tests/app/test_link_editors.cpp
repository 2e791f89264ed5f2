// The Edit Reference Link dialog and the Macro Editor, run by the main view and worked by the
// scripted person: the buttons' enabling over the selected line, its kind and the line count;
// what OK stores and in which order; the checks before anything is removed and a failed addition
// that puts the old link back; Enter in the category box; a macro command and a node id inserted
// at the caret.
#include "app/link_editors.h"
#include "foundation/problem.h"
#include "tests/app/link_fixture.h"

using namespace shelltest;
using qvtest::ScriptedUser;

namespace {

// Drives two modal dialogs, the reference link editor and the macro editor, through the main view
// and checks what each leaves behind. A test registers a script first and then makes the call that
// opens the dialog; the script clicks, types and checks while that call is still running, and the
// result and the stored links are checked after it returns. Nodes are handed over by calling
// OnBrowserNode on the dialog's own object.
class LinkEditorsTest : public LinkWindowTest {
protected:
    // Casts across from the window's CWnd to its node client side, so the dialog's C++ object must
    // be attached to the handle. Without one the answer is null, and the tests use it unchecked.
    static CNodeBrowserClient* Client(HWND dialog) {
        return dynamic_cast<CNodeBrowserClient*>(CWnd::FromHandlePermanent(dialog));
    }
    static int Lines(HWND dialog) {
        return static_cast<int>(SendDlgItemMessage(dialog, IDC_REFERENCE_LIST, LB_GETCOUNT, 0, 0));
    }
    // Picks the entry by its text, so the lines a test selects need distinct texts. The buffer
    // holds 299 characters and the terminator; a longer line must not be read with it.
    static void SelectLine(HWND dialog, int line) {
        HWND list = GetDlgItem(dialog, IDC_REFERENCE_LIST);
        char text[300] = "";
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(line), text);
        ScriptedUser::SelectListItem(dialog, IDC_REFERENCE_LIST, text);
    }
    // Move Up, Move Down, Delete, Add Node as "1" enabled, "0" disabled.
    static std::string Buttons(HWND dialog) {
        std::string s;
        for (int id : {IDC_MOVE_UP, IDC_MOVE_DOWN, IDC_DELETE, IDC_ADD_NODE})
            s += Enabled(dialog, id) ? '1' : '0';
        return s;
    }
    int RunEditor(const char* source, int kind, const ScriptedUser::DialogScript& script) {
        sandbox_.User().WhenDialog(IDD_REFERENCE_EDITOR, script);
        return View()->RunReferenceEditor(source, kind, Frame());
    }
};

TEST_F(LinkEditorsTest, TheButtonsFollowTheSelectedLineItsKindAndTheLineCount) {
    const int result = RunEditor("Engines", 0, [](HWND h) {
        ASSERT_EQ(Lines(h), 6);  // Engines, Parts, Plain, Tune, Pictures, Photo
        EXPECT_EQ(Buttons(h), "0000") << "line 0 is selected at first";
        EXPECT_EQ(Client(h)->GetBrowserStatusText(), "") << "no node is taken without Add Node";
        const char* expected[] = {"0000", "0001", "0111", "1111", "1011", "1011"};
        for (int line = 1; line < 6; ++line) {
            SelectLine(h, line);
            EXPECT_EQ(Buttons(h), expected[line]) << "line " << line;
        }
        SelectLine(h, 4);
        EXPECT_EQ(Text(h, IDC_CATEGORY), "Pictures") << "a category's name goes into the box";
        EXPECT_EQ(Client(h)->GetBrowserStatusText(), "add a node to the reference link");
        // Parts, Pictures, Photo: the first category may move down below the second.
        for (int i = 0; i < 2; ++i) {
            SelectLine(h, 2);
            ScriptedUser::Click(h, IDC_DELETE);
        }
        ASSERT_EQ(Lines(h), 4);
        SelectLine(h, 1);
        // Parts is now followed directly by Pictures, so Move Down is enabled, where it was
        // disabled while Plain and Tune lay between them.
        EXPECT_EQ(Buttons(h), "0101");
        ScriptedUser::Click(h, IDC_MOVE_DOWN);
        EXPECT_EQ(SendDlgItemMessage(h, IDC_REFERENCE_LIST, LB_GETCURSEL, 0, 0), 2);
        ScriptedUser::Click(h, IDC_REFERENCE_OK);
    });
    EXPECT_EQ(result, IDOK);
    // The category without nodes is not stored.
    EXPECT_EQ(ReferencesOf(0, "Engines"), "Parts: Photo");
}

TEST_F(LinkEditorsTest, DeletingTheSecondCategoryGivesItsNodesToTheFirstAndOkStoresInListOrder) {
    RunEditor("Engines", 0, [](HWND h) {
        SelectLine(h, 4);
        ScriptedUser::Click(h, IDC_DELETE);
        EXPECT_EQ(SendDlgItemMessage(h, IDC_REFERENCE_LIST, LB_GETCURSEL, 0, 0), 4);
        SelectLine(h, 4);  // Photo
        // Photo first passes Tune and then Plain; the second click works on the same node because
        // the selection moves with it.
        ScriptedUser::Click(h, IDC_MOVE_UP);
        ScriptedUser::Click(h, IDC_MOVE_UP);
        ScriptedUser::Click(h, IDC_REFERENCE_OK);
    });
    EXPECT_EQ(ReferencesOf(0, "Engines"), "Parts: Photo Plain Tune");
}

TEST_F(LinkEditorsTest, ANewCategoryWithTwoNodesIsStoredAsOne) {
    const int result = RunEditor("Fresh", 0, [](HWND h) {
        EXPECT_EQ(Lines(h), 1);
        EXPECT_EQ(Buttons(h), "0000");
        EXPECT_FALSE(Enabled(h, IDC_ADD_CATEGORY));
        TypeIntoCombo(h, IDC_CATEGORY, "Chapters");
        EXPECT_TRUE(Enabled(h, IDC_ADD_CATEGORY));
        ScriptedUser::Click(h, IDC_ADD_CATEGORY);
        Client(h)->OnBrowserNode("Plain");
        Client(h)->OnBrowserNode("Tune");
        ASSERT_EQ(Lines(h), 4);
        ScriptedUser::Click(h, IDC_REFERENCE_OK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ReferencesOf(0, "Fresh"), "Chapters: Plain Tune");
    EXPECT_EQ(TypeOf("Fresh"), QVLNK_LINK_REFERENCE);
}

TEST_F(LinkEditorsTest, EnterInTheCategoryBoxAddsTheCategoryWhileAddCategoryIsEnabled) {
    RunEditor("Contents", 1, [](HWND h) {
        ASSERT_EQ(Lines(h), 3);
        // Hands IsDialogMessage a key-down built by hand, because the dialog manager's treatment
        // of Enter is applied there and not in a window procedure. The message goes to the control
        // with the focus, so the focus must be in the category box by then.
        auto enter = [h] {
            HWND focus = GetFocus();
            MSG msg{focus, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
            IsDialogMessage(h, &msg);
        };
        TypeIntoCombo(h, IDC_CATEGORY, "");
        enter();
        EXPECT_EQ(Lines(h), 3) << "nothing to add";
        EXPECT_TRUE(IsWindowVisible(h)) << "Enter does not end the dialog";
        TypeIntoCombo(h, IDC_CATEGORY, "Glossary");
        enter();
        EXPECT_EQ(Lines(h), 4);
        EXPECT_EQ(SendDlgItemMessage(h, IDC_REFERENCE_LIST, LB_GETCURSEL, 0, 0), 1);
        EXPECT_TRUE(IsWindowVisible(h));
        ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(ReferencesOf(1, "Contents"), "Parts: Plain") << "Cancel stores nothing";
}

// Mend: a line the database cannot store is named before anything is removed.
TEST_F(LinkEditorsTest, ALineTheDatabaseWouldRefuseChangesNothing) {
    const std::string tooLong(300, 'c');
    sandbox_.User().ExpectBox("too long", IDOK);
    RunEditor("Engines", 0, [&](HWND h) {
        SelectLine(h, 3);
        TypeIntoCombo(h, IDC_CATEGORY, tooLong);
        ScriptedUser::Click(h, IDC_ADD_CATEGORY);
        ScriptedUser::Click(h, IDC_REFERENCE_OK);
        EXPECT_TRUE(IsWindowVisible(h)) << "the dialog stays open";
        ScriptedUser::Click(h, IDCANCEL);
    });
    // Cancelling after the refused OK would not bring back anything already removed, so the full
    // link here shows that nothing was.
    EXPECT_EQ(ReferencesOf(0, "Engines"), "Parts: Plain Tune; Pictures: Photo");
}

// The database refuses the second addition.
class RefusingEditor : public CReferenceEditorDlg {
public:
    using CReferenceEditorDlg::CReferenceEditorDlg;
    int adds = 0;

protected:
    BOOL AddReference(LPCSTR category, LPCSTR node) override {
        // Only the second call is refused, by passing 0 for the first two arguments so that the
        // link library itself fails. Later calls reach the base class, so additions made while
        // restoring would not be refused.
        if (++adds == 2) return QVLNKADDREFERENCELINK(0, 0, "x", category, node);
        return CReferenceEditorDlg::AddReference(category, node);
    }
};

// Mend: should an addition fail anyway, the old link is written back.
TEST_F(LinkEditorsTest, AFailedAdditionPutsTheOldLinkBack) {
    RefusingEditor editor(Doc(), "Engines", 0, Frame());
    sandbox_.User().WhenDialog(IDD_REFERENCE_EDITOR, [](HWND h) {
        SelectLine(h, 5);
        ScriptedUser::Click(h, IDC_DELETE);
        ScriptedUser::Click(h, IDC_REFERENCE_OK);
    });
    sandbox_.User().ExpectBox("", IDOK);
    EXPECT_EQ(View()->RunModalDialog(&editor, FALSE), 3);
    EXPECT_EQ(ReferencesOf(0, "Engines"), "Parts: Plain Tune; Pictures: Photo");
    EXPECT_EQ(View()->GetNodeBrowserClient(), nullptr);
}

TEST_F(LinkEditorsTest, TheMacroEditorInsertsACommandAndANodeIdAtTheCaret) {
    std::string macro = "AB";
    sandbox_.User().WhenDialog(IDD_MACRO_EDITOR, [](HWND h) {
        EXPECT_EQ(SendDlgItemMessage(h, IDC_MACRO_COMMANDS, LB_GETCOUNT, 0, 0), 34);
        EXPECT_FALSE(Enabled(h, IDC_MACRO_ADD));
        EXPECT_EQ(Client(h)->GetBrowserButtonText(), "=> Macro");
        // Start and end of the selection are packed into lParam, both 1, which puts the caret
        // between A and B.
        SendDlgItemMessage(h, IDC_MACRO_TEXT, EM_SETSEL, 0, MAKELPARAM(1, 1));
        ScriptedUser::SelectListItem(h, IDC_MACRO_COMMANDS, "Display \"nodeID\" ");
        EXPECT_TRUE(Enabled(h, IDC_MACRO_ADD));
        ScriptedUser::Click(h, IDC_MACRO_ADD);
        // The node goes in where the command left the caret, with a space before it: A, the
        // bracketed command, Plain, then B.
        Client(h)->OnBrowserNode("Plain");
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(View()->RunMacroEditor(macro, Frame()), IDOK);
    EXPECT_EQ(macro, "A[Display \"nodeID\" ] PlainB");
    EXPECT_EQ(View()->GetNodeBrowserClient(), nullptr);
    sandbox_.User().WhenDialog(IDD_MACRO_EDITOR, [](HWND h) {
        ScriptedUser::TypeInto(h, IDC_MACRO_TEXT, "Print");
        ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(View()->RunMacroEditor(macro, Frame()), IDCANCEL);
    EXPECT_EQ(macro, "A[Display \"nodeID\" ] PlainB");
}

}  // namespace
