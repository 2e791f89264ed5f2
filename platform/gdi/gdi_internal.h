// The GDI's inner model, shared by its source files and by nothing else: the handle table of
// objects, the device context with its state and clip, regions as sets of disjoint rectangles,
// colour conversion between COLORREF and raster pixels, and the DIB codec.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster.h"

namespace gdi {

using Pixel = std::uint32_t;  // 0x00RRGGBB

constexpr Pixel kBlack = 0x000000;
constexpr Pixel kWhite = 0xFFFFFF;

inline Pixel PixelFromRgb(COLORREF c) {
    return (static_cast<Pixel>(GetRValue(c)) << 16) | (static_cast<Pixel>(GetGValue(c)) << 8) |
           GetBValue(c);
}
inline COLORREF RgbFromPixel(Pixel p) {
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}
// The monochrome value of a colour: white when it is nearer white than black.
inline Pixel MonoFromPixel(Pixel p) {
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return (r * 30 + g * 59 + b * 11) >= 12800 ? kWhite : kBlack;
}

// --- Rectangles and regions --------------------------------------------------------------------

inline bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
    return r;
}
inline RECT Normalized(int l, int t, int r, int b) {
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// A region: disjoint, non-empty rectangles in bands from the top, each band's rectangles from the
// left, with equal neighbouring bands merged; two equal areas therefore have equal lists.
struct Region {
    std::vector<RECT> rects;

    static Region FromRect(const RECT& r);
    static Region Combine(const Region& a, const Region& b, int mode);
    bool Empty() const { return rects.empty(); }
    RECT Box() const;
    int Complexity() const {
        return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
    }
    bool Contains(int x, int y) const;
    void Offset(int dx, int dy);
    bool operator==(const Region& o) const;
};

// --- Objects -----------------------------------------------------------------------------------

struct GdiObject {
    DWORD type = 0;  // OBJ_*
    bool stock = false;
    virtual ~GdiObject() = default;
};

struct PenObject : GdiObject {
    LOGPEN log{};
};

struct BitmapObject;

struct BrushObject : GdiObject {
    LOGBRUSH log{};
    // A pattern brush: 8x8 pixels, and whether they came from a monochrome bitmap (then black
    // takes the text colour and white the background colour when the brush is used).
    std::array<Pixel, 64> pattern{};
    bool monoPattern = false;
};

struct DibFormat {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colors;  // the colour table, for 8 bits or fewer
};

struct BitmapObject : GdiObject {
    Raster raster;
    bool mono = false;  // a monochrome device bitmap: black and white only
    int bitsPixel = 24;
    // A DIB section: the pixels in DIB form are the caller's; the raster mirrors them.
    std::optional<DibFormat> dib;
    std::vector<BYTE> dibBits;
    Raster snapshot;  // the raster as last decoded, to write back only the pixels drawn
    int accessDepth = 0;
    bool pendingWrite = false;
};

struct PaletteObject : GdiObject {
    std::vector<PALETTEENTRY> entries;
};

struct RegionObject : GdiObject {
    Region region;
};

struct FontObject : GdiObject {
    LOGFONT log{};
};

struct DcState {
    HPEN pen{};
    HBRUSH brush{};
    HFONT font{};
    HBITMAP bitmap{};
    HPALETTE palette{};
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT position{0, 0};
    POINT brushOrg{0, 0};
    bool hasClip = false;
    Region clip;  // device coordinates, when hasClip
};

enum class DcKind { Memory, Surface, Info };

struct DcObject : GdiObject {
    DcKind kind = DcKind::Info;
    Raster* target = nullptr;
    POINT origin{0, 0};             // where device (0,0) is in the target
    RECT deviceBounds{0, 0, 0, 0};  // the drawable area, device coordinates
    DcState state;
    std::vector<DcState> saved;
};

// The handle table.
WORD AddObject(std::unique_ptr<GdiObject> obj);
GdiObject* FindObject(WORD handle);
void FreeObject(WORD handle);
template <typename T>
T* Find(WORD handle, DWORD type) {
    GdiObject* o = FindObject(handle);
    return o && o->type == type ? static_cast<T*>(o) : nullptr;
}
template <typename H>
WORD W(H h) {
    return WordFromHandle(h);
}
template <typename H>
H Hnd(WORD w) {
    return HandleFromWord<H>(w);
}

DcObject* FindDc(HDC hdc);
BitmapObject* FindBitmap(HBITMAP h);
BrushObject* FindBrush(HBRUSH h);
PenObject* FindPen(HPEN h);
FontObject* FindFont(HFONT h);
PaletteObject* FindPalette(HPALETTE h);
RegionObject* FindRegion(HRGN h);
HGDIOBJ Stock(int index);
HBITMAP DefaultBitmap();  // the 1x1 monochrome bitmap of a new memory DC
// Whether any DC (or a state saved in one) holds the object.
bool IsSelected(WORD handle);
// Every live DC, for that scan.
std::vector<DcObject*> AllDcs();

// A colour as a pixel of this DC: palette indexes through its palette, monochrome targets as
// black or white.
Pixel ResolveColor(const DcObject& dc, COLORREF c);

// Default colour tables for GetDIBits at 1, 4 and 8 bits.
std::vector<RGBQUAD> DefaultColorTable(int bits);
std::vector<PALETTEENTRY> DefaultPaletteEntries();

// --- DIB codec ---------------------------------------------------------------------------------

// The colours of a DIB's table as pixels (DIB_PAL_COLORS through dc's palette).
std::vector<Pixel> DibColors(const BITMAPINFO* info, UINT usage, const DcObject* dc);
// Decodes the rows of a DIB into a top-down raster; false for a format not supported.
bool DecodeDib(const BITMAPINFOHEADER& h, const std::vector<Pixel>& colors, const void* bits,
               Raster& out);
bool DibSupported(const BITMAPINFOHEADER& h);
// The index in colors nearest to p (an exact match first).
int NearestIndex(const std::vector<Pixel>& colors, Pixel p);
// Writes pixel x of a stored row.
void EncodeDibPixel(const BITMAPINFOHEADER& h, const std::vector<Pixel>& colors, BYTE* row, int x,
                    Pixel p);

// A DIB section's raster brought up to date before use; written back (the pixels that changed)
// after drawing.
class BitmapAccess {
public:
    BitmapAccess(BitmapObject* bmp, bool write);
    ~BitmapAccess();
    BitmapAccess(const BitmapAccess&) = delete;
    BitmapAccess& operator=(const BitmapAccess&) = delete;

private:
    BitmapObject* bmp_;
    bool write_;
};

// Drawing on a DC: the clip in target pixels and the pixel primitives.
class Canvas {
public:
    explicit Canvas(DcObject* dc, bool write = true);
    bool Valid() const { return dc_ && dc_->target; }
    DcObject* Dc() const { return dc_; }
    // Logical to target pixels.
    POINT ToTarget(int x, int y) const;
    POINT ToDevice(int x, int y) const;
    const std::vector<RECT>& Clip() const { return clip_; }
    bool Visible(int tx, int ty) const;
    // Target coordinates from here on.
    void Plot(int tx, int ty, Pixel p);  // clipped, with the DC's ROP2
    void PlotRop3(int tx, int ty, Pixel pat, Pixel src, BYTE rop3);
    void FillSpan(int tx0, int tx1, int ty, HBRUSH brush, int rop2);  // [tx0, tx1)
    void FillRectTarget(const RECT& r, HBRUSH brush, int rop2);
    bool BrushPixel(HBRUSH brush, int tx, int ty, Pixel& out) const;  // false: leave as is
    Pixel Get(int tx, int ty) const { return dc_->target->At(tx, ty); }
    void Put(int tx, int ty, Pixel p) { dc_->target->At(tx, ty) = p; }
    bool Mono() const { return mono_; }

private:
    DcObject* dc_;
    std::vector<RECT> clip_;
    bool mono_ = false;
    std::optional<BitmapAccess> access_;
};

Pixel ApplyRop3(BYTE rop3, Pixel p, Pixel s, Pixel d);
Pixel ApplyRop2(int rop2, Pixel p, Pixel d);

// Text, for the drawing code.
void ResetFontCache();

}  // namespace gdi
