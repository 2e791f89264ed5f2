// DOS directory searches (_dos_findfirst, _dos_findnext, _dos_findclose) over host directories:
// the DOS wildcard matcher and attribute mask rules, with each search's entries read, sorted and
// kept in the layer until the caller has taken them all or closes the search.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/dosfile_host.h"

using dosfile_internal::AttribOf;
using dosfile_internal::Fail;
using dosfile_internal::PackTime;
using dosfile_internal::StatEntry;

namespace {

// Does all the work of a search up front: the first call resolves the directory, collects the
// entries that pass the name and attribute tests, sorts them and hands back the first. If more
// remain, the list is parked in a map under a number written to the reserved field of the caller's
// find_t, and later calls take entries from there. Changes made to the directory in between
// therefore do not show. A parked list is dropped when its last entry is taken, when the search is
// closed, or when the same find_t starts a new one.
struct Found {
    std::string name;
    unsigned attrib;
    unsigned date;
    unsigned time;
    long size;
};

// owner is compared, never dereferenced: an old search is dropped only when the address matches
// too, so leftover bytes in a fresh find_t cannot end another caller's search.
struct Search {
    const find_t* owner;
    std::vector<Found> entries;
    // Index of the entry to deliver next. It stays below entries.size() for a parked search, so
    // _dos_findnext can index without a check.
    size_t next = 0;
};

std::map<unsigned, Search>& Searches() {
    static std::map<unsigned, Search> searches;
    return searches;
}

// 0 in find_t.reserved means that nothing is parked, so the counter skips it when it wraps.
unsigned g_nextSearch = 1;

// The name matcher. The pattern is first marked as Windows does: a * before a dot may not run
// past the name's last dot, a dot before a wildcard or at the end also matches the end of the
// name, and ? also matches nothing where a name part ends.
enum : char { kStar = '*', kDosStar = 1, kDosQm = 2, kDosDot = 3 };

// For example, FILE*.* becomes FILE, kDosStar, kDosDot, kStar, and so matches plain FILE; in
// A*.TXT the dot precedes a letter and stays literal.
std::string MarkPattern(const std::string& p) {
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        char next = i + 1 < p.size() ? p[i + 1] : 0;
        if (c == '*' && next == '.')
            out += kDosStar;
        else if (c == '?')
            out += kDosQm;
        else if (c == '.' && (next == 0 || next == '?' || next == '*'))
            out += kDosDot;
        else
            out += c;
    }
    return out;
}

