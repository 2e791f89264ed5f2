// The mark-up dialogs and the Insert View dialog the Word add-in asks for: each tag the dialogs
// build is parsed by Python's html.parser (parse_tags.py) to the attributes it must carry, with
// quotes in the quoted values; the dialogs run through the main view with the three results of
// Insert View, "<none>" and the project's pictures as backgrounds.
#include <cstdlib>
#include <fstream>

#include "app/insert_view_dlg.h"
#include "app/markup_dlgs.h"
#include "tests/app/link_fixture.h"
#include "tests/app/shell_test_ids.h"

using namespace shelltest;
using qvtest::ScriptedUser;

namespace {

// Checks the mark-up and the other texts that the main view's dialogs answer with. The tag
// builders are called directly with filled-in fields, and each result is compared twice: with the
// expected text and with what Python's html.parser reads in it, which shows that the quoting
// survives a real parser. The other tests run the dialogs with scripts registered before the modal
// call and compare the string it returns. Insert View takes its frames text from a second, nested
// dialog, whose script must also be registered before the first one opens.
struct TagCase {
    std::string built;   // what the dialog's builder gave
    std::string tag;     // the text expected
    std::string parsed;  // and what html.parser makes of it
};

// html.parser's reading of each piece of mark-up, in order.
std::vector<std::string> Parse(const std::string& dir, const std::vector<TagCase>& cases) {
    const std::string in = dir + "/tags.html", out = dir + "/tags.txt";
    {
        // The inner block closes the stream, so the text is written out before the script starts.
        // Each tag takes one line, and the test wants one line back for each.
        std::ofstream file(in, std::ios::binary);
        for (const TagCase& c : cases) file << c.built << "\n";
    }
    // The paths stand in single quotes for the shell, so the directory may contain blanks but no
    // single quote.
    const std::string command =
        "/usr/bin/python3 " QV_APP_TEST_SCRIPTS "/parse_tags.py '" + in + "' '" + out + "'";
    // A failed script is reported but does not end the function; an output file that was not
    // written gives no lines, which the caller's size check catches.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> lines;
    std::ifstream file(out, std::ios::binary);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

PictureFields Picture(std::string file) {
    PictureFields f;
    f.file = std::move(file);
    f.alignment = "left";
    f.border = "1";
    return f;
}

RuleFields Rule(std::string width, std::string thickness = "<default>",
                std::string alignment = "center") {
    // RuleFields takes the thickness before the width, the reverse of this function's parameters;
    // both are strings, so a swap would still compile.
    return RuleFields{std::move(thickness), std::move(width), std::move(alignment), false};
}

class MarkupTest : public LinkWindowTest {};

TEST_F(MarkupTest, EachTagParsesToTheAttributesItMustCarry) {
    std::vector<TagCase> cases;
    cases.push_back({BuildPictureTag(Picture("pic.gif")),
                     "<!--Web Picture--><img src=\"pic.gif\" align=left border=1>",
                     "comment Web Picture | tag img src=pic.gif align=left border=1"});
    PictureFields plain = Picture("pic.gif");
    // The border field still holds 1, but with the border not shown the tag says border=0. None
    // gives no align attribute, and the next case shows the same for small letters.
    plain.showBorder = false;
    plain.alignment = "None";
    cases.push_back({BuildPictureTag(plain), "<!--Web Picture--><img src=\"pic.gif\" border=0>",
                     "comment Web Picture | tag img src=pic.gif border=0"});
    // Quotation marks inside a value are written as entities, so they do not end the attribute,
    // and the parser turns them back. The ampersand before a blank is written unchanged and still
    // read as an ampersand.
    PictureFields quoted = Picture("a \"b\".gif");
    quoted.alt = "say \"hi\" & go";
    quoted.lowsrc = "lo\"w.gif";
    quoted.alignment = "none";
    cases.push_back(
        {BuildPictureTag(quoted),
         "<!--Web Picture--><img src=\"a &quot;b&quot;.gif\" alt=\"say &quot;hi&quot; & "
         "go\" lowsrc=\"lo&quot;w.gif\" border=1>",
         "comment Web Picture | tag img src=a \"b\".gif alt=say \"hi\" & go "
         "lowsrc=lo\"w.gif border=1"});
    PictureFields sized = Picture("c:\\proj\\sky.jpg");
    sized.width = "120";
    // Zero and text without a number give no attribute: height and vspace are missing from the
    // tag, while width 120 and hspace 6 appear.
    sized.height = "0";
    sized.vspace = "abc";
    sized.hspace = "6";
    sized.alignment = "absmiddle";
    sized.border = "25";
    cases.push_back({BuildPictureTag(sized),
                     "<!--Web Picture--><img src=\"c:\\proj\\sky.jpg\" align=absmiddle width=120 "
                     "hspace=6 border=25>",
                     "comment Web Picture | tag img src=c:\\proj\\sky.jpg align=absmiddle "
                     "width=120 hspace=6 border=25"});
    // The default entry gives no width although it names 100%. In these cases center is written
    // where the width text has a percent sign, here and for 50%, and left out for 200, 40 and 0.
    cases.push_back({BuildRuleTag(Rule("<default> (100%)")),
                     "<!--Horizontal Rule--><hr align=center>",
                     "comment Horizontal Rule | tag hr align=center"});
    cases.push_back({BuildRuleTag(Rule("50%", "3")),
                     "<!--Horizontal Rule--><hr size=3 width=50% align=center>",
                     "comment Horizontal Rule | tag hr size=3 width=50% align=center"});
    // A percentage above 100 is cut to 100, and left gives no align attribute.
    cases.push_back({BuildRuleTag(Rule("150%", "<default>", "left")),
                     "<!--Horizontal Rule--><hr width=100%>",
                     "comment Horizontal Rule | tag hr width=100%"});
    cases.push_back({BuildRuleTag(Rule("200")), "<!--Horizontal Rule--><hr width=200>",
                     "comment Horizontal Rule | tag hr width=200"});
    // The width is written as the number read, whatever follows it.
    cases.push_back({BuildRuleTag(Rule("40 px wide")), "<!--Horizontal Rule--><hr width=40>",
                     "comment Horizontal Rule | tag hr width=40"});
    // A blank before the percent sign does not turn the width into pixels, and the default
    // alignment is recognised in capitals too.
    cases.push_back({BuildRuleTag(Rule("75 %", "<default>", "<DEFAULT>")),
                     "<!--Horizontal Rule--><hr width=75%>",
                     "comment Horizontal Rule | tag hr width=75%"});
    RuleFields flat = Rule("0");
    flat.noShade = true;
    cases.push_back({BuildRuleTag(flat), "<!--Horizontal Rule--><hr noshade>",
                     "comment Horizontal Rule | tag hr noshade"});
    const std::vector<std::string> parsed = Parse(sandbox_.Drives().Root(), cases);
    ASSERT_EQ(parsed.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].built, cases[i].tag) << "case " << i;
        EXPECT_EQ(parsed[i], cases[i].parsed) << cases[i].built;
    }
}

