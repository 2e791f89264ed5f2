// DDE between processes: this test process as a management-library client and qv_fake_peer on
// the same sandbox desktop, serving through the management library or with raw messages. Execute,
// request and poke travel with their blocks and atoms over the bus; a silent peer times the
// client out after the scaled remote time-out, in real time, and one that dies ends the wait.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/dde/ddeml.h"
#include "platform/kernel/clock.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/sandbox_drives.h"

namespace {

// Runs a DDEML client in this process against a separate peer process: the shared tests once per
// kind of server, the silence and death tests against the raw one alone. The fixture initialises
// the client, then a test starts the peer with a script, sends its transactions through one
// conversation and compares the results, the last error and the peer's record. String handles
// collect in one vector, from which tests free them. The callback can answer null to everything
// because the client is registered client-only and its transactions here are synchronous.
HDDEDATA ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    return nullptr;
}

class DdePeerTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop_.Joined());
        ASSERT_EQ(DdeInitialize(&inst_, ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    // The client closes before the peer is stopped, so a conversation left open by a failed
    // assertion ends while its partner still runs. The scale returns to 1/1 because one test
    // shrinks it, and a later test would otherwise inherit the short time-out.
    void TearDown() override {
        DdeUninitialize(inst_);
        peer_.Stop();
        ResetWindowManager();
        SetRemoteTimeoutScale(1, 1);
    }
    // The parameter picks the server: true appends the raw-dde line, false leaves the management
    // library to serve. A script must therefore end in a newline, or the appended line would join
    // its last one.
    void StartPeer(const std::string& script) {
        std::string error;
        ASSERT_TRUE(peer_.Start(script + (GetParam() ? "raw-dde\n" : ""), &error)) << error;
    }
    HSZ Str(const char* s) {
        return strings_.emplace_back(DdeCreateStringHandle(inst_, s, CP_WINANSI));
    }
    // The length is size() + 1, so the terminating zero travels too: "[qvSave]" goes as 9 bytes.
    HDDEDATA Execute(HCONV conv, const std::string& command, DWORD timeout,
                     DWORD* result = nullptr) {
        return DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(command.c_str())),
                                    static_cast<DWORD>(command.size() + 1), conv, nullptr, CF_TEXT,
                                    XTYP_EXECUTE, timeout, result);
    }
    // The peer's record once it holds count lines (it writes them as it goes), at most 5 s later.
    std::vector<std::string> RecordOf(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<std::string> lines = peer_.Record();
        // This thread's messages are dispatched between reads, so its windows keep working during
        // the wait. At the deadline the short list is returned, and the caller's comparison shows
        // what is missing.
        while (lines.size() < count && std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lines = peer_.Record();
        }
        return lines;
    }

    qvtest::SandboxDesktop desktop_;
    qvtest::SandboxDrives drives_;
    // Takes its root from drives_, so it must be declared after it; it is then also destroyed
    // first.
    qvtest::FakePeer peer_{drives_.Root()};
    DWORD inst_ = 0;
    std::vector<HSZ> strings_;
};

