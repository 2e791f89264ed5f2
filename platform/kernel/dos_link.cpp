// Symbolic-link queries on DOS paths (see dos_link.h).
#include "platform/kernel/dos_link.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/kernel/dos_namespace.h"

// Both queries map the DOS path through ToHost first; one then looks at the last component without
// following it, while the other compares two locations with their links followed.
unsigned _dos_islink(LPCSTR path, BOOL* isLink) {
    if (isLink) *isLink = FALSE;
    std::string host;
    if (unsigned err = dosns::ToHost(path, dosns::Resolve::Existing, host)) return err;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return 2;
    if (isLink) *isLink = S_ISLNK(st.st_mode) ? TRUE : FALSE;
    return 0;
}

namespace {

bool Resolved(LPCSTR dosPath, std::string& out) {
    std::string host;
    if (dosns::ToHost(dosPath, dosns::Resolve::Existing, host) != 0) return false;
    char buf[PATH_MAX];
    if (!::realpath(host.c_str(), buf)) return false;
    out = buf;
    return true;
}

}  // namespace

BOOL DosPathWithin(LPCSTR path, LPCSTR directory) {
    std::string p, d;
    if (!Resolved(path, p) || !Resolved(directory, d)) return FALSE;
    if (p == d) return TRUE;
    // The added slash keeps /data/books2 from counting as beneath /data/books; the host root
    // already ends in one.
    if (d != "/") d += '/';
    return p.compare(0, d.size(), d) == 0 ? TRUE : FALSE;
}
