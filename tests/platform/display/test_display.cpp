// The display driver under a private Xvfb: what the screen shows against the headless render,
// pixel for pixel; a click and typing through xdotool against the same input posted headless;
// moves and sizes from either side; a message box and a menu worked by the person; two programs
// of one desktop handing the activation back and forth as the person clicks; and a display that
// goes away. Each test starts its own server, and a watchdog ends a test that would hang.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/res/resource.h"
#include "platform/res/templates.h"
#include "platform/testing/private_display.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/remote_windows.h"
#include "platform/user/user.h"
#include "platform/user/window_display.h"

namespace {

constexpr unsigned kWatchdogSeconds = 90;
constexpr int kWaitMs = 8000;

HWND g_dialog = nullptr;  // the modeless dialog the loop hands to IsDialogMessage

void DispatchOne(MSG& m) {
    if (g_dialog && IsWindow(g_dialog) && IsDialogMessage(g_dialog, &m)) return;
    TranslateMessage(&m);
    DispatchMessage(&m);
}

// Runs the loop as a program does until done answers true or timeoutMs pass.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    DWORD start = GetTickCount();
    UINT timer = SetTimer(nullptr, 0, 10, nullptr);
    bool ok = done();
    while (!ok && GetTickCount() - start < static_cast<DWORD>(timeoutMs)) {
        MSG m;
        if (!GetMessage(&m, nullptr, 0, 0)) break;
        DispatchOne(m);
        ok = done();
    }
    KillTimer(nullptr, timer);
    return ok;
}

// Takes what is queued and lets the host's answers to it (exposures) come back, a few rounds.
void Settle() {
    for (int round = 0; round < 3; ++round) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchOne(m);
        display::PresentNow();
    }
}

// Actions a timer runs while a modal loop (a message box, a menu) has the program: each waits
// for its condition, then acts.
struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
};
std::deque<Step> g_steps;

void StepTimer(HWND, UINT, UINT, DWORD) {
    while (!g_steps.empty() && g_steps.front().ready()) {
        Step s = g_steps.front();
        g_steps.pop_front();
        s.act();
    }
}

POINT CenterOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string TextOf(HWND hwnd) {
    char buffer[256] = "";
    GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

// A dialog of the usual controls.
DialogTemplate FormTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.x = 20;
    t.y = 20;
    t.cx = 180;
    t.cy = 100;
    t.caption = "Form";
    t.items.push_back(DialogItem("STATIC", "&Name:", 100, SS_LEFT, 6, 8, 30, 9));
    t.items.push_back(
        DialogItem("EDIT", "", 10, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 6, 80, 12));
    t.items.push_back(
        DialogItem("BUTTON", "&Send", 11, BS_DEFPUSHBUTTON | WS_TABSTOP, 126, 6, 48, 14));
    t.items.push_back(
        DialogItem("BUTTON", "&Urgent", 12, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 26, 60, 12));
    t.items.push_back(DialogItem("BUTTON", "Kind", 101, BS_GROUPBOX, 6, 42, 100, 50));
    t.items.push_back(
        DialogItem("LISTBOX", "", 13, WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 110, 26, 64, 66));
    t.items.back().items = {"Letter", "Parcel", "Telegram"};
    return t;
}

std::vector<std::string> g_commands;

