// The parts of the desktop bus shared by its files: the byte encoding of frames and table files,
// the desktop directory with its locked tables (desktop_files.cpp), and the connections a process
// serves while it waits (the desktop's and the object channel's). Never included outside
// platform/bus.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/byte_fields.h"
#include "platform/core/wintypes.h"
#include "platform/kernel/atoms.h"
#include "platform/user/handle_blocks.h"
#include "platform/user/remote_windows.h"

namespace bus_internal {

// The byte encoding of frames and table files.
using bytefields::Reader;
using bytefields::Writer;

// Checks (and creates, mode 0700) the directory chain of a desktop; false when a level is not
// a real directory owned by this user with mode 0700.
bool PrepareDesktopDirectory(const std::string& dir);
// Whether path is a directory (not a symbolic link) owned by this user with mode exactly 0700.
bool PrivateDirectory(const std::string& path);

// The desktop directory's files.
class DesktopFiles {
public:
    explicit DesktopFiles(std::string dir) : dir_(std::move(dir)) {}
    const std::string& Dir() const { return dir_; }
    std::string SocketPath(pid_t pid) const;

    // Holds the desktop's lock (flock on <dir>/lock) for its lifetime; nests within a process.
    class Lock {
    public:
        explicit Lock(const DesktopFiles& files);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

    // Whether a process of the desktop is alive (this process always is; one that ended and was
    // not yet collected by its parent is not).
    static bool Alive(pid_t pid);
    // Removes every entry of a process that is gone: its windows, blocks and socket. A process
    // whose socket refuses is gone even when its pid lives (the pid was reused): force.
    void CleanProcess(pid_t pid, bool force = false);

    // Handle blocks: claims block n for this process (false when another live process holds it);
    // the owner of a block (0 when free); gives back the blocks this process holds.
    bool ClaimBlock(unsigned n);
    pid_t BlockOwner(unsigned n);
    void ReleaseBlock(unsigned n);
    void ReleaseOwnBlocks();

    // The window table: this process's entry, and the entries of the other live processes.
    void PublishWindows(const std::vector<DesktopWindowInfo>& windows);
    void RemoveOwnWindows();
    std::vector<DesktopWindowInfo> OtherWindows();
    std::vector<DesktopWindowInfo> WindowsOf(pid_t pid);

    // The atom table, read and written whole under the lock.
    struct AtomEntry {
        ATOM atom;
        std::uint32_t count;
        std::string name;
    };
    std::vector<AtomEntry> LoadAtoms();
    void SaveAtoms(const std::vector<AtomEntry>& atoms);

    // The running-factory table (classes/<pid>) and the claims on class starts (starting/<class>).
    // A class name is a file name: no '/', not starting with '.'.
    static bool ValidClassName(const std::string& cls);
    void PublishClasses(const std::vector<std::string>& classes);
    pid_t ClassServer(const std::string& cls);
    bool ClaimClassStart(const std::string& cls);
    void ReleaseClassStart(const std::string& cls);
    // The listening socket of a process's object channel.
    std::string ObjectSocketPath(pid_t pid) const;

private:
    std::string dir_;
};

// The handle blocks of the desktop, as the window layer's source of blocks.
class DesktopBlockSource : public HandleBlockSource {
public:
    explicit DesktopBlockSource(DesktopFiles* files) : files_(files) {}
    WORD AcquireBlock() override;
    void ReleaseBlock(WORD first) override;

private:
    DesktopFiles* files_;
};

// The desktop's global atom table.
class DesktopAtomTable : public AtomTable {
public:
    explicit DesktopAtomTable(DesktopFiles* files) : files_(files) {}
    ATOM Add(const std::string& name) override;
    ATOM Find(const std::string& name) override;
    bool Name(ATOM atom, std::string* name) override;
    bool Delete(ATOM atom) override;
    unsigned References() override;

private:
    DesktopFiles* files_;
};

// Connections a process serves while it waits for a reply or for room to write: each set adds
// its descriptors to a poll and serves those that became ready.
class ServedConnections {
public:
    virtual ~ServedConnections() = default;
    virtual void AddServedFds(std::vector<pollfd>& fds) const = 0;
    virtual void ServeReady(const std::vector<pollfd>& fds, std::size_t from, std::size_t to) = 0;
};
void AddServedConnections(ServedConnections* set);
void RemoveServedConnections(ServedConnections* set);
// Appends the descriptors of every set; ServeAllReady then serves those that are ready. The
// spans say which descriptors belong to which set.
struct ServedSpan {
    ServedConnections* set;
    std::size_t from, to;
};
std::vector<ServedSpan> AddAllServedFds(std::vector<pollfd>& fds);
void ServeAllReady(const std::vector<pollfd>& fds, const std::vector<ServedSpan>& spans);

// The process left the desktop: the object channel closes its connections.
void ObjectChannelDesktopLeft();

}  // namespace bus_internal
