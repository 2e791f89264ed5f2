// Tests of objects across processes with qv_fake_peer on a sandbox desktop: this process as the
// client of a fake server (by ProgID, by name and by id, strings with every byte, a call back
// into this process during its own call), a server the layer starts from its LocalServer command
// (once for two clients at the same time), a server that dies, a fake client that makes objects
// here and dies holding them, calls that wait in the queue until the loop takes a message and
// run inside a modal loop, and a connection from another user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/launch.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/ole/dispatch_driver.h"
#include "platform/ole/factory.h"
#include "platform/ole/ole_init.h"
#include "platform/shell/registry.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/other_user.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/testing/virtual_clock.h"
#include "platform/user/window.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr char kServerClass[] = "{6E1B0C2A-0001-4F00-8000-00AA00BB00CC}";
constexpr CLSID kLocalClass{
    0x6E1B0C2A, 0x0002, 0x4F00, {0x80, 0x00, 0x00, 0xAA, 0x00, 0xBB, 0x00, 0xCD}};

// An object this process serves to fake clients.
class Local : public DispatchTarget {
public:
    Local() {
        EnableAutomation();
        AfxOleLockApp();
        ++alive;
        peak = std::max(peak, alive);
    }
    ~Local() override {
        AfxOleUnlockApp();
        --alive;
    }
    std::string Tag(const std::string& text) {
        ++calls;
        return text + "-local";
    }
    SHORT Count() { return static_cast<SHORT>(++calls); }
    std::string Leave(const std::string& text) {
        bus::LeaveDesktop();
        return text;
    }
    const DispatchMap& GetDispatchMap() const override {
        static const DispatchMap map({
            DispMethod("Tag", &Local::Tag),
            DispMethod("Count", &Local::Count),
            DispMethod("Leave", &Local::Leave),
        });
        return map;
    }
    static int alive, peak, calls;
};
int Local::alive = 0, Local::peak = 0, Local::calls = 0;

class RemoteTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWindowManager();
        ASSERT_TRUE(desktop_.Joined());
        ASSERT_TRUE(AfxOleInit());
        Local::alive = Local::peak = Local::calls = 0;
    }
    void TearDown() override {
        for (auto& p : peers_) p->Stop();
        AfxOleTerm();
        ResetWindowManager();
        SetRemoteTimeoutScale(1, 1);
    }
    qvtest::FakePeer& StartPeer(const std::string& script) {
        peers_.push_back(std::make_unique<qvtest::FakePeer>(drives_.Root()));
        std::string error;
        EXPECT_TRUE(peers_.back()->Start(script, &error)) << error;
        return *peers_.back();
    }
    // This process's own class, served to fake clients.
    void ServeLocalClass() {
        local_ = std::make_unique<COleObjectFactory>(
            kLocalClass, [] { return new Local; }, FALSE, "Test.Local");
        ASSERT_TRUE(local_->UpdateRegistry());
        ASSERT_TRUE(local_->Register());
    }
    // Runs the loop (real time, a short timer waking it) until done holds, at most 10 s.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = Steady::now() + std::chrono::seconds(10);
        while (!done()) {
            if (Steady::now() >= end) return false;
            UINT timer = SetTimer(nullptr, 0, 5, nullptr);
            MSG m;
            GetMessage(&m, nullptr, 0, 0);
            DispatchMessage(&m);
            KillTimer(nullptr, timer);
        }
        return true;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    qvtest::SandboxDrives drives_;
    qvtest::SandboxDesktop desktop_;
    std::vector<std::unique_ptr<qvtest::FakePeer>> peers_;
    std::unique_ptr<COleObjectFactory> local_;
};

const std::string kRegistryServer = std::string("ole-class Netscape.Registry.1 ") + kServerClass +
                                    "\n"
                                    "ole-method RegisterProtocol 11 string,string short value 1\n"
                                    "ole-method Echo - string string arg 1\n"
                                    "ole-method Ask - string string callback Test.Local Tag\n"
                                    "ole-method AskLeave - string string callback Test.Local "
                                    "Leave\n"
                                    "ole-register-server\n";

