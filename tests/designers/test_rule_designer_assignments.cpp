// The designers' files and the project's assignments: a save that cannot replace a read-only
// rule file shows problem 2128 with its path and leaves the file and the designer's changes as
// they were; a Structure save with only the apply-to list changed leaves the file's bytes and
// renews its time; the apply-to list stores each project document once (a name of no document
// and an empty piece are skipped), replacing a document's earlier structure rule file, and asks
// whether the build applies the rules; the "..." button's Select Documents run fills the list on
// OK only; and rebuilding the file menus rewrites the apply-to list only when it named a document
// the project no longer holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/qv_doc.h"
#include "app/qv_ids.h"
#include "designers/designer_ids.h"
#include "engine/hotword_rules.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;
namespace fs = std::filesystem;

namespace {

constexpr char kHotwords[] =
    "[Definition]\r\n(harbour)\r\nHW_\\1\r\n[MatchWhole]\r\n[EndDefinition]\r\n"
    "[Definition]\r\n(beacon)\r\nBE_\\1\r\n[EndDefinition]\r\n";
constexpr char kLevels[] =
    "[Level]\r\nChapter\r\n[Rule]\r\nCH\\1\r\n\r\n\r\n\r\n"
    "[Pattern]\r\nHeading 1\r\n(*)\r\n[EndPattern]\r\n[Jump]\r\n[EndRule]\r\n[EndLevel]\r\n";

class AssignmentTest : public DesignerTest {
protected:
    fs::file_time_type TimeOf(const std::string& dosPath) {
        return fs::last_write_time(sandbox_.Drives().Host(dosPath.c_str()));
    }
    // Sets a file's time an hour back, so that a rewrite or a touch shows.
    void AgeFile(const std::string& dosPath) {
        const std::string host = sandbox_.Drives().Host(dosPath.c_str());
        fs::last_write_time(host, fs::last_write_time(host) - std::chrono::hours(1));
    }
    std::string StructureRuleOf(const std::string& document) {
        std::string rule;
        QvDoc()->GetStructureRuleFile(document.c_str(), rule);
        return rule;
    }
};

TEST_F(AssignmentTest, AFailedSaveShows2128AndKeepsTheFileAndTheChanges) {
    struct Case {
        const char* name;
        const char* text;
        UINT deleteCommand;
        int list;
    } cases[] = {
        {"links.qvh", kHotwords, ID_HD_DELETE, IDC_HD_RULE_LIST},
        {"rules.qvd", kLevels, ID_SD_DELETE, IDC_SD_LIST},
    };
    StartWithProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = AddRuleFile(c.name, c.text);
        CRuleDesignerBase* designer =
            c.deleteCommand == ID_HD_DELETE
                ? static_cast<CRuleDesignerBase*>(OpenHyperLinkDesigner())
                : static_cast<CRuleDesignerBase*>(OpenStructureDesigner());
        ASSERT_NE(designer, nullptr);
        ASSERT_EQ(designer->GetPath(), AnsiLowerString(path));
        // The last rule (of the hyperlink file) or the level's rule (a rule line needs no
        // question) deleted.
        ScriptedUser::SelectListItem(designer->m_hWnd, c.list,
                                     ListText(designer->m_hWnd, c.list, 1));
        Command(designer, c.deleteCommand);
        ASSERT_TRUE(designer->IsModified());
        ASSERT_EQ(_dos_setfileattr(path.c_str(), _A_RDONLY), 0u);

        const std::string expected = "A problem was encountered with \"" + AnsiLowerString(path) +
                                     "\".  Check the file exists and is accessible.";
        sandbox_.User().ExpectBox(expected, IDOK);
        Command(designer, c.deleteCommand == ID_HD_DELETE ? ID_HD_SAVE : ID_SD_SAVE);
        EXPECT_EQ(sandbox_.User().Asked().back().text, expected);
        EXPECT_EQ(Read(path), c.text);
        EXPECT_TRUE(designer->IsModified());
        unsigned attributes = 0;
        ASSERT_EQ(_dos_getfileattr(path.c_str(), &attributes), 0u);
        EXPECT_TRUE(attributes & _A_RDONLY);

        // Closing asks again; Yes fails the same way and the designer stays.
        sandbox_.User().ExpectBox("Save changes to", IDYES).ExpectBox(expected, IDOK);
        EXPECT_EQ(designer->Close(), 2);
        EXPECT_TRUE(::IsWindow(designer->m_hWnd));
        sandbox_.User().ExpectBox("Save changes to", IDNO);
        EXPECT_EQ(designer->Close(), 1);
        qvtest::RunUntilIdle();
        EXPECT_EQ(Read(path), c.text);
    }
}

