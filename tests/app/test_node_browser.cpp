// The Node Browser over a new project: the edits saved back (a table of flag and name changes:
// flag 2 and the media bits kept, a name change alone written with DBOutOfDate set, no change
// writing nothing), an unknown id selecting the first node, the client's hint and button, no
// pick while the client's status text is empty, a removed node not made again, a failed write
// hiding the window, Close, command 32928 and Find in Files without a document.
#include <algorithm>
#include <memory>
#include <string>

#include "app/node_browser.h"
#include "app/qv_doc.h"
#include "app/qv_ids.h"
#include "foundation/problem.h"
#include "platform/kernel/crt.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "tests/app/new_project_fixture.h"

using namespace shelltest;

namespace {

class Client : public CNodeBrowserClient {
public:
    std::string status, button;
    std::vector<std::string> picked;
    std::string GetBrowserStatusText() override { return status; }
    std::string GetBrowserButtonText() override { return button; }
    void OnBrowserNode(LPCSTR id) override { picked.push_back(id); }
};

class NodeBrowserTest : public NewProjectTest {
protected:
    void SetUp() override {
        NewProjectTest::SetUp();
        if (HasFatalFailure()) return;
        h_ = Doc()->GetLinkHandle();
        for (auto [id, name, flags] : {std::tuple{"ALPHA", "Alpha", 0x00},
                                       {"BETA", "Beta", 0x12},
                                       {"GAMMA", "", 0x24},
                                       {"DELTA", "Delta", 0x200}})
            ASSERT_TRUE(QVLNKADDNODE(h_, id, name, static_cast<WORD>(flags)));
        browser_ = View()->GetNodeBrowser();
        ASSERT_NE(browser_, nullptr);
        browser_->Refresh();
        Doc()->SetDBOutOfDate(0);
    }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(browser_->m_hWnd, id)); }
    std::string Text(int id) const {
        std::string text;
        browser_->GetDlgItemText(id, text);
        return text;
    }
    WORD Flags(const char* id, std::string* name = nullptr) const {
        WORD flags = 0;
        std::string n;
        QVLNKGETNODEINFO(h_, id, n, &flags);
        if (name) *name = n;
        return flags;
    }

    QVLNKHANDLE h_ = 0;
    CNodeBrowser* browser_ = nullptr;
};

