// Subclassing across processes with qv_bus_peer: this process subclasses the peer's window and
// sees each of its messages before the window's own procedure does, in the order the peer's
// window gets them; the peer subclasses this process's window until it puts the procedure back,
// leaves or dies; one process at a time holds a window's subclass; ShowWindow, IsZoomed and
// SetActiveWindow act on the peer's windows.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/user/remote_windows.h"
#include "tests/platform/bus/bus_peer_fixture.h"

using namespace bustest;

namespace {

std::vector<std::string> g_log;
LONG g_own = 0;  // the peer window's own procedure, as SetWindowLong gave it back

std::string Event(UINT msg, WPARAM wParam) {
    if (msg == kSelfProbe) return "probe " + std::to_string(wParam);
    if (msg == WM_TIMER) return "timer " + std::to_string(wParam);
    return "message " + std::to_string(msg);
}

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kSelfProbe || (msg == WM_TIMER && wParam == kProbeTimer))
        g_log.push_back(std::string(InSendMessage() ? "subclass " : "subclass (not sent) ") +
                        Event(msg, wParam));
    LRESULT r = CallWindowProc(WndProcFromLong(g_own), hwnd, msg, wParam, lParam);
    return msg == kDouble ? r + 100 : r;
}

LRESULT CALLBACK LocalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kOwnSaw) {
        g_log.push_back("own " + Event(static_cast<UINT>(wParam), static_cast<WPARAM>(lParam)));
        return 0;
    }
    if (msg == kDouble) return static_cast<LRESULT>(wParam * 2 + lParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class BusSubclass : public PeerTest {
protected:
    void SetUp() override {
        g_log.clear();
        g_own = 0;
        StartWith(LocalProc);
    }
};

TEST_F(BusSubclass, ThePeersMessagesPassThisProcessFirstInTheirOrder) {
    const LONG ours = WndProcToLong(SubclassProc);
    g_own = SetWindowLong(remote_, GWL_WNDPROC, ours);
    ASSERT_NE(g_own, 0);
    EXPECT_NE(g_own, ours);
    EXPECT_EQ(GetWindowLong(remote_, GWL_WNDPROC), ours);
    EXPECT_EQ(GetWindowSubclasser(remote_), 0u) << "the mark lives in the peer's process";

    // A send from here takes the same way: the subclass, then the peer's own procedure.
    EXPECT_EQ(SendMessage(remote_, kDouble, 4, 1), 109);
    // Sends the peer makes to its own window, a message it posts to it and its timer.
    SendMessage(remote_, kSendSelf, WordFromHwnd(local_), 0);
    ASSERT_TRUE(PumpUntil([] { return g_log.size() >= 8; })) << testing::PrintToString(g_log);
    const std::vector<std::string> expected{
        "subclass probe 1", "own probe 1", "subclass probe 2",  "own probe 2",
        "subclass probe 3", "own probe 3", "subclass timer 77", "own timer 77"};
    EXPECT_EQ(g_log, expected);

    // Setting the own procedure back ends the subclass.
    EXPECT_EQ(SetWindowLong(remote_, GWL_WNDPROC, g_own), ours);
    EXPECT_EQ(GetWindowLong(remote_, GWL_WNDPROC), g_own);
    g_log.clear();
    EXPECT_EQ(SendMessage(remote_, kDouble, 4, 1), 9);
    SendMessage(remote_, kSendSelf, WordFromHwnd(local_), 0);
    ASSERT_TRUE(PumpUntil([] { return g_log.size() >= 4; }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"own probe 1", "own probe 2", "own probe 3",
                                               "own timer 77"}));
}

