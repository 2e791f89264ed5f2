// The program's activation (WM_ACTIVATEAPP to its top-level windows), WM_SETCURSOR before mouse
// messages with the class cursor or the frame's shapes, the stock cursors, and the CBT hook
// refusing creation, destruction, activation and focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/sandbox.h"
#include "platform/user/cursor.h"

namespace {

// Messages LogProc has seen, oldest first, from all windows of the test class together. Tests
// clear it again just before the action they measure, so creation and setup traffic does not
// count.
std::vector<std::string> g_log;

std::string Name(HWND h) {
    char text[32] = "";
    GetWindowText(h, text, sizeof text);
    return text;
}

// Records the messages of interest and still passes each one to DefWindowProc, because the default
// handling of WM_SETCURSOR is what puts up the class cursor or the frame shape that the tests read
// back.
LRESULT LogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ACTIVATEAPP:
            g_log.push_back(Name(h) + (wParam ? " app on" : " app off"));
            break;
        case WM_SETCURSOR:
            // The low word is the hit-test code, read as signed because codes such as HTERROR are
            // negative; the high word is the mouse message. A move over the client area of w logs
            // "w cursor 1 512".
            g_log.push_back(Name(h) + " cursor " +
                            std::to_string(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)))) +
                            " " + std::to_string(HIWORD(static_cast<DWORD>(lParam))));
            break;
        case WM_MOUSEMOVE:
            g_log.push_back(Name(h) + " move");
            break;
        case WM_NCCREATE:
            g_log.push_back("nccreate");
            break;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

class CursorCbtTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = LogProc;
        // The cross differs from the arrow and the sizing shapes, so seeing it proves that the
        // class cursor was used.
        wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
        wc.lpszClassName = "CursorTest";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    static HWND Make(const char* name, DWORD style = WS_OVERLAPPEDWINDOW, int x = 0) {
        return CreateWindow("CursorTest", name, style, x, 0, 200, 150, nullptr, nullptr, nullptr,
                            nullptr);
    }
    // Empties the queue and returns without waiting. There is no TranslateMessage, so key messages
    // would yield no characters here.
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    qvtest::Sandbox sandbox_;
};

// The steps run in order on the same two windows, each starting from the activation the one before
// left behind. Moving from a to b stays inside the program, so that step expects no entries.
TEST_F(CursorCbtTest, ActivateAppWhenTheProgramGainsAndLosesActivation) {
    HWND a = Make("a"), b = Make("b", WS_OVERLAPPEDWINDOW, 300);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> log;
    };
    const Step steps[] = {
        {"the first activation", [&] { ShowWindow(a, SW_SHOW); }, {"a app on", "b app on"}},
        {"between its windows",
         [&] {
             ShowWindow(b, SW_SHOW);
             SetActiveWindow(b);
         },
         {}},
        {"the last deactivation",
         [&] {
             // By now b is active, so hiding a changes nothing; hiding b then leaves no visible
             // window to take over the activation.
             ShowWindow(a, SW_HIDE);
             ShowWindow(b, SW_HIDE);
         },
         {"a app off", "b app off"}},
    };
    for (const Step& s : steps) {
        g_log.clear();
        s.act();
        std::vector<std::string> apps;
        for (const auto& l : g_log)
            if (l.find(" app ") != std::string::npos) apps.push_back(l);
        // The order in which windows are told is not part of the check, so the entries are sorted
        // and the expected lists are written alphabetically.
        std::sort(apps.begin(), apps.end());
        EXPECT_EQ(apps, s.log) << s.what;
    }
}

