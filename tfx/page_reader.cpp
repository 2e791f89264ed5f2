// The page reader (see page_reader.h). Pages live in a list, the most recently used first; a
// miss reads a new page while fewer than the memory count are held, else reuses the least
// recently used one, which moves into its temporary slot (when there is a temporary file) while
// the wanted page comes from its own slot when that holds it, else from the file. A failing
// temporary file is dropped and the pages come from the file again.
#include "tfx/page_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/kernel/dosfile.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/tempname.h"
#include "platform/libs/qvlib/qvlib.h"
#include "tfx/byte_order.h"
#include "tfx/prefix_tree.h"
#include "tfx/tfx_file.h"

namespace {

// Page offsets are multiples of 512, so this value can mark an empty slot without matching a real
// page.
constexpr DWORD kNoPage = 0xFFFFFFFF;
constexpr DWORD kSlotSize = 20;

// A cache size from qvviewer.ini: a decimal number (a minus sign counts as 0), the default when
// the key is missing or the number is 65536 or more.
int CacheSetting(LPCSTR key, int defaultValue) {
    char text[64];
    GetPrivateProfileString("IndexServer", key, "", text, sizeof text, "qvviewer.ini");
    if (!text[0]) return defaultValue;
    if (text[0] == '-') return 0;
    unsigned long long n = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<unsigned>(*p - '0');
        // Stopping here keeps n far from overflow however many digits follow, and lets the result
        // fit the WORD that OpenIndexFile casts it to: 65535 passes, 65536 gives the default.
        if (n >= 65536) return defaultValue;
    }
    return static_cast<int>(n);
}

// Reads a node's bytes forward, fetching more from the reader as they are needed.
class NodeCursor {
public:
    NodeCursor(CTfxPageReader& reader, DWORD offset) : reader_(reader), offset_(offset) {}

    // Answers a pointer to the next n bytes of the node and moves past them. The pointer holds
    // only until the next Take, because growing data_ can move the buffer; callers copy or use the
    // bytes first.
    WORD Take(DWORD n, const BYTE** bytes) {
        const unsigned long long end = static_cast<unsigned long long>(offset_) + used_ + n;
        if (end > reader_.GetLength()) return TFX_PAGE_INVALID;
        if (used_ + n > data_.size()) {
            const DWORD have = static_cast<DWORD>(data_.size());
            // Fetches up to a page beyond what is held, but at least what was asked for and
            // nothing past the end of the file. For a node at 1000 in a file of 1200 bytes, the
            // first Take(5) fetches max(5, min(512, 200)) = 200 bytes.
            const unsigned long long want = std::max<unsigned long long>(
                used_ + n, std::min<unsigned long long>(have + CTfxPageReader::kPageSize,
                                                        reader_.GetLength() - offset_));
            try {
                data_.resize(static_cast<size_t>(want));
            } catch (const std::bad_alloc&) {
                return TFX_PAGE_INTERNAL;
            }
            if (WORD r = reader_.Read(offset_ + have, data_.data() + have,
                                      static_cast<DWORD>(want - have)))
                return r;
        }
        *bytes = data_.data() + used_;
        used_ += n;
        return TFX_PAGE_OK;
    }
    // Assembles the number lowest byte first. The width must be 4 or less, or the shift would
    // exceed a DWORD; FindInTree checks the widths it reads with ValidWidth.
    WORD TakeNumber(DWORD width, DWORD* value) {
        const BYTE* p = nullptr;
        if (WORD r = Take(width, &p)) return r;
        *value = 0;
        for (DWORD i = 0; i < width; ++i) *value |= static_cast<DWORD>(p[i]) << (8 * i);
        return TFX_PAGE_OK;
    }

private:
    CTfxPageReader& reader_;
    DWORD offset_;
    DWORD used_ = 0;
    std::vector<BYTE> data_;
};

bool ValidWidth(DWORD w) {
    return w == 1 || w == 2 || w == 4;
}

}  // namespace