TEST_F(RemoteTest, TheTestProcessCallsARunningFakeServerByNameAndById) {
    ServeLocalClass();
    qvtest::FakePeer& server = StartPeer(kRegistryServer);
    COleDispatchDriver driver;
    ASSERT_TRUE(driver.CreateDispatch("Netscape.Registry.1")) << std::hex << driver.GetLastSCode();

    SHORT registered = 0;
    EXPECT_EQ(driver.Invoke(11, VT_I2, &registered, "qvnode", "Quorvel.Protocol"), S_OK);
    EXPECT_EQ(registered, 1);

    std::vector<DISPID> ids;
    ASSERT_EQ(driver.GetIDsOfNames({"ECHO"}, &ids), S_OK);
    EXPECT_EQ(ids, std::vector<DISPID>{2});
    ASSERT_EQ(driver.GetIDsOfNames({"Echo", "text"}, &ids), DISP_E_UNKNOWNNAME);
    const std::string odd(
        "a\0\x80\xE9\xFF"
        "z",
        6);
    std::string echoed;
    EXPECT_EQ(driver.Invoke(2, VT_BSTR, &echoed, odd), S_OK);
    EXPECT_EQ(echoed, odd);  // every byte crossed the bus both ways
    EXPECT_EQ(driver.Invoke(2, VT_BSTR, &echoed), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(driver.Invoke(1, VT_BSTR, &echoed), DISP_E_MEMBERNOTFOUND);  // no method has id 1
    EXPECT_EQ(driver.Invoke(11, VT_I2, &registered, "only one"), DISP_E_BADPARAMCOUNT);

    // The fake calls this process's own object back while this process waits for its answer.
    std::string asked;
    EXPECT_EQ(driver.Invoke(3, VT_BSTR, &asked, "hi"), S_OK);
    EXPECT_EQ(asked, "hi-local");
    EXPECT_EQ(Local::calls, 1);
    EXPECT_TRUE(PumpUntil([] { return Local::alive == 0; }));  // the fake released it

    const auto record = server.Record();
    EXPECT_TRUE(Has(record, "call RegisterProtocol \"qvnode\" \"Quorvel.Protocol\""));
    EXPECT_TRUE(Has(record, "call Echo " + qvtest::QuoteForRecord(odd)));
    EXPECT_TRUE(Has(record, "call Ask \"hi\""));
}

// Code run while this process waits for an answer leaves the desktop: the wait ends at once,
// and nothing it was using is freed under it.
TEST_F(RemoteTest, LeavingTheDesktopInsideACallServedWhileWaitingEndsTheWait) {
    ServeLocalClass();
    StartPeer(kRegistryServer);
    COleDispatchDriver driver;
    ASSERT_TRUE(driver.CreateDispatch("Netscape.Registry.1"));
    std::string asked;
    EXPECT_EQ(driver.Invoke(4, VT_BSTR, &asked, "x"), RPC_E_DISCONNECTED);
    EXPECT_TRUE(bus::DesktopDirectory().empty());
    EXPECT_EQ(driver.Invoke(2, VT_BSTR, &asked, "y"), RPC_E_DISCONNECTED);
}

TEST_F(RemoteTest, TheLayerStartsARegisteredLocalServerOnceForTwoClients) {
    // A first run registers the class with the fake itself as its server, and ends.
    qvtest::FakePeer& registrar = StartPeer(kRegistryServer + "ole-register-delay 400\n");
    registrar.Stop();
    // Two fake clients create at the same time; the server they start publishes its class only
    // after 400 ms, so the second finds the first one's start under way.
    const std::string client =
        "ole-create R Netscape.Registry.1\n"
        "ole-call R #11 string qvnode string Quorvel.Protocol\n"
        "ole-release R\n";
    qvtest::FakePeer& first = StartPeer(client);
    qvtest::FakePeer& second = StartPeer(client);
    // The test process creates as well, under a virtual clock: the wait follows real time.
    {
        qvtest::VirtualClock clock;
        COleDispatchDriver driver;
        ASSERT_TRUE(driver.CreateDispatch("Netscape.Registry.1"))
            << std::hex << driver.GetLastSCode();
        SHORT registered = 0;
        EXPECT_EQ(driver.Invoke(11, VT_I2, &registered, "qvnode", "x"), S_OK);
        EXPECT_EQ(registered, 1);
    }
    for (qvtest::FakePeer* c : {&first, &second}) {
        EXPECT_TRUE(PumpUntil([c] { return c->Record().size() >= 3; }));
        EXPECT_EQ(c->Record(), (std::vector<std::string>{"created Netscape.Registry.1",
                                                         "answer #11 1", "released R"}));
    }
    const auto record = registrar.Record();  // the server's, which shares the registrar's script
    EXPECT_EQ(CountPrefix(record, "started"), 1);
    EXPECT_TRUE(Has(record, "started /Automation"));
    EXPECT_EQ(CountPrefix(record, "call RegisterProtocol"), 3);
}

// An outside program (the 32-bit utility, its method at dispatch id 1) is mapped to the fake by
// the launcher, and started as its class's LocalServer.
TEST_F(RemoteTest, AnOutsideProgramMappedToTheFakeIsStartedAsItsClassServer) {
    constexpr char kHelper[] = "{6E1B0C2A-0003-4F00-8000-00AA00BB00CE}";
    qvtest::FakePeer utility(drives_.Root());
    const std::string script =
        utility.WriteScript(std::string("ole-class Test.Helper32 ") + kHelper +
                            "\nole-method Run - string string arg 1\n");
    ASSERT_FALSE(script.empty());
    ::setenv("QV_FAKE_PEER_SCRIPT", script.c_str(), 1);
    launch::SetProgramHost("QVAU32UT.EXE", qvtest::FakePeer::Program());
    RegSetValue(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kHelper + "\\LocalServer").c_str(),
                REG_SZ, "qvau32ut.exe /Automation", 0);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromString(kHelper, &clsid), S_OK);
    COleDispatchDriver helper;
    EXPECT_TRUE(helper.CreateDispatch(clsid)) << std::hex << helper.GetLastSCode();
    std::string answer;
    EXPECT_EQ(helper.Invoke(1, VT_BSTR, &answer, "C:\\BOOK\\CH1.DOC"), S_OK);
    EXPECT_EQ(answer, "C:\\BOOK\\CH1.DOC");
    ::unsetenv("QV_FAKE_PEER_SCRIPT");
    launch::ClearProgramHosts();
    const auto record = utility.Record();
    EXPECT_TRUE(Has(record, "started /Automation"));
    EXPECT_TRUE(Has(record, "call Run \"C:\\\\BOOK\\\\CH1.DOC\""));
}

