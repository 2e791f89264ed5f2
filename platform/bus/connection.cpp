// The desktop bus's frames over non-blocking Unix stream sockets: reading, splitting off frames,
// writing with a time-out, and awaiting a reply with the remote time-out of the window layer's
// clock scale.
#include "platform/bus/connection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/bus/bus_internal.h"
#include "platform/kernel/clock.h"
#include "platform/user/remote_windows.h"
#include "platform/user/window.h"

namespace bus_internal {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a send waits for its reply, and a write for room, before giving the peer up.
constexpr DWORD kReplyTimeoutMs = 60000;
constexpr DWORD kWriteTimeoutMs = 10000;
constexpr std::uint32_t kMaxFrame = 64u << 20;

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

}  // namespace

bool PeerCredentials(int fd, ucred* cred) {
    socklen_t len = sizeof *cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && len == sizeof *cred;
}

bool ReadSome(Connection& c) {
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

bool TakeFrame(Connection& c, std::string* body) {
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

// While the peer has no room, what arrives for this process is read (and queued, not run).
bool WriteFrame(Connection& c, const std::string& body) {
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

bool AwaitReplyFrame(Connection& c, std::uint32_t seq, std::string* body) {
    auto deadline =
        SteadyClock::now() + std::chrono::milliseconds(ScaleRemoteTimeout(kReplyTimeoutMs));
    c.awaiting.insert(seq);
    for (;;) {
        std::string frame;
        while (TakeFrame(c, &frame)) {
            Reader r(frame);
            if (r.U8() != kReply) continue;
            std::uint32_t s = r.U32();
            if (c.awaiting.count(s)) c.replies[s] = frame;
        }
        auto it = c.replies.find(seq);
        if (it != c.replies.end()) {
            *body = std::move(it->second);
            c.replies.erase(it);
            c.awaiting.erase(seq);
            return true;
        }
        int left = RemainingMs(deadline);
        if (c.closed || c.broken || left == 0) {
            c.awaiting.erase(seq);
            return false;
        }
        std::vector<pollfd> fds{pollfd{c.fd, POLLIN, 0}};
        auto spans = AddAllServedFds(fds);
        int n = ::poll(fds.data(), fds.size(), left);
        if (n < 0 && errno != EINTR) {
            c.broken = true;
            continue;
        }
        if (n <= 0) continue;
        if (fds[0].revents && !ReadSome(c)) c.broken = true;  // its frames read so far still count
        ServeAllReady(fds, spans);
        RunIncomingSends();
        RunQueuedCalls();
    }
}

}  // namespace bus_internal