TEST_F(NodeBrowserTest, EditsAreWrittenBackOnlyWhenTheyChangeTheNode) {
    struct Case {
        const char* what;
        const char* node;
        int isolated, markNew;  // -1: left as shown
        const char* name;       // null: left as shown
        WORD flags;
        const char* storedName;
        bool written;
    } cases[] = {
        {"nothing changed", "BETA", -1, -1, nullptr, 0x12, "Beta", false},
        {"rule isolation and video kept, new set", "BETA", -1, 1, nullptr, 0x16, "Beta", true},
        {"new cleared, sound kept", "GAMMA", -1, 0, nullptr, 0x20, "", true},
        {"isolated set", "ALPHA", 1, -1, nullptr, 0x01, "Alpha", true},
        {"the name alone", "DELTA", -1, -1, "Delta Force", 0x200, "Delta Force", true},
        {"the name's case alone", "DELTA", -1, -1, "DELTA FORCE", 0x200, "DELTA FORCE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc()->SetDBOutOfDate(0);
        browser_->SelectNode(c.node);
        ASSERT_EQ(browser_->GetCurrentId(), c.node);
        EXPECT_EQ(Enabled(IDC_NODE_ISOLATED), (Flags(c.node) & 2) == 0);
        if (c.isolated >= 0) browser_->CheckDlgButton(IDC_NODE_ISOLATED, c.isolated);
        if (c.markNew >= 0) browser_->CheckDlgButton(IDC_NODE_MARK_NEW, c.markNew);
        if (c.name) browser_->SetDlgItemText(IDC_NODE_PUBLIC_NAME, c.name);
        browser_->SelectNode(std::string(c.node) == "ALPHA" ? "BETA" : "ALPHA");
        std::string name;
        EXPECT_EQ(Flags(c.node, &name), c.flags);
        EXPECT_EQ(name, c.storedName);
        EXPECT_EQ(Doc()->GetDBOutOfDate(), c.written ? 1 : 0);
    }
}

TEST_F(NodeBrowserTest, AnUnknownIdSelectsTheFirstNodeAndNoneClearsTheSelection) {
    browser_->SelectNode("NOPE");
    EXPECT_EQ(browser_->List().GetCurSel(), 0);
    EXPECT_EQ(browser_->GetCurrentId(), "ALPHA");
    EXPECT_EQ(Text(IDC_NODE_ID), "ALPHA");
    EXPECT_EQ(Text(IDC_NODE_PUBLIC_NAME), "Alpha");
    browser_->SelectNode("gamma");
    EXPECT_EQ(browser_->GetCurrentId(), "GAMMA");
    EXPECT_TRUE(browser_->IsDlgButtonChecked(IDC_NODE_MARK_NEW));
    browser_->SelectNode(nullptr);
    EXPECT_EQ(browser_->List().GetCurSel(), -1);
    EXPECT_EQ(browser_->GetCurrentId(), "");
    EXPECT_FALSE(Enabled(IDC_NODE_PUBLIC_NAME));
    EXPECT_FALSE(Enabled(IDC_NODE_FIND_IN_FILES));
    // Typing an id selects it.
    browser_->SetDlgItemText(IDC_NODE_ID, "delta");
    EXPECT_EQ(browser_->GetCurrentId(), "DELTA");
}

TEST_F(NodeBrowserTest, TheClientsHintAndButtonAndNoPickWhileItTakesNone) {
    EXPECT_EQ(Text(IDC_NODE_CLIENT_HINT), "");
    browser_->SelectNode("BETA");
    EXPECT_FALSE(Enabled(IDC_NODE_TRANSFER));
    Client client;
    client.status = "update the hotword link.";
    client.button = "=> Link";
    View()->PushNodeBrowserClient(&client);
    EXPECT_EQ(Text(IDC_NODE_CLIENT_HINT),
              "Double-click in the node list to update the hotword link.");
    EXPECT_EQ(Text(IDC_NODE_TRANSFER), "=> Link");
    EXPECT_TRUE(Enabled(IDC_NODE_TRANSFER));
    browser_->SendMessage(WM_COMMAND, IDC_NODE_TRANSFER, 0);
    browser_->SendMessage(WM_COMMAND, IDC_NODE_LIST,
                          MAKELPARAM(WordFromHwnd(browser_->List().m_hWnd), LBN_DBLCLK));
    EXPECT_EQ(client.picked, (std::vector<std::string>{"BETA", "BETA"}));

    // The client takes no node now (a macro link, say): its button text stays, the hint goes and
    // neither the button nor a double-click reaches it.
    client.status.clear();
    View()->UpdateNodeBrowserClient();
    EXPECT_EQ(Text(IDC_NODE_CLIENT_HINT), "");
    EXPECT_FALSE(Enabled(IDC_NODE_TRANSFER));
    browser_->SendMessage(WM_COMMAND, IDC_NODE_TRANSFER, 0);
    browser_->SendMessage(WM_COMMAND, IDC_NODE_LIST,
                          MAKELPARAM(WordFromHwnd(browser_->List().m_hWnd), LBN_DBLCLK));
    EXPECT_EQ(client.picked.size(), 2u);
    View()->PopNodeBrowserClient();
    EXPECT_FALSE(Enabled(IDC_NODE_TRANSFER));
}

TEST_F(NodeBrowserTest, ANodeRemovedMeanwhileIsNotMadeAgain) {
    browser_->SelectNode("BETA");
    browser_->SetDlgItemText(IDC_NODE_PUBLIC_NAME, "Edited");
    ASSERT_TRUE(QVLNKREMOVENODE(h_, "BETA"));
    browser_->SelectNode("GAMMA");
    EXPECT_EQ(QVLNKNODEPOS(h_, "BETA"), -1);
    EXPECT_EQ(browser_->List().GetCount(), 3) << "the list was refreshed";
    EXPECT_EQ(Doc()->GetDBOutOfDate(), 0);
}

TEST_F(NodeBrowserTest, AFailedWriteShowsTheProblemAndHidesTheBrowserAsCloseDoes) {
    View()->ShowNode("ALPHA");
    ASSERT_TRUE(browser_->IsWindowVisible());
    browser_->SetDlgItemText(IDC_NODE_PUBLIC_NAME, std::string(300, 'x'));
    sandbox_.User().ExpectBox("longer than 255", IDOK);
    browser_->SelectNode("BETA");
    EXPECT_FALSE(browser_->IsWindowVisible());
    EXPECT_EQ(View()->GetNodeBrowser(), browser_) << "hidden, not destroyed";
    std::string name;
    Flags("ALPHA", &name);
    EXPECT_EQ(name, "Alpha");

    // Close saves the edits and hides the window too.
    View()->ShowNode("DELTA");
    browser_->SetDlgItemText(IDC_NODE_PUBLIC_NAME, "Closing");
    browser_->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(browser_->IsWindowVisible());
    Flags("DELTA", &name);
    EXPECT_EQ(name, "Closing");
}

TEST_F(NodeBrowserTest, TheCommandShowsTheBrowserAndItsVisibilityIsSaved) {
    Frame()->SendMessage(WM_COMMAND, ID_BROWSE_NODES, 0);
    EXPECT_TRUE(browser_->IsWindowVisible());
    browser_->SelectNode("GAMMA");
    View()->ShowToolWindows(0);
    EXPECT_FALSE(browser_->IsWindowVisible());
    EXPECT_EQ(ProfileInt("NodeProperties", "Visible"), 1);
    View()->ShowToolWindows(1);
    EXPECT_TRUE(browser_->IsWindowVisible());
}

// Word as a recording fake: where it was asked to find a node.
class FindingWord : public FakeBuildServices {
public:
    BOOL WpFindNode(LPCSTR document, LPCSTR node) override {
        Record(std::string("word WpFindNode ") + document + " " + node);
        return TRUE;
    }
};

TEST_F(NodeBrowserTest, FindInFilesAsksWordForTheNodeInItsSourceDocument) {
    FindingWord word;
    SetBuildServices(&word);
    ASSERT_TRUE(Doc()->AddCategoryFile(0, "C:\\BOOKS\\SOURCE\\INTRO.DOC"));
    browser_->SelectNode("ALPHA");
    // The compiled text file of the node: its source document is found by title, .rtf then
    // .doc.
    build_.last->locatedFile = "C:\\BOOKS\\OUTPUT\\INTRO.QVT";
    Events().clear();
    browser_->SendMessage(WM_COMMAND, IDC_NODE_FIND_IN_FILES, 0);
    EXPECT_EQ(std::count(Events().begin(), Events().end(),
                         "word WpFindNode C:\\BOOKS\\SOURCE\\INTRO.DOC ALPHA"),
              1)
        << ::testing::PrintToString(Events());
    // No file, or a compiled file of no document of the project: the browser says so.
    for (const char* located : {"", "C:\\BOOKS\\OUTPUT\\OTHER.QVT"}) {
        build_.last->locatedFile = located;
        sandbox_.User().ExpectBox("Couldn't find document file for node.", IDOK);
        browser_->SendMessage(WM_COMMAND, IDC_NODE_FIND_IN_FILES, 0);
    }
    SetBuildServices(&build_);
}

}  // namespace
