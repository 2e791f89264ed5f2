// The two designers end to end through the scripted user: a hyperlink rule made on every page of
// its sheet and a structure rule file of two levels made with a Move Up and a nested second
// condition, each saved with Save As into the project (its question answered Yes); the files
// equal fixtures byte for byte (CR LF), read back into the edited model, and mark the corpus
// documents through applyrules as tables written from the documents' text say. Also: opening
// with one and with two project rule files, an unreadable one, and the file menus rebuilt after
// Project Files adds rule files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/project_files_dlg.h"
#include "app/qv_ids.h"
#include "designers/designer_ids.h"
#include "engine/context/rule_context.h"
#include "engine/hotword_rules.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "engine/structure_rules.h"
#include "platform/commdlg/dlgs.h"
#include "platform/core/codepage.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;

namespace {

enum HyperlinkPage { kGeneral, kContexts, kNodes, kStyles, kFormat, kFont, kVariables };

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

template <typename Owner>
std::vector<std::string> ListOf(const Owner* owner, int (*count)(const Owner*),
                                LPCSTR (*get)(const Owner*, int)) {
    std::vector<std::string> entries;
    for (int i = 0; i < count(owner); ++i) entries.emplace_back(get(owner, i));
    return entries;
}

// What the marked copy holds: the generated START markers in document order and the generated
// hotword tags, each as "id: text".
struct Marks {
    std::vector<std::string> nodes, hotwords;
};

Marks MarksIn(LPCSTR path) {
    Marks marks;
    RuleContext* context = CreateRuleContext();
    SourceDocument* document = OpenSourceDocument(context, path, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
    EXPECT_NE(document, nullptr) << GetRuleErrorText(context, nullptr, 0);
    Paragraph* paragraph = nullptr;
    while (document && ReadParagraph(document, &paragraph) && paragraph) {
        for (auto it = paragraph->markers.rbegin(); it != paragraph->markers.rend(); ++it)
            if (it->generated && !it->end && !it->view) marks.nodes.push_back(it->name);
        for (const Hotword& h : paragraph->hotwords)
            if (h.generated)
                marks.hotwords.push_back(h.id + ": " + paragraph->text.substr(h.start, h.length));
        ReleaseParagraph(document, paragraph);
    }
    if (document) CloseSourceDocument(document, FALSE);
    DestroyRuleContext(context);
    return marks;
}

class DesignerFileTest : public DesignerTest {
protected:
    // applyrules with one rule file on a document of the project, into C:\GUIDE\MARKED.RTF.
    Marks Apply(const char* option, const std::string& rules, const std::string& document) {
        const std::string marked = "C:\\GUIDE\\MARKED.RTF";
        const std::string command = std::string(QV_APPLYRULES) + " " + option + " '" +
                                    sandbox_.Drives().Host(rules.c_str()) + "' '" +
                                    sandbox_.Drives().Host(document.c_str()) + "' '" +
                                    sandbox_.Drives().Host(marked.c_str()) + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return MarksIn(marked.c_str());
    }
};

TEST_F(DesignerFileTest, AHyperlinkRuleMadeOnEveryPageIsSavedIntoTheProject) {
    StartWithProject();
    const std::string document = AddDocument("lo-markers-author.rtf");
    CHyperLinkDesigner* designer = OpenHyperLinkDesigner();
    ASSERT_NE(designer, nullptr);
    char title[128] = {};
    ::GetWindowText(designer->m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "HyperLink Designer - [Untitled]");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(designer->m_hWnd, IDC_APPLY_TO)))
        << "an untitled file cannot be assigned";

