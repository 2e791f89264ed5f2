// A user who works the layer's windows (the display's user, here scripted): a pop-up menu shown
// as a window of its own that waits for input, highlights the item under the pointer and goes
// when chosen or dismissed; the message box as a dialog of the layer, its buttons in the Windows
// order with the default one, Escape as Windows takes it; the plain open dialog run on the
// layer's own template; and the wheel scrolling the nearest window with a vertical scroll bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/commdlg/commdlg.h"
#include "platform/commdlg/dlgs.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/dosfile.h"
#include "platform/res/resource.h"
#include "platform/testing/sandbox.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/window_display.h"

namespace {

class PersonAtWindows : public qvtest::ScriptedUser {
public:
    bool WorksWindows() const override { return true; }
};

// The owner of the menus: at each idle moment of a menu's loop the test's next action runs.
std::vector<std::function<void(HWND popup)>> g_idle;
std::vector<std::string> g_log;

LRESULT OwnerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENTERIDLE && wParam == MSGF_MENU && !g_idle.empty()) {
        auto next = g_idle.front();
        g_idle.erase(g_idle.begin());
        next(HwndFromWord(LOWORD(static_cast<DWORD>(lParam))));
    }
    if (msg == WM_MENUSELECT) g_log.push_back("select " + std::to_string(wParam));
    if (msg == WM_COMMAND) g_log.push_back("command " + std::to_string(wParam));
    return DefWindowProc(h, msg, wParam, lParam);
}

class PersonTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_idle.clear();
        g_log.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetProgramInstance();
        wc.lpszClassName = "Owner";
        ASSERT_TRUE(RegisterClass(&wc));
        owner_ = CreateWindow("Owner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, GetProgramInstance(), nullptr);
        menu_ = CreatePopupMenu();
        AppendMenu(menu_, MF_STRING, 10, "&Cut\tCtrl+X");
        AppendMenu(menu_, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu_, MF_STRING | MF_CHECKED, 11, "&Wrap");
        AppendMenu(menu_, MF_STRING | MF_GRAYED, 12, "&Paste");
    }
    void TearDown() override { DestroyMenu(menu_); }

    static POINT CenterOfItem(HWND popup, int item) {
        // Items are a menu line high, a separator half of one, under the one-pixel frame.
        int line = GetSystemMetrics(SM_CYMENU);
        int y = 1 + (item == 0 ? line / 2 : item == 2 ? line + line / 2 + line / 2 : 0);
        RECT r;
        GetWindowRect(popup, &r);
        return POINT{(r.left + r.right) / 2, r.top + y};
    }

    qvtest::Sandbox sandbox_;
    PersonAtWindows person_;
    HWND owner_ = nullptr;
    HMENU menu_ = nullptr;
};

