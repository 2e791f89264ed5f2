// Fonts and text through FreeType. A logical font is realized on one of the six DejaVu faces of
// fonts-dejavu-core (Sans, Serif, Sans Mono, each regular and bold) chosen by face name, then by
// pitch and family; italic is a fixed shear of the upright face, since the package has no italic
// faces. Glyphs are hinted by the TrueType v35 interpreter and rendered monochrome, so that text
// pixels are exact and the same on every machine. Characters are Windows-1252, mapped to Unicode
// for the glyphs. TextOut, ExtTextOut and DrawText lay text out with the hinted advances.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_DRIVER_H

#include <cstring>
#include <map>
#include <tuple>

#include "platform/core/codepage.h"
#include "platform/gdi/gdi_internal.h"

namespace gdi {
namespace {

// Must end in a slash, as FontSystem::Face appends the file name directly. If the fonts are not
// there, Realize returns null and the text calls report failure.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// The values index the rows of the table in FaceFile and are part of the cache key in Realize, so
// the order here and there must match.
enum Family { kSans, kSerif, kMono };

const char* FaceFile(Family f, bool bold) {
    static const char* files[3][2] = {{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
                                      {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"},
                                      {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}};
    return files[f][bold ? 1 : 0];
}

struct FaceName {
    const char* name;
    Family family;
};
// The faces the system names, and their nearest DejaVu family.
constexpr FaceName kFaceNames[] = {
    {"MS Sans Serif", kSans},    {"Helv", kSans},          {"Arial", kSans},
    {"Helvetica", kSans},        {"System", kSans},        {"MS Shell Dlg", kSans},
    {"Small Fonts", kSans},      {"Symbol", kSans},        {"DejaVu Sans", kSans},
    {"Times New Roman", kSerif}, {"Tms Rmn", kSerif},      {"MS Serif", kSerif},
    {"Times", kSerif},           {"DejaVu Serif", kSerif}, {"Courier New", kMono},
    {"Courier", kMono},          {"Fixedsys", kMono},      {"Terminal", kMono},
    {"DejaVu Sans Mono", kMono},
};

// A listed name wins over the pitch and family bits, so "Courier" with FF_ROMAN is still
// monospaced. For other names fixed pitch is tested before the family, and what remains falls back
// to Sans.
Family ChooseFamily(const LOGFONT& lf) {
    for (const FaceName& f : kFaceNames)
        if (AnsiEqualNoCase(lf.lfFaceName, f.name)) return f.family;
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) return kMono;
    switch (lf.lfPitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return kSerif;
        case FF_MODERN:
            return kMono;
        default:
            return kSans;
    }
}

// left and top place the bitmap relative to the pen on the baseline: left is the offset to its
// first column, top the height of its first row above the baseline. A default Glyph is blank and
// moves the pen by nothing.
struct Glyph {
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    std::vector<BYTE> on;  // width * rows, 1 where the pixel is set
};

// A face at one size and style, with its metrics in pixels. The face is borrowed from FontSystem
// and may be shared with other RealFonts; glyphs fills on demand through GlyphOf.
struct RealFont {
    FT_Face face = nullptr;
    Family family = kSans;
    bool bold = false, italic = false;
    int emX = 0, emY = 0;
    int ascent = 0, descent = 0, intLeading = 0, extLeading = 0, aveWidth = 0, maxWidth = 0;
    int underlinePos = 1, underlineThickness = 1;
    std::array<std::optional<Glyph>, 256> glyphs;
};

// Owns the FreeType library, the open faces by file name and the realized fonts by family, style
// and size. Realized fonts sit behind unique_ptr, so pointers to them stay valid while the map
// grows.
struct FontSystem {
    FT_Library lib = nullptr;
    std::map<std::string, FT_Face> faces;
    std::map<std::tuple<int, bool, bool, int, int>, std::unique_ptr<RealFont>> fonts;

    FontSystem() {
        if (FT_Init_FreeType(&lib)) {
            lib = nullptr;
            return;
        }
        // Set before any face is opened, because hinting decides the pixel shapes and advances
        // that are cached later.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(lib, "truetype", "interpreter-version", &version);
    }
    // Faces belong to the library, so they are released first. The RealFonts only point at them
    // and free nothing.
    ~FontSystem() {
        for (auto& [name, face] : faces) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
    FT_Face Face(const char* file) {
        auto it = faces.find(file);
        if (it != faces.end()) return it->second;
        FT_Face face = nullptr;
        std::string path = std::string(kFontDir) + file;
        if (!lib || FT_New_Face(lib, path.c_str(), 0, &face)) face = nullptr;
        // A failure is stored as null as well, so a font file that cannot be opened is tried only
        // once per process.
        faces[file] = face;
        return face;
    }
};

FontSystem& Fonts() {
    static FontSystem fs;
    return fs;
}

// Rounds up for a >= 0 and b > 0: 11700 over 1000 is 12699 / 1000 = 12. Callers negate the
// descender first, since FreeType gives it as a negative number.
int CeilDiv(long a, long b) {
    return static_cast<int>((a + b - 1) / b);
}

// Size and transform are state of the face, not of the RealFont, so they must be set again before
// each glyph load; another font may have used the same face in between. The upright case clears a
// shear left by an italic one.
void Prepare(RealFont& f) {
    FT_Set_Pixel_Sizes(f.face, static_cast<FT_UInt>(f.emX), static_cast<FT_UInt>(f.emY));
    if (f.italic) {
        FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};  // x += 0.2 y
        FT_Set_Transform(f.face, &shear, nullptr);
    } else {
        FT_Set_Transform(f.face, nullptr, nullptr);
    }
}

// Returns the cached glyph or renders it now. The slot is filled before loading, so a character
// that fails to load stays cached as a blank glyph with zero advance and is not tried again.
const Glyph& GlyphOf(RealFont& f, BYTE c) {
    std::optional<Glyph>& slot = f.glyphs[c];
    if (slot) return *slot;
    slot.emplace();
    Prepare(f);
    FT_UInt index = FT_Get_Char_Index(f.face, AnsiToUnicode(c));
    if (FT_Load_Glyph(f.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
        return *slot;
    FT_GlyphSlot g = f.face->glyph;
    Glyph& out = *slot;
    // FreeType advances are in 1/64 pixel; adding 32 rounds to the nearest pixel. 7.5 pixels is
    // 480, and (480 + 32) >> 6 is 8.
    out.advance = static_cast<int>((g->advance.x + 32) >> 6);
    out.width = static_cast<int>(g->bitmap.width);
    out.rows = static_cast<int>(g->bitmap.rows);
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.on.assign(static_cast<std::size_t>(out.width) * out.rows, 0);
    for (int y = 0; y < out.rows; ++y) {
        // Monochrome bitmaps hold 8 pixels per byte with the leftmost in the high bit, and rows
        // are pitch bytes apart. Pixel x = 10 is in byte 1, shifted down by 5.
        const BYTE* row = g->bitmap.buffer + y * g->bitmap.pitch;
        for (int x = 0; x < out.width; ++x)
            out.on[static_cast<std::size_t>(y) * out.width + x] =
                (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return out;
}

// Rounds ascent and descent up separately, exactly as Realize does for the stored metrics, so the
// height tested here equals Height() of the finished font.
int CellHeight(FT_Face face, int em) {
    return CeilDiv(static_cast<long>(face->ascender) * em, face->units_per_EM) +
           CeilDiv(-static_cast<long>(face->descender) * em, face->units_per_EM);
}

// Turns a LOGFONT into a cached RealFont, or null when the face cannot be opened. Underline,
// strikeout and the exact weight are not in the cache key, so fonts that differ only there share
// one entry; the caller takes the line styles from the LOGFONT.
RealFont* Realize(const LOGFONT& lf) {
    FontSystem& fs = Fonts();
    Family family = ChooseFamily(lf);
    bool bold = lf.lfWeight >= FW_SEMIBOLD;
    FT_Face face = fs.Face(FaceFile(family, bold));
    if (!face) return nullptr;
    int em;
    // Zero asks for the default height of 16. A negative height is the em size itself, a positive
    // one the height of the whole cell.
    int requested = lf.lfHeight == 0 ? 16 : lf.lfHeight;
    if (requested < 0) {
        em = -requested;
    } else {
        // The largest character height whose cell fits the requested cell height.
        long span = face->ascender - face->descender;
        // Starts from a rounded estimate and steps down while the cell is too tall. With 1000
        // units per em, ascender 900 and descender -300, a request of 15 gives (15000 + 600) /
        // 1200 = 13, whose cell is 12 + 4 = 16, so em drops to 12, whose cell is 11 + 4 = 15.
        em =
            std::max(1, static_cast<int>(
                            (static_cast<long>(requested) * face->units_per_EM + span / 2) / span));
        while (em > 1 && CellHeight(face, em) > requested) --em;
    }
    em = std::clamp(em, 1, 1000);
    bool italic = lf.lfItalic != 0;
    int emX = em;
    if (lf.lfWidth > 0) {
        // Scale horizontally so the average width ('x') comes out as asked.
        LOGFONT plain = lf;
        plain.lfWidth = 0;
        // Realizes the same font without a width to learn its natural average. The recursion goes
        // one level deep, as lfWidth is now 0. With em 12 and a natural average of 6, a requested
        // width of 9 gives emX = 18.
        RealFont* base = Realize(plain);
        if (base && base->aveWidth > 0) emX = std::clamp(em * lf.lfWidth / base->aveWidth, 1, 1000);
    }
    auto key = std::make_tuple(static_cast<int>(family), bold, italic, emX, em);
    auto it = fs.fonts.find(key);
    if (it != fs.fonts.end()) return it->second.get();
    auto f = std::make_unique<RealFont>();
    f->face = face;
    f->family = family;
    f->bold = bold;
    f->italic = italic;
    f->emX = emX;
    f->emY = em;
    f->ascent = CeilDiv(static_cast<long>(face->ascender) * em, face->units_per_EM);
    f->descent = CeilDiv(-static_cast<long>(face->descender) * em, face->units_per_EM);
    // The part of the cell beyond the em: ascent 11 and descent 4 at em 12 leave 3.
    f->intLeading = f->ascent + f->descent - em;
    f->extLeading = static_cast<int>(
        (std::max<long>(0, face->height - (face->ascender - face->descender)) * em) /
        face->units_per_EM);
    // FreeType counts positions below the baseline as negative, so the sign is turned to get
    // pixels downwards. The minimum of 1 keeps the underline off the baseline at small sizes.
    f->underlinePos =
        std::max(1, static_cast<int>((-static_cast<long>(face->underline_position) * em +
                                      face->units_per_EM / 2) /
                                     face->units_per_EM));
    f->underlineThickness =
        std::max(1, static_cast<int>((static_cast<long>(face->underline_thickness) * em +
                                      face->units_per_EM / 2) /
                                     face->units_per_EM));
    RealFont* raw = f.get();
    fs.fonts[key] = std::move(f);
    // Metrics are measured from rendered glyphs, so they agree with what layout uses. The loop
    // renders all characters from 0x20 on, which makes the first use of a font the costly one.
    raw->aveWidth = GlyphOf(*raw, 'x').advance;
    for (int c = 0x20; c <= 0xFF; ++c)
        raw->maxWidth = std::max(raw->maxWidth, GlyphOf(*raw, static_cast<BYTE>(c)).advance);
    return raw;
}

// font may be null while log is set, when the font object exists but its face could not be opened.
// log points into the font object and lasts only as long as that does.
struct Selected {
    RealFont* font = nullptr;
    const LOGFONT* log = nullptr;
};

// Falls back to the stock system font when the handle selected in the DC no longer finds a font
// object.
Selected FontOf(DcObject* dc) {
    Selected s;
    FontObject* f = FindFont(dc->state.font);
    if (!f) f = FindFont(Hnd<HFONT>(W(Stock(SYSTEM_FONT))));
    if (!f) return s;
    s.log = &f->log;
    s.font = Realize(f->log);
    return s;
}

int Height(const RealFont& f) {
    return f.ascent + f.descent;
}

// A glyph placed at an x offset from the start of a run.
struct Placed {
    BYTE c;
    int x;
};

// width is where the pen ends, not the extent of the ink; an italic glyph may reach beyond it.
struct Run {
    std::vector<Placed> glyphs;
    int width = 0;
    std::vector<std::pair<int, int>> marks;  // underlined character spans (prefix underlines)
};

// Sets each character at the running pen position. When dx is given it replaces the font's
// advances and must hold length entries; with dx {10, 20} the characters stand at 0 and 10 and the
// width is 30.
Run LayOut(RealFont& f, const char* text, int length, const int* dx) {
    Run run;
    int x = 0;
    for (int i = 0; i < length; ++i) {
        BYTE c = static_cast<BYTE>(text[i]);
        run.glyphs.push_back(Placed{c, x});
        x += dx ? dx[i] : GlyphOf(f, c).advance;
    }
    run.width = x;
    return run;
}

// Draws a run with its cell's top-left at target (tx, ty). extra, when given, clips further.
void DrawRun(Canvas& cv, RealFont& f, const LOGFONT& lf, const Run& run, int tx, int ty,
             bool opaque, const RECT* extra) {
    DcObject* dc = cv.Dc();
    auto visible = [&](int x, int y) {
        return cv.Visible(x, y) && (!extra || (x >= extra->left && x < extra->right &&
                                               y >= extra->top && y < extra->bottom));
    };
    int height = Height(f);
    // The background is painted for the whole run before any glyph, so it cannot wipe out ink that
    // hangs over into a neighbour's cell.
    if (opaque) {
        Pixel bk = ResolveColor(*dc, dc->state.bkColor);
        for (int y = ty; y < ty + height; ++y)
            for (int x = tx; x < tx + run.width; ++x)
                if (visible(x, y)) cv.Put(x, y, bk);
    }
    Pixel ink = ResolveColor(*dc, dc->state.textColor);
    int baseline = ty + f.ascent;
    for (const Placed& p : run.glyphs) {
        const Glyph& g = GlyphOf(f, p.c);
        // Moves from cell coordinates to the bitmap's corner. With ty = 100, ascent 11 and top 9,
        // the first bitmap row is at 102.
        int ox = tx + p.x + g.left, oy = baseline - g.top;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.on[static_cast<std::size_t>(y) * g.width + x] && visible(ox + x, oy + y))
                    cv.Put(ox + x, oy + y, ink);
    }
    auto rule = [&](int x0, int x1, int y0, int thickness) {
        for (int y = y0; y < y0 + thickness; ++y)
            for (int x = x0; x < x1; ++x)
                if (visible(x, y)) cv.Put(x, y, ink);
    };
    if (lf.lfUnderline) rule(tx, tx + run.width, baseline + f.underlinePos, f.underlineThickness);
    // The strike line runs three tenths of the em above the baseline: 3 pixels for an em of 12.
    if (lf.lfStrikeOut) rule(tx, tx + run.width, baseline - (f.emY * 3) / 10, f.underlineThickness);
    // Prefix underlines are one pixel thick whatever the font size, unlike the underline of the
    // font itself.
    for (auto [x0, x1] : run.marks) rule(tx + x0, tx + x1, baseline + f.underlinePos, 1);
}

// Shared by TextOut and ExtTextOut. Text may be null only when length is 0, which still lets a
// call fill the rectangle.
bool TextCall(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, int length,
              const int* dx) {
    DcObject* dc = FindDc(hdc);
    if (!dc || length < 0 || (length > 0 && !text)) return false;
    Selected sel = FontOf(dc);
    if (!sel.font) return false;
    RealFont& f = *sel.font;
    Run run = LayOut(f, text, length, dx);
    UINT align = dc->state.textAlign;
    // With TA_UPDATECP the x and y arguments are ignored and the DC's current position is used.
    if (align & TA_UPDATECP) {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask for the whole horizontal
    // field; TA_BASELINE does the same for the vertical field below.
    switch (align & TA_CENTER) {
        case TA_RIGHT:
            left = x - run.width;
            break;
        case TA_CENTER:
            left = x - run.width / 2;
            break;
        default:
            break;
    }
    int top = y;
    switch (align & TA_BASELINE) {
        case TA_BASELINE:
            top = y - f.ascent;
            break;
        case TA_BOTTOM:
            top = y - Height(f);
            break;
        default:
            break;
    }
    // Moves the position to where the next run should join. Right-aligned text 40 wide at x = 100
    // covers 60 to 100 and leaves the position at 60. Centred text leaves it alone. This happens
    // before the canvas test, so it applies even when nothing can be drawn.
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_LEFT)
            dc->state.position.x = x + run.width;
        else if ((align & TA_CENTER) == TA_RIGHT)
            dc->state.position.x = x - run.width;
    }
    Canvas cv(dc);
    if (!cv.Valid()) return true;
    RECT targetRect{};
    if (rect) {
        POINT a = cv.ToTarget(rect->left, rect->top), b = cv.ToTarget(rect->right, rect->bottom);
        targetRect = RECT{a.x, a.y, b.x, b.y};
        // The rectangle is filled whatever the background mode is, and before the text, which goes
        // on top.
        if (options & ETO_OPAQUE) {
            Pixel bk = ResolveColor(*dc, dc->state.bkColor);
            for (int ty = a.y; ty < b.y; ++ty)
                for (int tx = a.x; tx < b.x; ++tx)
                    if (cv.Visible(tx, ty)) cv.Put(tx, ty, bk);
        }
    }
    POINT t = cv.ToTarget(left, top);
    // DrawRun expects target pixels, so the clip rectangle is the converted one.
    DrawRun(cv, f, *sel.log, run, t.x, t.y, dc->state.bkMode == OPAQUE,
            rect && (options & ETO_CLIPPED) ? &targetRect : nullptr);
    return true;
}

// --- DrawText ------------------------------------------------------------------------------

struct TextLine {
    std::string text;        // prefixes resolved, tabs kept
    std::vector<int> marks;  // indexes of characters to underline
};

// What LineRun needs to measure a line, bundled so that splitting and drawing use the same font,
// flags and tab width.
struct Layout {
    RealFont* font;
    UINT format;
    int tabWidth;
};

// Positions of a line's characters, expanding tabs to the next stop when asked.
Run LineRun(const Layout& lay, const TextLine& line) {
    Run run;
    int x = 0;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
        BYTE c = static_cast<BYTE>(line.text[i]);
        if (c == '\t' && (lay.format & DT_EXPANDTABS)) {
            // Goes to the next multiple of the tab width, and always forward: with stops every 56
            // pixels, x = 10 goes to 56 and x = 56 to 112. A tab width of 0 leaves the pen where
            // it is.
            x = lay.tabWidth > 0 ? (x / lay.tabWidth + 1) * lay.tabWidth : x;
            continue;
        }
        int adv = GlyphOf(*lay.font, c).advance;
        run.glyphs.push_back(Placed{c, x});
        for (int m : line.marks)
            if (m == static_cast<int>(i)) run.marks.push_back({x, x + adv});
        x += adv;
    }
    run.width = x;
    return run;
}

// Resolves prefixes, then cuts the text into lines no wider than maxWidth when DT_WORDBREAK is
// set. "a&&b &c" becomes "a&b c" with a mark at index 4. A single & at the very end is dropped.
std::vector<TextLine> SplitLines(const Layout& lay, const std::string& text, int maxWidth) {
    UINT fmt = lay.format;
    // Resolve prefixes first: "&&" is "&", "&x" underlines x.
    std::string plain;
    std::vector<int> marks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&' && !(fmt & DT_NOPREFIX)) {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                plain += '&';
                ++i;
            } else if (i + 1 < text.size()) {
                // The marked character has not been appended yet, so its index is the current
                // length of plain.
                marks.push_back(static_cast<int>(plain.size()));
            }
            continue;
        }
        plain += c;
    }
    std::vector<TextLine> lines;
    auto emit = [&](std::size_t from, std::size_t to) {
        TextLine l;
        l.text = plain.substr(from, to - from);
        for (int m : marks)
            if (m >= static_cast<int>(from) && m < static_cast<int>(to))
                l.marks.push_back(m - static_cast<int>(from));
        lines.push_back(std::move(l));
    };
    // Measures through LineRun, from the start of the line, because the width of a tab depends on
    // where it falls.
    auto width = [&](std::size_t from, std::size_t to) {
        TextLine l{plain.substr(from, to - from), {}};
        return LineRun(lay, l).width;
    };
    // Line breaks are not interpreted here; CR and LF stay in the line as ordinary characters.
    if (fmt & DT_SINGLELINE) {
        emit(0, plain.size());
        return lines;
    }
    std::size_t start = 0;
    while (start <= plain.size()) {
        std::size_t end = start;
        while (end < plain.size() && plain[end] != '\r' && plain[end] != '\n') ++end;
        // [start, end) is one paragraph.
        std::size_t p = start;
        if (fmt & DT_WORDBREAK) {
            while (true) {
                std::size_t lineEnd = p, lastBreak = std::string::npos;
                for (std::size_t k = p; k < end; ++k) {
                    if (plain[k] == ' ' && k > p) lastBreak = k;
                    // Stops only once a space has been seen, so a word wider than maxWidth is kept
                    // whole on its line. With 10-pixel characters and maxWidth 55, "aa bb cc"
                    // first exceeds the limit at the second space and is cut into "aa bb" and
                    // "cc".
                    if (width(p, k + 1) > maxWidth && lastBreak != std::string::npos) break;
                    lineEnd = k + 1;
                }
                if (lineEnd >= end) {
                    emit(p, end);
                    break;
                }
                // Reached only through the break above, so lastBreak is a valid index greater than
                // p. Spaces before the cut are dropped here and those after it are skipped next,
                // so they take no part in centring or right alignment.
                std::size_t cut = lastBreak;
                while (cut > p && plain[cut - 1] == ' ') --cut;
                emit(p, cut);
                p = lastBreak;
                while (p < end && plain[p] == ' ') ++p;
                // Only spaces were left in the paragraph, and they do not make a line of their
                // own.
                if (p >= end) break;
            }
        } else {
            emit(p, end);
        }
        if (end >= plain.size()) break;
        start = end + 1;
        // CR LF counts as one break. A break at the very end adds no empty line, so "a\n" is one
        // line while "a\n\nb" is three.
        if (plain[end] == '\r' && start < plain.size() && plain[start] == '\n') ++start;
        if (start >= plain.size()) break;
    }
    return lines;
}

}  // namespace

