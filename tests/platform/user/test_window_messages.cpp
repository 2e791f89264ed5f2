// Message order of the window layer, recorded per window and compared with expected tables:
// creation, show and destruction, activation and focus, SetWindowPos, re-entrant SendMessage, the
// priority of GetMessage, WM_QUIT inside a modal loop, and subclassing.
#include <string>
#include <vector>

#include "platform/testing/window_recorder.h"

namespace {

using wtest::WindowTest;
using Seq = std::vector<std::string>;

// Given to Seq to leave these messages out of the result, so that the expected tables hold only
// the order of creation, positioning, activation and focus.
const std::vector<UINT> kPaintAndHits = {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_GETTEXT,
                                         WM_NCHITTEST};

TEST_F(WindowTest, CreateShowDestroy_SendsWindowsSequence) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(main);
    // The window is created hidden, so the sequence stops at WM_CREATE. Its first WM_SIZE and
    // WM_MOVE arrive only with ShowWindow below.
    EXPECT_EQ(wtest::Recorder::Get().Seq(), (Seq{"main:WM_GETMINMAXINFO", "main:WM_NCCREATE",
                                                 "main:WM_NCCALCSIZE", "main:WM_CREATE"}));

    Clear();
    // WS_VISIBLE makes creation go on into the show sequence, although the parent is still hidden.
    // The parent hears of the child after the child's WM_CREATE and before it is shown.
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, main, {5, 5, 55, 25}, 100);
    ASSERT_TRUE(child);
    EXPECT_EQ(wtest::Recorder::Get().Seq(),
              (Seq{"child:WM_NCCREATE", "child:WM_NCCALCSIZE", "child:WM_CREATE",
                   "main:WM_PARENTNOTIFY", "child:WM_SHOWWINDOW", "child:WM_WINDOWPOSCHANGING",
                   "child:WM_WINDOWPOSCHANGED", "child:WM_SIZE", "child:WM_MOVE"}));

    Clear();
    // Activation happens in the middle of the show: a second WM_WINDOWPOSCHANGING, the activation
    // messages and the focus all come before the one WM_WINDOWPOSCHANGED. A handler of WM_SETFOCUS
    // therefore runs before the first WM_SIZE.
    ShowWindow(main, SW_SHOW);
    EXPECT_EQ(
        wtest::Recorder::Get().Seq(kPaintAndHits),
        (Seq{"main:WM_SHOWWINDOW", "main:WM_WINDOWPOSCHANGING", "main:WM_ACTIVATEAPP",
             "main:WM_WINDOWPOSCHANGING", "main:WM_NCACTIVATE", "main:WM_ACTIVATE",
             "main:WM_SETFOCUS", "main:WM_WINDOWPOSCHANGED", "main:WM_SIZE", "main:WM_MOVE"}));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);

    Clear();
    // The window is hidden and loses activation and focus before anything is destroyed. WM_DESTROY
    // then goes from parent to child and WM_NCDESTROY from child to parent, so a parent handling
    // WM_DESTROY still has its children.
    ASSERT_TRUE(DestroyWindow(main));
    EXPECT_EQ(
        wtest::Recorder::Get().Seq(kPaintAndHits),
        (Seq{"main:WM_WINDOWPOSCHANGING", "main:WM_WINDOWPOSCHANGED", "main:WM_NCACTIVATE",
             "main:WM_ACTIVATE", "main:WM_ACTIVATEAPP", "main:WM_KILLFOCUS", "main:WM_DESTROY",
             "child:WM_DESTROY", "child:WM_NCDESTROY", "main:WM_NCDESTROY"}));
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, CreateFailsWhenWmCreateAnswersMinusOne) {
    // Registered for a null window because the handle does not exist yet when the handler is set;
    // the messages come while Make is still running.
    On(nullptr, WM_CREATE, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return -1; });
    EXPECT_EQ(Make("bad", WS_POPUP), nullptr);
    // A refused creation still ends in WM_DESTROY and WM_NCDESTROY, so handlers of these two must
    // cope with a window whose WM_CREATE failed.
    EXPECT_EQ(wtest::Recorder::Get().Seq(),
              (Seq{"bad:WM_NCCREATE", "bad:WM_NCCALCSIZE", "bad:WM_CREATE", "bad:WM_DESTROY",
                   "bad:WM_NCDESTROY"}));
}

