// The link windows' fixture (see link_fixture.h).
#include "tests/app/link_fixture.h"

#include "platform/afx/afx_wnd.h"
#include "platform/core/codepage.h"
#include "platform/user/edit.h"

namespace shelltest {

// Fills a small link database for tests and turns what is stored in it into short strings that a
// test can compare. The project is marked open before the program starts, and only then are nodes
// and links added, through the handle of the running document. Other helpers read a dialog
// control's text and type into a combo box by sending messages to its edit control.
void LinkWindowTest::SetUp() {
    ShellTest::SetUp();
    Project().open = true;
    Start();
    const QVLNKHANDLE h = Link();
    struct Node {
        const char* id;
        WORD flags;
    };
    for (const Node& n :
         {Node{"Plain", 0}, Node{"Lonely", QVLNK_NODE_ISOLATED}, Node{"Movie", QVLNK_NODE_VIDEO},
          Node{"Tune", QVLNK_NODE_SOUND}, Node{"Song", QVLNK_NODE_MIDI},
          Node{"Contents", QVLNK_NODE_INDEX}, Node{"Photo", QVLNK_NODE_PICTURE}})
        ASSERT_TRUE(QVLNKADDNODE(h, n.id, n.id, n.flags));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_JUMP, "Go", "Plain", 0));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_POPUP, "Peek", "Movie", 1));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_MACRO, "Run", "Print", 0));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_WEB, "Site", "http://example.org/", 0));
    // Two adds under one source and category build one list, so ReferencesOf(0, "Engines") reads
    // like "Parts: Plain Tune; Pictures: Photo", in whatever order the database gives them.
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "Engines", "Parts", "Plain"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "Engines", "Parts", "Tune"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 0, "Engines", "Pictures", "Photo"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, 1, "Contents", "Parts", "Plain"));
}

std::string LinkWindowTest::LinkOf(const char* hotword) const {
    std::string target;
    WORD flags = 0;
    const LONG type = TypeOf(hotword);
    // A negative type is taken as no such link, so its target and flags are not asked for.
    if (type < 0) return "none";
    QVLNKGETHOTWORDLINKINFO(Link(), hotword, target, &flags);
    return std::to_string(type) + " " + target + " " + std::to_string(flags);
}

std::string LinkWindowTest::ReferencesOf(int kind, const char* source) const {
    std::string out;
    const LONG categories = QVLNKNUMREFERENCECATEGORIES(Link(), kind, source);
    for (LONG c = 0; c < categories; ++c) {
        std::string category;
        QVLNKGETREFERENCECATEGORY(Link(), kind, source, c, category);
        if (!out.empty()) out += "; ";
        out += category + ":";
        const LONG nodes = QVLNKNUMREFERENCENODES(Link(), kind, source, category.c_str());
        for (LONG n = 0; n < nodes; ++n) {
            std::string node;
            QVLNKGETREFERENCENODE(Link(), kind, source, category.c_str(), n, node);
            out += " " + node;
        }
    }
    return out;
}

std::string LinkWindowTest::Text(HWND dialog, int id) {
    // Starts empty and holds at most 511 characters and the NUL; longer text is cut.
    char text[512] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

}  // namespace shelltest

namespace shelltest {

void LinkWindowTest::TypeIntoCombo(HWND dialog, int id, const std::string& text) {
    HWND combo = GetDlgItem(dialog, id);
    ASSERT_TRUE(combo);
    for (HWND child = GetWindow(combo, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[16] = "";
        GetClassName(child, cls, sizeof cls);
        if (lstrcmpi(cls, "EDIT") != 0) continue;
        SetFocus(child);
        // The long parameter packs the range 0 to 65535, which selects the text for WM_CLEAR to
        // delete.
        SendMessage(child, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        SendMessage(child, WM_CLEAR, 0, 0);
        // The cast to BYTE keeps characters above 127 positive: 0xE9 arrives as 233, not as a
        // sign-extended number.
        for (char c : text) SendMessage(child, WM_CHAR, static_cast<BYTE>(c), 1);
        return;
    }
    ADD_FAILURE() << "combo box " << id << " has no edit";
}

}  // namespace shelltest
