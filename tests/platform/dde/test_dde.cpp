// Tests of DDE within one process: management-library clients against a management-library
// server and against a raw-message server (both the fake peer), a raw-message client against a
// management-library server, time-outs on the virtual clock, and a service nobody serves. Each
// case checks what the server recorded, what the client got, and that no atom is left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dde/ddeml.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/virtual_clock.h"

namespace {

// DdeInitialize is given a callback even for a client. The transactions here are synchronous, so
// their results come back from DdeClientTransaction and nothing has to be handled in it.
HDDEDATA ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    return nullptr;
}

// The quotes are escaped twice, for C++ and for the script, so the command that is matched is
// [Open("a.doc")]. A request for an item without an answer line comes back as not processed, while
// a poke is acknowledged without any line.
const char kScript[] =
    "dde-service QVTEST SYSTEM\n"
    "dde-answer-execute \"[Open(\\\"a.doc\\\")]\" ack\n"
    "dde-answer-execute \"[Refuse]\" nack\n"
    "dde-answer-request Status \"ready, 3\"\n";

class DdeTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWindowManager();
        ResetLocalAtomTable();
        ASSERT_EQ(DdeInitialize(&inst_, ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    // The instance is closed while the window manager still holds its state; the reset comes last.
    void TearDown() override {
        DdeUninitialize(inst_);
        ResetWindowManager();
    }
    // Every call adds a count to the string, even for a text already used, and is recorded once,
    // so FreeStrings gives back exactly as many counts as were taken.
    HSZ Str(const char* s) {
        HSZ h = DdeCreateStringHandle(inst_, s, CP_WINANSI);
        made_.push_back(h);
        return h;
    }
    // TearDown does not call this. A test that checks for leftover atoms has to call it before
    // looking.
    void FreeStrings() {
        for (HSZ h : made_) DdeFreeStringHandle(inst_, h);
        made_.clear();
    }
    // The two string handles stay in made_ whether or not a conversation results.
    HCONV Connect(const char* service, const char* topic) {
        return DdeConnect(inst_, Str(service), Str(topic), nullptr);
    }
    // Sends the command with its terminating zero, hence size + 1. The item handle is null because
    // an execute has no item. The timeout is in milliseconds of the virtual clock.
    HDDEDATA Execute(HCONV conv, const std::string& command, DWORD timeout,
                     DWORD* result = nullptr) {
        return DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(command.c_str())),
                                    static_cast<DWORD>(command.size() + 1), conv, nullptr, CF_TEXT,
                                    XTYP_EXECUTE, timeout, result);
    }

    qvtest::VirtualClock clock_;
    // Has to be zero when DdeInitialize is called, since a non-zero value asks to re-initialise an
    // existing instance.
    DWORD inst_ = 0;
    std::vector<HSZ> made_;
};

// The same conversation against the management-library server and the raw-message server.
class DdeClientTest : public DdeTest, public testing::WithParamInterface<bool> {};

