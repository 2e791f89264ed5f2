// The profile functions (see profile.h): an INI file is read whole into lines, looked up or
// changed, and written back whole through a temporary file and a rename.
#include "platform/kernel/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/write_budget.h"

namespace {

enum class Kind { Other, Section, Entry };

struct Line {
    std::string text;  // as in the file, without its line end
    Kind kind = Kind::Other;
    std::string name;  // section or key name, blanks trimmed
    std::string fold;  // the name upper-cased: what lookups compare
    bool removed = false;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

Line Classify(std::string text) {
    Line line;
    const std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '[') {
        const std::string_view inner = t.substr(1);
        line.kind = Kind::Section;
        line.name = std::string(Trim(inner.substr(0, inner.find(']'))));
    } else if (!t.empty() && t.front() != ';') {
        const size_t eq = t.find('=');
        if (eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
            line.kind = Kind::Entry;
            line.name = std::string(Trim(t.substr(0, eq)));
        }
    }
    if (line.kind != Kind::Other) line.fold = AnsiUpperString(line.name);
    line.text = std::move(text);
    return line;
}

std::string ValueOf(const Line& line) {
    std::string_view v = Trim(std::string_view(line.text).substr(line.text.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A profile file as lines, each section and key name folded once as it is read. Every call
// parses the file once and makes one pass over it (or over one section) for what it does, so a
// call costs time linear in the file (a list of names n log n), however many sections or keys
// it holds.
struct Document {
    std::vector<Line> lines;

    void Parse(const std::string& bytes) {
        size_t pos = 0;
        while (pos < bytes.size()) {
            size_t end = bytes.find('\n', pos);
            const size_t next = end == std::string::npos ? bytes.size() : end + 1;
            if (end == std::string::npos) end = bytes.size();
            if (end > pos && bytes[end - 1] == '\r') --end;
            lines.push_back(Classify(bytes.substr(pos, end - pos)));
            pos = next;
        }
    }

    std::string Serialise() const {
        std::string out;
        for (const Line& line : lines)
            if (!line.removed) out += line.text + "\r\n";
        return out;
    }

    // The first section of that (folded) name: its header's index, or npos.
    size_t FindSection(const std::string& fold) const {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Kind::Section && lines[i].fold == fold) return i;
        return std::string::npos;
    }

    // One past the last line of the section whose header is at index header.
    size_t SectionEnd(size_t header) const {
        size_t i = header + 1;
        while (i < lines.size() && lines[i].kind != Kind::Section) ++i;
        return i;
    }

    size_t FindEntry(size_t header, const std::string& fold) const {
        const size_t end = SectionEnd(header);
        for (size_t i = header + 1; i < end; ++i)
            if (lines[i].kind == Kind::Entry && lines[i].fold == fold) return i;
        return std::string::npos;
    }

    // Names of the given kind in order, each once (the first spelling), from [begin, end).
    std::vector<std::string> Names(Kind kind, size_t begin, size_t end) const {
        std::vector<std::string> names;
        std::set<std::string_view> seen;
        for (size_t i = begin; i < end; ++i)
            if (lines[i].kind == kind && seen.insert(lines[i].fold).second)
                names.push_back(lines[i].name);
        return names;
    }

    // Removes every section of that name, header and lines; TRUE when there was one.
    bool RemoveSections(const std::string& fold) {
        bool inside = false, any = false;
        for (Line& line : lines) {
            if (line.kind == Kind::Section) inside = line.fold == fold;
            if (inside) line.removed = any = true;
        }
        return any;
    }

    // Removes every entry of that key in the section at header; TRUE when there was one.
    bool RemoveEntries(size_t header, const std::string& fold) {
        bool any = false;
        for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
            if (lines[i].kind == Kind::Entry && lines[i].fold == fold)
                lines[i].removed = any = true;
        return any;
    }
};

// What may be written as a line: a section, key or value that would read back as something else
// (a value breaking into new lines, a key that reads as a section, comment or another key and
// value) is refused. The system's INI files hold paths, names and numbers, never line breaks.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view trimmed = Trim(key);
    return section.find_first_of("]\r\n") == std::string_view::npos &&
           key.find_first_of("=\r\n") == std::string_view::npos &&
           value.find_first_of("\r\n") == std::string_view::npos &&
           (trimmed.empty() || (trimmed.front() != '[' && trimmed.front() != ';'));
}

std::string& ProgramProfile() {
    static std::string name = "WIN.INI";
    return name;
}

// The DOS path of a profile file: a bare name lives in the Windows directory.
std::string DosPathOf(LPCSTR fileName) {
    if (std::strpbrk(fileName, "\\/:")) return fileName;
    char dir[MAX_PATH];
    GetWindowsDirectory(dir, sizeof dir);
    return std::string(dir) + "\\" + fileName;
}

enum class Load { Read, Missing, Failed };

// Only a regular file is read: a pipe, device or directory is refused before it is opened (and
// the open does not wait, should a pipe take the file's place).
Load ReadHostFile(const std::string& host, std::string& bytes) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return errno == ENOENT ? Load::Missing : Load::Failed;
    if (!S_ISREG(st.st_mode)) return Load::Failed;
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? Load::Missing : Load::Failed;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Load::Failed;
    }
    bytes.clear();
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return Load::Failed;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return Load::Read;
}

// Reads the profile for lookup; a file that is missing or cannot be read is an empty profile.
Document ReadProfile(LPCSTR fileName) {
    Document doc;
    std::string host, bytes;
    if (fileName && *fileName &&
        dosns::ToHost(DosPathOf(fileName).c_str(), dosns::Resolve::Existing, host) == 0 &&
        ReadHostFile(host, bytes) == Load::Read)
        doc.Parse(bytes);
    return doc;
}