TEST_F(WindowTest, CreateStructCarriesTheArguments) {
    std::string seenName;
    int seenX = -1, seenCx = -1;
    // The CREATESTRUCT is only good during the message, so the handler copies out what the checks
    // need, the name into a string of its own.
    On(nullptr, WM_CREATE, [&](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
        auto* cs = LParamToPtr<CREATESTRUCT>(lp);
        seenName = cs->lpszName;
        seenX = cs->x;
        seenCx = cs->cx;
        return 0;
    });
    HWND h = Make("Caption \xE9t\xE9", WS_POPUP, nullptr, {7, 8, 107, 58});
    ASSERT_TRUE(h);
    EXPECT_EQ(seenName, "Caption \xE9t\xE9");
    EXPECT_EQ(seenX, 7);
    // Make takes the edges of a rectangle, while CREATESTRUCT holds a width: 107 - 7 = 100.
    EXPECT_EQ(seenCx, 100);
    char text[32];
    // The count leaves out the terminating null: 8 characters for "Caption " and 3 for the rest
    // give 11. The 5-byte buffer below holds 4 characters and the null.
    EXPECT_EQ(GetWindowText(h, text, sizeof text), 11);
    EXPECT_STREQ(text, "Caption \xE9t\xE9");  // Windows-1252 bytes, as given
    EXPECT_EQ(GetWindowText(h, text, 5), 4);  // cut to the buffer
    EXPECT_STREQ(text, "Capt");
}

TEST_F(WindowTest, ActivationAndFocusMoveBetweenTopLevelWindows) {
    HWND a = Make("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = Make("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The window shown last is active, so the switch below goes from b to a.
    ASSERT_EQ(GetActiveWindow(), b);
    Clear();
    // Returns the window that was active before. The old window is deactivated first, then the new
    // one is raised and activated, and the focus moves last.
    EXPECT_EQ(SetActiveWindow(a), b);
    EXPECT_EQ(
        wtest::Recorder::Get().Seq(kPaintAndHits),
        (Seq{"b:WM_NCACTIVATE", "b:WM_ACTIVATE", "a:WM_WINDOWPOSCHANGING", "a:WM_WINDOWPOSCHANGED",
             "a:WM_NCACTIVATE", "a:WM_ACTIVATE", "b:WM_KILLFOCUS", "a:WM_SETFOCUS"}));
    auto& log = Log();
    // The indexes are places in the table above: 1 is b's WM_ACTIVATE, 5 is a's and 6 is b's
    // WM_KILLFOCUS. A message added to the sequence shifts them. The low word of lParam names the
    // other window, a for b's message and b for a's.
    EXPECT_EQ(log[1].wParam, WA_INACTIVE);
    EXPECT_EQ(LOWORD(static_cast<DWORD>(log[1].lParam)), WordFromHwnd(a));
    EXPECT_EQ(log[5].wParam, WA_ACTIVE);
    EXPECT_EQ(LOWORD(static_cast<DWORD>(log[5].lParam)), WordFromHwnd(b));
    EXPECT_EQ(log[6].wParam, WordFromHwnd(a));  // KILLFOCUS names the window taking it
    // The desktop's first child is the top of the Z order, so this shows that activation also
    // raised the window.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), a);
}

TEST_F(WindowTest, SetFocusOnChildrenSendsKillThenSet) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND c1 = Make("c1", WS_CHILD | WS_VISIBLE, main, {0, 0, 10, 10}, 1);
    HWND c2 = Make("c2", WS_CHILD | WS_VISIBLE, main, {20, 0, 30, 10}, 2);
    SetFocus(c1);
    Clear();
    EXPECT_EQ(SetFocus(c2), c1);
    EXPECT_EQ(wtest::Recorder::Get().Seq(), (Seq{"c1:WM_KILLFOCUS", "c2:WM_SETFOCUS"}));
    // Each message names the other side: WM_KILLFOCUS the window gaining the focus, WM_SETFOCUS
    // the one losing it.
    EXPECT_EQ(Log()[0].wParam, WordFromHwnd(c2));
    EXPECT_EQ(Log()[1].wParam, WordFromHwnd(c1));
    // Hiding the focus gives it to the parent; disabling a window takes it away.
    ShowWindow(c2, SW_HIDE);
    EXPECT_EQ(GetFocus(), main);
    SetFocus(c1);
    // Unlike hiding, disabling hands the focus to no one: it becomes null instead of going to the
    // parent.
    EnableWindow(c1, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(c1), nullptr);  // a disabled window cannot take it
}

