// The node list boxes and their sources over a project's link database: the icon tables, a
// hotword's icon from its target node, one database read per item drawn, no stale text after a
// delete (attach and refill forget the cached item), the transparent icon, no project, and a
// read that fails while the list paints: shown once, after the paint, and the count re-read.
#include <cstdio>
#include <iterator>
#include <map>

#include "app/node_list_box.h"
#include "platform/afx/afx_dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/testing/reference_image.h"
#include "platform/testing/scripted_user.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/shell_test_ids.h"

using namespace shelltest;

namespace {

// The node source, counting the reads of each item's id.
class CountingNodes : public CNodeListSource {
public:
    using CNodeListSource::CNodeListSource;
    // Keyed by item index: the number of keys is how many different items were read, each value
    // how often that item was.
    std::map<LONG, int> reads;

protected:
    // Counts first and then forwards, so a read that fails is counted as well.
    BOOL ReadId(LONG index, LPSTR buffer, int size) override {
        ++reads[index];
        return CNodeListSource::ReadId(index, buffer, size);
    }
};

// Both lists are members, so one dialog window serves the whole fixture; SetUp binds each to its
// control by SubclassDlgItem.
class ListsDialog : public CVListOwner<CDialog> {
public:
    CNodeIdListBox nodes;
    CHotwordListBox hotwords;
};

class NodeListTest : public ShellTest {
protected:
    // The order matters: the document exists after Start, the link handle comes from the document,
    // and the virtual list is registered before the dialog whose controls are subclassed is
    // created.
    void SetUp() override {
        ShellTest::SetUp();
        Start();
        Project().open = true;
        h_ = Doc()->GetLinkHandle();
        QvlibRegisterVirtualList();
        ASSERT_TRUE(dialog_.Create(IDD_NODE_LISTS, Frame()));
        ASSERT_TRUE(dialog_.nodes.SubclassDlgItem(IDC_NODE_LIST, &dialog_));
        ASSERT_TRUE(dialog_.hotwords.SubclassDlgItem(IDC_HOTWORD_LIST, &dialog_));
    }
    // TearDown runs even when an ASSERT in SetUp gave up early, hence the test for a window. The
    // dialog goes before the shell its parent frame belongs to.
    void TearDown() override {
        if (dialog_.m_hWnd) dialog_.DestroyWindow();
        ShellTest::TearDown();
    }
    std::string Text(CVListBox& list, LONG item) {
        char text[VLB_TEXTSIZE];
        list.GetText(item, text);
        return text;
    }
    // Invalidate just marks the window; UpdateWindow sends the WM_PAINT at once, so a test can
    // check the effects of the paint on its next line.
    static void Paint(CWnd& list) {
        list.Invalidate();
        list.UpdateWindow();
    }