    CHyperLinkProperties* sheet = OpenHyperlinkSheet(-1);
    ASSERT_NE(sheet, nullptr);
    const HWND header = sheet->GetHeader()->m_hWnd;
    ScriptedUser::TypeInto(header, IDC_SEARCH_TERM, "(harbour)");
    ScriptedUser::TypeInto(header, IDC_HEADER_HOTWORD_ID, "HW_\\1");
    HWND page = ShowPage(sheet, kGeneral);
    ScriptedUser::Click(page, IDC_MATCH_WHOLE);
    ScriptedUser::TypeInto(page, IDC_SEPARATION, "0");
    ScriptedUser::TypeInto(page, IDC_NEAR_EXCLUSIONS, "lighthouse;beacon^;s");
    page = ShowPage(sheet, kContexts);
    ScriptedUser::TypeInto(page, IDC_EXCLUSION_CONTEXTS, "harbour town");
    page = ShowPage(sheet, kNodes);
    ScriptedUser::TypeInto(page, IDC_NODE_EXCLUSIONS, "Glossary;Old Town");
    page = ShowPage(sheet, kStyles);
    ScriptedUser::TypeInto(page, IDC_STYLE_EXCLUSIONS, "Heading 1");
    page = ShowPage(sheet, kFormat);
    ScriptedUser::Click(page, IDC_EXC_RIGHT);
    page = ShowPage(sheet, kFont);
    ScriptedUser::Click(page, 396);  // not struck through
    page = ShowPage(sheet, kVariables);
    ScriptedUser::TypeInto(page, IDC_VARIABLES, "Where=\\1;Book=GUIDE");
    ScriptedUser::Click(sheet->m_hWnd, IDOK);
    qvtest::RunUntilIdle();
    ASSERT_EQ(HyperlinkSheet(), nullptr);
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_HD_RULE_LIST, 0), "HW_\\1\t(harbour)");
    EXPECT_EQ(::SendDlgItemMessage(designer->m_hWnd, IDC_HD_RULE_LIST, LB_GETCURSEL, 0, 0), 0);

    const std::string path = "C:\\GUIDE\\links.qvh";
    sandbox_.User().PickFile(path);
    sandbox_.User().ExpectBox("c:\\guide\\links.qvh is not in the project, do you want to add it?",
                              IDYES);
    sandbox_.User().ExpectBox("Do you want to apply hyperlink rules when scanning?", IDYES);
    Command(designer, ID_HD_SAVE_AS);
    EXPECT_FALSE(designer->IsModified());
    ::GetWindowText(designer->m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "HyperLink Designer - [links.qvh]");
    EXPECT_EQ(Read(path), Fixture("harbour.qvh"));
    EXPECT_EQ(QvDoc()->FindCategoryFile(QvDoc()->FindFileCategory(".qvh", 1, 0), path.c_str()), 0);
    EXPECT_TRUE(services_.applyHyperLinks);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(designer->m_hWnd, IDC_APPLY_TO)));

    // Read back: the edited model (the reader keeps list entries newest first).
    RuleContext* context = CreateRuleContext();
    HotwordDefinition* read = nullptr;
    ASSERT_TRUE(ReadHotwordRules(context, path.c_str(), &read));
    HotwordDefinition* edited = designer->GetDefinitions();
    ASSERT_EQ(CountHotwordDefinitions(read), 1);
    WORD a[6], b[6];
    LONG pa = 0, pb = 0;
    LPCSTR sa = nullptr, sb = nullptr, ia = nullptr, ib = nullptr;
    GetHotwordDefinitionFields(read, &sa, &ia, &a[0], &a[1], &pa, &a[2], &a[3], &a[4], &a[5],
                               nullptr);
    GetHotwordDefinitionFields(edited, &sb, &ib, &b[0], &b[1], &pb, &b[2], &b[3], &b[4], &b[5],
                               nullptr);
    EXPECT_STREQ(sa, sb);
    EXPECT_STREQ(ia, ib);
    EXPECT_EQ(std::vector<WORD>(a, a + 6), std::vector<WORD>(b, b + 6));
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(
        Sorted(ListOf(read, CountDefinitionNearExclusionRules, GetDefinitionNearExclusionRule)),
        Sorted(ListOf(edited, CountDefinitionNearExclusionRules, GetDefinitionNearExclusionRule)));
    EXPECT_EQ(Sorted(ListOf(read, CountDefinitionNodeExclusions, GetDefinitionNodeExclusion)),
              (std::vector<std::string>{"Glossary", "Old Town"}));
    EXPECT_EQ(CountDefinitionVariables(read), 2);
    FreeHotwordRules(context, read);
    DestroyRuleContext(context);

    // Through applyrules: every "harbour" of the document, whole words, but not in a paragraph
    // with a near-exclusion term, not in the context "harbour town", not in the nodes Glossary
    // and Old Town and not in a Heading 1 paragraph.
    const Marks marks = Apply("--hyperlink", path, document);
    EXPECT_EQ(marks.hotwords,
              (std::vector<std::string>{"HW_harbour: harbour", "HW_harbour: harbour",
                                        "HW_harbour: harbour"}));
}

