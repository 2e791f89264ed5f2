// The designers' own commands through their menus: deleting a level asks first and deleting a
// rule does not; New Rule in an empty Structure Designer asks for a level; a move marks the file
// and closing then asks to save; Exit with changes and Cancel keeps the window and answers 2; a
// Save As outside the project answered No leaves the apply-to controls disabled; rebuilding
// the file menus keeps unsaved changes; a rule file named over DDE or on the command line opens
// its designer on it; the Structure Wizard's new file reaches the open designer's File menu; and
// the program's end takes both designers with their open sheets.
#include <gtest/gtest.h>

#include <string>

#include "app/designer_services.h"
#include "app/qv_doc.h"
#include "app/qv_ids.h"
#include "designers/designer_ids.h"
#include "engine/hotword_rules.h"
#include "engine/structure_rules.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;

namespace {

// The tests drive the designers as a user would, through menu commands, scripted boxes and sheet
// controls, and then check the list lines, the modified flag and the bytes on disk. Answers are
// queued before the command that needs them, because the command waits for its box. The DDE,
// command line and wizard tests come in through the application or main frame instead. This rule
// text fills four list lines: level Chapter at 0, its rule at 1, level Section at 2 and its rule
// at 3; the line numbers used in the tests rest on that order.
constexpr char kLevels[] =
    "[Level]\r\nChapter\r\n[Rule]\r\nCH\\1\r\n\r\n\r\n\r\n"
    "[Pattern]\r\nHeading 1\r\n(*)\r\n[EndPattern]\r\n[Jump]\r\n[EndRule]\r\n[EndLevel]\r\n"
    "[Level]\r\nSection\r\n[Rule]\r\nSE\\1\r\n\r\n\r\n\r\n"
    "[Pattern]\r\nHeading 2\r\n(*)\r\n[EndPattern]\r\n[Jump]\r\n[EndRule]\r\n[EndLevel]\r\n";
constexpr char kHotwords[] = "[Definition]\r\n(harbour)\r\nHW_\\1\r\n[EndDefinition]\r\n";

using CommandTest = DesignerTest;

// The list id is passed in because the two designers have different list boxes.
int Lines(CWnd* designer, int list) {
    return static_cast<int>(::SendDlgItemMessage(designer->m_hWnd, list, LB_GETCOUNT, 0, 0));
}

TEST_F(CommandTest, DeletingALevelAsksFirstAndDeletingARuleDoesNot) {
    StartWithProject();
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    ASSERT_NE(designer, nullptr);
    ASSERT_EQ(Lines(designer, IDC_SD_LIST), 4);
    SelectLine(designer, 0);
    sandbox_.User().ExpectBox("Are you sure you want to delete this level and all rules in it?",
                              IDNO);
    Command(designer, ID_SD_DELETE);
    // Answered No, the command changes neither the list nor the modified flag.
    EXPECT_EQ(Lines(designer, IDC_SD_LIST), 4);
    EXPECT_FALSE(designer->IsModified());

    SelectLine(designer, 3);  // Section's rule: no question
    Command(designer, ID_SD_DELETE);
    EXPECT_EQ(Lines(designer, IDC_SD_LIST), 3);
    EXPECT_TRUE(designer->IsModified());

    SelectLine(designer, 0);
    sandbox_.User().ExpectBox("Are you sure you want to delete this level", IDYES);
    Command(designer, ID_SD_DELETE);
    // The level takes its rule along: of the three lines left, Chapter and its rule go and one
    // stays. Section is now the first level, so it is numbered 1.
    ASSERT_EQ(Lines(designer, IDC_SD_LIST), 1);
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_SD_LIST, 0), "1: Section");
}