TEST_F(PersonTest, PopupMenuIsAWindowThatWaitsForThePerson) {
    HWND shown = nullptr;
    std::uint32_t before = 0, hovered = 0;
    Raster render;
    g_idle.push_back([&](HWND popup) {
        shown = popup;
        char cls[16] = "";
        GetClassName(popup, cls, sizeof cls);
        EXPECT_STREQ(cls, "#32768");
        EXPECT_TRUE(IsWindowVisible(popup));
        EXPECT_EQ(GetActiveWindow(), owner_);  // a menu never takes the activation
        EXPECT_EQ(GetCapture(), popup);
        RECT r;
        GetWindowRect(popup, &r);
        EXPECT_EQ(r.left, 40 - 1);
        EXPECT_EQ(r.top, 50 - 1);
        RenderWindow(popup, render);
        before = render.At(render.width / 2, CenterOfItem(popup, 2).y - r.top);
        PostMouseEvent(WM_MOUSEMOVE, CenterOfItem(popup, 2));
    });
    g_idle.push_back([&](HWND popup) {
        RECT r;
        GetWindowRect(popup, &r);
        RenderWindow(popup, render);
        hovered = render.At(render.width / 2, CenterOfItem(popup, 2).y - r.top);
        PostMouseEvent(WM_LBUTTONDOWN, CenterOfItem(popup, 2));
        PostMouseEvent(WM_LBUTTONUP, CenterOfItem(popup, 2));
    });
    EXPECT_TRUE(TrackPopupMenu(menu_, TPM_LEFTALIGN, 40, 50, 0, owner_, nullptr));
    auto pixel = [](COLORREF c) {
        return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) |
               GetBValue(c);
    };
    EXPECT_EQ(before, pixel(GetSysColor(COLOR_MENU)));
    EXPECT_EQ(hovered, pixel(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(GetCapture(), nullptr);
    // Hovered, pressed and released over the item, then the menu's end and the command.
    EXPECT_EQ(g_log, (std::vector<std::string>{"select 11", "select 11", "select 11", "select 0",
                                               "command 11"}));
    EXPECT_TRUE(person_.Menus().empty());  // nothing was a question
}

TEST_F(PersonTest, PopupMenuDismissedByEscapeOrAClickOutside) {
    for (UINT how : {0u, 1u}) {
        g_log.clear();
        HWND shown = nullptr;
        g_idle.push_back([&](HWND popup) {
            shown = popup;
            if (how == 0) {
                PressKey(VK_ESCAPE);
            } else {
                PostMouseEvent(WM_LBUTTONDOWN, POINT{250, 150});
                PostMouseEvent(WM_LBUTTONUP, POINT{250, 150});
            }
        });
        EXPECT_FALSE(TrackPopupMenu(menu_, TPM_LEFTALIGN, 40, 50, 0, owner_, nullptr)) << how;
        EXPECT_FALSE(IsWindow(shown)) << how;
        EXPECT_EQ(g_log, (std::vector<std::string>{"select 0"})) << how;
    }
}

struct BoxCase {
    UINT type;
    std::vector<std::string> buttons;  // left to right
    int defaultId;
    UINT key;   // pressed by the script, 0 for none
    int click;  // clicked after the key, 0 for none
    int answer;
};

TEST_F(PersonTest, MessageBoxIsADialogLaidOutTheWindowsWay) {
    const BoxCase cases[] = {
        {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION,
         {"&Yes", "&No", "Cancel"},
         IDNO,
         0,
         IDYES,
         IDYES},
        {MB_OK | MB_ICONHAND, {"OK"}, IDOK, VK_ESCAPE, 0, IDOK},    // Escape: OK
        {MB_YESNO, {"&Yes", "&No"}, IDYES, VK_ESCAPE, IDNO, IDNO},  // Escape: nothing
        {MB_RETRYCANCEL, {"&Retry", "Cancel"}, IDRETRY, VK_ESCAPE, 0, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3,
         {"&Abort", "&Retry", "&Ignore"},
         IDIGNORE,
         VK_RETURN,
         0,
         IDIGNORE},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.type);
        person_.WhenDialog("Box", [&](HWND box) {
            std::vector<std::pair<int, std::string>> found;  // x and text of each button
            HWND text = nullptr;
            for (HWND child = GetWindow(box, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                char cls[16] = "", label[64] = "";
                GetClassName(child, cls, sizeof cls);
                GetWindowText(child, label, sizeof label);
                RECT r;
                GetWindowRect(child, &r);
                if (std::string(cls) == "BUTTON") found.emplace_back(r.left, label);
                if (std::string(label) == "The text\nof the box.") text = child;
            }
            std::sort(found.begin(), found.end());
            std::vector<std::string> labels;
            for (const auto& [x, label] : found) labels.push_back(label);
            EXPECT_EQ(labels, c.buttons);
            ASSERT_TRUE(text);
            RECT t, b;
            GetWindowRect(text, &t);
            GetWindowRect(GetDlgItem(box, c.defaultId), &b);
            EXPECT_GT(b.top, t.bottom);  // the buttons under the text
            EXPECT_EQ(GetFocus(), GetDlgItem(box, c.defaultId));
            EXPECT_EQ(LOWORD(static_cast<DWORD>(SendMessage(box, DM_GETDEFID, 0, 0))), c.defaultId);
            if (c.key) PressKey(c.key);
            if (c.click) {
                // The key is taken first; a button still there afterwards is clicked.
                MSG m;
                while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                    if (!IsDialogMessage(box, &m)) DispatchMessage(&m);
                if (IsWindow(box)) ClickDlgButton(box, c.click);
            }
        });
        EXPECT_EQ(RunMessageBoxDialog(owner_, "The text\nof the box.", "Box", c.type), c.answer);
        EXPECT_TRUE(IsWindowEnabled(owner_));
    }
}

TEST_F(PersonTest, PlainOpenDialogRunsOnTheLayersTemplate) {
    ASSERT_EQ(_dos_mkdir("C:\\BOOKS"), 0u);
    int handle = -1;
    ASSERT_EQ(_dos_creat("C:\\BOOKS\\GUIDE.QVJ", 0, &handle), 0u);
    _dos_close(handle);
    person_.WhenDialog("Open Book", [](HWND dialog) {
        for (int id : {edt1, lst1, lst2, stc1, cmb1, cmb2, IDOK, IDCANCEL})
            EXPECT_TRUE(GetDlgItem(dialog, id)) << id;
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, psh15)));  // no OFN_SHOWHELP
        qvtest::ScriptedUser::TypeInto(dialog, edt1, "C:\\BOOKS\\GUIDE.QVJ");
        qvtest::ScriptedUser::Click(dialog, IDOK);
    });
    char file[260] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_;
    ofn.lpstrFilter = "Books (*.QVJ)\0*.QVJ\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Open Book";
    ofn.Flags = OFN_FILEMUSTEXIST;
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file, "C:\\BOOKS\\GUIDE.QVJ");
    EXPECT_TRUE(person_.CommonDialogs().empty());  // nothing was a question
}

std::vector<std::string> g_scrolls;

LRESULT ScrolledProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_VSCROLL) g_scrolls.push_back(std::to_string(wParam));
    return DefWindowProc(h, msg, wParam, lParam);
}

TEST_F(PersonTest, WheelScrollsTheNearestWindowWithAVerticalScrollBar) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ScrolledProc;
    wc.hInstance = GetProgramInstance();
    wc.lpszClassName = "Scrolled";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND view = CreateWindow("Scrolled", "View", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 320,
                             0, 300, 200, nullptr, nullptr, GetProgramInstance(), nullptr);
    HWND inner = CreateWindow("Scrolled", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, view,
                              nullptr, GetProgramInstance(), nullptr);
    POINT onInner{0, 0};
    ClientToScreen(inner, &onInner);
    onInner.x += 5;
    onInner.y += 5;
    struct Case {
        POINT at;
        int notches;
        std::vector<std::string> scrolls;
    } cases[] = {
        {onInner, 1, {"1", "1", "1", "8"}},                  // the child has none: its parent
        {onInner, -2, {"0", "0", "0", "0", "0", "0", "8"}},  // away from the person
        {POINT{150, 100}, 1, {}},                            // the owner window has no bar
    };
    for (const Case& c : cases) {
        g_scrolls.clear();
        PostWheelEvent(c.at, c.notches);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        EXPECT_EQ(g_scrolls, c.scrolls) << c.notches;
    }
}

}  // namespace
