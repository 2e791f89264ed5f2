// The menu bar in the window: the client area below it (one line, or more when it wraps), the
// hit test over it, the mouse and keyboard reaching it through the message loop and the default
// window procedure, its painting with the frame, and its end with the window.
#include <gtest/gtest.h>

#include "platform/testing/window_recorder.h"
#include "platform/user/menu.h"

namespace {

using wtest::Rec;

// Puts a menu bar on a window whose messages are recorded and checks its layout, hit tests, input,
// painting and lifetime. The fixture measures the client area, sets the menu, gives the window the
// focus and empties the record, so a test starts with File at position 0, Edit at position 1 and
// nothing logged. Input tests queue all their events before pumping, because an open menu takes
// the later ones in its own loop. They then read the record back as short strings or command ids.
enum Id : UINT { kOpen = 101, kSave = 102, kEdit = 105 };

class MenuWiringTest : public wtest::WindowTest {
protected:
    void SetUp() override {
        wtest::WindowTest::SetUp();
        AppendMenu(file_, MF_STRING, kOpen, "&Open");
        AppendMenu(file_, MF_STRING, kSave, "&Save");
        AppendMenu(bar_, MF_POPUP, WordFromHandle(file_), "&File");
        AppendMenu(bar_, MF_STRING, kEdit, "&Edit");
        hwnd_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {0, 0, 400, 300});
        // Has to come before SetMenu, as the tests measure later client sizes against this one.
        GetClientRect(hwnd_, &bare_);
        ASSERT_TRUE(SetMenu(hwnd_, bar_));
        SetFocus(hwnd_);
        PumpAll();
        Clear();
    }
    void TearDown() override {
        // A test that calls SetMenu with null leaves the bar without a window, so it is destroyed
        // here, and its pop-up goes with it.
        DestroyMenu(bar_);  // fails harmlessly when a test destroyed it with its window
        wtest::WindowTest::TearDown();
    }
    int ClientHeight() {
        RECT r;
        GetClientRect(hwnd_, &r);
        return r.bottom - r.top;
    }
    // Gives screen coordinates, which posted mouse events and the hit test need, from a rectangle
    // that counts from the window's corner. With the window at 0,0 and an item at 4,24 the point
    // is 7,27.
    POINT OnBarItem(int position) {
        RECT item, w;
        EXPECT_TRUE(GetMenuItemRectInBar(hwnd_, position, &item));
        GetWindowRect(hwnd_, &w);
        return POINT{w.left + item.left + 3, w.top + item.top + 3};
    }
    // The menu messages the window got, with the parameters that say what was chosen.
    std::vector<std::string> MenuSeq() {
        std::vector<std::string> out;
        for (const Rec& r : Log()) {
            if (r.window != "main") continue;
            char buf[80];
            switch (r.msg) {
                case WM_INITMENU:
                    std::snprintf(buf, sizeof buf, "INITMENU %u", static_cast<unsigned>(r.wParam));
                    break;
                case WM_INITMENUPOPUP:
                    std::snprintf(buf, sizeof buf, "INITMENUPOPUP %u",
                                  static_cast<unsigned>(r.wParam));
                    break;
                case WM_MENUSELECT:
                    // The low word of lParam holds the item's flags: 8080 is MF_MOUSESELECT with
                    // MF_HILITE, and FFFF with item 0 says that the menu has closed.
                    std::snprintf(buf, sizeof buf, "MENUSELECT %u %04X",
                                  static_cast<unsigned>(r.wParam),
                                  static_cast<unsigned>(LOWORD(r.lParam)));
                    break;
                case WM_COMMAND:
                    std::snprintf(buf, sizeof buf, "COMMAND %u", static_cast<unsigned>(r.wParam));
                    break;
                default:
                    // Goes on with the next record, so buf is pushed only when a case has filled
                    // it.
                    continue;
            }
            out.push_back(buf);
        }
        return out;
    }
    // Takes commands from any window; the key test checks separately that they went to main.
    std::vector<UINT> Commands() {
        std::vector<UINT> out;
        for (const Rec& r : Log())
            if (r.msg == WM_COMMAND) out.push_back(r.wParam);
        return out;
    }
    std::string Num(HMENU h) { return std::to_string(WordFromHandle(h)); }

    HMENU bar_ = CreateMenu();
    HMENU file_ = CreatePopupMenu();
    HWND hwnd_ = nullptr;
    RECT bare_{};  // the client area before the menu was set
};

