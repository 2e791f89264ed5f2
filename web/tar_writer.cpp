// The tar writer of tar_writer.h: headers, the directory list of the archive being written, the
// copying of a file's data in 512-byte blocks and the end block. A failed add cuts the archive back
// to its length before the call, so the archive stays readable and the caller keeps the file.
#include "web/tar_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/crt_misc.h"
#include "platform/kernel/dosfile.h"

namespace {

// The folders (as given, up to their length) that have a directory entry in this archive.
std::vector<std::string> g_directories;

constexpr int kOffName = 0;
constexpr int kOffMode = 100;
constexpr int kOffOwner = 108;
constexpr int kOffGroup = 116;
constexpr int kOffSize = 124;
constexpr int kOffTime = 136;
constexpr int kOffChecksum = 148;
constexpr int kOffType = 156;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Refuses what would land outside the folder the archive is unpacked in: an absolute name, a
// drive, or a ".." component.
bool IsSafeArchivePath(const std::string& path) {
    if (!path.empty() && IsSeparator(path[0])) return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::string ArchiveName(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

bool WriteAll(int archive, const void* data, unsigned count) {
    unsigned written = 0;
    return _dos_write(archive, data, count, &written) == 0 && written == count;
}

void BuildHeader(BYTE* header, const std::string& name, DWORD mode, DWORD size, DWORD mtime,
                 char type) {
    std::memset(header, 0, kTarBlockSize);
    std::memcpy(header + kOffName, name.data(),
                name.size() < kTarNameSize ? name.size() : kTarNameSize);
    char* h = reinterpret_cast<char*>(header);
    TarOctal(mode, 8, h + kOffMode);
    TarOctal(0, 8, h + kOffOwner);
    TarOctal(0, 8, h + kOffGroup);
    TarOctal(size, 13, h + kOffSize);
    TarOctal(mtime, 13, h + kOffTime);
    header[kOffType] = static_cast<BYTE>(type);
    TarChecksum(header);
}

// The header of an entry, after a GNU long-name entry when the name does not fit its field.
bool WriteHeader(int archive, const std::string& name, DWORD mode, DWORD size, DWORD mtime,
                 char type) {
    BYTE header[kTarBlockSize];
    if (name.size() > static_cast<std::size_t>(kTarNameSize)) {
        const std::string data = name + '\0';
        BuildHeader(header, "././@LongLink", 0644, static_cast<DWORD>(data.size()), 0, 'L');
        if (!WriteAll(archive, header, kTarBlockSize)) return false;
        for (std::size_t at = 0; at < data.size(); at += kTarBlockSize) {
            BYTE block[kTarBlockSize] = {};
            const std::size_t n =
                data.size() - at < kTarBlockSize ? data.size() - at : kTarBlockSize;
            std::memcpy(block, data.data() + at, n);
            if (!WriteAll(archive, block, kTarBlockSize)) return false;
        }
    }
    BuildHeader(header, name, mode, size, mtime, type);
    return WriteAll(archive, header, kTarBlockSize);
}

bool AddDirectory(int archive, const std::string& folder) {
    if (folder.empty()) return true;
    for (const std::string& known : g_directories) {
        if (AnsiEqualNoCase(known, folder)) return true;
    }
    for (std::size_t i = 1; i < folder.size(); ++i) {
        if (IsSeparator(folder[i]) && !AddDirectory(archive, folder.substr(0, i))) return false;
    }
    if (!WriteHeader(archive, ArchiveName(folder), 0755, 0, static_cast<DWORD>(crt::time(nullptr)),
                     '5')) {
        return false;
    }
    g_directories.push_back(folder);
    return true;
}

// The folder without separators at its end, which would otherwise give a second entry.
std::string TrimFolder(LPCSTR folder, std::size_t length) {
    std::string f(folder, length);
    while (!f.empty() && IsSeparator(f.back())) f.pop_back();
    return f;
}

// An open source file with its size and modification time; false when any of them fails.
bool OpenWithStatus(LPCSTR path, int* handle, DWORD* size, DWORD* mtime) {
    if (_dos_open(path, _O_RDONLY | SH_DENYNO, handle) != 0) return false;
    long end = 0;
    long start = 0;
    crt::_stat status{};
    // The time to the second: the DOS packed time would lose odd seconds.
    if (_dos_seek(*handle, 0, DOS_SEEK_END, &end) != 0 || end < 0 ||
        _dos_seek(*handle, 0, DOS_SEEK_SET, &start) != 0 || crt::_fstat(*handle, &status) != 0) {
        _dos_close(*handle);
        return false;
    }
    *size = static_cast<DWORD>(end);
    *mtime = status.mtime < 0 ? 0 : static_cast<DWORD>(status.mtime);
    return true;
}

bool CopyData(int archive, int source, DWORD size) {
    DWORD left = size;
    while (left > 0) {
        BYTE block[kTarBlockSize] = {};
        const unsigned want = left < kTarBlockSize ? static_cast<unsigned>(left) : kTarBlockSize;
        unsigned got = 0;
        // A read that stops short means the file changed under us: the header's size would lie.
        if (_dos_read(source, block, want, &got) != 0 || got != want) return false;
        if (!WriteAll(archive, block, kTarBlockSize)) return false;
        left -= want;
    }
    return true;
}

}  // namespace

void TarOctal(DWORD number, int width, char* place) {
    const int digits = width - 2;
    for (int i = digits - 1; i >= 0; --i) {
        if (number != 0 || i == digits - 1) {
            place[i] = static_cast<char>('0' + (number & 7));
            number >>= 3;
        } else {
            place[i] = ' ';
        }
    }
    place[digits] = ' ';
    place[digits + 1] = '\0';
}

void TarChecksum(BYTE* header) {
    std::memset(header + kOffChecksum, ' ', 8);
    DWORD sum = 0;
    for (int i = 0; i < kTarBlockSize; ++i) sum += header[i];
    TarOctal(sum, 8, reinterpret_cast<char*>(header + kOffChecksum));
    header[kOffChecksum + 6] = '\0';
    header[kOffChecksum + 7] = ' ';
}

BOOL TarAddDirectory(int archive, LPCSTR folder, int length) {
    if (length <= 0 || !folder) return TRUE;
    const std::size_t available = std::strlen(folder);
    const std::size_t use =
        static_cast<std::size_t>(length) < available ? static_cast<std::size_t>(length) : available;
    const std::string f = TrimFolder(folder, use);
    if (!IsSafeArchivePath(f)) return FALSE;
    return AddDirectory(archive, f) ? TRUE : FALSE;
}

BOOL TarAddFile(int archive, LPCSTR path, LPCSTR folder, LPCSTR name) {
    const std::string f = TrimFolder(folder ? folder : "", folder ? std::strlen(folder) : 0);
    const std::string n = name ? name : "";
    const std::string full = f.empty() ? n : f + '\\' + n;
    if (n.empty() || !IsSafeArchivePath(full)) return FALSE;

    int source = -1;
    DWORD size = 0;
    DWORD mtime = 0;
    if (!OpenWithStatus(path, &source, &size, &mtime)) return FALSE;

    long start = -1;
    const bool canCutBack = _dos_seek(archive, 0, DOS_SEEK_CUR, &start) == 0;
    const std::size_t knownDirectories = g_directories.size();
    const bool ok = AddDirectory(archive, f) &&
                    WriteHeader(archive, ArchiveName(full), 0644, size, mtime, '\0') &&
                    CopyData(archive, source, size);
    _dos_close(source);
    if (ok) return TRUE;

    g_directories.resize(knownDirectories);
    if (canCutBack) {
        long at = 0;
        unsigned written = 0;
        if (_dos_seek(archive, start, DOS_SEEK_SET, &at) == 0) _dos_write(archive, "", 0, &written);
    }
    return FALSE;
}

BOOL TarEnd(int archive) {
    g_directories.clear();
    const BYTE block[kTarBlockSize] = {};
    return WriteAll(archive, block, kTarBlockSize) ? TRUE : FALSE;
}
