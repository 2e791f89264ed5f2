// The end of the session: the questions and notices the top-level windows get when the host ends
// it (by EndSession, and by SIGTERM or SIGHUP taken in the loop's wait), and the wait between the
// peeks of a loop that must not spin.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "platform/testing/window_recorder.h"

namespace {

using wtest::WindowTest;

struct Answers {
    LRESULT first, second;
    std::vector<std::string> expected;
    bool ends;
};

TEST_F(WindowTest, EndSessionAsksEachTopLevelWindowUntilOneRefuses) {
    const Answers cases[] = {
        {TRUE,
         TRUE,
         {"second:WM_QUERYENDSESSION", "first:WM_QUERYENDSESSION", "second:WM_ENDSESSION 1",
          "first:WM_ENDSESSION 1"},
         true},
        // The second window asked refuses: those asked hear that the session goes on, the last
        // one is never asked.
        {FALSE,
         TRUE,
         {"second:WM_QUERYENDSESSION", "first:WM_QUERYENDSESSION", "second:WM_ENDSESSION 0",
          "first:WM_ENDSESSION 0"},
         false},
        {TRUE, FALSE, {"second:WM_QUERYENDSESSION", "second:WM_ENDSESSION 0"}, false},
    };
    for (const Answers& c : cases) {
        SCOPED_TRACE(c.expected.size());
        HWND first = Make("first", WS_OVERLAPPEDWINDOW);
        HWND second = Make("second", WS_OVERLAPPEDWINDOW);  // on top of first
        Make("child", WS_CHILD, first);
        On(first, WM_QUERYENDSESSION, [&](HWND, UINT, WPARAM, LPARAM) { return c.first; });
        On(second, WM_QUERYENDSESSION, [&](HWND, UINT, WPARAM, LPARAM) { return c.second; });
        Clear();
        EXPECT_EQ(EndSession(), c.ends ? TRUE : FALSE);
        std::vector<std::string> seen;
        for (const wtest::Rec& r : Log()) {
            if (r.msg == WM_QUERYENDSESSION) seen.push_back(r.window + ":WM_QUERYENDSESSION");
            if (r.msg == WM_ENDSESSION)
                seen.push_back(r.window + ":WM_ENDSESSION " + std::to_string(r.wParam));
        }
        EXPECT_EQ(seen, c.expected);
        MSG m;
        EXPECT_EQ(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, c.ends);
        DestroyWindow(first);
        DestroyWindow(second);
    }
}

TEST_F(WindowTest, SessionEndSignalsAreTakenInTheLoopsWait) {
    HWND w = Make("w", WS_OVERLAPPEDWINDOW);
    On(w, WM_QUERYENDSESSION, [](HWND, UINT, WPARAM, LPARAM) { return FALSE; });
    EnableSessionEndSignals();
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Clear();
        ASSERT_EQ(::raise(signal), 0);
        // Nothing is asked in the handler: the question comes once the loop waits.
        EXPECT_TRUE(Log().empty());
        SetTimer(w, 1, 100, nullptr);
        MSG m;
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        KillTimer(w, 1);
        ASSERT_EQ(Log().size(), 2u);
        EXPECT_EQ(Log()[0].msg, static_cast<UINT>(WM_QUERYENDSESSION));
        EXPECT_EQ(Log()[1].msg, static_cast<UINT>(WM_ENDSESSION));
        EXPECT_EQ(Log()[1].wParam, FALSE);  // refused: the program runs on
    }
    DisableSessionEndSignals();
    // The previous handling is back: an ignored SIGHUP stays ignored and asks nothing.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
    EnableSessionEndSignals();
    DisableSessionEndSignals();
    Clear();
    ASSERT_EQ(::raise(SIGHUP), 0);
    SetTimer(w, 2, 10, nullptr);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_TRUE(Log().empty());
    ::sigaction(SIGHUP, &previous, nullptr);
}

TEST_F(WindowTest, WaitingForOtherProcessesTakesNothingAndFollowsRealTime) {
    HWND w = Make("w", WS_POPUP);
    PostMessage(w, WM_USER, 0, 0);
    // No descriptor: nobody to wait for, the time passes on the clock at once.
    DWORD before = GetTickCount();
    EXPECT_FALSE(WaitForOtherProcesses(30000));
    EXPECT_EQ(GetTickCount() - before, 30000u);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int served = 0;
    int id = AddWaitDescriptor(fds[0], POLLIN, [&](short) {
        char c;
        if (read(fds[0], &c, 1) == 1) ++served;
    });
    // A waiting message does not end the wait (it would spin); real time passes, and the
    // virtual clock moves with it.
    before = GetTickCount();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitForOtherProcesses(200));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(180));
    EXPECT_EQ(GetTickCount() - before, 200u);
    // Something arriving ends it at once and is served.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitForOtherProcesses(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(served, 1);
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));  // still there
    RemoveWaitDescriptor(id);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
