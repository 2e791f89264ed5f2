// Device contexts: creating memory, information and surface DCs, their state (objects, colours,
// modes, origins) with SaveDC/RestoreDC, the device capabilities of the modelled display, and the
// clip region kept in device coordinates.
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/surface.h"

namespace gdi {
namespace {

// The screen a display DC describes: a VGA screen until a display driver reports the host's.
int g_screenWidth = 640;
// CreateIC copies the screen size into its DC, while GetDeviceCaps reads it anew on each call.
int g_screenHeight = 480;
// Only reported through BITSPIXEL; rasters do not change with it.
int g_screenBits = 24;
// Gives both the logical resolution and the physical size in GetDeviceCaps, so the two stay
// consistent.
constexpr int kDpi = 96;

// A new DC with the default objects; its handle in *handle.
DcObject* NewDc(DcKind kind, HDC* handle) {
    // No target is set here. Until the caller binds one, Canvas treats the DC as having nothing to
    // draw on.
    auto dc = std::make_unique<DcObject>();
    dc->type = OBJ_DC;
    dc->kind = kind;
    dc->state.pen = Hnd<HPEN>(W(Stock(BLACK_PEN)));
    dc->state.brush = Hnd<HBRUSH>(W(Stock(WHITE_BRUSH)));
    dc->state.font = Hnd<HFONT>(W(Stock(SYSTEM_FONT)));
    dc->state.palette = Hnd<HPALETTE>(W(Stock(DEFAULT_PALETTE)));
    DcObject* raw = dc.get();
    // A zero handle means the object was not stored, so raw must not be used then.
    WORD h = AddObject(std::move(dc));
    *handle = Hnd<HDC>(h);
    return h ? raw : nullptr;
}

// Has to follow each change of state.bitmap, because target points straight at the bitmap's raster
// and would otherwise still lead to the previous one.
void BindBitmap(DcObject* dc, BitmapObject* bmp) {
    dc->target = &bmp->raster;
    dc->origin = POINT{0, 0};
    dc->deviceBounds = RECT{0, 0, bmp->raster.width, bmp->raster.height};
}

// The clip in force, device coordinates.
Region EffectiveClip(const DcObject& dc) {
    // hasClip tells "no clip" from "empty clip": without it the whole device area is open, while
    // an empty clip region with it set hides everything.
    Region bounds = Region::FromRect(dc.deviceBounds);
    return dc.state.hasClip ? Region::Combine(bounds, dc.state.clip, RGN_AND) : bounds;
}

// With viewport origin 10 and window origin 3, logical x = 5 becomes 12. Normalizing lets callers
// give the corners in either order.
RECT LogicalToDevice(const DcObject& dc, int l, int t, int r, int b) {
    int dx = dc.state.viewportOrg.x - dc.state.windowOrg.x;
    int dy = dc.state.viewportOrg.y - dc.state.windowOrg.y;
    return Normalized(l + dx, t + dy, r + dx, b + dy);
}

// Without a clip so far the operation starts from the device bounds, since an exclusion needs an
// area to cut from. The answer describes the clip after trimming to the bounds.
int ClipWith(HDC hdc, int l, int t, int r, int b, int mode) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return ERROR;
    Region rect = Region::FromRect(LogicalToDevice(*dc, l, t, r, b));
    Region base = dc->state.hasClip ? dc->state.clip : Region::FromRect(dc->deviceBounds);
    dc->state.clip = Region::Combine(base, rect, mode);
    dc->state.hasClip = true;
    return EffectiveClip(*dc).Complexity();
}

// Keeps the low 16 bits of each coordinate, x in the low word: (5, -1) becomes 0xFFFF0005. The Ex
// functions give the full values.
DWORD PackPoint(POINT p) {
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

}  // namespace

// Prepares the clip once, in raster coordinates and cut to the raster, so drawing needs only
// Visible for each pixel. A DC without a target gets no clip rectangles, and nothing is visible.
Canvas::Canvas(DcObject* dc, bool write) : dc_(dc) {
    if (!dc_ || !dc_->target) return;
    if (dc_->kind == DcKind::Memory) {
        BitmapObject* bmp = FindBitmap(dc_->state.bitmap);
        if (bmp) {
            mono_ = bmp->mono;
            // Held for the life of the canvas: a DIB section is decoded now and its changes are
            // stored when the last access ends. The raster is replaced in place, so dc_->target
            // stays valid.
            access_.emplace(bmp, write);
        }
    }
    Region clip = EffectiveClip(*dc_);
    // Moves from device to raster coordinates: with origin (50, 20), device point (0, 0) is raster
    // pixel (50, 20).
    clip.Offset(dc_->origin.x, dc_->origin.y);
    RECT raster{0, 0, dc_->target->width, dc_->target->height};
    for (const RECT& r : clip.rects) {
        RECT c = Intersect(r, raster);
        if (!RectEmpty(c)) clip_.push_back(c);
    }
}

POINT Canvas::ToDevice(int x, int y) const {
    return POINT{x - dc_->state.windowOrg.x + dc_->state.viewportOrg.x,
                 y - dc_->state.windowOrg.y + dc_->state.viewportOrg.y};
}

// The second step after ToDevice. For memory DCs the origin is (0, 0) and both give the same
// point.
POINT Canvas::ToTarget(int x, int y) const {
    POINT d = ToDevice(x, y);
    return POINT{d.x + dc_->origin.x, d.y + dc_->origin.y};
}

// Right and bottom edges are exclusive. Cost grows with the number of rectangles in the clip, as
// they are tried in turn for each pixel.
bool Canvas::Visible(int tx, int ty) const {
    for (const RECT& r : clip_)
        if (tx >= r.left && tx < r.right && ty >= r.top && ty < r.bottom) return true;
    return false;
}

}  // namespace gdi

