// The setup background's DIB file (see tstk_bitmap_file.h).
#include "setupkit/tstk_bitmap_file.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "tfx/tfx_error.h"

namespace {

constexpr DWORD kFileHeader = 14;
constexpr DWORD kInfoHeader = 40;

// Reads a little-endian number from its last byte down, whatever the alignment: the bytes 36 04 00
// 00 give 0x436, or 1078.
DWORD Le(const BYTE* p, int bytes) {
    DWORD v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

CTstkBitmapFile::~CTstkBitmapFile() {
    std::free(m_info);
    if (m_bitsMemory) {
        GlobalUnlock(m_bitsMemory);
        GlobalFree(m_bitsMemory);
    }
    if (m_palette) DeleteObject(m_palette);
    Close();
}

BOOL CTstkBitmapFile::Invalid() {
    TfxError("ERR_TFXRESBITMAP", GetPath().c_str());
    return FALSE;
}

DWORD CTstkBitmapFile::ColoursOf(WORD bitCount) {
    return bitCount <= 8 ? 1u << bitCount : 0;
}

// Reads and checks the headers on the first call, and the getters rely on it. The members are set
// only after the last check, so a failed call leaves m_info null and the next one tries again.
BOOL CTstkBitmapFile::ReadInfo() {
    if (m_info) return TRUE;
    const LONG length = GetLength();
    if (length < 0) return FALSE;
    const unsigned long long size = static_cast<unsigned long long>(length);
    // Room for the file header and the first field of the header behind it, which is that header's
    // size.
    BYTE head[kFileHeader + 4];
    if (Seek(0, 0) == -1) return Invalid();
    const UINT got = Read(head, sizeof head);
    if (got == 0xFFFF) return FALSE;
    if (got != sizeof head || head[0] != 'B' || head[1] != 'M') return Invalid();
    const DWORD bitsAt = Le(head + 10, 4);
    const DWORD headerSize = Le(head + kFileHeader, 4);
    // Whichever of the three sizes it is, only the first 40 bytes are used, as the longer headers
    // begin with the same fields.
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) return Invalid();
    if (kFileHeader + headerSize > size) return Invalid();
    BYTE header[kInfoHeader];
    if (Seek(kFileHeader, 0) == -1) return Invalid();
    const UINT gotHeader = Read(header, sizeof header);
    if (gotHeader == 0xFFFF) return FALSE;
    if (gotHeader != sizeof header) return Invalid();
    const LONG width = static_cast<LONG>(Le(header + 4, 4));
    const LONG height = static_cast<LONG>(Le(header + 8, 4));
    const WORD bitCount = static_cast<WORD>(Le(header + 14, 2));
    const DWORD compression = Le(header + 16, 4);
    DWORD used = Le(header + 32, 4);
    // A negative height would mean rows stored from the top down; such files are refused too.
    if (width <= 0 || height <= 0) return Invalid();
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return Invalid();
    if (compression != BI_RGB) return Invalid();
    if (used > (bitCount <= 8 ? ColoursOf(bitCount) : 256u)) return Invalid();
    // A count of 0 means the full table for the depth: 8 bits give 256 colours and 1024 bytes, 24
    // bits give none.
    const DWORD table = used ? used * 4 : ColoursOf(bitCount) * 4;
    const unsigned long long tableAt = kFileHeader + headerSize;
    if (tableAt + table > size) return Invalid();
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes. The
    // 64-bit arithmetic keeps large dimensions from wrapping before the check against the file's
    // size.
    const unsigned long long rowSize =
        (static_cast<unsigned long long>(width) * bitCount + 31) / 32 * 4;
    const unsigned long long image = rowSize * static_cast<unsigned long long>(height);
    // An offset that points into the headers or the table is not followed; the rows are then taken
    // to start right behind the table.
    const unsigned long long rowsAt = bitsAt >= tableAt + table ? bitsAt : tableAt + table;
    if (image > 0xFFFFFFFFull || rowsAt + image > size) return Invalid();

    BYTE* info = static_cast<BYTE*>(std::malloc(kInfoHeader + table));
    if (!info) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    std::memcpy(info, header, kInfoHeader);
    if (table) {
        if (Seek(static_cast<LONG>(tableAt), 0) == -1) {
            std::free(info);
            return Invalid();
        }
        const UINT gotTable = Read(info + kInfoHeader, static_cast<UINT>(table));
        if (gotTable != table) {
            std::free(info);
            return gotTable == 0xFFFF ? FALSE : Invalid();
        }
    }
    // The header handed out is the 40-byte one, sized for these rows and colours.
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info);
    h->biSize = kInfoHeader;
    h->biSizeImage = static_cast<DWORD>(image);
    if (h->biClrUsed == 0) h->biClrUsed = ColoursOf(bitCount);
    m_info = info;
    m_tableSize = table;
    m_bitsOffset = static_cast<DWORD>(rowsAt);
    m_imageSize = static_cast<DWORD>(image);
    return TRUE;
}

