// Reading the compound-file format (see compound_file.h). Sector n of the file starts at
// (n + 1) * sector size; chains of sectors run through the allocation table and end at
// kEndOfChain. Every sector number of a chain is checked against the file's sectors and the
// table's length, and a chain that comes back to a sector it holds is damage.
#include "platform/ole/storage/compound_file.h"

#include <algorithm>
#include <cstring>

#include "platform/core/codepage.h"

namespace cfb {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// Marks a missing sibling or child in the directory, where kEndOfChain has no meaning.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint32_t kHeaderFatEntries = 109;
constexpr std::uint32_t kEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniCutoff = 4096;
constexpr std::uint8_t kStreamType = 2;
constexpr std::uint8_t kRootType = 5;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Little-endian, whatever the machine. The casts matter where char is signed: the byte 0xFE would
// otherwise extend its sign over the upper byte.
std::uint16_t U16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}
std::uint32_t U32(const char* p) {
    return U16(p) | (static_cast<std::uint32_t>(U16(p + 2)) << 16);
}

// Upper case as the format compares names, for the letters a Windows-1252 name can hold.
char16_t Upper(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    // These letters lie 0x20 above their capitals, but 0xF7 is the division sign and has none. The
    // capital of 0xFF lies outside the block, at 0x178.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c == 0x161 || c == 0x153 || c == 0x17E) return static_cast<char16_t>(c - 1);
    return c;
}

HRESULT ReadExact(ILockBytes* bytes, std::uint64_t offset, char* out, std::uint32_t count) {
    ULONG got = 0;
    HRESULT hr = bytes->ReadAt(offset, out, count, &got);
    if (FAILED(hr)) return hr;
    // A read that succeeds but comes up short is an error here, so callers can rely on a full
    // buffer.
    return got == count ? S_OK : STG_E_READFAULT;
}

}  // namespace

HRESULT CompoundFile::ReadSector(std::uint32_t sector, char* out) const {
    if (sector >= sectorCount_) return STG_E_DOCFILECORRUPT;
    // Widened before the multiplication, as offsets outgrow 32 bits: sector 0x7FFFFF of 512 bytes
    // starts at exactly 4 GiB.
    return ReadExact(bytes_, (static_cast<std::uint64_t>(sector) + 1) * sectorSize_, out,
                     sectorSize_);
}

// Follows a chain from start through table, over sectors below limit: until its end when needed
// is 0, otherwise for the first needed sectors (a chain longer than its data is read no further).
HRESULT CompoundFile::Chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                            std::uint32_t limit, std::size_t needed,
                            std::vector<std::uint32_t>* out) const {
    out->clear();
    // Sized to the smaller bound, so the one test against seen.size() below protects both the
    // table lookup and the sector range.
    std::vector<bool> seen(std::min<std::size_t>(limit, table.size()), false);
    std::uint32_t s = start;
    while (needed == 0 || out->size() < needed) {
        if (s == kEndOfChain && needed == 0) return S_OK;
        // With a needed count, an end marker met too early also lands here, because its value is
        // beyond any sector number. The seen test stops a loop such as 4, 7, 4.
        if (s >= seen.size() || seen[s]) return STG_E_DOCFILECORRUPT;
        seen[s] = true;
        out->push_back(s);
        s = table[s];
    }
    return S_OK;
}

