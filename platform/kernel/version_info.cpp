// Version resources (see module.h): the RT_VERSION resource of a 16-bit NE file, taken as it is,
// or of a PE file, whose 32-bit tree (UTF-16 keys and texts) is turned into the 16-bit form with
// Windows-1252 texts, so that one walk serves both. Every offset and length read from the file is
// checked against what was read; a file that is neither, or whose tables do not hold together,
// has no version information.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/module.h"

namespace {

constexpr WORD kRtVersion = 16;
constexpr std::size_t kMaxResource = 1u << 20;  // no version resource comes near this
constexpr std::size_t kFixedInfoSize = sizeof(VS_FIXEDFILEINFO);

std::size_t Align4(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}

class HostFile {
public:
    explicit HostFile(const std::string& host) : fd_(::open(host.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st;
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) Close();
        if (fd_ >= 0) size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~HostFile() { Close(); }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    bool Open() const { return fd_ >= 0; }

    // Reads n bytes at offset; false when the file does not hold them all.
    bool Read(std::uint64_t offset, void* out, std::size_t n) const {
        if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            offset += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    bool Bytes(std::uint64_t offset, std::size_t n, std::string& out) const {
        out.assign(n, '\0');
        return Read(offset, out.data(), n);
    }
    std::optional<WORD> U16(std::uint64_t offset) const {
        BYTE b[2];
        if (!Read(offset, b, 2)) return std::nullopt;
        return static_cast<WORD>(b[0] | (b[1] << 8));
    }
    std::optional<DWORD> U32(std::uint64_t offset) const {
        BYTE b[4];
        if (!Read(offset, b, 4)) return std::nullopt;
        return static_cast<DWORD>(b[0] | (b[1] << 8) | (b[2] << 16) | (DWORD{b[3]} << 24));
    }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

WORD Word(const std::string& s, std::size_t at) {
    return static_cast<WORD>(static_cast<BYTE>(s[at]) | (static_cast<BYTE>(s[at + 1]) << 8));
}

void PutWord(std::string& s, std::size_t at, std::size_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The resource of an NE file: the resource table lists types, each with its resources, offsets
// and lengths in units of the alignment shift.
bool NeVersion(const HostFile& f, DWORD header, std::string& out) {
    auto tableAt = f.U16(header + 0x24), residentAt = f.U16(header + 0x26);
    if (!tableAt || !residentAt || *residentAt <= *tableAt) return false;
    std::string table;
    if (!f.Bytes(header + *tableAt, *residentAt - *tableAt, table) || table.size() < 2)
        return false;
    const WORD shift = Word(table, 0);
    if (shift > 16) return false;
    std::size_t at = 2;
    while (at + 8 <= table.size()) {
        const WORD type = Word(table, at), count = Word(table, at + 2);
        if (type == 0) break;
        at += 8;
        if (count > (table.size() - at) / 12) return false;
        if (type == (0x8000 | kRtVersion) && count > 0) {
            const std::uint64_t offset = std::uint64_t{Word(table, at)} << shift;
            const std::size_t length = std::size_t{Word(table, at + 2)} << shift;
            if (length < 4 || length > kMaxResource || !f.Bytes(offset, length, out)) return false;
            const WORD real = Word(out, 0);
            if (real < 4 || real > out.size()) return false;
            out.resize(real);
            return true;
        }
        at += std::size_t{count} * 12;
    }
    return false;
}

// A 32-bit version tree (UTF-16) as the 16-bit one: each node's key and text value in
// Windows-1252, a binary value as it is, the lengths in bytes.
bool Convert32(const std::string& in, std::size_t at, std::size_t end, int depth,
               std::string& out) {
    if (depth > 8 || at + 6 > end) return false;
    const std::size_t length = Word(in, at), valueLength = Word(in, at + 2);
    const bool text = Word(in, at + 4) == 1;
    const std::size_t nodeEnd = at + length;
    if (length < 6 || nodeEnd > end) return false;
    auto wide = [&](std::size_t from, std::size_t limit, std::size_t* after) {
        std::string ansi;
        std::size_t p = from;
        while (p + 2 <= limit && Word(in, p) != 0) {
            ansi += static_cast<char>(UnicodeToAnsi(Word(in, p)));
            p += 2;
        }
        *after = p + 2;
        return ansi;
    };
    std::size_t keyEnd = 0;
    const std::string key = wide(at + 6, nodeEnd, &keyEnd);
    if (keyEnd > nodeEnd) return false;
    std::size_t valueAt = Align4(keyEnd), valueEnd = valueAt;
    std::string value;
    if (text && valueLength > 0) {
        std::size_t ignored = 0;
        value = wide(valueAt, std::min(nodeEnd, valueAt + valueLength * 2), &ignored) + '\0';
        valueEnd = std::min(nodeEnd, valueAt + valueLength * 2);
    } else if (valueLength > 0) {
        if (valueAt + valueLength > nodeEnd) return false;
        value = in.substr(valueAt, valueLength);
        valueEnd = valueAt + valueLength;
    }
    const std::size_t start = out.size();
    out.append(4, '\0');
    out += key;
    out += '\0';
    out.resize(start + Align4(out.size() - start), '\0');
    out += value;
    for (std::size_t child = Align4(valueEnd); child + 6 <= nodeEnd;) {
        const std::size_t childLength = Word(in, child);
        if (childLength < 6) break;
        out.resize(start + Align4(out.size() - start), '\0');
        if (!Convert32(in, child, nodeEnd, depth + 1, out)) return false;
        child = Align4(child + childLength);
    }
    if (out.size() - start > 0xFFFF) return false;
    PutWord(out, start, out.size() - start);
    PutWord(out, start + 2, value.size());
    return true;
}

// The resource of a PE file: the resource directory's RT_VERSION entry, its first name and its
// first language lead to a data entry whose address is relative to the image.
bool PeVersion(const HostFile& f, DWORD header, std::string& out) {
    auto sections = f.U16(header + 6), optionalSize = f.U16(header + 20),
         magic = f.U16(header + 24);
    if (!sections || !optionalSize || !magic) return false;
    const std::uint64_t optional = header + 24;
    std::uint64_t dirs = 0;
    if (*magic == 0x10B)
        dirs = 96;
    else if (*magic == 0x20B)
        dirs = 112;
    else
        return false;
    auto dirCount = f.U32(optional + dirs - 4);
    if (!dirCount || *dirCount < 3 || dirs + 3 * 8 > *optionalSize) return false;
    auto rsrcRva = f.U32(optional + dirs + 2 * 8);
    if (!rsrcRva || *rsrcRva == 0) return false;
    const std::uint64_t table = optional + *optionalSize;
    auto toOffset = [&](DWORD rva, std::uint64_t* offset) {
        for (WORD i = 0; i < *sections; ++i) {
            const std::uint64_t s = table + i * 40u;
            auto vsize = f.U32(s + 8), va = f.U32(s + 12), raw = f.U32(s + 16), pos = f.U32(s + 20);
            if (!vsize || !va || !raw || !pos) return false;
            const DWORD span = std::max(*vsize, *raw);
            if (rva >= *va && rva - *va < span && rva - *va < *raw) {
                *offset = std::uint64_t{*pos} + (rva - *va);
                return true;
            }
        }
        return false;
    };
    std::uint64_t root = 0;
    if (!toOffset(*rsrcRva, &root)) return false;
    // One level: the entry with the id wanted (any entry for 0xFFFF); its target (subdirectory
    // flag kept) relative to the resource directory.
    auto entry = [&](std::uint64_t dir, DWORD wanted, DWORD* target) {
        auto named = f.U16(dir + 12), ids = f.U16(dir + 14);
        if (!named || !ids) return false;
        for (DWORD i = 0; i < DWORD{*named} + *ids; ++i) {
            auto name = f.U32(dir + 16 + i * 8), to = f.U32(dir + 16 + i * 8 + 4);
            if (!name || !to) return false;
            if (wanted == 0xFFFF || (!(*name & 0x80000000) && *name == wanted)) {
                *target = *to;
                return true;
            }
        }
        return false;
    };
    DWORD names = 0, langs = 0, data = 0;
    if (!entry(root, kRtVersion, &names) || !(names & 0x80000000)) return false;
    if (!entry(root + (names & 0x7FFFFFFF), 0xFFFF, &langs) || !(langs & 0x80000000)) return false;
    if (!entry(root + (langs & 0x7FFFFFFF), 0xFFFF, &data) || (data & 0x80000000)) return false;
    auto dataRva = f.U32(root + data), dataSize = f.U32(root + data + 4);
    std::uint64_t at = 0;
    std::string tree;
    if (!dataRva || !dataSize || *dataSize < 6 || *dataSize > kMaxResource ||
        !toOffset(*dataRva, &at) || !f.Bytes(at, *dataSize, tree))
        return false;
    out.clear();
    return Convert32(tree, 0, std::min<std::size_t>(tree.size(), Word(tree, 0)), 0, out);
}

// The file's version information in the 16-bit form, or none.
bool ReadVersion(LPCSTR fileName, std::string& out) {
    std::string host;
    if (!fileName || dosns::ToHost(fileName, dosns::Resolve::Existing, host) != 0) return false;
    HostFile f(host);
    auto magic = f.U16(0);
    auto header = f.U32(0x3C);
    if (!f.Open() || magic != WORD{0x5A4D} || !header || *header < 0x40) return false;
    BYTE sig[4] = {};
    if (!f.Read(*header, sig, 4)) return false;
    bool ok = false;
    if (sig[0] == 'N' && sig[1] == 'E') ok = NeVersion(f, *header, out);
    if (std::memcmp(sig, "PE\0\0", 4) == 0) ok = PeVersion(f, *header, out);
    return ok && out.size() >= 4 + kFixedInfoSize;
}

// A node of the 16-bit tree: its key, value and children's range, within [at, end).
struct Node {
    std::string key;
    std::size_t value = 0, valueLength = 0, children = 0, end = 0;
};

bool ReadNode(const BYTE* block, std::size_t at, std::size_t end, Node* node) {
    if (at + 4 > end) return false;
    const std::size_t length = block[at] | (block[at + 1] << 8);
    node->valueLength = block[at + 2] | (block[at + 3] << 8);
    node->end = at + length;
    if (length < 5 || node->end > end) return false;
    const BYTE* key = block + at + 4;
    const void* nul = std::memchr(key, 0, node->end - at - 4);
    if (!nul) return false;
    node->key.assign(reinterpret_cast<const char*>(key), static_cast<const BYTE*>(nul) - key);
    node->value = Align4(at + 4 + node->key.size() + 1);
    if (node->value + node->valueLength > node->end) {
        if (node->valueLength != 0) return false;
        node->value = node->end;
    }
    node->children = Align4(node->value + node->valueLength);
    return true;
}

}  // namespace

DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD* handle) {
    if (handle) *handle = 0;
    std::string block;
    return ReadVersion(fileName, block) ? static_cast<DWORD>(block.size()) : 0;
}

BOOL GetFileVersionInfo(LPCSTR fileName, DWORD, DWORD length, void* data) {
    std::string block;
    if (!data || length < 4 || !ReadVersion(fileName, block)) return FALSE;
    const std::size_t n = std::min<std::size_t>(length, block.size());
    std::memcpy(data, block.data(), n);
    // A block cut short gets a length that says so, so that a walk stays within it.
    if (n < block.size()) {
        auto* p = static_cast<BYTE*>(data);
        p[0] = static_cast<BYTE>(n & 0xFF);
        p[1] = static_cast<BYTE>(n >> 8);
    }
    return TRUE;
}

BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** buffer, UINT* length) {
    if (!block || !subBlock || !buffer) return FALSE;
    const auto* p = static_cast<const BYTE*>(block);
    Node node;
    if (!ReadNode(p, 0, p[0] | (p[1] << 8), &node)) return FALSE;
    std::string path = subBlock;
    std::size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == '\\') ++pos;
        if (pos == path.size()) break;
        const std::size_t next = path.find('\\', pos);
        const std::string part = path.substr(pos, next == std::string::npos ? next : next - pos);
        pos = next == std::string::npos ? path.size() : next;
        Node child;
        bool found = false;
        for (std::size_t at = node.children; at + 4 <= node.end;) {
            if (!ReadNode(p, at, node.end, &child)) break;
            if (AnsiEqualNoCase(child.key, part)) {
                found = true;
                break;
            }
            at = Align4(child.end);
        }
        if (!found) return FALSE;
        node = child;
    }
    if (node.valueLength == 0) return FALSE;
    *buffer = const_cast<BYTE*>(p + node.value);
    if (length) *length = static_cast<UINT>(node.valueLength);
    return TRUE;
}