// Drops the realized fonts and their glyphs but keeps the faces open. Any RealFont pointer
// obtained earlier is invalid afterwards.
void ResetFontCache() {
    Fonts().fonts.clear();
}

}  // namespace gdi

using namespace gdi;

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !tm) return FALSE;
    Selected sel = FontOf(dc);
    if (!sel.font) return FALSE;
    RealFont& f = *sel.font;
    *tm = TEXTMETRIC{};
    tm->tmHeight = static_cast<SHORT>(Height(f));
    tm->tmAscent = static_cast<SHORT>(f.ascent);
    tm->tmDescent = static_cast<SHORT>(f.descent);
    tm->tmInternalLeading = static_cast<SHORT>(f.intLeading);
    tm->tmExternalLeading = static_cast<SHORT>(f.extLeading);
    tm->tmAveCharWidth = static_cast<SHORT>(f.aveWidth);
    tm->tmMaxCharWidth = static_cast<SHORT>(f.maxWidth);
    // Reports the weight of the face in use, not the requested one: a request for FW_SEMIBOLD
    // reads back as FW_BOLD.
    tm->tmWeight = static_cast<SHORT>(f.bold ? FW_BOLD : FW_NORMAL);
    tm->tmItalic = f.italic ? 1 : 0;
    tm->tmUnderlined = sel.log->lfUnderline ? 1 : 0;
    tm->tmStruckOut = sel.log->lfStrikeOut ? 1 : 0;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x80;
    tm->tmBreakChar = 0x20;
    BYTE family = f.family == kSerif ? FF_ROMAN : f.family == kMono ? FF_MODERN : FF_SWISS;
    // Despite its name, TMPF_FIXED_PITCH is set for variable-pitch fonts and clear for fixed ones.
    tm->tmPitchAndFamily = static_cast<BYTE>(family | (f.family == kMono ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = sel.log->lfCharSet;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return TRUE;
}

// Gives the requested face name, not the DejaVu face that stands in for it. Without a buffer the
// result counts the terminator, with one it does not: "Arial" gives 6 and then 5.
int GetTextFace(HDC hdc, int size, LPSTR face) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return 0;
    FontObject* f = FindFont(dc->state.font);
    const char* name = f && f->log.lfFaceName[0] ? f->log.lfFaceName : "System";
    if (!face || size <= 0) return static_cast<int>(std::strlen(name)) + 1;
    lstrcpyn(face, name, size);
    return static_cast<int>(std::strlen(face));
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths) {
    DcObject* dc = FindDc(hdc);
    // The limit of 0xFF keeps the cast to BYTE exact. widths must hold last - first + 1 entries.
    if (!dc || !widths || first > last || last > 0xFF) return FALSE;
    Selected sel = FontOf(dc);
    if (!sel.font) return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = GlyphOf(*sel.font, static_cast<BYTE>(c)).advance;
    return TRUE;
}

