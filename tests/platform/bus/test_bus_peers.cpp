// Two processes on one sandbox desktop: this test process and qv_bus_peer. Window lookup and
// enumeration across processes, sends with integer, text and in-out buffer payloads, posts both
// ways, a broadcast whose buffer the peer empties, re-entrant sends, global atoms and registered
// messages, memory blocks given back through an acknowledgement, a peer that dies or stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/memory.h"
#include "platform/user/handle_blocks.h"
#include "platform/user/remote_windows.h"
#include "tests/platform/bus/bus_peer_fixture.h"

using namespace bustest;

namespace {

std::vector<MSG> g_received;
std::vector<std::string> g_bufferSeen;
Registered g_msgs;
HWND g_remote = nullptr;
bool g_leaveWhenCalledBack = false;

LRESULT CALLBACK LocalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Called back by the peer while it handles this process's send: a third send, to the peer
    // again, nests on the same connection.
    if (msg == kCalledBack && g_leaveWhenCalledBack) {
        bus::LeaveDesktop();
        return 1;
    }
    if (msg == kCalledBack) return lParam * 10 + SendMessage(g_remote, kDouble, 1, 0);
    if (msg == kEchoed || msg == g_msgs.ack) {
        g_received.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
        return 0;
    }
    if (msg == g_msgs.buffer) {
        const char* buffer = LParamToPtr<const char>(lParam);
        g_bufferSeen.emplace_back(buffer ? buffer : "(null)");
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class BusPeers : public PeerTest {
protected:
    void SetUp() override {
        g_received.clear();
        g_bufferSeen.clear();
        g_msgs = RegisterTestMessages();
        StartWith(LocalProc);
        g_remote = remote_;
    }
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(LParamToVoidPtr(lParam))->push_back(hwnd);
    return TRUE;
}

TEST_F(BusPeers, FindsAndEnumeratesThePeersWindows) {
    EXPECT_TRUE(IsWindow(remote_));
    EXPECT_FALSE(IsLocalWindow(remote_));
    EXPECT_EQ(FindWindow(nullptr, "BUS PEER"), remote_);
    HWND hidden = FindWindow(kPeerClass, kHiddenTitle);
    HWND byClass = FindWindow("qvbuspeer", nullptr);
    EXPECT_TRUE(byClass == remote_ || byClass == hidden);
    ASSERT_NE(hidden, nullptr);
    EXPECT_NE(hidden, remote_);
    EXPECT_EQ(FindWindow(kPeerClass, "No Such Title"), nullptr);
    EXPECT_EQ(FindWindow(nullptr, "bus local"), local_);

    // Handles are unique on the desktop: the peer's come from blocks this process does not hold.
    for (WORD first : HeldHandleBlocks()) {
        EXPECT_NE(WordFromHwnd(remote_) / kHandleBlockSize, first / kHandleBlockSize);
        EXPECT_NE(WordFromHwnd(hidden) / kHandleBlockSize, first / kHandleBlockSize);
    }

    char text[64];
    EXPECT_EQ(GetWindowText(remote_, text, sizeof text), static_cast<int>(std::strlen(kPeerTitle)));
    EXPECT_STREQ(text, kPeerTitle);
    EXPECT_EQ(GetWindowText(remote_, text, 4), 3);
    EXPECT_STREQ(text, "Bus");
    EXPECT_EQ(GetWindowTextLength(hidden), static_cast<int>(std::strlen(kHiddenTitle)));
    EXPECT_EQ(GetClassName(remote_, text, sizeof text), static_cast<int>(std::strlen(kPeerClass)));
    EXPECT_STREQ(text, kPeerClass);
    EXPECT_TRUE(IsWindowVisible(remote_));
    EXPECT_TRUE(IsWindowEnabled(remote_));
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(IsWindowEnabled(hidden));
    // Changes are published at once.
    ASSERT_EQ(SendMessage(remote_, kShowHidden, 0, 0), 1);
    EXPECT_TRUE(IsWindowVisible(hidden));
    EXPECT_TRUE(IsWindowEnabled(hidden));
    EXPECT_EQ(GetWindowProcessId(remote_), static_cast<DWORD>(peer_->Pid()));
    EXPECT_EQ(GetWindowProcessId(local_), static_cast<DWORD>(::getpid()));

    // A child window of the peer is a window too, and takes messages; the table lists only
    // top-level windows.
    HWND child = HwndFromWord(static_cast<WORD>(SendMessage(remote_, kChild, 0, 0)));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(IsWindow(child));
    EXPECT_EQ(GetWindowProcessId(child), static_cast<DWORD>(peer_->Pid()));
    EXPECT_EQ(GetWindowTextLength(child), static_cast<int>(std::strlen(kChildText)));
    EXPECT_EQ(FindWindow(nullptr, kChildText), nullptr);
    EXPECT_FALSE(IsWindow(HwndFromWord(static_cast<WORD>(WordFromHwnd(child) + 77))));

    // Local windows first, then the peer's.
    std::vector<HWND> all;
    LParamOf token(&all);
    EXPECT_TRUE(EnumWindows(Collect, token));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], local_);
    EXPECT_NE(std::find(all.begin(), all.end(), remote_), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), hidden), all.end());
}

