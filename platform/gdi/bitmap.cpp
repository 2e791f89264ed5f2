// Bitmaps and blits: device bitmaps (monochrome or colour), DIBs at 1, 4, 8 and 24 bits per pixel
// read and written row by row, DIB sections whose caller-visible pixels are kept in step with the
// raster they are drawn through, and BitBlt/StretchBlt/PatBlt/StretchDIBits/SetDIBitsToDevice over
// the full ternary raster-operation table. Monochrome sources take the destination's text colour
// for black and its background colour for white; colour sources turn white in a monochrome
// destination where they match the source's background colour.
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace gdi {
namespace {

// Caps the area on top of the limit on each side: 32767 x 2048 is 67,106,816 pixels and passes,
// 32767 x 2049 is 67,139,583 and fails.
constexpr long kMaxPixels = 64L * 1024 * 1024;

// The sides are tested before the product, so w * h is at most 32767 * 32767 = 1,073,676,289 when
// it is computed and fits a 32-bit long.
bool SizeOk(long w, long h) {
    return w > 0 && h > 0 && w <= 32767 && h <= 32767 && w * h <= kMaxPixels;
}

// Monochrome and colour bitmaps share one raster format, so code that writes to a monochrome one
// has to reduce its pixels to black or white itself. The raster starts black.
HBITMAP NewBitmap(int w, int h, bool mono) {
    auto b = std::make_unique<BitmapObject>();
    b->type = OBJ_BITMAP;
    b->mono = mono;
    b->bitsPixel = mono ? 1 : 24;
    b->raster = Raster(w, h, kBlack);
    return Hnd<HBITMAP>(AddObject(std::move(b)));
}

// Only a memory DC takes its depth from a bitmap. A null DC, another kind of DC or a bitmap that
// is not found counts as colour.
bool DcIsMono(const DcObject* dc) {
    if (!dc || dc->kind != DcKind::Memory) return false;
    BitmapObject* b = FindBitmap(dc->state.bitmap);
    return b && b->mono;
}

// Packs each entry as 0xRRGGBB, the layout the 24-bit reader also produces: red 0x12, green 0x34,
// blue 0x56 becomes 0x123456.
std::vector<Pixel> TableColors(const std::vector<RGBQUAD>& t) {
    std::vector<Pixel> out;
    for (const RGBQUAD& q : t)
        out.push_back((static_cast<Pixel>(q.rgbRed) << 16) | (static_cast<Pixel>(q.rgbGreen) << 8) |
                      q.rgbBlue);
    return out;
}

// A negative biHeight marks a DIB stored top row first, so sizes and row counts need the magnitude
// while ImageRow looks at the sign.
int AbsHeight(const BITMAPINFOHEADER& h) {
    return h.biHeight < 0 ? -h.biHeight : h.biHeight;
}

// The caller must pass a depth that DibSupported accepts, since whatever is not 1, 4 or 8 is read
// as 24 bits, and a row that reaches as far as x.
Pixel ReadDibPixel(const BITMAPINFOHEADER& h, const std::vector<Pixel>& colors, const BYTE* row,
                   int x) {
    // A pixel may hold an index past a short table, for example byte 200 in an 8-bit DIB with 16
    // colours; it reads as black instead of running off the vector.
    auto lookup = [&](unsigned i) { return i < colors.size() ? colors[i] : kBlack; };
    switch (h.biBitCount) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 looks at byte 1 and shifts it right by
            // 5.
            return lookup((row[x >> 3] >> (7 - (x & 7))) & 1);
        case 4:
            // Even columns are in the high half of the byte: 0xA5 gives index 10 for x = 0 and 5
            // for x = 1.
            return lookup((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
        case 8:
            return lookup(row[x]);
        default: {
            // Stored in the order blue, green, red.
            const BYTE* p = row + x * 3;
            return (static_cast<Pixel>(p[2]) << 16) | (static_cast<Pixel>(p[1]) << 8) | p[0];
        }
    }
}

// Scan s of a DIB (counted from its first stored row) is this row of the image from the top.
int ImageRow(const BITMAPINFOHEADER& h, int scan) {
    // With a height of 10, scan 0 of a bottom-up DIB is image row 9 and scan 9 is row 0. The
    // mapping is its own inverse, so reading and writing back use the same call.
    return h.biHeight < 0 ? scan : AbsHeight(h) - 1 - scan;
}

// Selects the conversion in Transfer. Color is compared with the source background when the
// destination is monochrome, Mono is replaced by the destination's text and background colours,
// and Dib goes through MonoFromPixel.
enum class SourceKind { Color, Mono, Dib };

// Borrows the raster, which must stay alive and in place until Transfer returns.
struct Source {
    const Raster* raster = nullptr;
    SourceKind kind = SourceKind::Color;
    Pixel bk = kWhite;  // a colour source's background, for a monochrome destination
};

// Copies src[sx, sy, sw, sh] (negative sizes mirror) onto the canvas's target rectangle dst
// (negative sizes mirror too) with the raster operation.
void Transfer(Canvas& cv, int dx, int dy, int dw, int dh, const Source* src, int sx, int sy, int sw,
              int sh, DWORD rop) {
    DcObject* dc = cv.Dc();
    // The operation's truth table is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
    // The pattern selects between the two halves of the truth table, so equal halves mean it has
    // no influence. SRCCOPY (0xCC) has C and C and needs no brush; PATCOPY (0xF0) has F and 0 and
    // does.
    bool usesPattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
    // The source selects between neighbouring pairs of bits. For 0xCC the masked values are 0x33
    // and 0x00, so the source matters; for 0xF0 both are 0x30, so it does not.
    bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    // Two negative sizes cancel out. This has to be worked out before the sizes are made positive
    // below.
    bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    // A negative width extends to the left of dx: dx = 100 with dw = -20 becomes the columns 80 to
    // 99.
    if (dw < 0) {
        dx += dw;
        dw = -dw;
    }
    if (dh < 0) {
        dy += dh;
        dh = -dh;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    // A null source is fine as long as the operation ignores it, which is how PatBlt calls this.
    if (dw == 0 || dh == 0 || (usesSource && (!src || sw == 0 || sh == 0))) return;
    Pixel textPix = ResolveColor(*dc, dc->state.textColor);
    Pixel bkPix = ResolveColor(*dc, dc->state.bkColor);
    bool dstMono = cv.Mono();
    // Dereferences src, so it may only run when usesSource holds. Mono to mono and colour to
    // colour pass through unchanged.
    auto convert = [&](Pixel s) {
        if (src->kind == SourceKind::Mono) return dstMono ? s : (s == kBlack ? textPix : bkPix);
        if (!dstMono) return s;
        if (src->kind == SourceKind::Color) return s == src->bk ? kWhite : kBlack;
        return MonoFromPixel(s);
    };
    // The source block, converted, before anything is written (source and destination may be
    // the same raster).
    std::vector<Pixel> block;
    // False where a destination pixel has no source pixel inside the raster; the second pass
    // leaves those destination pixels as they were.
    std::vector<bool> present;
    if (usesSource) {
        block.resize(static_cast<std::size_t>(dw) * dh);
        present.resize(block.size());
        int mode = dc->state.stretchMode;
        for (int j = 0; j < dh; ++j) {
            int jj = flipY ? dh - 1 - j : j;
            // Rows y0 up to but not including y1 feed this destination row. Shrinking 10 rows to
            // 4, row 1 takes 2, 3 and 4; stretching 2 rows to 5, row 1 would get the empty range 0
            // to 0, which the max below widens to row 0. The product is taken in 64 bits so that
            // large sizes do not overflow.
            int y0 = static_cast<int>(static_cast<long long>(jj) * sh / dh);
            int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(jj + 1) * sh / dh));
            for (int i = 0; i < dw; ++i) {
                int ii = flipX ? dw - 1 - i : i;
                int x0 = static_cast<int>(static_cast<long long>(ii) * sw / dw);
                int x1 =
                    std::max(x0 + 1, static_cast<int>(static_cast<long long>(ii + 1) * sw / dw));
                // This mode drops surplus rows and columns instead of merging them, so the ranges
                // shrink to their first pixel.
                if (mode == COLORONCOLOR) {
                    x1 = x0 + 1;
                    y1 = std::min(y1, y0 + 1);
                }
                bool any = false;
                // WHITEONBLACK merges with OR, so light pixels survive shrinking; the other
                // merging mode uses AND, so dark ones do. The start value is the one that leaves
                // the first pixel unchanged.
                Pixel acc = mode == WHITEONBLACK ? kBlack : kWhite;
                for (int y = y0; y < y1 && (mode != COLORONCOLOR || !any); ++y)
                    for (int x = x0; x < x1; ++x) {
                        int px = sx + x, py = sy + y;
                        // The source rectangle may reach past the raster; pixels out there take no
                        // part in the merge.
                        if (!src->raster->Contains(px, py)) continue;
                        Pixel s = convert(src->raster->At(px, py));
                        if (mode == COLORONCOLOR) {
                            acc = s;
                            any = true;
                            break;
                        }
                        acc = mode == WHITEONBLACK ? (acc | s) : (acc & s);
                        any = true;
                    }
                // Indexed by the destination position. Mirroring was already applied through ii
                // and jj, so the second pass needs no flip.
                std::size_t k = static_cast<std::size_t>(j) * dw + i;
                block[k] = acc;
                present[k] = any;
            }
        }
    }
    for (int j = 0; j < dh; ++j)
        for (int i = 0; i < dw; ++i) {
            int x = dx + i, y = dy + j;
            // Canvas trims its clip rectangles to the raster, so this test also keeps the write
            // inside the target.
            if (!cv.Visible(x, y)) continue;
            Pixel s = 0, p = 0;
            if (usesSource) {
                std::size_t k = static_cast<std::size_t>(j) * dw + i;
                if (!present[k]) continue;
                s = block[k];
            }
            // A false answer from the brush leaves the destination pixel untouched.
            if (usesPattern && !cv.BrushPixel(dc->state.brush, x, y, p)) continue;
            cv.PlotRop3(x, y, p, s, rop3);
        }
}

// Headers longer than BITMAPINFOHEADER are accepted, which is why the colour table must be located
// through biSize and not through the size of the structure.
bool ValidInfo(const BITMAPINFO* info) {
    return info && info->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER) &&
           DibSupported(info->bmiHeader);
}

}  // namespace

