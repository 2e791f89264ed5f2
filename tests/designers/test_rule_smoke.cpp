/*
 * Takes one new rule through the hyperlink designer: the New Rule command opens the sheet, the
 * header receives a search term and an ID, and OK closes the sheet, leaving the designer with a
 * definition list and marked as modified.
 */
#include <gtest/gtest.h>

#include "designers/designer_ids.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;

namespace {

TEST_F(DesignerTest, Smoke) {
    StartWithProject();
    CHyperLinkDesigner* designer = OpenHyperLinkDesigner();
    ASSERT_NE(designer, nullptr);
    Command(designer, ID_HD_NEW_RULE);
    CHyperLinkProperties* sheet = HyperlinkSheet();
    ASSERT_NE(sheet, nullptr);
    HWND header = sheet->GetHeader()->m_hWnd;
    ScriptedUser::TypeInto(header, IDC_SEARCH_TERM, "chapter (#)");
    ScriptedUser::TypeInto(header, IDC_HEADER_HOTWORD_ID, "ch\\1");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    EXPECT_EQ(HyperlinkSheet(), nullptr);
    ASSERT_NE(designer->GetDefinitions(), nullptr);
    EXPECT_TRUE(designer->IsModified());
}

}  // namespace
