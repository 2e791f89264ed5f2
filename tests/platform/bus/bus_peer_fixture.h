// The fixture of the bus tests that run qv_bus_peer beside this process on a sandbox desktop:
// the peer program (ended whatever happens), a local window of the test's own procedure, the
// peer's main window found, and a message pump with a bound.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/kernel/clock.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/user/window.h"
#include "tests/platform/bus/bus_test_messages.h"

namespace bustest {

// The peer program, ended whatever happens: closed politely, killed when it does not go.
class Peer {
public:
    Peer() {
        pid_ = ::fork();
        if (pid_ == 0) {
            const char* path = QV_BUS_PEER;
            ::execl(path, path, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Peer() {
        if (pid_ <= 0) return;
        if (main) PostMessage(main, WM_CLOSE, 0, 0);
        if (!WaitExit(std::chrono::seconds(2))) {
            ::kill(pid_, SIGKILL);
            WaitExit(std::chrono::seconds(5));
            ADD_FAILURE() << "the peer did not end when its window was closed";
            return;
        }
        // A clean end: no leak, no crash on the way out.
        EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << "peer status " << status_;
    }
    pid_t Pid() const { return pid_; }
    HWND main = nullptr;  // closing it ends the peer
    // Waits for the peer to end; true when it did.
    bool WaitExit(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        do {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            ::usleep(2000);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// Runs the message loop until done() holds; false after five seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        UINT timer = SetTimer(nullptr, 0, 5, nullptr);
        MSG m;
        GetMessage(&m, nullptr, 0, 0);
        DispatchMessage(&m);
        KillTimer(nullptr, timer);
    }
    return true;
}

class PeerTest : public ::testing::Test {
protected:
    // Shows the local window, of class QvBusLocal with proc, and starts the peer.
    void StartWith(WNDPROC proc) {
        ASSERT_TRUE(desktop_.Joined());
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "QvBusLocal";
        ASSERT_NE(RegisterClass(&wc), 0);
        local_ = CreateWindow("QvBusLocal", "Bus Local", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(local_, nullptr);
        peer_ = std::make_unique<Peer>();
        ASSERT_TRUE(PumpUntil([&] { return FindWindow(kPeerClass, kPeerTitle) != nullptr; }))
            << "the peer never showed its window";
        remote_ = FindWindow(kPeerClass, kPeerTitle);
        peer_->main = remote_;
    }
    void TearDown() override {
        peer_.reset();
        ResetWindowManager();
        SetRemoteTimeoutScale(1, 1);
    }

    qvtest::SandboxDesktop desktop_;
    HWND local_ = nullptr;
    HWND remote_ = nullptr;
    std::unique_ptr<Peer> peer_;
};

}  // namespace bustest