// The decoding and row arithmetic rely on this having passed: uncompressed, one plane, one of four
// depths, and sides that keep the products small. Top-down images pass because the height is taken
// without its sign.
bool DibSupported(const BITMAPINFOHEADER& h) {
    return h.biCompression == BI_RGB && h.biPlanes == 1 &&
           (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24) &&
           SizeOk(h.biWidth, AbsHeight(h));
}

// Resolves the table to RGB once, so the pixel readers need not know whether it held colours or
// palette indexes. The caller must have validated info.
std::vector<Pixel> DibColors(const BITMAPINFO* info, UINT usage, const DcObject* dc) {
    int n = DibColorCount(info->bmiHeader);
    // The table starts after the header's own stated length.
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
    std::vector<Pixel> out;
    for (int i = 0; i < n; ++i) {
        if (usage == DIB_PAL_COLORS) {
            // Copied bytewise because the table may not be aligned. Palette indexes are 2 bytes
            // each, colours 4.
            WORD index;
            std::memcpy(&index, table + i * 2, 2);
            // The mask leaves only the three colour bytes, so the result has the same form as the
            // colours built from RGBQUADs. Without a DC there is no palette to ask and the entry
            // is black.
            out.push_back(dc ? ResolveColor(*dc, PALETTEINDEX(index)) & 0xFFFFFF : kBlack);
        } else {
            RGBQUAD q;
            std::memcpy(&q, table + i * 4, 4);
            out.push_back((static_cast<Pixel>(q.rgbRed) << 16) |
                          (static_cast<Pixel>(q.rgbGreen) << 8) | q.rgbBlue);
        }
    }
    return out;
}

