// Menus and the person: a top-level window's menu bar from its class or from CreateWindow, its
// menus going with it, and pop-ups left open by the queued input (TrackPopupMenu, a drop-down of
// the bar, the system menu) answered by the scripted user, with the messages before and after.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/res/resource.h"
#include "platform/testing/sandbox.h"
#include "platform/user/menu.h"

namespace {

// Checks that a window's menus appear, get answered and go away with it, by comparing handles,
// item texts and logged messages. The fixture registers two classes with one window procedure
// between them, one class with a menu resource and one without. That procedure writes the menu
// messages it gets into a global log. A test scripts the answer first and then makes the call that
// opens a menu; the call returns only when the menu has ended, so the log is read straight away
// with no message pump between.
constexpr WORD kClassMenu = 200;
enum Id : UINT { kOpen = 201, kPrint = 202, kHelp = 203, kRecent1 = 211 };

std::vector<std::string> g_log;

// Logged messages still go on to the default handling. The last test relies on this: the SC_CLOSE
// it logs must also destroy the window.
LRESULT MenuWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    char line[64];
    switch (msg) {
        case WM_INITMENUPOPUP:
            // wParam carries the menu handle as a word. The high word of lParam is 1 for the
            // system menu and 0 otherwise, so the pop-up with Open, Print and Recent gives 3 0.
            std::snprintf(line, sizeof line, "INITMENUPOPUP %u %u",
                          static_cast<unsigned>(
                              GetMenuItemCount(HandleFromWord<HMENU>(static_cast<WORD>(wParam)))),
                          static_cast<unsigned>(HIWORD(static_cast<DWORD>(lParam))));
            g_log.push_back(line);
            break;
        case WM_COMMAND:
        case WM_SYSCOMMAND:
            std::snprintf(line, sizeof line, "%s %u", msg == WM_COMMAND ? "COMMAND" : "SYSCOMMAND",
                          static_cast<unsigned>(wParam));
            g_log.push_back(line);
            break;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

class MenuUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = MenuWndProc;
        wc.hInstance = GetProgramInstance();
        wc.lpszClassName = "MenuTest";
        wc.lpszMenuName = MAKEINTRESOURCE(kClassMenu);
        ASSERT_TRUE(RegisterClass(&wc));
        wc.lpszClassName = "NoMenuTest";
        wc.lpszMenuName = nullptr;
        ASSERT_TRUE(RegisterClass(&wc));
    }

    static HWND Make(const char* cls, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                     HWND parent = nullptr, HMENU menu = nullptr) {
        return CreateWindow(cls, "Menus", style, 0, 0, 300, 200, parent, menu, GetProgramInstance(),
                            nullptr);
    }

    static int ClientHeight(HWND h) {
        RECT r;
        GetClientRect(h, &r);
        return r.bottom;
    }

    // Reads by position, so items that open pop-ups are included like plain ones; a bar with File
    // and Help gives &File|&Help, and an empty menu an empty string.
    static std::string Texts(HMENU menu) {
        std::string all;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = "";
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            all += (i ? "|" : "") + std::string(text);
        }
        return all;
    }

    qvtest::Sandbox sandbox_;
    // Must stay below sandbox_, since members are initialised in order and this reference is taken
    // from it.
    qvtest::ScriptedUser& user_ = sandbox_.User();
};

TEST_F(MenuUserTest, TopLevelWindowsGetTheirMenuBarWhenCreated) {
    HMENU given = CreateMenu();
    AppendMenu(given, MF_STRING, 300, "&Given");
    HWND plain = Make("NoMenuTest");
    HWND parent = Make("NoMenuTest");
    struct Case {
        const char* behaviour;
        HWND hwnd;
        const char* bar;  // null: none
    };
    const Case cases[] = {
        {"the class's menu", Make("MenuTest"), "&File|&Help"},
        {"the menu given wins", Make("MenuTest", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, given),
         "&Given"},
        {"a child has none",
         Make("MenuTest", WS_CHILD | WS_VISIBLE, parent, HandleFromWord<HMENU>(7)), nullptr},
        {"a class without one", plain, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.hwnd, nullptr) << c.behaviour;
        HMENU bar = GetMenu(c.hwnd);
        if (!c.bar) {
            EXPECT_EQ(bar, nullptr) << c.behaviour;
            continue;
        }
        ASSERT_NE(bar, nullptr) << c.behaviour;
        EXPECT_EQ(Texts(bar), c.bar) << c.behaviour;
        // Both windows are 300 by 200 with the same style, so only the bar can make their client
        // heights differ.
        EXPECT_EQ(ClientHeight(plain) - ClientHeight(c.hwnd), GetSystemMetrics(SM_CYMENU))
            << c.behaviour << ": the client area starts below the bar";
    }
    EXPECT_EQ(GetDlgCtrlID(cases[2].hwnd), 7) << "a child's menu argument is its id";
}