using namespace gdi;

// The raster is borrowed and must outlive the DC. clip is in raster coordinates, whereas the
// bounds are kept in device ones: with origin x = 50, a clip from 50 to 150 becomes 0 to 100.
HDC CreateSurfaceDC(Raster* target, POINT origin, const RECT& clip) {
    if (!target) return nullptr;
    HDC h{};
    DcObject* dc = NewDc(DcKind::Surface, &h);
    if (!dc) return nullptr;
    dc->target = target;
    dc->origin = origin;
    RECT c = Intersect(Normalized(clip.left, clip.top, clip.right, clip.bottom),
                       RECT{0, 0, target->width, target->height});
    dc->deviceBounds =
        RECT{c.left - origin.x, c.top - origin.y, c.right - origin.x, c.bottom - origin.y};
    return h;
}

// Does nothing for other kinds of DC, so a memory DC passed by mistake survives.
void DeleteSurfaceDC(HDC hdc) {
    DcObject* dc = FindDc(hdc);
    if (dc && dc->kind == DcKind::Surface) DeleteDC(hdc);
}

// A null hdc is accepted, but any other must be a live DC. Nothing is copied from it; the new DC
// starts with default objects and the default bitmap.
HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !FindDc(hdc)) return nullptr;
    HDC h{};
    DcObject* dc = NewDc(DcKind::Memory, &h);
    if (!dc) return nullptr;
    dc->state.bitmap = DefaultBitmap();
    BindBitmap(dc, FindBitmap(dc->state.bitmap));
    return h;
}

// Only the display driver is known, in any letter case. The DC has no raster, and its bounds keep
// the screen size of this moment even if SetScreenDeviceCaps is called later.
HDC CreateIC(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    if (!driver || !AnsiEqualNoCase(driver, "DISPLAY")) return nullptr;
    HDC h{};
    DcObject* dc = NewDc(DcKind::Info, &h);
    if (!dc) return nullptr;
    dc->deviceBounds = RECT{0, 0, g_screenWidth, g_screenHeight};
    return h;
}

BOOL DeleteDC(HDC hdc) {
    // Makes sure the handle is a DC, so that handles of pens, bitmaps and the like are not freed
    // through here.
    if (!FindDc(hdc)) return FALSE;
    FreeObject(W(hdc));
    return TRUE;
}

// Each value that is not positive falls back to its own default, independently of the others.
void SetScreenDeviceCaps(int width, int height, int bitsPixel) {
    g_screenWidth = width > 0 ? width : 640;
    g_screenHeight = height > 0 ? height : 480;
    g_screenBits = bitsPixel > 0 ? bitsPixel : 24;
}