// Replaces out with the whole image, top row first; on failure out is left alone. bits must hold
// DibImageBytes(h) bytes, which cannot be checked here.
bool DecodeDib(const BITMAPINFOHEADER& h, const std::vector<Pixel>& colors, const void* bits,
               Raster& out) {
    if (!DibSupported(h) || !bits) return false;
    int height = AbsHeight(h);
    out = Raster(h.biWidth, height, kBlack);
    DWORD stride = DibRowBytes(h);
    const BYTE* base = static_cast<const BYTE*>(bits);
    for (int s = 0; s < height; ++s) {
        const BYTE* row = base + static_cast<std::size_t>(s) * stride;
        int y = ImageRow(h, s);
        for (int x = 0; x < h.biWidth; ++x) out.At(x, y) = ReadDibPixel(h, colors, row, x);
    }
    return true;
}

// Smallest squared RGB distance wins, and the lower index wins a tie. In a table of black and
// white, 0x808080 is 3 * 128 * 128 = 49152 from black and 3 * 127 * 127 = 48387 from white, so it
// becomes index 1. An empty table answers 0.
int NearestIndex(const std::vector<Pixel>& colors, Pixel p) {
    int best = 0;
    long bestDist = -1;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // An exact match ends the search, so among duplicate colours the first one is chosen.
        if (colors[i] == p) return static_cast<int>(i);
        long dr = static_cast<long>((colors[i] >> 16) & 0xFF) - ((p >> 16) & 0xFF);
        long dg = static_cast<long>((colors[i] >> 8) & 0xFF) - ((p >> 8) & 0xFF);
        long db = static_cast<long>(colors[i] & 0xFF) - (p & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Changes only the bits that belong to x, so pixels sharing the byte keep their values and a row
// can be patched one pixel at a time. The padding at the end of the row is not touched.
void EncodeDibPixel(const BITMAPINFOHEADER& h, const std::vector<Pixel>& colors, BYTE* row, int x,
                    Pixel p) {
    if (h.biBitCount == 24) {
        row[x * 3] = static_cast<BYTE>(p);
        row[x * 3 + 1] = static_cast<BYTE>(p >> 8);
        row[x * 3 + 2] = static_cast<BYTE>(p >> 16);
        return;
    }
    unsigned i = static_cast<unsigned>(NearestIndex(colors, p));
    switch (h.biBitCount) {
        case 1: {
            // For x = 10 this is mask 0x20 in byte 1. A nonzero index sets the bit, zero clears
            // it.
            BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<BYTE>(i ? row[x >> 3] | m : row[x >> 3] & ~m);
            break;
        }
        case 4:
            row[x >> 1] = static_cast<BYTE>((x & 1) ? (row[x >> 1] & 0xF0) | i
                                                    : (row[x >> 1] & 0x0F) | (i << 4));
            break;
        default:
            row[x] = static_cast<BYTE>(i);
            break;
    }
}

// Accesses nest. Only the outermost one decodes the caller-visible bytes, which picks up pixels
// the program wrote directly; decoding again inside a nest would discard drawing not yet written
// back. Bitmaps without a DIB need none of this.
BitmapAccess::BitmapAccess(BitmapObject* bmp, bool write) : bmp_(bmp), write_(write) {
    if (!bmp_ || !bmp_->dib) return;
    if (bmp_->accessDepth++ == 0) {
        DecodeDib(bmp_->dib->header, TableColors(bmp_->dib->colors), bmp_->dibBits.data(),
                  bmp_->raster);
        // Kept so that the destructor can tell which pixels were drawn on.
        bmp_->snapshot = bmp_->raster;
    }
    // One writer anywhere in the nest is enough; the last access to end does the writing, even if
    // that one was opened for reading.
    if (write_) bmp_->pendingWrite = true;
}

// Writes back only the pixels that differ from the snapshot. If indexes 0 and 7 are both black, an
// untouched pixel holding 7 stays 7, whereas encoding it again would turn it into 0.
BitmapAccess::~BitmapAccess() {
    if (!bmp_ || !bmp_->dib) return;
    // The count goes down for readers too, and must reach zero before anything is written.
    if (--bmp_->accessDepth > 0 || !bmp_->pendingWrite) return;
    bmp_->pendingWrite = false;
    const BITMAPINFOHEADER& h = bmp_->dib->header;
    std::vector<Pixel> colors = TableColors(bmp_->dib->colors);
    DWORD stride = DibRowBytes(h);
    for (int s = 0; s < bmp_->raster.height; ++s) {
        int y = ImageRow(h, s);
        BYTE* row = bmp_->dibBits.data() + static_cast<std::size_t>(s) * stride;
        for (int x = 0; x < bmp_->raster.width; ++x)
            if (bmp_->raster.At(x, y) != bmp_->snapshot.At(x, y))
                EncodeDibPixel(h, colors, row, x, bmp_->raster.At(x, y));
    }
}

}  // namespace gdi

using namespace gdi;

// A biClrUsed of zero or beyond the depth's maximum means the full table: at 4 bits, 0 gives 16,
// 10 gives 10 and 300 gives 16. At 24 bits the table is optional, and up to 256 entries are
// counted.
int DibColorCount(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return static_cast<int>(std::min<DWORD>(h.biClrUsed, 256));
    int full = 1 << h.biBitCount;
    return h.biClrUsed && static_cast<int>(h.biClrUsed) < full ? static_cast<int>(h.biClrUsed)
                                                               : full;
}

// Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 units, 32
// bytes. The width must be positive.
DWORD DibRowBytes(const BITMAPINFOHEADER& h) {
    return ((static_cast<DWORD>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
}

// CreateDIBSection allocates this many bytes, and BitmapAccess walks the same buffer by
// DibRowBytes, so the two must agree.
DWORD DibImageBytes(const BITMAPINFOHEADER& h) {
    return DibRowBytes(h) * static_cast<DWORD>(AbsHeight(h));
}

// A zero side gives a 1 x 1 monochrome bitmap rather than a failure. Initial bits are read for
// one-bit and single-plane 24-bit bitmaps; with other formats the bitmap is in colour and starts
// black.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width == 0 || height == 0) return NewBitmap(1, 1, true);
    if (!SizeOk(width, height)) return nullptr;
    bool mono = planes * bitsPerPixel == 1;
    HBITMAP h = NewBitmap(width, height, mono);
    BitmapObject* b = FindBitmap(h);
    if (bits && (mono || (planes == 1 && bitsPerPixel == 24))) {
        const BYTE* p = static_cast<const BYTE*>(bits);
        // Rows here are padded to 2 bytes, not to 4 as in a DIB: 10 monochrome pixels take 2 bytes
        // where DibRowBytes would give 4. They also run from the top row down.
        int stride = ((width * (mono ? 1 : 24) + 15) / 16) * 2;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = p + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                b->raster.At(x, y) = mono ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? kWhite : kBlack)
                                          : (static_cast<Pixel>(row[x * 3 + 2]) << 16) |
                                                (static_cast<Pixel>(row[x * 3 + 1]) << 8) |
                                                row[x * 3];
        }
    }
    return h;
}

