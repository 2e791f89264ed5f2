// Device-and-inode comparison of two DOS paths (see dos_samefile.h).
#include "platform/kernel/dos_samefile.h"

#include <sys/stat.h>

#include <string>

#include "platform/kernel/dos_namespace.h"

namespace dosns {

namespace {

// The lookup uses stat rather than lstat, so a symbolic link takes the identity of its target; a
// null path fails before ToHost sees it.
bool Identity(LPCSTR dosPath, struct stat* st) {
    std::string host;
    if (!dosPath || ToHost(dosPath, Resolve::Existing, host) != 0) return false;
    return ::stat(host.c_str(), st) == 0;
}

}  // namespace

BOOL SameFile(LPCSTR a, LPCSTR b) {
    struct stat first, second;
    // Each stat is filled only when its lookup succeeds.
    if (!Identity(a, &first) || !Identity(b, &second)) return FALSE;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino ? TRUE : FALSE;
}

}  // namespace dosns
