// Drawing tests: lines, rectangles, ellipses, polygons, fills, raster operations, clipping,
// regions, DC state and stock objects, checked pixel for pixel.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

namespace {

using Rows = std::vector<std::string>;

// One line on a white surface of 5 by 4 pixels, with the whole picture expected afterwards. The
// name becomes part of the test's name, so it must be unique and a valid identifier.
struct LineCase {
    const char* name;
    POINT from, to;
    Rows expected;
};

class LineTest : public ::testing::TestWithParam<LineCase> {};

// Leaving out the end point lets joined lines share a corner without drawing it twice. The current
// position still moves to that end point, where the next LineTo would start.
TEST_P(LineTest, DrawsEveryPixelButTheLast) {
    const LineCase& c = GetParam();
    SurfaceFixture s(5, 4);
    MoveTo(s.dc, c.from.x, c.from.y);
    EXPECT_TRUE(LineTo(s.dc, c.to.x, c.to.y));
    EXPECT_EQ(Picture(s.raster), c.expected);
    // The position comes back packed, x in the low word and y in the high word: (4, 1) is
    // 0x00010004.
    EXPECT_EQ(GetCurrentPosition(s.dc),
              MAKELONG(static_cast<WORD>(c.to.x), static_cast<WORD>(c.to.y)));
}

// The end point is left out in either direction: from x = 4 back to 0, pixels 4 to 1 are black and
// 0 stays white. A line that ends where it starts draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(LineCase{"Horizontal", {0, 1}, {4, 1}, {".....", "####.", ".....", "....."}},
                      LineCase{"Vertical", {2, 0}, {2, 3}, {"..#..", "..#..", "..#..", "....."}},
                      LineCase{"Diagonal", {0, 0}, {3, 3}, {"#....", ".#...", "..#..", "....."}},
                      LineCase{"Backwards", {4, 3}, {0, 3}, {".....", ".....", ".....", ".####"}},
                      LineCase{"Empty", {1, 1}, {1, 1}, {".....", ".....", ".....", "....."}}),
    [](const auto& info) { return std::string(info.param.name); });

// The dotted pattern is three pixels on and three off, so twelve pixels show it exactly twice.
TEST(Pens, DottedPenLeavesGapsAndNullPenDrawsNothing) {
    SurfaceFixture s(12, 2);
    HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HPEN old = SelectObject(s.dc, dot);
    // In opaque mode the gaps would be painted in the background colour instead of being left
    // alone.
    SetBkMode(s.dc, TRANSPARENT);
    MoveTo(s.dc, 0, 0);
    LineTo(s.dc, 12, 0);
    // Stock objects come back as a generic handle, so the cast through void* gives it the type
    // SelectObject is to work with. This call also takes the dotted pen out of the DC.
    SelectObject(s.dc, static_cast<HPEN>(static_cast<void*>(GetStockObject(NULL_PEN))));
    MoveTo(s.dc, 0, 1);
    LineTo(s.dc, 12, 1);
    EXPECT_EQ(Picture(s.raster), (Rows{"###...###...", "............"}));
    SelectObject(s.dc, old);
    EXPECT_TRUE(DeleteObject(dot));
}

// The right and bottom edges are exclusive: (0, 0, 5, 4) covers columns 0 to 4 and rows 0 to 3.
// Grey shows as '?', which tells the filling from the black outline.
TEST(Shapes, RectangleOutlinesWithPenAndFillsWithBrush) {
    SurfaceFixture s(6, 5);
    HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
    HBRUSH old = SelectObject(s.dc, gray);
    Rectangle(s.dc, 0, 0, 5, 4);
    EXPECT_EQ(Picture(s.raster), (Rows{"#####.", "#???#.", "#???#.", "#####.", "......"}));
    SelectObject(s.dc, old);
    DeleteObject(gray);
}