TEST_P(DdePeerTest, ExecuteRequestAndPokeReachThePeerProcess) {
    StartPeer(
        "dde-service WINWORD SYSTEM\n"
        "dde-answer-execute \"[qvSave]\" ack\n"
        "dde-answer-request Status \"open 2\"\n");
    // Service and topic match without regard to case: "WinWord" reaches WINWORD, and the record
    // below shows the served spelling.
    HCONV conv = DdeConnect(inst_, Str("WinWord"), Str("System"), nullptr);
    ASSERT_NE(conv, nullptr) << DdeGetLastError(inst_);

    DWORD status = 0;
    EXPECT_NE(Execute(conv, "[qvSave]", 30000, &status), nullptr);
    EXPECT_EQ(status, DDE_FACK);
    // No script line answers this command, so the peer must refuse it, which differs from timing
    // out.
    EXPECT_EQ(Execute(conv, "[qvOther]", 30000, &status), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NOTPROCESSED);

    // A successful request returns a data handle that the client owns: the text is copied out
    // first, then the handle is freed.
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, Str("Status"), CF_TEXT, XTYP_REQUEST,
                                         30000, nullptr);
    ASSERT_NE(data, nullptr) << DdeGetLastError(inst_);
    char text[16] = {};
    DdeGetData(data, text, sizeof text, 0);
    EXPECT_STREQ(text, "open 2");
    DdeFreeDataHandle(data);
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conv, Str("Nothing"), CF_TEXT, XTYP_REQUEST, 30000,
                                   nullptr),
              nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NOTPROCESSED);

    // The size is 3, both digits and the terminating zero. The script has no line for pokes, yet
    // this one must be accepted.
    const char value[] = "42";
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(value)), sizeof value,
                                   conv, Str("Count"), CF_TEXT, XTYP_POKE, 30000, nullptr),
              nullptr);
    EXPECT_TRUE(DdeDisconnect(conv));

    const std::vector<std::string> expected = {"connect WINWORD SYSTEM",
                                               "execute \"[qvSave]\"",
                                               "execute \"[qvOther]\"",
                                               "request Status",
                                               "request Nothing",
                                               "poke Count \"42\"",
                                               "disconnect"};
    EXPECT_EQ(RecordOf(expected.size()), expected);
    for (HSZ h : strings_) DdeFreeStringHandle(inst_, h);
}

TEST_P(DdePeerTest, NoPeerServingTheServiceGivesNoConversation) {
    StartPeer("dde-service WINWORD SYSTEM\n");
    EXPECT_EQ(DdeConnect(inst_, Str("NETSCAPE"), Str("WWW_OpenURL"), nullptr), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NO_CONV_ESTABLISHED);
}

INSTANTIATE_TEST_SUITE_P(Servers, DdePeerTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RawPeer" : "DdemlPeer"; });

class DdeSilentPeerTest : public DdePeerTest {};

TEST_P(DdeSilentPeerTest, ASilentPeerTimesOutAfterTheScaledTimeout) {
    StartPeer("dde-service WINWORD SYSTEM\ndde-answer-execute \"[qvSlow]\" silent\n");
    HCONV conv = DdeConnect(inst_, Str("WINWORD"), Str("SYSTEM"), nullptr);
    ASSERT_NE(conv, nullptr);
    // Set after connecting, so only the transaction is scaled: 1800000 ms * 1 / 18000 = 100 ms.
    SetRemoteTimeoutScale(1, 18000);  // 30 minutes become 100 ms
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Execute(conv, "[qvSlow]", 1800000), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_EXECACKTIMEOUT);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound allows 10 ms of timer slack; the upper one shows that the full 30 minutes
    // were not waited.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::seconds(5));
    DdeDisconnect(conv);
    for (HSZ h : strings_) DdeFreeStringHandle(inst_, h);
}

// The wait checks its partner once a second: a peer that dies while the client waits ends the
// wait at the next check.
TEST_P(DdeSilentPeerTest, APeerThatDiesEndsTheWaitWithinThreeSeconds) {
    StartPeer("dde-service WINWORD SYSTEM\ndde-answer-execute \"[qvSlow]\" die\n");
    HCONV conv = DdeConnect(inst_, Str("WINWORD"), Str("SYSTEM"), nullptr);
    ASSERT_NE(conv, nullptr);
    const auto start = std::chrono::steady_clock::now();
    // The scale is still 1/1 here, so the time-out is a real 30 minutes and cannot be what ends
    // the wait within the bound.
    EXPECT_EQ(Execute(conv, "[qvSlow]", 1800000), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SERVER_DIED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    DdeDisconnect(conv);
    for (HSZ h : strings_) DdeFreeStringHandle(inst_, h);
}

// Silent and die answers need raw-dde, so this derived suite runs with true alone.
INSTANTIATE_TEST_SUITE_P(Raw, DdeSilentPeerTest, testing::Values(true),
                         [](const auto&) { return "RawPeer"; });

}  // namespace