TEST_F(DesignerFileTest, AStructureRuleFileOfTwoLevelsIsSavedIntoTheProject) {
    StartWithProject();
    const std::string document = AddDocument("lo-styles-headings.rtf");
    CStructureDesigner* designer = OpenStructureDesigner();
    ASSERT_NE(designer, nullptr);

    // Two new levels, each put where the selection is (the first line), then the first one
    // made moved back up.
    for (const char* name : {"Chapter", "Section"}) {
        Command(designer, ID_SD_NEW_LEVEL);
        CStructurePropertySheet* sheet = StructureSheet();
        ASSERT_NE(dynamic_cast<CStructureLevelProperties*>(sheet), nullptr);
        ScriptedUser::TypeInto(sheet->GetPage(0)->m_hWnd, IDC_LEVEL_NAME, name);
        ScriptedUser::Click(sheet->m_hWnd, IDOK);
        qvtest::RunUntilIdle();
    }
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_SD_LIST, 0), "1: Section");
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_SD_LIST, 1), "2: Chapter");
    SelectLine(designer, 1);
    Command(designer, ID_SD_MOVE_UP);
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_SD_LIST, 0), "1: Chapter");
    EXPECT_EQ(::SendDlgItemMessage(designer->m_hWnd, IDC_SD_LIST, LB_GETCURSEL, 0, 0), 0);

    // A rule of each level; the Section rule with a nested second condition.
    struct RuleInput {
        int line;
        const char* style;
        const char* nodeId;
        const char* next;  // the second condition's pattern, or null
    } rules[] = {{0, "Heading 1", "\\1", nullptr}, {2, "Heading 2", "S \\1", "Slowly"}};
    for (const RuleInput& r : rules) {
        SelectLine(designer, r.line);
        Command(designer, ID_SD_NEW_RULE);
        auto* sheet = dynamic_cast<CStructureProperties*>(StructureSheet());
        ASSERT_NE(sheet, nullptr);
        const HWND header = sheet->GetHeader()->m_hWnd;
        ScriptedUser::TypeInto(header, IDC_SEARCH_TERM, "(?@)");
        ScriptedUser::TypeInto(header, IDC_CONDITION_STYLE, r.style);
        const HWND ids = sheet->GetPage(0)->m_hWnd;
        ScriptedUser::TypeInto(ids, IDC_NODE_ID, r.nodeId);
        ScriptedUser::TypeInto(ids, IDC_RULE_HOTWORD_ID, "see \\1");
        ScriptedUser::TypeInto(ids, IDC_PUBLIC_NAME, "{AutoNumber}. \\1");
        ScriptedUser::TypeInto(ids, IDC_EXPORT_NAME, "\\1");
        if (r.next) {
            ScriptedUser::Click(header, IDC_FOLLOWED_BY);
            qvtest::RunUntilIdle();
            CStructureProperties* nested = sheet->GetNestedSheet();
            ASSERT_NE(nested, nullptr);
            ScriptedUser::TypeInto(nested->GetHeader()->m_hWnd, IDC_SEARCH_TERM, r.next);
            ScriptedUser::TypeInto(nested->GetHeader()->m_hWnd, IDC_CONDITION_STYLE, "Text Body");
            ScriptedUser::Click(nested->m_hWnd, IDOK);
            qvtest::RunUntilIdle();
        }
        ScriptedUser::Click(sheet->m_hWnd, IDOK);
        qvtest::RunUntilIdle();
        ASSERT_EQ(StructureSheet(), nullptr);
    }
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_SD_LIST, 1), "     (?@)\tHeading 1");
    EXPECT_EQ(ListText(designer->m_hWnd, IDC_SD_LIST, 3), "     (?@)\tHeading 2");

    const std::string path = "C:\\GUIDE\\orchard.qvd";
    sandbox_.User().PickFile(path);
    sandbox_.User().ExpectBox(
        "c:\\guide\\orchard.qvd is not in the project, do you want to add it?", IDYES);
    sandbox_.User().ExpectBox("Do you want to apply structure rules when scanning?", IDNO);
    Command(designer, ID_SD_SAVE_AS);
    EXPECT_FALSE(designer->IsModified());
    EXPECT_FALSE(services_.applyStructure);
    EXPECT_EQ(Read(path), Fixture("orchard.qvd"));

    RuleContext* context = CreateRuleContext();
    StructureLevel* read = nullptr;
    ASSERT_TRUE(ReadStructureRules(context, path.c_str(), &read));
    ASSERT_EQ(CountLevels(read), 2);
    EXPECT_STREQ(GetLevelName(GetLevel(read, 1)), "Section");
    EXPECT_EQ(CountPatterns(GetRule(GetLevel(read, 1), 0)), 2);
    FreeStructureRules(context, read);
    DestroyRuleContext(context);

    // Through applyrules: a node at each Heading 1, and at the one Heading 2 whose next paragraph
    // is a Text Body with "Slowly" in it.
    const Marks marks = Apply("--structure", path, document);
    EXPECT_EQ(marks.nodes, (std::vector<std::string>{"Planning the orchard", "Pruning",
                                                     "S Summer pruning", "Glossary"}));
}

