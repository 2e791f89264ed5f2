// Joining and leaving a desktop, the connections between its processes, and the delivery of
// messages to windows of other processes with their payloads marshalled by declared kind (see
// bus.h for the model).
#include "platform/bus/bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "platform/bus/bus_internal.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/memory.h"
#include "platform/user/remote_windows.h"
#include "platform/user/window.h"

namespace bus {

namespace {

using namespace bus_internal;
using SteadyClock = std::chrono::steady_clock;

// A query asks whether a window exists; it is answered at once, even by a process that is
// itself waiting for a reply, as it runs no window procedure.
enum FrameType : std::uint8_t { kSend = 1, kPost = 2, kReply = 3, kQuery = 4 };

// How long a send waits for its reply, and a write for room, before giving the peer up.
constexpr DWORD kReplyTimeoutMs = 60000;
constexpr DWORD kWriteTimeoutMs = 10000;
constexpr std::uint32_t kMaxFrame = 64u << 20;

struct Connection {
    int fd = -1;
    pid_t peer = 0;
    std::string in;                                // bytes read, not yet taken as frames
    int waitId = 0;                                // an accepted connection's loop descriptor
    bool closed = false;                           // its descriptor is closed
    bool broken = false;                           // the peer went, or sent what no peer sends
    std::set<std::uint32_t> awaiting;              // sends made on it that wait for their reply
    std::map<std::uint32_t, std::string> replies;  // replies arrived for them
};
using ConnectionPtr = std::shared_ptr<Connection>;

// A message as it travels: the header fields and the marshalled payload.
struct Wire {
    WORD hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    PayloadKind kind = PayloadKind::Integers;
    std::string payload;
};

// The header fields and payload of a send or post frame, after its kind (and a send's sequence).
void WriteWire(Writer& w, const Wire& wire) {
    w.U16(wire.hwnd);
    w.U16(static_cast<WORD>(wire.msg));
    w.U16(wire.wParam);
    w.U32(static_cast<std::uint32_t>(wire.lParam));
    w.U8(static_cast<std::uint8_t>(wire.kind));
    w.Str(wire.payload);
}

// What the sender of a send copies back after the reply.
struct Outbound {
    BYTE* buffer = nullptr;
    WORD bytes = 0;
    WORD block = 0;  // a lent block whose copy's bytes come back
};

// The receiver's copies, held while its window procedure runs.
struct Inbound {
    std::string text;
    std::string buffer;
    LPARAM token = 0;
    bool hasBuffer = false;
    WORD lentCopy = 0;  // the receiver's copy of a lent block, freed after the call
};

bool PeerCredentials(int fd, ucred* cred) {
    socklen_t len = sizeof *cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && len == sizeof *cred;
}

int RemainingMs(SteadyClock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 0x7FFFFFFF));
}

std::string Frame(const std::string& body) {
    Writer w;
    w.U32(static_cast<std::uint32_t>(body.size()));
    w.Bytes(body.data(), body.size());
    return std::move(w.Out());
}

class Desktop : public RemoteWindows, public ServedConnections {
public:
    explicit Desktop(const std::string& dir) : files_(dir), blocks_(&files_), atoms_(&files_) {}
    ~Desktop() override { Close(); }

    bool Open();
    void Close();
    const std::string& Dir() const { return files_.Dir(); }

