// Joining and leaving a desktop, the connections between its processes (made, accepted, served),
// and the delivery of messages to windows of other processes (see bus.h for the model). The
// frames travel through connection.h, their payloads are marshalled by payload.h.
#include "platform/bus/bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/bus/bus_internal.h"
#include "platform/bus/connection.h"
#include "platform/bus/payload.h"
#include "platform/kernel/memory.h"
#include "platform/user/remote_windows.h"
#include "platform/user/window.h"

namespace bus {

namespace {

using namespace bus_internal;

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
    LONG WindowCall(WORD handle, RemoteWindowCall call, LONG arg) override;
    SubclassDelivery SendToSubclass(DWORD process, WORD handle, UINT msg, WPARAM wParam,
                                    LPARAM lParam, LRESULT* result) override;
    LRESULT CallOwnProc(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void LocalWindowsChanged() override { files_.PublishWindows(LocalTopLevelWindows()); }

private:
    // How a request made on a connection fared.
    enum class Transfer {
        Unsent,    // the peer could not be reached, or the request not written
        Answered,  // the reply came
        NoReply,   // written, but the peer went (or timed out) before its reply
    };
    // Sends one message as a frame of type (send, subclass send or own-procedure send) to pid and
    // waits for the reply: its result, the bytes that came back copied, its flags in *flags.
    Transfer Transact(pid_t pid, FrameType type, Wire& wire, LRESULT* result, std::uint8_t* flags);
    std::uint32_t NextSeq();
    pid_t OwnerOf(WORD handle);
    ConnectionPtr Outgoing(pid_t pid);
    void DropOutgoing(pid_t pid);
    void Accept();
    void CloseServed(const ConnectionPtr& c);
    void ServeReadable(const ConnectionPtr& c);
    void HandleRequest(const ConnectionPtr& c, const std::string& body);
    // Runs a send, subclass send or own-procedure send that arrived, and replies.
    void RunSend(const ConnectionPtr& c, std::uint32_t seq, FrameType type, const Wire& wire);
    void RunWindowCall(const ConnectionPtr& c, std::uint32_t seq, WORD handle,
                       RemoteWindowCall call, LONG arg);
    void Reply(const ConnectionPtr& c, std::uint32_t seq, LRESULT result, std::uint8_t flags,
               const std::string* bytes);
    // The reply to a request made on c: true with its result (and flags), with the bytes that
    // came back copied into out; false (and the connection dropped) when none came.
    bool AwaitReply(const ConnectionPtr& c, std::uint32_t seq, const Outbound& out, LRESULT* result,
                    std::uint8_t* flags = nullptr);
    // Whether pid is a process of the desktop that takes connections.
    bool Reachable(pid_t pid) { return pid > 0 && Outgoing(pid) != nullptr; }
    // Serves what arrives while this process waits: new connections and the accepted ones.
    void AddServedFds(std::vector<pollfd>& fds) const override;
    void ServeReady(const std::vector<pollfd>& fds, std::size_t from, std::size_t to) override;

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
    Payloads payloads_;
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
    if (it != outgoing_.end() && !it->second->closed) {
        // A peer that went since leaves a hung-up connection: a fresh one tells whether it lives.
        pollfd p{it->second->fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return it->second;
        it->second->closed = true;
        ::close(it->second->fd);
    }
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

void Desktop::ServeReadable(const ConnectionPtr& c) {
    if (c->closed) return;
    bool open = ReadSome(*c);  // the frames that came before the end still count
    std::string body;
    while (!c->closed && !c->broken && TakeFrame(*c, &body)) HandleRequest(c, body);
    if (!open || c->broken) CloseServed(c);
}

void Desktop::HandleRequest(const ConnectionPtr& c, const std::string& body) {
    Reader r(body);
    const auto type = static_cast<FrameType>(r.U8());
    if (type == kQuery) {
        std::uint32_t seq = r.U32();
        WORD hwnd = r.U16();
        if (r.Failed()) {
            c->broken = true;
            return;
        }
        Reply(c, seq, IsLocalWindow(HwndFromWord(hwnd)) ? 1 : 0, 0, nullptr);
        return;
    }
    const pid_t self = ::getpid();
    if (type == kWindowCall) {
        std::uint32_t seq = r.U32();
        WORD hwnd = r.U16();
        auto call = static_cast<RemoteWindowCall>(r.U8());
        auto arg = static_cast<LONG>(r.U32());
        if (r.Failed()) {
            c->broken = true;
            return;
        }
        QueueIncomingSend([c, seq, hwnd, call, arg, self] {
            if (g_desktop && ::getpid() == self) g_desktop->RunWindowCall(c, seq, hwnd, call, arg);
        });
        return;
    }
    const bool sent = type == kSend || type == kSubclassSend || type == kOwnProcSend;
    std::uint32_t seq = sent ? r.U32() : 0;
    Wire wire;
    if (!ReadWire(r, &wire) || (!sent && type != kPost)) {
        c->broken = true;  // not a peer of this layer
        return;
    }
    if (sent) {
        QueueIncomingSend([c, seq, type, wire, self] {
            // The desktop may have been left (or this is a forked copy) by the time it runs.
            if (g_desktop && ::getpid() == self) g_desktop->RunSend(c, seq, type, wire);
        });
        return;
    }
    if (!IsLocalWindow(HwndFromWord(wire.hwnd))) return;  // gone since it was posted
    if (wire.kind == PayloadKind::Text || wire.kind == PayloadKind::InOutBuffer ||
        wire.kind == PayloadKind::WParamBlockInOut)
        return;  // send only
    Inbound in;
    if (payloads_.Unmarshal(c->peer, wire, in))
        PostMessage(HwndFromWord(wire.hwnd), wire.msg, wire.wParam, wire.lParam);
}

// A send reaches the window as any message does (a subclass of it included); an own-procedure
// send its own procedure only; a subclass send this process's procedure for another process's
// window, or nothing when this process does not subclass it.
void Desktop::RunSend(const ConnectionPtr& c, std::uint32_t seq, FrameType type,
                      const Wire& message) {
    CallScope scope;
    Wire wire = message;
    LRESULT result = 0;
    std::uint8_t flags = 0;
    Inbound in;
    const HWND hwnd = HwndFromWord(wire.hwnd);
    if (type == kSubclassSend) {
        if (!payloads_.Unmarshal(c->peer, wire, in) ||
            !RunRemoteSubclass(wire.hwnd, wire.msg, wire.wParam, wire.lParam, &result))
            flags |= kReplyNotSubclassed;
    } else if (IsLocalWindow(hwnd) && payloads_.Unmarshal(c->peer, wire, in)) {
        result = type == kOwnProcSend ? CallOwnWindowProc(hwnd, wire.msg, wire.wParam, wire.lParam)
                                      : SendMessage(hwnd, wire.msg, wire.wParam, wire.lParam);
    }
    Payloads::FinishCall(in);
    if (in.hasBuffer) flags |= kReplyHasBytes;
    Reply(c, seq, result, flags, in.hasBuffer ? &in.buffer : nullptr);
}

// A subclass by another process that still lives is not taken over.
void Desktop::RunWindowCall(const ConnectionPtr& c, std::uint32_t seq, WORD handle,
                            RemoteWindowCall call, LONG arg) {
    CallScope scope;
    const HWND hwnd = HwndFromWord(handle);
    const auto from = static_cast<DWORD>(c->peer);
    LRESULT result = 0;
    if (IsLocalWindow(hwnd)) {
        switch (call) {
            case RemoteWindowCall::Subclass: {
                const DWORD current = GetWindowSubclasser(hwnd);
                if (current == 0 || current == from || !Reachable(static_cast<pid_t>(current)))
                    result = SetWindowSubclasser(hwnd, from);
                break;
            }
            case RemoteWindowCall::Unsubclass:
                if (GetWindowSubclasser(hwnd) == from) result = SetWindowSubclasser(hwnd, 0);
                break;
            case RemoteWindowCall::Show:
                result = ShowWindow(hwnd, static_cast<int>(arg));
                break;
            case RemoteWindowCall::IsZoomed:
                result = IsZoomed(hwnd);
                break;
            case RemoteWindowCall::SetActive:
                result = WordFromHwnd(SetActiveWindow(hwnd));
                break;
            case RemoteWindowCall::Enable:
                result = EnableWindow(hwnd, arg != 0);
                break;
        }
    }
    Reply(c, seq, result, 0, nullptr);
}

void Desktop::Reply(const ConnectionPtr& c, std::uint32_t seq, LRESULT result, std::uint8_t flags,
                    const std::string* bytes) {
    Writer w;
    w.U8(kReply);
    w.U32(seq);
    w.U32(static_cast<std::uint32_t>(result));
    w.U8(flags);
    if (bytes) w.Str(*bytes);
    if (!c->closed && !WriteFrame(*c, w.Out())) CloseServed(c);
}

bool Desktop::AwaitReply(const ConnectionPtr& c, std::uint32_t seq, const Outbound& out,
                         LRESULT* result, std::uint8_t* flags) {
    CallScope scope;
    OwedReplyScope owed;
    std::string body;
    if (!AwaitReplyFrame(*c, seq, &body)) {
        DropOutgoing(c->peer);
        *result = 0;
        return false;
    }
    Reader r(body);
    r.U8();
    r.U32();
    *result = static_cast<LRESULT>(r.U32());
    const std::uint8_t got = r.U8();
    if (flags) *flags = got;
    if (got & kReplyHasBytes) {
        std::string back = r.Str();
        if (!r.Failed()) Payloads::CopyBack(back, out);
    }
    return true;
}

std::uint32_t Desktop::NextSeq() {
    std::uint32_t seq = nextSeq_++;
    if (nextSeq_ == 0) nextSeq_ = 1;
    return seq;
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
    std::uint32_t seq = NextSeq();
    Writer w;
    w.U8(kQuery);
    w.U32(seq);
    w.U16(handle);
    if (!WriteFrame(*c, w.Out())) {
        DropOutgoing(pid);
        return 0;
    }
    LRESULT known = 0;
    return AwaitReply(c, seq, Outbound{}, &known) && known ? static_cast<DWORD>(pid) : 0;
}

Desktop::Transfer Desktop::Transact(pid_t pid, FrameType type, Wire& wire, LRESULT* result,
                                    std::uint8_t* flags) {
    *result = 0;
    ConnectionPtr c = pid ? Outgoing(pid) : nullptr;
    if (!c) return Transfer::Unsent;
    Outbound out;
    if (!payloads_.Marshal(pid, false, wire, out)) return Transfer::Unsent;
    std::uint32_t seq = NextSeq();
    Writer w;
    w.U8(type);
    w.U32(seq);
    WriteWire(w, wire);
    if (!WriteFrame(*c, w.Out())) {
        DropOutgoing(pid);
        return Transfer::Unsent;
    }
    return AwaitReply(c, seq, out, result, flags) ? Transfer::Answered : Transfer::NoReply;
}

LRESULT Desktop::Send(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wire wire{handle, msg, wParam, lParam, GetMessagePayload(msg).kind, {}};
    LRESULT result = 0;
    Transact(OwnerOf(handle), kSend, wire, &result, nullptr);
    return result;
}

LRESULT Desktop::CallOwnProc(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wire wire{handle, msg, wParam, lParam, GetMessagePayload(msg).kind, {}};
    LRESULT result = 0;
    Transact(OwnerOf(handle), kOwnProcSend, wire, &result, nullptr);
    return result;
}

SubclassDelivery Desktop::SendToSubclass(DWORD process, WORD handle, UINT msg, WPARAM wParam,
                                         LPARAM lParam, LRESULT* result) {
    const auto pid = static_cast<pid_t>(process);
    if (pid == ::getpid()) return SubclassDelivery::Refused;
    Wire wire{handle, msg, wParam, lParam, GetMessagePayload(msg).kind, {}};
    std::uint8_t flags = 0;
    switch (Transact(pid, kSubclassSend, wire, result, &flags)) {
        case Transfer::Unsent:
            return SubclassDelivery::Refused;
        case Transfer::NoReply:
            return SubclassDelivery::Lost;
        case Transfer::Answered:
            break;
    }
    return (flags & kReplyNotSubclassed) ? SubclassDelivery::Refused : SubclassDelivery::Delivered;
}

LONG Desktop::WindowCall(WORD handle, RemoteWindowCall call, LONG arg) {
    pid_t pid = OwnerOf(handle);
    ConnectionPtr c = pid ? Outgoing(pid) : nullptr;
    if (!c) return 0;
    std::uint32_t seq = NextSeq();
    Writer w;
    w.U8(kWindowCall);
    w.U32(seq);
    w.U16(handle);
    w.U8(static_cast<std::uint8_t>(call));
    w.U32(static_cast<std::uint32_t>(arg));
    if (!WriteFrame(*c, w.Out())) {
        DropOutgoing(pid);
        return 0;
    }
    LRESULT result = 0;
    AwaitReply(c, seq, Outbound{}, &result);
    return static_cast<LONG>(result);
}

BOOL Desktop::Post(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    pid_t pid = OwnerOf(handle);
    if (!pid) return FALSE;
    ConnectionPtr c = Outgoing(pid);
    if (!c) return FALSE;
    Wire wire{handle, msg, wParam, lParam, GetMessagePayload(msg).kind, {}};
    Outbound out;
    if (!payloads_.Marshal(pid, true, wire, out)) return FALSE;
    Writer w;
    w.U8(kPost);
    WriteWire(w, wire);
    if (!WriteFrame(*c, w.Out())) {
        DropOutgoing(pid);
        return FALSE;
    }
    return TRUE;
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
