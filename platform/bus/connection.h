// Connection framing of the desktop bus's window messages: a stream connection between two
// processes carries length-prefixed frames (send, post, reply, query). Reading takes what has
// arrived and splits off whole frames; writing and awaiting a reply keep serving what arrives for
// this process meanwhile (every set of served connections, bus_internal.h), so that two processes
// writing to or waiting on each other cannot block each other. Part of platform/bus; never
// included outside it.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace bus_internal {

// A query asks whether a window exists; it is answered at once, even by a process that is
// itself waiting for a reply, as it runs no window procedure. A subclass send carries a message
// of the sender's window to the process that subclassed it; an own-procedure send runs a window's
// own procedure past its subclass; a window call asks the window's process for one of the
// RemoteWindowCall operations. Each of these is answered by a reply, whose flags byte says
// whether bytes come back and whether a subclass send found no subclass.
enum FrameType : std::uint8_t {
    kSend = 1,
    kPost = 2,
    kReply = 3,
    kQuery = 4,
    kSubclassSend = 5,
    kOwnProcSend = 6,
    kWindowCall = 7,
};
enum ReplyFlags : std::uint8_t { kReplyHasBytes = 1, kReplyNotSubclassed = 2 };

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

// Whether the peer's credentials can be had, into *cred.
bool PeerCredentials(int fd, ucred* cred);
// Reads what has arrived into c.in; false when the peer closed or the connection broke.
bool ReadSome(Connection& c);
// Takes one whole frame's body off c.in; false when none is whole yet (or, for a frame longer
// than any peer sends, the connection is marked broken).
bool TakeFrame(Connection& c, std::string* body);
// Writes a whole frame within the write time-out; false when it could not.
bool WriteFrame(Connection& c, const std::string& body);
// Waits for the reply to the send (or query) seq made on c, running the sends that arrive for
// this process and the calls queued for it meanwhile: true with the reply's body; false when the
// connection closed or broke or the reply time-out passed (then the connection must go: a late
// reply is no later send's).
bool AwaitReplyFrame(Connection& c, std::uint32_t seq, std::string* body);

}  // namespace bus_internal