CTfxPageReader::~CTfxPageReader() {
    Close();
}

// Handles of -1 mark what is already closed, so this can run repeatedly: OpenFile calls it first,
// failed opens call it, and so does the destructor. The temporary file is closed before it is
// deleted.
void CTfxPageReader::Close() {
    if (m_handle != -1) _QVCLOSE(m_handle);
    m_handle = -1;
    if (m_tempHandle != -1) _dos_close(m_tempHandle);
    m_tempHandle = -1;
    if (!m_tempName.empty()) _dos_unlink(m_tempName.c_str());
    m_tempName.clear();
    m_tempPages = 0;
    m_slotMap.clear();
    m_pages.clear();
    m_scratch.clear();
    m_indexes.clear();
    m_length = 0;
    m_version = 0;
}

WORD CTfxPageReader::OpenFile(LPCSTR path, WORD memoryPages, WORD tempPages) {
    Close();
    m_handle = _QVOPEN(path);
    if (m_handle == -1) return TFX_PAGE_CANTOPEN;
    // The length comes back as a signed LONG, so an accepted file stays below 2 gigabytes and
    // LoadFromFile can cast its offsets back to LONG.
    const LONG length = _QVSEEK(m_handle, 0, DOS_SEEK_END);
    if (length < 0) {
        Close();
        return TFX_PAGE_CANTOPEN;
    }
    m_length = static_cast<DWORD>(length);
    // GetPage takes the last list entry as its victim once the list is full, which needs a limit
    // of at least one page.
    m_memoryPages = std::max<WORD>(memoryPages, 1);
    if (tempPages > 0) {
        char name[MAX_PATH] = {};
        int handle = -1;
        if (GetTempFileName(GetTempDrive(0), "CDR", 0, name) != 0) {
            // GetTempFileName has already created the file, so the name is kept before the open is
            // tried; Close then deletes the file even when the open or the allocations below fail.
            m_tempName = name;
            if (_dos_open(name, _O_RDWR | SH_DENYRW, &handle) == 0) {
                try {
                    m_slotMap.assign(tempPages, kNoPage);
                    m_scratch.resize(kPageSize);
                    // Set only after both allocations have succeeded, since GetPage takes a handle
                    // other than -1 to mean that the slot map and scratch page are ready. Without
                    // it the reader still works, from memory and the source file.
                    m_tempHandle = handle;
                    m_tempPages = tempPages;
                } catch (const std::bad_alloc&) {
                    _dos_close(handle);
                }
            }
        }
    }
    return TFX_PAGE_OK;
}

WORD CTfxPageReader::OpenTree(LPCSTR path, WORD memoryPages, WORD tempPages) {
    return OpenFile(path, memoryPages, tempPages);
}

WORD CTfxPageReader::OpenIndexFile(LPCSTR path) {
    const int external = CacheSetting("ExternalCache", 0);
    const int internal = std::max(CacheSetting("InternalCache", kDefaultInternalPages), 1);
    if (WORD r = OpenFile(path, static_cast<WORD>(internal), static_cast<WORD>(external))) return r;
    WORD r = ReadDirectory();
    if (r) Close();
    return r;
}