TEST_F(AssignmentTest, AStructureSaveOfTheApplyToListAloneLeavesTheBytesAndRenewsTheTime) {
    StartWithProject();
    services_.applyStructure = TRUE;
    const std::string document = AddDocument("lo-styles-headings.rtf");
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    ASSERT_NE(designer, nullptr);
    const std::string path = "C:\\GUIDE\\rules.qvd";
    AgeFile(path);
    const auto before = TimeOf(path);
    ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO, "lo-styles-headings.rtf");
    EXPECT_TRUE(designer->IsModified());
    Command(designer, ID_SD_SAVE);
    EXPECT_FALSE(designer->IsModified());
    EXPECT_EQ(Read(path), kLevels);
    EXPECT_GT(TimeOf(path), before);
    EXPECT_TRUE(AnsiEqualNoCase(StructureRuleOf(document), path));
}

TEST_F(AssignmentTest, TheApplyToListAssignsEachDocumentOnceAndReplacesItsEarlierRules) {
    StartWithProject();
    const std::string headings = AddDocument("lo-styles-headings.rtf");
    const std::string markers = AddDocument("lo-markers-author.rtf");
    AddRuleFile("old.qvd", kLevels);
    QvDoc()->SetStructureRuleFile(headings.c_str(), "C:\\GUIDE\\old.qvd");

    CStructureDesigner* designer = OpenStructureDesigner();
    ASSERT_NE(designer, nullptr);
    AddRuleFile("rules.qvd", kLevels);
    View()->RefreshDesignerFileMenus();
    Command(designer, ID_SD_PROJECT_FILE_FIRST + 1);
    ASSERT_EQ(designer->GetPath(), "c:\\guide\\rules.qvd");
    ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO,
                           "LO-STYLES-HEADINGS.RTF;;nowhere.rtf;lo-styles-headings.rtf");
    // The build does not apply structure rules: the question, answered Yes, turns them on.
    sandbox_.User().ExpectBox("Do you want to apply structure rules when scanning?", IDYES);
    shelltest::Events().clear();
    Command(designer, ID_SD_SAVE);
    EXPECT_EQ(shelltest::Events(),
              (std::vector<std::string>{"build LoadDefaults",
                                        "build SaveDefaults ApplyHyperLinks=0 ApplyStructure=1"}));
    EXPECT_TRUE(AnsiEqualNoCase(StructureRuleOf(headings), "C:\\GUIDE\\rules.qvd"));
    EXPECT_EQ(StructureRuleOf(markers), "");

    // Answered No, nothing is saved; the assignments still change.
    ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO, "lo-markers-author.rtf");
    services_.applyStructure = FALSE;
    sandbox_.User().ExpectBox("Do you want to apply structure rules when scanning?", IDNO);
    shelltest::Events().clear();
    Command(designer, ID_SD_SAVE);
    EXPECT_EQ(shelltest::Events(), std::vector<std::string>{"build LoadDefaults"});
    EXPECT_EQ(StructureRuleOf(headings), "");
    EXPECT_TRUE(AnsiEqualNoCase(StructureRuleOf(markers), "C:\\GUIDE\\rules.qvd"));

    // The hyperlink rules: each document once, the raw pieces never stored.
    Command(designer, ID_SD_EXIT);
    CHyperLinkDesigner* links = OpenHyperLinkFile("links.qvh", kHotwords);
    ASSERT_NE(links, nullptr);
    services_.applyHyperLinks = TRUE;
    ScriptedUser::TypeInto(links->m_hWnd, IDC_APPLY_TO,
                           "lo-markers-author.rtf;LO-MARKERS-AUTHOR.RTF;;other.rtf");
    Command(links, ID_HD_SAVE);
    ASSERT_EQ(QvDoc()->GetHyperlinkRuleCount(markers.c_str()), 1);
    std::string rule;
    QvDoc()->GetHyperlinkRuleFile(markers.c_str(), 0, rule);
    EXPECT_TRUE(AnsiEqualNoCase(rule, "C:\\GUIDE\\links.qvh"));
    EXPECT_EQ(QvDoc()->GetHyperlinkRuleCount(headings.c_str()), 0);
    // An empty list removes every assignment of the file.
    ScriptedUser::TypeInto(links->m_hWnd, IDC_APPLY_TO, "");
    Command(links, ID_HD_SAVE);
    EXPECT_EQ(QvDoc()->GetHyperlinkRuleCount(markers.c_str()), 0);
}