// The box covers 4 by 3 pixels with a visible pen. Without one the last column and row drop out as
// well, leaving 3 by 2.
TEST(Shapes, RectangleWithNullPenIsOnePixelSmaller) {
    SurfaceFixture s(5, 4);
    SelectObject(s.dc, static_cast<HPEN>(static_cast<void*>(GetStockObject(NULL_PEN))));
    SelectObject(s.dc, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH))));
    Rectangle(s.dc, 0, 0, 4, 3);
    EXPECT_EQ(Picture(s.raster), (Rows{"###..", "###..", ".....", "....."}));
}

// Odd and even sizes are mixed because a centre on a pixel and one between two pixels round
// differently, which is where symmetry tends to break.
TEST(Shapes, EllipseIsSymmetricInsideItsBoxAndTouchesEverySide) {
    for (int w : {5, 8, 13}) {
        for (int h : {4, 7, 10}) {
            // A margin of one pixel on every side catches output that spills out of the box.
            SurfaceFixture s(w + 2, h + 2);
            SelectObject(s.dc, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(GRAY_BRUSH))));
            Ellipse(s.dc, 1, 1, 1 + w, 1 + h);
            Rows pic = Picture(s.raster);
            for (int y = 0; y < h + 2; ++y)
                for (int x = 0; x < w + 2; ++x) {
                    bool inBox = x >= 1 && x <= w && y >= 1 && y <= h;
                    if (!inBox) {
                        EXPECT_EQ(pic[y][x], '.') << w << "x" << h << " at " << x << "," << y;
                    }
                    // The box spans columns 1 to w, so x mirrors to w + 1 - x: with w = 5, column
                    // 1 pairs with 5 and 3 with itself. Rows mirror the same way with h.
                    EXPECT_EQ(pic[y][x], pic[y][w + 1 - x]) << "left-right " << w << "x" << h;
                    EXPECT_EQ(pic[y][x], pic[h + 1 - y][x]) << "top-bottom " << w << "x" << h;
                }
            // Rows 1 and h are the box's outermost rows, so black in them means the outline
            // reaches top and bottom.
            EXPECT_NE(pic[1].find('#'), std::string::npos);
            EXPECT_NE(pic[h].find('#'), std::string::npos);
            EXPECT_EQ(s.At((w + 2) / 2, (h + 2) / 2), 0x808080u) << "interior takes the brush";
            EXPECT_EQ(s.At(1, 1), 0xFFFFFFu) << "corners stay outside";
        }
    }
}

TEST(Shapes, PolygonFillsInteriorAndAlternateLeavesTheInnerSquareOfAStar) {
    SurfaceFixture s(10, 10);
    SelectObject(s.dc, static_cast<HPEN>(static_cast<void*>(GetStockObject(NULL_PEN))));
    SelectObject(s.dc, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH))));
    // Two overlapping squares traced as one outline: the overlap is crossed twice.
    POINT pts[] = {{0, 0}, {6, 0}, {6, 6}, {3, 6}, {3, 3}, {9, 3}, {9, 9}, {0, 9}, {0, 0}};
    // Going right from (4, 4) meets the edges at x = 6 and x = 9, both running downwards. Two
    // crossings are even, so ALTERNATE leaves the point out, while (1, 1) meets only x = 6 and is
    // filled.
    SetPolyFillMode(s.dc, ALTERNATE);
    // Only eight of the nine points are passed. Polygon closes the outline itself, so the repeated
    // first point is not needed.
    Polygon(s.dc, pts, 8);
    EXPECT_EQ(s.At(1, 1), 0u);
    EXPECT_EQ(s.At(7, 7), 0u);
    EXPECT_EQ(s.At(4, 4), 0xFFFFFFu) << "crossed twice: outside with ALTERNATE";
    // The second polygon goes over the first without clearing, so the change at (4, 4) from white
    // to black comes from the fill mode alone.
    SetPolyFillMode(s.dc, WINDING);
    Polygon(s.dc, pts, 8);
    EXPECT_EQ(s.At(4, 4), 0u) << "wound twice the same way: inside with WINDING";
    EXPECT_EQ(s.At(8, 1), 0xFFFFFFu);
}