    std::vector<DesktopWindowInfo> TopLevelWindows() override { return files_.OtherWindows(); }
    bool Lookup(WORD handle, DesktopWindowInfo* info) override;
    DWORD WindowProcess(WORD handle) override;
    LRESULT Send(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL Post(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void LocalWindowsChanged() override { files_.PublishWindows(LocalTopLevelWindows()); }

private:
    pid_t OwnerOf(WORD handle);
    ConnectionPtr Outgoing(pid_t pid);
    void DropOutgoing(pid_t pid);
    void Accept();
    void CloseServed(const ConnectionPtr& c);
    void ServeReadable(const ConnectionPtr& c);
    void HandleRequest(const ConnectionPtr& c, const std::string& body);
    void RunSend(const ConnectionPtr& c, std::uint32_t seq, const Wire& wire);
    bool ReadSome(Connection& c);
    static bool TakeFrame(Connection& c, std::string* body);
    bool WriteFrame(Connection& c, const std::string& body);
    LRESULT AwaitReply(const ConnectionPtr& c, std::uint32_t seq, const Outbound& out);
    // Serves what arrives while this process waits: new connections and the accepted ones.
    void AddServedFds(std::vector<pollfd>& fds) const override;
    void ServeReady(const std::vector<pollfd>& fds, std::size_t from, std::size_t to) override;

    bool Marshal(pid_t target, bool post, Wire& wire, Outbound& out);
    void WriteBlock(Writer& w, WORD handle);
    bool Unmarshal(pid_t from, Wire& wire, Inbound& in);
    WORD ReadBlock(Reader& r, pid_t from, bool remember = true);

    DesktopFiles files_;
    DesktopBlockSource blocks_;
    DesktopAtomTable atoms_;
    int listenFd_ = -1;
    int listenWait_ = 0;
    bool installed_ = false;
    HandleBlockSource* previousBlocks_ = nullptr;
    AtomTable* previousAtoms_ = nullptr;
    RemoteWindows* previousRemote_ = nullptr;
    std::map<int, ConnectionPtr> served_;      // accepted connections, by descriptor
    std::map<pid_t, ConnectionPtr> outgoing_;  // connections made, by peer
    struct Origin {
        pid_t from;
        WORD handle;
    };
    std::map<WORD, Origin> received_;  // memory blocks received: where each came from
    std::uint32_t nextSeq_ = 1;
};

std::unique_ptr<Desktop> g_desktop;
// A window procedure run by the bus may leave the desktop: the desktop left is closed at once but
// kept until the bus's calls on the stack have returned.
int g_callDepth = 0;
std::vector<std::unique_ptr<Desktop>> g_retired;

class CallScope {
public:
    CallScope() { ++g_callDepth; }
    ~CallScope() {
        if (--g_callDepth == 0) g_retired.clear();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > 64 || id == "." || id == "..") return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// --- Joining -------------------------------------------------------------------------------------

bool Desktop::Open() {
    if (!PrepareDesktopDirectory(files_.Dir())) return false;
    std::string path = files_.SocketPath(::getpid());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return false;
    ::unlink(path.c_str());  // left by a process that had this pid before
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(listenFd_, 64) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    {
        DesktopFiles::Lock lock(files_);
        for (WORD first : HeldHandleBlocks()) {
            if (!files_.ClaimBlock(first / kHandleBlockSize)) {
                files_.ReleaseOwnBlocks();
                ::unlink(path.c_str());
                return false;
            }
        }
    }
    previousBlocks_ = SetHandleBlockSource(&blocks_);
    previousAtoms_ = SetGlobalAtomTable(&atoms_);
    previousRemote_ = SetRemoteWindows(this);
    installed_ = true;
    AddServedConnections(this);
    listenWait_ = AddPassiveWaitDescriptor(listenFd_, POLLIN, [this](short) { Accept(); });
    LocalWindowsChanged();
    return true;
}

void Desktop::Close() {
    RemoveServedConnections(this);
    if (installed_) {
        SetRemoteWindows(previousRemote_);
        SetGlobalAtomTable(previousAtoms_);
        SetHandleBlockSource(previousBlocks_);
        installed_ = false;
    }
    if (listenWait_) RemoveWaitDescriptor(listenWait_);
    listenWait_ = 0;
    auto served = served_;
    for (auto& [fd, c] : served) CloseServed(c);
    for (auto& [pid, c] : outgoing_) {
        c->closed = true;
        ::close(c->fd);
    }
    outgoing_.clear();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(files_.SocketPath(::getpid()).c_str());
        files_.RemoveOwnWindows();
        files_.ReleaseOwnBlocks();
    }
    listenFd_ = -1;
}

// --- Connections ---------------------------------------------------------------------------------

pid_t Desktop::OwnerOf(WORD handle) {
    pid_t pid = files_.BlockOwner(handle / kHandleBlockSize);
    return pid == ::getpid() ? 0 : pid;
}

ConnectionPtr Desktop::Outgoing(pid_t pid) {
    auto it = outgoing_.find(pid);
    if (it != outgoing_.end() && !it->second->closed) return it->second;
    if (it != outgoing_.end()) outgoing_.erase(it);
    std::string path = files_.SocketPath(pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return nullptr;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // A local connect does not wait: it is made at once, or refused, or the peer's backlog is
    // full (a peer that stopped serving), which gives up this delivery only.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    ucred cred{};
    if (r != 0 || !PeerCredentials(fd, &cred) || !CredentialsAllowed(cred.uid) || cred.pid != pid) {
        // Nobody listens there: the process left or is gone, whatever lives under its pid now.
        bool refused = r != 0 && (errno == ECONNREFUSED || errno == ENOENT);
        ::close(fd);
        if (refused) files_.CleanProcess(pid, true);
        return nullptr;
    }
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    c->peer = pid;
    outgoing_[pid] = c;
    return c;
}

void Desktop::DropOutgoing(pid_t pid) {
    auto it = outgoing_.find(pid);
    if (it == outgoing_.end()) return;
    it->second->closed = true;
    ::close(it->second->fd);
    outgoing_.erase(it);
}

void Desktop::Accept() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ucred cred{};
        if (!PeerCredentials(fd, &cred) || !CredentialsAllowed(cred.uid)) {
            ::close(fd);
            continue;
        }
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        c->peer = cred.pid;
        served_[fd] = c;
        std::weak_ptr<Connection> weak = c;
        c->waitId = AddPassiveWaitDescriptor(fd, POLLIN, [this, weak](short) {
            if (auto conn = weak.lock()) ServeReadable(conn);
        });
    }
}

void Desktop::CloseServed(const ConnectionPtr& c) {
    if (c->closed) return;
    c->closed = true;
    if (c->waitId) RemoveWaitDescriptor(c->waitId);
    c->waitId = 0;
    served_.erase(c->fd);
    ::close(c->fd);
}

bool Desktop::ReadSome(Connection& c) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.in.append(buf, static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < sizeof buf) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;  // the peer closed, or the connection broke
    }
}