TEST_F(AssignmentTest, RebuildingTheFileMenusRewritesTheApplyToListOnlyWhenItDroppedAName) {
    StartWithProject();
    services_.applyStructure = TRUE;
    AddDocument("lo-styles-headings.rtf");
    const std::string markers = AddDocument("lo-markers-author.rtf");
    const std::string path = AddRuleFile("rules.qvd", kLevels);
    QvDoc()->SetStructureRuleFile(markers.c_str(), path.c_str());
    CStructureDesigner* designer = OpenStructureDesigner();
    ASSERT_NE(designer, nullptr);
    ASSERT_EQ(Text(designer->m_hWnd, IDC_APPLY_TO), "lo-markers-author.rtf");
    ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO,
                           "lo-styles-headings.rtf;lo-markers-author.rtf");
    Command(designer, ID_SD_SAVE);
    ASSERT_FALSE(designer->IsModified());

    View()->RefreshDesignerFileMenus();
    EXPECT_FALSE(designer->IsModified()) << "nothing dropped";
    EXPECT_EQ(Text(designer->m_hWnd, IDC_APPLY_TO), "lo-styles-headings.rtf;lo-markers-author.rtf");

    // The document leaves the project: its name goes and the designer has a change to save.
    const int category = QvDoc()->FindFileCategory(".doc", 1, 0);
    ASSERT_TRUE(QvDoc()->RemoveCategoryFile(category, markers.c_str()));
    View()->RefreshDesignerFileMenus();
    EXPECT_EQ(Text(designer->m_hWnd, IDC_APPLY_TO), "lo-styles-headings.rtf");
    EXPECT_TRUE(designer->IsModified());
    sandbox_.User().ExpectBox("Save changes to", IDNO);
    Command(designer, ID_SD_EXIT);
}

TEST_F(AssignmentTest, TheSelectDocumentsButtonGivesTheChosenDocumentsToTheApplyToList) {
    StartWithProject();
    services_.applyStructure = TRUE;
    AddDocument("lo-styles-headings.rtf");
    AddDocument("lo-markers-author.rtf");
    CStructureDesigner* designer = OpenStructureFile("rules.qvd", kLevels);
    ASSERT_NE(designer, nullptr);
    ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO, "lo-styles-headings.rtf");
    Command(designer, ID_SD_SAVE);
    ASSERT_FALSE(designer->IsModified());
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        std::vector<std::string> selected;
        sandbox_.User().WhenDialog(IDD_DOCUMENT_SELECTOR, [&](HWND dialog) {
            const HWND list = ::GetDlgItem(dialog, IDC_DOCUMENT_LIST);
            const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                if (::SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
                    selected.push_back(ListText(dialog, IDC_DOCUMENT_LIST, i));
                else
                    ::SendMessage(list, LB_SETSEL, TRUE, i);
            }
            ScriptedUser::Click(dialog, answer);
        });
        ScriptedUser::Click(designer->m_hWnd, IDC_SELECT_DOCUMENTS);
        qvtest::RunUntilIdle();
        EXPECT_EQ(selected, std::vector<std::string>{"lo-styles-headings.rtf"});
        EXPECT_EQ(Text(designer->m_hWnd, IDC_APPLY_TO),
                  answer == IDOK ? "lo-markers-author.rtf;lo-styles-headings.rtf"
                                 : "lo-styles-headings.rtf");
        EXPECT_EQ(designer->IsModified(), answer == IDOK);
    }
    // Saved, the rules are untouched and both documents are assigned.
    Command(designer, ID_SD_SAVE);
    EXPECT_EQ(Read("C:\\GUIDE\\rules.qvd"), kLevels);
    EXPECT_TRUE(AnsiEqualNoCase(StructureRuleOf("C:\\GUIDE\\lo-markers-author.rtf"),
                                "C:\\GUIDE\\rules.qvd"));
}

}  // namespace