BOOL FormProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        std::ostringstream s;
        s << "command " << wParam << " " << HIWORD(static_cast<DWORD>(lParam));
        g_commands.push_back(s.str());
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        alarm(kWatchdogSeconds);  // a hung test ends the process (and its server with it)
        ASSERT_TRUE(server_.Running()) << server_.Error();
        std::string error;
        ASSERT_TRUE(display::StartDisplay(&error)) << error;
        g_commands.clear();
        g_steps.clear();
        g_dialog = nullptr;
    }
    void TearDown() override {
        KillTimer(nullptr, stepTimer_);
        ResetWindowManager();
        display::StopDisplay();
        alarm(0);
    }

    // The screen's pixels over hwnd against its headless render: the number that differ, with
    // the first one described in *first.
    int DifferingPixels(HWND hwnd, std::string* first = nullptr) {
        display::PresentNow();
        Raster shot, render;
        if (!server_.Screenshot(shot) || !RenderWindow(hwnd, render)) {
            if (first) *first = "no screenshot or render: " + server_.Error();
            return -1;
        }
        RECT r;
        GetWindowRect(hwnd, &r);
        if (std::getenv("QV_DISPLAY_TEST_SHOTS")) {
            WriteRasterPng(shot, std::string(std::getenv("QV_DISPLAY_TEST_SHOTS")) + "/screen.png");
            WriteRasterPng(render,
                           std::string(std::getenv("QV_DISPLAY_TEST_SHOTS")) + "/render.png");
        }
        int differing = 0;
        for (int y = 0; y < render.height; ++y) {
            for (int x = 0; x < render.width; ++x) {
                int sx = r.left + x, sy = r.top + y;
                if (!shot.Contains(sx, sy)) continue;
                if (shot.At(sx, sy) == render.At(x, y)) continue;
                if (!differing++ && first) {
                    std::ostringstream s;
                    s << "at (" << x << ", " << y << ") the screen has " << std::hex
                      << shot.At(sx, sy) << ", the render " << render.At(x, y);
                    *first = s.str();
                }
            }
        }
        return differing;
    }

    void Click(POINT pt) {
        ASSERT_TRUE(server_.Xdotool(
            {"mousemove", std::to_string(pt.x), std::to_string(pt.y), "click", "1"}))
            << server_.Error();
    }

    void StartSteps() { stepTimer_ = SetTimer(nullptr, 0, 20, StepTimer); }

    qvtest::SandboxDrives drives_;
    qvtest::PrivateDisplay server_;
    UINT stepTimer_ = 0;
};

TEST_F(DisplayTest, Display_DialogFromTemplateShowsItsHeadlessRender) {
    DialogTemplate t = FormTemplate();
    HWND dialog = CreateDialogIndirectParam(GetProgramInstance(), &t, nullptr, FormProc, 0);
    ASSERT_TRUE(dialog);
    g_dialog = dialog;
    Settle();
    std::string first;
    EXPECT_EQ(DifferingPixels(dialog, &first), 0) << first;
    // After a change the screen follows: the check box checked and the list's selection.
    CheckDlgButton(dialog, 12, BST_CHECKED);
    SendDlgItemMessage(dialog, 13, LB_SETCURSEL, 1, 0);
    Settle();
    EXPECT_EQ(DifferingPixels(dialog, &first), 0) << first;
    // The layer's screen is the server's.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 24);
    ReleaseDC(nullptr, screen);
    // The screen around the window is the server's own black.
    RECT r;
    GetWindowRect(dialog, &r);
    Raster shot;
    ASSERT_TRUE(server_.Screenshot(shot));
    EXPECT_EQ(shot.At(r.right + 5, r.bottom + 5), 0u);
}

// What the edit and the button receive, and the dialog's commands, as lines.
std::vector<std::string> g_received;
WNDPROC g_editProc = nullptr, g_buttonProc = nullptr;

void Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            std::ostringstream s;
            s << GetDlgCtrlID(hwnd) << " " << std::hex << msg << " " << wParam;
            if (msg != WM_SETFOCUS && msg != WM_KILLFOCUS)
                s << " " << (lParam & ~static_cast<LPARAM>(KEYDATA_HOSTTEXT));
            g_received.push_back(s.str());
        }
    }
}

LRESULT EditSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Record(hwnd, msg, wParam, lParam);
    return CallWindowProc(g_editProc, hwnd, msg, wParam, lParam);
}
LRESULT ButtonSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Record(hwnd, msg, wParam, lParam);
    return CallWindowProc(g_buttonProc, hwnd, msg, wParam, lParam);
}

HWND SpiedForm() {
    DialogTemplate t = FormTemplate();
    HWND dialog = CreateDialogIndirectParam(GetProgramInstance(), &t, nullptr, FormProc, 0);
    g_editProc =
        WndProcFromLong(SetWindowLong(GetDlgItem(dialog, 10), GWL_WNDPROC, WndProcToLong(EditSpy)));
    g_buttonProc = WndProcFromLong(
        SetWindowLong(GetDlgItem(dialog, 11), GWL_WNDPROC, WndProcToLong(ButtonSpy)));
    g_dialog = dialog;
    return dialog;
}