TEST_P(DdeClientTest, ExecuteRequestAndPokeReachTheServerAndComeBack) {
    qvtest::FakePeerScript peer;
    std::string error;
    // The parameter adds one line to the script; the rest of the test is identical for both
    // servers, so they must behave alike down to the recorded events.
    ASSERT_TRUE(peer.Start(std::string(kScript) + (GetParam() ? "raw-dde\n" : ""), &error))
        << error;

    // The names differ in case from the script's QVTEST SYSTEM and must still match.
    HCONV conv = Connect("qvtest", "System");
    ASSERT_NE(conv, nullptr);

    DWORD status = 0;
    EXPECT_NE(Execute(conv, "[Open(\"a.doc\")]", 30000, &status), nullptr);
    EXPECT_EQ(status, DDE_FACK);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NO_ERROR);

    EXPECT_EQ(Execute(conv, "[Refuse]", 30000, &status), nullptr);
    // status still held DDE_FACK from the previous command, so 0 shows that a refusal writes it as
    // well.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NOTPROCESSED);

    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, Str("STATUS"), CF_TEXT, XTYP_REQUEST,
                                         30000, nullptr);
    ASSERT_NE(data, nullptr);
    char text[32] = {};
    // Eight characters of "ready, 3" and the terminating zero.
    EXPECT_EQ(DdeGetData(data, text, sizeof text, 0), 9u);
    EXPECT_STREQ(text, "ready, 3");
    // The handle returned by a request belongs to the client, which has to free it.
    EXPECT_TRUE(DdeFreeDataHandle(data));

    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conv, Str("Unknown"), CF_TEXT, XTYP_REQUEST, 30000,
                                   nullptr),
              nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NOTPROCESSED);

    const char value[] = "v=1";
    // sizeof counts the terminating zero, so four bytes are sent for "v=1".
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(value)), sizeof value,
                                   conv, Str("Setting"), CF_TEXT, XTYP_POKE, 30000, &status),
              nullptr);
    EXPECT_EQ(status, DDE_FACK);

    EXPECT_TRUE(DdeDisconnect(conv));
    // The end of the conversation travels as posted messages, so the queue is emptied before the
    // server's record is compared.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);

    // The items appear as the client spelled them ("request STATUS"), though the script says
    // Status.
    const std::vector<std::string> expected = {"connect QVTEST SYSTEM",
                                               "execute \"[Open(\\\"a.doc\\\")]\"",
                                               "execute \"[Refuse]\"",
                                               "request STATUS",
                                               "request Unknown",
                                               "poke Setting \"v=1\"",
                                               "disconnect"};
    EXPECT_EQ(peer.Events(), expected);
    FreeStrings();
    // An atom disappears when its last count goes, so this holds only after FreeStrings and once
    // the messages have been handled.
    for (const char* name : {"STATUS", "Unknown", "Setting", "System"})
        EXPECT_EQ(GlobalFindAtom(name), 0) << name << " is still held";
}