HRESULT CompoundFile::Open(ILockBytes* bytes) {
    bytes_ = bytes;
    ULARGE_INTEGER size = 0;
    HRESULT hr = bytes->GetSize(&size);
    if (FAILED(hr)) return hr;
    dataSize_ = size;
    if (dataSize_ < kHeaderSize) return STG_E_INVALIDHEADER;
    char header[kHeaderSize];
    hr = ReadExact(bytes, 0, header, kHeaderSize);
    if (FAILED(hr)) return hr;
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return STG_E_INVALIDHEADER;
    const std::uint16_t major = U16(header + 26), byteOrder = U16(header + 28);
    const std::uint16_t sectorShift = U16(header + 30), miniShift = U16(header + 32);
    // The reader works with fixed mini sectors of 64 bytes (1 << 6) and a fixed cutoff, so a
    // header that states other values is refused.
    if (byteOrder != 0xFFFE || miniShift != 6 || U32(header + 56) != kMiniCutoff)
        return STG_E_INVALIDHEADER;
    if (major == 3 && sectorShift == 9) {
        sectorSize_ = 512;
    } else if (major == 4 && sectorShift == 12) {
        sectorSize_ = 4096;
        wideSizes_ = true;
    } else {
        return STG_E_INVALIDHEADER;
    }
    // The header takes the place of one sector and a partial sector at the end does not count:
    // 2048 bytes with 512-byte sectors give sectors 0 to 2. The cap keeps sector numbers below the
    // special markers.
    const std::uint64_t sectors = dataSize_ >= sectorSize_ ? dataSize_ / sectorSize_ - 1 : 0;
    sectorCount_ = sectors > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<std::uint32_t>(sectors);
    const std::uint32_t perSector = sectorSize_ / 4;

    // The sectors of the allocation table: the header's list, then the extension sectors.
    const std::uint32_t fatSectors = U32(header + 44);
    // Checked before the count is used for memory: the table can then take no more room than the
    // file itself.
    if (fatSectors > sectorCount_) return STG_E_DOCFILECORRUPT;
    std::vector<std::uint32_t> fatList;
    for (std::uint32_t i = 0; i < kHeaderFatEntries && fatList.size() < fatSectors; ++i)
        fatList.push_back(U32(header + 76 + 4 * i));
    std::uint32_t next = U32(header + 68);
    const std::uint32_t extensionSectors = U32(header + 72);
    std::vector<char> sector(sectorSize_);
    for (std::uint32_t n = 0; fatList.size() < fatSectors; ++n) {
        // Both limits bound the walk, so extension sectors that link back to each other cannot
        // keep it going.
        if (n >= extensionSectors || n >= sectorCount_) return STG_E_DOCFILECORRUPT;
        hr = ReadSector(next, sector.data());
        if (FAILED(hr)) return hr;
        // The last number of an extension sector links to the next one, so 512 bytes hold 127
        // table sectors. A table of 200 sectors takes 109 from the header and 91 from one
        // extension sector.
        for (std::uint32_t i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i)
            fatList.push_back(U32(sector.data() + 4 * i));
        next = U32(sector.data() + 4 * (perSector - 1));
    }
    fat_.clear();
    fat_.reserve(static_cast<std::size_t>(fatSectors) * perSector);
    for (std::uint32_t s : fatList) {
        hr = ReadSector(s, sector.data());
        if (FAILED(hr)) return hr;
        for (std::uint32_t i = 0; i < perSector; ++i) fat_.push_back(U32(sector.data() + 4 * i));
    }

    // The directory, whose first entry is the root storage.
    std::vector<std::uint32_t> chain;
    // The directory's length is not taken from the header; needed is 0, so the chain is followed
    // to its end marker.
    hr = Chain(U32(header + 48), fat_, sectorCount_, 0, &chain);
    if (FAILED(hr)) return hr;
    directory_.assign(chain.size() * sectorSize_, '\0');
    for (std::size_t i = 0; i < chain.size(); ++i) {
        hr = ReadSector(chain[i], directory_.data() + i * sectorSize_);
        if (FAILED(hr)) return hr;
    }
    if (directory_.empty() || EntryAt(0).type != kRootType) return STG_E_DOCFILECORRUPT;

    // The mini allocation table.
    const std::uint32_t miniFatSectors = U32(header + 64);
    miniFat_.clear();
    if (miniFatSectors > 0) {
        // Rejected before the chain is read. A count of 0 never reaches Chain, where it would mean
        // reading to the end.
        if (miniFatSectors > sectorCount_) return STG_E_DOCFILECORRUPT;
        hr = Chain(U32(header + 60), fat_, sectorCount_, miniFatSectors, &chain);
        if (FAILED(hr)) return hr;
        for (std::uint32_t s : chain) {
            hr = ReadSector(s, sector.data());
            if (FAILED(hr)) return hr;
            for (std::uint32_t i = 0; i < perSector; ++i)
                miniFat_.push_back(U32(sector.data() + 4 * i));
        }
    }
    return S_OK;
}

// The id must be below the number of entries in directory_; nothing is checked here. Root entry 0
// is available once Open has found the directory not empty.
CompoundFile::Entry CompoundFile::EntryAt(std::uint32_t id) const {
    const char* p = directory_.data() + static_cast<std::size_t>(id) * kEntrySize;
    Entry e;
    const std::uint16_t nameBytes = U16(p + 64);
    // The length counts bytes including the final zero: 10 gives four characters. An impossible
    // length leaves the name empty, which matches no search.
    if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
        for (std::uint16_t i = 0; i + 2 < nameBytes; i += 2) e.name.push_back(U16(p + i));
    }
    e.type = static_cast<std::uint8_t>(p[66]);
    e.left = U32(p + 68);
    e.right = U32(p + 72);
    e.child = U32(p + 76);
    e.start = U32(p + 116);
    // With 512-byte sectors only the low half of the size counts.
    e.size = U32(p + 120);
    if (wideSizes_) e.size |= static_cast<std::uint64_t>(U32(p + 124)) << 32;
    return e;
}