TEST_F(RemoteTest, AStartedServerThatNeverServesTheClassFails) {
    qvtest::FakePeer& registrar = StartPeer(kRegistryServer);
    registrar.Stop();
    // The registered server now serves another class under that class id's name.
    RegSetValue(HKEY_CLASSES_ROOT,
                (std::string("CLSID\\") + kServerClass + "\\LocalServer").c_str(), REG_SZ,
                "Z:\\bin\\true", 0);
    const auto start = Steady::now();
    COleDispatchDriver driver;
    EXPECT_FALSE(driver.CreateDispatch("Netscape.Registry.1"));
    EXPECT_EQ(driver.GetLastSCode(), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_LT(Steady::now() - start, std::chrono::seconds(5));  // the child's end ends the wait
}

TEST_F(RemoteTest, ACallToAServerThatDiedAnswersDisconnectedAtOnce) {
    qvtest::FakePeer& server = StartPeer(kRegistryServer);
    COleDispatchDriver driver;
    ASSERT_TRUE(driver.CreateDispatch("Netscape.Registry.1"));
    SHORT registered = 0;
    ASSERT_EQ(driver.Invoke(11, VT_I2, &registered, "a", "b"), S_OK);
    server.Stop();
    const auto start = Steady::now();
    EXPECT_EQ(driver.Invoke(11, VT_I2, &registered, "a", "b"), RPC_E_DISCONNECTED);
    EXPECT_EQ(registered, 0);
    std::vector<DISPID> ids;
    EXPECT_EQ(driver.GetIDsOfNames({"Echo"}, &ids), RPC_E_DISCONNECTED);
    EXPECT_LT(Steady::now() - start, std::chrono::seconds(1));
    driver.ReleaseDispatch();  // does nothing across the bus
    // With nothing serving the class any more, creation starts its LocalServer again.
    EXPECT_TRUE(driver.CreateDispatch("Netscape.Registry.1"));
}

TEST_F(RemoteTest, ASilentServerTimesOutAfterTheScaledTimeInRealTime) {
    qvtest::FakePeer& server = StartPeer(kRegistryServer);
    COleDispatchDriver driver;
    ASSERT_TRUE(driver.CreateDispatch("Netscape.Registry.1"));
    qvtest::VirtualClock clock;      // the wait follows real time all the same
    SetRemoteTimeoutScale(1, 1500);  // 150 s become 100 ms
    ::kill(server.Pid(), SIGSTOP);
    SHORT registered = 7;
    const auto start = Steady::now();
    EXPECT_EQ(driver.Invoke(11, VT_I2, &registered, "a", "b"), RPC_E_TIMEOUT);
    const auto waited = Steady::now() - start;
    ::kill(server.Pid(), SIGCONT);
    EXPECT_EQ(registered, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // The connection stays: the late answer is dropped and the next call is answered.
    SetRemoteTimeoutScale(1, 1);
    EXPECT_EQ(driver.Invoke(11, VT_I2, &registered, "a", "b"), S_OK);
    EXPECT_EQ(registered, 1);
}

TEST_F(RemoteTest, AFakeClientThatDiesHoldingObjectsReleasesThemAll) {
    ServeLocalClass();
    qvtest::FakePeer& client = StartPeer(
        "ole-create A Test.Local\n"
        "ole-create B {6E1B0C2A-0002-4F00-8000-00AA00BB00CD}\n"
        "ole-call A Tag string one\n"
        "ole-call B #2\n"
        "ole-exit\n");
    EXPECT_TRUE(PumpUntil([&] { return client.Record().size() >= 4; }));
    EXPECT_EQ(client.Record(),
              (std::vector<std::string>{"created Test.Local",
                                        "created {6E1B0C2A-0002-4F00-8000-00AA00BB00CD}",
                                        "answer Tag \"one-local\"", "answer #2 2"}));
    EXPECT_EQ(Local::peak, 2);
    EXPECT_TRUE(PumpUntil([] { return Local::alive == 0; }));
    EXPECT_TRUE(AfxOleCanExitApp());
}

TEST_F(RemoteTest, CallsWaitInTheQueueAndRunWhenTheLoopTakesAMessage) {
    ServeLocalClass();
    StartPeer("ole-create A Test.Local\nole-call A Count\nole-call A Count\n");
    // A take filtered to one message reads what arrives but runs no call.
    HWND w = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetTimer(w, 1, 20, nullptr);
    for (int i = 0; i < 10; ++i) {
        MSG m;
        GetMessage(&m, w, WM_TIMER, WM_TIMER);
    }
    KillTimer(w, 1);
    EXPECT_EQ(Local::alive, 0);
    // Nor does a peek that leaves the messages (as a wait that only peeks does).
    MSG m;
    for (int i = 0; i < 5; ++i) PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(Local::alive, 0);
    // Inside a modal loop the calls run, one after another as they arrive.
    UINT timer = SetTimer(w, 2, 5, nullptr);
    const auto end = Steady::now() + std::chrono::seconds(10);
    RunModalLoop(
        nullptr, w, MSGF_DIALOGBOX, [&] { return Local::calls == 2 || Steady::now() >= end; },
        nullptr);
    KillTimer(w, timer);
    EXPECT_EQ(Local::calls, 2);
    EXPECT_EQ(Local::alive, 1);
    DestroyWindow(w);
}

// Another user connects to this process's object socket (as root, keeping the right to pass the
// desktop directory's mode while its credentials are another user's) and asks for an object: the
// connection is closed unanswered and no object is made.
TEST_F(RemoteTest, AConnectionFromAnotherUserMakesNoObject) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ServeLocalClass();
    const std::string path =
        bus::DesktopDirectory() + "/" + std::to_string(::getpid()) + ".obj.sock";
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        if (!qvtest::BecomeAnotherUser()) ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
        // A create request: length, type 1, sequence 1, kind 1 and the class id.
        unsigned char frame[4 + 5 + 1 + 16] = {22, 0, 0, 0, 1, 1, 0, 0, 0, 1};
        std::memcpy(frame + 10, &kLocalClass, 16);
        (void)!::send(fd, frame, sizeof frame, MSG_NOSIGNAL);
        char c;
        ssize_t n = ::read(fd, &c, 1);
        ::_exit(n <= 0 ? 0 : 1);  // 0: closed without an answer
    }
    ASSERT_GT(child, 0);
    int status = 0;
    EXPECT_TRUE(PumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot keep the capabilities while changing user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Local::peak, 0);
}

}  // namespace

