// Automation's object channel (see object_channel.h). Each process on a desktop that serves
// objects listens on <pid>.obj.sock beside its window socket; a client makes one connection per
// server process. Frames are length-prefixed like the bus's others: a type (request or reply), a
// sequence number and the body. A waiting process serves its accepted object connections and the
// desktop's window connections alike, and runs the sends and queued calls they bring.
#include "platform/bus/object_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/bus/bus.h"
#include "platform/bus/bus_internal.h"
#include "platform/bus/connection.h"
#include "platform/kernel/clock.h"
#include "platform/user/remote_windows.h"
#include "platform/user/window.h"

namespace bus {
namespace {

using namespace bus_internal;
using Steady = std::chrono::steady_clock;

enum FrameType : std::uint8_t { kRequest = 1, kReply = 2 };
// Bounds the length prefix, which counts the type byte, the 4-byte sequence number and the body.
// 16u << 20 is 16777216, so the largest body TakeFrame accepts is 16777211 bytes.
constexpr std::uint32_t kMaxFrame = 16u << 20;
constexpr DWORD kWriteTimeoutMs = 10000;

// One object connection, either accepted from a client or made to a server. It is held by shared
// pointer because code further up the stack may still be using it after the channel's maps have
// let it go; such code looks at closed before it touches fd again.
struct Link {
    std::uint32_t id = 0;
    int fd = -1;
    int waitId = 0;  // an accepted link's loop descriptor
    pid_t peer = 0;  // an accepted link's client process, from its credentials
    // Bytes received but not yet taken as frames. It may end in the middle of a frame, which stays
    // here until the rest arrives.
    std::string in;
    bool closed = false;  // its descriptor is closed
    bool broken = false;  // the peer went, or sent what no peer of this layer sends
    // Sequence numbers of the requests on this link still waiting in Channel::Request. A reply
    // whose number is not here is thrown away, as after a time-out.
    std::set<std::uint32_t> awaiting;
    // Replies taken off the stream by a nested Request on the same link, kept until the call they
    // belong to looks for them.
    std::map<std::uint32_t, std::string> replies;
};
using LinkPtr = std::shared_ptr<Link>;

// Whole milliseconds left, cut downwards: 1.5 ms gives 1 and 0.9 ms gives 0, which callers take as
// expired. The upper clamp keeps a long DWORD time-out from turning negative in poll's int, where
// it would mean no limit; callers loop and ask again, so the rest is still waited for.
int RemainingMs(Steady::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 0x7FFFFFFF));
}