bool Desktop::TakeFrame(Connection& c, std::string* body) {
    if (c.in.size() < 4) return false;
    Reader r(c.in.data(), 4);
    std::uint32_t n = r.U32();
    if (n > kMaxFrame) {
        c.in.clear();
        c.broken = true;  // not a peer of this layer
        return false;
    }
    if (c.in.size() < 4 + static_cast<std::size_t>(n)) return false;
    body->assign(c.in, 4, n);
    c.in.erase(0, 4 + static_cast<std::size_t>(n));
    return true;
}

void Desktop::AddServedFds(std::vector<pollfd>& fds) const {
    if (listenFd_ >= 0) fds.push_back(pollfd{listenFd_, POLLIN, 0});
    for (const auto& [fd, c] : served_) fds.push_back(pollfd{fd, POLLIN, 0});
}

void Desktop::ServeReady(const std::vector<pollfd>& fds, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (!fds[i].revents) continue;
        if (fds[i].fd == listenFd_) {
            Accept();
            continue;
        }
        auto it = served_.find(fds[i].fd);
        if (it == served_.end()) continue;
        ConnectionPtr c = it->second;  // held: serving may close it and drop the map's entry
        ServeReadable(c);
    }
}

// Writes a whole frame; while the peer has no room, what arrives for this process is read (and
// queued, not run), so two processes writing to each other cannot block each other.
bool Desktop::WriteFrame(Connection& c, const std::string& body) {
    if (c.closed || c.broken) return false;
    std::string data = Frame(body);
    std::size_t done = 0;
    auto deadline =
        SteadyClock::now() + std::chrono::milliseconds(ScaleRemoteTimeout(kWriteTimeoutMs));
    while (done < data.size()) {
        ssize_t n = ::send(c.fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            std::vector<pollfd> fds{pollfd{c.fd, POLLOUT, 0}};
            auto spans = AddAllServedFds(fds);
            int left = RemainingMs(deadline);
            if (left == 0) return false;
            if (::poll(fds.data(), fds.size(), left) > 0) ServeAllReady(fds, spans);
            continue;
        }
        return false;
    }
    return true;
}