TEST_F(BusPeers, SendsAndPostsCarryIntegersBothWays) {
    EXPECT_EQ(SendMessage(remote_, kDouble, 21, 7), 49);
    EXPECT_EQ(SendMessage(remote_, kDouble, 0xFFFF, 0x10000), 0xFFFF * 2 + 0x10000);
    ASSERT_TRUE(PostMessage(remote_, kEcho, WordFromHwnd(local_), 1000));
    ASSERT_TRUE(PumpUntil([] { return !g_received.empty(); }));
    EXPECT_EQ(g_received[0].message, kEchoed);
    EXPECT_EQ(g_received[0].hwnd, local_);
    EXPECT_EQ(g_received[0].lParam, 3000);
    // A posted broadcast reaches the peer's windows too (both of them echo).
    g_received.clear();
    ASSERT_TRUE(PostMessage(HWND_BROADCAST, kEcho, WordFromHwnd(local_), 5));
    ASSERT_TRUE(PumpUntil([] { return g_received.size() == 2; }));
    EXPECT_EQ(g_received[0].lParam, 15);
    EXPECT_EQ(g_received[1].lParam, 15);
}

TEST_F(BusPeers, ATextTravelsAndTheNewTitleIsPublished) {
    EXPECT_EQ(SendMessage(remote_, g_msgs.text, 0, "Renamed Peer"), 12);
    EXPECT_EQ(FindWindow(kPeerClass, "renamed peer"), remote_);
    EXPECT_EQ(FindWindow(kPeerClass, kPeerTitle), nullptr);
    // A text cannot be posted: the receiver could never know when to free its copy.
    EXPECT_FALSE(PostMessage(remote_, g_msgs.text, 0, LParamOf("x")));
}

TEST_F(BusPeers, ABroadcastBufferThePeerEmptiesComesBackEmpty) {
    char buffer[kBufferBytes] = "full of words";
    SendMessage(HWND_BROADCAST, g_msgs.buffer, 0, buffer);
    // The local window saw it first, still full; the peer emptied it, and the sender sees that.
    ASSERT_EQ(g_bufferSeen.size(), 1u);
    EXPECT_EQ(g_bufferSeen[0], "full of words");
    for (char c : buffer) EXPECT_EQ(c, 0);
}

// A window procedure the bus runs may leave the desktop: the send it is part of fails, nothing
// breaks, and the process can join again.
TEST_F(BusPeers, LeavingInsideASentMessageEndsThatSendOnly) {
    g_leaveWhenCalledBack = true;
    EXPECT_EQ(SendMessage(remote_, kCallBack, WordFromHwnd(local_), 4), 0);
    g_leaveWhenCalledBack = false;
    EXPECT_TRUE(bus::DesktopDirectory().empty());
    EXPECT_FALSE(IsWindow(remote_));
    ASSERT_TRUE(bus::JoinDesktop(desktop_.Id()));
    EXPECT_EQ(SendMessage(remote_, kDouble, 3, 0), 6);
}

// A block lent in wParam comes back changed: the peer empties the id it shows, not another.
TEST_F(BusPeers, ALentBlockComesBackAsThePeerChangedIt) {
    HGLOBAL shown =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(std::strlen(kShownId) + 1));
    HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 8);
    ASSERT_TRUE(shown && other);
    std::strcpy(static_cast<char*>(GlobalLock(shown)), kShownId);
    GlobalUnlock(shown);
    std::strcpy(static_cast<char*>(GlobalLock(other)), "PROJ-8");
    GlobalUnlock(other);
    SendMessage(HWND_BROADCAST, g_msgs.inUse, WordFromHandle(shown), 0);
    SendMessage(HWND_BROADCAST, g_msgs.inUse, WordFromHandle(other), 0);
    EXPECT_EQ(static_cast<const char*>(GlobalLock(shown))[0], 0);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(other)), "PROJ-8");
    GlobalUnlock(shown);
    GlobalUnlock(other);
    EXPECT_FALSE(
        PostMessage(remote_, g_msgs.inUse, WordFromHandle(shown), 0));  // lent for a send only
    GlobalFree(shown);
    GlobalFree(other);
}

TEST_F(BusPeers, SendsBackAndForthDoNotDeadlock) {
    // This process sends to the peer, which sends back here while handling it, and this process
    // sends to the peer once more before answering: (4 * 10 + 1 * 2) + 1.
    EXPECT_EQ(SendMessage(remote_, kCallBack, WordFromHwnd(local_), 4), 43);
}