// One SetWindowPos call on the child and the messages it must receive, written without the
// window's name. Coordinates are relative to the parent's client area.
struct PosCase {
    const char* name;
    int x, y, cx, cy;
    UINT flags;
    Seq expected;
};

// Uses WithParamInterface because WindowTest is already a GoogleTest fixture; TestWithParam would
// bring in a second Test base.
class SetWindowPosTest : public WindowTest, public ::testing::WithParamInterface<PosCase> {};

TEST_P(SetWindowPosTest, SendsTheMessagesOfTheChange) {
    const PosCase& c = GetParam();
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = Make("w", WS_CHILD | WS_VISIBLE | WS_BORDER, main, {10, 10, 110, 60});
    // Gives the "z order" case something to change: with no sibling above it, the child would
    // already be on top.
    Make("sib", WS_CHILD | WS_VISIBLE, main, {0, 0, 5, 5});  // above child in Z order
    Clear();
    // HWND_TOP is passed in every case, but SWP_NOZORDER makes the call ignore it, except in the
    // "z order" case.
    SetWindowPos(child, HWND_TOP, c.x, c.y, c.cx, c.cy, c.flags);
    Seq got;
    for (auto& s : wtest::Recorder::Get().Seq(kPaintAndHits)) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. It drops what main and sib received and cuts the "w:" from the rest.
        if (s.rfind("w:", 0) == 0) got.push_back(s.substr(2));
    }
    EXPECT_EQ(got, c.expected) << c.name;
}

