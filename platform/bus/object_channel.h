// Automation's share of the desktop bus: the desktop's table of running class factories, the
// claims that keep two processes from starting the same server at once, and request frames
// between processes that a higher layer fills and reads (the bus knows nothing of what they
// carry). Requests travel over connections of their own, apart from window messages, so that a
// client's objects live exactly as long as its object connection: when a client's connection
// closes (it ended or left the desktop) the server is told, and when a server goes every request
// on the connection to it answers Disconnected at once. Every connection is checked with the
// peer's credentials, as all of the bus's are.
//
// Files of the desktop directory (changed under its lock, cleaned out with a process that is
// gone): classes/<pid>, one class per line, the classes that process serves; starting/<class>,
// the pid of the process starting that class's server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

namespace bus {

// This process's classes replace what it published before; false when it is on no desktop.
bool PublishClasses(const std::vector<std::string>& classes);
// The live process, other than this one, that serves the class; 0 when none.
DWORD ClassServer(const std::string& cls);
// Claims the start of the class's server for this process: false while another live process
// holds the claim. ReleaseClassStart gives it back.
bool ClaimClassStart(const std::string& cls);
void ReleaseClassStart(const std::string& cls);

// The server side, installed by automation. A request arrives from a client connection (an id
// the bus gives it) with a sequence number; 0 means that no reply is wanted. Request is called
// while the bus reads the connection (inside the loop's wait or a reply wait): it must queue the
// work, not run it.
class ObjectServer {
public:
    virtual ~ObjectServer() = default;
    virtual void Request(std::uint32_t client, std::uint32_t seq, const std::string& body) = 0;
    // The client's connection closed: it holds nothing any more.
    virtual void ClientGone(std::uint32_t client) = 0;
};
// Installs the server (null for none: the clients' connections end); false when the process is
// on a desktop and cannot listen for clients.
bool SetObjectServer(ObjectServer* server);
// Answers a request; nothing happens when the client has gone.
void ReplyToObjectClient(std::uint32_t client, std::uint32_t seq, const std::string& body);
// The host process of a client connection, from the credentials it connected with; 0 once it
// has gone.
DWORD ObjectClientProcess(std::uint32_t client);

// The client side. A connection to the process's object server; 0 when it cannot be reached.
std::uint32_t ObjectConnect(DWORD process);
bool ObjectConnected(std::uint32_t connection);
enum class ObjectStatus { Replied, Disconnected, TimedOut };
// Sends a request and waits for its reply, at most timeoutMs of real time (0: no limit), serving
// meanwhile what other processes send or ask of this one. A time-out leaves the connection open
// (a late reply is dropped).
ObjectStatus ObjectRequest(std::uint32_t connection, const std::string& body, DWORD timeoutMs,
                           std::string* reply);
// Sends a request that wants no reply; false when the connection is gone.
bool ObjectNotify(std::uint32_t connection, const std::string& body);
// Closes the connection: the server releases what it held for this process.
void ObjectDisconnect(std::uint32_t connection);

// Waits up to ms of real time while serving what other processes send or ask (for a process that
// waits on another, such as a server being started).
void ServeFor(DWORD ms);

}  // namespace bus