TEST_F(DesignerFileTest, OpeningLoadsTheProjectsOnlyRuleFileAndListsTwo) {
    StartWithProject();
    AddRuleFile("links.qvh", Fixture("harbour.qvh"));
    CHyperLinkDesigner* designer = OpenHyperLinkDesigner();
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->GetPath(), "c:\\guide\\links.qvh");
    EXPECT_EQ(CountHotwordDefinitions(designer->GetDefinitions()), 1);
    Command(designer, ID_HD_EXIT);
    ASSERT_EQ(HyperLinkDesigner(), nullptr);

    AddRuleFile("other.qvh", Fixture("harbour.qvh"));
    designer = OpenHyperLinkDesigner();
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(designer->IsUntitled());
    HMENU file = ::GetSubMenu(::GetMenu(designer->m_hWnd), 0);
    const int count = ::GetMenuItemCount(file);
    ASSERT_EQ(count, 9);
    EXPECT_EQ(::GetMenuItemID(file, 6), 0u) << "a separator before the files";
    char text[64] = {};
    ::GetMenuString(file, ID_HD_PROJECT_FILE_FIRST, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&1 links.qvh");
    ::GetMenuString(file, ID_HD_PROJECT_FILE_FIRST + 1, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&2 other.qvh");
    Command(designer, ID_HD_PROJECT_FILE_FIRST + 1);
    EXPECT_EQ(designer->GetPath(), "c:\\guide\\other.qvh");

    // The file menu built again: the same items, once.
    View()->RefreshDesignerFileMenus();
    EXPECT_EQ(::GetMenuItemCount(file), 9);
}

// Rule files added in the Project Files dialog appear in both open designers' file menus once
// the dialog is closed with Close.
TEST_F(DesignerFileTest, ClosingProjectFilesRebuildsTheOpenDesignersFileMenus) {
    StartWithProject();
    AddRuleFile("links.qvh", Fixture("harbour.qvh"));
    AddRuleFile("rules.qvd", Fixture("orchard.qvd"));
    WriteFile(std::string(kProjectDir) + "\\other.qvh", Fixture("harbour.qvh"));
    WriteFile(std::string(kProjectDir) + "\\more.qvd", Fixture("orchard.qvd"));
    CWnd* designers[] = {OpenHyperLinkDesigner(), OpenStructureDesigner()};
    for (CWnd* designer : designers) ASSERT_NE(designer, nullptr);
    sandbox_.User().WhenDialog(IDD_PROJECT_FILES, [](HWND h) {
        // To the project's directory, as the author types it.
        ScriptedUser::TypeInto(h, edt1, kProjectDir);
        ScriptedUser::Click(h, IDOK);
        EXPECT_EQ(AnsiLowerString(Text(h, stc1)), AnsiLowerString(kProjectDir));
        for (const char* name : {"other.qvh", "more.qvd"}) {
            ScriptedUser::TypeInto(h, edt1, name);
            ScriptedUser::Click(h, IDC_PF_ADD);
        }
        ScriptedUser::Click(h, IDC_PF_CLOSE);
    });
    Frame()->SendMessage(WM_COMMAND, ID_PROJECT_FILES, 0);
    struct Case {
        CWnd* designer;
        UINT first;  // the command of the menu's first project file
        std::vector<std::string> files;
    } cases[] = {
        {designers[0], ID_HD_PROJECT_FILE_FIRST, {"&1 links.qvh", "&2 other.qvh"}},
        {designers[1], ID_SD_PROJECT_FILE_FIRST, {"&1 more.qvd", "&2 rules.qvd"}},
    };
    for (const Case& c : cases) {
        HMENU file = ::GetSubMenu(::GetMenu(c.designer->m_hWnd), 0);
        std::vector<std::string> listed;
        for (UINT id = c.first; id < c.first + 4; ++id) {
            char text[64] = {};
            if (::GetMenuString(file, id, text, sizeof text, MF_BYCOMMAND) > 0)
                listed.emplace_back(text);
        }
        EXPECT_EQ(listed, c.files) << c.first;
    }
}

TEST_F(DesignerFileTest, AnUnreadableOnlyRuleFileLeavesTheDesignerOpenAndUntitled) {
    StartWithProject();
    AddRuleFile("broken.qvd");  // in the project, not on disk
    sandbox_.User().ExpectBox("Unable to read structure rules", IDOK);
    CStructureDesigner* designer = OpenStructureDesigner();
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(::IsWindowVisible(designer->m_hWnd));
    EXPECT_TRUE(designer->IsUntitled());
}

}  // namespace