TEST_F(CursorCbtTest, SetCursorComesBeforeTheMouseMessageWithTheHitTest) {
    HWND w = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10);
    RECT wr;
    GetWindowRect(w, &wr);
    POINT client{0, 0};
    ClientToScreen(w, &client);
    struct Case {
        const char* where;
        POINT at;
        int hit;
        LPCSTR cursor;
    };
    // Right and bottom of a window rectangle lie just outside it, so bottom - 1 is the last row
    // inside. The window spans x 10 to 210 and y 0 to 150, which puts the left edge case at (11,
    // 75) and the bottom edge case at (110, 149).
    const Case cases[] = {
        {"client area", {client.x + 20, client.y + 20}, HTCLIENT, IDC_CROSS},
        {"caption", {(wr.left + wr.right) / 2, wr.top + 8}, HTCAPTION, IDC_ARROW},
        {"left edge", {wr.left + 1, (wr.top + wr.bottom) / 2}, HTLEFT, IDC_SIZEWE},
        {"bottom edge", {(wr.left + wr.right) / 2, wr.bottom - 1}, HTBOTTOM, IDC_SIZENS},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // Without this a shape left by the previous case could satisfy the GetCursor check below.
        SetCursor(nullptr);
        PostMouseEvent(WM_MOUSEMOVE, c.at);
        Pump();
        ASSERT_FALSE(g_log.empty()) << c.where;
        EXPECT_EQ(g_log[0],
                  "w cursor " + std::to_string(c.hit) + " " + std::to_string(WM_MOUSEMOVE))
            << c.where;
        // Over the frame the move arrives as WM_NCMOUSEMOVE, which LogProc does not record, so
        // only the client case ends in a "move" entry.
        if (c.hit == HTCLIENT) {
            EXPECT_EQ(g_log.back(), "w move") << c.where;
        }
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.cursor)) << c.where;
    }
    // A captured mouse is not asked about.
    SetCapture(w);
    g_log.clear();
    PostMouseEvent(WM_MOUSEMOVE, cases[0].at);
    Pump();
    EXPECT_EQ(g_log, (std::vector<std::string>{"w move"}));
    ReleaseCapture();

    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    EXPECT_NE(wait, nullptr);
    // SetCursor answers the previous cursor. That is still the shape of the bottom edge, the last
    // case of the table, because the captured move sent no WM_SETCURSOR to change it.
    EXPECT_EQ(SetCursor(wait), LoadCursor(nullptr, IDC_SIZENS)) << "the last one set";
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(100)), nullptr);
}

// The CBT hook of the tests: logs its codes and refuses the one code the test names.
int g_refuse = -1;
// Every code the hook was called with since the last clear, refused ones included.
std::vector<int> g_codes;
std::string g_createdClass;

// A nonzero answer refuses the action. The code is recorded before that decision, so a test can
// tell a refusal from a hook that was never called. The class name is copied out because the
// creation data belongs to the caller.
LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
    g_codes.push_back(code);
    if (code == HCBT_CREATEWND) {
        auto* cbt = LParamToPtr<CBT_CREATEWND>(lParam);
        g_createdClass = cbt && cbt->lpcs && cbt->lpcs->lpszClass ? cbt->lpcs->lpszClass : "";
    }
    if (code == g_refuse) return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Each case performs its action, reports whether it was refused and puts things back, so that a is
// active again for the next round. Both windows are made before the hook is installed and do not
// pass through it.
TEST_F(CursorCbtTest, CbtHookRefusesTheActionItIsAskedAbout) {
    HWND a = Make("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = Make("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300);
    SetActiveWindow(a);
    HHOOK hook = SetWindowsHookEx(WH_CBT, CbtHook, nullptr, nullptr);
    struct Case {
        const char* what;
        int code;
        std::function<bool()> refused;  // true when the action did not happen
    };
    const Case cases[] = {
        {"create", HCBT_CREATEWND,
         [] {
             g_log.clear();
             HWND h = Make("c");
             bool refused = h == nullptr;
             if (h) DestroyWindow(h);
             // A created window logs at least "nccreate" and a refused one logs nothing, so both
             // sides must agree in either round.
             EXPECT_EQ(refused, g_log.empty()) << "a refused window gets no message";
             EXPECT_EQ(g_createdClass, "CursorTest");
             return refused;
         }},
        {"activate", HCBT_ACTIVATE,
         [&] {
             SetActiveWindow(b);
             bool refused = GetActiveWindow() == a;
             SetActiveWindow(a);
             return refused;
         }},
        {"focus", HCBT_SETFOCUS,
         [&] {
             HWND child = CreateWindow("CursorTest", "k", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a,
                                       nullptr, nullptr, nullptr);
             // While focus changes are refused this call cannot move the focus either, so the
             // check relies on a already holding it from the round before.
             SetFocus(a);
             SetFocus(child);
             bool refused = GetFocus() == a;
             DestroyWindow(child);
             return refused;
         }},
        {"destroy", HCBT_DESTROYWND,
         [] {
             HWND h = Make("d");
             BOOL destroyed = DestroyWindow(h);
             bool refused = !destroyed && IsWindow(h);
             if (refused) {
                 // The refusal has to be lifted first, or the cleanup would be refused too and the
                 // window would outlive the case. The loop sets g_refuse afresh for the next
                 // round.
                 g_refuse = -1;
                 DestroyWindow(h);
             }
             return refused;
         }},
    };
    for (const Case& c : cases) {
        for (bool refuse : {false, true}) {
            g_refuse = refuse ? c.code : -1;
            g_codes.clear();
            EXPECT_EQ(c.refused(), refuse) << c.what << (refuse ? " refused" : " allowed");
            // Shows the hook was really asked, which the allowed round could not prove by its
            // outcome alone.
            EXPECT_NE(std::find(g_codes.begin(), g_codes.end(), c.code), g_codes.end()) << c.what;
        }
    }
    g_refuse = -1;
    UnhookWindowsHookEx(hook);
}

}  // namespace