    QVLNKHANDLE h_ = 0;
    ListsDialog dialog_;
};

TEST(NodeBitmaps, FlagsAndLinkTypesGiveTheirIcons) {
    // The pairs with two bits set fix the precedence: 0x0050 gives the icon of 0x0010, 0x0060 that
    // of 0x0040, 0x0120 that of 0x0020 and 0x0300 that of 0x0100. Bits outside these five, as in
    // 0x0007 and 0x0400, leave the default 192.
    const std::pair<WORD, WORD> nodes[] = {
        {0x0000, 192}, {0x0010, 184}, {0x0050, 184}, {0x0040, 185}, {0x0060, 185}, {0x0020, 186},
        {0x0120, 186}, {0x0100, 183}, {0x0300, 183}, {0x0200, 199}, {0x0007, 192}, {0x0400, 192},
    };
    for (auto [flags, icon] : nodes) EXPECT_EQ(CQvDoc::GetNodeBitmap(flags), icon) << flags;
    // Types 1 to 7 have their own icons; a value outside that range (0, 8, -1) falls back to 198,
    // the icon of type 2.
    const std::pair<LONG, WORD> types[] = {{1, 197}, {2, 198}, {3, 196}, {4, 194}, {5, 195},
                                           {6, 200}, {7, 201}, {0, 198}, {8, 198}, {-1, 198}};
    for (auto [type, icon] : types) EXPECT_EQ(CQvDoc::GetHotwordBitmap(type), icon) << type;
}

// A target that is a video node gives 184 for link types 1 to 4 alike, found without regard to
// case ("clip" for CLIP). A plain node, or a target that names no node, such as the web address or
// Exit(), leaves the icon to the link type.
TEST_F(NodeListTest, AHotwordShowsItsTargetNodesKindWhateverItsLinkType) {
    ASSERT_TRUE(QVLNKADDNODE(h_, "CLIP", "", QVLNK_NODE_VIDEO));
    ASSERT_TRUE(QVLNKADDNODE(h_, "PLAIN", "", 0));
    struct Case {
        const char* hotword;
        BYTE type;
        const char* target;
        WORD icon;
    } cases[] = {
        {"h1 jump to video", 1, "CLIP", 184},
        {"h2 flip to video", 2, "clip", 184},
        {"h3 popup to video", 3, "CLIP", 184},
        {"h4 macro", 4, "CLIP", 184},
        {"h5 floating to plain", 6, "PLAIN", 200},
        {"h6 flip to plain", 2, "PLAIN", 198},
        {"h7 web", 7, "http://x/", 201},
        {"h8 macro", 4, "Exit()", 194},
        {"h9 jump", 1, "PLAIN", 197},
        {"hA popup", 3, "PLAIN", 196},
    };
    // The names h1 to h9 and hA ascend in character order, so a sorted list and the order of
    // insertion agree and cases[i] can be matched by index.
    for (const Case& c : cases)
        ASSERT_TRUE(QVLNKADDHOTWORDLINK(h_, c.type, c.hotword, c.target, 0));
    CHotwordListSource source(Doc());
    ASSERT_EQ(source.GetCount(), static_cast<LONG>(std::size(cases)));
    for (LONG i = 0; i < source.GetCount(); ++i) {
        std::string hotword = source.GetItemText(i);
        const Case& c = cases[i];
        EXPECT_EQ(hotword, c.hotword);
        EXPECT_EQ(source.GetItemBitmap(i), c.icon) << hotword;
    }
    // The search ignores case, and its result is the zero-based index: "h7 web" is the seventh
    // case, so 6.
    EXPECT_EQ(source.FindItem("H7 WEB"), 6);
    EXPECT_EQ(source.FindItem("none"), -1);
}

TEST_F(NodeListTest, EachItemDrawnReadsItsIdOnceAndScrollingBackReadsItAgainOnce) {
    // Zero-padded ids keep the sorted order equal to the number, and 200 of them are more than the
    // window shows at once.
    for (int i = 0; i < 200; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "N%03d", i);
        ASSERT_TRUE(QVLNKADDNODE(h_, id, "", 0));
    }
    CountingNodes source(Doc());
    dialog_.nodes.AttachSource(&source, 0);
    ASSERT_EQ(dialog_.nodes.GetCount(), 200);
    Paint(dialog_.nodes);
    ASSERT_FALSE(source.reads.empty());
    // The first paint sets the measure: as many items as fit the window. Every key being below
    // this count means that exactly the first rows were read.
    LONG shown = static_cast<LONG>(source.reads.size());
    for (auto [item, n] : source.reads) {
        EXPECT_LT(item, shown);
        EXPECT_EQ(n, 1) << "item " << item;
    }
    // Going to 100, back to 0 and to 100 again returns to rows drawn before, which must cost one
    // read each and not more. At least 100 items follow either top, so the window is full each
    // time and the count stays the same.
    for (LONG top : {100L, 0L, 100L}) {
        source.reads.clear();
        dialog_.nodes.SetTopIndex(top);
        dialog_.nodes.UpdateWindow();
        EXPECT_EQ(static_cast<LONG>(source.reads.size()), shown);
        for (auto [item, n] : source.reads) {
            EXPECT_GE(item, top);
            EXPECT_EQ(n, 1) << "item " << item;
        }
    }
}