HRESULT CompoundFile::RootStream(const std::string& name, std::vector<Extent>* extents,
                                 std::uint64_t* size) const {
    std::vector<char16_t> wanted;
    for (char c : name)
        wanted.push_back(Upper(static_cast<char16_t>(AnsiToUnicode(static_cast<BYTE>(c)))));
    // The name field has room for 32 units, one of them the terminator.
    if (wanted.empty() || wanted.size() > 31) return STG_E_INVALIDNAME;

    // The root's children are a tree of siblings; every entry is visited once at most.
    const std::uint32_t entries = static_cast<std::uint32_t>(directory_.size() / kEntrySize);
    std::vector<bool> seen(entries, false);
    std::vector<std::uint32_t> pending{EntryAt(0).child};
    bool found = false;
    Entry stream{};
    while (!pending.empty() && !found) {
        std::uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoStream) continue;
        // Sibling links may not lead to the root or to an entry already visited, which also ends a
        // search through links that form a circle.
        if (id >= entries || seen[id] || id == 0) return STG_E_DOCFILECORRUPT;
        seen[id] = true;
        Entry e = EntryAt(id);
        if (e.type == kStreamType && e.name.size() == wanted.size()) {
            found = true;
            for (std::size_t i = 0; i < wanted.size() && found; ++i)
                found = Upper(e.name[i]) == wanted[i];
            if (found) stream = e;
        }
        // Both sides are searched, so the result does not depend on the tree being sorted. The
        // entry's child is not followed: streams inside substorages are not found.
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    if (!found) return STG_E_FILENOTFOUND;
    // Keeps the sector counts computed below within what the file could hold.
    if (stream.size > dataSize_) return STG_E_DOCFILECORRUPT;

    extents->clear();
    *size = stream.size;
    // Has to return before Chain is called, because a needed count of 0 would follow the start
    // sector to the chain's end.
    if (stream.size == 0) return S_OK;
    std::vector<std::uint32_t> chain;
    auto add = [extents](std::uint64_t offset, std::uint32_t length) {
        // Neighbouring pieces become one extent: sectors 5 and 6 of 512 bytes give offset 3072
        // with length 1024. The second test keeps a merged length within 0x7FFFFFFF.
        if (!extents->empty() && extents->back().offset + extents->back().length == offset &&
            extents->back().length <= 0x7FFFFFFFu - length)
            extents->back().length += length;
        else
            extents->push_back(Extent{offset, length});
    };
    if (stream.size >= kMiniCutoff) {
        // Rounded up: 5000 bytes in 512-byte sectors need 10, and the last piece is 392 bytes
        // long.
        const std::size_t needed = (stream.size + sectorSize_ - 1) / sectorSize_;
        HRESULT hr = Chain(stream.start, fat_, sectorCount_, needed, &chain);
        if (FAILED(hr)) return hr;
        std::uint64_t left = stream.size;
        for (std::uint32_t s : chain) {
            const std::uint32_t n =
                left < sectorSize_ ? static_cast<std::uint32_t>(left) : sectorSize_;
            add((static_cast<std::uint64_t>(s) + 1) * sectorSize_, n);
            left -= n;
        }
        return S_OK;
    }

    // A small stream lives in mini sectors of the mini stream, which is the root's own chain.
    const Entry root = EntryAt(0);
    if (root.size > dataSize_) return STG_E_DOCFILECORRUPT;
    std::vector<std::uint32_t> miniStream;
    HRESULT hr = Chain(root.start, fat_, sectorCount_, (root.size + sectorSize_ - 1) / sectorSize_,
                       &miniStream);
    if (FAILED(hr)) return hr;
    // Rounded down, so a mini sector accepted by Chain lies wholly inside the mini stream and the
    // lookup in miniStream below stays in range.
    const std::uint32_t miniSectors = static_cast<std::uint32_t>(root.size / kMiniSectorSize);
    hr = Chain(stream.start, miniFat_, miniSectors,
               (stream.size + kMiniSectorSize - 1) / kMiniSectorSize, &chain);
    if (FAILED(hr)) return hr;
    std::uint64_t left = stream.size;
    for (std::uint32_t m : chain) {
        const std::uint64_t at = static_cast<std::uint64_t>(m) * kMiniSectorSize;
        // With 512-byte sectors, mini sector 9 starts at byte 576 of the mini stream: 64 bytes
        // into the second sector of the root's chain.
        const std::uint32_t sector = miniStream[at / sectorSize_];
        const std::uint32_t n =
            left < kMiniSectorSize ? static_cast<std::uint32_t>(left) : kMiniSectorSize;
        add((static_cast<std::uint64_t>(sector) + 1) * sectorSize_ + at % sectorSize_, n);
        left -= n;
    }
    return S_OK;
}

}  // namespace cfb
