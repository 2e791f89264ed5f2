// Menus: the item-state table by command and by position, editing, the menu bar's wrapping, and
// the messages a window gets when an item is chosen by keyboard, by mouse and from a pop-up.
#include <gtest/gtest.h>

#include "platform/testing/window_recorder.h"
#include "platform/user/menu.h"

namespace {

using wtest::Rec;

// The first tests work on menu handles alone: state flags, item lookup and editing. The rest
// attach the same small menu to a recorded window and compare the messages it receives. Menu
// tracking runs inside the call that starts it, so those tests queue keys or mouse events first,
// then start the menu, then read the log. The expected sequences are text lines that MenuSeq
// builds from the recorded messages.
enum Id : UINT { kOpen = 101, kSave = 102, kEdit = 105, kDeep = 110 };

// File (Open, separator, Save, More > Deep), Edit
struct TestMenu {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    // The menus are filled from the innermost outwards. Attaching a pop-up hands it to its parent,
    // so destroying the bar later destroys File and More too.
    TestMenu() {
        AppendMenu(more, MF_STRING, kDeep, "&Deep");
        AppendMenu(file, MF_STRING, kOpen, "&Open");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        // Save starts out checked, which the state table and the 0088 flags in the message
        // sequences rely on.
        AppendMenu(file, MF_STRING | MF_CHECKED, kSave, "&Save\tCtrl+S");
        AppendMenu(file, MF_POPUP, WordFromHandle(more), "&More");
        AppendMenu(bar, MF_POPUP, WordFromHandle(file), "&File");
        AppendMenu(bar, MF_STRING, kEdit, "&Edit");
    }
};

struct StateCase {
    const char* what;
    // CheckMenuItem and EnableMenuItem share this signature, so one test body can run either.
    UINT (*op)(HMENU, UINT, UINT);
    UINT item, flags;
    UINT returned;
    UINT stateBefore, stateAfter;  // GetMenuState of the item, by the same addressing
};

// A call returns only the kind of state it changes, not the whole state. GrayByCommand shows this:
// Save is checked before the call, yet EnableMenuItem returns MF_ENABLED, and the check mark
// survives next to the new gray flag. A missing item gives MENU_NOITEM for the call and for both
// state reads.
const StateCase kStateCases[] = {
    {"CheckByCommand", CheckMenuItem, kOpen, MF_BYCOMMAND | MF_CHECKED, MF_UNCHECKED, 0,
     MF_CHECKED},
    {"UncheckByPosition", CheckMenuItem, 2, MF_BYPOSITION | MF_UNCHECKED, MF_CHECKED, MF_CHECKED,
     0},
    {"GrayByCommand", EnableMenuItem, kSave, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED, MF_CHECKED,
     MF_CHECKED | MF_GRAYED},
    {"DisableByPosition", EnableMenuItem, 0, MF_BYPOSITION | MF_DISABLED, MF_ENABLED, 0,
     MF_DISABLED},
    {"GrayInANestedPopup", EnableMenuItem, kDeep, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED, 0,
     MF_GRAYED},
    {"CheckMissingCommand", CheckMenuItem, 999, MF_BYCOMMAND | MF_CHECKED, MENU_NOITEM, MENU_NOITEM,
     MENU_NOITEM},
    {"EnablePastTheEnd", EnableMenuItem, 9, MF_BYPOSITION | MF_ENABLED, MENU_NOITEM, MENU_NOITEM,
     MENU_NOITEM},
};

class MenuState : public ::testing::TestWithParam<StateCase> {};

TEST_P(MenuState, ChangesOneItemAndAnswersThePreviousState) {
    TestMenu m;
    const StateCase& c = GetParam();
    // Only the addressing bit is passed on to GetMenuState. MF_BYCOMMAND is zero, so a case
    // without MF_BYPOSITION looks its item up by command.
    UINT addressing = c.flags & MF_BYPOSITION;
    EXPECT_EQ(GetMenuState(m.file, c.item, addressing), c.stateBefore);
    EXPECT_EQ(c.op(m.file, c.item, c.flags), c.returned);
    EXPECT_EQ(GetMenuState(m.file, c.item, addressing), c.stateAfter);
    EXPECT_EQ(GetMenuState(m.bar, kEdit, MF_BYCOMMAND), 0u) << "other items untouched";
    DestroyMenu(m.bar);
}

// The case's text becomes part of the test name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Table, MenuState, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Menu, PopupStateHasItsItemCountInTheHighByte) {
    TestMenu m;
    // File has four items, counting the separator and More, so the value is 0x0410: the count 4 in
    // the high byte and MF_POPUP, 0x10, in the low one.
    EXPECT_EQ(GetMenuState(m.bar, 0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (4 << 8)));
    // A pop-up has no command of its own, and 0xFFFF says so.
    EXPECT_EQ(GetMenuItemID(m.bar, 0), 0xFFFFu);
    EXPECT_EQ(GetMenuItemID(m.bar, 1), static_cast<UINT>(kEdit));
    EXPECT_EQ(GetMenuItemID(m.file, 1), 0u) << "separator";
    EXPECT_EQ(GetSubMenu(m.bar, 0), m.file);
    EXPECT_EQ(GetSubMenu(m.bar, 1), nullptr);
    char text[32];
    // The search by command starts at the bar and goes down into File. The length counts the
    // ampersand and the tab: 5 for "&Save", 1 for the tab and 6 for "Ctrl+S" make 12.
    EXPECT_EQ(GetMenuString(m.bar, kSave, text, sizeof text, MF_BYCOMMAND), 12);
    EXPECT_STREQ(text, "&Save\tCtrl+S");
    // A buffer of 4 holds three characters and the terminating zero, and the returned length is
    // that of the cut text.
    EXPECT_EQ(GetMenuString(m.file, 0, text, 4, MF_BYPOSITION), 3);
    EXPECT_STREQ(text, "&Op");
    DestroyMenu(m.bar);
}