TEST_F(DisplayTest, Display_ClickAndTypingArriveAsTheScriptedInput) {
    // On the display: a click into the edit, "hi there" typed, a click on the button.
    g_received.clear();
    HWND dialog = SpiedForm();
    Settle();
    HWND edit = GetDlgItem(dialog, 10), button = GetDlgItem(dialog, 11);
    POINT inEdit = CenterOf(edit), onButton = CenterOf(button);
    Click(inEdit);
    ASSERT_TRUE(RunUntil([&] { return GetFocus() == edit; }));
    ASSERT_TRUE(server_.Xdotool({"type", "--delay", "5", "hi there"}));
    ASSERT_TRUE(RunUntil([&] { return TextOf(edit) == "hi there"; })) << TextOf(edit);
    Click(onButton);
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& c : g_commands)
            if (c == "command 11 0") return true;
        return false;
    }));
    Settle();
    std::vector<std::string> shown = g_received, shownCommands = g_commands;
    ResetWindowManager();
    display::StopDisplay();

    // Headless, the same input as a test posts it.
    g_received.clear();
    g_commands.clear();
    dialog = SpiedForm();
    edit = GetDlgItem(dialog, 10);
    Settle();
    auto click = [](POINT pt) {
        PostMouseEvent(WM_MOUSEMOVE, pt);
        PostMouseEvent(WM_LBUTTONDOWN, pt);
        PostMouseEvent(WM_LBUTTONUP, pt);
    };
    click(inEdit);
    Settle();
    for (char c : std::string("hi there"))
        PressKey(c == ' ' ? VK_SPACE : static_cast<UINT>(c - 'a' + 'A'));
    Settle();
    click(onButton);
    Settle();
    EXPECT_EQ(TextOf(edit), "hi there");
    EXPECT_EQ(shown, g_received);
    EXPECT_EQ(shownCommands, g_commands);
    EXPECT_GE(shown.size(), 30u);  // focus, the clicks' downs and ups, three messages a key
}

TEST_F(DisplayTest, Display_HostTextComesAsWindows1252WithQuestionMarksForTheRest) {
    DialogTemplate t = FormTemplate();
    HWND dialog = CreateDialogIndirectParam(GetProgramInstance(), &t, nullptr, FormProc, 0);
    g_dialog = dialog;
    Settle();
    HWND edit = GetDlgItem(dialog, 10);
    Click(CenterOf(edit));
    ASSERT_TRUE(RunUntil([&] { return GetFocus() == edit; }));
    // The host's text input as SDL hands it on (xdotool cannot type what the server's keyboard
    // map lacks in time for a client to read it): the euro sign and z with caron are in
    // Windows-1252, the CJK character is not.
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "\xe2\x82\xac\xc5\xbe\xe4\xb8\xad!");
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    const std::string wanted = "\x80\x9e?!";
    EXPECT_TRUE(RunUntil([&] { return TextOf(edit) == wanted; })) << TextOf(edit);
}

TEST_F(DisplayTest, Display_MovesAndSizesAgreeFromEitherSide) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = "Movable";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("Movable", "Movable window", WS_OVERLAPPEDWINDOW, 50, 60, 240, 160,
                             nullptr, nullptr, GetProgramInstance(), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Settle();
    auto hostGeometry = [&] {
        std::string out;
        qvtest::RunWithTimeout(
            {"xdotool", "search", "--name", "^Movable window$", "getwindowgeometry", "--shell"},
            5000, &out);
        return out;
    };
    auto geometryOf = [](const RECT& r) {
        std::ostringstream s;
        s << "X=" << r.left << "\nY=" << r.top << "\nWIDTH=" << r.right - r.left
          << "\nHEIGHT=" << r.bottom - r.top << "\n";
        return s.str();
    };
    // By the layer.
    SetWindowPos(hwnd, nullptr, 120, 90, 300, 200, SWP_NOZORDER);
    Settle();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_NE(hostGeometry().find(geometryOf(r)), std::string::npos) << hostGeometry();
    std::string first;
    EXPECT_EQ(DifferingPixels(hwnd, &first), 0) << first;
    // By the host.
    ASSERT_TRUE(server_.Xdotool({"search", "--name", "^Movable window$", "windowmove", "200", "150",
                                 "windowsize", "320", "180"}));
    ASSERT_TRUE(RunUntil([&] {
        GetWindowRect(hwnd, &r);
        return r.left == 200 && r.top == 150 && r.right == 520 && r.bottom == 330;
    })) << r.left
        << "," << r.top << "," << r.right << "," << r.bottom;
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 320 - 2 * GetSystemMetrics(SM_CXFRAME));
    Settle();
    EXPECT_NE(hostGeometry().find(geometryOf(r)), std::string::npos) << hostGeometry();
    EXPECT_EQ(DifferingPixels(hwnd, &first), 0) << first;

    // The host's close request (as a window manager's close box sends it) is SC_CLOSE.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::string(SDL_GetWindowTitle(w)) == "Movable window") e.window.windowID = id;
    }
    ASSERT_NE(e.window.windowID, 0u);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_TRUE(RunUntil([&] { return !IsWindow(hwnd); }));
}