TEST_F(MenuUserTest, MenuBarAndSystemMenuGoWithTheirWindow) {
    HWND h = Make("MenuTest");
    // Both handles are taken while the window lives, because afterwards there is no window to ask
    // for them.
    HMENU bar = GetMenu(h), sys = GetSystemMenu(h, FALSE);
    ASSERT_TRUE(IsMenu(bar));
    ASSERT_TRUE(IsMenu(sys));
    DestroyWindow(h);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(sys));
}

TEST_F(MenuUserTest, TrackPopupMenuAsksThePersonWhenTheInputRunsOut) {
    HWND h = Make("MenuTest");
    HMENU file = GetSubMenu(GetMenu(h), 0);
    struct Case {
        const char* behaviour;
        UINT choice;  // 0: dismissed
        BOOL chosen;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"an item of the pop-up", kOpen, TRUE, {"INITMENUPOPUP 3 0", "COMMAND 201"}},
        {"an item of a pop-up inside",
         kRecent1,
         TRUE,
         {"INITMENUPOPUP 3 0", "INITMENUPOPUP 1 0", "COMMAND 211"}},
        {"dismissed", 0, FALSE, {"INITMENUPOPUP 3 0"}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // The answer has to be in place beforehand, as TrackPopupMenu does not return until the
        // menu is over.
        c.choice ? user_.ChooseMenuItem(c.choice) : user_.DismissMenu();
        EXPECT_EQ(TrackPopupMenu(file, TPM_LEFTALIGN, 20, 20, 0, h, nullptr), c.chosen)
            << c.behaviour;
        EXPECT_EQ(g_log, c.log) << c.behaviour;
    }
    EXPECT_EQ(user_.Menus().back(), "&Open|&Print|&Recent");

    // Queued input that chooses needs no answer.
    g_log.clear();
    PostCharEvent('o');
    EXPECT_TRUE(TrackPopupMenu(file, TPM_LEFTALIGN, 20, 20, 0, h, nullptr));
    EXPECT_EQ(g_log.back(), "COMMAND 201");
    // Still the three menus of the table: the fourth call found its answer, the mnemonic of &Open,
    // in the queue and asked nobody.
    EXPECT_EQ(user_.Menus().size(), 3u);
}

TEST_F(MenuUserTest, UnscriptedOrImpossibleChoicesFailWithTheItems) {
    HWND h = Make("MenuTest");
    HMENU file = GetSubMenu(GetMenu(h), 0);
    // The macro wants exactly one failure, with this text. The inner EXPECT_FALSE must therefore
    // pass, or it would add a second one.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(TrackPopupMenu(file, 0, 20, 20, 0, h, nullptr)),
                            "unscripted menu [&Open|&Print|&Recent]");
    user_.ChooseMenuItem(kPrint);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(TrackPopupMenu(file, 0, 20, 20, 0, h, nullptr)),
                            "disabled");
    // Help stands in the bar, not among the items of this pop-up.
    user_.ChooseMenuItem(kHelp);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(TrackPopupMenu(file, 0, 20, 20, 0, h, nullptr)),
                            "no such item");
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "COMMAND 202"), 0);
}

TEST_F(MenuUserTest, BarDropDownAndSystemMenuAreAnsweredToo) {
    HWND h = Make("MenuTest");
    RECT item, w;
    ASSERT_TRUE(GetMenuItemRectInBar(h, 0, &item));
    GetWindowRect(h, &w);
    user_.ChooseMenuItem(kOpen);
    // The item's rectangle counts from the window's corner, so the corner is added to get a screen
    // point, and 3 pixels lead inside the item.
    EXPECT_TRUE(MenuBarClick(h, POINT{w.left + item.left + 3, w.top + item.top + 3}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"INITMENUPOPUP 3 0", "COMMAND 201"}));

    // Alt and Space open the system menu; Close chosen there closes the window.
    g_log.clear();
    user_.ChooseMenuItem(SC_CLOSE);
    // Bit 29 of lParam says that Alt was down with the key.
    SendMessage(h, WM_SYSCHAR, ' ', 1L << 29);
    // 61536 is 0xF060, SC_CLOSE; the 1 in the first entry marks the system menu.
    EXPECT_EQ(g_log, (std::vector<std::string>{"INITMENUPOPUP 7 1", "SYSCOMMAND 61536"}));
    EXPECT_FALSE(IsWindow(h));
}

}  // namespace
