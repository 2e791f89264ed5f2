// The popup menus of the rule sheets, chosen through the scripted user: every item of the
// pattern element menu inserted into the search term in place of its selection (the text and
// the selection after, as a table); the expression items of a search term (escaped parentheses,
// an inner "(", an unclosed "(", ten expressions, numbering on from a count); the Variables
// submenu from the Variables page's text and, when the page was never shown, from the stored
// variables; the grayed submenus of a rule without either; and a substitution chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designers/designer_ids.h"
#include "designers/expression_popup.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;

namespace {

// The texts of a popup's items in order.
std::vector<std::string> Items(HMENU menu) {
    std::vector<std::string> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        items.emplace_back(text);
    }
    return items;
}

constexpr char kVariables[] =
    "[Definition]\r\nchapter (#)\r\nch\\1\r\n[Variable]\r\nBook\r\nGUIDE\r\n[EndVariable]\r\n"
    "[Variable]\r\nPart\r\n\\1\r\n[EndVariable]\r\n[EndDefinition]\r\n"
    "[Definition]\r\nplain\r\nPLAIN\r\n[EndDefinition]\r\n";

using PopupTest = DesignerTest;

TEST_F(PopupTest, EveryPatternElementReplacesTheSelectionAndSelectsItsPlaceholder) {
    StartWithProject();
    OpenHyperLinkDesigner();
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(-1);
    ASSERT_NE(sheet, nullptr);
    const HWND header = sheet->GetHeader()->m_hWnd;
    const HWND edit = ::GetDlgItem(header, IDC_SEARCH_TERM);
    // The element and the selection after it, relative to where the element starts.
    const struct {
        UINT id;
        const char* element;
        int from, to;
    } cases[] = {
        {32960, "^p", 2, 2},     {32961, "^b", 2, 2},    {32962, "^l", 2, 2},
        {32963, "^t", 2, 2},     {32964, "^w", 2, 2},    {32965, "^(", 2, 2},
        {32966, "^)", 2, 2},     {32967, "^[", 2, 2},    {32968, "^]", 2, 2},
        {32969, "^{", 2, 2},     {32970, "^}", 2, 2},    {32971, "^*", 2, 2},
        {32972, "^?", 2, 2},     {32973, "^^", 2, 2},    {32974, "^#", 2, 2},
        {32975, "^@", 2, 2},     {32976, "^<", 2, 2},    {32977, "^>", 2, 2},
        {32978, "^c1", 3, 3},    {32979, "^c0", 3, 3},   {32943, "?", 1, 1},
        {32944, "^z", 2, 2},     {32945, "^9", 2, 2},    {32946, "*", 1, 1},
        {32947, "#", 1, 1},      {32948, "<", 1, 1},     {32949, ">", 1, 1},
        {32950, "( )", 1, 2},    {32951, "[a-c]", 1, 4}, {32980, "[a-cg-p]", 1, 7},
        {32953, "[!a-c]", 2, 5}, {32954, "[ac]", 1, 3},  {32955, "[!ac]", 2, 4},
        {32956, "@", 1, 1},      {32957, "{n}", 1, 2},   {32958, "{n,}", 1, 3},
        {32959, "{n,m}", 1, 4},
    };
    for (const auto& c : cases) {
        ScriptedUser::TypeInto(header, IDC_SEARCH_TERM, "xyz");
        ::SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(1, 2));  // "y" goes
        sandbox_.User().ChooseMenuItem(c.id);
        ScriptedUser::Click(header, IDC_SEARCH_PATTERN_BUTTON);
        qvtest::RunUntilIdle();
        EXPECT_EQ(Text(header, IDC_SEARCH_TERM), std::string("x") + c.element + "z") << c.id;
        const DWORD selection = static_cast<DWORD>(::SendMessage(edit, EM_GETSEL, 0, 0));
        EXPECT_EQ(LOWORD(selection), 1 + c.from) << c.id;
        EXPECT_EQ(HIWORD(selection), 1 + c.to) << c.id;
        EXPECT_EQ(::GetFocus(), edit) << c.id;
    }
    // Typing into the header marks the General page, which enables Apply.
    EXPECT_TRUE(sheet->GetGeneralPage()->IsModified());
}