// The DC only has to exist: its kind and its bitmap have no influence, so a monochrome memory DC
// reports the screen's depth too.
int GetDeviceCaps(HDC hdc, int index) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return 0;
    switch (index) {
        case DRIVERVERSION:
            return 0x030A;
        case TECHNOLOGY:
            return DT_RASDISPLAY;
        case HORZSIZE:
            // Millimetres in whole numbers, with 25.4 mm to the inch written as 254 / 10: 640
            // pixels give 640 * 254 / 960 = 169.
            return g_screenWidth * 254 / (kDpi * 10);
        case VERTSIZE:
            return g_screenHeight * 254 / (kDpi * 10);
        case HORZRES:
            return g_screenWidth;
        case VERTRES:
            return g_screenHeight;
        case BITSPIXEL:
            return g_screenBits;
        case PLANES:
            return 1;
        case NUMBRUSHES:
            return -1;
        case NUMPENS:
            return -1;
        case NUMFONTS:
            return 0;
        case NUMCOLORS:
            return -1;  // more than 256 colours
        case CURVECAPS:
            return 0;
        case LINECAPS:
            return 0;
        case POLYGONALCAPS:
            return 0;
        case TEXTCAPS:
            return 0;
        case CLIPCAPS:
            return 1;
        // RC_PALETTE is not among the flags, in keeping with a SIZEPALETTE of 0.
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
                   RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;
        case ASPECTX:
            return 36;
        case ASPECTY:
            return 36;
        case ASPECTXY:
            // The diagonal of a 36 x 36 pixel, about 50.9, rounded.
            return 51;
        case LOGPIXELSX:
            return kDpi;
        case LOGPIXELSY:
            return kDpi;
        case SIZEPALETTE:
            return 0;
        case NUMRESERVED:
            return 20;
        case COLORRES:
            return 24;
        default:
            return 0;
    }
}

// Copies the whole state: selected objects, colours, modes, origins and clip. The answer is the
// new depth, counted from 1, which RestoreDC takes as a level.
int SaveDC(HDC hdc) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    int depth = static_cast<int>(dc->saved.size());
    // Negative values count back from the latest save: at depth 3, -1 is level 3 and -2 is level
    // 2. Zero becomes depth + 1 only if taken as negative, so as a plain level it is refused
    // below.
    int level = saved < 0 ? depth + 1 + saved : saved;
    if (level < 1 || level > depth) return FALSE;
    // Copied before the resize, which destroys this entry along with those saved after it.
    dc->state = dc->saved[static_cast<std::size_t>(level - 1)];
    dc->saved.resize(static_cast<std::size_t>(level - 1));
    // The restored state may name another bitmap, so the target and bounds must be set again to
    // match.
    if (dc->kind == DcKind::Memory)
        if (BitmapObject* bmp = FindBitmap(dc->state.bitmap)) BindBitmap(dc, bmp);
    return TRUE;
}

// Only MM_TEXT is offered, so a logical unit is one pixel and the conversions in this file are
// plain offsets. The old mode and the new one are then the same.
int SetMapMode(HDC hdc, int mode) {
    DcObject* dc = FindDc(hdc);
    return dc && mode == MM_TEXT ? MM_TEXT : 0;
}

int GetMapMode(HDC hdc) {
    return FindDc(hdc) ? MM_TEXT : 0;
}

// An answer of 0 can mean an invalid DC or an old origin of (0, 0); SetViewportOrgEx tells them
// apart.
DWORD SetViewportOrg(HDC hdc, int x, int y) {
    POINT old{};
    return SetViewportOrgEx(hdc, x, y, &old) ? PackPoint(old) : 0;
}

DWORD SetWindowOrg(HDC hdc, int x, int y) {
    POINT old{};
    return SetWindowOrgEx(hdc, x, y, &old) ? PackPoint(old) : 0;
}

// The clip is unaffected, as it is kept in device coordinates. Later drawing moves, the visible
// area does not.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->state.viewportOrg;
    dc->state.viewportOrg = POINT{x, y};
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->state.windowOrg;
    dc->state.windowOrg = POINT{x, y};
    return TRUE;
}