TEST(Menu, InsertModifyRemoveAndDelete) {
    TestMenu m;
    // The new item goes in front of Save and takes its position, 2.
    ASSERT_TRUE(InsertMenu(m.file, kSave, MF_BYCOMMAND | MF_STRING, 120, "Before save"));
    EXPECT_EQ(GetMenuItemID(m.file, 2), 120u);
    ASSERT_TRUE(InsertMenu(m.file, 0, MF_BYPOSITION | MF_STRING, 121, "First"));
    EXPECT_EQ(GetMenuItemID(m.file, 0), 121u);
    EXPECT_EQ(GetMenuItemCount(m.file), 6);
    // The item is found by its old command, 121, and from then on answers only to 122.
    ASSERT_TRUE(ModifyMenu(m.file, 121, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 122, "Changed"));
    EXPECT_EQ(GetMenuItemID(m.file, 0), 122u);
    EXPECT_EQ(GetMenuState(m.file, 122, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_FALSE(InsertMenu(m.file, 999, MF_BYCOMMAND, 1, "x"));
    // The order is now Changed, Open, separator, Before save, Save, More, which puts More at
    // position 5. RemoveMenu detaches a pop-up without destroying it.
    ASSERT_TRUE(RemoveMenu(m.file, 5, MF_BYPOSITION));  // More, kept alive
    EXPECT_TRUE(IsMenu(m.more));
    EXPECT_EQ(GetMenuState(m.bar, kDeep, MF_BYCOMMAND), MENU_NOITEM);
    // More is attached again so that deleting File has a nested pop-up to destroy.
    ASSERT_TRUE(AppendMenu(m.file, MF_POPUP, WordFromHandle(m.more), "&More"));
    ASSERT_TRUE(DeleteMenu(m.bar, 0, MF_BYPOSITION));  // File and its pop-ups destroyed
    EXPECT_FALSE(IsMenu(m.file));
    EXPECT_FALSE(IsMenu(m.more));
    EXPECT_EQ(GetMenuItemCount(m.bar), 1);
    // Open went with File, so the search from the bar no longer finds it.
    EXPECT_FALSE(RemoveMenu(m.bar, kOpen, MF_BYCOMMAND));
    EXPECT_TRUE(DestroyMenu(m.bar));
    // A destroyed menu gives -1, which keeps it apart from an empty menu's count of 0.
    EXPECT_EQ(GetMenuItemCount(m.bar), -1);
    EXPECT_FALSE(AppendMenu(m.bar, MF_STRING, 1, "x"));
}

// Gives each test a visible, focused window with the menu attached and an empty message log.
class MenuWindowTest : public wtest::WindowTest {
protected:
    void SetUp() override {
        wtest::WindowTest::SetUp();
        hwnd_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {0, 0, 400, 300});
        ASSERT_TRUE(SetMenu(hwnd_, menu_.bar));
        SetFocus(hwnd_);
        // Delivers what creation, SetMenu and SetFocus left pending, so that Clear can drop it and
        // the log starts with the test's own messages.
        PumpAll();
        Clear();
    }
    void TearDown() override {
        // The bar is detached before it is destroyed, so the window never refers to a dead menu
        // while the base class tears down.
        SetMenu(hwnd_, nullptr);
        DestroyMenu(menu_.bar);
        wtest::WindowTest::TearDown();
    }
    // The menu messages received, with the parameters that matter.
    std::vector<std::string> MenuSeq() {
        // Turns the log into one line per menu message, in the order received. The parameters
        // follow the 16-bit packing: for WM_MENUSELECT the low word of lParam holds the flags and
        // the high word the menu, while wParam is a command or, for a pop-up, its handle.
        std::vector<std::string> out;
        for (const Rec& r : Log()) {
            char buf[80];
            switch (r.msg) {
                case WM_INITMENU:
                    std::snprintf(buf, sizeof buf, "INITMENU %u", static_cast<unsigned>(r.wParam));
                    break;
                case WM_INITMENUPOPUP:
                    std::snprintf(buf, sizeof buf, "INITMENUPOPUP %u %u",
                                  static_cast<unsigned>(r.wParam),
                                  static_cast<unsigned>(LOWORD(r.lParam)));
                    break;
                case WM_MENUSELECT:
                    std::snprintf(buf, sizeof buf, "MENUSELECT %u %04X %u",
                                  static_cast<unsigned>(r.wParam),
                                  static_cast<unsigned>(LOWORD(r.lParam)),
                                  static_cast<unsigned>(HIWORD(r.lParam)));
                    break;
                case WM_COMMAND:
                    std::snprintf(buf, sizeof buf, "COMMAND %u %u", static_cast<unsigned>(r.wParam),
                                  static_cast<unsigned>(HIWORD(r.lParam)));
                    break;
                default:
                    // Goes on to the next record, so other messages never reach the push_back
                    // below with an unfilled buffer.
                    continue;
            }
            out.push_back(buf);
        }
        return out;
    }
    // Gives a handle as the decimal 16-bit word under which it appears in message parameters.
    std::string Num(HMENU h) { return std::to_string(WordFromHandle(h)); }
    TestMenu menu_;
    HWND hwnd_ = nullptr;
};

TEST_F(MenuWindowTest, AltMnemonicThenItemMnemonicSendsTheCommand) {
    // The key is queued first because MenuBarMnemonic returns only after the menu has closed.
    PostCharEvent('s');
    ASSERT_TRUE(MenuBarMnemonic(hwnd_, 'F'));
    // In the flags, 0x80 is highlighted, 0x10 a pop-up and 0x08 checked, so File shows 0090 and
    // the checked Save 0088. Opening File highlights Open before the key moves on to Save. FFFF
    // with a zero menu marks the close, and the command comes after it.
    std::vector<std::string> want = {
        "INITMENU " + Num(menu_.bar),
        "MENUSELECT " + Num(menu_.file) + " 0090 " + Num(menu_.bar),
        "INITMENUPOPUP " + Num(menu_.file) + " 0",
        "MENUSELECT 101 0080 " + Num(menu_.file),
        "MENUSELECT 102 0088 " + Num(menu_.file),
        "MENUSELECT 0 FFFF 0",
        "COMMAND 102 0",
    };
    EXPECT_EQ(MenuSeq(), want);
}

TEST_F(MenuWindowTest, ArrowsAndEnterChooseAndGrayedItemsSendNothing) {
    // Open is already highlighted when the pop-up appears, so a single Down is enough to reach
    // Save.
    PressKey(VK_DOWN);  // past the separator to Save
    PressKey(VK_RETURN);
    ASSERT_TRUE(MenuBarMnemonic(hwnd_, 'f'));
    std::vector<std::string> seq = MenuSeq();
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq.back(), "COMMAND 102 0");

    Clear();
    // Open is grayed through the bar, as lookup by command also covers pop-ups. Enter on it must
    // leave the close message as the last one, with no WM_COMMAND after it.
    EnableMenuItem(menu_.bar, kOpen, MF_GRAYED);
    PressKey(VK_RETURN);
    MenuBarMnemonic(hwnd_, 'f');
    seq = MenuSeq();
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq.back(), "MENUSELECT 0 FFFF 0");

    Clear();
    PressKey(VK_ESCAPE);
    MenuBarMnemonic(hwnd_, 'f');
    EXPECT_EQ(MenuSeq().back(), "MENUSELECT 0 FFFF 0");
}

