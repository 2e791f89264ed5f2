// The structure level and rule sheets through the scripted user: a level sheet shows its first
// rule's hotword type, node type and node lists and gives all of them to every rule of the level
// when stored; a level without rules stores only its name; the rule sheet retargeted to another
// rule shows that rule's first condition; and the nested sheets of "Only if Followed By...": a new
// rule stored once with two conditions and its first sheet turned into a closing one, the ordinal
// frames and the sixth condition's disabled button, an empty search term on a nested sheet, the
// required fields checked before anything opens, and the designer closed with three nested sheets
// open, each window enabled again, the view's pointer cleared and nothing left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designers/designer_ids.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;

namespace {

// Two levels; the first has two rules of different types and node lists and a rule without a
// pattern (it has no line), the second none.
constexpr char kLevels[] =
    "[Level]\r\nChapter\r\n"
    "[Rule]\r\nCH\\1\r\n\r\n\r\n\r\n[Pattern]\r\nHeading 1\r\n(*)\r\n[EndPattern]\r\n"
    "[Pattern]\r\n\r\nsecond\r\n[EndPattern]\r\n"
    "[NodeInclusion]\r\nIntro\r\n[EndNode]\r\n[Jump]\r\n[Isolated]\r\n[EndRule]\r\n"
    "[Rule]\r\nEMPTY\r\n\r\n\r\n\r\n[Popup]\r\n[EndRule]\r\n"
    "[Rule]\r\nSE\\1\r\n\r\n\r\n\r\n[Pattern]\r\nHeading 2\r\n(*)\r\n[EndPattern]\r\n"
    "[NodeExclusion]\r\nIndex\r\n[EndNode]\r\n[Floating]\r\n[View]\r\n[EndRule]\r\n"
    "[EndLevel]\r\n"
    "[Level]\r\nEmpty\r\n[EndLevel]\r\n";

enum RulePage { kIds, kContexts, kFormat, kFont, kVariables };

struct RuleState {
    WORD kind, isolated, view;
    std::vector<std::string> inclusions, exclusions;
};

RuleState StateOf(StructureRule* rule) {
    RuleState s{};
    GetRuleFields(rule, &s.kind, nullptr, nullptr, nullptr, nullptr, &s.isolated, &s.view);
    for (int i = 0; i < CountRuleNodeInclusions(rule); ++i)
        s.inclusions.push_back(GetRuleNodeInclusion(rule, i));
    for (int i = 0; i < CountRuleNodeExclusions(rule); ++i)
        s.exclusions.push_back(GetRuleNodeExclusion(rule, i));
    return s;
}

using StructureSheetTest = DesignerTest;

TEST_F(StructureSheetTest, ALevelSheetShowsItsFirstRuleAndGivesItToEveryRule) {
    StartWithProject();
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    ASSERT_NE(designer, nullptr);
    ASSERT_EQ(::SendDlgItemMessage(designer->m_hWnd, IDC_SD_LIST, LB_GETCOUNT, 0, 0), 4)
        << "two levels and the two rules with a pattern";
    CStructurePropertySheet* sheet = OpenStructureSheet(0);
    ASSERT_NE(dynamic_cast<CStructureLevelProperties*>(sheet), nullptr);
    const HWND general = sheet->GetPage(0)->m_hWnd;
    EXPECT_EQ(Text(general, IDC_LEVEL_NAME), "Chapter");
    EXPECT_EQ(::IsDlgButtonChecked(general, IDC_HOTWORD_JUMP), 1u);
    EXPECT_EQ(::IsDlgButtonChecked(general, IDC_NODE_ISOLATED), 1u);
    const HWND nodes = ShowPage(sheet, 1);
    EXPECT_EQ(Text(nodes, IDC_NODE_INCLUSIONS), "Intro");
    EXPECT_EQ(Text(nodes, IDC_NODE_EXCLUSIONS), "");

    ScriptedUser::Click(general, IDC_HOTWORD_FLOATING);
    ScriptedUser::Click(general, IDC_NODE_VIEW);
    ScriptedUser::TypeInto(nodes, IDC_NODE_EXCLUSIONS, "Back;Index");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    EXPECT_EQ(StructureSheet(), nullptr);
    StructureLevel* level = GetLevel(designer->GetLevels(), 0);
    ASSERT_EQ(CountRules(level), 3);
    for (int r = 0; r < 3; ++r) {
        const RuleState s = StateOf(GetRule(level, r));
        EXPECT_EQ(s.kind, kLinkFloating) << r;
        EXPECT_EQ(s.isolated, 0) << r;
        EXPECT_EQ(s.view, 1) << r;
        EXPECT_EQ(s.inclusions, (std::vector<std::string>{"Intro"})) << r;
        EXPECT_EQ(s.exclusions, (std::vector<std::string>{"Back", "Index"})) << r;
    }
    LPCSTR nodeId = nullptr;
    GetRuleFields(GetRule(level, 2), nullptr, &nodeId, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(nodeId, "SE\\1") << "the templates stay";
    EXPECT_TRUE(designer->IsRulesChanged());

    // A level without rules: only its name; Flip and Normal shown.
    sheet = OpenStructureSheet(3);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(::IsDlgButtonChecked(sheet->GetPage(0)->m_hWnd, IDC_HOTWORD_FLIP), 1u);
    EXPECT_EQ(::IsDlgButtonChecked(sheet->GetPage(0)->m_hWnd, IDC_NODE_NORMAL), 1u);
    ScriptedUser::TypeInto(sheet->GetPage(0)->m_hWnd, IDC_LEVEL_NAME, "Renamed");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    EXPECT_STREQ(GetLevelName(GetLevel(designer->GetLevels(), 1)), "Renamed");
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_SD_LIST, 3), "2: Renamed");