TEST_F(BusPeers, AtomsAndRegisteredMessagesAreTheSameInBothProcesses) {
    EXPECT_EQ(static_cast<UINT>(SendMessage(remote_, kSharedMessage, 0, 0)),
              RegisterWindowMessage(kSharedName));
    ATOM peerAtom = static_cast<ATOM>(SendMessage(remote_, kPeerAtom, 0, 0));
    ASSERT_GE(peerAtom, 0xC000);
    char name[64];
    EXPECT_EQ(GlobalGetAtomName(peerAtom, name, sizeof name), std::strlen(kPeerAtomName));
    EXPECT_STREQ(name, kPeerAtomName);
    EXPECT_EQ(GlobalFindAtom("QVBUSPEERATOM"), peerAtom);
    ATOM mine = GlobalAddAtom("QvBusLocalAtom");
    EXPECT_NE(mine, peerAtom);
    EXPECT_EQ(GlobalDeleteAtom(mine), 0);
    EXPECT_EQ(GlobalFindAtom("QvBusLocalAtom"), 0);
}

// Memory blocks arrive as the receiver's own shared copies.
TEST_F(BusPeers, SentMemoryBlocksArriveAsCopies) {
    HGLOBAL mem = GlobalAlloc(GMEM_FIXED, 40);
    ASSERT_NE(mem, nullptr);
    static_cast<BYTE*>(GlobalLock(mem))[0] = 7;
    GlobalUnlock(mem);
    EXPECT_EQ(SendMessage(remote_, g_msgs.sizeOf, 0, MAKELONG(WordFromHandle(mem), 0)), 40);
    EXPECT_EQ(SendMessage(remote_, g_msgs.highByte, 0, MAKELONG(100, WordFromHandle(mem))), 107);
    // No block (0, or a handle that names none) arrives as none.
    EXPECT_EQ(SendMessage(remote_, g_msgs.sizeOf, 0, 0), -1);
    EXPECT_EQ(SendMessage(remote_, g_msgs.highByte, 0, MAKELONG(1, 0xEEEE)), -1);
    // The sender's block is untouched and still its own.
    EXPECT_EQ(GlobalSize(mem), 40u);
    EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST_F(BusPeers, AMemoryBlockTravelsAsACopyAndTheAckGivesItBack) {
    // Blocks of this process's own first, so that its handle differs from the peer's copy's.
    std::vector<HGLOBAL> others;
    for (int i = 0; i < 5; ++i) others.push_back(GlobalAlloc(GMEM_MOVEABLE, 4));
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 32);
    ASSERT_NE(mem, nullptr);
    std::strcpy(static_cast<char*>(GlobalLock(mem)), "hello bus");
    GlobalUnlock(mem);
    ATOM item = GlobalAddAtom("QvBusItem");
    ASSERT_TRUE(PostMessage(remote_, g_msgs.block, WordFromHwnd(local_),
                            MAKELONG(WordFromHandle(mem), item)));
    ASSERT_TRUE(PumpUntil([] { return !g_received.empty(); }));
    ASSERT_EQ(g_received[0].message, g_msgs.ack);
    EXPECT_EQ(LOWORD(g_received[0].lParam), 9);            // the peer read the copy's text
    EXPECT_NE(g_received[0].wParam, WordFromHandle(mem));  // the peer's copy had its own handle
    EXPECT_EQ(HIWORD(g_received[0].lParam), WordFromHandle(mem));  // given back as this block
    EXPECT_EQ(GlobalFree(mem), nullptr);
    for (HGLOBAL h : others) GlobalFree(h);
    GlobalDeleteAtom(item);
}

TEST_F(BusPeers, ADeadPeerLeavesNoWindowBehind) {
    pid_t pid = peer_->Pid();
    std::string windowsFile = bus::DesktopDirectory() + "/windows/" + std::to_string(pid);
    struct stat st;
    ASSERT_EQ(::stat(windowsFile.c_str(), &st), 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(peer_->WaitExit(std::chrono::seconds(5)));
    EXPECT_EQ(FindWindow(kPeerClass, nullptr), nullptr);
    EXPECT_FALSE(IsWindow(remote_));
    EXPECT_EQ(GetWindowProcessId(remote_), 0u);
    EXPECT_EQ(SendMessage(remote_, kDouble, 1, 1), 0);
    EXPECT_FALSE(PostMessage(remote_, kDouble, 1, 1));
    EXPECT_NE(::stat(windowsFile.c_str(), &st), 0);  // its entry was cleaned away
    std::vector<HWND> all;
    LParamOf token(&all);
    EnumWindows(Collect, token);
    EXPECT_EQ(all, std::vector<HWND>{local_});
}

TEST_F(BusPeers, ASendToAStoppedPeerGivesUpAfterTheRemoteTimeOut) {
    ASSERT_EQ(::kill(peer_->Pid(), SIGSTOP), 0);
    SetRemoteTimeoutScale(1, 300);  // 60 s becomes 200 ms
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessage(remote_, kDouble, 2, 2), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ::kill(peer_->Pid(), SIGCONT);
    SetRemoteTimeoutScale(1, 1);
    // The late reply is not taken for the next send's.
    EXPECT_EQ(SendMessage(remote_, kDouble, 5, 1), 11);
}

}  // namespace