// Drains the socket into l.in without blocking. True means that it is empty for now but still
// open; false means an end of stream, an error or too much unread data. Bytes read before the
// false stay in l.in, so a caller can still take frames from them.
bool ReadSome(Link& l) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::recv(l.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            l.in.append(buf, static_cast<std::size_t>(n));
            if (l.in.size() > kMaxFrame + 16) return false;  // more than any frame can be
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The next whole frame; false when none is complete (or the link broke).
bool TakeFrame(Link& l, std::uint8_t* type, std::uint32_t* seq, std::string* body) {
    if (l.broken || l.in.size() < 4) return false;
    Reader r(l.in.data(), 4);
    const std::uint32_t n = r.U32();
    // The smallest legal length is 5, a type and a sequence number with an empty body. Anything
    // less would make n - 5 below wrap round to a huge count.
    if (n > kMaxFrame || n < 5) {
        l.broken = true;  // not a peer of this layer
        return false;
    }
    if (l.in.size() < 4 + static_cast<std::size_t>(n)) return false;
    Reader f(l.in.data() + 4, n);
    *type = f.U8();
    *seq = f.U32();
    // The body starts at 9, after the 4-byte length, the type and the sequence number. For a
    // 3-byte body n is 8: bytes 9 to 11 are copied and 12 bytes are erased, leaving the next frame
    // at the front.
    body->assign(l.in, 9, n - 5);
    l.in.erase(0, 4 + static_cast<std::size_t>(n));
    return true;
}

// Both ends of the object channel for one desktop. As a server it owns the listening socket and
// clients_; as a client it owns links_. Only the server side is offered to the shared polls
// through AddServedFds; a link made to a server is read by Connected and Request alone.
class Channel : public ServedConnections {
public:
    explicit Channel(std::string dir) : files_(std::move(dir)) {}
    // At exit nothing is told: the server may be gone already.
    ~Channel() override { Close(false); }

    const std::string& Dir() const { return files_.Dir(); }
    bool Listen();
    // Closes every connection and the listening socket; the server is told of its clients' ends
    // when tell is set.
    void Close(bool tell);

    DesktopFiles& Files() { return files_; }
    std::uint32_t Connect(pid_t pid);
    bool Connected(std::uint32_t id);
    ObjectStatus Request(std::uint32_t id, const std::string& body, DWORD timeoutMs,
                         std::string* reply);
    bool Notify(std::uint32_t id, const std::string& body);
    void Disconnect(std::uint32_t id);
    void Reply(std::uint32_t client, std::uint32_t seq, const std::string& body);
    void CloseClients(bool tell = true);
    void Serve(DWORD ms);
    pid_t ClientProcess(std::uint32_t client) const;

    void AddServedFds(std::vector<pollfd>& fds) const override;
    void ServeReady(const std::vector<pollfd>& fds, std::size_t from, std::size_t to) override;

private:
    void Accept();
    void ServeClient(const LinkPtr& l);
    void DropClient(const LinkPtr& l, bool tell = true);
    bool Write(Link& l, std::uint8_t type, std::uint32_t seq, const std::string& body);
    // Waits once, at most ms, on everything served; serves what came.
    void WaitOnce(int ms);

    DesktopFiles files_;
    int listenFd_ = -1;
    int listenWait_ = 0;
    // Keyed by descriptor because poll results name descriptors. Replies look a client up by id
    // instead, by walking the map.
    std::map<int, LinkPtr> clients_;          // accepted, by descriptor
    std::map<std::uint32_t, LinkPtr> links_;  // made, by id
    // Shared by accepted and made links, so the two never have the same id within a channel while
    // the counter has not wrapped. It starts at 1 because Connect returns 0 for failure.
    std::uint32_t nextId_ = 1;
    std::uint32_t nextSeq_ = 1;
};

std::unique_ptr<Channel> g_channel;
ObjectServer* g_server = nullptr;
// Code the channel runs (a call served while it waits) may leave the desktop: the channel left
// is closed at once but kept until the channel's calls on the stack have returned.
int g_depth = 0;
// Owns channels that are closed but still have calls running on them. Destroying one earlier would
// leave those calls with a dangling this.
std::vector<std::unique_ptr<Channel>> g_retired;

// Marks a channel call on the stack. Scopes nest: if a Serve runs a ServeClient in which the
// desktop is left, the depth is 2 and the channel is parked; the inner exit makes it 1 and the
// outer 0, and only then is it destroyed. A copy would count down twice, hence the deleted copy
// operations.
class ChannelScope {
public:
    ChannelScope() { ++g_depth; }
    ~ChannelScope() {
        if (--g_depth == 0) g_retired.clear();
    }
    ChannelScope(const ChannelScope&) = delete;
    ChannelScope& operator=(const ChannelScope&) = delete;
};

// The channel of the desktop joined, made on first use; null when the process is alone.
Channel* Current() {
    const std::string dir = DesktopDirectory();
    if (dir.empty()) {
        g_channel.reset();
        return nullptr;
    }
    if (!g_channel || g_channel->Dir() != dir) {
        g_channel = std::make_unique<Channel>(dir);
        // A raw pointer is registered here, so Close must take it back before the channel is
        // destroyed.
        AddServedConnections(g_channel.get());
    }
    return g_channel.get();
}

// Opens the listening socket once; later calls return true at once. A failure leaves listenFd_ at
// -1, so that the next call may try again.
bool Channel::Listen() {
    if (listenFd_ >= 0) return true;
    const std::string path = files_.ObjectSocketPath(::getpid());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminating null must fit too. With Linux's 108-byte sun_path, a path of 107 characters
    // passes and its 108 bytes are copied; one of 108 is refused.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return false;
    ::unlink(path.c_str());  // left by a process that had this pid before
    // The mode is narrowed between bind and listen: until listen succeeds no connection is
    // accepted, so nobody can connect while the socket file still has its default permissions.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(listenFd_, 64) != 0) {
        ::unlink(path.c_str());
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    listenWait_ = AddPassiveWaitDescriptor(listenFd_, POLLIN, [this](short) { Accept(); });
    return true;
}

// Deregisters first, so that no shared poll picks this channel up while it is taken apart. It may
// run twice, from ObjectChannelDesktopLeft and then from the destructor; the reset descriptors and
// emptied maps keep the second run from closing or unlinking anything again.
void Channel::Close(bool tell) {
    RemoveServedConnections(this);
    CloseClients(tell);
    if (listenWait_) RemoveWaitDescriptor(listenWait_);
    listenWait_ = 0;
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(files_.ObjectSocketPath(::getpid()).c_str());
    }
    listenFd_ = -1;
    for (auto& [id, l] : links_) {
        if (!l->closed) ::close(l->fd);
        // A Request still on the stack holds its own reference to the link and learns from this
        // flag that its descriptor is gone.
        l->closed = true;
    }
    links_.clear();
    files_.PublishClasses({});
}