TEST_F(MenuWindowTest, F10ThenArrowsWalkTheBar) {
    // The keyboard start highlights File without opening it. Right then moves to Edit and Enter
    // chooses it, which is why no INITMENUPOPUP is expected.
    PressKey(VK_RIGHT);
    PressKey(VK_RETURN);
    ASSERT_TRUE(MenuBarKeyboard(hwnd_));
    std::vector<std::string> want = {
        "INITMENU " + Num(menu_.bar),
        "MENUSELECT " + Num(menu_.file) + " 0090 " + Num(menu_.bar),
        "MENUSELECT 105 0080 " + Num(menu_.bar),
        "MENUSELECT 0 FFFF 0",
        "COMMAND 105 0",
    };
    EXPECT_EQ(MenuSeq(), want);
}

TEST_F(MenuWindowTest, MouseOnACommandOfTheBarAndOnAPopupItem) {
    RECT edit, file, w;
    ASSERT_TRUE(GetMenuItemRectInBar(hwnd_, 1, &edit));
    ASSERT_TRUE(GetMenuItemRectInBar(hwnd_, 0, &file));
    GetWindowRect(hwnd_, &w);
    EXPECT_EQ(file.right, edit.left);
    EXPECT_EQ(file.top, edit.top);
    // Item rectangles are relative to the window's corner, while the click is in screen
    // coordinates, so the window's position is added.
    ASSERT_TRUE(MenuBarClick(hwnd_, POINT{w.left + edit.left + 2, w.top + edit.top + 2}));
    // 8080 is the highlight flag together with 0x8000, which marks a selection made with the
    // mouse.
    std::vector<std::string> want = {
        "INITMENU " + Num(menu_.bar),
        "MENUSELECT 105 8080 " + Num(menu_.bar),
        "MENUSELECT 0 FFFF 0",
        "COMMAND 105 0",
    };
    EXPECT_EQ(MenuSeq(), want);

    Clear();
    int line = GetSystemMetrics(SM_CYMENU);
    // Open at the bar item's foot; Save is under Open and the separator (half a line).
    POINT save{w.left + file.left + 5, w.top + file.bottom + line + line / 2 + 2};
    // Both events wait in the queue and are taken up once the click below has opened File.
    PostMouseEvent(WM_LBUTTONDOWN, save);
    PostMouseEvent(WM_LBUTTONUP, save);
    ASSERT_TRUE(MenuBarClick(hwnd_, POINT{w.left + file.left + 2, w.top + file.top + 2}));
    std::vector<std::string> seq = MenuSeq();
    ASSERT_GE(seq.size(), 3u);
    // The first two entries are INITMENU and the highlighting of File, so the opening of the
    // pop-up comes third.
    EXPECT_EQ(seq[2], "INITMENUPOPUP " + Num(menu_.file) + " 0");
    EXPECT_EQ(seq.back(), "COMMAND 102 0");
    EXPECT_FALSE(MenuBarClick(hwnd_, POINT{w.left + 300, w.top + 200})) << "the client area";
}