// Rows are read at the stride CreateBitmap computes; bmWidthBytes plays no part.
HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    return bm ? CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits)
              : nullptr;
}

// Depth follows the bitmap selected into the DC at this moment. The DC must exist even for the
// zero-size case.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return nullptr;
    if (width == 0 || height == 0) return NewBitmap(1, 1, true);
    if (!SizeOk(width, height)) return nullptr;
    return NewBitmap(width, height, DcIsMono(dc));
}

// The size comes from header and the depth from the DC; info only describes the initial bits. If
// no scan could be set, the new bitmap is deleted so that its handle does not leak.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header) return nullptr;
    HBITMAP h = CreateCompatibleBitmap(hdc, header->biWidth, AbsHeight(*header));
    if (h && (init & CBM_INIT) && bits && info &&
        !SetDIBits(hdc, h, 0, static_cast<UINT>(AbsHeight(info->bmiHeader)), bits, info, usage)) {
        DeleteObject(ToGdiObj(h));
        return nullptr;
    }
    return h;
}

// The pointer handed out leads into dibBits, so that buffer must not be resized while the bitmap
// lives. Palette indexes are resolved to colours here, so later palette changes do not reach the
// section.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    if (!ValidInfo(info)) return nullptr;
    DcObject* dc = FindDc(hdc);
    auto b = std::make_unique<BitmapObject>();
    b->type = OBJ_BITMAP;
    b->bitsPixel = info->bmiHeader.biBitCount;
    DibFormat fmt;
    fmt.header = info->bmiHeader;
    // The table is kept apart in fmt.colors, so the stored header shrinks to the plain structure
    // whatever length the caller's had.
    fmt.header.biSize = sizeof(BITMAPINFOHEADER);
    fmt.header.biSizeImage = DibImageBytes(fmt.header);
    for (Pixel p : DibColors(info, usage, dc))
        fmt.colors.push_back(RGBQUAD{static_cast<BYTE>(p), static_cast<BYTE>(p >> 8),
                                     static_cast<BYTE>(p >> 16), 0});
    b->dibBits.assign(fmt.header.biSizeImage, 0);
    b->raster = Raster(fmt.header.biWidth, AbsHeight(fmt.header), kBlack);
    b->dib = std::move(fmt);
    // Taken before the move; the object itself stays where it is once the table owns it.
    BitmapObject* raw = b.get();
    HBITMAP h = Hnd<HBITMAP>(AddObject(std::move(b)));
    if (bits) *bits = h ? raw->dibBits.data() : nullptr;
    return h;
}