void Desktop::ServeReadable(const ConnectionPtr& c) {
    if (c->closed) return;
    bool open = ReadSome(*c);  // the frames that came before the end still count
    std::string body;
    while (!c->closed && !c->broken && TakeFrame(*c, &body)) HandleRequest(c, body);
    if (!open || c->broken) CloseServed(c);
}

void Desktop::HandleRequest(const ConnectionPtr& c, const std::string& body) {
    Reader r(body);
    std::uint8_t type = r.U8();
    if (type == kQuery) {
        std::uint32_t seq = r.U32();
        WORD hwnd = r.U16();
        if (r.Failed()) {
            c->broken = true;
            return;
        }
        Writer w;
        w.U8(kReply);
        w.U32(seq);
        w.U32(IsLocalWindow(HwndFromWord(hwnd)) ? 1 : 0);
        w.U8(0);
        if (!WriteFrame(*c, w.Out())) c->broken = true;
        return;
    }
    std::uint32_t seq = type == kSend ? r.U32() : 0;
    Wire wire;
    wire.hwnd = r.U16();
    wire.msg = r.U16();
    wire.wParam = r.U16();
    wire.lParam = static_cast<LPARAM>(r.U32());
    wire.kind = static_cast<PayloadKind>(r.U8());
    wire.payload = r.Str();
    if (r.Failed() || (type != kSend && type != kPost)) {
        c->broken = true;  // not a peer of this layer
        return;
    }
    if (type == kSend) {
        pid_t self = ::getpid();
        QueueIncomingSend([c, seq, wire, self] {
            // The desktop may have been left (or this is a forked copy) by the time it runs.
            if (g_desktop && ::getpid() == self) g_desktop->RunSend(c, seq, wire);
        });
        return;
    }
    if (!IsLocalWindow(HwndFromWord(wire.hwnd))) return;  // gone since it was posted
    if (wire.kind == PayloadKind::Text || wire.kind == PayloadKind::InOutBuffer ||
        wire.kind == PayloadKind::WParamBlockInOut)
        return;  // send only
    Inbound in;
    if (Unmarshal(c->peer, wire, in))
        PostMessage(HwndFromWord(wire.hwnd), wire.msg, wire.wParam, wire.lParam);
}

void Desktop::RunSend(const ConnectionPtr& c, std::uint32_t seq, const Wire& message) {
    CallScope scope;
    Wire wire = message;
    LRESULT result = 0;
    Inbound in;
    if (IsLocalWindow(HwndFromWord(wire.hwnd)) && Unmarshal(c->peer, wire, in))
        result = SendMessage(HwndFromWord(wire.hwnd), wire.msg, wire.wParam, wire.lParam);
    ReleaseLParam(in.token);
    if (in.lentCopy) {
        HGLOBAL copy = HandleFromWord<HGLOBAL>(in.lentCopy);
        if (const char* p = static_cast<const char*>(GlobalLock(copy))) {
            in.buffer.assign(p, GlobalSize(copy));
            in.hasBuffer = true;
            GlobalUnlock(copy);
        }
        GlobalFree(copy);
    }
    Writer w;
    w.U8(kReply);
    w.U32(seq);
    w.U32(static_cast<std::uint32_t>(result));
    w.U8(in.hasBuffer ? 1 : 0);
    if (in.hasBuffer) w.Str(in.buffer);
    if (!c->closed && !WriteFrame(*c, w.Out())) CloseServed(c);
}