// Checks the standard header, then reads the directory behind it: a size, a count, and for each
// index a 2-byte name length, the name and a 20-byte slot. It uses Read, so the file must already
// be open; OpenIndexFile closes it again on failure.
WORD CTfxPageReader::ReadDirectory() {
    BYTE header[TFX_STDHDR_SIZE];
    if (Read(0, header, sizeof header)) return TFX_PAGE_INVALID;
    const WORD headerSize = static_cast<WORD>(header[8] | header[9] << 8);
    if (TfxGetU32(header) != TFX_STDHDR_MAGIC1 || TfxGetU32(header + 4) != TFX_STDHDR_MAGIC2 ||
        TfxGetU32(header + 10) != TFX_FILETYPE_CDX || headerSize < TFX_STDHDR_SIZE)
        return TFX_PAGE_INVALID;
    m_version = TfxGetU32(header + 14);
    if (m_version >> 16) return TFX_PAGE_VERSION;
    DWORD size = 0, count = 0;
    if (ReadU32(headerSize, &size) || ReadU32(headerSize + 4u, &count) || size < 4)
        return TFX_PAGE_INVALID;
    // The size counts the 4-byte count field but not itself, hence the 4 added here and the 4
    // taken off below.
    const unsigned long long end = static_cast<unsigned long long>(headerSize) + 4 + size;
    if (end > m_length) return TFX_PAGE_INVALID;
    const DWORD bytes = size - 4;
    // An entry needs at least 22 bytes, so this bounds the count before memory is reserved for it.
    // With 100 bytes, 4 entries (88) pass and 5 (110) are refused.
    if (static_cast<unsigned long long>(count) * (2 + kSlotSize) > bytes) return TFX_PAGE_INVALID;
    try {
        std::vector<BYTE> dir(bytes);
        if (Read(headerSize + 8u, dir.data(), bytes)) return TFX_PAGE_INVALID;
        m_indexes.reserve(count);
        DWORD at = 0;
        for (DWORD i = 0; i < count; ++i) {
            if (bytes - at < 2) return TFX_PAGE_INVALID;
            const DWORD nameLength = dir[at] | dir[at + 1] << 8;
            at += 2;
            // at never exceeds bytes, so the subtraction cannot wrap; the check covers both the
            // name and the slot after it.
            if (bytes - at < nameLength + kSlotSize) return TFX_PAGE_INVALID;
            Index index;
            index.name.assign(reinterpret_cast<const char*>(dir.data() + at), nameLength);
            at += nameLength;
            const BYTE* s = dir.data() + at;
            index.slot = {TfxGetU32(s), TfxGetU32(s + 4), TfxGetU32(s + 8), TfxGetU32(s + 12),
                          TfxGetU32(s + 16)};
            at += kSlotSize;
            m_indexes.push_back(std::move(index));
        }
    } catch (const std::bad_alloc&) {
        return TFX_PAGE_INTERNAL;
    }
    return TFX_PAGE_OK;
}

// Fills data with the page at offset, which must lie below m_length. The buffer is zeroed first,
// so a short last page ends in zeros.
WORD CTfxPageReader::LoadFromFile(DWORD offset, std::vector<BYTE>& data) {
    data.assign(kPageSize, 0);
    // The last page may be partial: in a file of 1300 bytes the page at 1024 must give 276 bytes.
    // Fewer than expected means a failed read.
    const DWORD expected = std::min<DWORD>(kPageSize, m_length - offset);
    if (_QVSEEK(m_handle, static_cast<LONG>(offset), DOS_SEEK_SET) != static_cast<LONG>(offset))
        return TFX_PAGE_INVALID;
    const int got = _QVREAD(m_handle, data.data(), kPageSize);
    return got < 0 || static_cast<DWORD>(got) < expected ? TFX_PAGE_INVALID : TFX_PAGE_OK;
}