// The child starts at 10, 10 with a size of 100 by 50. "same place" asks for just that, so only
// WM_WINDOWPOSCHANGING is sent. A move or a resize adds WM_NCCALCSIZE and then WM_MOVE, WM_SIZE or
// both; a change of Z order or visibility alone adds none of them. Zeros stand where a flag makes
// the call ignore the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetWindowPosTest,
    ::testing::Values(
        PosCase{"move",
                20,
                30,
                0,
                0,
                SWP_NOSIZE | SWP_NOZORDER,
                {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_MOVE"}},
        PosCase{"size",
                0,
                0,
                50,
                50,
                SWP_NOMOVE | SWP_NOZORDER,
                {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_SIZE"}},
        PosCase{
            "both",
            1,
            2,
            3,
            4,
            SWP_NOZORDER,
            {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_MOVE", "WM_SIZE"}},
        PosCase{"same place", 10, 10, 100, 50, SWP_NOZORDER, {"WM_WINDOWPOSCHANGING"}},
        PosCase{"z order",
                0,
                0,
                0,
                0,
                SWP_NOMOVE | SWP_NOSIZE,
                {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED"}},
        PosCase{"hide",
                0,
                0,
                0,
                0,
                SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW,
                {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED"}}),
    [](const auto& info) {
        // GoogleTest does not accept spaces in the names of parameterized tests, so "same place"
        // becomes "same_place". Names must also be unique within the suite.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (ch == ' ') ch = '_';
        }
        return n;
    });

TEST_F(WindowTest, WindowPosChangedReportsTheFinalRectangle) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = Make("w", WS_CHILD | WS_VISIBLE, main, {10, 10, 110, 60});
    // A handler of WM_WINDOWPOSCHANGING can change the position.
    On(child, WM_WINDOWPOSCHANGING, [](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
        // The structure is the one the move goes on to use, so writing to it overrides the x of 20
        // passed to MoveWindow below.
        LParamToPtr<WINDOWPOS>(lp)->x = 40;
        return 0;
    });
    WINDOWPOS seen{};
    On(child, WM_WINDOWPOSCHANGED, [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Copied because the pointer is only good during the message. The handler takes the place
        // of default processing, so it passes the message on to DefWindowProc, which is what sends
        // WM_MOVE and WM_SIZE.
        seen = *LParamToPtr<WINDOWPOS>(lp);
        return DefWindowProc(h, m, wp, lp);
    });
    MoveWindow(child, 20, 25, 30, 35, TRUE);
    EXPECT_EQ(seen.x, 40);
    EXPECT_EQ(seen.y, 25);
    EXPECT_EQ(seen.cx, 30);
    EXPECT_EQ(seen.cy, 35);
    RECT r;
    GetWindowRect(child, &r);
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    // The window rectangle is in screen coordinates; subtracting the parent's client origin gives
    // the coordinates that were set. The bottom is y plus height: 25 + 35 = 60.
    EXPECT_EQ(r.left - origin.x, 40);
    EXPECT_EQ(r.bottom - origin.y, 60);
}

TEST_F(WindowTest, TopmostWindowsStayAboveTheOthers) {
    HWND a = Make("a", WS_POPUP | WS_VISIBLE);
    HWND top = Make("top", WS_POPUP | WS_VISIBLE);
    // Zeros are ignored because of the flags; the call changes only the topmost state and the Z
    // order.
    SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Activation raises a window only within its own group: a becomes active but stays just below
    // top.
    SetActiveWindow(a);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), top);
    EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), a);
    HWND later = Make("later", WS_POPUP | WS_VISIBLE);
    // A new window also starts below the topmost ones, and above the other ordinary windows.
    EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), later);
    // Clears the topmost style, after which activating a can put it in front. SWP_NOACTIVATE
    // leaves the activation alone, so only the group changes here.
    SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetActiveWindow(a);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), a);
}

TEST_F(WindowTest, SendMessageIsDirectAndReentrant) {
    HWND a = Make("a", WS_POPUP);
    HWND b = Make("b", WS_POPUP);
    Clear();
    On(a, WM_USER, [&](HWND h, UINT, WPARAM wp, LPARAM) -> LRESULT {
        // Ends the recursion: each nested send lowers wParam by one until it reaches 0.
        if (wp == 0) return 1;
        // Inside a's handler: b's answer needs a again.
        return 10 * SendMessage(b, WM_USER, wp, 0) + SendMessage(h, WM_USER, wp - 1, 0);
    });
    On(b, WM_USER, [&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
        // With wParam 1 this asks a for 0, gets 1 and answers 2. The outer handler of a is still
        // running meanwhile.
        return SendMessage(a, WM_USER, wp - 1, 0) + 1;
    });
    EXPECT_EQ(SendMessage(a, WM_USER, 1, 0), 21);  // 10 * (1 + 1) + 1
    // The third entry is b calling back into a; the fourth is a sending to itself once b has
    // answered.
    EXPECT_EQ(wtest::Recorder::Get().Seq(),
              (Seq{"a:WM_USER", "b:WM_USER", "a:WM_USER", "a:WM_USER"}));
    EXPECT_FALSE(InSendMessage());
    EXPECT_EQ(SendMessage(HwndFromWord(0x7777), WM_USER, 1, 0), 0);  // no such window
}

