// The hyperlink rule sheet's mechanics through the scripted user: what enables Apply (a header
// edit, one Font box) and what does not ("Any" and "These attributes only"); empty fields keep
// the window with the message and Cancel drops everything; a page never shown keeps its values,
// so that a saved file differs from the read one only in the changed line; a retarget cancelled
// answers 2 and brings the designer's selection back, and Yes whose store fails keeps the sheet
// with the author's edits; every Format and Font box alone gives its bit; point sizes typed as
// 10, 12, 14 are stored reversed; and a ListSeparator of "," shows and splits every list field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/qv_doc.h"
#include "designers/designer_ids.h"
#include "engine/hotword_rules.h"
#include "platform/core/codepage.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;

namespace {

// Neither rule carries a flag, alignment or list, so a nonzero flag read back later can only come
// from what a test did on the sheet. Index 0 is "first" and index 1 is "second".
constexpr char kTwoRules[] =
    "[Definition]\r\nfirst\r\nFIRST\r\n[EndDefinition]\r\n"
    "[Definition]\r\nsecond\r\nSECOND\r\n[EndDefinition]\r\n";

// Asks the button's window rather than any state of the sheet, so it sees what the user would see.
// The comparison turns the BOOL into a bool that can be compared with the expected value in a
// table.
bool ApplyEnabled(CPropertySheet* sheet) {
    return ::IsWindowEnabled(::GetDlgItem(sheet->m_hWnd, ID_SHEET_APPLY)) != 0;
}

// The values are the page indexes that ShowPage takes, so their order has to stay that of the
// sheet's tabs; kContexts and kNodes hold their places although no test here shows them.
enum Page { kGeneral, kContexts, kNodes, kStyles, kFormat, kFont, kVariables };

class SheetTest : public DesignerTest {
protected:
    // Null until a test opens a designer. FieldsOf uses it unchecked, so it has to be set first.
    CHyperLinkDesigner* designer_ = nullptr;
    // Returns void because the ASSERT macros leave the function they stand in with a plain return.
    void OpenTwoRules() {
        StartWithProject();
        designer_ = OpenHyperLinkFile("links.qvh", kTwoRules);
        ASSERT_NE(designer_, nullptr);
        ASSERT_EQ(CountHotwordDefinitions(designer_->GetDefinitions()), 2);
    }
    // The fields of definition n of the designer's list.
    struct Fields {
        // Copies of the texts, so that == compares characters and the values outlive later changes
        // to the definition.
        std::string search, id;
        WORD align = 0, notAlign = 0, required = 0, forbidden = 0;
        WORD matchWhole = 0, markWhole = 0, matchCase = 0;
        LONG proximity = 0;
    };
    // Reads the designer's list and not the sheet's controls, so it shows just what has been
    // stored; an edit still pending on the sheet does not appear. A null text becomes "", since a
    // std::string must not be built from a null pointer.
    Fields FieldsOf(int n) {
        Fields f;
        LPCSTR search = nullptr;
        LPCSTR id = nullptr;
        GetHotwordDefinitionFields(GetHotwordDefinition(designer_->GetDefinitions(), n), &search,
                                   &id, &f.align, &f.notAlign, &f.proximity, &f.required,
                                   &f.forbidden, &f.matchWhole, &f.markWhole, &f.matchCase);
        f.search = search ? search : "";
        f.id = id ? id : "";
        return f;
    }
};

TEST_F(SheetTest, ApplyFollowsTheChangesThatCountAndStoringDisablesItAgain) {
    OpenTwoRules();
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture; whatever they need
        // has to be reached through the sheet.
        void (*act)(CHyperLinkProperties*);
        bool enables;
    } cases[] = {
        {"a header edit",
         [](CHyperLinkProperties* s) {
             ScriptedUser::TypeInto(s->GetHeader()->m_hWnd, IDC_SEARCH_TERM, "other");
         },
         true},
        {"one Font box",
         [](CHyperLinkProperties* s) { ScriptedUser::Click(ShowPage(s, kFont), 389); }, true},
        {"These attributes only, then Any",
         [](CHyperLinkProperties* s) {
             const HWND page = ShowPage(s, kFont);
             ScriptedUser::Click(page, IDC_FONT_ONLY);
             ScriptedUser::Click(page, IDC_FONT_ANY);
         },
         false},
        {"These alignments only",
         [](CHyperLinkProperties* s) { ScriptedUser::Click(ShowPage(s, kFormat), IDC_ALIGN_ONLY); },
         false},
    };
    for (const auto& c : cases) {
        // Each case opens its own sheet on rule 0, so Apply starts disabled even after an earlier
        // case has stored something: the second case already finds "other" as the search term.
        CHyperLinkProperties* sheet = OpenHyperlinkSheet(0);
        ASSERT_NE(sheet, nullptr) << c.what;
        EXPECT_FALSE(ApplyEnabled(sheet)) << c.what;
        c.act(sheet);
        EXPECT_EQ(ApplyEnabled(sheet), c.enables) << c.what;
        if (c.enables) {
            // Apply stores but leaves the window open, which is why the button can be looked at
            // again and Cancel is still needed below.
            ScriptedUser::Click(sheet->m_hWnd, ID_SHEET_APPLY);
            qvtest::RunUntilIdle();
            EXPECT_FALSE(ApplyEnabled(sheet)) << c.what;
            EXPECT_TRUE(designer_->IsModified()) << c.what;
        }
        ScriptedUser::Click(sheet->m_hWnd, IDCANCEL);
        qvtest::RunUntilIdle();
        // A sheet left over would carry its changes into the next case, so the test stops here
        // instead of going on.
        ASSERT_EQ(HyperlinkSheet(), nullptr);
    }
}

