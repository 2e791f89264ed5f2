// The Link Browser through the main view over the link fixture: the Links to Nodes list with and
// without links (texts, kinds, icons), Delete of each kind of line (only the line's own links
// go), the Hotwords page's Delete at the end of the list and of its only hotword, Find in Files
// and Clean Up through the build, ShowItem, and Visible kept across a project's close and open.
#include "app/link_browser.h"
#include "tests/app/link_fixture.h"

using namespace shelltest;
using qvtest::ScriptedUser;

namespace {

class LinkBrowserTest : public LinkWindowTest {
protected:
    void SetUp() override {
        LinkWindowTest::SetUp();
        browser_ = View()->LinkBrowser();
        ASSERT_TRUE(browser_) << "the view makes the Link Browser";
        View()->RefreshBrowsers(FALSE, TRUE);
    }
    static std::string Row(CVListBox& list, LONG row) {
        char text[VLB_TEXTSIZE] = "";
        list.GetText(row, text);
        return text;
    }
    // The person selects a row with the keyboard (the program's own selection notifies nobody).
    static void Pick(CVListBox& list, LONG row) {
        list.SetCurSel(row > 0 ? row - 1 : 1);
        list.SendMessage(WM_KEYDOWN, row > 0 ? VK_DOWN : VK_UP);
    }
    // Each line of the links list as "kind text icon".
    std::vector<std::string> Links() {
        CLinksToNodesPage& page = browser_->m_linksToNodes;
        std::vector<std::string> lines;
        for (LONG i = 0; i < page.m_links.GetCount(); ++i)
            lines.push_back(std::to_string(page.m_source.GetKind(i)) + " " + Row(page.m_links, i) +
                            " " + std::to_string(page.m_source.GetItemBitmap(i)));
        return lines;
    }
    CLinkBrowser* browser_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(LinkBrowserTest, LinksToANodeListHotwordsThenReferencingHotwordsThenNodes) {
    EXPECT_EQ(View()->ShowLinkBrowser("plain", 1), 1);
    EXPECT_TRUE(browser_->IsWindowVisible());
    CLinksToNodesPage& page = browser_->m_linksToNodes;
    ASSERT_EQ(browser_->GetActivePage(), &page);
    EXPECT_EQ(Row(page.m_nodes, page.m_nodes.GetCurSel()), "Plain");
    EXPECT_EQ(Links(), (Lines{"3 <Hotwords> 202", "0 Go 197", "1 Engines 195", "3 <Nodes> 202",
                              "2 Contents 183"}));
    EXPECT_EQ(page.m_links.GetCurSel(), 1) << "the second line is selected";
    EXPECT_TRUE(Enabled(page.m_hWnd, IDC_DELETE));
    EXPECT_TRUE(Enabled(page.m_hWnd, IDC_EDIT_LINK));
    // A node nothing leads to: the two headers only, nothing to edit.
    ScriptedUser::TypeInto(page.m_hWnd, IDC_NODE_ID, "Song");
    EXPECT_EQ(Row(page.m_nodes, page.m_nodes.GetCurSel()), "Song");
    EXPECT_EQ(Links(), (Lines{"3 <Hotwords> 202", "3 <Nodes> 202"}));
    EXPECT_FALSE(Enabled(page.m_hWnd, IDC_DELETE));
    EXPECT_FALSE(Enabled(page.m_hWnd, IDC_EDIT_LINK));
    // A video target shows the link type's icon here.
    ScriptedUser::TypeInto(page.m_hWnd, IDC_NODE_ID, "Movie");
    EXPECT_EQ(Links(), (Lines{"3 <Hotwords> 202", "0 Peek 196", "3 <Nodes> 202"}));
}

TEST_F(LinkBrowserTest, DeleteRemovesOnlyTheLinesOwnLinksToTheNode) {
    ASSERT_TRUE(QVLNKADDREFERENCELINK(Link(), 1, "Contents", "Media", "Tune"));
    View()->RefreshBrowsers(FALSE, TRUE);
    View()->ShowLinkBrowser("Plain", 1);
    CLinksToNodesPage& page = browser_->m_linksToNodes;
    struct Case {
        LONG line;
        Lines after;
    } cases[] = {
        {2, {"3 <Hotwords> 202", "0 Go 197", "3 <Nodes> 202", "2 Contents 183"}},
        {3, {"3 <Hotwords> 202", "0 Go 197", "3 <Nodes> 202"}},
        {1, {"3 <Hotwords> 202", "3 <Nodes> 202"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Pick(page.m_links, c.line);
        ScriptedUser::Click(page.m_hWnd, IDC_DELETE);
        EXPECT_EQ(Links(), c.after);
    }
    // The sources' other links stay.
    EXPECT_EQ(ReferencesOf(0, "Engines"), "Parts: Tune; Pictures: Photo");
    EXPECT_EQ(ReferencesOf(1, "Contents"), "Media: Tune");
    EXPECT_EQ(TypeOf("Go"), -1);
    EXPECT_EQ(LinkOf("Peek"), "3 Movie 1");
}

TEST_F(LinkBrowserTest, DeletingTheLastAndTheOnlyHotword) {
    View()->ShowLinkBrowser("", 0);
    CHotwordsPage& page = browser_->m_hotwords;
    ASSERT_EQ(page.m_list.GetCount(), 5);  // Engines, Go, Peek, Run, Site
    Pick(page.m_list, 4);
    EXPECT_EQ(Text(page.m_hWnd, IDC_HOTWORD_ID), "Site");
    ScriptedUser::Click(page.m_hWnd, IDC_DELETE);
    EXPECT_EQ(TypeOf("Site"), -1);
    EXPECT_EQ(page.m_list.GetCount(), 4);
    EXPECT_EQ(Row(page.m_list, page.m_list.GetCurSel()), "Run") << "the new last one";
    for (const char* hotword : {"Engines", "Go", "Peek"})
        ASSERT_TRUE(QVLNKREMOVEHOTWORDLINK(Link(), hotword));
    View()->RefreshBrowsers(FALSE, TRUE);
    ASSERT_EQ(page.m_list.GetCount(), 1);
    Pick(page.m_list, 0);
    ScriptedUser::Click(page.m_hWnd, IDC_DELETE);
    EXPECT_EQ(page.m_list.GetCount(), 0);
    EXPECT_EQ(page.m_list.GetCurSel(), LB_ERR);
    for (int id : {IDC_DELETE, IDC_EDIT_LINK, IDC_FIND_IN_FILES})
        EXPECT_FALSE(Enabled(page.m_hWnd, id)) << id;
}

TEST_F(LinkBrowserTest, FindInFilesAndCleanUpGoThroughTheBuild) {
    View()->ShowLinkBrowser("Peek", 0);
    CHotwordsPage& page = browser_->m_hotwords;
    Events().clear();
    ScriptedUser::Click(page.m_hWnd, IDC_FIND_IN_FILES);
    build_.last->outOfDate = 0;
    ScriptedUser::Click(page.m_hWnd, IDC_CLEAN_UP);
    build_.last->outOfDate = 1;
    sandbox_.User().ExpectBox("needs to be validated before cleaning up", IDNO);
    ScriptedUser::Click(page.m_hWnd, IDC_CLEAN_UP);
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"build SetToValidateForSearch Peek", "build Perform main",
                                        "build EnsureUpToDate 1", "build RemoveUnusedHotwords",
                                        "build EnsureUpToDate 1"}));
}

TEST_F(LinkBrowserTest, AVisibleBrowserComesBackWithTheNextProject) {
    View()->ShowLinkBrowser("", -1);
    ASSERT_TRUE(browser_->IsWindowVisible());
    EXPECT_EQ(View()->ShowToolWindows(0), 1);
    EXPECT_FALSE(browser_->IsWindowVisible());
    EXPECT_EQ(ProfileInt("LinkBrowser", "Visible"), 1);
    EXPECT_EQ(View()->ShowToolWindows(1), 1);
    EXPECT_TRUE(browser_->IsWindowVisible());
    // Close hides it, and a hidden browser stays hidden.
    browser_->SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(browser_->IsWindowVisible());
    EXPECT_EQ(View()->CanCloseToolWindows(), 1);
    EXPECT_EQ(ProfileInt("LinkBrowser", "Visible"), 0);
    View()->ShowToolWindows(1);
    EXPECT_FALSE(browser_->IsWindowVisible());
}

}  // namespace