TEST(Fills, FillRectFrameRectAndSystemColourBrushes) {
    SurfaceFixture s(6, 4);
    RECT all{0, 0, 6, 4};
    // A system colour index plus one may stand in for a brush handle. The added one keeps index 0
    // apart from a null handle.
    FillRect(s.dc, &all, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(CountPixels(s.raster, 0xC0C0C0), 24);
    RECT frame{1, 0, 5, 3};
    FrameRect(s.dc, &frame, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH))));
    // The frame is one pixel wide and lies inside its rectangle: columns 1 to 4 and rows 0 to 2,
    // with the face colour left in the middle.
    EXPECT_EQ(Picture(s.raster), (Rows{"?####?", "?#??#?", "?####?", "??????"}));
    // Each channel is inverted, so 0xC0 becomes 0x3F and the black frame turns white.
    InvertRect(s.dc, &all);
    EXPECT_EQ(s.At(0, 0), 0x3F3F3Fu);
    EXPECT_EQ(s.At(1, 0), 0xFFFFFFu);
}

// The surface is green, a colour that neither the black hatch nor the white background can
// produce, so untouched pixels are easy to tell.
TEST(Fills, HatchedBrushRepeatsEveryEightPixelsAndTransparentKeepsTheBackground) {
    SurfaceFixture s(16, 16, 0x00FF00);
    HBRUSH cross = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    RECT all{0, 0, 16, 16};
    SetBkMode(s.dc, TRANSPARENT);
    FillRect(s.dc, &all, cross);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The cross pattern has its lines in the first row and column of each 8 by 8 tile,
            // here at 0 and 8.
            bool line = x % 8 == 0 || y % 8 == 0;
            EXPECT_EQ(s.At(x, y), line ? 0u : 0x00FF00u) << x << "," << y;
        }
    // The background colour was never set, so the default white is what replaces the green in the
    // gaps.
    SetBkMode(s.dc, OPAQUE);
    FillRect(s.dc, &all, cross);
    EXPECT_EQ(s.At(3, 3), 0xFFFFFFu) << "opaque: the background colour fills the gaps";
    DeleteObject(cross);
}

TEST(Fills, FocusRectIsADottedXorFrameThatUndoesItself) {
    SurfaceFixture s(6, 5);
    RECT r{0, 0, 6, 5};
    DrawFocusRect(s.dc, &r);
    // Border pixels whose x + y is even are inverted, so (5, 1) turns black and (0, 1) stays
    // white.
    EXPECT_EQ(Picture(s.raster), (Rows{"#.#.#.", ".....#", "#.....", ".....#", "#.#.#."}));
    DrawFocusRect(s.dc, &r);
    // Inverting the same pixels again brings back all 6 * 5 = 30 white ones.
    EXPECT_EQ(CountPixels(s.raster, 0xFFFFFF), 30);
}

// The expected result is worked out by a function of pattern, source and destination, each given
// as the raster stores it, with red in the top byte.
struct RopCase {
    const char* name;
    DWORD rop;
    std::uint32_t (*expect)(std::uint32_t p, std::uint32_t s, std::uint32_t d);
};

class RopTest : public ::testing::TestWithParam<RopCase> {};

TEST_P(RopTest, CombinesPatternSourceAndDestination) {
    const RopCase& c = GetParam();
    // In the red bytes 0x33, 0x5A and 0x0F the eight bit positions hold all eight combinations of
    // pattern, source and destination, so a wrong operation cannot match by chance. SRCAND, for
    // instance, gives 0x5A & 0x0F = 0x0A there.
    const std::uint32_t P = 0x33CC0F, S = 0x5A5AF0, D = 0x0FF0AA;
    SurfaceFixture dst(1, 1, D), src(1, 1, S);
    // This is the same colour as P. RGB builds a COLORREF with red in the low byte, so P itself
    // cannot be passed.
    HBRUSH brush = CreateSolidBrush(RGB(0x33, 0xCC, 0x0F));
    SelectObject(dst.dc, brush);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
    // The inverting cases also set the unused top byte: ~D is 0xFFF00F55, and the mask reduces it
    // to 0xF00F55.
    EXPECT_EQ(dst.At(0, 0), c.expect(P, S, D) & 0xFFFFFF);
    // Another brush has to be selected before this one can be deleted.
    SelectObject(dst.dc, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(WHITE_BRUSH))));
    DeleteObject(brush);
}