// bits points at scan startScan, so the buffer is indexed by k and the image by startScan + k. In
// a bottom-up DIB of height 10 with startScan 2, the first row supplied goes to image row 7.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scans, const void* bits,
              const BITMAPINFO* info, UINT usage) {
    BitmapObject* b = FindBitmap(bitmap);
    if (!b || !bits || !ValidInfo(info)) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    std::vector<Pixel> colors = DibColors(info, usage, FindDc(hdc));
    // Must exist before the raster is written: opening it refreshes a section's raster from its
    // bytes, and leaving the function stores the changes.
    BitmapAccess access(b, true);
    DWORD stride = DibRowBytes(h);
    const BYTE* base = static_cast<const BYTE*>(bits);
    int done = 0;
    for (UINT k = 0; k < scans; ++k) {
        int scan = static_cast<int>(startScan + k);
        if (scan >= AbsHeight(h)) break;
        int y = ImageRow(h, scan);
        const BYTE* row = base + static_cast<std::size_t>(k) * stride;
        // Scans below the bitmap's last row are skipped but still counted as done.
        if (y < b->raster.height)
            for (int x = 0; x < std::min(static_cast<int>(h.biWidth), b->raster.width); ++x) {
                Pixel p = ReadDibPixel(h, colors, row, x);
                b->raster.At(x, y) = b->mono ? MonoFromPixel(p) : p;
            }
        ++done;
    }
    return done;
}