BOOL CTstkBitmapFile::GetInfo(BITMAPINFO** info) {
    if (!ReadInfo()) return FALSE;
    if (info) *info = reinterpret_cast<BITMAPINFO*>(m_info);
    return TRUE;
}

DWORD CTstkBitmapFile::GetColourTableSize() {
    return ReadInfo() ? m_tableSize : 0;
}

LONG CTstkBitmapFile::GetWidth() {
    return ReadInfo() ? reinterpret_cast<BITMAPINFOHEADER*>(m_info)->biWidth : -1;
}

LONG CTstkBitmapFile::GetHeight() {
    return ReadInfo() ? reinterpret_cast<BITMAPINFOHEADER*>(m_info)->biHeight : -1;
}

// Loads the rows once. The memory stays locked until the destructor, so the pointer handed out
// holds for the object's life and is not the caller's to free.
BOOL CTstkBitmapFile::GetBits(void** bits) {
    if (m_bits) {
        if (bits) *bits = m_bits;
        return TRUE;
    }
    if (!ReadInfo()) return FALSE;
    if (Seek(static_cast<LONG>(m_bitsOffset), 0) == -1) return Invalid();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, m_imageSize ? m_imageSize : 1);
    void* locked = memory ? GlobalLock(memory) : nullptr;
    if (!locked) {
        if (memory) GlobalFree(memory);
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    const LONG got = ReadHuge(locked, m_imageSize);
    if (got < 0 || static_cast<DWORD>(got) != m_imageSize) {
        GlobalUnlock(memory);
        GlobalFree(memory);
        return got < 0 ? FALSE : Invalid();
    }
    m_bitsMemory = memory;
    m_bits = locked;
    if (bits) *bits = m_bits;
    return TRUE;
}

// Keeps one palette, made for one extra colour, where -1 stands for none. Asking with another
// value builds a new palette and deletes the old one, so a handle from an earlier call must no
// longer be in use by then.
BOOL CTstkBitmapFile::GetPalette(HPALETTE* palette, LONG extra) {
    if (m_palette && m_paletteExtra == extra) {
        *palette = m_palette;
        return TRUE;
    }
    if (!ReadInfo()) return FALSE;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(m_info);
    const DWORD colours = m_tableSize / 4;
    const DWORD entries = colours + (extra == -1 ? 0 : 1);
    // LOGPALETTE already contains one entry, so 256 colours and the extra one, 257 entries, need
    // room for 256 more.
    std::size_t bytes = sizeof(LOGPALETTE) + (entries ? entries - 1 : 0) * sizeof(PALETTEENTRY);
    auto* logical = static_cast<LOGPALETTE*>(std::calloc(1, bytes));
    if (!logical) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(entries);
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(m_info + kInfoHeader);
    for (DWORD i = 0; i < colours; ++i)
        logical->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    if (extra != -1) {
        const COLORREF c = static_cast<COLORREF>(extra);
        // The extra colour goes last, so the bitmap's own colours keep their indices.
        logical->palPalEntry[colours] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    (void)h;
    HPALETTE made = CreatePalette(logical);
    std::free(logical);
    if (!made) {
        TfxError("ERR_TFXGDIPALETTE");
        return FALSE;
    }
    // The old palette goes only once the new one exists, so a failure above leaves the cached one
    // usable.
    if (m_palette) DeleteObject(m_palette);
    m_palette = made;
    m_paletteExtra = extra;
    *palette = m_palette;
    return TRUE;
}
