// The window layer's services for a framework above it: help requests to the User, system colours
// that change under the windows, F1 pressed in a box the User answers, modal runs of a program's
// own loop told to the User as DialogBox tells it, the dialog units of a template, and the list
// box's horizontal extent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/res/templates.h"
#include "platform/testing/sandbox.h"
#include "platform/user/dialog.h"
#include "platform/user/winhelp.h"

namespace {

// Each test makes public window-layer calls, then checks what reached the scripted User, a window
// procedure or a hook. The fixture's Sandbox supplies that User, which records help requests and
// dialogs and answers boxes from expectations queued beforehand. The window procedure and the hook
// are plain functions with no access to the fixture, so they report through file-level variables
// that a test must clear or set before it starts.
class FrameworkServicesTest : public ::testing::Test {
protected:
    qvtest::Sandbox sandbox_;
};

TEST_F(FrameworkServicesTest, HelpRequestsGoToTheUser) {
    EXPECT_TRUE(WinHelp(nullptr, "C:\\APP\\APP.HLP", HELP_CONTEXT, 0x20005));
    // An empty string is still a text request, so the record must hold "" as its text and keep its
    // place between the other two.
    EXPECT_TRUE(WinHelp(nullptr, "C:\\APP\\APP.HLP", HELP_PARTIALKEY, ""));
    EXPECT_TRUE(WinHelp(nullptr, "C:\\APP\\APP.HLP", HELP_KEY, "Index"));
    const auto& asked = sandbox_.User().HelpRequests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].file, "C:\\APP\\APP.HLP");
    EXPECT_EQ(asked[0].command, HELP_CONTEXT);
    EXPECT_EQ(asked[0].data, 0x20005u);
    EXPECT_EQ(asked[1].command, HELP_PARTIALKEY);
    EXPECT_EQ(asked[1].text, "");
    EXPECT_EQ(asked[2].text, "Index");

    // The default User has no help viewer: only HELP_QUIT succeeds.
    User* scripted = SetUser(nullptr);
    // With the default User in place the result depends on the command: quitting a viewer that
    // isn't there succeeds, while asking it to show something fails.
    EXPECT_TRUE(WinHelp(nullptr, "A.HLP", HELP_QUIT, 0));
    EXPECT_FALSE(WinHelp(nullptr, "A.HLP", HELP_CONTENTS, 0));
    EXPECT_FALSE(WinHelp(nullptr, "A.HLP", HELP_CONTEXT, 7));
    // SetUser returned the scripted User when it was replaced, and it goes back here so that the
    // fixture ends with the User it started with.
    SetUser(scripted);
}

std::vector<std::string> g_seen;