TEST_F(DisplayTest, Display_MessageBoxAnsweredByAClick) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Owner";
    RegisterClass(&wc);
    HWND owner = CreateWindow("Owner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                              nullptr, nullptr, GetProgramInstance(), nullptr);
    Settle();
    HWND box = nullptr;
    std::string first;
    int differing = -1;
    g_steps.push_back({[&] {
                           box = FindWindow(WC_DIALOG, "Question");
                           return box && IsWindowVisible(box) && GetDlgItem(box, IDNO);
                       },
                       [&] {
                           Settle();
                           differing = DifferingPixels(box, &first);
                           Click(CenterOf(GetDlgItem(box, IDNO)));
                       }});
    StartSteps();
    int answer = MessageBox(owner, "Save the changes to GUIDE.QVJ?", "Question",
                            MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(differing, 0) << first;
    EXPECT_FALSE(IsWindow(box));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

std::vector<std::string> g_menuEvents;

LRESULT MenuOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP) g_menuEvents.push_back("initmenupopup");
    if (msg == WM_COMMAND) g_menuEvents.push_back("command " + std::to_string(wParam));
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(DisplayTest, Display_MenuOpenedByAltAndAMnemonic) {
    g_menuEvents.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = MenuOwnerProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = "MenuOwner";
    RegisterClass(&wc);
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 100, "&Open...\tCtrl+O");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_CHECKED, 101, "&Autosave");
    AppendMenu(file, MF_STRING | MF_GRAYED, 102, "&Print");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, WordFromHandle(file), "&File");
    HWND hwnd = CreateWindow("MenuOwner", "Menus", WS_OVERLAPPEDWINDOW, 30, 30, 300, 200, nullptr,
                             bar, GetProgramInstance(), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Settle();
    ASSERT_TRUE(server_.Xdotool({"key", "alt+f"}));
    HWND popup = nullptr;
    int differing = -1;
    std::string first;
    RECT popupRect{};
    g_steps.push_back({[&] {
                           popup = FindWindow("#32768", nullptr);
                           return popup && IsWindowVisible(popup);
                       },
                       [&] {
                           Settle();
                           differing = DifferingPixels(popup, &first);
                           GetWindowRect(popup, &popupRect);
                           server_.Xdotool({"key", "o"});
                       }});
    StartSteps();
    ASSERT_TRUE(
        RunUntil([] { return !g_menuEvents.empty() && g_menuEvents.back() == "command 100"; }));
    EXPECT_EQ(differing, 0) << first;
    // Under the File item of the bar.
    RECT item;
    GetMenuItemRectInBar(hwnd, 0, &item);
    RECT w;
    GetWindowRect(hwnd, &w);
    EXPECT_EQ(popupRect.left + 1, w.left + item.left);
    EXPECT_EQ(popupRect.top + 1, w.top + item.bottom);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(g_menuEvents, (std::vector<std::string>{"initmenupopup", "command 100"}));
}

std::vector<std::string> g_scrolls;