void Channel::CloseClients(bool tell) {
    // Works on a copy because DropClient erases from clients_, which would invalidate the iterator
    // of this loop.
    auto clients = clients_;
    for (auto& [fd, l] : clients) DropClient(l, tell);
}

pid_t Channel::ClientProcess(std::uint32_t client) const {
    for (const auto& [fd, l] : clients_) {
        if (l->id == client) return l->peer;
    }
    return 0;
}

// Takes every pending connection until accept4 reports none left, which needs the listening socket
// to be non-blocking. A connection from another user, or one that comes while no server is
// installed, is closed without a link.
void Channel::Accept() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ucred cred{};
        if (!PeerIsSameUser(fd) || !g_server || !PeerCredentials(fd, &cred)) {
            ::close(fd);
            continue;
        }
        auto l = std::make_shared<Link>();
        l->id = nextId_++;
        l->fd = fd;
        l->peer = cred.pid;
        clients_[fd] = l;
        // The loop's callback holds only a weak reference; a strong one would keep the link alive
        // for as long as the callback is registered.
        std::weak_ptr<Link> weak = l;
        l->waitId = AddPassiveWaitDescriptor(fd, POLLIN, [this, weak](short) {
            if (auto link = weak.lock()) ServeClient(link);
        });
    }
}

// The closed flag is set first, so a second drop of the same link, perhaps from within ClientGone,
// does nothing. The entry is erased before the descriptor is closed, since the system may give the
// same number to the next connection. The server is told last, when the channel no longer knows
// the client.
void Channel::DropClient(const LinkPtr& l, bool tell) {
    if (l->closed) return;
    l->closed = true;
    if (l->waitId) RemoveWaitDescriptor(l->waitId);
    l->waitId = 0;
    clients_.erase(l->fd);
    ::close(l->fd);
    if (tell && g_server) g_server->ClientGone(l->id);
}

void Channel::ServeClient(const LinkPtr& l) {
    ChannelScope scope;
    if (l->closed) return;
    const bool open = ReadSome(*l);  // the frames that came before the end still count
    std::uint8_t type;
    std::uint32_t seq;
    std::string body;
    // Closed is checked before each frame, since the server's Request may lead to this link being
    // dropped; the remaining frames are then left alone.
    while (!l->closed && TakeFrame(*l, &type, &seq, &body)) {
        if (type != kRequest || !g_server) {
            l->broken = true;  // not a client of this layer, or nothing serves here now
            break;
        }
        g_server->Request(l->id, seq, body);
    }
    if (!open || l->broken) DropClient(l);
}

