// Test drives in a temporary host directory; see sandbox_drives.h.
#include "platform/testing/sandbox_drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/write_budget.h"

namespace qvtest {
namespace {

void MakeDirs(const std::string& path) {
    std::error_code ec;
    // A directory that exists already is no error here, and other failures are not reported.
    std::filesystem::create_directories(path, ec);
}

}  // namespace

SandboxDrives::SandboxDrives() {
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, since the path would change with the current directory.
    std::string templ = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/qvdrives-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a null.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    // Thrown before any mapping or variable has changed, because the destructor does not run for
    // an object whose constructor failed.
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot make a sandbox directory");
    base_ = buf.data();
    MakeDirs(base_ + "/c/WINDOWS/SYSTEM");
    MakeDirs(base_ + "/c/TEMP");
    // Has to come before the new roots are set, or it would remove them too.
    dosns::ClearMappings();
    dosns::SetDriveRoot('C', Root());
    dosns::SetDriveRoot('Z', "/");
    dosns::SetCurrentDrive('C');
    if (const char* drives = std::getenv("QV_DRIVES")) previousDrives_ = drives;
    ::setenv("QV_DRIVES", ("C=" + Root()).c_str(), 1);
}

SandboxDrives::~SandboxDrives() {
    writebudget::ClearAll();
    if (previousDrives_)
        ::setenv("QV_DRIVES", previousDrives_->c_str(), 1);
    else
        ::unsetenv("QV_DRIVES");
    dosns::ResetMappings();
    // Read-only directories would stop the removal of what they hold.
    std::error_code ec;
    namespace fs = std::filesystem;
    // Each directory gets its rights before the iterator moves on and tries to enter it. Links are
    // skipped because changing permissions follows them, possibly out of the sandbox.
    for (auto it = fs::recursive_directory_iterator(base_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(base_, ec);
}

std::string SandboxDrives::Root() const {
    return base_ + "/c";
}

std::string SandboxDrives::Host(LPCSTR dosPath) const {
    std::string host;
    if (dosns::ToHost(dosPath, dosns::Resolve::Create, host) == 0) return host;
    // Spell out the components as given below the deepest directory that resolves.
    std::string full = dosns::FullPath(dosPath);
    std::string tail;
    // Moves one component at a time from full to tail. If C:\NEW is the deepest that exists,
    // C:\NEW\SUB\A.TXT gives "/A.TXT", then "/SUB/A.TXT", which is added to the host path of
    // C:\NEW.
    while (true) {
        size_t cut = full.rfind('\\');
        if (cut == std::string::npos || cut < 2) break;
        tail = "/" + AnsiToUtf8(full.substr(cut + 1)) + tail;
        full = full.substr(0, cut);
        // A bare "C:" means the drive's current directory; the backslash makes it the root.
        std::string dir = full.size() == 2 ? full + "\\" : full;
        if (dosns::ToHost(dir.c_str(), dosns::Resolve::Existing, host) == 0)
            return (host == "/" ? "" : host) + tail;
    }
    // Not even the drive's root resolved, so the path is placed below C:'s root.
    return Root() + tail;
}

void SandboxDrives::MapDrive(char letter, const std::string& subdir) {
    MakeDirs(base_ + "/" + subdir);
    dosns::SetDriveRoot(letter, base_ + "/" + subdir);
}

void SandboxDrives::MapShare(const std::string& share, const std::string& subdir) {
    MakeDirs(base_ + "/" + subdir);
    dosns::SetShareRoot(share, base_ + "/" + subdir);
}

void SandboxDrives::FailWritesAfter(char letter, long long bytes) {
    // The trailing backslash names the root whatever the current directory is. For a letter that
    // does not resolve, no budget is set.
    const char root[] = {letter, ':', '\\', 0};
    std::string host;
    if (dosns::ToHost(root, dosns::Resolve::Existing, host) == 0) writebudget::Set(host, bytes);
}

}  // namespace qvtest