TEST_F(CommandTest, NewRuleInAnEmptyDesignerAsksForALevel) {
    StartWithProject();
    CStructureDesigner* designer = OpenStructureDesigner();
    ASSERT_NE(designer, nullptr);
    sandbox_.User().ExpectBox("Please create a new level first.", IDOK);
    Command(designer, ID_SD_NEW_RULE);
    // The message is all that happens: no rule sheet is opened.
    EXPECT_EQ(StructureSheet(), nullptr);
}

TEST_F(CommandTest, AMoveMarksTheFileAndClosingAsksAndCancelKeepsTheWindow) {
    StartWithProject();
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    ASSERT_NE(designer, nullptr);
    SelectLine(designer, 2);
    Command(designer, ID_SD_MOVE_UP);
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_SD_LIST, 0), "1: Section");
    EXPECT_TRUE(designer->IsModified());
    sandbox_.User().ExpectBox("Save changes to structure rule file \"c:\\guide\\rules.qvd\"?",
                              IDCANCEL);
    // The answer 2 means the window stays, and 1, seen further down, means closing may go on.
    EXPECT_EQ(designer->Close(), 2);
    EXPECT_TRUE(::IsWindowVisible(designer->m_hWnd));
    EXPECT_EQ(StructureDesigner(), designer);
    // The project's close asks the same, and Cancel stops it.
    sandbox_.User().ExpectBox("Save changes to structure rule file", IDCANCEL);
    EXPECT_EQ(View()->CanCloseToolWindows(), 2);
    // Yes saves the moved level and lets the close go on. The view's pointer is checked only after
    // the message loop has run to idle.
    sandbox_.User().ExpectBox("Save changes to structure rule file", IDYES);
    EXPECT_EQ(View()->CanCloseToolWindows(), 1);
    qvtest::RunUntilIdle();
    EXPECT_EQ(StructureDesigner(), nullptr);
    // The file is read back with the rule engine, so the check is on the order of the levels and
    // not on the layout of the text.
    RuleContext* context = CreateRuleContext();
    StructureLevel* read = nullptr;
    ASSERT_TRUE(ReadStructureRules(context, "C:\\GUIDE\\rules.qvd", &read));
    EXPECT_STREQ(GetLevelName(GetLevel(read, 0)), "Section");
    FreeStructureRules(context, read);
    // The context goes last because freeing the rules still needs it.
    DestroyRuleContext(context);
}

TEST_F(CommandTest, ASaveAsOutsideTheProjectAnsweredNoLeavesTheApplyToDisabled) {
    StartWithProject();
    CHyperLinkDesigner* designer = OpenHyperLinkDesigner();
    ASSERT_NE(designer, nullptr);
    // The index -1 takes the New Rule path, so no list line has to exist.
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(-1);
    ASSERT_NE(sheet, nullptr);
    ScriptedUser::TypeInto(sheet->GetHeader()->m_hWnd, IDC_SEARCH_TERM, "(harbour)");
    ScriptedUser::TypeInto(sheet->GetHeader()->m_hWnd, IDC_HEADER_HOTWORD_ID, "HW_\\1");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    // Save As first asks for a path and then about the project, so both answers are queued before
    // the command.
    sandbox_.User().PickFile("C:\\GUIDE\\loose.qvh");
    sandbox_.User().ExpectBox("c:\\guide\\loose.qvh is not in the project, do you want to add it?",
                              IDNO);
    Command(designer, ID_HD_SAVE_AS);
    // No refuses only the place in the project: the file is written and becomes the designer's
    // path, with nothing left to save.
    EXPECT_FALSE(designer->IsModified());
    EXPECT_EQ(designer->GetPath(), "c:\\guide\\loose.qvh");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(designer->m_hWnd, IDC_APPLY_TO)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(designer->m_hWnd, IDC_SELECT_DOCUMENTS)));
    // The saved text is kHotwords with one more CR LF at the end.
    EXPECT_EQ(Read("C:\\GUIDE\\loose.qvh"),
              "[Definition]\r\n(harbour)\r\nHW_\\1\r\n[EndDefinition]\r\n\r\n");
}