void Channel::AddServedFds(std::vector<pollfd>& fds) const {
    if (listenFd_ >= 0) fds.push_back(pollfd{listenFd_, POLLIN, 0});
    for (const auto& [fd, l] : clients_) fds.push_back(pollfd{fd, POLLIN, 0});
}

// Handles this channel's part of a shared poll, the entries from from up to but not including to.
// The list is a snapshot: serving one entry can drop a client listed later, so each descriptor is
// looked up afresh and skipped when it is gone.
void Channel::ServeReady(const std::vector<pollfd>& fds, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (!fds[i].revents) continue;
        if (fds[i].fd == listenFd_) {
            Accept();
            continue;
        }
        auto it = clients_.find(fds[i].fd);
        if (it == clients_.end()) continue;
        LinkPtr l = it->second;  // held: serving may drop it
        ServeClient(l);
    }
}

// The reads in ServeAllReady only queue work; the two Run calls then carry it out. They run even
// when poll times out, for work queued before the wait.
void Channel::WaitOnce(int ms) {
    std::vector<pollfd> fds;
    auto spans = AddAllServedFds(fds);
    if (::poll(fds.data(), fds.size(), ms) > 0) ServeAllReady(fds, spans);
    RunIncomingSends();
    RunQueuedCalls();
}

// Sends one whole frame, serving other connections while the peer's buffer is full. After a false
// part of the frame may have gone out, and anything sent next would be read as its remainder, so
// callers must close the link, as Request, Notify and Reply do.
bool Channel::Write(Link& l, std::uint8_t type, std::uint32_t seq, const std::string& body) {
    if (l.closed || l.broken) return false;
    Writer w;
    w.U32(static_cast<std::uint32_t>(body.size() + 5));
    w.U8(type);
    w.U32(seq);
    w.Bytes(body.data(), body.size());
    const std::string& data = w.Out();
    std::size_t done = 0;
    // One deadline covers the whole frame; progress does not extend it, so a peer that reads a
    // trickle cannot hold the sender for ever.
    const auto deadline =
        Steady::now() + std::chrono::milliseconds(ScaleRemoteTimeout(kWriteTimeoutMs));
    while (done < data.size()) {
        ssize_t n =
            ::send(l.fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = RemainingMs(deadline);
            if (left == 0) return false;
            // While the peer has no room, what arrives here is read and queued, not run.
            std::vector<pollfd> fds{pollfd{l.fd, POLLOUT, 0}};
            auto spans = AddAllServedFds(fds);
            if (::poll(fds.data(), fds.size(), left) > 0) ServeAllReady(fds, spans);
            continue;
        }
        return false;
    }
    return true;
}