TEST_F(MenuWiringTest, ClientAreaShrinksByTheBarAndByEachWrappedLine) {
    int line = GetSystemMetrics(SM_CYMENU);
    int bare = bare_.bottom - bare_.top;
    EXPECT_EQ(ClientHeight(), bare - line);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    RECT w;
    GetWindowRect(hwnd_, &w);
    RECT item;
    GetMenuItemRectInBar(hwnd_, 0, &item);
    // Item rectangles count from the window's top, so the item's bottom equals the distance from
    // there to the client area.
    EXPECT_EQ(origin.y - w.top, item.bottom) << "the client area starts under the bar";

    ModifyMenu(bar_, 1, MF_BYPOSITION | MF_STRING | MF_MENUBREAK, kEdit, "&Edit");
    DrawMenuBar(hwnd_);
    EXPECT_EQ(ClientHeight(), bare - 2 * line) << "a break puts Edit on a second line";

    ModifyMenu(bar_, 1, MF_BYPOSITION | MF_STRING, kEdit, "&Edit");
    DrawMenuBar(hwnd_);
    EXPECT_EQ(ClientHeight(), bare - line);

    // Narrow enough that Edit no longer fits beside File (but wider than the smallest window the
    // frame allows): the bar wraps at the new width.
    ModifyMenu(bar_, 1, MF_BYPOSITION | MF_STRING, kEdit, "&Edit the document");
    DrawMenuBar(hwnd_);
    EXPECT_EQ(ClientHeight(), bare - line);
    RECT file, edit;
    GetMenuItemRectInBar(hwnd_, 0, &file);
    GetMenuItemRectInBar(hwnd_, 1, &edit);
    int frame = (w.right - w.left) - (bare_.right - bare_.left);
    // One pixel less client width than the two items need together: with a frame of 8 and items
    // spanning 150, the window becomes 157 wide and its client area 149.
    int narrow = frame + (edit.right - file.left) - 1;
    // A width below the minimum could be raised by the move, and the bar might then not wrap.
    ASSERT_GT(narrow, GetSystemMetrics(SM_CXMINTRACK));
    MoveWindow(hwnd_, 0, 0, narrow, 300, TRUE);
    // The bracket is the height of caption and borders, which the old w still gives since only the
    // width has changed.
    EXPECT_EQ(ClientHeight(), 300 - (w.bottom - w.top - bare) - 2 * line);

    SetMenu(hwnd_, nullptr);
    EXPECT_EQ(ClientHeight(), 300 - (w.bottom - w.top - bare));
}

TEST_F(MenuWiringTest, HitTestAnswersMenuOverTheBarOnly) {
    RECT w;
    GetWindowRect(hwnd_, &w);
    POINT client{0, 0};
    ClientToScreen(hwnd_, &client);
    struct Case {
        POINT pt;
        LRESULT hit;
    };
    POINT file = OnBarItem(0);
    // The bar fills the rows just above the client area. With a menu line of 20 and the client
    // area at y 44 it covers 24 to 43, so the last point, at 21, lies in the caption.
    const Case cases[] = {
        {file, HTMENU},
        {POINT{w.right - 20, file.y}, HTMENU},  // past the last item, still the bar
        {POINT{client.x + 5, client.y}, HTCLIENT},
        {POINT{client.x + 50, client.y - GetSystemMetrics(SM_CYMENU) - 3}, HTCAPTION},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(hwnd_, WM_NCHITTEST, 0,
                              MAKELPARAM(static_cast<WORD>(c.pt.x), static_cast<WORD>(c.pt.y))),
                  c.hit)
            << c.pt.x << "," << c.pt.y;
    }
}

TEST_F(MenuWiringTest, ClickOnTheBarThroughTheLoopChoosesTheItem) {
    POINT edit = OnBarItem(1);
    PostMouseEvent(WM_LBUTTONDOWN, edit);
    PostMouseEvent(WM_LBUTTONUP, edit);
    PumpAll();
    // The command comes last, after the menu has reported its closing with item 0 and FFFF.
    std::vector<std::string> want = {
        "INITMENU " + Num(bar_),
        "MENUSELECT 105 8080",
        "MENUSELECT 0 FFFF",
        "COMMAND 105",
    };
    EXPECT_EQ(MenuSeq(), want);

    Clear();
    POINT inside{0, 0};
    ClientToScreen(hwnd_, &inside);
    inside.x += 20;
    inside.y += 20;
    PostMouseEvent(WM_LBUTTONDOWN, inside);
    PostMouseEvent(WM_LBUTTONUP, inside);
    PumpAll();
    EXPECT_TRUE(MenuSeq().empty()) << "a click in the client area opens nothing";
}

struct KeyCase {
    const char* what;
    std::vector<std::pair<UINT, BOOL>> keys;  // key, down
    bool focusInChild;
    bool opens;  // the bar is entered (WM_INITMENU)
    std::vector<UINT> commands;
};