// Finds or loads the page that starts at offset, a multiple of 512 inside the file, and moves it
// to the front of the list. The answered pointer is good only until the next call, which may reuse
// that page for another offset; Read copies from it at once.
WORD CTfxPageReader::GetPage(DWORD offset, const Page** page) {
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        if (it->offset == offset) {
            m_pages.splice(m_pages.begin(), m_pages, it);
            *page = &m_pages.front();
            return TFX_PAGE_OK;
        }
    }
    try {
        if (m_pages.size() < m_memoryPages) {
            Page fresh;
            fresh.offset = offset;
            // The page joins the list only after a good load, so a failed read leaves the cache
            // unchanged.
            if (WORD r = LoadFromFile(offset, fresh.data)) return r;
            m_pages.push_front(std::move(fresh));
            *page = &m_pages.front();
            return TFX_PAGE_OK;
        }
    } catch (const std::bad_alloc&) {
        return TFX_PAGE_INTERNAL;
    }
    auto victim = std::prev(m_pages.end());
    bool fromSlot = false;
    if (m_tempHandle != -1) {
        // Pages share slots by page number modulo the slot count: with 8 slots, offsets 5120 (page
        // 10) and 9216 (page 18) both use slot 2.
        const DWORD wanted = (offset / kPageSize) % m_tempPages;
        const DWORD own = (victim->offset / kPageSize) % m_tempPages;
        long at = 0;
        unsigned n = 0;
        bool ok = true;
        // The wanted page is read into m_scratch before the victim is written, because both may
        // use the same slot and the write would destroy it.
        if (m_slotMap[wanted] == offset) {
            ok = _dos_seek(m_tempHandle, static_cast<long>(wanted) * kPageSize, DOS_SEEK_SET,
                           &at) == 0 &&
                 _dos_read(m_tempHandle, m_scratch.data(), kPageSize, &n) == 0 && n == kPageSize;
            fromSlot = ok;
        }
        // Pages are never changed, so a page whose slot still holds it need not be written again.
        if (m_slotMap[own] != victim->offset)
            ok = ok &&
                 _dos_seek(m_tempHandle, static_cast<long>(own) * kPageSize, DOS_SEEK_SET, &at) ==
                     0 &&
                 _dos_write(m_tempHandle, victim->data.data(), kPageSize, &n) == 0 &&
                 n == kPageSize;
        if (ok) {
            // The map is changed only after a complete write, so it never names a page that its
            // slot does not fully hold.
            m_slotMap[own] = victim->offset;
        } else {
            // The temporary file failed: without it pages come from the file.
            fromSlot = false;
            _dos_close(m_tempHandle);
            m_tempHandle = -1;
            _dos_unlink(m_tempName.c_str());
            m_tempName.clear();
            m_tempPages = 0;
        }
    }
    if (fromSlot) {
        // Swapping avoids a copy and leaves m_scratch with the victim's old 512-byte buffer, ready
        // for the next slot read.
        victim->data.swap(m_scratch);
    } else if (WORD r = LoadFromFile(offset, victim->data)) {
        // The failed load has already overwritten the victim's data, so the entry must go; left in
        // the list, it would answer for its old offset with wrong bytes.
        m_pages.erase(victim);
        return r;
    }
    victim->offset = offset;
    m_pages.splice(m_pages.begin(), m_pages, victim);
    *page = &m_pages.front();
    return TFX_PAGE_OK;
}

WORD CTfxPageReader::Read(DWORD offset, void* buffer, DWORD length) {
    // The sum is taken in 64 bits so that a large offset plus length cannot wrap round and pass.
    if (m_handle == -1 || static_cast<unsigned long long>(offset) + length > m_length)
        return TFX_PAGE_INVALID;
    BYTE* out = static_cast<BYTE*>(buffer);
    while (length > 0) {
        // A range may cross pages, so it is copied piece by piece: 20 bytes at offset 500 take 12
        // from the page at 0 and 8 from the page at 512.
        const DWORD start = offset / kPageSize * kPageSize;
        const Page* page = nullptr;
        if (WORD r = GetPage(start, &page)) return r;
        const DWORD within = offset - start;
        const DWORD n = std::min(length, kPageSize - within);
        std::memcpy(out, page->data.data() + within, n);
        out += n;
        offset += n;
        length -= n;
    }
    return TFX_PAGE_OK;
}

WORD CTfxPageReader::ReadU32(DWORD offset, DWORD* value) {
    BYTE b[4];
    if (WORD r = Read(offset, b, 4)) return r;
    *value = TfxGetU32(b);
    return TFX_PAGE_OK;
}

WORD CTfxPageReader::ReadU16(DWORD offset, WORD* value) {
    BYTE b[2];
    if (WORD r = Read(offset, b, 2)) return r;
    *value = static_cast<WORD>(b[0] | b[1] << 8);
    return TFX_PAGE_OK;
}

