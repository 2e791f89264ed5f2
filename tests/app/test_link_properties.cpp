// The Link Properties window through the main view, as the author meets it: each row of the
// store table set through the controls, stored by OK and shown again by a new window; the
// behaviour a picked node chooses; the isolated rule; the save question's answers; the modal
// create mode; and the mends (an empty target replaces a link, the view forgets a closed or
// failed window, a disabled window answers 0, the reference editor's OK keeps a reference link).
#include "app/link_properties_dlg.h"
#include "foundation/problem.h"
#include "platform/testing/framework_driver.h"
#include "tests/app/link_fixture.h"

using namespace shelltest;
using qvtest::ScriptedUser;

namespace {

class LinkPropertiesTest : public LinkWindowTest {
protected:
    // The modeless window for the hotword, as the Link Browser opens it.
    HWND Show(const char* hotword) {
        EXPECT_EQ(View()->ShowLinkProperties(hotword, Frame(), TRUE), 1);
        CWnd* window = View()->m_pLinkProperties;
        return window ? window->m_hWnd : nullptr;
    }
    CLinkPropertiesDlg* Dialog() const {
        return dynamic_cast<CLinkPropertiesDlg*>(View()->m_pLinkProperties);
    }
    static int CheckedOf(HWND h, int first, int last) {
        for (int id = first; id <= last; ++id)
            if (Checked(h, id)) return id;
        return 0;
    }
};

struct StoreRow {
    const char* name;
    int kind;            // the kind's radio button
    const char* target;  // typed into "Linked to" (null: left as it is)
    int behaviour;       // a behaviour button clicked after the target, 0 for none
    bool isolated;       // the check box wanted (clicked when enabled and different)
    const char* stored;  // "type target flags"
};

const StoreRow kStoreRows[] = {
    {"empty node", IDC_KIND_NODE, "", 0, false, "0  0"},
    {"jump", IDC_KIND_NODE, "Plain", IDC_BEHAVIOUR_JUMP, false, "1 Plain 0"},
    {"jump isolated", IDC_KIND_NODE, "Plain", IDC_BEHAVIOUR_JUMP, true, "1 Plain 1"},
    {"flip", IDC_KIND_NODE, "Plain", IDC_BEHAVIOUR_FLIP, false, "2 Plain 0"},
    {"popup", IDC_KIND_NODE, "Plain", IDC_BEHAVIOUR_POPUP, true, "3 Plain 1"},
    {"floating", IDC_KIND_NODE, "Plain", IDC_BEHAVIOUR_FLOATING, false, "6 Plain 0"},
    {"full screen", IDC_KIND_NODE, "Movie", IDC_BEHAVIOUR_FULL_SCREEN, false, "3 Movie 2"},
    {"sound only", IDC_KIND_NODE, "Tune", IDC_BEHAVIOUR_SOUND, false, "3 Tune 4"},
    {"isolated node", IDC_KIND_NODE, "Lonely", IDC_BEHAVIOUR_JUMP, true, "1 Lonely 0"},
    {"macro", IDC_KIND_MACRO, "Display \"Plain\" ", 0, false, "4 Display \"Plain\"  0"},
    {"reference", IDC_KIND_REFERENCE, nullptr, 0, false, "5  0"},
    {"web", IDC_KIND_WEB, "http://example.org/a", 0, false, "7 http://example.org/a 0"},
};

TEST_F(LinkPropertiesTest, EachRowOfTheStoreTableIsStoredAndShownAgainAsSet) {
    for (const StoreRow& row : kStoreRows) {
        SCOPED_TRACE(row.name);
        HWND h = Show(row.name);
        ASSERT_TRUE(h);
        EXPECT_EQ(Text(h, IDC_HOTWORD_ID), row.name);
        EXPECT_FALSE(Enabled(h, IDC_HOTWORD_ID)) << "the hotword is fixed outside create mode";
        ScriptedUser::Click(h, row.kind);
        if (row.target) ScriptedUser::TypeInto(h, IDC_LINKED_TO, row.target);
        if (row.behaviour) ScriptedUser::Click(h, row.behaviour);
        if (Enabled(h, IDC_ISOLATED) && Checked(h, IDC_ISOLATED) != row.isolated)
            ScriptedUser::Click(h, IDC_ISOLATED);
        EXPECT_EQ(Checked(h, IDC_ISOLATED), row.isolated);
        ScriptedUser::Click(h, IDOK);
        EXPECT_EQ(View()->m_pLinkProperties, nullptr) << "OK closes the window";
        EXPECT_EQ(LinkOf(row.name), row.stored);

        h = Show(row.name);
        ASSERT_TRUE(h);
        EXPECT_TRUE(Checked(h, row.kind));
        if (row.kind == IDC_KIND_REFERENCE) {
            EXPECT_EQ(Text(h, IDC_LINKED_TO), "<reference link>");
            EXPECT_FALSE(Enabled(h, IDC_LINKED_TO));
        } else if (row.target) {
            EXPECT_EQ(Text(h, IDC_LINKED_TO), row.target);
        }
        if (row.behaviour) {
            EXPECT_TRUE(Checked(h, row.behaviour));
        }
        if (row.kind == IDC_KIND_NODE) {
            EXPECT_EQ(Checked(h, IDC_ISOLATED), row.isolated);
        }
        ScriptedUser::Click(h, IDCANCEL);
        EXPECT_EQ(LinkOf(row.name), row.stored) << "Cancel stores nothing";
    }
}

TEST_F(LinkPropertiesTest, APickedNodeChoosesTheBehaviourAndTheButtonsItAllows) {
    HWND h = Show("Fresh");
    ASSERT_TRUE(h);
    EXPECT_EQ(CheckedOf(h, IDC_BEHAVIOUR_JUMP, IDC_BEHAVIOUR_SOUND), IDC_BEHAVIOUR_FLIP);
    EXPECT_EQ(Dialog()->GetBrowserButtonText(), "=> Link");
    Dialog()->OnBrowserNode("Movie");
    EXPECT_EQ(Text(h, IDC_LINKED_TO), "Movie");
    EXPECT_EQ(CheckedOf(h, IDC_BEHAVIOUR_JUMP, IDC_BEHAVIOUR_SOUND), IDC_BEHAVIOUR_POPUP);
    EXPECT_TRUE(Enabled(h, IDC_BEHAVIOUR_FULL_SCREEN));
    EXPECT_FALSE(Enabled(h, IDC_BEHAVIOUR_SOUND));
    EXPECT_EQ(Dialog()->GetBitmapId(), 184) << "a video node shows its kind's bitmap";
    // Popup forces the isolated box on.
    EXPECT_TRUE(Checked(h, IDC_ISOLATED));
    EXPECT_FALSE(Enabled(h, IDC_ISOLATED));
    Dialog()->OnBrowserNode("Plain");
    EXPECT_FALSE(Enabled(h, IDC_BEHAVIOUR_FULL_SCREEN));
    EXPECT_EQ(CheckedOf(h, IDC_BEHAVIOUR_JUMP, IDC_BEHAVIOUR_SOUND), IDC_BEHAVIOUR_FLIP);
    EXPECT_TRUE(Enabled(h, IDC_ISOLATED));
    EXPECT_EQ(Dialog()->GetBitmapId(), 198);
    Dialog()->OnBrowserNode("Song");
    EXPECT_EQ(CheckedOf(h, IDC_BEHAVIOUR_JUMP, IDC_BEHAVIOUR_SOUND), IDC_BEHAVIOUR_SOUND);
    // Other kinds take no node.
    ScriptedUser::Click(h, IDC_KIND_WEB);
    EXPECT_EQ(Dialog()->GetBrowserButtonText(), "");
    EXPECT_EQ(Dialog()->GetBrowserStatusText(), "");
    EXPECT_FALSE(Enabled(h, IDC_BEHAVIOUR_GROUP));
    EXPECT_FALSE(Enabled(h, IDC_EDIT_TARGET));
    ScriptedUser::Click(h, IDCANCEL);
}

TEST_F(LinkPropertiesTest, TheSaveQuestionsThreeAnswers) {
    HWND h = Show("Go");
    ASSERT_TRUE(h);
    ScriptedUser::Click(h, IDC_BEHAVIOUR_FLIP);
    sandbox_.User().ExpectBox("Save changes to hotword \"Go\"?", IDCANCEL);
    EXPECT_EQ(View()->ShowLinkProperties("Site", Frame(), FALSE), 1);
    EXPECT_EQ(Text(h, IDC_HOTWORD_ID), "Go") << "Cancel keeps the old hotword";
    sandbox_.User().ExpectBox("Save changes to hotword \"Go\"?", IDNO);
    View()->ShowLinkProperties("Site", Frame(), FALSE);
    EXPECT_EQ(Text(h, IDC_HOTWORD_ID), "Site");
    EXPECT_EQ(LinkOf("Go"), "1 Plain 0") << "No stores nothing";
    EXPECT_TRUE(Checked(h, IDC_KIND_WEB));
    ScriptedUser::TypeInto(h, IDC_LINKED_TO, "http://example.org/b");
    sandbox_.User().ExpectBox("Save changes to hotword \"Site\"?", IDYES);
    View()->ShowLinkProperties("Go", Frame(), FALSE);
    EXPECT_EQ(LinkOf("Site"), "7 http://example.org/b 0");
    // The same hotword, in any case, does not ask.
    ScriptedUser::Click(h, IDC_BEHAVIOUR_FLIP);
    View()->ShowLinkProperties("GO", Frame(), FALSE);
    sandbox_.User().ExpectBox("Save changes to hotword \"Go\"?", IDNO);
    EXPECT_EQ(View()->ShowToolWindows(0), 1);
    EXPECT_EQ(View()->m_pLinkProperties, nullptr);
}

// Mend: the bare type-0 store kept the old link while OK reported success.
TEST_F(LinkPropertiesTest, AnEmptyTargetStoredOverALinkRemovesIt) {
    HWND h = Show("Go");
    ASSERT_TRUE(h);
    EXPECT_EQ(Text(h, IDC_LINKED_TO), "Plain");
    ScriptedUser::TypeInto(h, IDC_LINKED_TO, "");
    ScriptedUser::Click(h, IDOK);
    EXPECT_EQ(LinkOf("Go"), "0  0");
    EXPECT_EQ(QVLNKNUMHOTWORDLINKSTONODE(Link(), "Plain"), 0);
}

TEST_F(LinkPropertiesTest, ShowingAHotwordRegistersItAndADisabledWindowAnswers0) {
    HWND h = Show("Unheard");
    ASSERT_TRUE(h);
    EXPECT_EQ(TypeOf("Unheard"), 0) << "the hotword is registered without a link";
    EnableWindow(h, FALSE);
    EXPECT_EQ(View()->ShowLinkProperties("Go", Frame(), TRUE), 0);
    EXPECT_EQ(Text(h, IDC_HOTWORD_ID), "Unheard");
    EnableWindow(h, TRUE);
    ScriptedUser::Click(h, IDCANCEL);
}

// A failure ends the window as Cancel does: the view's pointer is cleared and the window goes.
TEST_F(LinkPropertiesTest, ALinkDatabaseFailureEndsTheWindow) {
    HWND h = Show("Go");
    ASSERT_TRUE(h);
    const std::string tooLong(300, 'x');
    sandbox_.User().ExpectBox("", IDOK);
    View()->ShowLinkProperties(tooLong.c_str(), Frame(), TRUE);
    EXPECT_EQ(View()->m_pLinkProperties, nullptr);
    qvtest::RunUntilIdle();
    EXPECT_FALSE(IsWindow(h));
    std::string error;
    QVLNKLASTERRORMSG(Link(), error);
    ASSERT_FALSE(sandbox_.User().Asked().empty());
    EXPECT_EQ(sandbox_.User().Asked().back().text, error) << "the link database's error is shown";
    EXPECT_EQ(View()->GetNodeBrowserClient(), nullptr) << "the client is popped";
}

TEST_F(LinkPropertiesTest, CreateModeAnswersTheTypedHotwordAndClosesAWindowOfAnotherParent) {
    HWND old = Show("Go");
    ASSERT_TRUE(old);
    ScriptedUser::Click(old, IDC_BEHAVIOUR_FLIP);
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "Word", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    std::string caption;
    sandbox_.User().ExpectBox("Save changes to hotword \"Go\"?", IDNO);
    sandbox_.User().WhenDialog(IDD_LINK_PROPERTIES, [&](HWND h) {
        char text[64] = "";
        GetWindowText(h, text, sizeof text);
        caption = text;
        EXPECT_TRUE(Enabled(h, IDC_HOTWORD_ID));
        EXPECT_FALSE(Enabled(h, IDOK)) << "no hotword yet";
        ScriptedUser::TypeInto(h, IDC_HOTWORD_ID, "Gears");
        EXPECT_TRUE(Enabled(h, IDOK));
        ScriptedUser::TypeInto(h, IDC_LINKED_TO, "Plain");
        ScriptedUser::Click(h, IDC_BEHAVIOUR_JUMP);
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(View()->RunCreateHotword("", &other), "Gears");
    EXPECT_EQ(caption, "Create Hotword Link");
    EXPECT_EQ(View()->m_pLinkProperties, nullptr) << "the closed window is forgotten";
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(LinkOf("Gears"), "1 Plain 0");
    // Cancel answers nothing and stores nothing.
    sandbox_.User().WhenDialog(IDD_LINK_PROPERTIES, [](HWND h) {
        ScriptedUser::TypeInto(h, IDC_HOTWORD_ID, "Spokes");
        ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(View()->RunCreateHotword("", &other), "");
    EXPECT_EQ(TypeOf("Spokes"), -1);
    other.DestroyWindow();
}

// Mend: after the Edit Reference Link dialog's OK the hotword's link is a reference link, so
// that "Close" keeps what the author sees.
TEST_F(LinkPropertiesTest, AfterTheReferenceEditorsOkCloseKeepsAReferenceLink) {
    HWND h = Show("Go");
    ASSERT_TRUE(h);
    ScriptedUser::Click(h, IDC_KIND_REFERENCE);
    sandbox_.User().WhenDialog(IDD_REFERENCE_EDITOR, [](HWND r) {
        TypeIntoCombo(r, IDC_CATEGORY, "See also");
        ScriptedUser::Click(r, IDC_ADD_CATEGORY);
        dynamic_cast<CNodeBrowserClient*>(CWnd::FromHandlePermanent(r))->OnBrowserNode("Photo");
        ScriptedUser::Click(r, IDC_REFERENCE_OK);
    });
    ScriptedUser::Click(h, IDC_EDIT_TARGET);
    EXPECT_EQ(Text(h, IDCANCEL), "Close");
    ScriptedUser::Click(h, IDCANCEL);
    EXPECT_EQ(LinkOf("Go"), "5  0") << "without the store it stays a jump link";
    EXPECT_EQ(ReferencesOf(0, "Go"), "See also: Photo");
}

}  // namespace