// The socket is non-blocking, so a server whose backlog is full gives 0 at once and does not stall
// the caller.
std::uint32_t Channel::Connect(pid_t pid) {
    const std::string path = files_.ObjectSocketPath(pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return 0;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    ucred cred{};
    socklen_t len = sizeof cred;
    // The peer's pid must be the one asked for: the path only names a pid, and the credentials
    // show which process is really listening there.
    if (r != 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred || !CredentialsAllowed(cred.uid) || cred.pid != pid) {
        ::close(fd);
        return 0;
    }
    auto l = std::make_shared<Link>();
    l->id = nextId_++;
    l->fd = fd;
    links_[l->id] = l;
    return l->id;
}

// Also reads whatever has arrived, since that is how the end of the connection is noticed. Bytes
// read stay in the link for Request to take. A broken link is removed here, so its id is unknown
// from then on.
bool Channel::Connected(std::uint32_t id) {
    auto it = links_.find(id);
    if (it == links_.end()) return false;
    Link& l = *it->second;
    if (!l.broken && !ReadSome(l)) l.broken = true;  // the server went
    if (l.broken) {
        Disconnect(id);
        return false;
    }
    return true;
}

// Sends the request, then alternates between taking frames, checking for its own reply and
// waiting. Calls served in the wait may make requests on the same link. Say 5 waits and a served
// call sends 6: if reply 5 arrives first, the inner loop stores it in replies, goes on until 6
// comes, and the outer loop finds 5 on its next pass.
ObjectStatus Channel::Request(std::uint32_t id, const std::string& body, DWORD timeoutMs,
                              std::string* reply) {
    ChannelScope scope;
    if (!Connected(id)) return ObjectStatus::Disconnected;
    // Held for the whole call, because code served below may call Disconnect and erase the map's
    // own reference.
    LinkPtr l = links_[id];
    std::uint32_t seq = nextSeq_++;
    // Zero is skipped when the counter wraps, because a request numbered 0 asks for no reply.
    if (nextSeq_ == 0) nextSeq_ = 1;
    if (!Write(*l, kRequest, seq, body)) {
        Disconnect(id);
        return ObjectStatus::Disconnected;
    }
    OwedReplyScope owed;
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    l->awaiting.insert(seq);
    for (;;) {
        std::uint8_t type;
        std::uint32_t s;
        std::string frame;
        while (TakeFrame(*l, &type, &s, &frame)) {
            if (type == kReply && l->awaiting.count(s)) l->replies[s] = std::move(frame);
        }
        // Looked up before the closed check, so a reply that a nested call stored is still
        // delivered if the link was closed afterwards.
        auto it = l->replies.find(seq);
        if (it != l->replies.end()) {
            *reply = std::move(it->second);
            l->replies.erase(it);
            l->awaiting.erase(seq);
            return ObjectStatus::Replied;
        }
        // Must come before the poll below: served code may have closed the descriptor in the last
        // pass, and its number could by now belong to something else.
        if (l->closed || l->broken) {
            l->awaiting.erase(seq);
            Disconnect(id);
            return ObjectStatus::Disconnected;
        }
        // A time-out of 0 becomes -1, which makes poll wait without limit.
        const int left = timeoutMs ? RemainingMs(deadline) : -1;
        if (left == 0) {
            l->awaiting.erase(seq);  // a late reply is dropped
            return ObjectStatus::TimedOut;
        }
        // The link takes index 0 and the served connections follow it. Made links are not among
        // those, so this call has to add its own.
        std::vector<pollfd> fds{pollfd{l->fd, POLLIN, 0}};
        auto spans = AddAllServedFds(fds);
        if (::poll(fds.data(), fds.size(), left) > 0) {
            if (fds[0].revents && !ReadSome(*l)) l->broken = true;  // its frames still count
            ServeAllReady(fds, spans);
        }
        RunIncomingSends();
        RunQueuedCalls();
    }
}

bool Channel::Notify(std::uint32_t id, const std::string& body) {
    if (!Connected(id)) return false;
    if (!Write(*links_[id], kRequest, 0, body)) {
        Disconnect(id);
        return false;
    }
    return true;
}

// Unknown ids are ignored, so disconnecting twice is harmless. The flag is set as well as the map
// entry erased, for the sake of a Request that still holds the link.
void Channel::Disconnect(std::uint32_t id) {
    auto it = links_.find(id);
    if (it == links_.end()) return;
    if (!it->second->closed) ::close(it->second->fd);
    it->second->closed = true;
    links_.erase(it);
}

void Channel::Reply(std::uint32_t client, std::uint32_t seq, const std::string& body) {
    for (auto& [fd, l] : clients_) {
        if (l->id != client) continue;
        // Write may serve other connections while it waits, and that can drop this client and
        // erase the entry l refers to. The copy keeps the link alive, and the return that follows
        // avoids going on with an invalid iterator.
        LinkPtr held = l;
        if (!Write(*held, kReply, seq, body)) DropClient(held);
        return;
    }
}

// Makes at least one pass even for 0 ms, when poll only looks and does not wait.
void Channel::Serve(DWORD ms) {
    ChannelScope scope;
    const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
    do {
        WaitOnce(RemainingMs(deadline));
    } while (RemainingMs(deadline) > 0);
}

}  // namespace