// Works in three ways: a zero biBitCount asks only for the format, null bits ask for the header
// and colour table, and otherwise rows are copied as well. The header is rewritten in each case.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scans, void* bits, BITMAPINFO* info,
              UINT usage) {
    BitmapObject* b = FindBitmap(bitmap);
    if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // No colour table is written here, so the caller needs room for the header alone.
    if (h.biBitCount == 0) {
        h.biBitCount = static_cast<WORD>(
            b->bitsPixel == 1 || b->bitsPixel == 4 || b->bitsPixel == 8 ? b->bitsPixel : 24);
        h.biWidth = b->raster.width;
        h.biHeight = b->raster.height;
        h.biPlanes = 1;
        h.biCompression = BI_RGB;
        h.biSizeImage = DibImageBytes(h);
        return 1;
    }
    // The caller chooses only the row order, through the sign of the height. Width and height are
    // the bitmap's own.
    bool topDown = h.biHeight < 0;
    h.biWidth = b->raster.width;
    h.biHeight = topDown ? -b->raster.height : b->raster.height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    if (!DibSupported(h)) return 0;
    h.biSizeImage = DibImageBytes(h);
    std::vector<RGBQUAD> table;
    if (h.biBitCount <= 8) {
        // A section read at its own depth hands out its own table; otherwise the default table for
        // the depth is used and the pixels are matched to it.
        if (b->dib && b->dib->header.biBitCount == h.biBitCount)
            table = b->dib->colors;
        else
            table = DefaultColorTable(h.biBitCount);
        // Short tables are filled up with black, so info must have room for all 2, 16 or 256
        // entries. biClrUsed = 0 then announces a full table.
        table.resize(static_cast<std::size_t>(1) << h.biBitCount, RGBQUAD{0, 0, 0, 0});
        h.biClrUsed = 0;
        BYTE* out = reinterpret_cast<BYTE*>(info) + h.biSize;
        DcObject* dc = FindDc(hdc);
        PaletteObject* pal = dc ? FindPalette(dc->state.palette) : nullptr;
        if (usage == DIB_PAL_COLORS && pal) {
            // Indexes of the palette entries nearest to each colour of the table.
            for (std::size_t i = 0; i < table.size(); ++i) {
                WORD index = static_cast<WORD>(GetNearestPaletteIndex(
                    dc->state.palette, RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue)));
                std::memcpy(out + i * 2, &index, 2);
            }
        } else {
            std::memcpy(out, table.data(), table.size() * sizeof(RGBQUAD));
        }
    }
    if (!bits) return b->raster.height;
    // Opened for reading, so a section's raster is brought up to date but this access by itself
    // causes no write-back.
    BitmapAccess access(b, false);
    std::vector<Pixel> colors = TableColors(table);
    DWORD stride = DibRowBytes(h);
    BYTE* base = static_cast<BYTE*>(bits);
    int done = 0;
    for (UINT k = 0; k < scans; ++k) {
        int scan = static_cast<int>(startScan + k);
        if (scan >= b->raster.height) break;
        int y = ImageRow(h, scan);
        BYTE* row = base + static_cast<std::size_t>(k) * stride;
        // EncodeDibPixel sets only pixel bits, so without this the padding would keep whatever the
        // caller's buffer held.
        std::memset(row, 0, stride);
        for (int x = 0; x < b->raster.width; ++x)
            EncodeDibPixel(h, colors, row, x, b->raster.At(x, y));
        ++done;
    }
    return done;
}