    // An empty name keeps the window.
    sheet = OpenStructureSheet(3);
    ScriptedUser::TypeInto(sheet->GetPage(0)->m_hWnd, IDC_LEVEL_NAME, "");
    sandbox_.User().ExpectBox("Please enter a level name.", IDOK);
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    EXPECT_EQ(StructureSheet(), sheet);
}

TEST_F(StructureSheetTest, TheRuleSheetRetargetedShowsTheFirstConditionAndOtherKindsAreAsked) {
    StartWithProject();
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    CStructurePropertySheet* sheet = OpenStructureSheet(1);
    auto* rule = dynamic_cast<CStructureProperties*>(sheet);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(Text(rule->GetHeader()->m_hWnd, IDC_SEARCH_TERM), "(*)");
    EXPECT_EQ(Text(rule->GetHeader()->m_hWnd, IDC_CONDITION_STYLE), "Heading 1");
    EXPECT_EQ(Text(rule->GetPage(kIds)->m_hWnd, IDC_NODE_ID), "CH\\1");
    SelectLine(designer, 2);
    EXPECT_EQ(StructureSheet(), sheet) << "retargeted, not replaced";
    EXPECT_EQ(Text(rule->GetHeader()->m_hWnd, IDC_CONDITION_STYLE), "Heading 2");
    EXPECT_EQ(Text(rule->GetPage(kIds)->m_hWnd, IDC_NODE_ID), "SE\\1");

    // A level line with the rule sheet open and changed: the rule sheet is asked first; Cancel
    // keeps it and the selection.
    ScriptedUser::TypeInto(rule->GetHeader()->m_hWnd, IDC_SEARCH_TERM, "changed");
    sandbox_.User().ExpectBox("Save changes to this structure rule?", IDCANCEL);
    SelectLine(designer, 0);
    EXPECT_EQ(StructureSheet(), sheet);
    EXPECT_EQ(::SendDlgItemMessage(designer->m_hWnd, IDC_SD_LIST, LB_GETCURSEL, 0, 0), 2);
    sandbox_.User().ExpectBox("Save changes to this structure rule?", IDNO);
    SelectLine(designer, 0);
    EXPECT_NE(dynamic_cast<CStructureLevelProperties*>(StructureSheet()), nullptr);
}