TEST_F(SheetTest, EmptyFieldsKeepTheWindowAndCancelDropsEverything) {
    StartWithProject();
    designer_ = OpenHyperLinkDesigner();
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(-1);
    ASSERT_NE(sheet, nullptr);
    const HWND header = sheet->GetHeader()->m_hWnd;
    ScriptedUser::TypeInto(header, IDC_SEARCH_TERM, "term");
    // OK and Apply go through the same check. The hotword ID is still empty in both rounds, and
    // the definition list stays null because the sheet was opened with -1, for a new rule, in a
    // designer without any.
    for (int button : {IDOK, ID_SHEET_APPLY}) {
        sandbox_.User().ExpectBox(
            "Please enter a search term and some hotword ID text before continuing.", IDOK);
        ScriptedUser::Click(sheet->m_hWnd, button);
        qvtest::RunUntilIdle();
        ASSERT_EQ(HyperlinkSheet(), sheet) << button;
        EXPECT_EQ(designer_->GetDefinitions(), nullptr) << "nothing is written";
    }
    // 0xF0 keeps the icon bits of the message box type and drops the button bits below them, so
    // the comparison holds whichever buttons the box has.
    EXPECT_EQ(sandbox_.User().Asked().back().type & 0xF0, static_cast<UINT>(MB_ICONINFORMATION));
    // With both required fields filled the rule could now be stored, so the null list after Cancel
    // is due to Cancel and not to the check above.
    ScriptedUser::TypeInto(header, IDC_HEADER_HOTWORD_ID, "ID");
    ScriptedUser::Click(sheet->m_hWnd, IDCANCEL);
    qvtest::RunUntilIdle();
    EXPECT_EQ(HyperlinkSheet(), nullptr);
    EXPECT_EQ(designer_->GetDefinitions(), nullptr);
    EXPECT_FALSE(designer_->IsModified());
}

TEST_F(SheetTest, APageNeverShownKeepsItsValuesSoTheFileChangesInOneLine) {
    StartWithProject();
    const std::string original = Fixture("every_field.qvh");
    const std::string path = AddRuleFile("every.qvh", original);
    designer_ = OpenHyperLinkDesigner();
    ASSERT_EQ(designer_->GetPath(), AnsiLowerString(path));
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(0);
    ASSERT_NE(sheet, nullptr);
    // The hotword ID sits on the header, so this edit shows no page, and the values of all pages
    // have to reach the file from the rule as it was read.
    ScriptedUser::TypeInto(sheet->GetHeader()->m_hWnd, IDC_HEADER_HOTWORD_ID, "CHANGED_\\1");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    // Queued before the command, because the question comes up while the save is still running.
    sandbox_.User().ExpectBox("Do you want to apply hyperlink rules when scanning?", IDNO);
    Command(designer_, ID_HD_SAVE);
    const std::string saved = Read(path);
    std::string expected = original;
    const std::string before = "\r\nSEE_{Topic}_\\1\r\n";
    // Has to hold before the replace below, which would throw on npos. The line breaks on both
    // sides make the match a whole line.
    ASSERT_NE(expected.find(before), std::string::npos);
    expected.replace(expected.find(before), before.size(), "\r\nCHANGED_\\1\r\n");
    EXPECT_EQ(saved, expected);
}