// Uses the same layout as TextOut, so the measured width is the distance the pen travels when the
// text is drawn without dx.
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int length, SIZE* size) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !size || length < 0 || (length > 0 && !text)) return FALSE;
    Selected sel = FontOf(dc);
    if (!sel.font) return FALSE;
    *size = SIZE{LayOut(*sel.font, text, length, nullptr).width, Height(*sel.font)};
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int length) {
    SIZE s{};
    if (!GetTextExtentPoint(hdc, text, length, &s)) return 0;
    // Width goes into the low word and height into the high word, so only the low 16 bits of each
    // survive.
    return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
    return TextCall(hdc, x, y, 0, nullptr, text, length, nullptr) ? TRUE : FALSE;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                const int* dx) {
    // A length above the int range turns negative in the cast and is refused by TextCall.
    return TextCall(hdc, x, y, options, rect, text, static_cast<int>(length), dx) ? TRUE : FALSE;
}

int DrawText(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !rect || !text) return 0;
    Selected sel = FontOf(dc);
    if (!sel.font) return 0;
    RealFont& f = *sel.font;
    std::string s =
        length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    // With DT_TABSTOP bits 8 to 15 hold the tab size, so it is read first and then masked off;
    // otherwise it would pass for other flags. Format 0x04C0 means tabs of 4 characters, and
    // without the mask its 0x0400 would be taken for DT_CALCRECT.
    int tabChars = (format & DT_TABSTOP) ? (format >> 8) & 0xFF : 8;
    if (format & DT_TABSTOP) format &= 0x00FF | DT_TABSTOP;  // the high byte is the tab size
    Layout lay{&f, format, tabChars * f.aveWidth};
    int lineHeight = Height(f) + ((format & DT_EXTERNALLEADING) ? f.extLeading : 0);
    std::vector<TextLine> lines = SplitLines(lay, s, rect->right - rect->left);
    int total = lineHeight * static_cast<int>(lines.size());
    std::vector<Run> runs;
    int widest = 0;
    for (const TextLine& l : lines) {
        runs.push_back(LineRun(lay, l));
        widest = std::max(widest, runs.back().width);
    }
    int top = rect->top;
    bool single = format & DT_SINGLELINE;
    if (single && (format & DT_VCENTER))
        top = rect->top + (rect->bottom - rect->top - total) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect->bottom - total;
    // Only measures: right and bottom are changed to fit the text, and nothing is drawn.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    Canvas cv(dc);
    if (cv.Valid()) {
        POINT a = cv.ToTarget(rect->left, rect->top), b = cv.ToTarget(rect->right, rect->bottom);
        RECT clip{a.x, a.y, b.x, b.y};
        for (std::size_t i = 0; i < runs.size(); ++i) {
            int x = rect->left;
            // A line wider than the rectangle gets a negative offset and sticks out on both sides,
            // to be clipped unless DT_NOCLIP is set.
            if (format & DT_CENTER)
                x = rect->left + (rect->right - rect->left - runs[i].width) / 2;
            else if (format & DT_RIGHT)
                x = rect->right - runs[i].width;
            POINT t = cv.ToTarget(x, top + static_cast<int>(i) * lineHeight);
            DrawRun(cv, f, *sel.log, runs[i], t.x, t.y, dc->state.bkMode == OPAQUE,
                    (format & DT_NOCLIP) ? nullptr : &clip);
        }
    }
    // For a centred or bottom-aligned single line the result runs from the top of the rectangle to
    // the bottom of the text: 12 + 16 = 28 in the centred case above.
    return single && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + total : total;
}