INSTANTIATE_TEST_SUITE_P(
    Rops, RopTest,
    ::testing::Values(RopCase{"SRCCOPY", SRCCOPY, [](auto, auto s, auto) { return s; }},
                      RopCase{"SRCAND", SRCAND, [](auto, auto s, auto d) { return s & d; }},
                      RopCase{"SRCPAINT", SRCPAINT, [](auto, auto s, auto d) { return s | d; }},
                      RopCase{"SRCINVERT", SRCINVERT, [](auto, auto s, auto d) { return s ^ d; }},
                      RopCase{"DSTINVERT", DSTINVERT, [](auto, auto, auto d) { return ~d; }},
                      RopCase{"PATCOPY", PATCOPY, [](auto p, auto, auto) { return p; }},
                      RopCase{"PATINVERT", PATINVERT, [](auto p, auto, auto d) { return p ^ d; }},
                      RopCase{"NOTSRCCOPY", NOTSRCCOPY, [](auto, auto s, auto) { return ~s; }},
                      RopCase{"MERGECOPY", MERGECOPY, [](auto p, auto s, auto) { return p & s; }},
                      RopCase{"BLACKNESS", BLACKNESS, [](auto, auto, auto) { return 0u; }},
                      RopCase{"WHITENESS", WHITENESS, [](auto, auto, auto) { return 0xFFFFFFu; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A monochrome bitmap has no colours of its own, so the destination DC's text and background
// colours decide both directions of the copy.
TEST(Blits, MonochromeSourceTakesTextAndBackgroundColours) {
    BYTE bits[4] = {0xA0, 0, 0, 0};  // 1 0 1 0 on the first row (set = white)
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(mem, mono);
    SurfaceFixture dst(4, 1);
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    BitBlt(dst.dc, 0, 0, 4, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), 0x0000FFu) << "white: background colour";
    EXPECT_EQ(dst.At(1, 0), 0xFF0000u) << "black: text colour";
    // And back: colour to monochrome marks the pixels of the source's background colour white.
    SetBkColor(dst.dc, RGB(255, 0, 0));
    // The destination now holds blue, red, blue, red. With red as the background colour the bitmap
    // becomes 0 1 0 1, the opposite of its first contents, so leftovers cannot pass for a result.
    BitBlt(mem, 0, 0, 4, 1, dst.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 0));
    EXPECT_FALSE(DeleteObject(mono)) << "still selected";
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(mono));
    DeleteDC(mem);
}

// The source is one black and one white pixel, so the side on which black lands tells whether the
// picture was mirrored.
TEST(Blits, StretchBltEnlargesAndMirrors) {
    SurfaceFixture src(2, 1), dst(4, 2);
    SetPixel(src.dc, 0, 0, RGB(0, 0, 0));
    StretchBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    // A negative width runs left from x = 4, so the first source pixel ends up at the right edge.
    StretchBlt(dst.dc, 4, 1, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);  // [0, 4), mirrored
    EXPECT_EQ(Picture(dst.raster), (Rows{"##..", "..##"}));
}

TEST(Blits, OverlappingCopyWithinOneSurfaceReadsTheSourceFirst) {
    SurfaceFixture s(5, 1);
    SetPixel(s.dc, 0, 0, RGB(0, 0, 0));
    SetPixel(s.dc, 1, 0, RGB(0, 0, 0));
    // Pixels 0 to 2 go to 1 to 3. Copying in place from left to right would read pixels it had
    // just written and smear the black to "####.".
    BitBlt(s.dc, 1, 0, 3, 1, s.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(Picture(s.raster), (Rows{"###.."}));
}

TEST(Clipping, ClipRectanglesAndRegionsLimitOutput) {
    SurfaceFixture s(6, 4);
    IntersectClipRect(s.dc, 1, 1, 5, 4);
    // The clip covers columns 1 to 4 and rows 1 to 3. Taking out columns 2 and 3 of row 2 leaves a
    // hole, which one rectangle cannot describe.
    EXPECT_EQ(ExcludeClipRect(s.dc, 2, 2, 4, 3), COMPLEXREGION);
    RECT box{};
    // The box bounds the clip and ignores the hole, while the result still reports the complex
    // shape.
    EXPECT_EQ(GetClipBox(s.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.bottom, 4);
    RECT all{0, 0, 6, 4};
    FillRect(s.dc, &all, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(Picture(s.raster), (Rows{"......", ".####.", ".#..#.", ".####."}));
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    // Selecting a region replaces the clip instead of intersecting with it: (0, 0) lay outside the
    // earlier one and can be drawn now.
    EXPECT_EQ(SelectClipRgn(s.dc, rgn), SIMPLEREGION);
    DeleteObject(rgn);  // the DC keeps its own copy
    // A pixel outside the clip is not drawn, and CLR_INVALID reports that.
    EXPECT_EQ(SetPixel(s.dc, 3, 0, RGB(0, 0, 0)), CLR_INVALID);
    EXPECT_EQ(SetPixel(s.dc, 0, 0, RGB(0, 0, 0)), RGB(0, 0, 0));
    // A null region removes the clip, so the box is the whole surface again.
    SelectClipRgn(s.dc, nullptr);
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 6);
}

TEST(Clipping, SurfaceOriginAndClipPlaceOutputInTheTarget) {
    Raster r(8, 8);
    // Logical (0, 0) falls on raster pixel (3, 2). The clip is given in raster coordinates and
    // covers columns 3 to 5 and rows 2 to 7, which is the 3 * 6 pixels counted below.
    HDC dc = CreateSurfaceDC(&r, POINT{3, 2}, RECT{3, 2, 6, 8});
    RECT big{-10, -10, 100, 100};
    FillRect(dc, &big, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(CountPixels(r, 0), 3 * 6);
    EXPECT_EQ(r.At(3, 2), 0u);
    EXPECT_EQ(r.At(2, 2), 0xFFFFFFu);
    EXPECT_EQ(r.At(6, 2), 0xFFFFFFu);
    // Viewport and window origins shift logical coordinates.
    SetWindowOrg(dc, 1, 0);
    SetViewportOrg(dc, 0, 1);
    // A raster coordinate is the logical one minus the window origin plus the viewport origin plus
    // the surface origin. (1, 0) maps to (3, 3), (1, -1) to (3, 2), and (1, -2) to row 1, above
    // the clip.
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(SetPixel(dc, 1, -2, RGB(255, 255, 255)), CLR_INVALID) << "above the clip";
    EXPECT_EQ(SetPixel(dc, 1, -1, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(r.At(3, 2), 0xFF0000u);
    DeleteSurfaceDC(dc);
}

// The expected complexity is what CombineRgn returns. One point must lie inside the result and the
// other outside it.
struct CombineCase {
    const char* name;
    int mode, complexity;
    POINT in, out;
};

class CombineTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombineTest, CombinesTwoOverlappingRectangles) {
    const CombineCase& c = GetParam();
    // The squares overlap from 5 to 9 on both axes. The destination must be an existing region, so
    // an empty one is created to be overwritten.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15),
         d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.complexity);
    EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y));
    EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y));
    for (HRGN h : {a, b, d}) DeleteObject(h);
}