namespace {

// A client of this process's object socket that writes raw frames, as a damaged or hostile peer
// of the same user would.
class RawClient {
public:
    RawClient() {
        const std::string path =
            bus::DesktopDirectory() + "/" + std::to_string(::getpid()) + ".obj.sock";
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool Connected() const { return connected_; }
    // A frame of that type and sequence around the body (or a length of its own).
    void Send(std::uint8_t type, std::uint32_t seq, const std::string& body,
              std::uint32_t length = 0) {
        std::string frame;
        auto u32 = [&frame](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) frame += static_cast<char>(v >> (8 * i));
        };
        u32(length ? length : static_cast<std::uint32_t>(body.size() + 5));
        frame += static_cast<char>(type);
        u32(seq);
        frame += body;
        (void)!::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    // What came back so far; closed once the server closed the connection.
    void Read() {
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                in_.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) closed_ = true;
            return;
        }
    }
    // The HRESULT of the reply to seq, once it came.
    bool Reply(std::uint32_t seq, HRESULT* hr) {
        Read();
        for (std::size_t at = 0; at + 13 <= in_.size();) {
            auto u32 = [this](std::size_t i) {
                std::uint32_t v = 0;
                for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(in_[i + k]);
                return v;
            };
            const std::uint32_t n = u32(at);
            if (u32(at + 5) == seq) {
                *hr = static_cast<HRESULT>(u32(at + 9));
                return true;
            }
            at += 4 + n;
        }
        return false;
    }
    bool Closed() {
        Read();
        return closed_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string in_;
};

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

std::string CreateBody(REFCLSID c) {
    std::string s(1, '\x01');
    s.append(reinterpret_cast<const char*>(&c), 16);  // little-endian fields, as the wire has them
    return s;
}

TEST_F(RemoteTest, FramesThatDoNotDecodeAreRefusedAndKeepNothing) {
    ServeLocalClass();
    RawClient client;
    ASSERT_TRUE(client.Connected());
    struct Case {
        const char* what;
        std::uint32_t seq;
        std::string body;
        HRESULT expected;
    };
    const Case cases[] = {
        {"an unknown kind", 1, Bytes({9}), E_INVALIDARG},
        {"a create with bytes left over", 2, CreateBody(kLocalClass) + "x", E_INVALIDARG},
        {"a create cut short", 3, CreateBody(kLocalClass).substr(0, 9), E_INVALIDARG},
        {"a call on an unknown object", 4, Bytes({3, 7, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}),
         RPC_E_DISCONNECTED},
        // One string argument, then one of a type a variant cannot hold: the string is freed.
        {"an argument of a bad type", 5, Bytes({3, 1, 0, 0, 0, 1, 0,   0,   0, 1, 0, 2, 0, 8,
                                                0, 1, 2, 0, 0, 0, 'h', 'i', 5, 0, 0, 0, 1}),
         E_INVALIDARG},
        {"a string longer than its frame", 6, Bytes({2, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0, 0, 'x'}),
         E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client.Send(1, c.seq, c.body);
        HRESULT hr = S_OK;
        EXPECT_TRUE(PumpUntil([&] { return client.Reply(c.seq, &hr); }));
        EXPECT_EQ(hr, c.expected);
    }
    EXPECT_EQ(Local::peak, 0);  // no object was made for any of them
    // A frame type no client sends closes the connection.
    client.Send(7, 8, "");
    EXPECT_TRUE(PumpUntil([&] { return client.Closed(); }));
    // So does a length beyond any frame, on a fresh connection.
    RawClient other;
    ASSERT_TRUE(other.Connected());
    other.Send(1, 1, CreateBody(kLocalClass), 0x7FFFFFFF);
    EXPECT_TRUE(PumpUntil([&] { return other.Closed(); }));
    EXPECT_EQ(Local::peak, 0);
}

}  // namespace
