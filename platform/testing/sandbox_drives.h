// Sandboxed drives for tests: a fresh host temporary directory holds the C: drive (with WINDOWS,
// WINDOWS\SYSTEM and TEMP) and any further drives or shares a test maps; every other mapping is
// removed for the test's lifetime, and the defaults come back when the sandbox goes. Each
// sandbox has its own directory, so test processes can run in parallel. QV_DRIVES names the
// sandbox's C: while it lives, so that a program the test starts (a fake peer, a server the
// layer starts) works on the same drive and registry, never on the user's own.
#pragma once

#include <optional>
#include <string>

#include "platform/core/wintypes.h"

namespace qvtest {

class SandboxDrives {
public:
    SandboxDrives();
    ~SandboxDrives();
    SandboxDrives(const SandboxDrives&) = delete;
    SandboxDrives& operator=(const SandboxDrives&) = delete;

    // The host path of C:'s root.
    std::string Root() const;
    // The host path a DOS path names; for a path that does not resolve (yet), the host path it
    // would have with every component spelled as given.
    std::string Host(LPCSTR dosPath) const;
    // Maps a drive (or \\SERVER\SHARE) to <sandbox>/subdir, creating it.
    void MapDrive(char letter, const std::string& subdir);
    void MapShare(const std::string& share, const std::string& subdir);
    // The drive's disk is full after bytes more bytes are written to it (by DOS files, profiles
    // or the link database): the write that would pass that writes what is left and fails as a
    // write to a full disk does. A negative number makes room again.
    void FailWritesAfter(char letter, long long bytes);

private:
    std::string base_;  // the sandbox's host directory
    std::optional<std::string> previousDrives_;
};

}  // namespace qvtest