TEST_F(StructureSheetTest, FollowedByStoresTheRuleOnceWithBothConditions) {
    StartWithProject();
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    SelectLine(designer, 3);
    Command(designer, ID_SD_NEW_RULE);
    auto* first = dynamic_cast<CStructureProperties*>(StructureSheet());
    ASSERT_NE(first, nullptr);
    const HWND header = first->GetHeader()->m_hWnd;

    // The required fields first: nothing opens while the node ID is empty.
    ScriptedUser::TypeInto(header, IDC_SEARCH_TERM, "Step (#)");
    sandbox_.User().ExpectBox("Please enter some text in the node ID field.", IDOK);
    ScriptedUser::Click(header, IDC_FOLLOWED_BY);
    qvtest::RunUntilIdle();
    EXPECT_EQ(first->GetNestedSheet(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(designer->m_hWnd));

    ScriptedUser::TypeInto(first->GetPage(kIds)->m_hWnd, IDC_NODE_ID, "STEP\\1");
    ScriptedUser::Click(header, IDC_FOLLOWED_BY);
    qvtest::RunUntilIdle();
    CStructureProperties* nested = first->GetNestedSheet();
    ASSERT_NE(nested, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(designer->m_hWnd));
    EXPECT_FALSE(::IsWindowEnabled(first->m_hWnd));
    EXPECT_EQ(nested->GetPageCount(), 4) << "no IDs and Names page";
    EXPECT_EQ(Text(nested->GetHeader()->m_hWnd, IDC_CONDITION_FRAME),
              "Only when the 2nd paragraph");

    // An empty search term on the nested sheet: the message, nothing stored, still disabled.
    sandbox_.User().ExpectBox("Please enter a search term.", IDOK);
    ScriptedUser::Click(nested->m_hWnd, IDOK);
    EXPECT_EQ(first->GetNestedSheet(), nested);
    EXPECT_EQ(CountRules(GetLevel(designer->GetLevels(), 1)), 0);
    EXPECT_FALSE(::IsWindowEnabled(first->m_hWnd));

    ScriptedUser::TypeInto(nested->GetHeader()->m_hWnd, IDC_SEARCH_TERM, "then");
    ScriptedUser::Click(nested->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    EXPECT_EQ(first->GetNestedSheet(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(first->m_hWnd));
    EXPECT_TRUE(::IsWindowEnabled(designer->m_hWnd));
    StructureLevel* level = GetLevel(designer->GetLevels(), 1);
    ASSERT_EQ(CountRules(level), 1) << "inserted once";
    StructureRule* rule = GetRule(level, 0);
    ASSERT_EQ(CountPatterns(rule), 2);
    LPCSTR text = nullptr;
    GetPatternFields(GetPattern(rule, 0), &text, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(text, "Step (#)");
    GetPatternFields(GetPattern(rule, 1), &text, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(text, "then");
    LPCSTR nodeId = nullptr;
    GetRuleFields(rule, nullptr, &nodeId, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(nodeId, "STEP\\1");
    // The first sheet's rule is stored: its Cancel is off and its OK closes.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(first->m_hWnd, IDCANCEL)));
    EXPECT_EQ(Text(first->m_hWnd, IDOK), "Close");
    ScriptedUser::Click(first->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    EXPECT_EQ(StructureSheet(), nullptr);
    EXPECT_EQ(CountRules(level), 1);
}

TEST_F(StructureSheetTest, TheSixthConditionIsTheLastAndClosingTheDesignerTakesEverySheet) {
    StartWithProject();
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    CStructurePropertySheet* top = OpenStructureSheet(1);
    auto* sheet = dynamic_cast<CStructureProperties*>(top);
    ASSERT_NE(sheet, nullptr);
    const char* frames[] = {"Only when the 2nd paragraph", "Only when the 3rd paragraph",
                            "Only when the 4th paragraph", "Only when the 5th paragraph",
                            "Only when the 6th paragraph"};
    std::vector<CStructureProperties*> chain{sheet};
    for (const char* frame : frames) {
        ScriptedUser::Click(chain.back()->GetHeader()->m_hWnd, IDC_FOLLOWED_BY);
        qvtest::RunUntilIdle();
        CStructureProperties* next = chain.back()->GetNestedSheet();
        ASSERT_NE(next, nullptr) << frame;
        EXPECT_EQ(Text(next->GetHeader()->m_hWnd, IDC_CONDITION_FRAME), frame);
        chain.push_back(next);
        // The existing second condition shows on the second sheet.
        if (chain.size() == 2) {
            EXPECT_EQ(Text(next->GetHeader()->m_hWnd, IDC_SEARCH_TERM), "second");
        } else {
            ScriptedUser::TypeInto(next->GetHeader()->m_hWnd, IDC_SEARCH_TERM, frame);
        }
        if (chain.size() == 4) break;  // three nested sheets
    }
    // Three nested sheets open: the designer closes, asking nothing (nothing was stored), and
    // takes them all, newest first.
    std::vector<HWND> windows;
    for (CStructureProperties* s : chain) windows.push_back(s->m_hWnd);
    Command(designer, ID_SD_EXIT);
    EXPECT_EQ(StructureDesigner(), nullptr);
    EXPECT_EQ(StructureSheet(), nullptr);
    for (HWND w : windows) EXPECT_FALSE(::IsWindow(w));
    EXPECT_TRUE(::IsWindowEnabled(Frame()->m_hWnd));

    // The sixth condition: Followed By disabled there.
    designer = OpenStructureDesigner();
    ASSERT_NE(designer, nullptr);
    sheet = dynamic_cast<CStructureProperties*>(OpenStructureSheet(1));
    ASSERT_NE(sheet, nullptr);
    CStructureProperties* last = sheet;
    for (int n = 1; n <= 5; ++n) {
        ScriptedUser::Click(last->GetHeader()->m_hWnd, IDC_FOLLOWED_BY);
        qvtest::RunUntilIdle();
        last = last->GetNestedSheet();
        ASSERT_NE(last, nullptr);
        ScriptedUser::TypeInto(last->GetHeader()->m_hWnd, IDC_SEARCH_TERM, "x");
    }
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(last->GetHeader()->m_hWnd, IDC_FOLLOWED_BY)));
    // Cancelled one by one, each enables the one before it.
    while (last != sheet) {
        CStructureProperties* opener = sheet;
        while (opener->GetNestedSheet() != last) opener = opener->GetNestedSheet();
        ScriptedUser::Click(last->m_hWnd, IDCANCEL);
        qvtest::RunUntilIdle();
        EXPECT_TRUE(::IsWindowEnabled(opener->m_hWnd));
        EXPECT_EQ(::IsWindowEnabled(designer->m_hWnd) != 0, opener == sheet);
        last = opener;
    }
}

TEST_F(StructureSheetTest, YesWithARequiredFieldEmptiedKeepsEitherSheetAndItsSelection) {
    struct Case {
        int line, other;  // the sheet's line, and the line selected next
        int control;      // emptied on the header (-1: the level sheet's name)
        const char* question;
        const char* problem;
    } cases[] = {
        {0, 3, -1, "Save changes to this structure level?", "Please enter a level name."},
        {1, 2, IDC_SEARCH_TERM, "Save changes to this structure rule?",
         "Please enter a search term."},
    };
    StartWithProject();
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    ASSERT_NE(designer, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        CStructurePropertySheet* sheet = OpenStructureSheet(c.line);
        ASSERT_NE(sheet, nullptr);
        if (c.control < 0)
            ScriptedUser::TypeInto(ShowPage(sheet, 0), IDC_LEVEL_NAME, "");
        else
            ScriptedUser::TypeInto(dynamic_cast<CStructureProperties*>(sheet)->GetHeader()->m_hWnd,
                                   c.control, "");
        sandbox_.User().ExpectBox(c.question, IDYES).ExpectBox(c.problem, IDOK);
        SelectLine(designer, c.other);
        EXPECT_EQ(StructureSheet(), sheet);
        EXPECT_EQ(::SendDlgItemMessage(designer->m_hWnd, IDC_SD_LIST, LB_GETCURSEL, 0, 0), c.line);
        EXPECT_FALSE(designer->IsModified());
        // Closing the designer asks the sheet again; the same answer keeps the designer too.
        sandbox_.User().ExpectBox(c.question, IDYES).ExpectBox(c.problem, IDOK);
        EXPECT_EQ(designer->Close(), 2);
        EXPECT_EQ(StructureDesigner(), designer);
        ScriptedUser::Click(sheet->m_hWnd, IDCANCEL);
        qvtest::RunUntilIdle();
        ASSERT_EQ(StructureSheet(), nullptr);
    }
}

}  // namespace