// Or, Xor and Diff leave shapes that need several rectangles. And leaves the overlap alone, and
// Copy takes the first square and ignores the second, so (12, 12) is outside.
INSTANTIATE_TEST_SUITE_P(
    Regions, CombineTest,
    ::testing::Values(CombineCase{"And", RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},
                      CombineCase{"Or", RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
                      CombineCase{"Xor", RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},
                      CombineCase{"Diff", RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}},
                      CombineCase{"Copy", RGN_COPY, SIMPLEREGION, {2, 2}, {12, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Regions, EqualAreasCompareEqualWhateverTheirHistory) {
    HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
    HRGN whole = CreateRectRgn(0, 0, 10, 10), sum = CreateRectRgn(0, 0, 0, 0);
    // The halves meet at x = 5 without overlapping, since right edges are exclusive. The union
    // must be merged into one rectangle to count as simple and equal the whole.
    EXPECT_EQ(CombineRgn(sum, left, right, RGN_OR), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(sum, whole));
    // A region minus itself is empty, which has its own result code.
    EXPECT_EQ(CombineRgn(sum, whole, whole, RGN_DIFF), NULLREGION);
    // The move is by 3 and 4, so the left edge goes from 0 to 3 and the bottom from 10 to 14.
    EXPECT_EQ(OffsetRgn(whole, 3, 4), SIMPLEREGION);
    RECT box{};
    GetRgnBox(whole, &box);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.bottom, 14);
    for (HRGN h : {left, right, whole, sum}) DeleteObject(h);
}

TEST(DcState, RestoreDCBringsBackColoursObjectsAndClip) {
    SurfaceFixture s(4, 4);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    int level = SaveDC(s.dc);
    EXPECT_EQ(level, 1);
    SetTextColor(s.dc, RGB(1, 2, 3));
    SelectObject(s.dc, red);
    IntersectClipRect(s.dc, 0, 0, 1, 1);
    // This second level is saved with the red brush selected, so the brush is held by a saved
    // state as well as by the current one.
    SaveDC(s.dc);
    SetBkMode(s.dc, TRANSPARENT);
    EXPECT_FALSE(DeleteObject(red)) << "selected, and held by a saved state";
    // Going back to level 1 also discards level 2 above it, which is why the next restore finds
    // nothing.
    EXPECT_TRUE(RestoreDC(s.dc, level));
    EXPECT_EQ(GetTextColor(s.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(s.dc), OPAQUE);
    RECT box{};
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 4);
    EXPECT_FALSE(RestoreDC(s.dc, -1)) << "nothing left to restore";
    // No state refers to the brush any more, so deleting it succeeds.
    EXPECT_TRUE(DeleteObject(red));
}

// Pins the fixed values drawing code can ask for: a 640 by 480 display at 96 dots per inch, and
// the system colours.
TEST(DcState, StockObjectsAndDeviceCaps) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(CreateIC("PRINTER", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 480);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
    EXPECT_TRUE(GetDeviceCaps(ic, RASTERCAPS) & RC_STRETCHDIB);
    // Stock objects are shared, so a request to delete one is refused.
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    LOGBRUSH lb{};
    // GetObject returns the number of bytes it stored, which here is the full structure.
    EXPECT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetObject(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb),
              static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    EXPECT_TRUE(DeleteDC(ic));
    // The handle is gone after the first call, so the second reports failure.
    EXPECT_FALSE(DeleteDC(ic));
}

TEST(Bitmaps, BitmapLivesInOneMemoryDcAtATime) {
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(3, 3, 1, 24, nullptr);
    // A memory DC starts out with a default bitmap, so a successful selection returns that one,
    // and null can only mean refusal.
    EXPECT_NE(SelectObject(a, bmp), nullptr);
    EXPECT_EQ(SelectObject(b, bmp), nullptr);
    BITMAP bm{};
    GetObject(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    // The refused selection left this DC with its default bitmap, and a compatible bitmap takes
    // its depth from there.
    HBITMAP compat = CreateCompatibleBitmap(b, 2, 2);
    GetObject(compat, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1) << "a new memory DC holds a monochrome bitmap";
    // Deleting the DC releases the bitmap selected into it, so the bitmap can be deleted without
    // being deselected first.
    DeleteDC(a);
    EXPECT_TRUE(DeleteObject(bmp));
    DeleteObject(compat);
    DeleteDC(b);
}

}  // namespace