TEST_F(CommandTest, RebuildingTheFileMenusKeepsUnsavedChanges) {
    StartWithProject();
    CHyperLinkDesigner* designer = OpenHyperLinkFile("links.qvh", kHotwords);
    ASSERT_NE(designer, nullptr);
    ScriptedUser::SelectListItem(designer->m_hWnd, IDC_HD_RULE_LIST,
                                 ListText(designer->m_hWnd, IDC_HD_RULE_LIST, 0));
    Command(designer, ID_HD_DELETE);
    ASSERT_TRUE(designer->IsModified());
    // A second rule file gives the rebuilt menu something new to show.
    AddRuleFile("more.qvh", kHotwords);
    View()->RefreshDesignerFileMenus();
    EXPECT_TRUE(designer->IsModified());
    // The deleted definition is gone from the list but still in the file. Had the rebuild loaded
    // the file again, the line would be back and the flag cleared.
    EXPECT_EQ(Lines(designer, IDC_HD_RULE_LIST), 0);
    EXPECT_EQ(designer->GetPath(), "c:\\guide\\links.qvh");
    EXPECT_EQ(Read("C:\\GUIDE\\links.qvh"), kHotwords);
    char text[64] = {};
    ::GetMenuString(::GetSubMenu(::GetMenu(designer->m_hWnd), 0), ID_HD_PROJECT_FILE_FIRST + 1,
                    text, sizeof text, MF_BYCOMMAND);
    // Menu ids count from 0 and the shown numbers from 1, so the second project file has the first
    // id plus 1 and the text "&2".
    EXPECT_STREQ(text, "&2 more.qvh");
    sandbox_.User().ExpectBox("Save changes to hyperlink rule file", IDNO);
    Command(designer, ID_HD_EXIT);
    EXPECT_EQ(HyperLinkDesigner(), nullptr);
}

TEST_F(CommandTest, ARuleFileNamedOverDdeOpensItsDesignerOnIt) {
    StartWithProject();
    AddRuleFile("links.qvh", kHotwords);
    AddRuleFile("other.qvh", kHotwords);
    AddRuleFile("rules.qvd", kLevels);
    // The path is sent in capitals, while the designer reports it in lower case.
    EXPECT_TRUE(app_->OnDDECommand("[open(\"C:\\GUIDE\\LINKS.QVH\")]"));
    qvtest::RunUntilIdle();
    CHyperLinkDesigner* designer = HyperLinkDesigner();
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->GetPath(), "c:\\guide\\links.qvh");
    // The open designer loads the next one.
    EXPECT_TRUE(app_->OnDDECommand("[open(\"C:\\GUIDE\\other.qvh\")]"));
    // The same window is used again: the pointer is unchanged and only the path differs.
    EXPECT_EQ(HyperLinkDesigner(), designer);
    EXPECT_EQ(designer->GetPath(), "c:\\guide\\other.qvh");
    EXPECT_TRUE(app_->OnDDECommand("[open(\"C:\\GUIDE\\rules.qvd\")]"));
    qvtest::RunUntilIdle();
    ASSERT_NE(StructureDesigner(), nullptr);
    EXPECT_EQ(StructureDesigner()->GetPath(), "c:\\guide\\rules.qvd");
    EXPECT_EQ(Lines(StructureDesigner(), IDC_SD_LIST), 4);
}