INSTANTIATE_TEST_SUITE_P(Servers, DdeClientTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RawServer" : "DdemlServer"; });

TEST_F(DdeTest, NobodyServingTheServiceGivesNoConversation) {
    qvtest::FakePeerScript peer;
    ASSERT_TRUE(peer.Start(kScript, nullptr));
    EXPECT_EQ(Connect("NOSUCH", "SYSTEM"), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NO_CONV_ESTABLISHED);
    // A known service with an unknown topic fails with the same error as an unknown service, and
    // neither attempt is recorded by the server.
    EXPECT_EQ(Connect("QVTEST", "OTHER"), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_TRUE(peer.Events().empty());
}

TEST_F(DdeTest, AnUnacknowledgedExecuteTimesOutOnTheVirtualClock) {
    qvtest::FakePeerScript peer;
    // "[Slow]" would match the * line as well, but its own line comes first and leaves it
    // unanswered; "[Fast]" falls through to * and is acknowledged.
    ASSERT_TRUE(
        peer.Start("raw-dde\ndde-service QVTEST SYSTEM\ndde-answer-execute \"[Slow]\" silent\n"
                   "dde-answer-execute * ack\n",
                   nullptr));
    HCONV conv = Connect("QVTEST", "SYSTEM");
    ASSERT_NE(conv, nullptr);
    const DWORD before = GetTickCount();
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_EQ(Execute(conv, "[Slow]", 1800000), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_EXECACKTIMEOUT);
    // The virtual clock must advance by exactly the time-out, 1800000 ms or half an hour, while
    // the steady clock shows that hardly any real time passed.
    EXPECT_EQ(GetTickCount() - before, 1800000u);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
    // The conversation outlives the time-out: the next command is answered.
    EXPECT_NE(Execute(conv, "[Fast]", 1000), nullptr);
    DdeDisconnect(conv);
}

// A raw-message client: a window that starts the conversation with a broadcast and posts its
// transactions, checking each answer's layout.
struct RawClient {
    std::vector<MSG> received;
    // The window procedure is static and finds its client here, so this must be set before the
    // window receives any DDE message.
    static RawClient* current;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // The broadcast initiate also reaches the client's own window; leaving it out of the range
        // keeps it out of received. The other messages are stored unanswered, and the test does
        // the replying and freeing.
        if (msg > WM_DDE_INITIATE && msg <= WM_DDE_LAST) {  // a client answers no initiate
            current->received.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
};
RawClient* RawClient::current = nullptr;

// Runs until the queue is empty, so messages posted by the handlers along the way are dispatched
// as well.
void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Returns the block unlocked and owned by the caller. It is allocated with room for the
// terminating zero that strcpy writes.
HGLOBAL TextBlock(const char* text) {
    HGLOBAL h =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(std::strlen(text) + 1));
    std::strcpy(static_cast<char*>(GlobalLock(h)), text);
    GlobalUnlock(h);
    return h;
}

TEST_F(DdeTest, ARawClientTalksToAManagementLibraryServer) {
    qvtest::FakePeerScript peer;
    ASSERT_TRUE(peer.Start(kScript, nullptr));
    RawClient client;
    RawClient::current = &client;
    WNDCLASS wc{};
    wc.lpfnWndProc = RawClient::Proc;
    wc.lpszClassName = "RawClient";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND self =
        CreateWindow("RawClient", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const WPARAM me = WordFromHwnd(self);

    ATOM service = GlobalAddAtom("QVTEST"), topic = GlobalAddAtom("SYSTEM");
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, me, MAKELPARAM(service, topic));
    // SendMessage returns after the windows have handled the broadcast, so the acknowledgement is
    // already here without a Pump.
    ASSERT_EQ(client.received.size(), 1u);
    const MSG ack = client.received[0];
    EXPECT_EQ(ack.message, WM_DDE_ACK);
    EXPECT_EQ(LOWORD(ack.lParam), service);
    EXPECT_EQ(HIWORD(ack.lParam), topic);
    // The acknowledgement carries its own counts on the two atoms, which the receiver deletes; the
    // next two lines give back the counts the client added. Missing one would leave SYSTEM behind
    // for the check at the end.
    GlobalDeleteAtom(LOWORD(ack.lParam));
    GlobalDeleteAtom(HIWORD(ack.lParam));
    GlobalDeleteAtom(service);
    GlobalDeleteAtom(topic);
    // wParam names the server's window for this conversation, and the later transactions are
    // posted to it.
    const HWND server = HwndFromWord(ack.wParam);
    ASSERT_TRUE(IsWindow(server));
    client.received.clear();

    HGLOBAL commands = TextBlock("[Open(\"a.doc\")]");
    ASSERT_TRUE(PostMessage(server, WM_DDE_EXECUTE, me, MAKELPARAM(0, WordFromHandle(commands))));
    Pump();
    ASSERT_EQ(client.received.size(), 1u);
    EXPECT_EQ(client.received[0].message, WM_DDE_ACK);
    EXPECT_EQ(client.received[0].wParam, WordFromHwnd(server));
    EXPECT_EQ(LOWORD(client.received[0].lParam), DDE_FACK);
    // The acknowledgement returns the same block handle, which tells the client that the server
    // has finished with it.
    EXPECT_EQ(HIWORD(client.received[0].lParam), WordFromHandle(commands));
    EXPECT_EQ(GlobalFree(commands), nullptr);  // still ours to free
    client.received.clear();

    // One count travels with the request and comes back in the data message, where the client
    // deletes it, so Status must be gone at the end.
    ATOM item = GlobalAddAtom("Status");
    ASSERT_TRUE(PostMessage(server, WM_DDE_REQUEST, me, MAKELPARAM(CF_TEXT, item)));
    Pump();
    ASSERT_EQ(client.received.size(), 1u);
    const MSG data = client.received[0];
    EXPECT_EQ(data.message, WM_DDE_DATA);
    EXPECT_EQ(HIWORD(data.lParam), item);
    HGLOBAL block = HandleFromWord<HGLOBAL>(LOWORD(data.lParam));
    auto* d = static_cast<const DDEDATA*>(GlobalLock(block));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->fResponse);
    EXPECT_TRUE(d->fRelease);
    EXPECT_FALSE(d->fAckReq);
    EXPECT_EQ(d->cfFormat, CF_TEXT);
    EXPECT_STREQ(reinterpret_cast<const char*>(d->Value), "ready, 3");
    // The same flags seen as a raw word: 0x1000 is fResponse and 0x2000 is fRelease, while 0x8000,
    // fAckReq, is clear.
    EXPECT_EQ(*static_cast<const WORD*>(GlobalLock(block)), 0x3000);
    // Two unlocks for the two locks taken above, so that the block can be freed.
    GlobalUnlock(block);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);  // fRelease: the receiver frees it
    GlobalDeleteAtom(HIWORD(data.lParam));
    client.received.clear();

    ASSERT_TRUE(PostMessage(server, WM_DDE_TERMINATE, me, 0));
    Pump();
    ASSERT_EQ(client.received.size(), 1u);
    // The server answers a terminate with one of its own and destroys its conversation window.
    EXPECT_EQ(client.received[0].message, WM_DDE_TERMINATE);
    EXPECT_FALSE(IsWindow(server));

    const std::vector<std::string> expected = {"connect QVTEST SYSTEM",
                                               "execute \"[Open(\\\"a.doc\\\")]\"",
                                               "request Status", "disconnect"};
    EXPECT_EQ(peer.Events(), expected);
    for (const char* name : {"SYSTEM", "Status"}) EXPECT_EQ(GlobalFindAtom(name), 0) << name;
    DestroyWindow(self);
}

