// Tests of the fake peer's script inside the test process: the windows it owns, the registered
// messages it answers, what it records (in memory and in its record file), and the script lines
// it refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/profile.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/user/window.h"

namespace {

// Drives the scripted peer mostly as an object in the test process, and once as a program of its
// own. Start takes the whole script, reports a refused line through its error string, and sets up
// windows, message answers and DDE services before it runs client lines. The tests then send
// messages to those windows and compare the ordered event list, so the order of sends and of
// message loops matters as much as the answers. The window manager is shared state of the process,
// which is why tests that create windows reset it before and after.
TEST(FakePeerScript, OwnsItsWindowsAndAnswersRegisteredMessages) {
    ResetWindowManager();
    qvtest::SandboxDrives sandbox;
    const std::string record = sandbox.Root() + "/peer.record";
    {
        // The inner scope destroys the peer before the checks below, which need its window gone
        // and its record file complete.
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
        // A registered message the script does not name gets 0 and leaves no event, so the list
        // below holds QvPing alone.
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

// The window lines a fake Word needs: what its window receives is recorded, a block's text is
// read and emptied (a veto), a registered message posts a timer to the window, and another calls
// a window of this process back while it is handled.
TEST(FakePeerScript, RecordsVetoesPostsTimersAndCallsBack) {
    ResetWindowManager();
    qvtest::SandboxDrives sandbox;
    const UINT called = RegisterWindowMessage("QvCalled");
    WNDCLASS wc{};
    wc.lpszClassName = "QvCaller";
    // The lambda captures nothing, as a window procedure must be a plain function. It registers
    // the name again inside, which yields the same message number for the same name.
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return msg == RegisterWindowMessage("QvCalled") ? static_cast<LRESULT>(wParam + lParam)
                                                        : DefWindowProc(h, msg, wParam, lParam);
    };
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND caller = CreateWindow("QvCaller", "Caller Window", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(caller, nullptr);
    (void)called;
    qvtest::FakePeerScript peer;
    std::string error;
    ASSERT_TRUE(
        peer.Start("window OpusApp \"Microsoft Word\"\n"
                   "record-messages\n"
                   "register-message QvQuery veto\n"
                   "register-message QvOpen reply 1 text\n"
                   "register-message QvTick post-timer 32513\n"
                   "register-message QvBack call-back \"Caller Window\" QvCalled\n",
                   &error))
        << error;
    HWND word = FindWindow("OpusApp", "Microsoft Word");
    ASSERT_NE(word, nullptr);
    // The block must be writable, since the veto clears its first byte. The event still shows the
    // full path, so the text is recorded before it is emptied.
    char block[64] = "C:\\Proj\\Book.qvj";
    EXPECT_EQ(SendMessage(word, RegisterWindowMessage("QvQuery"), 0, block), 0);
    EXPECT_EQ(block[0], 0) << "the veto empties the text";
    char path[] = "C:\\Proj\\Book.qvj";
    // With "reply 1 text" the peer reads the string for its record but leaves it as it was, unlike
    // the veto.
    EXPECT_EQ(SendMessage(word, RegisterWindowMessage("QvOpen"), 2, path), 1);
    EXPECT_STREQ(path, "C:\\Proj\\Book.qvj");
    // The peer passes both parameters on to the caller's window while it handles this message, and
    // returns what it gets: 5 + 6 = 11.
    EXPECT_EQ(SendMessage(word, RegisterWindowMessage("QvBack"), 5, 6), 11);
    // The answer is 0 at once; the timer is only posted and waits in the queue until the loop
    // below. That is why WM_TIMER comes after the later WM_USER + 1 in the expected list.
    EXPECT_EQ(SendMessage(word, RegisterWindowMessage("QvTick"), 0, 0), 0);
    SendMessage(word, WM_USER + 1, 3, 4);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::vector<std::string> seen;
    // Recording is on for the window, so other messages may appear among the events. All lines
    // that don't start with "received" are kept, and of the received ones only the timer and
    // 0x0401, which is WM_USER (0x0400) + 1.
    for (const std::string& e : peer.Events())
        if (e.rfind("received", 0) != 0 || e.find("WM_TIMER") != std::string::npos ||
            e.find("0x0401") != std::string::npos)
            seen.push_back(e);
    const std::vector<std::string> expected = {
        "message QvQuery 0 \"C:\\\\Proj\\\\Book.qvj\"",
        "message QvOpen 2 \"C:\\\\Proj\\\\Book.qvj\"",
        "message QvBack 5 6",
        "called-back \"Caller Window\" QvCalled 11",
        "message QvTick 0 0",
        "received \"Microsoft Word\" 0x0401 3 4",
        "received \"Microsoft Word\" WM_TIMER 32513 0",
    };
    EXPECT_EQ(seen, expected);
    DestroyWindow(caller);
    ResetWindowManager();
}

// As a program of its own: a veto reaches back through the in-out block a registered message
// declares, and the helper program writes its profile key and ends.
TEST(FakePeerProgram, VetoesAcrossProcessesAndEndsAfterItsProfileWrite) {
    ResetWindowManager();
    qvtest::SandboxDrives drives;
    qvtest::SandboxDesktop desktop;
    ASSERT_TRUE(desktop.Joined());
    const UINT query = RegisterWindowMessage("QvQueryCloseTest");
    // A bare pointer means nothing in another process, so the message is declared to carry a
    // 64-byte block there and back. The size matches the array sent below; without the way back
    // the veto could not reach it.
    DeclareMessagePayload(query, PayloadKind::InOutBuffer, 64);
    {
        qvtest::FakePeer peer(drives.Root());
        std::string error;
        ASSERT_TRUE(
            peer.Start("window OpusApp \"Word\"\nregister-message QvQueryCloseTest veto\n", &error))
            << error;
        char block[64] = "C:\\P\\A.QVJ";
        SendMessage(FindWindow("OpusApp", "Word"), query, 0, block);
        EXPECT_EQ(block[0], 0);
        // The record is read without waiting, so the peer must have written its line by the time
        // the send returns.
        EXPECT_EQ(peer.Record(),
                  std::vector<std::string>{"message QvQueryCloseTest 0 \"C:\\\\P\\\\A.QVJ\""});
    }
    qvtest::FakePeer helper(drives.Root());
    std::string error;
    // The section name holds a space and needs quotes. The paths are unquoted, and their
    // backslashes are taken literally, as the value read back shows.
    ASSERT_TRUE(
        helper.Start("write-profile-then-end 300 C:\\WINDOWS\\QVAUTHOR.INI \"Word "
                     "Processor\" StartupDir C:\\Word\\Startup\n",
                     &error))
        << error;
    // The key may be read only after the helper has ended; before that the write might not have
    // happened yet.
    ASSERT_TRUE(helper.WaitEnd(10000)) << "the helper never ended";
    char value[64] = {};
    // The bare lower-case name must find the file the helper wrote as C:\WINDOWS\QVAUTHOR.INI:
    // without a directory, profile files are looked up in the Windows directory, and case does not
    // matter.
    GetPrivateProfileString("Word Processor", "StartupDir", "", value, sizeof value,
                            "qvauthor.ini");
    EXPECT_STREQ(value, "C:\\Word\\Startup");
    EXPECT_EQ(helper.Record(), std::vector<std::string>{"wrote-profile StartupDir"});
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
         "line 1: register-message NAME reply N [text]: register-message M reply x"},
        {"register-message M post-timer",
         "line 1: register-message NAME reply N [text] | veto | post-timer ID | call-back TITLE "
         "NAME2: register-message M post-timer"},
        // Ending the program would end the test's own process.
        {"write-profile-then-end 5 C:\\A.INI S K V",
         "line 1: write-profile-then-end ends the process: only the qv_fake_peer program does: "
         "write-profile-then-end 5 C:\\A.INI S K V"},
        {"dde-service S T\ndde-answer-execute x silent", "silent and die answers need raw-dde"},
        {"dde-connect OnlyService", "line 1: dde-connect takes 2 words: dde-connect OnlyService"},
        {"send-buffer \"Setup Stub\" M 0",
         "line 1: send-buffer \"Title\" NAME 1..4096: send-buffer \"Setup Stub\" M 0"},
        {"post W M -1", "line 1: post \"Title\" NAME WPARAM: post W M -1"},
        {"write-file C:\\X.BAT", "line 1: write-file takes 2 words: write-file C:\\X.BAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case gets a fresh peer, so nothing a refused script set up can affect the next one.
        qvtest::FakePeerScript peer;
        std::string error;
        EXPECT_FALSE(peer.Start(c.script, &error));
        EXPECT_EQ(error, c.reason);
    }
}

// The client lines run after the services are up, so a script can talk to its own server; every
// answer is recorded beside what the server saw.
TEST(FakePeerScript, ClientLinesConnectExecuteRequestAndRecordTheAnswers) {
    // Both kinds of server must produce the same list, so a difference in order or wording between
    // them fails here.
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
        // The server's line comes before the client's for each transaction, because the client
        // records its answer only when it has one. Connecting to Nobody leaves no server line, and
        // "Item" is answered by the script's ITEM, while the record keeps the spelling the client
        // used.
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
        // The server learns of the disconnect from a queued message, so the queue must be emptied
        // before the events are compared, or the last line would be missing.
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
    // Quoting reverses the split: the same word gets its quotes and both escapes back, so a
    // recorded text can be told apart from the words around it.
    EXPECT_EQ(qvtest::QuoteForRecord("d\"e\\"), "\"d\\\"e\\\\\"");
}

}  // namespace