// Entering by F10 or Alt alone selects File first, so Right moves to Edit and Enter chooses it,
// 105. Another key pressed while Alt is down stops the release of Alt from entering the bar, and X
// belongs to no item, so Right and Enter then stay ordinary keys.
const KeyCase kKeyCases[] = {
    {"AltLetterThenItemLetter",
     {{VK_MENU, 1}, {'F', 1}, {'F', 0}, {VK_MENU, 0}, {'S', 1}, {'S', 0}},
     false,
     true,
     {kSave}},
    {"AltLetterFromAChild",
     {{VK_MENU, 1}, {'F', 1}, {'F', 0}, {VK_MENU, 0}, {'O', 1}, {'O', 0}},
     true,
     true,
     {kOpen}},
    {"F10ThenRightAndEnter",
     {{VK_F10, 1}, {VK_F10, 0}, {VK_RIGHT, 1}, {VK_RIGHT, 0}, {VK_RETURN, 1}, {VK_RETURN, 0}},
     false,
     true,
     {kEdit}},
    {"AltAloneThenRightAndEnter",
     {{VK_MENU, 1}, {VK_MENU, 0}, {VK_RIGHT, 1}, {VK_RIGHT, 0}, {VK_RETURN, 1}, {VK_RETURN, 0}},
     false,
     true,
     {kEdit}},
    {"AltWithAnotherKeyIsNotAlone",
     {{VK_MENU, 1},
      {'X', 1},
      {'X', 0},
      {VK_MENU, 0},
      {VK_RIGHT, 1},
      {VK_RIGHT, 0},
      {VK_RETURN, 1},
      {VK_RETURN, 0}},
     false,
     false,
     {}},
    {"AltAloneThenEscape",
     {{VK_MENU, 1}, {VK_MENU, 0}, {VK_ESCAPE, 1}, {VK_ESCAPE, 0}},
     false,
     true,
     {}},
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test beside the fixture's own.
class MenuKeys : public MenuWiringTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeys, ReachTheMenuBarThroughTheLoop) {
    const KeyCase& c = GetParam();
    if (c.focusInChild) {
        HWND child = Make("child", WS_CHILD | WS_VISIBLE, hwnd_, {0, 0, 50, 20}, 7);
        SetFocus(child);
        PumpAll();
        Clear();
    }
    for (auto [key, down] : c.keys) PostKeyEvent(key, down);
    PumpAll();
    EXPECT_EQ(Commands(), c.commands);
    int opened = 0;
    for (const Rec& r : Log()) opened += r.msg == WM_INITMENU;
    EXPECT_EQ(opened, c.opens ? 1 : 0);
    for (const Rec& r : Log()) {
        if (r.msg != WM_COMMAND) continue;
        EXPECT_EQ(r.window, "main") << "the command goes to the window with the bar";
    }
}

// gtest takes only letters, digits and underscores in these names and needs them to differ, which
// binds the what fields.
INSTANTIATE_TEST_SUITE_P(Table, MenuKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(MenuWiringTest, FramePaintingDrawsTheBar) {
    RECT file;
    GetMenuItemRectInBar(hwnd_, 0, &file);
    HDC dc = GetWindowDC(hwnd_);
    RECT all{0, 0, 400, 300};
    // Covers the whole window in another colour first, so that the menu colours found below must
    // come from WM_NCPAINT.
    FillRect(dc, &all, GetSysColorBrush(COLOR_APPWORKSPACE));
    SendMessage(hwnd_, WM_NCPAINT, 0, 0);
    int text = 0;
    // Stops short of the last row, which holds the line under the bar in the frame colour and
    // could be counted as text.
    for (int y = file.top; y < file.bottom - 1; ++y)
        for (int x = file.left; x < file.right; ++x)
            text += GetPixel(dc, x, y) == GetSysColor(COLOR_MENUTEXT);
    EXPECT_GT(text, 0) << "File drawn in menu text";
    EXPECT_EQ(GetPixel(dc, file.left + 1, file.top + 1), GetSysColor(COLOR_MENU));
    EXPECT_EQ(GetPixel(dc, file.left + 1, file.bottom - 1), GetSysColor(COLOR_WINDOWFRAME));
    ReleaseDC(hwnd_, dc);
}

TEST_F(MenuWiringTest, DestroyingTheWindowDestroysItsMenu) {
    DestroyWindow(hwnd_);
    EXPECT_FALSE(IsMenu(bar_));
    EXPECT_FALSE(IsMenu(file_)) << "with its pop-ups";
    EXPECT_EQ(GetMenu(hwnd_), nullptr);

    // A window that takes its menu back in WM_DESTROY keeps it alive.
    HMENU kept = CreateMenu();
    AppendMenu(kept, MF_STRING, kOpen, "&Open");
    HWND other = Make("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {0, 0, 300, 200});
    ASSERT_TRUE(SetMenu(other, kept));
    On(other, WM_DESTROY, [](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
        SetMenu(h, nullptr);
        return 0;
    });
    DestroyWindow(other);
    EXPECT_TRUE(IsMenu(kept));
    // No window owns this menu any longer, so the test has to destroy it.
    DestroyMenu(kept);
}

}  // namespace