TEST(ExpressionItems, EachUnescapedParenthesisPairIsOneNumberedItem) {
    const struct {
        const char* text;
        WORD countBefore;
        std::vector<std::string> items;
    } cases[] = {
        {"chapter (#) of (*)", 0, {"#\t\\1", "*\t\\2"}},
        {"^(x^) (y)", 0, {"y\t\\1"}},
        {"(a^)b)",
         0,
         {"a^)b"
          "\t\\1"}},
        {"(a(b)c)", 0, {"a(b\t\\1"}},
        {"(a) (b", 0, {"a\t\\1"}},
        {"(b", 0, {}},
        {"none", 0, {}},
        {"(x)", 3, {"x\t\\4"}},
        {"(1)(2)(3)(4)(5)(6)(7)(8)(9)(10)",
         0,
         {"1\t\\1", "2\t\\2", "3\t\\3", "4\t\\4", "5\t\\5", "6\t\\6", "7\t\\7", "8\t\\8",
          "9\t\\9"}},
        {"(late)", 9, {}},
    };
    for (const auto& c : cases) {
        CMenu menu;
        const WORD count = AddExpressionItems(c.text, &menu, c.countBefore);
        EXPECT_EQ(count, c.countBefore + c.items.size()) << c.text;
        EXPECT_EQ(menu.m_hMenu != nullptr, !c.items.empty()) << "the first item makes the menu";
        if (!menu.m_hMenu) continue;
        EXPECT_EQ(Items(menu.m_hMenu), c.items) << c.text;
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(GetMenuItemID(menu.m_hMenu, static_cast<int>(i)),
                      ID_EXPRESSION_BASE + c.countBefore + i + 1);
    }
}

TEST_F(PopupTest, TheVariablesSubmenuFollowsThePageOrTheStoredVariables) {
    StartWithProject();
    OpenHyperLinkFile("links.qvh", kVariables);
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(0);
    ASSERT_NE(sheet, nullptr);
    const HWND header = sheet->GetHeader()->m_hWnd;
    CExpressionPopup* state = sheet->GetHeader();

    // The page never shown: the stored variables (the reader keeps them newest first), and a
    // variable chosen.
    sandbox_.User().ChooseMenuItem(ID_VARIABLE_BASE + 2);
    ScriptedUser::TypeInto(header, IDC_HEADER_HOTWORD_ID, "");
    ScriptedUser::Click(header, IDC_HOTWORD_SUBSTITUTIONS);
    qvtest::RunUntilIdle();
    EXPECT_EQ(Text(header, IDC_HEADER_HOTWORD_ID), "{Book}");
    HMENU variables = GetSubMenu(state->m_popupMenu.m_hMenu, 1);
    ASSERT_NE(variables, nullptr);
    EXPECT_EQ(Items(variables), (std::vector<std::string>{"Part", "Book"}));
    EXPECT_EQ(Items(GetSubMenu(state->m_popupMenu.m_hMenu, 0)),
              (std::vector<std::string>{"#\t\\1"}));

    // The page shown and edited, not stored: its text. The walk ends at the first item
    // without "=".
    const HWND page = ShowPage(sheet, 6);
    ScriptedUser::TypeInto(page, IDC_VARIABLES, "x=\\1;y^=z=2;broken;w=3");
    sandbox_.User().ChooseMenuItem(ID_EXPRESSION_BASE + 1);
    ScriptedUser::Click(header, IDC_HOTWORD_SUBSTITUTIONS);
    qvtest::RunUntilIdle();
    EXPECT_EQ(Items(GetSubMenu(state->m_popupMenu.m_hMenu, 1)),
              (std::vector<std::string>{"x", "y^=z"}));
    EXPECT_EQ(Text(header, IDC_HEADER_HOTWORD_ID), "{Book}\\1");

    // Fifty variables: the ids leave room for 49.
    std::string many;
    for (int i = 1; i <= 50; ++i) many += (i > 1 ? ";v" : "v") + std::to_string(i) + "=x";
    ScriptedUser::TypeInto(page, IDC_VARIABLES, many);
    sandbox_.User().DismissMenu();
    ScriptedUser::Click(header, IDC_HOTWORD_SUBSTITUTIONS);
    qvtest::RunUntilIdle();
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(state->m_popupMenu.m_hMenu, 1)), 49);
}

TEST_F(PopupTest, ARuleWithoutExpressionsOrVariablesShowsBothGrayed) {
    StartWithProject();
    OpenHyperLinkFile("links.qvh", kVariables);
    CHyperLinkProperties* sheet = OpenHyperlinkSheet(1);
    ASSERT_NE(sheet, nullptr);
    sandbox_.User().DismissMenu();
    ScriptedUser::Click(sheet->GetHeader()->m_hWnd, IDC_HOTWORD_SUBSTITUTIONS);
    qvtest::RunUntilIdle();
    const HMENU menu = sheet->GetHeader()->m_popupMenu.m_hMenu;
    ASSERT_EQ(Items(menu), (std::vector<std::string>{"Expressions", "Variables"}));
    for (UINT position : {0u, 1u}) {
        EXPECT_EQ(GetSubMenu(menu, static_cast<int>(position)), nullptr);
        EXPECT_TRUE(GetMenuState(menu, position, MF_BYPOSITION) & MF_GRAYED);
    }
}

}  // namespace