TEST_F(SheetTest, ARetargetCancelledOrRefusedKeepsTheSheetAndBringsTheSelectionBack) {
    OpenTwoRules();
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(0);
    ASSERT_NE(sheet, nullptr);
    const HWND header = sheet->GetHeader()->m_hWnd;
    ScriptedUser::TypeInto(header, IDC_SEARCH_TERM, "edited");
    const HWND list = ::GetDlgItem(designer_->m_hWnd, IDC_HD_RULE_LIST);

    sandbox_.User().ExpectBox("Save changes to this hotword rule?", IDCANCEL);
    ScriptedUser::SelectListItem(designer_->m_hWnd, IDC_HD_RULE_LIST,
                                 ListText(designer_->m_hWnd, IDC_HD_RULE_LIST, 1));
    qvtest::RunUntilIdle();
    EXPECT_EQ(::SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(sheet->GetIndex(), 0);
    EXPECT_EQ(Text(header, IDC_SEARCH_TERM), "edited");

    // Yes, but the rule cannot be stored: the message, and the sheet stays as the author left it.
    ScriptedUser::TypeInto(header, IDC_HEADER_HOTWORD_ID, "");
    // Two boxes in the order they appear: Yes to the question makes the sheet try to store, and
    // the emptied ID then brings up the message.
    sandbox_.User().ExpectBox("Save changes to this hotword rule?", IDYES);
    sandbox_.User().ExpectBox("Please enter a search term and some hotword ID text", IDOK);
    ScriptedUser::SelectListItem(designer_->m_hWnd, IDC_HD_RULE_LIST,
                                 ListText(designer_->m_hWnd, IDC_HD_RULE_LIST, 1));
    qvtest::RunUntilIdle();
    EXPECT_EQ(::SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(HyperlinkSheet(), sheet);
    EXPECT_EQ(sheet->GetIndex(), 0);
    EXPECT_EQ(Text(header, IDC_SEARCH_TERM), "edited");
    EXPECT_EQ(FieldsOf(0).search, "first") << "nothing was stored";

    // No: the sheet follows the selection to the other rule.
    sandbox_.User().ExpectBox("Save changes to this hotword rule?", IDNO);
    ScriptedUser::SelectListItem(designer_->m_hWnd, IDC_HD_RULE_LIST,
                                 ListText(designer_->m_hWnd, IDC_HD_RULE_LIST, 1));
    qvtest::RunUntilIdle();
    EXPECT_EQ(sheet->GetIndex(), 1);
    EXPECT_EQ(Text(header, IDC_SEARCH_TERM), "second");
}

TEST_F(SheetTest, EveryFormatAndFontBoxAloneGivesItsBit) {
    OpenTwoRules();
    // One round of the loop: the box to click and the four values the rule must then hold. The
    // three or more that stay 0 catch a bit landing in the wrong field.
    struct Box {
        Page page;
        int id;
        bool required;  // behind "... only"
        WORD align, notAlign, requiredFlags, forbiddenFlags;
    };
    std::vector<Box> boxes = {
        {kFormat, IDC_REQ_LEFT, true, 0x02, 0, 0, 0},
        {kFormat, IDC_REQ_RIGHT, true, 0x04, 0, 0, 0},
        {kFormat, IDC_REQ_CENTRE, true, 0x10, 0, 0, 0},
        {kFormat, IDC_REQ_JUSTIFY, true, 0x08, 0, 0, 0},
        {kFormat, IDC_EXC_LEFT, false, 0, 0x02, 0, 0},
        {kFormat, IDC_EXC_RIGHT, false, 0, 0x04, 0, 0},
        {kFormat, IDC_EXC_CENTRE, false, 0, 0x10, 0, 0},
        {kFormat, IDC_EXC_JUSTIFY, false, 0, 0x08, 0, 0},
    };
    // The control IDs do not follow the order of the bits (0x4 is 484 but 0x20 is 482), so each
    // pair is written out. Bit 0x1, for example, gives box 480 expecting required 0x1 and box 389
    // expecting forbidden 0x1.
    const struct {
        WORD bit;
        int required, forbidden;
    } fonts[] = {{0x1, 480, 389},   {0x2, 481, 392},   {0x4, 484, 391},   {0x8, 485, 394},
                 {0x20, 482, 390},  {0x40, 380, 393},  {0x80, 483, 396},  {0x100, 383, 395},
                 {0x200, 386, 398}, {0x400, 387, 399}, {0x800, 388, 400}, {0x1000, 385, 397}};
    for (const auto& f : fonts) {
        boxes.push_back({kFont, f.required, true, 0, 0, f.bit, 0});
        boxes.push_back({kFont, f.forbidden, false, 0, 0, 0, f.bit});
    }
    for (const Box& b : boxes) {
        CHyperLinkProperties* sheet = OpenHyperlinkSheet(1);
        ASSERT_NE(sheet, nullptr);
        const HWND page = ShowPage(sheet, b.page);
        // Required boxes are disabled while "Any" is chosen, so "... only" has to be clicked
        // before them.
        if (b.required) ScriptedUser::Click(page, b.page == kFont ? IDC_FONT_ONLY : IDC_ALIGN_ONLY);
        ScriptedUser::Click(page, b.id);
        ScriptedUser::Click(sheet->m_hWnd, IDOK);
        qvtest::RunUntilIdle();
        ASSERT_EQ(HyperlinkSheet(), nullptr) << b.id;
        const Fields f = FieldsOf(1);
        EXPECT_EQ(f.align, b.align) << b.id;
        EXPECT_EQ(f.notAlign, b.notAlign) << b.id;
        EXPECT_EQ(f.required, b.requiredFlags) << b.id;
        EXPECT_EQ(f.forbidden, b.forbiddenFlags) << b.id;
        // Clear it again for the next box.
        sheet = OpenHyperlinkSheet(1);
        // Every round works on the same rule and expects the other flags to be 0, so a box left
        // checked here would fail the next round.
        ScriptedUser::Click(ShowPage(sheet, b.page), b.id);
        ScriptedUser::Click(sheet->m_hWnd, IDOK);
        qvtest::RunUntilIdle();
    }
    // "Any" after "only" keeps the boxes' checks but stores no required flags.
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(1);
    HWND page = ShowPage(sheet, kFont);
    ScriptedUser::Click(page, IDC_FONT_ONLY);
    ScriptedUser::Click(page, 480);
    ScriptedUser::Click(page, IDC_FONT_ANY);
    EXPECT_EQ(::IsDlgButtonChecked(page, 480), 1u);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page, 480)));
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    // Box 480 stands for bit 0x1, so this would be 1 if the checks alone decided what is stored.
    EXPECT_EQ(FieldsOf(1).required, 0);
}