TEST_F(DdeTest, StringHandlesAreCountedAtomsAndDataHandlesHoldBytes) {
    HSZ a = DdeCreateStringHandle(inst_, "Topic", CP_WINANSI);
    // Atoms ignore case, so this adds a second count to the same atom instead of making a new one.
    HSZ b = DdeCreateStringHandle(inst_, "TOPIC", CP_WINANSI);
    EXPECT_EQ(DdeCmpStringHandles(a, b), 0);
    EXPECT_NE(DdeCmpStringHandles(a, Str("Other")), 0);
    char name[8] = {};
    EXPECT_EQ(DdeQueryString(inst_, b, nullptr, 0, CP_WINANSI), 5u);
    // A four-byte buffer holds "Top" and a zero; the return value counts the characters without
    // the zero.
    EXPECT_EQ(DdeQueryString(inst_, b, name, 4, CP_WINANSI), 3u);
    EXPECT_STREQ(name, "Top");
    EXPECT_TRUE(DdeKeepStringHandle(inst_, a));
    // Two creations and one DdeKeepStringHandle make three counts. The atom must still be there
    // before each of the three frees and be gone after the last; freeing through a serves for b
    // too, as they are the same atom.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(GlobalFindAtom("topic"), 0) << "freed too early, after " << i;
        EXPECT_TRUE(DdeFreeStringHandle(inst_, a));
    }
    EXPECT_EQ(GlobalFindAtom("topic"), 0);
    // Atom names are limited to 255 characters, so 256 is one too many.
    EXPECT_EQ(DdeCreateStringHandle(inst_, std::string(256, 'x').c_str(), CP_WINANSI), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_INVALIDPARAMETER);

    // Three bytes written at offset 2 give a size of 5, with the first two bytes zero. Adding "de"
    // at offset 5 makes 7: 0 0 a b c d e, so three bytes from offset 3 are "bcd".
    HDDEDATA d = DdeCreateDataHandle(inst_, "abc", 3, 2, nullptr, CF_TEXT, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DdeGetData(d, nullptr, 0, 0), 5u);
    EXPECT_EQ(DdeAddData(d, "de", 2, 5), d);
    char bytes[8] = {};
    EXPECT_EQ(DdeGetData(d, bytes, 3, 3), 3u);
    EXPECT_EQ(std::string(bytes, 3), "bcd");
    DWORD size = 0;
    const BYTE* p = DdeAccessData(d, &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[6], 'e');
    EXPECT_TRUE(DdeUnaccessData(d));
    // There was one access, so a second release has nothing to undo and fails. The repeated free
    // fails the same way, and the freed handle reports a size of 0.
    EXPECT_FALSE(DdeUnaccessData(d));
    EXPECT_TRUE(DdeFreeDataHandle(d));
    EXPECT_FALSE(DdeFreeDataHandle(d));
    EXPECT_EQ(DdeGetData(d, nullptr, 0, 0), 0u);
    FreeStrings();
}

