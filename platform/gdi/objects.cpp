// GDI objects: the 16-bit handle table, stock objects, pens, brushes, palettes, fonts as logical
// descriptions, system colours, and the generic calls (SelectObject, DeleteObject, GetObject).
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace gdi {
namespace {

// Handles start above the values (COLOR_x + 1) that stand for system-colour brushes.
constexpr WORD kFirstHandle = 0x0100;

// Slots are indexed by the handle itself. With 0x10000 of them, each WORD value is a valid index,
// so lookups need no bounds check. An empty slot means a free handle, and the unique_ptr makes the
// table the owner of its objects.
struct Table {
    std::vector<std::unique_ptr<GdiObject>> slots =
        std::vector<std::unique_ptr<GdiObject>>(0x10000);
    // The place where the next search for a free slot begins. It moves on after each allocation,
    // so a freed handle is not handed out again until the search has wrapped round, and a stale
    // handle tends to find nothing rather than a newer object.
    WORD next = kFirstHandle;
    std::vector<WORD> dcs;  // the live DCs, so scans for selected objects stay short
};
Table& TheTable() {
    static Table t;
    return t;
}

// Holds handles only; the objects themselves live in the table like all others. A zero means that
// no object stands at that index.
struct Stocks {
    std::array<WORD, 17> objects{};
    std::array<WORD, COLOR_ENDCOLORS + 1> sysBrushes{};
    WORD defaultBitmap = 0;
};

// The flag is set before the object enters the table. It is what makes DeleteObject refuse the
// object and SetPaletteEntries leave a stock palette alone.
WORD AddStock(std::unique_ptr<GdiObject> obj) {
    obj->stock = true;
    return AddObject(std::move(obj));
}

WORD StockPen(int style, COLORREF c) {
    auto p = std::make_unique<PenObject>();
    p->type = OBJ_PEN;
    p->log = LOGPEN{static_cast<UINT>(style), POINT{1, 0}, c};
    return AddStock(std::move(p));
}

WORD StockBrush(UINT style, COLORREF c) {
    auto b = std::make_unique<BrushObject>();
    b->type = OBJ_BRUSH;
    b->log = LOGBRUSH{style, c, 0};
    return AddStock(std::move(b));
}

// A positive height asks for a cell height and a negative one for a character height, as in any
// LOGFONT. The log starts zeroed, so copying at most LF_FACESIZE - 1 characters leaves the name
// terminated.
WORD StockFont(int height, int weight, BYTE pitchFamily, const char* face) {
    auto f = std::make_unique<FontObject>();
    f->type = OBJ_FONT;
    f->log.lfHeight = static_cast<SHORT>(height);
    f->log.lfWeight = static_cast<SHORT>(weight);
    f->log.lfPitchAndFamily = pitchFamily;
    std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
    return AddStock(std::move(f));
}

// The Windows 3.1 default colour scheme.
constexpr COLORREF kDefaultSysColors[COLOR_ENDCOLORS + 1] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(192, 192, 192),  // desktop
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(255, 255, 255),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

// The colours in force: the defaults until SetSysColorValues changes them.
std::array<COLORREF, COLOR_ENDCOLORS + 1>& SysColors() {
    // A changeable copy of the defaults, filled on first use. The constant table stays untouched
    // so that ResetSysColors can go back to it.
    static std::array<COLORREF, COLOR_ENDCOLORS + 1> colours = [] {
        std::array<COLORREF, COLOR_ENDCOLORS + 1> c{};
        for (int i = 0; i <= COLOR_ENDCOLORS; ++i) c[i] = kDefaultSysColors[i];
        return c;
    }();
    return colours;
}

// The stock fonts a 640x480 Windows 3.1 uses, on the DejaVu faces: the system font is the bold
// proportional face with a 16-pixel cell; the variable ANSI font is the dialog font, 8 points at
// 96 dpi (an 11-pixel character height), as "MS Sans Serif" 8 is; the fixed fonts are the mono
// face with the cells of Terminal (12), Courier 10 (13 character pixels) and Fixedsys (15).
Stocks& TheStocks() {
    // Built once, on the first call. The initialiser goes through AddObject, SysColors and
    // DefaultPaletteEntries; none of these may call TheStocks, since re-entering a static that is
    // still being initialised is undefined behaviour.
    static Stocks s = [] {
        Stocks st;
        st.objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        st.objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        st.objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        st.objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        st.objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
        st.objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
        st.objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        st.objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        st.objects[NULL_PEN] = StockPen(PS_NULL, 0);
        st.objects[OEM_FIXED_FONT] = StockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
        st.objects[ANSI_FIXED_FONT] = StockFont(-13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
        st.objects[ANSI_VAR_FONT] =
            StockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        st.objects[SYSTEM_FONT] = StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        // Both indexes share one handle, so this must come after the system font has been created.
        st.objects[DEVICE_DEFAULT_FONT] = st.objects[SYSTEM_FONT];
        st.objects[SYSTEM_FIXED_FONT] =
            StockFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
        auto pal = std::make_unique<PaletteObject>();
        pal->type = OBJ_PAL;
        pal->entries = DefaultPaletteEntries();
        st.objects[DEFAULT_PALETTE] = AddStock(std::move(pal));
        // The brushes take the colours in force at this moment, which may already differ from the
        // defaults; SetSysColorValues keeps them in step from then on.
        for (int i = 0; i <= COLOR_ENDCOLORS; ++i)
            st.sysBrushes[i] = StockBrush(BS_SOLID, SysColors()[i]);
        auto bmp = std::make_unique<BitmapObject>();
        bmp->type = OBJ_BITMAP;
        bmp->mono = true;
        bmp->bitsPixel = 1;
        bmp->raster = Raster(1, 1, kBlack);
        st.defaultBitmap = AddStock(std::move(bmp));
        return st;
    }();
    return s;
}

// The squared distance is enough because only the order matters. Its largest value is 3 * 255 *
// 255 = 195075, well within an int.
int PaletteDistance(const PALETTEENTRY& e, COLORREF c) {
    int dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// Takes ownership and searches forward from the last position for an empty slot, wrapping from
// 0xFFFF to kFirstHandle. The loop makes more tries than there are usable slots, so it gives up
// only when the table is full; it then returns 0 and the object is destroyed with the parameter.
WORD AddObject(std::unique_ptr<GdiObject> obj) {
    Table& t = TheTable();
    for (int tries = 0; tries < 0x10000; ++tries) {
        WORD h = t.next;
        t.next = static_cast<WORD>(t.next == 0xFFFF ? kFirstHandle : t.next + 1);
        if (h >= kFirstHandle && !t.slots[h]) {
            // The type must be set before the object is added: a DC is listed here by its type,
            // and one that is not listed would be missed by AllDcs and so by IsSelected. The test
            // also has to precede the move, which leaves obj null.
            if (obj->type == OBJ_DC) t.dcs.push_back(h);
            t.slots[h] = std::move(obj);
            return h;
        }
    }
    return 0;
}

// The pointer stays the table's property and is good until FreeObject is called for the handle.
// Adding other objects does not move it, because the slots hold pointers and the vector is never
// resized.
GdiObject* FindObject(WORD handle) {
    return handle ? TheTable().slots[handle].get() : nullptr;
}

// Frees without asking whether the object is stock or selected; DeleteObject makes those checks
// first. Removing the handle from the DC list changes nothing for other kinds of object, but for a
// DC it keeps AllDcs from returning a null pointer.
void FreeObject(WORD handle) {
    Table& t = TheTable();
    t.dcs.erase(std::remove(t.dcs.begin(), t.dcs.end(), handle), t.dcs.end());
    t.slots[handle].reset();
}

std::vector<DcObject*> AllDcs() {
    std::vector<DcObject*> out;
    for (WORD h : TheTable().dcs) out.push_back(static_cast<DcObject*>(TheTable().slots[h].get()));
    return out;
}

// Compares the handle with the five object handles in the current and saved states of each live
// DC. Regions need no test, as a state keeps its clip by value and not by handle.
bool IsSelected(WORD handle) {
    auto holds = [handle](const DcState& s) {
        return W(s.pen) == handle || W(s.brush) == handle || W(s.font) == handle ||
               W(s.bitmap) == handle || W(s.palette) == handle;
    };
    for (DcObject* dc : AllDcs()) {
        if (holds(dc->state)) return true;
        // A saved state still names its objects; freeing one would leave a dead handle to come
        // back when that state is restored.
        for (const DcState& s : dc->saved)
            if (holds(s)) return true;
    }
    return false;
}

// This and the finders below give null for a handle of another type as well as for a dead one. The
// static_cast inside Find relies on each object's type field matching its real class.
DcObject* FindDc(HDC h) {
    return Find<DcObject>(W(h), OBJ_DC);
}
BitmapObject* FindBitmap(HBITMAP h) {
    return Find<BitmapObject>(W(h), OBJ_BITMAP);
}
BrushObject* FindBrush(HBRUSH h) {
    return Find<BrushObject>(W(h), OBJ_BRUSH);
}
PenObject* FindPen(HPEN h) {
    return Find<PenObject>(W(h), OBJ_PEN);
}
FontObject* FindFont(HFONT h) {
    return Find<FontObject>(W(h), OBJ_FONT);
}
PaletteObject* FindPalette(HPALETTE h) {
    return Find<PaletteObject>(W(h), OBJ_PAL);
}
RegionObject* FindRegion(HRGN h) {
    return Find<RegionObject>(W(h), OBJ_REGION);
}

HGDIOBJ Stock(int index) {
    // Index 9 lies between the pens and the fonts and has no stock object.
    if (index < 0 || index >= 17 || index == 9) return nullptr;
    return Hnd<HGDIOBJ>(TheStocks().objects[index]);
}

HBITMAP DefaultBitmap() {
    return Hnd<HBITMAP>(TheStocks().defaultBitmap);
}

std::vector<PALETTEENTRY> DefaultPaletteEntries() {
    static const BYTE rgb[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    std::vector<PALETTEENTRY> out;
    for (auto& c : rgb) out.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    return out;
}

// 1 bit: black and white; 4 bits: the 16 VGA colours; 8 bits: those, a 6x6x6 colour cube and
// 24 greys.
std::vector<RGBQUAD> DefaultColorTable(int bits) {
    // Takes red, green, blue in the order the tables below are written, while RGBQUAD stores blue
    // first.
    auto q = [](int r, int g, int b) {
        return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
    };
    std::vector<RGBQUAD> t;
    if (bits == 1) return {q(0, 0, 0), q(255, 255, 255)};
    static const int vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                   {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : vga) t.push_back(q(c[0], c[1], c[2]));
    if (bits == 4) return t;
    // Red varies slowest, so a cube colour has index 16 + 36r + 6g + b. For r = 5, g = 0, b = 0
    // that is 196, and 5 * 51 = 255 gives pure red.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) t.push_back(q(r * 51, g * 51, b * 51));
    // The greys run from 8 to 238 in steps of 10 and fill indexes 232 to 255, bringing the table
    // to 16 + 216 + 24 = 256 colours.
    for (int i = 0; i < 24; ++i) t.push_back(q(8 + i * 10, 8 + i * 10, 8 + i * 10));
    return t;
}

Pixel ResolveColor(const DcObject& dc, COLORREF c) {
    COLORREF rgb = c & 0x00FFFFFF;
    // A top byte of 1 marks a palette index in the low 16 bits. With the default palette selected,
    // 0x01000003 takes entry 3, (128, 128, 0), and becomes pixel 0x808000. An index past the end,
    // or a missing palette, gives black. With any other top byte the low 24 bits are used directly
    // as RGB.
    if ((c >> 24) == 1) {
        PaletteObject* pal = FindPalette(dc.state.palette);
        WORD index = static_cast<WORD>(c & 0xFFFF);
        if (pal && index < pal->entries.size()) {
            const PALETTEENTRY& e = pal->entries[index];
            rgb = RGB(e.peRed, e.peGreen, e.peBlue);
        } else {
            rgb = 0;
        }
    }
    Pixel p = PixelFromRgb(rgb);
    // Only a memory DC draws into its selected bitmap, so only there can the bitmap make the
    // colour monochrome. Mid grey (128, 128, 128) weighs exactly 12800 and turns white; (127, 127,
    // 127) weighs 12700 and turns black.
    BitmapObject* bmp = dc.kind == DcKind::Memory ? FindBitmap(dc.state.bitmap) : nullptr;
    return bmp && bmp->mono ? MonoFromPixel(p) : p;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) {
    return Stock(index);
}

DWORD GetObjectType(HGDIOBJ obj) {
    GdiObject* o = FindObject(W(obj));
    if (!o) return 0;
    // Memory DCs are stored as OBJ_DC like the others, so that FindDc matches every kind; the
    // distinction is made only in this answer.
    if (o->type == OBJ_DC && static_cast<DcObject*>(o)->kind == DcKind::Memory) return OBJ_MEMDC;
    return o->type;
}

BOOL DeleteObject(HGDIOBJ obj) {
    GdiObject* o = FindObject(W(obj));
    // Refusing a selected object keeps DC states from holding a handle that AddObject could later
    // give to something else. The scan over the DCs comes last, after the cheaper tests.
    if (!o || o->type == OBJ_DC || o->stock || IsSelected(W(obj))) return FALSE;
    FreeObject(W(obj));
    return TRUE;
}

// Only reports whether the handle is live. RealizePalette stores no mapping, so there is nothing
// to discard.
BOOL UnrealizeObject(HGDIOBJ obj) {
    return FindObject(W(obj)) ? TRUE : FALSE;
}

int GetObject(HGDIOBJ obj, int size, void* out) {
    GdiObject* o = FindObject(W(obj));
    if (!o) return 0;
    // With no buffer the answer is the full size needed; otherwise the copy is cut to the caller's
    // size and the count of bytes written is returned. A palette's 2-byte count asked for with
    // size 10 copies 2 bytes, with size 1 just 1, and a negative size copies none.
    auto copy = [&](const void* src, int n) {
        if (!out) return n;
        int c = std::min(n, size);
        if (c < 0) return 0;
        std::memcpy(out, src, static_cast<std::size_t>(c));
        return c;
    };
    switch (o->type) {
        case OBJ_PEN:
            return copy(&static_cast<PenObject*>(o)->log, sizeof(LOGPEN));
        case OBJ_BRUSH:
            return copy(&static_cast<BrushObject*>(o)->log, sizeof(LOGBRUSH));
        case OBJ_FONT:
            return copy(&static_cast<FontObject*>(o)->log, sizeof(LOGFONT));
        case OBJ_PAL: {
            // A palette yields only its number of entries; the colours themselves come from
            // GetPaletteEntries.
            WORD n = static_cast<WORD>(static_cast<PaletteObject*>(o)->entries.size());
            return copy(&n, sizeof(WORD));
        }
        case OBJ_BITMAP: {
            auto* b = static_cast<BitmapObject*>(o);
            BITMAP bm{};
            bm.bmType = 0;
            bm.bmWidth = static_cast<SHORT>(b->raster.width);
            bm.bmHeight = static_cast<SHORT>(b->raster.height);
            bm.bmPlanes = 1;
            bm.bmBitsPixel = static_cast<BYTE>(b->bitsPixel);
            if (b->dib) {
                bm.bmWidthBytes = static_cast<SHORT>(DibRowBytes(b->dib->header));
                // This points into the object's own buffer, so the caller may use it only while
                // the bitmap exists and the vector is not reallocated.
                bm.bmBits = b->dibBits.data();
            } else {
                // Device bitmap rows are rounded up to whole 16-bit words: 17 pixels at 1 bit give
                // (17 + 15) / 16 = 2 words, or 4 bytes. bmBits stays null for these bitmaps.
                bm.bmWidthBytes =
                    static_cast<SHORT>(((b->raster.width * b->bitsPixel + 15) / 16) * 2);
            }
            return copy(&bm, sizeof(BITMAP));
        }
        default:
            return 0;
    }
}

// A negative style becomes a very large UINT, which the range test in CreatePenIndirect turns
// away.
HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN lp{static_cast<UINT>(style), POINT{width, 0}, color};
    return CreatePenIndirect(&lp);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen || pen->lopnStyle > PS_INSIDEFRAME) return nullptr;
    auto p = std::make_unique<PenObject>();
    p->type = OBJ_PEN;
    p->log = *pen;
    // A negative width counts by its magnitude, so -3 is stored as 3. Zero is kept as it is.
    if (p->log.lopnWidth.x < 0) p->log.lopnWidth.x = -p->log.lopnWidth.x;
    return Hnd<HPEN>(AddObject(std::move(p)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
    // The test must come before the narrowing to SHORT: 65536 would shrink to 0 and pass the later
    // check in CreateBrushIndirect as HS_HORIZONTAL.
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return nullptr;
    LOGBRUSH lb{BS_HATCHED, color, static_cast<SHORT>(style)};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    // The bitmap's handle travels in lbHatch, a signed field. Handle 0x9000 is stored as -28672,
    // and the cast back to WORD in CreateBrushIndirect restores it.
    LOGBRUSH lb{BS_PATTERN, 0, static_cast<SHORT>(W(bitmap))};
    return CreateBrushIndirect(&lb);
}

// The other brush creators end up here. The object enters the table only after its style has been
// checked and any pattern read, so a refused brush uses no handle and is freed on return.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    auto b = std::make_unique<BrushObject>();
    b->type = OBJ_BRUSH;
    b->log = *brush;
    switch (brush->lbStyle) {
        case BS_SOLID:
        case BS_NULL:
            break;
        case BS_HATCHED:
            if (brush->lbHatch < HS_HORIZONTAL || brush->lbHatch > HS_DIAGCROSS) return nullptr;
            break;
        case BS_PATTERN: {
            BitmapObject* bmp = FindBitmap(Hnd<HBITMAP>(static_cast<WORD>(brush->lbHatch)));
            if (!bmp || bmp->raster.width <= 0) return nullptr;
            // For a DIB section the raster is only a mirror of the caller's bits, so it has to be
            // brought up to date before it is read. Read access is enough, as nothing is drawn.
            BitmapAccess access(bmp, false);
            // The pixels are copied, so the brush does not depend on the bitmap afterwards. A
            // smaller bitmap repeats, with x = 7 on a width of 3 reading column 1, and a larger
            // one gives only its top left 8x8 corner.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    b->pattern[y * 8 + x] =
                        bmp->raster.At(x % bmp->raster.width, y % bmp->raster.height);
            b->monoPattern = bmp->mono;
            break;
        }
        default:
            return nullptr;
    }
    return Hnd<HBRUSH>(AddObject(std::move(b)));
}

COLORREF GetSysColor(int index) {
    // An index out of range gives 0, which cannot be told apart from black.
    return index >= 0 && index <= COLOR_ENDCOLORS ? SysColors()[index] : 0;
}

// Pairs are applied in order, so the last of a repeated index wins, and an index out of range is
// skipped without stopping the rest. Each brush is changed in place: handles already given out by
// GetSysColorBrush, or selected in a DC, remain valid and take the new colour.
void SetSysColorValues(int count, const int* indexes, const COLORREF* colours) {
    for (int i = 0; i < count; ++i) {
        int index = indexes[i];
        if (index < 0 || index > COLOR_ENDCOLORS) continue;
        SysColors()[index] = colours[i];
        // The shared brush of the colour follows it.
        if (auto* b = Find<BrushObject>(TheStocks().sysBrushes[index], OBJ_BRUSH))
            b->log.lbColor = colours[i];
    }
}

void ResetSysColors() {
    // Goes through SetSysColorValues one colour at a time so that the shared brushes are reset
    // along with the values.
    for (int i = 0; i <= COLOR_ENDCOLORS; ++i) SetSysColorValues(1, &i, &kDefaultSysColors[i]);
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index > COLOR_ENDCOLORS) return nullptr;
    // The brush is shared and marked stock, so a caller does not own it and DeleteObject refuses
    // it.
    return Hnd<HBRUSH>(TheStocks().sysBrushes[index]);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
    // Zeroed first, so a null face leaves an empty name and a long one is still terminated after
    // the bounded copy below.
    LOGFONT lf{};
    lf.lfHeight = static_cast<SHORT>(height);
    lf.lfWidth = static_cast<SHORT>(width);
    lf.lfEscapement = static_cast<SHORT>(escapement);
    lf.lfOrientation = static_cast<SHORT>(orientation);
    lf.lfWeight = static_cast<SHORT>(weight);
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return nullptr;
    auto f = std::make_unique<FontObject>();
    f->type = OBJ_FONT;
    f->log = *font;
    // The caller's structure may hold a name that fills the whole array, so the terminator is
    // forced in the stored copy.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return Hnd<HFONT>(AddObject(std::move(f)));
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0) return nullptr;
    auto p = std::make_unique<PaletteObject>();
    p->type = OBJ_PAL;
    // The caller must supply at least palNumEntries entries after the header; they are copied, so
    // the structure can be released afterwards.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return Hnd<HPALETTE>(AddObject(std::move(p)));
}

// Tries each entry and keeps the closest. The strict comparison lets the lowest index win a tie.
// In the default palette (130, 0, 0) gives entry 1, (128, 0, 0), at distance 4. The top byte is
// masked off, so a palette-index COLORREF is compared as if it were plain RGB.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    PaletteObject* p = FindPalette(palette);
    if (!p) return static_cast<UINT>(CLR_INVALID);
    UINT best = 0;
    int bestDist = 1 << 30;
    for (UINT i = 0; i < p->entries.size(); ++i) {
        int d = PaletteDistance(p->entries[i], color & 0xFFFFFF);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    PaletteObject* p = FindPalette(palette);
    if (!p) return 0;
    // Without a buffer the answer is the size of the whole palette, whatever start and count say.
    if (!out) return static_cast<UINT>(p->entries.size());
    UINT n = 0;
    // Stops at the end of the palette: from 20 entries, start 18 with count 5 copies 2.
    for (; n < count && start + n < p->entries.size(); ++n) out[n] = p->entries[start + n];
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* in) {
    PaletteObject* p = FindPalette(palette);
    // The stock palette is shared, so its entries may not be changed.
    if (!p || !in || p->stock) return 0;
    UINT n = 0;
    // Overwrites existing entries and never enlarges the palette. ResolveColor looks entries up at
    // each call, so colours resolved from now on use the new values.
    for (; n < count && start + n < p->entries.size(); ++n) p->entries[start + n] = in[n];
    return n;
}

// Only the handle is stored, and the previous one is returned for the caller to put back. While it
// is selected, IsSelected keeps the palette from being deleted. The last argument is ignored.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !FindPalette(palette)) return nullptr;
    HPALETTE old = dc->state.palette;
    dc->state.palette = palette;
    return old;
}

// A true-colour surface shows every entry exactly, so realizing maps them all.
UINT RealizePalette(HDC hdc) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return 0;
    PaletteObject* p = FindPalette(dc->state.palette);
    // A created palette of 16 entries reports 16 on each call; a stock palette reports 0.
    return p && !p->stock ? static_cast<UINT>(p->entries.size()) : 0;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    // Converting to a pixel and back shows what the DC would really draw: a palette index returns
    // as its RGB value, and light grey (192, 192, 192) on a monochrome memory DC returns as white.
    return RgbFromPixel(ResolveColor(*dc, color));
}