TEST_F(WindowTest, GetMessageTakesSentPostedQuitInputPaintThenTimer) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Empties the queue of what showing the window left behind, so that only the messages set up
    // below are counted.
    PumpAll();
    SetTimer(main, 7, 100, nullptr);
    // The test clock is moved by hand, exactly by the timer's period, so the test never waits.
    clock_.Advance(100);  // the timer is due
    InvalidateRect(main, nullptr, TRUE);
    PressKey('Q');
    PostMessage(main, WM_USER + 1, 0, 0);
    PostMessage(main, WM_USER + 2, 0, 0);
    // The sources are filled in nearly the reverse of the order they must be served in, so a plain
    // first-in, first-out queue would fail. The quit is held back until both posted messages are
    // taken, yet comes before the earlier key press.
    PostQuitMessage(3);
    bool sentRan = false;
    // A send from outside is no message of its own: the call runs inside the first PeekMessage,
    // which then returns the first posted message.
    QueueIncomingSend([&] { sentRan = true; });

    std::vector<UINT> order;
    MSG m;
    // Seven messages are expected. The eighth pass lets an unexpected one show, and the limit
    // stops the loop if a paint or timer message keeps coming back.
    for (int i = 0; i < 8 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (order.empty()) {
            EXPECT_TRUE(sentRan);  // before anything is taken
        }
        order.push_back(m.message);
        // Dispatching matters for WM_PAINT, which would be returned again as long as the area
        // stays invalid. WM_QUIT belongs to no window.
        if (m.message != WM_QUIT) DispatchMessage(&m);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT, WM_KEYDOWN, WM_KEYUP,
                                        WM_PAINT, WM_TIMER}));
}

TEST_F(WindowTest, QueuedCallsRunInQueueOrderOnlyWhenAMessageIsTaken) {
    HWND main = Make("main", WS_POPUP);
    std::vector<std::string> order;
    PostMessage(main, WM_USER + 1, 0, 0);
    PostQueuedCall([&] { order.push_back("call 1"); });
    PostMessage(main, WM_USER + 2, 0, 0);
    PostQueuedCall([&] { order.push_back("call 2"); });
    PostMessage(main, WM_USER + 3, 0, 0);
    MSG m;
    // Neither a peek that leaves the messages nor a filtered take runs a call.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    // Takes the last message from behind both calls without running them, which leaves WM_USER + 1
    // and WM_USER + 2 for the loop below.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, main, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(order.empty());
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) order.push_back(std::to_string(m.message));
    // A call runs in the peek after the message queued before it. The last peek thus runs call 2
    // and then finds no message, so a false result does not mean that nothing ran.
    EXPECT_EQ(order, (std::vector<std::string>{std::to_string(WM_USER + 1), "call 1",
                                               std::to_string(WM_USER + 2), "call 2"}));

    // A process waiting for a reply serves the calls and leaves the messages queued.
    order.clear();
    PostMessage(main, WM_USER + 4, 0, 0);
    PostQueuedCall([&] { order.push_back("call 3"); });
    // Call 3 runs although it was queued behind WM_USER + 4, which is still there for the peek
    // that follows.
    RunQueuedCalls();
    EXPECT_EQ(order, std::vector<std::string>{"call 3"});
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PeekMessageFiltersAndNoRemoveLeavesTheMessage) {
    HWND a = Make("a", WS_POPUP);
    HWND b = Make("b", WS_POPUP);
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER + 5, 2, 0);
    MSG m;
    // Zero for both limits means no filter by message, so only the window counts: b's message is
    // found although a's was posted first.
    EXPECT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2);
    // The range leaves out a's WM_USER and takes b's WM_USER + 5. This time it is removed, so the
    // next peek for b finds nothing.
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // Messages for a destroyed window go with it.
    PostMessage(a, WM_USER, 0, 0);
    DestroyWindow(a);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // Posting to a destroyed window fails at once instead of queuing a message nobody would
    // receive.
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
}