LRESULT Desktop::AwaitReply(const ConnectionPtr& c, std::uint32_t seq, const Outbound& out) {
    CallScope scope;
    OwedReplyScope owed;
    auto deadline =
        SteadyClock::now() + std::chrono::milliseconds(ScaleRemoteTimeout(kReplyTimeoutMs));
    c->awaiting.insert(seq);
    for (;;) {
        std::string body;
        while (TakeFrame(*c, &body)) {
            Reader r(body);
            if (r.U8() != kReply) continue;
            std::uint32_t s = r.U32();
            if (c->awaiting.count(s)) c->replies[s] = body;
        }
        auto it = c->replies.find(seq);
        if (it != c->replies.end()) {
            Reader r(it->second);
            r.U8();
            r.U32();
            LRESULT result = static_cast<LRESULT>(r.U32());
            if (r.U8()) {
                std::string back = r.Str();
                if (!r.Failed() && out.buffer)
                    std::memcpy(out.buffer, back.data(),
                                std::min<std::size_t>(back.size(), out.bytes));
                HGLOBAL block = HandleFromWord<HGLOBAL>(out.block);
                if (!r.Failed() && out.block) {
                    if (void* p = GlobalLock(block)) {
                        std::memcpy(p, back.data(),
                                    std::min<std::size_t>(back.size(), GlobalSize(block)));
                        GlobalUnlock(block);
                    }
                }
            }
            c->replies.erase(it);
            c->awaiting.erase(seq);
            return result;
        }
        int left = RemainingMs(deadline);
        if (c->closed || c->broken || left == 0) {
            // A late reply must not be taken for a later send's: the connection goes.
            c->awaiting.erase(seq);
            DropOutgoing(c->peer);
            return 0;
        }
        std::vector<pollfd> fds{pollfd{c->fd, POLLIN, 0}};
        auto spans = AddAllServedFds(fds);
        int n = ::poll(fds.data(), fds.size(), left);
        if (n < 0 && errno != EINTR) {
            c->broken = true;
            continue;
        }
        if (n <= 0) continue;
        if (fds[0].revents && !ReadSome(*c))
            c->broken = true;  // its frames read so far still count
        ServeAllReady(fds, spans);
        RunIncomingSends();
        RunQueuedCalls();
    }
}

// --- Delivery ------------------------------------------------------------------------------------

// Only the table of the process that holds the handle's block is read.
bool Desktop::Lookup(WORD handle, DesktopWindowInfo* info) {
    pid_t pid = handle ? OwnerOf(handle) : 0;
    if (!pid) return false;
    for (auto& w : files_.WindowsOf(pid)) {
        if (w.handle == handle) {
            if (info) *info = w;
            return true;
        }
    }
    return false;
}

DWORD Desktop::WindowProcess(WORD handle) {
    DesktopWindowInfo info;
    if (Lookup(handle, &info)) return info.process;
    pid_t pid = OwnerOf(handle);
    if (!pid) return 0;
    ConnectionPtr c = Outgoing(pid);
    if (!c) return 0;
    std::uint32_t seq = nextSeq_++;
    if (nextSeq_ == 0) nextSeq_ = 1;
    Writer w;
    w.U8(kQuery);
    w.U32(seq);
    w.U16(handle);
    if (!WriteFrame(*c, w.Out())) {
        DropOutgoing(pid);
        return 0;
    }
    return AwaitReply(c, seq, Outbound{}) ? static_cast<DWORD>(pid) : 0;
}

