// Tests of program start, document open and association lookup: the keys and texts raised for
// each failure, the program found for an associated extension, and that the lookup leaves no
// file in the temporary directory. Also the one-shot DDE client against a fake peer: what it
// delivers, what counts as success, and the message of each failure.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/environment.h"
#include "platform/kernel/launch.h"
#include "platform/shell/registry.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/testing/virtual_clock.h"
#include "platform/user/window.h"
#include "tests/support/recording_handler.h"
#include "tfx/tfx_launch.h"

namespace {

namespace fs = std::filesystem;
using tfxtest::PushedHandler;

// Each test starts from a reset DOS environment, one known program host and one file association.
// The drives and the recording handler are members, so both exist before SetUp runs and SetUp can
// already write below sandbox_.Root().
class TfxLaunchTest : public testing::Test {
protected:
    void SetUp() override {
        ResetDosEnvironment();
        // This follows the reset, which would otherwise discard it. C:\TEMP is the TEMP directory
        // below the sandbox root, the one TempFiles lists.
        SetDosEnvironmentVariable("TEMP", "C:\\TEMP");
        launch::ClearProgramHosts();
        // The table ties the DOS name used in the registry command and in the command lines below
        // to a real program that can be started.
        launch::SetProgramHost("CHILD.EXE", QV_LAUNCH_CHILD);
        fs::create_directories(sandbox_.Root() + "/DOCS");
        std::ofstream(sandbox_.Root() + "/DOCS/GUIDE.QVT") << "x";
        // The association takes two steps: the extension's default value names a class, and the
        // class's shell\open\command key holds the command line. %1 stands for the document path.
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".qvt", REG_SZ, "Test.Document", 0),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Test.Document\\shell\\open\\command", REG_SZ,
                              "CHILD.EXE %1", 0),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // Hosts and environment are set through free functions and outlive the fixture object, so
        // they are cleared here to keep one test from shaping the next.
        launch::ClearProgramHosts();
        ResetDosEnvironment();
    }
    // The directory itself must exist, since directory_iterator throws when it cannot open it.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sandbox_.Root() + "/TEMP"))
            names.push_back(e.path().filename().string());
        return names;
    }
    const tfxtest::RecordingHandler& handler() const { return pushed_.handler; }

    qvtest::SandboxDrives sandbox_;
    PushedHandler pushed_;
};