TEST_F(MenuWindowTest, TrackPopupMenuWithoutInputClosesWithNothingChosen) {
    // With no input waiting, tracking ends by itself rather than blocking. A pop-up shown this way
    // has no bar, so the sequence starts without INITMENU.
    EXPECT_FALSE(TrackPopupMenu(menu_.file, TPM_LEFTALIGN, 50, 50, 0, hwnd_, nullptr));
    std::vector<std::string> want = {"INITMENUPOPUP " + Num(menu_.file) + " 0",
                                     "MENUSELECT 0 FFFF 0"};
    EXPECT_EQ(MenuSeq(), want);
    Clear();
    PostCharEvent('o');
    EXPECT_TRUE(TrackPopupMenu(menu_.file, TPM_LEFTALIGN, 50, 50, 0, hwnd_, nullptr));
    EXPECT_EQ(MenuSeq().back(), "COMMAND 101 0");
}

TEST_F(MenuWindowTest, BarWrapsToMoreLinesWhenItemsDoNotFit) {
    int line = GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(GetMenuBarHeight(hwnd_), line);
    RECT file, edit;
    GetMenuItemRectInBar(hwnd_, 0, &file);
    GetMenuItemRectInBar(hwnd_, 1, &edit);
    // The width from File's left edge to Edit's right edge is the narrowest that still holds both
    // on one line.
    int both = edit.right - file.left;
    struct Case {
        int width;
        int lines;
    };
    // One pixel less than that moves Edit to a second line. A width of 1 also gives two lines,
    // because an item too wide for the bar still takes just one line.
    for (Case c : {Case{both, 1}, Case{both - 1, 2}, Case{1, 2}, Case{1000, 1}}) {
        EXPECT_EQ(MenuBarHeight(menu_.bar, c.width), c.lines * line) << c.width;
    }
    // MF_MENUBREAK starts a new line at Edit even though 1000 pixels would hold both items.
    ModifyMenu(menu_.bar, 1, MF_BYPOSITION | MF_STRING | MF_MENUBREAK, kEdit, "&Edit");
    EXPECT_EQ(MenuBarHeight(menu_.bar, 1000), 2 * line);
    EXPECT_EQ(GetMenuBarHeight(hwnd_), 2 * line);
    EXPECT_EQ(MenuBarHeight(nullptr, 1000), 0);
}