LRESULT Desktop::Send(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    pid_t pid = OwnerOf(handle);
    if (!pid) return 0;
    ConnectionPtr c = Outgoing(pid);
    if (!c) return 0;
    Wire wire{handle, msg, wParam, lParam, GetMessagePayload(msg).kind, {}};
    Outbound out;
    if (!Marshal(pid, false, wire, out)) return 0;
    std::uint32_t seq = nextSeq_++;
    if (nextSeq_ == 0) nextSeq_ = 1;
    Writer w;
    w.U8(kSend);
    w.U32(seq);
    WriteWire(w, wire);
    if (!WriteFrame(*c, w.Out())) {
        DropOutgoing(pid);
        return 0;
    }
    return AwaitReply(c, seq, out);
}

BOOL Desktop::Post(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    pid_t pid = OwnerOf(handle);
    if (!pid) return FALSE;
    ConnectionPtr c = Outgoing(pid);
    if (!c) return FALSE;
    Wire wire{handle, msg, wParam, lParam, GetMessagePayload(msg).kind, {}};
    Outbound out;
    if (!Marshal(pid, true, wire, out)) return FALSE;
    Writer w;
    w.U8(kPost);
    WriteWire(w, wire);
    if (!WriteFrame(*c, w.Out())) {
        DropOutgoing(pid);
        return FALSE;
    }
    return TRUE;
}

// --- Payloads ------------------------------------------------------------------------------------

void Desktop::WriteBlock(Writer& w, WORD handle) {
    HGLOBAL mem = HandleFromWord<HGLOBAL>(handle);
    if (handle == 0 || (GlobalFlags(mem) & GMEM_INVALID_HANDLE)) {
        w.U8(0);
        return;
    }
    w.U8(1);
    w.U16(handle);
    DWORD size = GlobalSize(mem);
    const char* p = static_cast<const char*>(GlobalLock(mem));
    w.Str(p ? std::string(p, size) : std::string());
    if (p) GlobalUnlock(mem);
}

WORD Desktop::ReadBlock(Reader& r, pid_t from, bool remember) {
    if (!r.U8()) return 0;
    WORD original = r.U16();
    std::string data = r.Str();
    if (r.Failed()) return 0;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(data.size()));
    if (!mem) return 0;
    if (!data.empty()) {
        if (void* p = GlobalLock(mem)) {
            std::memcpy(p, data.data(), data.size());
            GlobalUnlock(mem);
        }
    }
    if (remember) received_[WordFromHandle(mem)] = Origin{from, original};
    return WordFromHandle(mem);
}

bool Desktop::Marshal(pid_t target, bool post, Wire& wire, Outbound& out) {
    Writer w;
    switch (wire.kind) {
        case PayloadKind::Integers:
        case PayloadKind::DdeAtoms:
            break;
        case PayloadKind::Text: {
            if (post) return false;
            const char* text = LParamToPtr<const char>(wire.lParam);
            w.U8(text ? 1 : 0);
            if (text) w.Str(text);
            break;
        }
        case PayloadKind::InOutBuffer: {
            if (post) return false;
            BYTE* buffer = LParamToPtr<BYTE>(wire.lParam);
            WORD bytes = GetMessagePayload(wire.msg).bytes;
            w.U16(bytes);
            w.U8(buffer ? 1 : 0);
            if (buffer) {
                w.Str(std::string(reinterpret_cast<const char*>(buffer), bytes));
                out.buffer = buffer;
                out.bytes = bytes;
            }
            break;
        }
        case PayloadKind::MemoryBlock:
        case PayloadKind::DdeHandleLow:
            WriteBlock(w, LOWORD(wire.lParam));
            break;
        case PayloadKind::DdeHandleHigh:
            WriteBlock(w, HIWORD(wire.lParam));
            break;
        case PayloadKind::WParamBlockInOut:
            if (post) return false;
            WriteBlock(w, wire.wParam);
            out.block = wire.wParam;
            break;
        case PayloadKind::DdeAck: {
            // A block this process received from the target goes back as the target's own.
            auto it = received_.find(HIWORD(wire.lParam));
            if (it != received_.end() &&
                (GlobalFlags(HandleFromWord<HGLOBAL>(it->first)) & GMEM_INVALID_HANDLE)) {
                received_.erase(it);  // freed since: the value is an atom now
                it = received_.end();
            }
            if (it != received_.end() && it->second.from == target) {
                wire.lParam = static_cast<LPARAM>(MAKELONG(LOWORD(wire.lParam), it->second.handle));
                received_.erase(it);
            }
            break;
        }
        default:
            return false;
    }
    wire.payload = std::move(w.Out());
    return true;
}