TEST_F(CommandTest, ANewRuleFileOnTheCommandLineOpensItsDesignerUntitled) {
    // No project and no such file: the designer opens, says it cannot read the file and stays.
    sandbox_.User().ExpectBox("Unable to read structure rules", IDOK);
    // The box comes up during start-up itself, so its answer is queued before Start.
    // StartWithProject is not used, as this case needs no project.
    Start({"C:\\GUIDE\\NEW.QVD"}, false);
    qvtest::RunUntilIdle();
    ASSERT_NE(StructureDesigner(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(StructureDesigner()->m_hWnd));
    EXPECT_TRUE(StructureDesigner()->IsUntitled());
}

// A Structure Wizard that adds a rule file to the project and finishes.
class AddingWizard : public CDesignerWizard {
public:
    explicit AddingWizard(CQvDoc* document) : document_(document) {}
    int DoModal() override {
        // Only the project entry is made; no file is written, which is enough for a menu that
        // lists names.
        document_->AddCategoryFile(document_->FindFileCategory(".qvd", 1, 0),
                                   "C:\\GUIDE\\wizard.qvd");
        return 1;
    }

private:
    // Borrowed from the caller of NewStructureWizard; the wizard does not delete it.
    CQvDoc* document_;
};

class AddingWizardServices : public DesignerServices {
public:
    CDesignerWizard* NewStructureWizard(CQvDoc* document, CWnd*) override {
        return new AddingWizard(document);
    }
};

TEST_F(CommandTest, AfterTheStructureWizardTheStructureDesignerListsItsFile) {
    AddingWizardServices wizard;
    // The services are a global setting and this object is a local, so the previous ones are kept
    // and put back before the test returns.
    DesignerServices* previous = SetDesignerServices(&wizard);
    StartWithProject();
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    ASSERT_NE(designer, nullptr);
    HMENU file = ::GetSubMenu(::GetMenu(designer->m_hWnd), 0);
    // With one rule file in the project the second menu place is empty, so the entry found later
    // must come from the wizard.
    ASSERT_EQ(::GetMenuState(file, ID_SD_PROJECT_FILE_FIRST + 1, MF_BYCOMMAND), MENU_NOITEM);
    Frame()->SendMessage(WM_COMMAND, ID_MARKUP_STRUCTURE_WIZARD, 0);
    qvtest::RunUntilIdle();
    char text[64] = {};
    ::GetMenuString(file, ID_SD_PROJECT_FILE_FIRST + 1, text, sizeof text, MF_BYCOMMAND);
    // The menu handle was taken before the command, so this also needs the rebuild to change that
    // same menu in place.
    EXPECT_STREQ(text, "&2 wizard.qvd");
    // The new file is listed but not loaded: the designer stays on its own file without changes.
    EXPECT_EQ(designer->GetPath(), "c:\\guide\\rules.qvd");
    EXPECT_FALSE(designer->IsModified());
    SetDesignerServices(previous);
}

TEST_F(CommandTest, TheProgramsEndTakesBothDesignersWithTheirOpenSheets) {
    StartWithProject();
    CHyperLinkDesigner* links = OpenHyperLinkFile("links.qvh", kHotwords);
    ASSERT_NE(links, nullptr);
    CHyperLinkProperties* linkSheet = OpenHyperlinkSheet(0);
    ASSERT_NE(linkSheet, nullptr);
    CStructureDesigner* rules = OpenStructureFile("rules.qvd", kLevels);
    ASSERT_NE(rules, nullptr);
    auto* ruleSheet = dynamic_cast<CStructureProperties*>(OpenStructureSheet(1));
    ASSERT_NE(ruleSheet, nullptr);
    ScriptedUser::Click(ruleSheet->GetHeader()->m_hWnd, IDC_FOLLOWED_BY);
    qvtest::RunUntilIdle();
    ASSERT_NE(ruleSheet->GetNestedSheet(), nullptr);
    // The handles are copied while the window objects exist. After Exit those objects may be gone,
    // but IsWindow can still be asked about a plain handle.
    const std::vector<HWND> windows = {links->m_hWnd, linkSheet->m_hWnd, rules->m_hWnd,
                                       ruleSheet->m_hWnd, ruleSheet->GetNestedSheet()->m_hWnd};
    Exit();
    for (HWND w : windows) EXPECT_FALSE(::IsWindow(w));
}

}  // namespace
