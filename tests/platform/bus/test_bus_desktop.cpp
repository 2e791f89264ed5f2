// The desktop itself, in one process: which directories and ids are refused, joining and leaving
// (the process works alone again), the listening socket leaving a virtual clock free to jump, and
// the credential check on connections, with a real connection from another user when the tests
// run as root.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/bus/bus.h"
#include "platform/kernel/atoms.h"
#include "platform/testing/other_user.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/virtual_clock.h"
#include "platform/user/handle_blocks.h"
#include "platform/user/window.h"

namespace {

// Sets or unsets an environment variable for a test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string FreshId(const char* tag) {
    return std::string("unit-") + tag + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
}

TEST(BusDesktop, RefusesInvalidIdsAndDirectoriesThatAreNotPrivate) {
    for (const char* id : {"", ".", "..", "a/b", "../up", "with space", "x\n"}) {
        EXPECT_TRUE(bus::DesktopDirectoryFor(id).empty()) << id;
        EXPECT_FALSE(bus::JoinDesktop(id)) << id;
    }
    EXPECT_TRUE(bus::DesktopDirectory().empty());

    // A desktop directory someone made readable by others is refused until it is private again.
    std::string id = FreshId("mode");
    std::string dir = bus::DesktopDirectoryFor(id);
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(std::filesystem::path(dir).parent_path());
    ::chmod(std::filesystem::path(dir).parent_path().c_str(), 0700);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_FALSE(bus::JoinDesktop(id));
    EXPECT_TRUE(bus::DesktopDirectory().empty());
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    EXPECT_TRUE(bus::JoinDesktop(id));
    EXPECT_EQ(bus::DesktopDirectory(), dir);
    EXPECT_FALSE(bus::JoinDesktop(id));  // already on a desktop
    bus::LeaveDesktop();
    std::filesystem::remove_all(dir);

    // A symbolic link in place of the directory is refused too.
    std::string target = dir + "-target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), dir.c_str()), 0);
    EXPECT_FALSE(bus::JoinDesktop(id));
    ::unlink(dir.c_str());
    std::filesystem::remove_all(target);
}