DWORD GetViewportOrg(HDC hdc) {
    DcObject* dc = FindDc(hdc);
    return dc ? PackPoint(dc->state.viewportOrg) : 0;
}

DWORD GetWindowOrg(HDC hdc) {
    DcObject* dc = FindDc(hdc);
    return dc ? PackPoint(dc->state.windowOrg) : 0;
}

// Converts in place to device coordinates, which for a surface DC still lack the origin that
// Canvas::ToTarget adds.
BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !points) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x += dc->state.viewportOrg.x - dc->state.windowOrg.x;
        points[i].y += dc->state.viewportOrg.y - dc->state.windowOrg.y;
    }
    return TRUE;
}

// Subtracts exactly the offset LPtoDP adds, so the two undo each other.
BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !points) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x -= dc->state.viewportOrg.x - dc->state.windowOrg.x;
        points[i].y -= dc->state.viewportOrg.y - dc->state.windowOrg.y;
    }
    return TRUE;
}

DWORD SetBrushOrg(HDC hdc, int x, int y) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return 0;
    DWORD old = PackPoint(dc->state.brushOrg);
    dc->state.brushOrg = POINT{x, y};
    return old;
}

// Stores handles, not copies, and answers the previous handle so that the caller can select it
// back.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DcObject* dc = FindDc(hdc);
    GdiObject* o = FindObject(W(obj));
    if (!dc || !o) return nullptr;
    // Works for each handle type by taking the type from the slot.
    auto swap = [&](auto& slot) {
        using H = std::decay_t<decltype(slot)>;
        H old = slot;
        slot = Hnd<H>(W(obj));
        return Hnd<HGDIOBJ>(W(old));
    };
    switch (o->type) {
        case OBJ_PEN:
            return swap(dc->state.pen);
        case OBJ_BRUSH:
            return swap(dc->state.brush);
        case OBJ_FONT:
            return swap(dc->state.font);
        case OBJ_REGION:
            // Regions differ from the rest: the clip is replaced by a copy, and the answer is the
            // complexity code and not an old handle.
            return Hnd<HGDIOBJ>(static_cast<WORD>(SelectClipRgn(hdc, Hnd<HRGN>(W(obj)))));
        case OBJ_BITMAP: {
            if (dc->kind != DcKind::Memory) return nullptr;
            auto* bmp = static_cast<BitmapObject*>(o);
            // Selecting the current bitmap again changes nothing, and the old handle is the same
            // as the new one.
            if (W(dc->state.bitmap) == W(obj)) return obj;
            // A bitmap lives in one memory DC at a time (the stock one excepted).
            if (!bmp->stock)
                for (DcObject* other : AllDcs())
                    if (other != dc && W(other->state.bitmap) == W(obj)) return nullptr;
            HGDIOBJ old = swap(dc->state.bitmap);
            BindBitmap(dc, bmp);
            return old;
        }
        default:
            return nullptr;
    }
}

int SelectObject(HDC hdc, HRGN h) {
    return SelectClipRgn(hdc, h);
}

// The region is copied, so it may be changed or deleted afterwards without touching the clip. It
// is taken in device coordinates, with no shift by the origins.
int SelectClipRgn(HDC hdc, HRGN rgn) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return ERROR;
    if (!rgn) {
        dc->state.hasClip = false;
        dc->state.clip = Region{};
    } else {
        RegionObject* r = FindRegion(rgn);
        if (!r) return ERROR;
        dc->state.hasClip = true;
        dc->state.clip = r->region;
    }
    return EffectiveClip(*dc).Complexity();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return ClipWith(hdc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return ClipWith(hdc, left, top, right, bottom, RGN_DIFF);
}

// The distances are applied as device units. Without a clip there is nothing to move, and the
// bounds stay put.
int OffsetClipRgn(HDC hdc, int dx, int dy) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return ERROR;
    if (dc->state.hasClip) dc->state.clip.Offset(dx, dy);
    return EffectiveClip(*dc).Complexity();
}