LRESULT CALLBACK ColourProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The colour is read while the message is being handled, so each entry shows whether the
    // change was already in force when the window was told.
    if (msg == WM_SYSCOLORCHANGE) {
        char name[16] = {};
        GetWindowText(h, name, sizeof name);
        g_seen.push_back(name + std::string(" ") +
                         std::to_string(GetRValue(GetSysColor(COLOR_BTNFACE))));
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(FrameworkServicesTest, SetSysColorsTellsEveryTopLevelWindowAfterTheChange) {
    g_seen.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ColourProc;
    wc.lpszClassName = "ColourTest";
    RegisterClass(&wc);
    HWND a = CreateWindow("ColourTest", "a", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                          nullptr);
    CreateWindow("ColourTest", "b", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // The child of "a" must not appear in g_seen, because only top-level windows are told
    // directly.
    CreateWindow("ColourTest", "child", WS_CHILD, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
    int index = COLOR_BTNFACE;
    COLORREF pink = RGB(255, 128, 192);
    ASSERT_TRUE(SetSysColors(1, &index, &pink));
    // 255 is the red part of pink. A message sent before the change would have recorded the old
    // gray, "a 192".
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a 255", "b 255"}));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), pink);
    LOGBRUSH lb{};
    // The system brush has to follow the colour too, or windows painted with it would keep the old
    // one.
    GetObject(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, pink);
    ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
}

std::vector<std::string> g_filtered;
HHOOK g_hook = nullptr;

// Notes the hook code, message and wParam of each call that carries a message, then passes the
// call on so that other hooks still see it.
LRESULT CALLBACK FilterHook(int code, WPARAM wp, LPARAM lp) {
    const MSG* m = LParamToPtr<MSG>(lp);
    if (m)
        g_filtered.push_back(std::to_string(code) + " " + std::to_string(m->message) + " " +
                             std::to_string(m->wParam));
    return CallNextHookEx(g_hook, code, wp, lp);
}

TEST_F(FrameworkServicesTest, F1InAScriptedBoxReachesTheMessageFilterWhileTheBoxIsUp) {
    g_filtered.clear();
    g_hook = SetWindowsHookEx(WH_MSGFILTER, FilterHook, nullptr, nullptr);
    // The third argument of the second box asks for F1 to be pressed before the answer is given.
    // The first box leaves it out, so the filter must stay silent for it.
    sandbox_.User().ExpectBox("first", IDOK).ExpectBox("second", IDYES, true);
    EXPECT_EQ(MessageBox(nullptr, "first", "T", MB_OK), IDOK);
    EXPECT_TRUE(g_filtered.empty());
    EXPECT_EQ(MessageBox(nullptr, "second", "T", MB_YESNO), IDYES);
    // With the Windows values this single entry reads "0 256 112": the dialog-box code, a key
    // press, and F1.
    EXPECT_EQ(g_filtered,
              (std::vector<std::string>{std::to_string(MSGF_DIALOGBOX) + " " +
                                        std::to_string(WM_KEYDOWN) + " " + std::to_string(VK_F1)}));
    UnhookWindowsHookEx(g_hook);
}

TEST_F(FrameworkServicesTest, AModalRunOfAProgramsOwnLoopIsToldToTheUser) {
    HWND owner = CreateWindow("STATIC", "owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
    HWND dialog = CreateDialog(nullptr, MAKEINTRESOURCE(100), owner, nullptr);
    ASSERT_NE(dialog, nullptr);
    // CreateDialog leaves the owner enabled, so a program running its own modal loop disables it
    // itself before the run begins.
    EnableWindow(owner, FALSE);
    // Starts as true so that the check after the run also fails if the script was never called.
    bool enabledDuringScript = true;
    sandbox_.User().WhenDialog(100, [&](HWND d) {
        enabledDuringScript = IsWindowEnabled(owner) != FALSE;
        EndDialog(d, 7);
        EXPECT_TRUE(IsWindowEnabled(owner)) << "EndDialog enables the owner at once";
    });
    EXPECT_FALSE(IsDialogEnded(dialog, nullptr));
    // The script runs inside this call, so by the time it returns the dialog has already been
    // ended with 7.
    BeginModalDialogRun(dialog, owner);
    EXPECT_FALSE(enabledDuringScript);
    int result = 0;
    EXPECT_TRUE(IsDialogEnded(dialog, &result));
    EXPECT_EQ(result, 7);
    ASSERT_EQ(sandbox_.User().Dialogs().size(), 1u);
    EXPECT_EQ(sandbox_.User().Dialogs()[0].templateId, 100);
    EXPECT_EQ(sandbox_.User().Dialogs()[0].caption, "Demonstration");
    // A window that isn't a dialog counts as not ended.
    EXPECT_FALSE(IsDialogEnded(owner, nullptr));

    // The template's dialog units give the size the dialog was made with.
    const DialogTemplate* t = LoadDialogTemplate(nullptr, MAKEINTRESOURCE(100));
    // With its corner at (0, 0), the mapped right and bottom are the width and height in pixels,
    // directly comparable with the client rectangle.
    RECT units{0, 0, t->cx, t->cy};
    MapDialogTemplateRect(t, &units);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(units.right, client.right);
    EXPECT_EQ(units.bottom, client.bottom);
    // EndDialog only marked the dialog as ended; the window still exists and was measured above,
    // so it is destroyed here.
    DestroyWindow(dialog);
}

TEST_F(FrameworkServicesTest, ListBoxKeepsItsHorizontalExtent) {
    HWND list = CreateWindow("LISTBOX", "", WS_POPUP | WS_HSCROLL, 0, 0, 80, 80, nullptr, nullptr,
                             nullptr, nullptr);
    EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 0);
    // 400 is far wider than the 80-pixel box, so reading it back shows that the extent isn't cut
    // to the window's size.
    SendMessage(list, LB_SETHORIZONTALEXTENT, 400, 0);
    EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 400);
}

}  // namespace