// The peer's subclass of this process's window ends when the peer puts the procedure back, when
// it leaves the desktop and when it dies without leaving.
TEST_F(BusSubclass, ASubclassByThePeerEndsWithItsProcess) {
    enum class End { Reset, Leave, Die };
    for (End end : {End::Reset, End::Leave, End::Die}) {
        SCOPED_TRACE(static_cast<int>(end));
        if (!peer_) {
            peer_ = std::make_unique<Peer>();
            ASSERT_TRUE(PumpUntil([] { return FindWindow(kPeerClass, kPeerTitle) != nullptr; }));
            remote_ = peer_->main = FindWindow(kPeerClass, kPeerTitle);
        }
        ASSERT_EQ(SendMessage(remote_, kSubclassThis, WordFromHwnd(local_), 0), 1);
        EXPECT_EQ(GetWindowSubclasser(local_), static_cast<DWORD>(peer_->Pid()));
        EXPECT_EQ(SendMessage(local_, kDouble, 2, 1), 1005);
        switch (end) {
            case End::Reset:
                EXPECT_EQ(SendMessage(remote_, kUnsubclassThis, WordFromHwnd(local_), 0), 1);
                break;
            case End::Leave:
                PostMessage(remote_, WM_CLOSE, 0, 0);
                ASSERT_TRUE(peer_->WaitExit(std::chrono::seconds(5)));
                peer_.reset();
                break;
            case End::Die:
                ::kill(peer_->Pid(), SIGKILL);
                ASSERT_TRUE(peer_->WaitExit(std::chrono::seconds(5)));
                peer_.reset();
                break;
        }
        EXPECT_EQ(SendMessage(local_, kDouble, 2, 1), 5);
        EXPECT_EQ(GetWindowSubclasser(local_), 0u);
    }
}

HWND MainWindowOf(DWORD process) {
    struct Search {
        DWORD process;
        HWND found;
    } search{process, nullptr};
    LParamOf token(&search);
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = LParamToPtr<Search>(lParam);
            char title[32] = {};
            GetWindowText(hwnd, title, sizeof title);
            if (GetWindowProcessId(hwnd) == s->process && std::string(title) == kPeerTitle)
                s->found = hwnd;
            return TRUE;
        },
        token);
    return search.found;
}

TEST_F(BusSubclass, OneLivingProcessAtATimeHoldsAWindowsSubclass) {
    ASSERT_EQ(SendMessage(remote_, kSubclassThis, WordFromHwnd(local_), 0), 1);
    Peer second;
    HWND other = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (other = MainWindowOf(second.Pid())) != nullptr; }));
    second.main = other;
    EXPECT_EQ(SendMessage(other, kSubclassThis, WordFromHwnd(local_), 0), 0);
    EXPECT_EQ(GetWindowSubclasser(local_), static_cast<DWORD>(peer_->Pid()));
    // Once the first is gone, the second may take it.
    ::kill(peer_->Pid(), SIGKILL);
    ASSERT_TRUE(peer_->WaitExit(std::chrono::seconds(5)));
    peer_.reset();
    EXPECT_EQ(SendMessage(other, kSubclassThis, WordFromHwnd(local_), 0), 1);
    EXPECT_EQ(SendMessage(local_, kDouble, 1, 1), 1003);
}

TEST_F(BusSubclass, ShowZoomAndActivationReachThePeersWindows) {
    HWND hidden = FindWindow(kPeerClass, kHiddenTitle);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(IsZoomed(hidden));
    EXPECT_FALSE(ShowWindow(hidden, SW_SHOWMAXIMIZED));  // it was hidden
    EXPECT_TRUE(IsWindowVisible(hidden));
    EXPECT_TRUE(IsZoomed(hidden));
    EXPECT_TRUE(ShowWindow(hidden, SW_SHOWNORMAL));
    EXPECT_FALSE(IsZoomed(hidden));

    SetActiveWindow(remote_);
    EXPECT_EQ(HwndFromWord(static_cast<WORD>(SendMessage(remote_, kActive, 0, 0))), remote_);
    EXPECT_EQ(SetActiveWindow(hidden), remote_);
    EXPECT_EQ(HwndFromWord(static_cast<WORD>(SendMessage(remote_, kActive, 0, 0))), hidden);
    EXPECT_EQ(GetActiveWindow(), local_) << "this process's own active window stays";
}

}  // namespace
