// Tests of program launch: the Windows splitting of command lines, a start reaching the child with
// the right arguments in the right directory, the program mappings, the result codes of programs
// that cannot run, that no child is left to reap, and the end of a started program together with
// the processes it started.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/launch.h"
#include "platform/testing/child_args.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Args expected;
};

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, FollowsTheWindowsRules) {
    EXPECT_EQ(launch::SplitCommandLine(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    testing::Values(
        SplitCase{"", {}}, SplitCase{"  \t ", {}}, SplitCase{"PROG.EXE", {"PROG.EXE"}},
        SplitCase{"  PROG.EXE   a\tb  ", {"PROG.EXE", "a", "b"}},
        SplitCase{R"("C:\MY DIR\PROG.EXE" x)", {R"(C:\MY DIR\PROG.EXE)", "x"}},
        SplitCase{R"(C:\DIR\ "a b" c)", {R"(C:\DIR\)", "a b", "c"}},
        SplitCase{R"(P a"b c"d)", {"P", "ab cd"}}, SplitCase{R"(P a\"b)", {"P", R"(a"b)"}},
        SplitCase{R"(P a\\"b c")", {"P", R"(a\b c)"}}, SplitCase{R"(P a\\\"b)", {"P", R"(a\"b)"}},
        SplitCase{R"(P C:\DIR\FILE.TXT a\\b)", {"P", R"(C:\DIR\FILE.TXT)", R"(a\\b)"}},
        SplitCase{R"(P "a""b")", {"P", R"(a"b)"}}, SplitCase{R"(P "" x)", {"P", "", "x"}},
        SplitCase{R"(P "open ended)", {"P", "open ended"}}));

// Joined arguments split back into the same arguments, blanks, quotes and backslashes included.
TEST(JoinArguments, SplitsBackIntoTheSameArguments) {
    const Args cases[] = {
        {},
        {"plain"},
        {"two words", "x"},
        {""},
        {"a", "", "b"},
        {R"(quo"te)"},
        {R"(C:\DIR\)", R"(C:\MY DIR\)"},
        {R"(back\"slash)", "tab	here"},
        {R"(\SERVER\SHARE\F.TXT)"},
    };
    for (const Args& args : cases) {
        const std::string line = launch::JoinArguments(args);
        Args back = launch::SplitCommandLine(("P " + line).c_str());
        back.erase(back.begin());
        EXPECT_EQ(back, args) << line;
    }
    EXPECT_EQ(launch::JoinArguments({"a b", "c"}), R"("a b" c)");
}

using qvtest::ReadChildArgs;

bool HasNoChildren() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

class LaunchTest : public testing::Test {
protected:
    void SetUp() override {
        launch::ClearProgramHosts();
        ::unsetenv("QV_PROGRAMS");
        fs::create_directories(sandbox_.Root() + "/WORK");
        ASSERT_EQ(dosns::SetCurrentDir("C:\\WORK"), 0);
        work_ = sandbox_.Root() + "/WORK";
    }
    void TearDown() override {
        launch::ClearProgramHosts();
        ::unsetenv("QV_PROGRAMS");
    }
    // Copies the child program into the sandbox under a DOS name.
    void InstallChild(const std::string& hostPath) {
        fs::create_directories(fs::path(hostPath).parent_path());
        fs::copy_file(QV_LAUNCH_CHILD, hostPath, fs::copy_options::overwrite_existing);
    }

    qvtest::SandboxDrives sandbox_;
    std::string work_;
};

TEST_F(LaunchTest, WinExecPassesQuotedArgumentsToTheChildInTheCurrentDirectory) {
    launch::SetProgramHost("child.exe", QV_LAUNCH_CHILD);
    const UINT result = WinExec(R"(CHILD "two words" plain a\"b "C:\A DIR\\" C:\X\Y.TXT caf)"
                                "\xE9",
                                1);
    ASSERT_GE(result, 32u);
    Args args;
    ASSERT_TRUE(ReadChildArgs(work_, args));
    EXPECT_EQ(args, (Args{"two words", "plain", R"(a"b)", R"(C:\A DIR\)", R"(C:\X\Y.TXT)",
                          "caf\xC3\xA9"}));
    EXPECT_TRUE(HasNoChildren()) << "the start leaves nothing to reap";
}

// The build lists its own programs in qvprograms.ini beside each binary: the child is reachable
// by its DOS name with no mapping made at run time.
TEST_F(LaunchTest, TheBuildsProgramTableNamesItsOwnPrograms) {
    std::string host;
    ASSERT_EQ(launch::ResolveProgram("qvchild.exe", host), 0u);
    EXPECT_TRUE(fs::equivalent(host, QV_LAUNCH_CHILD));
    ASSERT_GE(WinExec("QVCHILD.EXE \"a b\" c", 1), 32u);
    Args args;
    ASSERT_TRUE(ReadChildArgs(work_, args));
    EXPECT_EQ(args, (Args{"a b", "c"}));
    EXPECT_EQ(WinExec("NOSUCHPROGRAM.EXE x", 1), 2u);
}

TEST_F(LaunchTest, ProgramsAreFoundByMappingOrAsHostExecutablesOnTheSearchPath) {
    struct Case {
        const char* label;
        const char* commandLine;
        const char* installAs;   // sandbox-relative host path of a copy of the child, or null
        const char* envMapping;  // QV_PROGRAMS, or null
    };
    const Case cases[] = {
        {"environment mapping", "SETUP.EXE one", nullptr,
         "OTHER.EXE=/nonexistent;SETUP.EXE=" QV_LAUNCH_CHILD},
        {"file by full path", R"(C:\TOOLS\Tool.Exe one)", "TOOLS/Tool.Exe", nullptr},
        {"host executable by full path, without an extension", R"(C:\TOOLS\plain one)",
         "TOOLS/plain", nullptr},
        {"bare name in the Windows directory, .EXE added", "helper one", "WINDOWS/HELPER.EXE",
         nullptr},
        {"bare name in the current directory", "local.exe one", "WORK/LOCAL.EXE", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(work_ + "/argv.txt");
        if (c.installAs) InstallChild(sandbox_.Root() + "/" + c.installAs);
        if (c.envMapping) ::setenv("QV_PROGRAMS", c.envMapping, 1);
        EXPECT_GE(WinExec(c.commandLine, 1), 32u);
        Args args;
        ASSERT_TRUE(ReadChildArgs(work_, args));
        EXPECT_EQ(args, Args{"one"});
        ::unsetenv("QV_PROGRAMS");
    }
}

TEST_F(LaunchTest, ProgramsThatCannotRunGiveTheWin16Results) {
    std::ofstream(work_ + "/PLAIN.EXE") << "not a program";
    fs::create_directories(work_ + "/DIR.EXE");
    launch::SetProgramHost("GONE.EXE", sandbox_.Root() + "/nothing/here");
    struct Case {
        const char* commandLine;
        UINT expected;
    };
    const Case cases[] = {
        {"NOSUCH.EXE", 2},
        {"", 2},
        {R"(C:\WORK\NOSUCH.EXE a)", 2},
        {R"(C:\NODIR\PROG.EXE)", 3},
        {"PLAIN.EXE", 11},
        {R"(C:\WORK\DIR.EXE)", 5},
        {"GONE", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(WinExec(c.commandLine, 1), c.expected);
    }
    EXPECT_TRUE(HasNoChildren());
}

TEST_F(LaunchTest, LoadModuleTakesTheLengthPrefixedParameters) {
    launch::SetProgramHost("CHILD.EXE", QV_LAUNCH_CHILD);
    char parameters[] = "\x0D\"a b\" c\rIGNORED";
    UINT show[2] = {2, 1};
    LOADPARMS block{0, parameters, show, nullptr};
    EXPECT_GE(WordFromHandle(LoadModule("CHILD.EXE", &block)), 32);
    Args args;
    ASSERT_TRUE(ReadChildArgs(work_, args));
    EXPECT_EQ(args, (Args{"a b", "c"}));
    EXPECT_EQ(WordFromHandle(LoadModule("MISSING.EXE", nullptr)), 2);
}

TEST_F(LaunchTest, StartRunsTheChildInTheGivenDirectory) {
    launch::SetProgramHost("CHILD.EXE", QV_LAUNCH_CHILD);
    fs::create_directories(sandbox_.Root() + "/Other");
    EXPECT_GE(launch::Start("CHILD.EXE", {"x"}, "C:\\OTHER"), 32u);
    Args args;
    ASSERT_TRUE(ReadChildArgs(sandbox_.Root() + "/Other", args));
    EXPECT_EQ(args, Args{"x"});
    EXPECT_EQ(launch::Start("CHILD.EXE", {}, "C:\\NOWHERE"), 3u);
}

// Waits (real time, at most 10 s) until GetModuleUsage answers 0; whether it did.
bool EndsInTime(UINT instance) {
    for (int i = 0; i < 1000; ++i) {
        if (GetModuleUsage(HandleFromWord<HINSTANCE>(static_cast<WORD>(instance))) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A program that leaves a process behind has not ended until that process has, whether it stays
// in the program's process group or starts a session of its own.
TEST_F(LaunchTest, AProgramEndsWithTheLastProcessItStarted) {
    launch::SetProgramHost("SH.EXE", "/bin/sh");
    const struct {
        const char* script;
    } cases[] = {
        {"(sleep 0.2; : > left) & exit 0"},
        {"setsid sh -c 'sleep 0.2; : > left' & exit 0"},
    };
    for (const auto& c : cases) {
        fs::remove(work_ + "/left");
        const UINT instance = launch::Start("SH.EXE", {"-c", c.script}, nullptr);
        ASSERT_GE(instance, 32u) << c.script;
        EXPECT_EQ(GetModuleUsage(HandleFromWord<HINSTANCE>(static_cast<WORD>(instance))), 1u);
        ASSERT_TRUE(EndsInTime(instance)) << c.script;
        EXPECT_TRUE(fs::exists(work_ + "/left")) << c.script;
    }
    EXPECT_TRUE(HasNoChildren());
    EXPECT_EQ(GetModuleUsage(HandleFromWord<HINSTANCE>(31)), 0u);
    EXPECT_EQ(GetModuleUsage(nullptr), 0u);
}

TEST_F(LaunchTest, TheEndOfAProgramWakesAPollOnItsDescriptor) {
    launch::SetProgramHost("SH.EXE", "/bin/sh");
    const UINT instance = launch::Start("SH.EXE", {"-c", "sleep 0.1"}, nullptr);
    ASSERT_GE(instance, 32u);
    const int fd = launch::WatchEnd(instance);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(launch::WatchEnd(instance), -1) << "one watch at a time";
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    EXPECT_EQ(GetModuleUsage(HandleFromWord<HINSTANCE>(static_cast<WORD>(instance))), 0u);
    // Still watched: the descriptor stays open until the watch ends, then the instance is gone.
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_EQ(p.revents & POLLNVAL, 0);
    launch::UnwatchEnd(instance);
    EXPECT_EQ(launch::WatchEnd(instance), -1);
    EXPECT_EQ(launch::WatchEnd(7), -1);
}

}  // namespace