TEST_F(SheetTest, PointSizesAreStoredReversedAndShownSoAgain) {
    OpenTwoRules();
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(0);
    HWND page = ShowPage(sheet, kFormat);
    ScriptedUser::TypeInto(page, IDC_POINT_SIZES, "10;12;14;40000;-40000;x");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    HotwordDefinition* d = GetHotwordDefinition(designer_->GetDefinitions(), 0);
    std::vector<LONG> sizes;
    // Read by stored index into LONGs, so a wrapped value would show: 40000 cut to 16 bits would
    // be -25536, not 32767.
    for (LONG i = 0; i < CountDefinitionPointSizes(d); ++i)
        sizes.push_back(GetDefinitionPointSize(d, static_cast<int>(i), nullptr));
    // Out of the 16-bit range: limited, never wrapped; no number: 0.
    EXPECT_EQ(sizes, (std::vector<LONG>{0, -32768, 32767, 14, 12, 10}));
    sheet = OpenHyperlinkSheet(0);
    page = ShowPage(sheet, kFormat);
    EXPECT_EQ(Text(page, IDC_POINT_SIZES), "0;-32768;32767;14;12;10");
    // The separation is limited the same way.
    ScriptedUser::TypeInto(ShowPage(sheet, kGeneral), IDC_SEPARATION, "40000");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    EXPECT_EQ(FieldsOf(0).proximity, 32767);
}

TEST_F(SheetTest, ACommaListSeparatorShowsAndSplitsEveryListField) {
    StartWithProject();
    // Only the first of the two characters counts, so ",;" gives ",". It is written before the
    // designer and the sheet are opened.
    ASSERT_TRUE(QvDoc()->WriteProjectIniString("HyperLink Designer Settings", "ListSeparator", ",;",
                                               FALSE));
    designer_ = OpenHyperLinkFile("every.qvh", Fixture("every_field.qvh"));
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetListSeparator(), ',');
    const HWND styles = ShowPage(sheet, kStyles);
    EXPECT_EQ(Text(styles, IDC_STYLE_INCLUSIONS), "Heading 1,Heading 2,Heading 1");
    // With "," as the separator, ";" is an ordinary character and "^," does not split, so the text
    // gives two entries, "A;B" and "C^,D", the caret being stored with the second.
    ScriptedUser::TypeInto(styles, IDC_STYLE_INCLUSIONS, "A;B,C^,D");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    HotwordDefinition* d = GetHotwordDefinition(designer_->GetDefinitions(), 0);
    ASSERT_EQ(CountDefinitionStyleInclusions(d), 2);
    EXPECT_STREQ(GetDefinitionStyleInclusion(d, 0), "A;B");
    EXPECT_STREQ(GetDefinitionStyleInclusion(d, 1), "C^,D");
}

}  // namespace