TEST(BusDesktop, TheRunTimeDirectoryMustBeTheUsersAlone) {
    std::string base = std::filesystem::temp_directory_path() / FreshId("xdg");
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(base.c_str(), 0777), 0);
    {
        ScopedEnv env("XDG_RUNTIME_DIR", base.c_str());
        std::string id = FreshId("xdg");
        EXPECT_EQ(bus::DesktopDirectoryFor(id), base + "/qvdesktop/" + id);
        EXPECT_FALSE(bus::JoinDesktop(id));
        ASSERT_EQ(::chmod(base.c_str(), 0700), 0);
        EXPECT_TRUE(bus::JoinDesktop(id));
        struct stat st;
        ASSERT_EQ(::lstat((base + "/qvdesktop").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(
            ::lstat(
                (base + "/qvdesktop/" + id + "/" + std::to_string(::getpid()) + ".sock").c_str(),
                &st),
            0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        bus::LeaveDesktop();
        EXPECT_NE(
            ::lstat(
                (base + "/qvdesktop/" + id + "/" + std::to_string(::getpid()) + ".sock").c_str(),
                &st),
            0);
    }
    std::filesystem::remove_all(base);
}

TEST(BusDesktop, JoiningFromTheEnvironmentAndLeavingAgain) {
    {
        ScopedEnv env("QV_DESKTOP", nullptr);
        EXPECT_TRUE(bus::JoinDesktopFromEnvironment());  // alone
        EXPECT_TRUE(bus::DesktopDirectory().empty());
    }
    std::string id = FreshId("env");
    {
        ScopedEnv env("QV_DESKTOP", id.c_str());
        ResetLocalAtomTable();
        ATOM alone = GlobalAddAtom("QvBusAloneAtom");
        ASSERT_TRUE(bus::JoinDesktopFromEnvironment());
        EXPECT_EQ(bus::DesktopDirectory(), bus::DesktopDirectoryFor(id));
        // The desktop's atoms are not the process's own.
        EXPECT_EQ(GlobalFindAtom("QvBusAloneAtom"), 0);
        ATOM shared = GlobalAddAtom("QvBusSharedAtom");
        EXPECT_NE(shared, 0);
        EXPECT_EQ(GlobalAddAtom("qvbussharedatom"), shared);
        EXPECT_EQ(GlobalAtomReferences(), 2u);  // the desktop's table, not the process's
        GlobalDeleteAtom(shared);
        EXPECT_EQ(GlobalAtomReferences(), 1u);
        bus::LeaveDesktop();
        EXPECT_TRUE(bus::DesktopDirectory().empty());
        EXPECT_EQ(GlobalFindAtom("QvBusAloneAtom"), alone);
        EXPECT_EQ(GlobalFindAtom("QvBusSharedAtom"), 0);
        ResetLocalAtomTable();
    }
    {
        ScopedEnv env("QV_DESKTOP", "not/valid");
        EXPECT_FALSE(bus::JoinDesktopFromEnvironment());
    }
    std::filesystem::remove_all(bus::DesktopDirectoryFor(id));
}

TEST(BusDesktop, TheListeningSocketLetsAVirtualClockJump) {
    qvtest::SandboxDesktop desktop;
    ASSERT_TRUE(desktop.Joined());
    qvtest::VirtualClock clock(1000);
    UINT timer = SetTimer(nullptr, 0, 30000, nullptr);
    auto start = std::chrono::steady_clock::now();
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(GetTickCount(), 31000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    KillTimer(nullptr, timer);
    ResetWindowManager();
}

TEST(BusDesktop, OnlyTheSameUserPasses) {
    EXPECT_TRUE(bus::CredentialsAllowed(::geteuid()));
    EXPECT_FALSE(bus::CredentialsAllowed(::geteuid() + 1));
    EXPECT_FALSE(bus::CredentialsAllowed(::geteuid() == 0 ? 65534 : 0));
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(bus::PeerIsSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_FALSE(bus::PeerIsSameUser(pipeFds[0]));  // not a socket: no credentials
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// A process that joins after taking handles privately keeps those blocks, and a block it holds
// is never taken a second time from the desktop's source.
class ScriptedBlocks : public HandleBlockSource {
public:
    explicit ScriptedBlocks(std::vector<WORD> blocks) : blocks_(std::move(blocks)) {}
    WORD AcquireBlock() override {
        if (next_ == blocks_.size()) return 0;
        return blocks_[next_++];
    }
    void ReleaseBlock(WORD) override {}

private:
    std::vector<WORD> blocks_;
    std::size_t next_ = 0;
};

TEST(BusDesktop, AHandleBlockHeldIsNotTakenTwice) {
    ScriptedBlocks first({0x0100});
    HandleAllocator handles(&first);
    for (unsigned i = 0; i < kHandleBlockSize; ++i) ASSERT_NE(handles.Allocate(), 0);
    ScriptedBlocks second({0x0100, 0x0300});
    handles.SetSource(&second);
    EXPECT_EQ(handles.Allocate(), 0x0300);
    EXPECT_EQ(handles.Blocks(), (std::vector<WORD>{0x0100, 0x0300}));
}

int g_delivered = 0;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 1) ++g_delivered;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Another user connects to this process's socket (as root, keeping the right to pass the
// directory's mode while its credentials are another user's) and sends a message: the
// connection is closed unanswered and the window never sees the message.
TEST(BusDesktop, AConnectionFromAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    qvtest::SandboxDesktop desktop;
    ASSERT_TRUE(desktop.Joined());
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "QvBusCounting";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND target = CreateWindow("QvBusCounting", "Target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    g_delivered = 0;
    std::string path = bus::DesktopDirectory() + "/" + std::to_string(::getpid()) + ".sock";

    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        if (!qvtest::BecomeAnotherUser()) ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
        // A send frame: type 1, sequence, window, message WM_USER + 1, wParam, lParam, kind,
        // payload.
        unsigned char frame[] = {20,   0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0x01,
                                 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        WORD h = WordFromHwnd(target);
        frame[9] = static_cast<unsigned char>(h & 0xFF);
        frame[10] = static_cast<unsigned char>(h >> 8);
        (void)!::send(fd, frame, sizeof frame, MSG_NOSIGNAL);
        char c;
        ssize_t n = ::read(fd, &c, 1);
        ::_exit(n <= 0 ? 0 : 1);  // 0: closed without an answer
    }
    ASSERT_GT(child, 0);
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(child, &status, WNOHANG) != child) {
        ASSERT_LT(std::chrono::steady_clock::now(), end);
        UINT timer = SetTimer(nullptr, 0, 5, nullptr);
        MSG m;
        GetMessage(&m, nullptr, 0, 0);
        DispatchMessage(&m);
        KillTimer(nullptr, timer);
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot keep the capabilities while changing user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(g_delivered, 0);
    // The window does count the message when it reaches it.
    EXPECT_EQ(SendMessage(target, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(g_delivered, 1);
    ResetWindowManager();
}

}  // namespace
