// The parts of the desktop bus shared by its files: the byte encoding of frames and table files,
// and the desktop directory with its locked tables (desktop_files.cpp). Never included outside
// platform/bus.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/kernel/atoms.h"
#include "platform/user/handle_blocks.h"
#include "platform/user/remote_windows.h"

namespace bus_internal {

// Little-endian fields appended to a byte string.
class Writer {
public:
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Bytes(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
    void Str(const std::string& s) {
        U32(static_cast<std::uint32_t>(s.size()));
        out_ += s;
    }
    std::string& Out() { return out_; }

private:
    std::string out_;
};

// Reads what a Writer wrote; a read past the end sets Failed() and gives zeros.
class Reader {
public:
    Reader(const char* p, std::size_t n) : p_(p), n_(n) {}
    explicit Reader(const std::string& s) : Reader(s.data(), s.size()) {}
    std::uint8_t U8() { return Need(1) ? static_cast<std::uint8_t>(p_[pos_++]) : 0; }
    std::uint16_t U16() {
        std::uint16_t lo = U8();
        return static_cast<std::uint16_t>(lo | (U8() << 8));
    }
    std::uint32_t U32() {
        std::uint32_t lo = U16();
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    bool Bytes(void* dest, std::size_t n) {
        if (!Need(n)) return false;
        std::memcpy(dest, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    std::string Str() {
        std::uint32_t n = U32();
        if (!Need(n)) return {};
        std::string s(p_ + pos_, n);
        pos_ += n;
        return s;
    }
    bool Failed() const { return failed_; }
    bool AtEnd() const { return pos_ == n_; }

private:
    bool Need(std::size_t n) {
        if (failed_ || n > n_ - pos_) {
            failed_ = true;
            return false;
        }
        return true;
    }
    const char* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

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

private:
    DesktopFiles* files_;
};

}  // namespace bus_internal