// A server of the management library in this process, answering as told.
struct Server {
    // These are static because the callback gets no pointer to a test. Their values outlast a
    // test, so each test sets the ones it depends on.
    static inline HDDEDATA executeAnswer = nullptr;
    static inline bool hangUp = false;  // end the conversation from inside the execute
    static inline std::vector<UINT> seen;
    static HDDEDATA Callback(UINT type, UINT, HCONV conv, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
        seen.push_back(type);
        // The answers to a connect and to an execute are a truth value and acknowledgement flags
        // passed in the shape of a data handle; they are not data and are not freed.
        if (type == XTYP_CONNECT) return HandleFromWord<HDDEDATA>(TRUE);
        if (type == XTYP_EXECUTE && hangUp) DdeDisconnect(conv);
        if (type == XTYP_EXECUTE) return executeAnswer;
        return nullptr;
    }
};

TEST_F(DdeTest, BusyWithdrawnAndDepartedServersFailAsSuch) {
    DWORD server = 0;
    ASSERT_EQ(DdeInitialize(&server, Server::Callback, APPCLASS_STANDARD, 0), DMLERR_NO_ERROR);
    Server::seen.clear();
    Server::hangUp = false;
    Server::executeAnswer = HandleFromWord<HDDEDATA>(DDE_FBUSY);
    HSZ service = DdeCreateStringHandle(server, "LOCAL", CP_WINANSI);
    ASSERT_NE(DdeNameService(server, service, nullptr, DNS_REGISTER), nullptr);

    HCONV conv = Connect("LOCAL", "ANY");
    ASSERT_NE(conv, nullptr);
    EXPECT_EQ(Execute(conv, "[x]", 1000), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_BUSY);
    // A request without an item is rejected on the client's side: no XTYP_REQUEST turns up in
    // Server::seen below.
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conv, nullptr, CF_TEXT, XTYP_REQUEST, 1000, nullptr),
              nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_INVALIDPARAMETER);

    // Withdrawing the name stops new conversations, and the failed Connect never reaches the
    // callback. The conversation already open stays until the server instance is closed.
    EXPECT_NE(DdeNameService(server, service, nullptr, DNS_UNREGISTER), nullptr);
    EXPECT_EQ(Connect("LOCAL", "ANY"), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NO_CONV_ESTABLISHED);

    // The server goes: its conversation is terminated, and the client's next transaction fails.
    DdeFreeStringHandle(server, service);
    EXPECT_TRUE(DdeUninitialize(server));
    // Delivers the server's terminate, so that the client knows the conversation has ended before
    // it tries again.
    Pump();
    EXPECT_EQ(Execute(conv, "[x]", 1000), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NO_CONV_ESTABLISHED);
    // The client still has to give up its own handle after the other side has gone.
    EXPECT_TRUE(DdeDisconnect(conv));
    const std::vector<UINT> expected = {XTYP_CONNECT, XTYP_CONNECT_CONFIRM, XTYP_EXECUTE};
    EXPECT_EQ(Server::seen, expected);
    FreeStrings();
    EXPECT_EQ(GlobalFindAtom("LOCAL"), 0);
}

TEST_F(DdeTest, AServerThatHangsUpInsideTheExecuteEndsTheTransaction) {
    DWORD server = 0;
    ASSERT_EQ(DdeInitialize(&server, Server::Callback, APPCLASS_STANDARD, 0), DMLERR_NO_ERROR);
    Server::hangUp = true;
    Server::executeAnswer = HandleFromWord<HDDEDATA>(DDE_FACK);
    HSZ service = DdeCreateStringHandle(server, "LOCAL", CP_WINANSI);
    ASSERT_NE(DdeNameService(server, service, nullptr, DNS_REGISTER), nullptr);
    HCONV conv = Connect("LOCAL", "ANY");
    ASSERT_NE(conv, nullptr);
    // The server still returns DDE_FACK after hanging up, but the conversation is gone by then, so
    // the execute fails with DMLERR_SERVER_DIED and not as a time-out.
    EXPECT_EQ(Execute(conv, "[x]", 1000), nullptr);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SERVER_DIED);
    EXPECT_TRUE(DdeDisconnect(conv));
    DdeFreeStringHandle(server, service);
    DdeUninitialize(server);
    // The flag is static and would otherwise make the server hang up in a later test.
    Server::hangUp = false;
}

}  // namespace
