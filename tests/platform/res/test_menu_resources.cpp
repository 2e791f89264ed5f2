// Menus and accelerators from the compiled templates.rc: LoadMenu builds the menu the template
// describes, and TranslateAccelerator turns matching keys into WM_COMMAND with 1 in the high
// word, after WM_INITMENU when the command is on the window's menu, and none for a grayed item.
#include <gtest/gtest.h>

#include "platform/testing/window_recorder.h"
#include "platform/user/accel.h"
#include "platform/user/menu.h"
#include "tests/platform/res/templates_ids.h"

namespace {

TEST(LoadMenu, BuildsTheTemplatesItemsAndStates) {
    HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(IDM_MAIN));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 5);
    EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(IDM_OPEN));
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(bar, 102, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED | MF_GRAYED));
    EXPECT_EQ(GetMenuState(bar, 103, MF_BYCOMMAND), static_cast<UINT>(MF_DISABLED));
    EXPECT_EQ(GetMenuState(bar, 104, MF_BYCOMMAND), static_cast<UINT>(MF_MENUBREAK));
    EXPECT_EQ(GetMenuState(bar, 2, MF_BYPOSITION) & 0xFF, static_cast<UINT>(MF_POPUP));
    EXPECT_EQ(GetMenuState(bar, 2, MF_BYPOSITION) >> 8, 1u) << "the pop-up's item count";
    char text[32];
    GetMenuString(bar, IDM_OPEN, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Open...\tCtrl+O");
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(999)), nullptr);
    DestroyMenu(bar);
}

class AccelTest : public wtest::WindowTest {};

TEST_F(AccelTest, TranslatesMatchingKeysOnly) {
    HWND h = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {0, 0, 300, 200});
    HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(IDM_MAIN));
    ASSERT_TRUE(SetMenu(h, bar));
    HACCEL accel = LoadAccelerators(nullptr, MAKEINTRESOURCE(IDA_MAIN));
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(IDA_MAIN)), accel);
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(999)), nullptr);
    struct Case {
        UINT message;
        WPARAM key;
        bool handled;
        UINT command;  // 0: none sent
        bool initMenu;
    };
    const Case cases[] = {
        {WM_CHAR, 15, true, IDM_OPEN, true},   // "^O"
        {WM_CHAR, 'q', true, 0, true},         // Exit, grayed below: eaten without a command
        {WM_CHAR, 'Q', false, 0, false},       // ASCII entries match the character exactly
        {WM_KEYDOWN, VK_F1, true, 106, true},  // About
        {WM_KEYDOWN, 'X', false, 0, false},    // needs Control and Shift down
        {WM_SYSKEYDOWN, VK_DELETE, true, 108, false},  // not on the menu: no WM_INITMENU
        {WM_KEYDOWN, VK_DELETE, false, 0, false},      // without Alt
        {WM_KEYUP, VK_F1, false, 0, false},
    };
    EnableMenuItem(bar, 104, MF_GRAYED);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " " + std::to_string(c.key));
        Clear();
        MSG msg{h, c.message, c.key, 0, 0, {0, 0}};
        EXPECT_EQ(TranslateAccelerator(h, accel, &msg) != 0, c.handled);
        std::vector<std::string> want;
        if (c.initMenu) want.push_back("main:0x0116");
        if (c.command) want.push_back("main:WM_COMMAND");
        EXPECT_EQ(wtest::Recorder::Get().Seq({WM_GETTEXT, WM_NCPAINT}), want);
        for (const auto& r : Log()) {
            if (r.msg == WM_COMMAND) {
                EXPECT_EQ(r.wParam, c.command);
                EXPECT_EQ(HIWORD(r.lParam), 1);
            }
        }
    }
    SetMenu(h, nullptr);
    DestroyMenu(bar);
}

}  // namespace
