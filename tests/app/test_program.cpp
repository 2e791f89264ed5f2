// The built program qvauthor as a child on a sandbox desktop: another program asks its DDE item,
// WM_CLOSE and the host's SIGTERM end it with code 0 and its INI written, a second one runs on its
// own, and a rule file opened by the shell's open verb reaches the running program over DDE and
// starts nothing. On a private X server it shows its frame on the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/kernel/crt.h"
#include "platform/kernel/profile.h"
#include "platform/shell/registry.h"
#include "platform/shell/shell.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/private_display.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/user/remote_windows.h"

extern char** environ;

namespace {

constexpr char kTitle[] = "Quorvel Author";

// One run of the program, its terminal output caught in a file of the sandbox.
class Program {
public:
    explicit Program(const std::string& dir, std::vector<std::string> arguments = {})
        : err_(dir + "/qvauthor." + std::to_string(++count_) + ".err") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> argv{const_cast<char*>(QV_QVAUTHOR)};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, QV_QVAUTHOR, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit code, or -1 when it did not end within the time (then it is killed).
    int Wait(int seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // Whether the program wrote the text to its terminal within the time (real time).
    bool Said(const std::string& text, int seconds = 30) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (Terminal().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end) return false;
            WaitForOtherProcesses(50);
        }
        return true;
    }
    std::string Terminal() const {
        std::ifstream in(err_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static inline int count_ = 0;
    pid_t pid_ = 0;
    std::string err_;
};

// The main windows of the running programs, once count of them are there (real time).
std::vector<HWND> Frames(std::size_t count, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<HWND> frames;
    do {
        frames.clear();
        EnumWindows(
            [](HWND h, LPARAM list) -> BOOL {
                char title[64] = {};
                GetWindowText(h, title, sizeof title);
                if (std::string(title) == kTitle && IsWindowVisible(h))
                    LParamToPtr<std::vector<HWND>>(list)->push_back(h);
                return TRUE;
            },
            LParamOf(&frames));
        if (frames.size() >= count) return frames;
        WaitForOtherProcesses(50);
    } while (std::chrono::steady_clock::now() < end);
    return frames;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop_.Joined());
        ::setenv("QV_HEADLESS", "1", 1);
    }
    int Ini(LPCSTR key) const {
        return GetPrivateProfileInt("Main Window Pos", key, -99, "QVAUTHOR.INI");
    }
    qvtest::Sandbox sandbox_;
    qvtest::SandboxDesktop desktop_;
};

TEST_F(ProgramTest, TheLibraryItemOverDdeAndWmCloseEndsItWithItsIniWritten) {
    Program program(sandbox_.Drives().Root());
    ASSERT_EQ(Frames(1).size(), 1u) << program.Terminal();
    qvtest::FakePeer peer(sandbox_.Drives().Root());
    std::string error;
    ASSERT_TRUE(
        peer.Start("dde-connect QVAUTHOR system\n"
                   "dde-request LibraryFileName\n"
                   "dde-disconnect\n",
                   &error))
        << error;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (peer.Record().size() < 3 && std::chrono::steady_clock::now() < end)
        WaitForOtherProcesses(50);
    EXPECT_EQ(peer.Record(), (std::vector<std::string>{"client-connect QVAUTHOR system ok",
                                                       "client-request LibraryFileName \",0\"",
                                                       "client-disconnect"}));
    PostMessage(Frames(1).at(0), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(), 0) << program.Terminal();
    EXPECT_NE(Ini("Left"), -99);
    EXPECT_EQ(Ini("Preview"), 0);
}

TEST_F(ProgramTest, TheHostsSigtermEndsItAsAClose) {
    Program program(sandbox_.Drives().Root());
    ASSERT_EQ(Frames(1).size(), 1u) << program.Terminal();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Terminal();
    EXPECT_NE(Ini("Left"), -99);
    EXPECT_EQ(Ini("AlwaysOnTop"), 0);
}

TEST_F(ProgramTest, ASecondProgramRunsOnItsOwnAndTheShellsOpenReachesARunningOne) {
    // One after the other: two programs writing the registry at the same instant may lose a
    // change, as the registry says of itself.
    Program first(sandbox_.Drives().Root());
    ASSERT_EQ(Frames(1).size(), 1u) << first.Terminal();
    Program second(sandbox_.Drives().Root());
    ASSERT_EQ(Frames(2).size(), 2u) << first.Terminal() << second.Terminal();
    second.Signal(SIGTERM);
    EXPECT_EQ(second.Wait(), 0);
    ASSERT_EQ(Frames(1).size(), 1u);
    // A rule file opened by the shell goes to the running program, which has no project.
    crt::_mkdir("C:\\RULES");
    FILE* f = crt::fopen("C:\\RULES\\BOOK.QVD", "wb");
    ASSERT_NE(f, nullptr);
    crt::fclose(f);
    // The command names a program that does not exist: only the DDE command can succeed.
    const char command[] = "C:\\NOWHERE\\QVAUTHOR.EXE %1";
    RegSetValue(HKEY_CLASSES_ROOT, "Quorvel.StructureRules\\shell\\open\\command", REG_SZ, command,
                sizeof command - 1);
    EXPECT_GE(WordFromHandle(ShellExecute(nullptr, "open", "C:\\RULES\\BOOK.QVD", nullptr, nullptr,
                                          SW_SHOWNORMAL)),
              32u);
    EXPECT_TRUE(first.Said("[Quorvel Author] There is no project open")) << first.Terminal();
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(ProgramTest, OnADisplayItShowsItsFrame) {
    qvtest::PrivateDisplay server;
    ASSERT_TRUE(server.Running()) << server.Error();
    // What the system libraries the display driver loads keep until the end is no leak.
    ::setenv("LSAN_OPTIONS", "suppressions=" QV_DISPLAY_LSAN ":print_suppressions=0", 1);
    // Without Word installed start-up would ask about the add-in over the frame.
    WritePrivateProfileString("Word Processor", "PreventWLLInstall", "1", "QVAUTHOR.INI");
    qvtest::PrivateDisplay::Child child;
    ASSERT_TRUE(server.StartProgram({QV_QVAUTHOR}, child));
    ::unsetenv("LSAN_OPTIONS");
    ASSERT_EQ(Frames(1).size(), 1u);
    // Its caption, in the active caption's colour, in the bottom right corner of the screen.
    Raster screen;
    bool shown = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown && std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(server.Screenshot(screen)) << server.Error();
        int caption = 0, rightmost = 0;
        for (int y = screen.height / 2; y < screen.height; ++y)
            for (int x = screen.width / 2; x < screen.width; ++x)
                if (screen.At(x, y) == 0x000080) {
                    ++caption;
                    rightmost = std::max(rightmost, x);
                }
        shown = caption > 4000 && rightmost > screen.width - 40;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(shown);
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(server.WaitEnd(child, 30000), 0);
}

TEST_F(ProgramTest, AHostPathOnTheCommandLineIsTakenAsItsDosName) {
    crt::_mkdir("C:\\RULES");
    FILE* f = crt::fopen("C:\\RULES\\BOOK.QVD", "wb");
    ASSERT_NE(f, nullptr);
    crt::fclose(f);
    // The rule file exists, so with no project open the program says so.
    Program program(sandbox_.Drives().Root(),
                    {sandbox_.Drives().Host("C:\\RULES\\BOOK.QVD"), "/AUTOMATION"});
    ASSERT_EQ(Frames(1).size(), 1u) << program.Terminal();
    EXPECT_TRUE(program.Said("[Quorvel Author] There is no project open")) << program.Terminal();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
