// Tests of the fake peer's script inside the test process: the windows it owns, the registered
// messages it answers, what it records (in memory and in its record file), and the script lines
// it refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/fake_peer.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/user/window.h"

namespace {

TEST(FakePeerScript, OwnsItsWindowsAndAnswersRegisteredMessages) {
    ResetWindowManager();
    qvtest::SandboxDrives sandbox;
    const std::string record = sandbox.Root() + "/peer.record";
    {
        qvtest::FakePeerScript peer;
        std::string error;
        ASSERT_TRUE(
            peer.Start("# a fake add-in\n"
                       "record \"" +
                           record +
                           "\"\n"
                           "window QvPeerClass \"zqvwll\"\n"
                           "register-message QvPing reply -3\n",
                       &error))
            << error;
        HWND w = FindWindow("QvPeerClass", "zqvwll");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_EQ(SendMessage(w, RegisterWindowMessage("QvPing"), 7, 9), -3);
        EXPECT_EQ(SendMessage(w, RegisterWindowMessage("QvOther"), 7, 9), 0);
        const std::vector<std::string> expected = {"message QvPing 7 9"};
        EXPECT_EQ(peer.Events(), expected);
    }
    EXPECT_EQ(FindWindow("QvPeerClass", "zqvwll"), nullptr);
    std::ifstream in(record);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "message QvPing 7 9");
    ResetWindowManager();
}

TEST(FakePeerScript, RefusesLinesItDoesNotUnderstand) {
    struct Case {
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"bogus", "line 1: unknown command: bogus"},
        {"raw-dde\nwindow OnlyClass", "line 2: window takes 2 words: window OnlyClass"},
        {"window C \"open", "line 1: unterminated quote: window C \"open"},
        {"dde-answer-execute \"[x]\" maybe",
         "line 1: the answer is ack, nack, silent or die: dde-answer-execute \"[x]\" maybe"},
        // A die answer would end the test's own process.
        {"raw-dde\ndde-answer-execute x die",
         "line 2: die answers end the process: only the qv_fake_peer program gives them: "
         "dde-answer-execute x die"},
        {"register-message M reply x",
         "line 1: register-message NAME reply N: register-message M reply x"},
        {"dde-service S T\ndde-answer-execute x silent", "silent and die answers need raw-dde"},
        {"dde-connect OnlyService", "line 1: dde-connect takes 2 words: dde-connect OnlyService"},
        {"send-buffer \"Setup Stub\" M 0",
         "line 1: send-buffer \"Title\" NAME 1..4096: send-buffer \"Setup Stub\" M 0"},
        {"post W M -1", "line 1: post \"Title\" NAME WPARAM: post W M -1"},
        {"write-file C:\\X.BAT", "line 1: write-file takes 2 words: write-file C:\\X.BAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        qvtest::FakePeerScript peer;
        std::string error;
        EXPECT_FALSE(peer.Start(c.script, &error));
        EXPECT_EQ(error, c.reason);
    }
}

// The client lines run after the services are up, so a script can talk to its own server; every
// answer is recorded beside what the server saw.
TEST(FakePeerScript, ClientLinesConnectExecuteRequestAndRecordTheAnswers) {
    for (const char* mode : {"", "raw-dde\n"}) {
        SCOPED_TRACE(mode);
        ResetWindowManager();
        qvtest::FakePeerScript peer;
        std::string error;
        ASSERT_TRUE(peer.Start(std::string(mode) + "dde-service Srv Topic\n"
                                                   "dde-answer-execute \"go\" ack\n"
                                                   "dde-answer-request ITEM \"value\"\n"
                                                   "dde-connect Nobody Topic\n"
                                                   "dde-connect Srv Topic\n"
                                                   "dde-execute \"go\"\n"
                                                   "dde-execute \"stop\"\n"
                                                   "dde-request Item\n"
                                                   "dde-request Other\n"
                                                   "dde-disconnect\n",
                               &error))
            << error;
        const std::vector<std::string> expected = {
            "client-connect Nobody Topic failed",
            "connect Srv Topic",
            "client-connect Srv Topic ok",
            "execute \"go\"",
            "client-execute \"go\" ack",
            "execute \"stop\"",
            "client-execute \"stop\" nack",
            "request Item",
            "client-request Item \"value\"",
            "request Other",
            "client-request Other failed",
            "client-disconnect",
            "disconnect",  // once the server has taken its messages
        };
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        EXPECT_EQ(peer.Events(), expected);
    }
    ResetWindowManager();
}

TEST(FakePeerScript, SplitsQuotedWordsAndQuotesThemBack) {
    std::vector<std::string> words;
    ASSERT_TRUE(qvtest::SplitScriptLine("a \"b c\" \"d\\\"e\\\\\"  f", &words));
    const std::vector<std::string> expected = {"a", "b c", "d\"e\\", "f"};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(qvtest::QuoteForRecord("d\"e\\"), "\"d\\\"e\\\\\"");
}

}  // namespace