TEST_F(NodeListTest, AfterADeleteNoItemShowsTheTextItHadBefore) {
    for (const char* id : {"A", "B", "C"}) ASSERT_TRUE(QVLNKADDNODE(h_, id, "", 0));
    CNodeIdListBox& list = dialog_.nodes;
    list.AttachNodes(Doc(), 1);
    // This read also puts item 1 in the list's cache, which is what a refill has to forget.
    ASSERT_EQ(Text(list, 1), "B");
    ASSERT_TRUE(QVLNKREMOVENODE(h_, "B"));
    list.ResetContent();  // a refill
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Text(list, 1), "C");
    // "AB" sorts between A and C, so item 1 changes its text once more, from "C" to "AB", and C
    // moves to index 2.
    ASSERT_TRUE(QVLNKADDNODE(h_, "AB", "", 0));
    list.AttachNodes(Doc(), 1);  // attaching again
    EXPECT_EQ(Text(list, 1), "AB");
    EXPECT_EQ(list.FindString(-1, "c"), 2);
}

TEST_F(NodeListTest, TheIconIsTransparentWhereItsBitmapIsTheClearColour) {
    ASSERT_TRUE(QVLNKADDNODE(h_, "VIDEO", "", QVLNK_NODE_VIDEO));
    CNodeIdListBox& list = dialog_.nodes;
    list.AttachNodes(Doc(), 0);
    Raster shot = qvtest::Render(list.m_hWnd);
    RECT client;
    list.GetClientRect(&client);
    POINT origin{0, 0};
    list.ClientToScreen(&origin);
    RECT window;
    list.GetWindowRect(&window);
    // The picture covers the whole window with its border, so client positions are shifted by the
    // border's width; the icon begins 2 pixels right of the client edge.
    int x = origin.x - window.left + 2, y = origin.y - window.top;
    // Icon 184: clear in its corner, its blue tile inside the black edge.
    EXPECT_EQ(qvtest::PixelColour(shot, x, y), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(qvtest::PixelColour(shot, x + 1, y + 1), RGB(0, 0, 0));
    EXPECT_EQ(qvtest::PixelColour(shot, x + 2, y + 2), RGB(0, 128, 255));
    // The hotword list draws its icon one pixel lower.
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h_, 1, "go", "VIDEO", 0));
    dialog_.hotwords.AttachHotwords(Doc(), 0);
    Raster words = qvtest::Render(dialog_.hotwords.m_hWnd);
    // The same x and y serve here, which relies on both lists having equal borders. The pixel that
    // was black in the node list is clear now, and the black edge is found one row below.
    EXPECT_EQ(qvtest::PixelColour(words, x + 1, y + 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(qvtest::PixelColour(words, x + 1, y + 2), RGB(0, 0, 0));
}

TEST_F(NodeListTest, WithNoProjectOpenBothListsAreEmpty) {
    // The database does hold a node and a hotword, so the empty lists below can come from the
    // closed project alone.
    ASSERT_TRUE(QVLNKADDNODE(h_, "A", "", 0));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h_, 1, "go", "A", 0));
    Project().open = false;
    dialog_.nodes.AttachNodes(Doc(), 1);
    dialog_.hotwords.AttachHotwords(Doc(), 1);
    EXPECT_EQ(dialog_.nodes.GetCount(), 0);
    EXPECT_EQ(dialog_.hotwords.GetCount(), 0);
    Paint(dialog_.nodes);
}

TEST_F(NodeListTest, AReadThatFailsWhileTheListPaintsIsShownOnceAfterThePaint) {
    for (const char* id : {"A", "B", "C", "D", "E"}) ASSERT_TRUE(QVLNKADDNODE(h_, id, "", 0));
    CNodeIdListBox& list = dialog_.nodes;
    list.AttachNodes(Doc(), 1);
    ASSERT_EQ(list.GetCount(), 5);
    // Removed behind the list's back: rows 2 to 4 can no longer be read.
    for (const char* id : {"C", "D", "E"}) ASSERT_TRUE(QVLNKREMOVENODE(h_, id));
    qvtest::ScriptedUser user;
    // One box is scripted for three unreadable rows: the failures of a single paint must be
    // gathered into one message.
    user.ExpectBox("There is no node number", IDOK);
    Paint(list);
    EXPECT_EQ(user.Asked().size(), 1u);
    // The count was read again after the failure and now covers just A and B, so the next paint
    // asks for no removed row.
    EXPECT_EQ(list.GetCount(), 2);
    Paint(list);  // nothing more to show: an unscripted box would fail the test
    EXPECT_EQ(user.Asked().size(), 1u);
}

}  // namespace