TEST_F(WindowTest, QuitInsideAModalLoopEndsItAndIsPostedAgain) {
    HWND owner = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpAll();
    BOOL modalResult = TRUE;
    int idles = 0;
    // The modal loop sends this to the owner when it has nothing left to process, with the code
    // given to RunModalLoop in wParam. Quitting on the first idle puts WM_QUIT in the queue while
    // the inner loop is the one reading it.
    On(owner, WM_ENTERIDLE, [&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
        EXPECT_EQ(wp, MSGF_DIALOGBOX);
        if (++idles == 1) PostQuitMessage(42);
        return 0;
    });
    On(owner, WM_USER, [&](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
        // The condition never holds, so only WM_QUIT can end this loop; FALSE is how it reports
        // that. It runs inside the DispatchMessage of the loop below, which cannot go on until it
        // returns.
        modalResult = RunModalLoop(h, h, MSGF_DIALOGBOX, [] { return false; });
        return 0;
    });
    PostMessage(owner, WM_USER, 0, 0);
    MSG m;
    int outer = 0;
    // Ends only because the modal loop posts WM_QUIT again after taking it. The exit code must
    // survive that, so wParam is still 42 afterwards.
    while (GetMessage(&m, nullptr, 0, 0)) {
        DispatchMessage(&m);
        // Turns an endless stream of messages into a failure instead of a hang.
        ASSERT_LT(++outer, 100);
    }
    EXPECT_FALSE(modalResult);
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 42);
}

TEST_F(WindowTest, ModalLoopEndsWhenItsConditionHolds) {
    HWND owner = Make("owner", WS_POPUP | WS_VISIBLE);
    PumpAll();
    bool done = false;
    SetTimer(owner, 1, 5000, nullptr);
    On(owner, WM_TIMER, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        done = true;
        return 0;
    });
    // Nothing here advances the clock: the loop's own waiting must bring it to the timer. The
    // handler then sets done, and the loop ends with TRUE.
    EXPECT_TRUE(RunModalLoop(owner, nullptr, MSGF_DIALOGBOX, [&] { return done; }));
    // The test clock reads 1000 at the start, so the wait lasted exactly the timer's 5000 and no
    // longer.
    EXPECT_EQ(GetTickCount(), 1000u + 5000u);
}

LRESULT CALLBACK UpperCaseSetText(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// The procedure replaced by UpperCaseSetText, as the LONG that SetWindowLong returned. A window
// procedure gets no context argument, so it is kept at namespace scope and serves one subclassed
// window at a time.
LONG g_superProc = 0;

LRESULT CALLBACK UpperCaseSetText(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT) {
        // Works on a copy, so the sender's text stays as it was. The copy lives until
        // CallWindowProc returns, which is as long as the old procedure may read it.
        std::string up = LParamToPtr<const char>(lp);
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes above 0x7F are where char is signed.
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return CallWindowProc(WndProcFromLong(g_superProc), h, msg, wp, LParamOf(up.c_str()));
    }
    return CallWindowProc(WndProcFromLong(g_superProc), h, msg, wp, lp);
}

TEST_F(WindowTest, SubclassingReplacesTheProcedureAndChainsToTheOldOne) {
    HWND h = Make("w", WS_POPUP);
    LONG original = GetWindowLong(h, GWL_WNDPROC);
    EXPECT_EQ(WndProcFromLong(original), &wtest::RecordingProc);
    // Returns the procedure that was in place, which the new one needs for chaining; losing it
    // would cut the window off from its original behaviour.
    g_superProc = SetWindowLong(h, GWL_WNDPROC, WndProcToLong(UpperCaseSetText));
    EXPECT_EQ(g_superProc, original);
    Clear();
    SetWindowText(h, "hello");
    char text[16];
    GetWindowText(h, text, sizeof text);
    EXPECT_STREQ(text, "HELLO");
    EXPECT_EQ(wtest::Recorder::Get().Seq(), (Seq{"w:WM_SETTEXT", "w:WM_GETTEXT"}));  // chained
    // Only values that stand for a procedure are accepted. A refusal returns 0 and leaves the
    // current procedure in place.
    EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, 12345), 0);  // not a procedure: refused
    EXPECT_EQ(GetWindowLong(h, GWL_WNDPROC), WndProcToLong(UpperCaseSetText));
}

TEST_F(WindowTest, DefWindowProcClosesOnWmClose) {
    HWND h = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Takes the path of the system menu: default processing turns SC_CLOSE into WM_CLOSE, and
    // default processing of that destroys the window.
    PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpAll();
    EXPECT_FALSE(IsWindow(h));
}

}  // namespace