// An operation that needs a source draws nothing here, because Transfer gets none, and the answer
// is still TRUE.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    Canvas cv(dc);
    if (!cv.Valid()) return TRUE;
    POINT t = cv.ToTarget(x, y);
    Transfer(cv, t.x, t.y, width, height, nullptr, 0, 0, 0, 0, rop);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop) {
    DcObject* d = FindDc(dest);
    if (!d) return FALSE;
    BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
    bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    DcObject* s = FindDc(src);
    // The source DC matters only when the operation reads it, so PATCOPY works with a null src.
    if (usesSource && (!s || !s->target)) return FALSE;
    std::optional<Canvas> sourceCanvas;
    Source source;
    int sx = 0, sy = 0;
    if (usesSource) {
        // Lives until the function returns, which keeps a section's raster in step during the
        // copy. When a DC is copied onto itself, both canvases share one nest and the pixels are
        // written back when this one, destroyed last, goes.
        sourceCanvas.emplace(s, false);
        POINT st = sourceCanvas->ToTarget(xSrc, ySrc);
        sx = st.x;
        sy = st.y;
        source.raster = s->target;
        source.kind = DcIsMono(s) ? SourceKind::Mono : SourceKind::Color;
        // Taken from the source DC, unlike the text and background colours for monochrome sources,
        // which Transfer takes from the destination.
        source.bk = ResolveColor(*s, s->state.bkColor);
    }
    Canvas cv(d);
    if (!cv.Valid()) return TRUE;
    POINT t = cv.ToTarget(x, y);
    Transfer(cv, t.x, t.y, width, height, usesSource ? &source : nullptr, sx, sy, wSrc, hSrc, rop);
    return TRUE;
}