// Recurses only at a star, to try each length it could cover, and succeeds only when pattern and
// name run out together.
bool MatchAt(const std::string& p, size_t pi, const std::string& n, size_t ni) {
    while (pi < p.size()) {
        char c = p[pi];
        if (c == kStar) {
            // Tries the longest run first. Decrementing inside the test lets k reach ni itself
            // without wrapping below zero when ni is 0.
            for (size_t k = n.size() + 1; k-- > ni;)
                if (MatchAt(p, pi + 1, n, k)) return true;
            return false;
        }
        if (c == kDosStar) {
            size_t lastDot = n.rfind('.');
            // In A.B.TXT the star may stop at index 3, the last dot, at the furthest. With no dot
            // left ahead, it may run to the end.
            size_t limit = lastDot == std::string::npos || lastDot < ni ? n.size() : lastDot;
            for (size_t k = limit + 1; k-- > ni;)
                if (MatchAt(p, pi + 1, n, k)) return true;
            return false;
        }
        if (c == kDosQm) {
            if (ni < n.size() && n[ni] != '.') {
                ++pi;
                ++ni;
                continue;
            }
            while (pi < p.size() && p[pi] == kDosQm) ++pi;
            continue;
        }
        if (c == kDosDot) {
            if (ni < n.size() && n[ni] == '.') {
                ++pi;
                ++ni;
                continue;
            }
            // At the end of the name the mark is satisfied without consuming anything, so
            // "README." matches README.
            if (ni == n.size()) {
                ++pi;
                continue;
            }
            return false;
        }
        if (ni >= n.size() ||
            AnsiUpperChar(static_cast<BYTE>(c)) != AnsiUpperChar(static_cast<BYTE>(n[ni])))
            return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

bool NameMatches(const std::string& pattern, const std::string& name) {
    if (pattern == "*" || pattern == "*.*") return true;
    return MatchAt(MarkPattern(pattern), 0, name, 0);
}

Found MakeFound(const std::string& name, const std::string& host, const struct stat& st) {
    Found f;
    f.name = name;
    f.attrib = AttribOf(host, st);
    PackTime(st.st_mtime, &f.date, &f.time);
    // Directories report 0, and a size too large for long is clamped rather than wrapped.
    f.size = S_ISDIR(st.st_mode) ? 0 : static_cast<long>(std::min<off_t>(st.st_size, LONG_MAX));
    return f;
}

void Fill(find_t* find, const Found& f) {
    std::memset(find->name, 0, sizeof find->name);
    // Copies at most one byte less than the field holds, so the zero fill above leaves a
    // terminator.
    std::memcpy(find->name, f.name.data(), std::min(f.name.size(), sizeof find->name - 1));
    find->attrib = static_cast<unsigned char>(f.attrib);
    find->wr_date = f.date;
    find->wr_time = f.time;
    find->size = f.size;
}

bool IsDosRoot(const std::string& full) {
    if (full.size() == 3 && full[1] == ':') return true;
    return full.size() > 2 && full[0] == '\\' && full[1] == '\\' &&
           std::count(full.begin(), full.end(), '\\') == 4 && full.back() == '\\';
}

}  // namespace

unsigned _dos_findfirst(LPCSTR pattern, unsigned attrib, find_t* find) {
    auto& searches = Searches();
    if (auto it = searches.find(find->reserved); it != searches.end() && it->second.owner == find)
        searches.erase(it);
    find->reserved = 0;
    std::string s = pattern ? pattern : "";
    for (auto& c : s)
        if (c == '/') c = '\\';
    size_t cut = s.rfind('\\');
    std::string dir, name;
    if (cut != std::string::npos) {
        dir = s.substr(0, cut + 1);
        name = s.substr(cut + 1);
    } else if (s.size() >= 2 && s[1] == ':') {
        // C:*.TXT searches the current directory of C:, and a bare *.TXT leaves dir empty, which
        // FullPath turns into the current directory.
        dir = s.substr(0, 2);
        name = s.substr(2);
    } else {
        name = s;
    }
    std::string full = dosns::FullPath(dir.c_str());
    std::string host;
    struct stat st;
    if (unsigned err = dosns::ToHost(full.c_str(), dosns::Resolve::Existing, host))
        return Fail(err == 5 ? 5 : 3);
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(3);
    bool wild = name.find_first_of("*?") != std::string::npos;
    if (name.empty()) return Fail(2);
    const unsigned hiddenBits = _A_HIDDEN | _A_SYSTEM | _A_SUBDIR;
    // Hidden, system and directory entries must each be asked for; other attribute bits never
    // exclude. With attrib = _A_HIDDEN a hidden file passes, but a hidden directory fails for lack
    // of _A_SUBDIR.
    auto wanted = [&](unsigned a) { return (a & hiddenBits & ~attrib) == 0; };

    Search search;
    search.owner = find;
    if (attrib != _A_VOLID) {
        if (!IsDosRoot(full)) {
            struct stat up;
            // The minimum of 1 makes the parent of /BOOKS "/" instead of an empty string.
            std::string parent = host.substr(0, std::max<size_t>(host.rfind('/'), 1));
            for (const char* dot : {".", ".."}) {
                const std::string& where = dot[1] ? parent : host;
                if (NameMatches(name, dot) && ::stat(where.c_str(), &up) == 0) {
                    Found f = MakeFound(dot, where, up);
                    if (wanted(f.attrib)) search.entries.push_back(f);
                }
            }
        }
        std::vector<Found> rest;
        if (DIR* d = ::opendir(host.c_str())) {
            while (const dirent* de = ::readdir(d)) {
                if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0)
                    continue;
                bool lossless = false;
                std::string ansi = Utf8ToAnsi(de->d_name, &lossless);
                // A name without an exact ANSI form is left out, since the caller could not use
                // the converted name to reach the file.
                if (!lossless || ansi.size() >= MAX_PATH || !NameMatches(name, ansi)) continue;
                std::string entryHost =
                    host == "/" ? "/" + std::string(de->d_name) : host + "/" + de->d_name;
                struct stat est;
                if (StatEntry(entryHost, est) != 0) continue;
                Found f = MakeFound(ansi, entryHost, est);
                if (wanted(f.attrib)) rest.push_back(f);
            }
            ::closedir(d);
        }
        // The raw name breaks ties, so names differing only in case come out in a fixed order
        // whatever order readdir gives.
        std::sort(rest.begin(), rest.end(), [](const Found& a, const Found& b) {
            std::string ua = AnsiUpperString(a.name), ub = AnsiUpperString(b.name);
            return ua != ub ? ua < ub : a.name < b.name;
        });
        search.entries.insert(search.entries.end(), rest.begin(), rest.end());
    }
    // A wildcard that matches nothing means no more files (18); a plain name means file not found
    // (2).
    if (search.entries.empty()) return Fail(wild ? 18 : 2);
    Fill(find, search.entries[0]);
    // A single result is not parked; reserved stays 0 and the next _dos_findnext reports 18.
    if (search.entries.size() > 1) {
        search.next = 1;
        unsigned id = g_nextSearch++;
        if (g_nextSearch == 0) g_nextSearch = 1;
        searches[id] = std::move(search);
        find->reserved = id;
    }
    return 0;
}

unsigned _dos_findnext(find_t* find) {
    auto& searches = Searches();
    auto it = searches.find(find->reserved);
    if (find->reserved == 0 || it == searches.end()) return Fail(18);
    Search& s = it->second;
    Fill(find, s.entries[s.next++]);
    // Dropping the list with its last entry means a caller that reads to the end leaves nothing
    // behind. Fill must come first, because s refers into the map.
    if (s.next >= s.entries.size()) {
        searches.erase(it);
        find->reserved = 0;
    }
    return 0;
}

unsigned _dos_findclose(find_t* find) {
    if (find->reserved != 0) Searches().erase(find->reserved);
    find->reserved = 0;
    return 0;
}