bool WriteAll(int fd, const std::string& host, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t allowed = writebudget::Take(host, bytes.size() - done);
        if (allowed == 0) {
            errno = ENOSPC;
            return false;
        }
        const ssize_t n = ::write(fd, bytes.data() + done, allowed);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file with bytes: a new file beside it, created exclusively, filled, flushed to
// the disk and renamed over the old one, so readers see the old file or the new, never a part.
// The new file's name is short, so that every file name that can be read can also be written.
bool WriteReplacing(const std::string& host, const std::string& bytes, mode_t mode) {
    const size_t slash = host.rfind('/');
    const std::string dir = slash == 0 ? "/" : host.substr(0, slash);
    std::random_device random;
    std::string temp;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        char name[32];
        std::snprintf(name, sizeof name, ".~ini%08x.tmp", static_cast<unsigned>(random()));
        temp = host.substr(0, slash + 1) + name;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const bool written = WriteAll(fd, temp, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), host.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Copies a list of names (each NUL-terminated, a second NUL at the end), cut as Windows cuts it.
int CopyList(const std::vector<std::string>& names, LPSTR buffer, int size) {
    std::string all;
    for (const auto& n : names) all += n + '\0';
    const auto usize = static_cast<size_t>(size);
    if (all.size() + 1 <= usize) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        if (all.empty() && usize >= 2) buffer[1] = '\0';
        return static_cast<int>(all.size());
    }
    if (usize < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, all.data(), usize - 2);
    buffer[usize - 2] = '\0';
    buffer[usize - 1] = '\0';
    return size - 2;
}

int CopyValue(std::string_view value, LPSTR buffer, int size) {
    const size_t n = std::min(value.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName) {
    if (!buffer || size <= 0) return 0;
    const Document doc = ReadProfile(fileName);
    if (!section) return CopyList(doc.Names(Kind::Section, 0, doc.lines.size()), buffer, size);
    const size_t header = doc.FindSection(AnsiUpperString(section));
    if (!key) {
        if (header == std::string::npos) return CopyList({}, buffer, size);
        return CopyList(doc.Names(Kind::Entry, header + 1, doc.SectionEnd(header)), buffer, size);
    }
    if (header != std::string::npos) {
        const size_t entry = doc.FindEntry(header, AnsiUpperString(key));
        if (entry != std::string::npos) return CopyValue(ValueOf(doc.lines[entry]), buffer, size);
    }
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
    return CopyValue(fallback, buffer, size);
}

int GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    if (!section || !key) return defaultValue;
    const Document doc = ReadProfile(fileName);
    const size_t header = doc.FindSection(AnsiUpperString(section));
    const size_t entry =
        header == std::string::npos ? header : doc.FindEntry(header, AnsiUpperString(key));
    if (entry == std::string::npos) return defaultValue;
    const std::string value = ValueOf(doc.lines[entry]);
    size_t i = 0;
    const bool negative = !value.empty() && value[0] == '-';
    if (negative) ++i;
    DWORD number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = number * 10 + static_cast<DWORD>(value[i] - '0');
    if (negative) number = 0u - number;
    return static_cast<SHORT>(static_cast<WORD>(number & 0xFFFF));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section) return (!key && !value) ? TRUE : FALSE;
    if (!fileName || !*fileName) return FALSE;
    if (key && value && !Writable(section, key, value)) return FALSE;
    std::string host;
    if (dosns::ToHost(DosPathOf(fileName).c_str(), dosns::Resolve::Create, host) != 0) return FALSE;

    std::string original;
    const Load load = ReadHostFile(host, original);
    if (load == Load::Failed) return FALSE;
    mode_t mode = 0644;
    if (load == Load::Read) {
        struct stat st;
        // Renaming over a read-only file would succeed; the profile must refuse as Windows does.
        if (::stat(host.c_str(), &st) != 0 || !(st.st_mode & S_IWUSR)) return FALSE;
        mode = st.st_mode & 07777;
    }

    Document doc;
    doc.Parse(original);
    const std::string sectionFold = AnsiUpperString(section);
    const size_t header = doc.FindSection(sectionFold);
    bool changed = false;
    if (!key) {
        changed = doc.RemoveSections(sectionFold);
    } else if (!value) {
        changed = header != std::string::npos && doc.RemoveEntries(header, AnsiUpperString(key));
    } else {
        changed = true;
        Line line = Classify(std::string(key) + "=" + value);
        if (header == std::string::npos) {
            if (!doc.lines.empty() && !Trim(doc.lines.back().text).empty())
                doc.lines.push_back(Classify(""));
            doc.lines.push_back(Classify("[" + std::string(section) + "]"));
            doc.lines.push_back(std::move(line));
        } else if (const size_t entry = doc.FindEntry(header, AnsiUpperString(key));
                   entry != std::string::npos) {
            doc.lines[entry] = std::move(line);
        } else {
            size_t at = header + 1;
            for (size_t i = header + 1, end = doc.SectionEnd(header); i < end; ++i)
                if (doc.lines[i].kind == Kind::Entry) at = i + 1;
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        }
    }

    // Nothing to delete: the file stays as it is (and a missing one is not created).
    if (!changed) return TRUE;
    const std::string bytes = doc.Serialise();
    return WriteReplacing(host, bytes, mode) ? TRUE : FALSE;
}

void SetProgramProfileName(LPCSTR fileName) {
    ProgramProfile() = (fileName && *fileName) ? fileName : "WIN.INI";
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
    return GetPrivateProfileString(section, key, defaultValue, buffer, size,
                                   ProgramProfile().c_str());
}

int GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue) {
    return GetPrivateProfileInt(section, key, defaultValue, ProgramProfile().c_str());
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(section, key, value, ProgramProfile().c_str());
}