// With equal sizes each destination pixel maps to exactly one source pixel, so the stretch mode
// has no effect, and negative sizes on both sides do not mirror.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

// Decodes the whole image even when a small part is drawn. With an image height of 100, ySrc = 10
// and hSrc = 20, a bottom-up DIB is read from row 70 down.
int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !ValidInfo(info) || !bits) return 0;
    Raster image;
    if (!DecodeDib(info->bmiHeader, DibColors(info, usage, dc), bits, image)) return 0;
    // The source rectangle of a bottom-up DIB is measured from its lower-left corner.
    int top = info->bmiHeader.biHeight > 0 ? image.height - ySrc - hSrc : ySrc;
    Source source{&image, SourceKind::Dib, kWhite};
    Canvas cv(dc);
    if (cv.Valid()) {
        POINT t = cv.ToTarget(xDest, yDest);
        Transfer(cv, t.x, t.y, wDest, hDest, &source, xSrc, top, wSrc, hSrc, rop);
    }
    // The answer is the requested source height, whether or not clipping let anything through.
    return std::abs(hSrc);
}

// Copies at original size with no raster operation. The buffer starts at startScan, which lets a
// caller deliver a large image in bands.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                      UINT startScan, UINT scans, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !ValidInfo(info) || !bits) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int full = AbsHeight(h);
    std::vector<Pixel> colors = DibColors(info, usage, dc);
    // Only the scans given are present; the rest of the image stays unknown.
    Raster image(h.biWidth, full, kBlack);
    // Tells supplied rows from those that merely start black; without it a band would paint black
    // over the bands drawn before.
    std::vector<bool> rowPresent(static_cast<std::size_t>(full), false);
    DWORD stride = DibRowBytes(h);
    const BYTE* base = static_cast<const BYTE*>(bits);
    int done = 0;
    for (UINT k = 0; k < scans && static_cast<int>(startScan + k) < full; ++k, ++done) {
        int y = ImageRow(h, static_cast<int>(startScan + k));
        rowPresent[static_cast<std::size_t>(y)] = true;
        const BYTE* row = base + static_cast<std::size_t>(k) * stride;
        for (int x = 0; x < h.biWidth; ++x) image.At(x, y) = ReadDibPixel(h, colors, row, x);
    }
    Canvas cv(dc);
    if (!cv.Valid()) return done;
    bool mono = cv.Mono();
    // Top image row of the source rectangle: with full = 100, ySrc = 10 and height = 30 it is 60,
    // so rows 60 to 89 are used.
    int top = h.biHeight > 0 ? full - ySrc - height : ySrc;
    POINT t = cv.ToTarget(xDest, yDest);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            int sx = xSrc + i, sy = top + j;
            // Contains has to come first, because it guarantees that sy is a valid index into
            // rowPresent.
            if (!image.Contains(sx, sy) || !rowPresent[static_cast<std::size_t>(sy)]) continue;
            if (!cv.Visible(t.x + i, t.y + j)) continue;
            Pixel p = image.At(sx, sy);
            cv.Put(t.x + i, t.y + j, mono ? MonoFromPixel(p) : p);
        }
    // Counts the scans read from the buffer, including ones that were clipped away.
    return done;
}