// Takes the offset off again, since the clip is held in device coordinates and callers expect
// logical ones.
int GetClipBox(HDC hdc, RECT* box) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !box) return ERROR;
    Region clip = EffectiveClip(*dc);
    RECT b = clip.Box();
    int dx = dc->state.viewportOrg.x - dc->state.windowOrg.x;
    int dy = dc->state.viewportOrg.y - dc->state.windowOrg.y;
    *box = RECT{b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
    return clip.Complexity();
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    // A point passed as both corners; normalizing then has no effect and left, top is the
    // converted point.
    RECT d = LogicalToDevice(*dc, x, y, x, y);
    return EffectiveClip(*dc).Contains(d.left, d.top) ? TRUE : FALSE;
}

// One shared pixel with any clip rectangle is enough. An empty rectangle is not visible.
BOOL RectVisible(HDC hdc, const RECT* rect) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !rect) return FALSE;
    RECT d = LogicalToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
    for (const RECT& r : EffectiveClip(*dc).rects)
        if (!RectEmpty(Intersect(r, d))) return TRUE;
    return FALSE;
}

// Unlike SetMode below, the setter stores the value without checking it. A failed call answers 0,
// which for the colours is also the value of black.
#define QV_DC_SETTER(Set, Get, field, type)                 \
    type Set(HDC hdc, type value) {                         \
        DcObject* dc = FindDc(hdc);                         \
        if (!dc) return 0;                                  \
        type old = static_cast<type>(dc->state.field);      \
        dc->state.field = value;                            \
        return old;                                         \
    }                                                       \
    type Get(HDC hdc) {                                     \
        DcObject* dc = FindDc(hdc);                         \
        return dc ? static_cast<type>(dc->state.field) : 0; \
    }

QV_DC_SETTER(SetBkColor, GetBkColor, bkColor, COLORREF)
QV_DC_SETTER(SetTextColor, GetTextColor, textColor, COLORREF)
QV_DC_SETTER(SetTextAlign, GetTextAlign, textAlign, UINT)

namespace {

// The four drawing modes share one shape: a valid mode replaces the old one, which is answered;
// an invalid mode or DC answers 0 and changes nothing.
int SetMode(HDC hdc, int DcState::*field, int mode, bool valid) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !valid) return 0;
    int old = dc->state.*field;
    dc->state.*field = mode;
    return old;
}
// An invalid DC answers 0, which SetMode never stores, because the valid modes all start at 1.
int GetMode(HDC hdc, int DcState::*field) {
    DcObject* dc = FindDc(hdc);
    return dc ? dc->state.*field : 0;
}

}  // namespace

int SetBkMode(HDC hdc, int mode) {
    return SetMode(hdc, &DcState::bkMode, mode, mode == OPAQUE || mode == TRANSPARENT);
}
int GetBkMode(HDC hdc) {
    return GetMode(hdc, &DcState::bkMode);
}

// The R2 codes form an unbroken range, so testing the two ends is enough.
int SetROP2(HDC hdc, int mode) {
    return SetMode(hdc, &DcState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE);
}
int GetROP2(HDC hdc) {
    return GetMode(hdc, &DcState::rop2);
}

int SetPolyFillMode(HDC hdc, int mode) {
    return SetMode(hdc, &DcState::polyFillMode, mode, mode == ALTERNATE || mode == WINDING);
}
int GetPolyFillMode(HDC hdc) {
    return GetMode(hdc, &DcState::polyFillMode);
}

// Transfer reads this mode to decide whether merged source pixels are combined with AND, with OR,
// or dropped.
int SetStretchBltMode(HDC hdc, int mode) {
    return SetMode(hdc, &DcState::stretchMode, mode, mode >= BLACKONWHITE && mode <= COLORONCOLOR);
}
int GetStretchBltMode(HDC hdc) {
    return GetMode(hdc, &DcState::stretchMode);
}

// As with the packed origins, 0 may be a failure or an old position of (0, 0).
DWORD MoveTo(HDC hdc, int x, int y) {
    POINT old{};
    return MoveToEx(hdc, x, y, &old) ? PackPoint(old) : 0;
}

// The position is stored as given, in logical coordinates, so a later change of origin does not
// alter the stored numbers.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->state.position;
    dc->state.position = POINT{x, y};
    return TRUE;
}

DWORD GetCurrentPosition(HDC hdc) {
    DcObject* dc = FindDc(hdc);
    return dc ? PackPoint(dc->state.position) : 0;
}
