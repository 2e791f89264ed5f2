// Another process's window as the target of EnableWindow and as the owner of this process's
// pop-up windows: a modal run for another program disables that program's window and enables it
// again, and the run's window is owned by it.
#include <gtest/gtest.h>

#include "platform/user/remote_windows.h"
#include "tests/platform/bus/bus_peer_fixture.h"

using namespace bustest;

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class BusEnableOwner : public PeerTest {
protected:
    void SetUp() override { StartWith(PlainProc); }
};

TEST_F(BusEnableOwner, EnableWindowReachesThePeersWindowsAndAnswersTheirFormerState) {
    HWND hidden = FindWindow(kPeerClass, kHiddenTitle);
    ASSERT_NE(hidden, nullptr);
    ASSERT_TRUE(IsWindowEnabled(remote_));
    ASSERT_FALSE(IsWindowEnabled(hidden));
    EXPECT_FALSE(EnableWindow(remote_, FALSE));  // it was enabled
    EXPECT_FALSE(IsWindowEnabled(remote_));
    EXPECT_TRUE(EnableWindow(remote_, FALSE));  // already disabled
    EXPECT_TRUE(EnableWindow(remote_, TRUE));
    EXPECT_TRUE(IsWindowEnabled(remote_));
    EXPECT_TRUE(EnableWindow(hidden, TRUE));
    EXPECT_TRUE(IsWindowEnabled(hidden));
    // The peer goes on answering.
    EXPECT_EQ(SendMessage(remote_, kDouble, 4, 1), 9);
    // A handle that names no window changes nothing.
    EXPECT_FALSE(EnableWindow(HwndFromWord(static_cast<WORD>(WordFromHwnd(remote_) + 77)), FALSE));
}

TEST_F(BusEnableOwner, APopUpMayBeOwnedByThePeersWindowButNoChildMayLiveInIt) {
    HWND popup =
        CreateWindow("STATIC", "Owned", WS_POPUP, 0, 0, 10, 10, remote_, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), remote_);
    EXPECT_EQ(GetParent(popup), remote_);
    EXPECT_TRUE(IsLocalWindow(popup));
    DestroyWindow(popup);
    EXPECT_TRUE(IsWindow(remote_));
    EXPECT_EQ(
        CreateWindow("STATIC", "Child", WS_CHILD, 0, 0, 10, 10, remote_, nullptr, nullptr, nullptr),
        nullptr);
    // A handle that names no window is no owner.
    EXPECT_EQ(CreateWindow("STATIC", "Orphan", WS_POPUP, 0, 0, 10, 10,
                           HwndFromWord(static_cast<WORD>(WordFromHwnd(remote_) + 77)), nullptr,
                           nullptr, nullptr),
              nullptr);
}

}  // namespace
