// Text tests: font mapping and metrics, extents, alignment, ExtTextOut options, DrawText layout
// and a rendered sample compared pixel for pixel with tests/data/gdi/text_sample.png.
// To regenerate the reference after a deliberate change of rendering, run this test binary with
// QV_REGENERATE_GDI_REFERENCE=1 in the environment, look at the new PNG, and keep it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gdi_test_util.h"

namespace {

// Checks text drawing by selecting a font into the DC of an in-memory surface, then reading back
// metrics, extents and pixels. Most expected positions are computed from the metrics of the same
// DC that draws, so the tests don't depend on exact glyph sizes; the closing sample pins the
// pixels themselves. The fixture owns the font it is given: it remembers the font that was
// selected before, and on destruction selects that one back before deleting its own, because a
// font must not be deleted while a DC still holds it.
struct FontDc : SurfaceFixture {
    HFONT font{};
    HFONT old{};
    FontDc(int w, int h, HFONT f) : SurfaceFixture(w, h), font(f) { old = SelectObject(dc, f); }
    ~FontDc() {
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

// The caller owns the returned handle. FontDc takes it over, while RenderSample deletes its fonts
// itself.
HFONT Font(const char* face, int height, int weight = FW_NORMAL, BYTE italic = 0,
           BYTE underline = 0, BYTE pitch = DEFAULT_PITCH) {
    return CreateFont(height, 0, 0, 0, weight, italic, underline, 0, ANSI_CHARSET, 0, 0, 0, pitch,
                      face);
}

// A failed call is recorded but doesn't stop the test, which then works on with zeroed metrics.
TEXTMETRIC Metrics(HDC dc) {
    TEXTMETRIC tm{};
    EXPECT_TRUE(GetTextMetrics(dc, &tm));
    return tm;
}

TEST(Fonts, FaceNamesMapByFamilyAndPitch) {
    FontDc mono(1, 1, Font("Courier New", -13));
    FontDc sans(1, 1, Font("Arial", -13));
    FontDc helv(1, 1, Font("Helv", -13));
    FontDc serif(1, 1, Font("Times New Roman", -13));
    FontDc unknownFixed(1, 1, Font("No Such Face", -13, FW_NORMAL, 0, 0, FIXED_PITCH));
    // The flag reads backwards: Windows sets TMPF_FIXED_PITCH for variable-pitch fonts, so a zero
    // bit here means fixed pitch.
    EXPECT_EQ(Metrics(mono.dc).tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "fixed pitch";
    EXPECT_NE(Metrics(sans.dc).tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "variable pitch";
    // The high four bits hold the family and the low four the pitch flags, hence the mask.
    EXPECT_EQ(Metrics(serif.dc).tmPitchAndFamily & 0xF0, FF_ROMAN);
    EXPECT_EQ(Metrics(unknownFixed.dc).tmPitchAndFamily & 0xF0, FF_MODERN);
    // The extent packs width and height into one value, so a single comparison shows that both
    // faces agree in both.
    EXPECT_EQ(GetTextExtent(sans.dc, "Hello, World", 12),
              GetTextExtent(helv.dc, "Hello, World", 12));
    // Monospaced: every character has the same advance.
    int widths[96];
    // The range is inclusive: 0x20 to 0x7F is 96 characters, exactly the size of the array.
    // Widening one without the other would write past its end.
    ASSERT_TRUE(GetCharWidth(mono.dc, 0x20, 0x7F, widths));
    for (int w : widths) EXPECT_EQ(w, widths[0]);
    EXPECT_NE(LOWORD(GetTextExtent(sans.dc, "iiii", 4)), LOWORD(GetTextExtent(sans.dc, "WWWW", 4)));
}

TEST(Fonts, HeightsFollowTheSignOfLfHeight) {
    for (int h : {8, 11, 13, 16, 24, 40}) {
        FontDc cell(1, 1, Font("MS Sans Serif", h));
        TEXTMETRIC tm = Metrics(cell.dc);
        EXPECT_LE(tm.tmHeight, h) << "a positive height is the cell's";
        // The match may fall up to two pixels short but not exceed the request: for 13, cell
        // heights 11, 12 and 13 pass.
        EXPECT_GE(tm.tmHeight, h - 2);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        FontDc chars(1, 1, Font("MS Sans Serif", -h));
        TEXTMETRIC tc = Metrics(chars.dc);
        // Here the match must be exact. The cell may be taller than h, but only by its internal
        // leading.
        EXPECT_EQ(tc.tmHeight - tc.tmInternalLeading, h) << "a negative height is the character's";
    }
}

TEST(Fonts, BoldItalicAndUnderlineChangeTheGlyphs) {
    FontDc plain(60, 20, Font("Arial", -14));
    FontDc bold(60, 20, Font("Arial", -14, FW_BOLD));
    FontDc italic(60, 20, Font("Arial", -14, FW_NORMAL, 1));
    FontDc under(60, 20, Font("Arial", -14, FW_NORMAL, 0, 1));
    // The same letters go on surfaces of the same size, so pixel differences can come only from
    // the font.
    for (FontDc* f : {&plain, &bold, &italic, &under}) TextOut(f->dc, 0, 0, "Hil", 3);
    EXPECT_GT(CountPixels(bold.raster, 0), CountPixels(plain.raster, 0));
    EXPECT_NE(Picture(italic.raster), Picture(plain.raster));
    EXPECT_EQ(Metrics(bold.dc).tmWeight, FW_BOLD);
    EXPECT_EQ(Metrics(italic.dc).tmItalic, 1);
    // The underline is a full row below the baseline, the width of the text.
    TEXTMETRIC tm = Metrics(under.dc);
    int width = LOWORD(GetTextExtent(under.dc, "Hil", 3));
    bool found = false;
    // The row at tmAscent is the first below the baseline. "Hil" has no descenders, so a row of
    // unbroken black there can only be the underline.
    for (int y = tm.tmAscent; y < tm.tmHeight && !found; ++y) {
        int run = 0;
        for (int x = 0; x < width; ++x) run += under.At(x, y) == 0;
        found = run == width;
    }
    EXPECT_TRUE(found);
}

TEST(Fonts, StockFontsAreTheDocumentedSizes) {
    SurfaceFixture s(1, 1);
    TEXTMETRIC sys = Metrics(s.dc);  // a new DC holds the system font
    EXPECT_EQ(sys.tmWeight, FW_BOLD);
    EXPECT_LE(sys.tmHeight, 16);
    SelectObject(s.dc, static_cast<HFONT>(static_cast<void*>(GetStockObject(ANSI_VAR_FONT))));
    TEXTMETRIC var = Metrics(s.dc);
    // 8 * 96 / 72 is 10.67, which rounds to 11.
    EXPECT_EQ(var.tmHeight - var.tmInternalLeading, 11) << "8 points at 96 dpi";
    EXPECT_EQ(var.tmWeight, FW_NORMAL);
    LOGFONT lf{};
    ASSERT_EQ(GetObject(GetStockObject(ANSI_VAR_FONT), sizeof lf, &lf),
              static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
}

TEST(Text, ExtentIsTheSumOfTheCharacterWidths) {
    FontDc f(1, 1, Font("MS Sans Serif", -11));
    const char* text = "Save changes to GUIDE.QVJ?\xE9";  // e acute, through the code page
    int n = static_cast<int>(std::strlen(text));
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        int w = 0;
        // Where char is signed, 0xE9 would be a negative number; the cast makes it character code
        // 233.
        BYTE c = static_cast<BYTE>(text[i]);
        ASSERT_TRUE(GetCharWidth(f.dc, c, c, &w));
        sum += w;
    }
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint(f.dc, text, n, &size));
    EXPECT_EQ(size.cx, sum);
    EXPECT_EQ(size.cy, Metrics(f.dc).tmHeight);
    // No characters means no width, but the height is still that of the font.
    EXPECT_EQ(GetTextExtent(f.dc, text, 0), MAKELONG(0, static_cast<WORD>(size.cy)));
}

struct AlignCase {
    const char* name;
    UINT align;
    // Counted in half extents: 0 puts the left edge at x, 1 centres the text on x, and 2 ends it
    // at x.
    int dxFactor;  // left edge = x - extent * dxFactor / 2
    bool baseline;
};

class AlignTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignTest, TextOutPlacesTheCellByTheAlignment) {
    const AlignCase& c = GetParam();
    FontDc f(120, 40, Font("Arial", -12));
    SetBkColor(f.dc, RGB(0, 0, 0));  // the opaque cell shows where the text went
    SetTextAlign(f.dc, c.align);
    TextOut(f.dc, 60, 20, "Ab", 2);
    SIZE size{};
    GetTextExtentPoint(f.dc, "Ab", 2, &size);
    // With an extent of 15, the left edge is 60 for left, 60 - 7 = 53 for centre and 60 - 15 = 45
    // for right alignment.
    int left = 60 - size.cx * c.dxFactor / 2;
    // With baseline alignment y names the baseline, so the cell starts one ascent higher.
    int top = c.baseline ? 20 - Metrics(f.dc).tmAscent : 20;
    int count = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            bool inCell = x >= left && x < left + size.cx && y >= top && y < top + size.cy;
            if (!inCell) count += f.At(x, y) != 0xFFFFFF;
        }
    EXPECT_EQ(count, 0) << "nothing outside the cell";
    // Text and background are both black, so the two opposite corners are black whether or not a
    // glyph reaches them. With nothing drawn outside, that fixes the cell's place and size.
    EXPECT_EQ(f.At(left, top), 0u);
    EXPECT_EQ(f.At(left + size.cx - 1, top + size.cy - 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Alignments, AlignTest,
                         ::testing::Values(AlignCase{"LeftTop", TA_LEFT | TA_TOP, 0, false},
                                           AlignCase{"RightTop", TA_RIGHT | TA_TOP, 2, false},
                                           AlignCase{"CenterBaseline", TA_CENTER | TA_BASELINE, 1,
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Text, UpdateCpAdvancesTheCurrentPosition) {
    FontDc f(100, 20, Font("Arial", -12));
    SetTextAlign(f.dc, TA_UPDATECP);
    MoveTo(f.dc, 5, 0);
    // Under TA_UPDATECP the coordinates passed here are ignored and the text starts at the current
    // position, x = 5.
    TextOut(f.dc, 0, 0, "abc", 3);
    EXPECT_EQ(LOWORD(GetCurrentPosition(f.dc)), 5 + LOWORD(GetTextExtent(f.dc, "abc", 3)));
}

TEST(Text, ExtTextOutOpaqueFillsTheRectangleAndClippedKeepsTextInside) {
    FontDc f(60, 20, Font("Arial", -16));
    // Transparent mode shows that ETO_OPAQUE fills the rectangle regardless of the background
    // mode.
    SetBkMode(f.dc, TRANSPARENT);
    SetBkColor(f.dc, RGB(0, 255, 0));
    // Right and bottom are exclusive: columns 2 to 9 and rows 2 to 11 may change.
    RECT r{2, 2, 10, 12};
    ExtTextOut(f.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "WWW", 3, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            bool inside = x >= 2 && x < 10 && y >= 2 && y < 12;
            if (!inside) {
                EXPECT_EQ(f.At(x, y), 0xFFFFFFu) << x << "," << y;
            }
        }
    EXPECT_GT(CountPixels(f.raster, 0x00FF00), 0);
    // Black ink must survive beside the green, so the fill has to come before the text.
    EXPECT_GT(CountPixels(f.raster, 0), 0);
    // Explicit advances spread the characters.
    FontDc g(80, 20, Font("Arial", -12));
    int dx[2] = {30, 30};
    SetTextAlign(g.dc, TA_LEFT);
    ExtTextOut(g.dc, 0, 0, 0, nullptr, "ii", 2, dx);
    int firstInk = -1, lastInk = -1;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 20; ++y)
            if (g.At(x, y) == 0) {
                // Columns are scanned from left to right, so the first hit is the leftmost ink and
                // the last hit the rightmost. With no ink both stay -1 and the check below fails.
                if (firstInk < 0) firstInk = x;
                lastInk = x;
            }
    // The second "i" starts 30 columns after the first, so the ink spans at least that; 29 leaves
    // a pixel of slack.
    EXPECT_GE(lastInk - firstInk, 29);
}

TEST(DrawText, CalcRectMeasuresLinesBreaksAndTabs) {
    FontDc f(1, 1, Font("MS Sans Serif", -11));
    int lineHeight = Metrics(f.dc).tmHeight;
    struct Case {
        const char* name;
        const char* text;
        UINT format;
        int width;
        int lines;
    } cases[] = {
        {"single", "Open the project", DT_SINGLELINE, 500, 1},
        {"newlines", "one\ntwo\r\nthree", DT_LEFT, 500, 3},
        {"wrapped", "alpha beta gamma delta", DT_WORDBREAK, 0, 4},
        {"long word stays whole", "abcdefghijklmnop", DT_WORDBREAK, 10, 1},
    };
    for (const Case& c : cases) {
        // A width of 0 stands for the width of "alpha" plus one pixel. No two words fit in that,
        // so the wrapped case takes four lines, even if one word is wider than the rectangle.
        RECT r{
            0, 0,
            c.width == 0 ? static_cast<int>(LOWORD(GetTextExtent(f.dc, "alpha", 5))) + 1 : c.width,
            0};
        // DT_CALCRECT draws nothing and writes the measured size back into r, so a surface of one
        // pixel is enough.
        int h = DrawText(f.dc, c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(h, c.lines * lineHeight) << c.name;
        EXPECT_EQ(r.bottom, c.lines * lineHeight) << c.name;
    }
    RECT r{0, 0, 500, 0};
    DrawText(f.dc, "a\tb", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
    // Tab stops lie eight average character widths apart. With an average of 5, "b" starts at 40,
    // whatever the width of "a".
    EXPECT_EQ(r.right, 8 * Metrics(f.dc).tmAveCharWidth + LOWORD(GetTextExtent(f.dc, "b", 1)));
    // The previous call shrank the rectangle, so it is set afresh before each measurement.
    r = RECT{0, 0, 500, 0};
    DrawText(f.dc, "&Save && go", -1, &r, DT_SINGLELINE | DT_CALCRECT);
    // A single "&" takes no room and "&&" gives one "&", so eleven characters measure as nine.
    EXPECT_EQ(r.right, LOWORD(GetTextExtent(f.dc, "Save & go", 9)));
    r = RECT{0, 0, 500, 0};
    DrawText(f.dc, "&Save", -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_EQ(r.right, LOWORD(GetTextExtent(f.dc, "&Save", 5)));
}

TEST(DrawText, CentresVerticallyAndUnderlinesThePrefixedCharacter) {
    FontDc f(80, 40, Font("MS Sans Serif", -11));
    SetBkMode(f.dc, TRANSPARENT);
    RECT r{0, 0, 80, 40};
    int h = Metrics(f.dc).tmHeight;
    // With DT_VCENTER the result is the distance from the rectangle's top to the bottom of the
    // text: for h = 13, 13 + 13 = 26.
    EXPECT_EQ(DrawText(f.dc, "&File", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER),
              (40 - h) / 2 + h);
    int top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            if (f.At(x, y) == 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(top, (40 - h) / 2);
    EXPECT_LT(bottom, (40 - h) / 2 + h);
    FontDc g(80, 40, Font("MS Sans Serif", -11));
    SetBkMode(g.dc, TRANSPARENT);
    DrawText(g.dc, "&File", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    EXPECT_NE(Picture(f.raster), Picture(g.raster));
    FontDc k(80, 40, Font("MS Sans Serif", -11));
    SetBkMode(k.dc, TRANSPARENT);
    DrawText(k.dc, "File", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // The prefix adds exactly the underline pixels beneath "F".
    int extra = CountPixels(f.raster, 0) - CountPixels(k.raster, 0);
    // The "&" doesn't shift the centred text, so both pictures have their letters in the same
    // place and differ only by one underline row, as wide as the advance of "F".
    EXPECT_EQ(extra, LOWORD(GetTextExtent(k.dc, "F", 1)));
}

// A sample of the faces and styles the system uses, drawn the way a dialog would draw them.
Raster RenderSample() {
    Raster r(240, 120, 0xC0C0C0);
    HDC dc = CreateSurfaceDC(&r, POINT{0, 0}, RECT{0, 0, 240, 120});
    SetBkMode(dc, TRANSPARENT);
    struct Line {
        const char* face;
        int height, weight;
        BYTE italic, underline;
        const char* text;
    } lines[] = {
        {"MS Sans Serif", -11, FW_NORMAL, 0, 0, "&Open project... \xC9t\xE9"},
        {"MS Sans Serif", -11, FW_BOLD, 0, 0, "Save changes?"},
        {"System", 16, FW_BOLD, 0, 0, "System font"},
        {"Times New Roman", -14, FW_NORMAL, 1, 0, "Italic serif"},
        {"Courier New", -13, FW_NORMAL, 0, 1, "C:\\BOOKS\\GUIDE.QVJ"},
    };
    int y = 2;
    for (const Line& l : lines) {
        HFONT f = Font(l.face, l.height, l.weight, l.italic, l.underline);
        HFONT old = SelectObject(dc, f);
        RECT rc{4, y, 236, y + 30};
        // The rectangle's 30 rows are only room to draw in. The next line follows the returned
        // text height plus 4, so a height of 13 moves y from 2 to 19.
        y += DrawText(dc, l.text, -1, &rc, DT_LEFT | DT_SINGLELINE) + 4;
        SelectObject(dc, old);
        DeleteObject(f);
    }
    // Drawn last because its bottom edge depends on where the lines ended.
    RECT focus{2, 0, 238, y};
    DrawFocusRect(dc, &focus);
    DeleteSurfaceDC(dc);
    return r;
}

TEST(TextSample, RendersExactlyAsTheReferenceImage) {
    std::string path = std::string(QV_TEST_DATA_DIR) + "/gdi/text_sample.png";
    Raster sample = RenderSample();
    // Any value of the variable counts, even an empty one. The test then carries on, so the new
    // PNG is read back and compared as well.
    if (std::getenv("QV_REGENERATE_GDI_REFERENCE")) {
        ASSERT_TRUE(WriteRasterPng(sample, path));
    }
    Raster reference;
    ASSERT_TRUE(ReadRasterPng(path, reference)) << path;
    // Sizes are asserted first because the loop below indexes the reference by the sample's pixel
    // count.
    ASSERT_EQ(reference.width, sample.width);
    ASSERT_EQ(reference.height, sample.height);
    int differing = 0;
    for (std::size_t i = 0; i < sample.pixels.size(); ++i)
        differing += sample.pixels[i] != reference.pixels[i];
    EXPECT_EQ(differing, 0);
}

}  // namespace