// Walks down from the root, comparing word with the keys of each node and entering the child of
// the last key below it. Stored keys are shortened by the builder: "apple", "apricot" and "banana"
// in one root node become "a", "apr" and "b". A search for "apricot" passes "a" and "apr", stops
// at "b" and answers the value of "apricot".
WORD CTfxPageReader::FindInTree(DWORD root, std::string_view word, DWORD* value) {
    *value = 0;
    DWORD remembered = 0;
    std::string gathered, key;
    DWORD node = root;
    try {
        while (node != 0) {
            NodeCursor cursor(*this, node);
            const BYTE* p = nullptr;
            if (WORD r = cursor.Take(5, &p)) return r;
            // The first four bytes are the parent's offset, not needed here. The fifth holds both
            // widths less one: 0x13 means 2-byte lengths and 4-byte values.
            const DWORD lengthWidth = (p[4] >> 4) + 1u, valueWidth = (p[4] & 15) + 1u;
            if (!ValidWidth(lengthWidth) || !ValidWidth(valueWidth)) return TFX_PAGE_INVALID;
            DWORD prefixLength = 0, count = 0;
            if (WORD r = cursor.TakeNumber(lengthWidth, &prefixLength)) return r;
            if (WORD r = cursor.Take(prefixLength, &p)) return r;
            // Each node stores only what it adds to the prefix of the nodes above, so the text
            // gathered on the way down must be kept between nodes.
            gathered.append(reinterpret_cast<const char*>(p), prefixLength);
            if (WORD r = cursor.TakeNumber(1, &count)) return r;
            DWORD child = 0;
            for (DWORD k = 0; k < count; ++k) {
                DWORD keyLength = 0, keyChild = 0, keyValue = 0;
                if (WORD r = cursor.TakeNumber(lengthWidth, &keyLength)) return r;
                if (WORD r = cursor.Take(keyLength, &p)) return r;
                key.assign(gathered);
                key.append(reinterpret_cast<const char*>(p), keyLength);
                if (WORD r = cursor.TakeNumber(4, &keyChild)) return r;
                if (WORD r = cursor.TakeNumber(valueWidth, &keyValue)) return r;
                const int c = TfxTreeCompare(word, key);
                // Keys are in ascending order, so no later key of this node can be at or below the
                // word.
                if (c < 0) break;
                if (c == 0) {
                    *value = keyValue;
                    return TFX_PAGE_OK;
                }
                // Kept across nodes: when every key of the child is above the word, this key's
                // value is still the answer.
                remembered = keyValue;
                child = keyChild;
            }
            // The builder lays a child out after its node, so offsets must grow on the way down;
            // this is what ends the walk on a file whose links form a loop.
            if (child != 0 && child <= node) return TFX_PAGE_INVALID;
            node = child;
        }
    } catch (const std::bad_alloc&) {
        return TFX_PAGE_INTERNAL;
    }
    *value = remembered;
    return TFX_PAGE_OK;
}

// Either output pointer may be null when the caller does not want that part.
WORD CTfxPageReader::GetIndex(DWORD n, std::string* name, TfxCdxSlot* slot) const {
    if (n >= m_indexes.size()) return TFX_PAGE_INTERNAL;
    if (name) *name = m_indexes[n].name;
    if (slot) *slot = m_indexes[n].slot;
    return TFX_PAGE_OK;
}

// Searches in directory order, so the first of several equal names is found. Both outputs may be
// null, and neither is touched when there is no match.
WORD CTfxPageReader::FindIndex(std::string_view name, DWORD* n, TfxCdxSlot* slot) const {
    for (DWORD i = 0; i < m_indexes.size(); ++i) {
        if (m_indexes[i].name.size() == name.size() &&
            TfxTreeCompare(m_indexes[i].name, name) == 0) {
            if (n) *n = i;
            if (slot) *slot = m_indexes[i].slot;
            return TFX_PAGE_OK;
        }
    }
    return TFX_PAGE_INTERNAL;
}