TEST_F(MenuWindowTest, PaintsTheBarInMenuColoursWithGrayedTextAndAFootLine) {
    EnableMenuItem(menu_.bar, kEdit, MF_GRAYED);
    // The bar lies outside the client area, so the window DC is needed; its origin matches that of
    // the item rectangles.
    HDC dc = GetWindowDC(hwnd_);
    PaintMenuBar(hwnd_, dc);
    RECT file, edit;
    GetMenuItemRectInBar(hwnd_, 0, &file);
    GetMenuItemRectInBar(hwnd_, 1, &edit);
    // Counts the pixels of one colour in an item. The bottom row is left out because it holds the
    // foot line, whose frame colour could otherwise be counted as text.
    auto count = [&](const RECT& r, COLORREF c) {
        int n = 0;
        for (int y = r.top; y < r.bottom - 1; ++y)
            for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == c;
        return n;
    };
    EXPECT_GT(count(file, GetSysColor(COLOR_MENU)), 0);
    EXPECT_GT(count(file, GetSysColor(COLOR_MENUTEXT)), 0) << "File in menu text";
    EXPECT_EQ(count(edit, GetSysColor(COLOR_MENUTEXT)), 0) << "Edit is grayed";
    EXPECT_GT(count(edit, GetSysColor(COLOR_GRAYTEXT)), 0);
    EXPECT_EQ(GetPixel(dc, file.left + 1, file.bottom - 1), GetSysColor(COLOR_WINDOWFRAME));
    ReleaseDC(hwnd_, dc);
}

TEST_F(MenuWindowTest, SystemMenuHasTheStandardCommandsAndReverts) {
    HMENU sys = GetSystemMenu(hwnd_, FALSE);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(GetSystemMenu(hwnd_, FALSE), sys);
    EXPECT_EQ(GetMenuItemCount(sys), 7);
    // Close is the last of the seven entries, at position 6.
    EXPECT_EQ(GetMenuItemID(sys, 6), static_cast<UINT>(SC_CLOSE));
    EnableMenuItem(sys, SC_CLOSE, MF_GRAYED);
    // Passing TRUE throws away the window's changed copy and returns null. The next call with
    // FALSE then supplies a new menu, in which Close is enabled again.
    EXPECT_EQ(GetSystemMenu(hwnd_, TRUE), nullptr);
    HMENU fresh = GetSystemMenu(hwnd_, FALSE);
    EXPECT_EQ(GetMenuState(fresh, SC_CLOSE, MF_BYCOMMAND), 0u);
    // Reverting the system menu must leave the window's menu bar alone.
    EXPECT_EQ(GetMenu(hwnd_), menu_.bar);
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, hwnd_, {0, 0, 10, 10}, 5);
    // A child window can't have a menu bar, so SetMenu refuses it.
    EXPECT_FALSE(SetMenu(child, menu_.bar));
}

}  // namespace