LRESULT ScrolledProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_VSCROLL) g_scrolls.push_back(std::to_string(wParam));
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(DisplayTest, Display_WheelScrollsTheWindowUnderThePointer) {
    g_scrolls.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ScrolledProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = "Scrolled";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("Scrolled", "Scrolled", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 60, 60, 300,
                             200, nullptr, nullptr, GetProgramInstance(), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Settle();
    POINT pt = CenterOf(hwnd);
    // Button 5 is a notch towards the person.
    ASSERT_TRUE(
        server_.Xdotool({"mousemove", std::to_string(pt.x), std::to_string(pt.y), "click", "5"}));
    EXPECT_TRUE(RunUntil([] { return g_scrolls.size() >= 4; }));
    EXPECT_EQ(g_scrolls, (std::vector<std::string>{"1", "1", "1", "8"}));
}

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(DisplayTest, Display_TwoProgramsPassTheActivationAsThePersonClicks) {
    qvtest::SandboxDesktop desktop;
    ASSERT_TRUE(desktop.Joined());
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = "Mine";
    RegisterClass(&wc);
    HWND mine = CreateWindow("Mine", "Mine", WS_OVERLAPPEDWINDOW, 40, 300, 300, 150, nullptr,
                             nullptr, GetProgramInstance(), nullptr);
    ShowWindow(mine, SW_SHOWNORMAL);
    Settle();
    ASSERT_EQ(GetActiveWindow(), mine);

    qvtest::PrivateDisplay::Child peer;
    ASSERT_TRUE(
        server_.StartProgram({QV_DISPLAY_DEMO, "--title", "Peer", "--at", "500", "40"}, peer));
    // Waits for the peer to say a line, this program's loop running meanwhile.
    std::string said;  // everything the peer said, for a failure's message
    auto expectLine = [&](const std::string& wanted) {
        return RunUntil([&] {
            while (std::optional<std::string> line = qvtest::PrivateDisplay::ReadLine(peer, 0)) {
                said += *line + "\n";
                if (*line == wanted) return true;
            }
            return false;
        });
    };
    ASSERT_TRUE(expectLine("active"));
    // The peer's window took the screen's focus: this program is no longer active.
    ASSERT_TRUE(RunUntil([&] { return GetActiveWindow() == nullptr; }));
    // The peer's window is another process's, seen through the desktop.
    HWND theirs = FindWindow("QvDisplayDemo", "Peer");
    EXPECT_TRUE(theirs && !IsLocalWindow(theirs));

    Click(POINT{150, 400});
    ASSERT_TRUE(RunUntil([&] { return GetActiveWindow() == mine; }));
    EXPECT_TRUE(expectLine("inactive")) << said;
    Settle();
    std::string first;
    EXPECT_EQ(DifferingPixels(mine, &first), 0) << first;  // the active caption is on the screen

    Click(POINT{600, 140});  // the peer's client area
    EXPECT_TRUE(expectLine("active")) << said;
    ASSERT_TRUE(RunUntil([&] { return GetActiveWindow() == nullptr; }));
    Settle();
    EXPECT_EQ(DifferingPixels(mine, &first), 0) << first;  // and now the inactive one

    ASSERT_TRUE(server_.Xdotool({"key", "alt+F4"}));
    EXPECT_EQ(server_.WaitEnd(peer, kWaitMs), 0);
}

TEST(DisplayGone, Display_ProgramEndsAtOnceWithAMessage) {
    alarm(kWatchdogSeconds);
    qvtest::PrivateDisplay server;
    ASSERT_TRUE(server.Running()) << server.Error();
    qvtest::PrivateDisplay::Child program;
    ASSERT_TRUE(server.StartProgram({QV_DISPLAY_DEMO}, program));
    bool ready = false;
    while (std::optional<std::string> line = qvtest::PrivateDisplay::ReadLine(program, kWaitMs)) {
        if (line->rfind("ready", 0) == 0) {
            ready = true;
            break;
        }
    }
    ASSERT_TRUE(ready);
    server.Kill();
    std::string said;
    while (std::optional<std::string> line = qvtest::PrivateDisplay::ReadLine(program, kWaitMs))
        said += *line + "\n";
    EXPECT_EQ(server.WaitEnd(program, kWaitMs), 1);
    EXPECT_NE(said.find("The display has gone away"), std::string::npos) << said;
    alarm(0);
}

}  // namespace