bool Desktop::Unmarshal(pid_t from, Wire& wire, Inbound& in) {
    Reader r(wire.payload);
    switch (wire.kind) {
        case PayloadKind::Integers:
        case PayloadKind::DdeAtoms:
        case PayloadKind::DdeAck:
            return true;
        case PayloadKind::Text:
            if (r.U8()) {
                in.text = r.Str();
                if (r.Failed()) return false;
                in.token = PtrToLParam(in.text.c_str());
            }
            wire.lParam = in.token;
            return true;
        case PayloadKind::InOutBuffer: {
            WORD bytes = r.U16();
            if (r.U8()) {
                in.buffer = r.Str();
                if (r.Failed()) return false;
                in.buffer.resize(bytes);
                in.hasBuffer = true;
                in.token = PtrToLParam(in.buffer.data());
            }
            wire.lParam = in.token;
            return true;
        }
        case PayloadKind::MemoryBlock:
        case PayloadKind::DdeHandleLow:
            wire.lParam = static_cast<LPARAM>(MAKELONG(ReadBlock(r, from), HIWORD(wire.lParam)));
            return true;
        case PayloadKind::DdeHandleHigh:
            wire.lParam = static_cast<LPARAM>(MAKELONG(LOWORD(wire.lParam), ReadBlock(r, from)));
            return true;
        case PayloadKind::WParamBlockInOut:
            in.lentCopy = ReadBlock(r, from, false);
            wire.wParam = in.lentCopy;
            return true;
    }
    return false;
}

}  // namespace

// --- The public functions ------------------------------------------------------------------------

std::string DesktopDirectoryFor(const std::string& desktopId) {
    if (!ValidId(desktopId)) return {};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/qvdesktop/" + desktopId;
    return "/tmp/qvdesktop-" + std::to_string(::geteuid()) + "/" + desktopId;
}

bool JoinDesktop(const std::string& desktopId) {
    if (g_desktop) return false;
    std::string dir = DesktopDirectoryFor(desktopId);
    if (dir.empty()) return false;
    // The run-time directory itself must be this user's alone.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st;
        if (::lstat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0)
            return false;
    }
    auto desktop = std::make_unique<Desktop>(dir);
    if (!desktop->Open()) return false;
    static bool atExit = false;
    if (!atExit) {
        atExit = true;
        std::atexit([] { LeaveDesktop(); });
    }
    g_desktop = std::move(desktop);
    return true;
}

bool JoinDesktopFromEnvironment() {
    const char* id = std::getenv("QV_DESKTOP");
    if (!id || !*id) return true;
    return JoinDesktop(id);
}

void LeaveDesktop() {
    if (!g_desktop) return;
    ObjectChannelDesktopLeft();
    auto desktop = std::move(g_desktop);
    desktop->Close();
    if (g_callDepth > 0) g_retired.push_back(std::move(desktop));
}

std::string DesktopDirectory() {
    return g_desktop ? g_desktop->Dir() : std::string();
}

bool CredentialsAllowed(uid_t peerUid) {
    return peerUid == ::geteuid();
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    return PeerCredentials(fd, &cred) && CredentialsAllowed(cred.uid);
}

}  // namespace bus