bool PublishClasses(const std::vector<std::string>& classes) {
    Channel* c = Current();
    if (!c) return false;
    // Listens before publishing, so that a process which finds a class in the table finds a socket
    // to connect to. Withdrawing all classes needs no socket.
    if (!classes.empty() && !c->Listen()) return false;
    c->Files().PublishClasses(classes);
    return true;
}

DWORD ClassServer(const std::string& cls) {
    Channel* c = Current();
    return c ? static_cast<DWORD>(c->Files().ClassServer(cls)) : 0;
}

bool ClaimClassStart(const std::string& cls) {
    Channel* c = Current();
    return c && c->Files().ClaimClassStart(cls);
}

void ReleaseClassStart(const std::string& cls) {
    if (Channel* c = Current()) c->Files().ReleaseClassStart(cls);
}

// On removal the clients are closed while g_server is still set, so the old server hears
// ClientGone for each. On no desktop, installing succeeds without listening; PublishClasses opens
// the socket later, when there are classes to publish.
bool SetObjectServer(ObjectServer* server) {
    if (!server) {
        // The clients' connections end with the server: their objects are no longer served.
        if (g_channel) g_channel->CloseClients();
        g_server = nullptr;
        return true;
    }
    g_server = server;
    Channel* c = Current();
    return !c || c->Listen();
}

// Uses the existing channel and not Current(), as the other calls that take an id do: ids belong
// to the channel that gave them out, and a newly made one would not know them.
void ReplyToObjectClient(std::uint32_t client, std::uint32_t seq, const std::string& body) {
    if (g_channel) g_channel->Reply(client, seq, body);
}

DWORD ObjectClientProcess(std::uint32_t client) {
    return g_channel ? static_cast<DWORD>(g_channel->ClientProcess(client)) : 0;
}

std::uint32_t ObjectConnect(DWORD process) {
    Channel* c = Current();
    if (!c || process == 0 || process == static_cast<DWORD>(::getpid())) return 0;
    return c->Connect(static_cast<pid_t>(process));
}

bool ObjectConnected(std::uint32_t connection) {
    return g_channel && g_channel->Connected(connection);
}

ObjectStatus ObjectRequest(std::uint32_t connection, const std::string& body, DWORD timeoutMs,
                           std::string* reply) {
    if (!g_channel) return ObjectStatus::Disconnected;
    return g_channel->Request(connection, body, timeoutMs, reply);
}

bool ObjectNotify(std::uint32_t connection, const std::string& body) {
    return g_channel && g_channel->Notify(connection, body);
}

void ObjectDisconnect(std::uint32_t connection) {
    if (g_channel) g_channel->Disconnect(connection);
}

// On no desktop there is nobody to wait for, so what is already queued runs once and the call
// returns without using up ms.
void ServeFor(DWORD ms) {
    if (Channel* c = Current()) {
        c->Serve(ms);
        return;
    }
    RunIncomingSends();
    RunQueuedCalls();
}

}  // namespace bus

namespace bus_internal {

// Closes before it decides on destruction, so clients are reported gone at once and pending
// requests end as Disconnected. With channel calls on the stack the object moves to g_retired, and
// the outermost ChannelScope frees it.
void ObjectChannelDesktopLeft() {
    if (!bus::g_channel) return;
    bus::g_channel->Close(true);
    if (bus::g_depth > 0)
        bus::g_retired.push_back(std::move(bus::g_channel));
    else
        bus::g_channel.reset();
}

}  // namespace bus_internal