TEST_F(MarkupTest, TheDialogsAnswerTheirTextOnOkAndNothingOnCancel) {
    ScriptedUser& user = sandbox_.User();
    user.WhenDialog(IDD_INCLUDE_PICTURE, [](HWND h) {
        EXPECT_FALSE(Enabled(h, IDOK));
        EXPECT_TRUE(Checked(h, IDC_SHOW_BORDER));
        ScriptedUser::TypeInto(h, IDC_PICTURE_FILE, "pic.gif");
        EXPECT_TRUE(Enabled(h, IDOK));
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(View()->RunWebPicture(Frame()),
              "<!--Web Picture--><img src=\"pic.gif\" align=left border=1>");
    // The "..." button: the chosen path lower-cased; the border box follows "Show border".
    user.PickFile("C:\\PROJ\\Pics\\Sky.GIF");
    user.WhenDialog(IDD_INCLUDE_PICTURE, [](HWND h) {
        ScriptedUser::Click(h, IDC_CHOOSE_LOWSRC);
        EXPECT_EQ(Text(h, IDC_PICTURE_LOWSRC), "c:\\proj\\pics\\sky.gif");
        ScriptedUser::Click(h, IDC_SHOW_BORDER);
        EXPECT_FALSE(Enabled(h, IDC_BORDER_THICKNESS));
        ScriptedUser::TypeInto(h, IDC_PICTURE_FILE, "x.jpg");
        // The file name is filled in, so the empty answer comes from Cancel and not from a missing
        // field.
        ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(View()->RunWebPicture(Frame()), "");
    ASSERT_FALSE(user.CommonDialogs().empty());
    EXPECT_EQ(user.CommonDialogs().back(), "Choose Picture File");

    user.WhenDialog(IDD_HORIZONTAL_RULE, [](HWND h) { ScriptedUser::Click(h, IDOK); });
    EXPECT_EQ(View()->RunHorizontalRule(Frame()), "<!--Horizontal Rule--><hr align=center>");
    user.WhenDialog(IDD_HORIZONTAL_RULE, [](HWND h) { ScriptedUser::Click(h, IDCANCEL); });
    EXPECT_EQ(View()->RunHorizontalRule(Frame()), "");

    user.WhenDialog(IDD_RAW_HTML, [](HWND h) {
        EXPECT_FALSE(Enabled(h, IDOK));
        // Raw HTML comes back as typed; its quotation marks are not replaced as they are in a
        // picture's fields.
        ScriptedUser::TypeInto(h, IDC_RAW_HTML, "<b>\"bold\"</b>");
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(View()->RunRawHtml(Frame()), "<b>\"bold\"</b>");

    user.WhenDialog(IDD_CREATE_NODE, [](HWND h) {
        EXPECT_FALSE(Enabled(h, IDOK));
        ScriptedUser::TypeInto(h, IDC_NODE_ID, "Intro");
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(View()->RunCreateNode(Frame()), "Intro");
    user.WhenDialog(IDD_CREATE_NODE, [](HWND h) {
        ScriptedUser::TypeInto(h, IDC_NODE_ID, "Intro");
        ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(View()->RunCreateNode(Frame()), "");
}

// The fake Viewer Frames page's edit, inside the sheet's page window.
HWND PageEdit(HWND sheet) {
    // GetDlgItem searches direct children only, and the edit is a child of the page, so each child
    // of the sheet is asked in turn. Null means that no child holds the edit.
    for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND edit = GetDlgItem(child, IDC_FAKE_EDIT)) return edit;
    return nullptr;
}

TEST_F(MarkupTest, InsertViewJoinsTheViewIdTheBackgroundAndTheFrames) {
    ASSERT_TRUE(Doc()->AddCategoryFile(2, "C:\\PROJ\\PICS\\SKY.BMP"));
    ASSERT_TRUE(Doc()->AddCategoryFile(2, "C:\\PROJ\\SEA.GIF"));
    ScriptedUser& user = sandbox_.User();
    user.WhenDialog(IDD_INSERT_VIEW, [](HWND h) {
        EXPECT_EQ(SendDlgItemMessage(h, IDC_BACKGROUND, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(Text(h, IDC_BACKGROUND), "<default>");
        EXPECT_TRUE(Checked(h, IDC_DEFAULT_FRAMES));
        EXPECT_FALSE(Enabled(h, IDC_CUSTOMISE));
        EXPECT_FALSE(Enabled(h, IDOK));
        ScriptedUser::TypeInto(h, IDC_NODE_ID, "Harbour");
        ScriptedUser::SelectComboItem(h, IDC_BACKGROUND, "SKY.BMP");
        ScriptedUser::Click(h, IDOK);
    });
    // View id, background and frames are joined by the character 1, and the last part is empty for
    // default frames. In the literal, \1 is an octal escape, so a digit from 0 to 7 right after it
    // would become part of it.
    EXPECT_EQ(View()->RunInsertView(Frame()), "Harbour\1SKY.BMP\1");

    // Customised but the sheet never confirmed: "<none>"; <default> gives no background.
    user.WhenDialog(IDD_INSERT_VIEW, [](HWND h) {
        ScriptedUser::TypeInto(h, IDC_NODE_ID, "Bay");
        ScriptedUser::Click(h, IDC_CUSTOM_FRAMES);
        EXPECT_TRUE(Enabled(h, IDC_CUSTOMISE));
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(View()->RunInsertView(Frame()), "Bay\1\1<none>");

    // The sheet's OK hands the page's frames text over; the default frames discard it again.
    Events().clear();
    std::string afterSheet;
    // Found by its title, not by a dialog id. This script runs inside the other script's click on
    // Customise, and that click returns only after the sheet has closed.
    user.WhenDialog("View Frames", [](HWND sheet) {
        HWND edit = PageEdit(sheet);
        ASSERT_TRUE(edit);
        SetWindowText(edit, "L,\"Top\",T,A,0");
        ScriptedUser::Click(sheet, IDOK);
    });
    user.WhenDialog(IDD_INSERT_VIEW, [&](HWND h) {
        ScriptedUser::TypeInto(h, IDC_NODE_ID, "Cove");
        ScriptedUser::Click(h, IDC_CUSTOM_FRAMES);
        ScriptedUser::Click(h, IDC_CUSTOMISE);
        auto* dialog = dynamic_cast<CInsertViewDlg*>(CWnd::FromHandlePermanent(h));
        ASSERT_TRUE(dialog);
        // Read between the sheet's OK and the change back to default frames, because the string
        // returned at the end no longer holds the page's text.
        afterSheet = dialog->GetFrames();
        ScriptedUser::Click(h, IDC_DEFAULT_FRAMES);
        ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(View()->RunInsertView(Frame()), "Cove\1\1");
    EXPECT_EQ(afterSheet, "frames:L,\"Top\",T,A,0");
    EXPECT_EQ(Events(), (std::vector<std::string>{"frames page library 0 view marker 1",
                                                  "frames page Apply"}));
}

}  // namespace