TEST_F(TfxLaunchTest, FindExecutableWithoutAssociationRaisesFindExecAndLeavesNoFile) {
    // A recognisable starting value shows that a failed lookup leaves the caller's string alone.
    std::string program = "unchanged";
    EXPECT_FALSE(TfxFindExecutable("new.Zzz", &program));
    EXPECT_EQ(TfxGetErrorKey(), "FINDEXEC");
    // The extension is quoted with the dot and in the caller's own case, \".Zzz\", not folded to
    // upper or lower case.
    EXPECT_EQ(TfxGetErrorText(),
              "I don't know how to open files of type \".Zzz\".  Try fixing the registry to point "
              "to the appropriate application.");
    EXPECT_EQ(program, "unchanged");
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(TfxLaunchTest, FindExecutableAnswersTheAssociatedProgramForADocumentThatNeedNotExist) {
    std::string program;
    EXPECT_TRUE(TfxFindExecutable("dummy.qvt", &program));
    // The answer is the program alone: the registered command is "CHILD.EXE %1", and the argument
    // part is cut off.
    EXPECT_EQ(program, "CHILD.EXE");
    EXPECT_FALSE(TfxHasError());
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(TfxLaunchTest, FindExecutableFailsWhenTheWorkFileCannotBeMade) {
    // The fixture creates no such directory. The .qvt association is still in place, so the
    // failure comes from the temporary file and not from the registry.
    SetDosEnvironmentVariable("TEMP", "C:\\NOTEMP");
    std::string program;
    EXPECT_FALSE(TfxFindExecutable("dummy.qvt", &program));
    EXPECT_TRUE(TfxHasError());
    EXPECT_EQ(program, "");
}

// Both starters must behave alike on failure: they return 0 and raise exactly one error, whose
// first argument names what could not be found or opened.
TEST_F(TfxLaunchTest, StartFailuresRaiseTheProgramStartTranslation) {
    struct Case {
        const char* label;
        UINT (*start)(LPCSTR);
        const char* target;
        const char* key;
        const char* argument;
    };
    // Lambdas without captures convert to the plain function pointer in Case. They fix the show
    // mode and the directory, so both functions fit one signature; capturing anything would break
    // the conversion.
    const auto run = [](LPCSTR line) { return TfxRunProgram(line, 1); };
    const auto open = [](LPCSTR file) { return TfxOpenDocument(file, "C:\\DOCS", 1, nullptr); };
    // The argument differs by case. A missing program reports the whole command line, "/x"
    // included, while a missing directory reports just the directory: C:\NODIR\PROG.EXE gives
    // C:\NODIR.
    const Case cases[] = {
        {"missing program", run, "C:\\DOCS\\NOSUCH.EXE /x", "ERR_TFXFILENOTFOUND",
         "C:\\DOCS\\NOSUCH.EXE /x"},
        {"missing directory", run, "C:\\NODIR\\PROG.EXE", "ERR_TFXFILEBADPATH", "C:\\NODIR"},
        {"missing document", open, "C:\\DOCS\\MISSING.QVT", "ERR_TFXFILENOTFOUND",
         "C:\\DOCS\\MISSING.QVT"},
        {"no association", open, "C:\\DOCS\\GUIDE.QVT.XYZ", "ERR_TFXFILEGENERIC",
         "C:\\DOCS\\GUIDE.QVT.XYZ"},
    };
    // The document has to exist, or the last case would end in ERR_TFXFILENOTFOUND before the
    // association matters. Its extension is the part after the last dot, .XYZ, although .QVT
    // earlier in the name is registered.
    std::ofstream(sandbox_.Root() + "/DOCS/GUIDE.QVT.XYZ") << "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TfxClearError();
        // The handler's list grows across the cases, so each case is measured against the count
        // before its call.
        const size_t before = handler().raised.size();
        EXPECT_EQ(c.start(c.target), 0u);
        ASSERT_EQ(handler().raised.size(), before + 1);
        EXPECT_EQ(handler().raised.back().key, c.key);
        // A missing argument turns into a readable mismatch instead of an access to an empty
        // optional.
        EXPECT_EQ(handler().raised.back().a1.value_or("<null>"), c.argument);
    }
}

// The child's arguments, each followed by a NUL, from the file it writes in its directory.
std::string ChildOutput(const std::string& hostDir) {
    const std::string file = hostDir + "/argv.txt";
    // The child is a separate process, so its file appears some time after the start call returns.
    // The wait is at most 1000 times 10 ms, about ten seconds; if the file never appears, the
    // stream does not open and the result is an empty string.
    for (int i = 0; i < 1000 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Binary mode keeps the NUL separators and any line ends exactly as written.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(TfxLaunchTest, RunAndOpenAnswerTheInstanceWhenTheChildStarts) {
    // Results of 32 and above mean a started program, the convention of WinExec. The document is
    // given relative to C:\DOCS, yet the child must receive its full path as one argument.
    EXPECT_GE(TfxOpenDocument("GUIDE.QVT", "C:\\DOCS", 1, nullptr), 32u);
    EXPECT_EQ(ChildOutput(sandbox_.Root() + "/DOCS"), std::string("C:\\DOCS\\GUIDE.QVT") + '\0');
    EXPECT_GE(TfxRunProgram("CHILD.EXE \"a b\" c", 1), 32u);
    // The quotes group "a b" into one argument and are not passed on. This child writes to the
    // drive root, not to DOCS, so the first child's file cannot satisfy this wait. The NULs are
    // appended as characters because a literal would end at the first one.
    EXPECT_EQ(ChildOutput(sandbox_.Root()), std::string("a b") + '\0' + "c" + '\0');
    EXPECT_FALSE(TfxHasError());
}

// The peer here is scripted inside the test and time is virtual, so even a peer that never answers
// can be tested quickly. The window manager is reset before and after, so no window or queued
// message passes between tests.
class TfxDdeTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWindowManager();
        std::string error;
        ASSERT_TRUE(
            peer_.Start("raw-dde\n"
                        "dde-service NETSCAPE WWW_OpenURL\n"
                        "dde-service WINWORD SYSTEM\n"
                        "dde-answer-request http://host/a.htm,,-1 1\n"
                        "dde-answer-execute \"[qvSave]\" ack\n"
                        "dde-answer-execute \"[qvBusy]\" nack\n"
                        "dde-answer-execute \"[qvSlow]\" silent\n",
                        &error))
            << error;
    }
    void TearDown() override { ResetWindowManager(); }
    const tfxtest::RecordingHandler& handler() const { return pushed_.handler; }

    qvtest::VirtualClock clock_;
    PushedHandler pushed_;
    qvtest::FakePeerScript peer_;
};

TEST_F(TfxDdeTest, RequestsAndExecutesSucceedOnlyWhenDelivered) {
    struct Case {
        const char* label;
        bool request;
        const char* service;
        const char* topic;
        const char* text;  // the item or the command
        BOOL result;
        const char* event;  // what the peer received, null for nothing
    };
    // Delivery and success are separate. An unknown item and a refused command both reach the peer
    // and still return FALSE, while a command that is never acknowledged returns TRUE. With no
    // matching server there is no conversation, so the peer logs nothing.
    const Case cases[] = {
        {"request answered", true, "NETSCAPE", "WWW_OpenURL", "http://host/a.htm,,-1", TRUE,
         "request http://host/a.htm,,-1"},
        {"request of an unknown item", true, "NETSCAPE", "WWW_OpenURL", "nothing", FALSE,
         "request nothing"},
        {"request to no server", true, "IExplore", "WWW_OpenURL", "x", FALSE, nullptr},
        {"execute accepted", false, "WINWORD", "SYSTEM", "[qvSave]", TRUE, "execute \"[qvSave]\""},
        {"execute refused", false, "WINWORD", "SYSTEM", "[qvBusy]", FALSE, "execute \"[qvBusy]\""},
        {"execute never acknowledged", false, "WINWORD", "SYSTEM", "[qvSlow]", TRUE,
         "execute \"[qvSlow]\""},
        {"execute to no server", false, "PROGMAN", "PROGMAN", "[x]", FALSE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TfxClearError();
        // The peer's log also grows across cases; this index marks where the current case's
        // entries begin.
        const size_t events = peer_.Events().size();
        const BOOL result = c.request ? TfxDdeRequest(c.service, c.topic, c.text)
                                      : TfxDdeExecute(c.service, c.topic, c.text);
        EXPECT_EQ(result, c.result);
        if (c.result) {
            EXPECT_FALSE(TfxHasError());
        } else {
            EXPECT_EQ(TfxGetErrorKey(), "ERR_TFXDDE");
            EXPECT_EQ(TfxGetErrorText(), std::string("Unable to communicate with ") + c.service);
        }
        std::vector<std::string> expected;
        // A conversation is closed even when the request or command fails. For [qvBusy] the log
        // must read: connect WINWORD SYSTEM, execute "[qvBusy]", disconnect.
        if (c.event)
            expected = {std::string("connect ") + c.service + " " + c.topic, c.event, "disconnect"};
        // DDE ends a conversation with posted messages, so the queue is emptied before the log is
        // read; otherwise the final "disconnect" could still be waiting.
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        const std::vector<std::string> received(peer_.Events().begin() + static_cast<long>(events),
                                                peer_.Events().end());
        EXPECT_EQ(received, expected);
    }
}

TEST_F(TfxDdeTest, AnUnacknowledgedExecuteWaitsThirtyMinutes) {
    const DWORD before = GetTickCount();
    EXPECT_TRUE(TfxDdeExecute("WINWORD", "SYSTEM", "[qvSlow]"));
    // 30 * 60 * 1000 ms = 1800000. The unsigned subtraction stays right even if the tick count
    // wraps between the two readings.
    EXPECT_EQ(GetTickCount() - before, 1800000u);
}

// The same client against the fake peer running as a process of its own on the test's desktop.
class TfxDdePeerTest : public testing::Test {
protected:
    void TearDown() override {
        // The peer process is stopped before the window manager is reset.
        peer_.Stop();
        ResetWindowManager();
    }
    qvtest::SandboxDesktop desktop_;
    qvtest::SandboxDrives drives_;
    // Members are initialised in the order of declaration, so drives_ must stay above this line to
    // supply its root.
    qvtest::FakePeer peer_{drives_.Root()};
    PushedHandler pushed_;
};

TEST_F(TfxDdePeerTest, TheClientSucceedsOnlyOnWhatThePeerAccepts) {
    // Client and peer are separate processes that meet on this desktop; without it the later
    // failures would say nothing about the client.
    ASSERT_TRUE(desktop_.Joined());
    std::string error;
    ASSERT_TRUE(
        peer_.Start("dde-service NETSCAPE WWW_OpenURL\n"
                    "dde-service WINWORD SYSTEM\n"
                    "dde-answer-request http://host/a.htm 1\n"
                    "dde-answer-execute * ack\n",
                    &error))
        << error;
    EXPECT_TRUE(TfxDdeRequest("NETSCAPE", "WWW_OpenURL", "http://host/a.htm"));
    EXPECT_TRUE(TfxDdeExecute("WINWORD", "SYSTEM", "[n=EditFindFound()]"));
    // This has to come before the calls that are meant to fail, since they leave an error set.
    EXPECT_FALSE(TfxHasError());

    EXPECT_FALSE(TfxDdeRequest("NETSCAPE", "WWW_OpenURL", "http://host/unknown.htm"));
    EXPECT_EQ(TfxGetErrorKey(), "ERR_TFXDDE");
    EXPECT_EQ(TfxGetErrorText(), "Unable to communicate with NETSCAPE");

    // Cleared so that the next text can come only from the IExplore call.
    TfxClearError();
    EXPECT_FALSE(TfxDdeExecute("IExplore", "WWW_OpenURL", "[x]"));
    EXPECT_EQ(TfxGetErrorText(), "Unable to communicate with IExplore");

    // Each line is written before the answer it leads to, so the record is complete here.
    std::vector<std::string> asked;
    for (const std::string& line : peer_.Record()) {
        // rfind with position 0 tests whether the line starts with the prefix. Other entries, such
        // as connections, are left out of the comparison.
        if (line.rfind("request ", 0) == 0 || line.rfind("execute ", 0) == 0) asked.push_back(line);
    }
    // Three of the four calls appear, among them the request that failed. The one to IExplore
    // found no server and so left no entry.
    const std::vector<std::string> expected = {"request http://host/a.htm",
                                               "execute \"[n=EditFindFound()]\"",
                                               "request http://host/unknown.htm"};
    EXPECT_EQ(asked, expected);
}

}  // namespace
