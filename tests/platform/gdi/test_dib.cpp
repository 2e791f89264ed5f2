// DIB and palette tests: SetDIBits/GetDIBits round trips at 1, 4, 8 and 24 bits, DIB sections
// kept in step with drawing, StretchDIBits and SetDIBitsToDevice orientation, palettes.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_test_util.h"
#include "platform/testing/sandbox_drives.h"

namespace {

// A BITMAPINFO with room for 256 colours.
struct DibInfo {
    // Info() hands out this object's own address as a BITMAPINFO, so the header must stay the
    // first member and the colour table must follow it directly. 256 entries cover the largest
    // table, that of 8 bits.
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    DibInfo(int w, int h, int bits) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = w;
        // The sign passes through unchanged: a positive height stores the bottom row first, a
        // negative one the top row first.
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bits);
        header.biCompression = BI_RGB;
    }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

class DibDepthTest : public ::testing::TestWithParam<int> {};

// Runs once per depth and sends one image down two paths: into a section and back as bytes, then
// into a 24-bit bitmap that is compared with the section pixel by pixel.
TEST_P(DibDepthTest, SetThenGetGivesBackTheSameBitsAndColours) {
    const int bits = GetParam();
    const int w = 7, h = 5;
    DibInfo in(w, h, bits);
    // 1, 4 and 8 bits give 2, 16 and 256 colours. A 24-bit image has no table, so 0 also makes the
    // later table comparison cover no bytes.
    int ncolors = bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < ncolors; ++i)  // the default table's colours, so indexes map back exactly
        in.colors[i] = RGBQUAD{static_cast<BYTE>(i * 37), static_cast<BYTE>(i * 11),
                               static_cast<BYTE>(255 - i), 0};
    std::vector<BYTE> pixels(DibImageBytes(in.header));
    DWORD stride = DibRowBytes(in.header);
    // Rows are padded to four bytes: seven pixels take 4 bytes at 1 and 4 bits, 8 at 8 bits, and
    // 21 rounded up to 24 at 24 bits.
    ASSERT_EQ(stride % 4, 0u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The sum peaks at 6 * 3 + 4 * 5 = 38, so it wraps at 1 and 4 bits and stays a valid
            // index at every depth.
            int v = (x * 3 + y * 5) % (ncolors ? ncolors : 256);
            BYTE* row = pixels.data() + y * stride;
            // The leftmost pixel sits in the highest bit: x = 0 goes to bit 7, x = 6 to bit 1. The
            // OR relies on the buffer starting at zero.
            if (bits == 1) row[x / 8] |= static_cast<BYTE>(v << (7 - x % 8));
            // The even pixel of each pair takes the high half of the byte.
            if (bits == 4) row[x / 2] |= static_cast<BYTE>(x % 2 ? v : v << 4);
            if (bits == 8) row[x] = static_cast<BYTE>(v);
            if (bits == 24) {
                // Bytes run blue, green, red. The largest values, 6 * 40 = 240 and 4 * 50 = 200,
                // still fit a byte.
                row[x * 3] = static_cast<BYTE>(v);
                row[x * 3 + 1] = static_cast<BYTE>(x * 40);
                row[x * 3 + 2] = static_cast<BYTE>(y * 50);
            }
        }
    // Through a DIB section of the same format, whose colour table GetDIBits gives back.
    HDC mem = CreateCompatibleDC(nullptr);
    void* sectionBits = nullptr;
    HBITMAP section = CreateDIBSection(mem, in.Info(), DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(SetDIBits(mem, section, 0, h, pixels.data(), in.Info(), DIB_RGB_COLORS), h);
    // Whole buffers are compared, row padding included, so the zeros in the padding must survive
    // too.
    EXPECT_EQ(std::memcmp(sectionBits, pixels.data(), pixels.size()), 0)
        << "the section's own bits";
    DibInfo out(w, h, bits);
    // The filler differs from the zero padding, so a byte that GetDIBits leaves unwritten shows up
    // in the comparison.
    std::vector<BYTE> back(pixels.size(), 0xEE);
    EXPECT_EQ(GetDIBits(mem, section, 0, h, back.data(), out.Info(), DIB_RGB_COLORS), h);
    EXPECT_EQ(back, pixels);
    EXPECT_EQ(std::memcmp(out.colors, in.colors, sizeof(RGBQUAD) * ncolors), 0);
    EXPECT_EQ(out.header.biSizeImage, pixels.size());
    // And through a colour device bitmap: the colours survive.
    HBITMAP device = CreateBitmap(w, h, 1, 24, nullptr);
    SetDIBits(mem, device, 0, h, pixels.data(), in.Info(), DIB_RGB_COLORS);
    HDC mem2 = CreateCompatibleDC(nullptr);
    // GetPixel reads through a DC, so each bitmap needs its own memory DC for the side-by-side
    // comparison.
    HBITMAP old = SelectObject(mem2, device);
    HBITMAP old1 = SelectObject(mem, section);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(GetPixel(mem2, x, y), GetPixel(mem, x, y)) << x << "," << y;
    // The earlier bitmaps go back in first, because a bitmap that is still selected cannot be
    // deleted.
    SelectObject(mem2, old);
    SelectObject(mem, old1);
    DeleteDC(mem2);
    DeleteDC(mem);
    DeleteObject(section);
    DeleteObject(device);
}

INSTANTIATE_TEST_SUITE_P(Depths, DibDepthTest, ::testing::Values(1, 4, 8, 24));

// Several table entries are black, so an index cannot be recovered from its colour. Re-encoding
// the whole surface after a drawing call could turn index 7 into another black, which the check on
// bits[0] would catch.
TEST(DibSections, DrawingWritesBackOnlyThePixelsDrawn) {
    DibInfo info(4, -2, 8);  // top-down
    info.colors[0] = RGBQUAD{0, 0, 0, 0};
    info.colors[1] = RGBQUAD{255, 255, 255, 0};
    info.colors[7] = RGBQUAD{0, 0, 0, 0};  // a second black
    info.header.biClrUsed = 8;
    HDC mem = CreateCompatibleDC(nullptr);
    void* raw = nullptr;
    HBITMAP section = CreateDIBSection(mem, info.Info(), DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(section, nullptr);
    BYTE* bits = static_cast<BYTE*>(raw);
    // These bytes are written straight into the section's memory, without a drawing call, and
    // GetPixel must still see them.
    bits[0] = 7;
    bits[1] = 1;
    HBITMAP old = SelectObject(mem, section);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 255, 255));
    SetPixel(mem, 2, 1, RGB(250, 250, 250));  // nearest: white, index 1
    EXPECT_EQ(bits[0], 7) << "an untouched pixel keeps its index";
    EXPECT_EQ(bits[4 + 2], 1);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(section);
}

// Black below and white above makes a flipped picture obvious, and the grey surface shows as '?'
// wherever nothing was drawn.
TEST(DibDrawing, StretchDIBitsAndSetDIBitsToDeviceShowBottomUpRowsTheRightWayUp) {
    DibInfo info(2, 2, 24);
    BYTE pixels[16] = {};  // stored bottom row first: bottom row black, top row white
    // Two 24-bit pixels take 6 bytes, padded to 8, so the second stored row starts at byte 8.
    std::memset(pixels + 8, 0xFF, 6);
    SurfaceFixture a(2, 2, 0x808080), b(4, 4, 0x808080);
    EXPECT_EQ(SetDIBitsToDevice(a.dc, 0, 0, 2, 2, 0, 0, 0, 2, pixels, info.Info(), DIB_RGB_COLORS),
              2);
    EXPECT_EQ(Picture(a.raster), (std::vector<std::string>{"..", "##"}));
    // Each source pixel becomes a 2 by 2 block. The result counts source scans, so it is 2
    // although four rows are drawn.
    EXPECT_EQ(
        StretchDIBits(b.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, info.Info(), DIB_RGB_COLORS, SRCCOPY),
        2);
    EXPECT_EQ(Picture(b.raster), (std::vector<std::string>{"....", "....", "####", "####"}));
    // Only a band of scans: the bottom scan alone.
    SurfaceFixture c(2, 2, 0x808080);
    // With one scan supplied, starting at scan 0, only the lower row of the two-row destination is
    // painted.
    SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 0, 1, pixels, info.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(Picture(c.raster), (std::vector<std::string>{"??", "##"}));
}

TEST(DibDrawing, RejectsCompressedAndOddDepths) {
    DibInfo info(2, 2, 16);
    BYTE pixels[16] = {};
    SurfaceFixture s(2, 2);
    EXPECT_EQ(
        StretchDIBits(s.dc, 0, 0, 2, 2, 0, 0, 2, 2, pixels, info.Info(), DIB_RGB_COLORS, SRCCOPY),
        0);
    // 8 bits is a depth the other tests use, which leaves the compression field as the reason for
    // the refusal.
    info.header.biBitCount = 8;
    info.header.biCompression = 1;
    EXPECT_EQ(CreateDIBSection(s.dc, info.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(Palettes, NearestIndexAndPaletteIndexColours) {
    // LOGPALETTE ends in an array of one entry. The two extra entries lie directly behind it, so a
    // count of 3 reads on into them.
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[2];
    } lp{};
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 3;
    lp.head.palPalEntry[0] = PALETTEENTRY{10, 20, 30, 0};
    lp.more[0] = PALETTEENTRY{200, 0, 0, 0};
    lp.more[1] = PALETTEENTRY{0, 0, 250, 0};
    HPALETTE pal = CreatePalette(&lp.head);
    ASSERT_NE(pal, nullptr);
    // By squared distance (255, 10, 10) is 3225 from entry 1 and 60525 from entry 0, so the
    // expected choices are not close calls.
    struct Case {
        COLORREF color;
        UINT index;
    } cases[] = {
        {RGB(0, 0, 0), 0}, {RGB(255, 10, 10), 1}, {RGB(0, 0, 200), 2}, {RGB(12, 22, 31), 0}};
    for (const Case& c : cases) EXPECT_EQ(GetNearestPaletteIndex(pal, c.color), c.index) << c.color;
    SurfaceFixture s(1, 1);
    HPALETTE old = SelectPalette(s.dc, pal, FALSE);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(RealizePalette(s.dc), 3);
    SetPixel(s.dc, 0, 0, PALETTEINDEX(1));
    // PALETTEINDEX(1) names an entry instead of a colour. Entry 1 has red 200, which is 0xC8 in
    // the top byte of the raster's value.
    EXPECT_EQ(s.At(0, 0), 0xC80000u);
    PALETTEENTRY e{};
    EXPECT_EQ(GetPaletteEntries(pal, 2, 1, &e), 1);
    EXPECT_EQ(e.peBlue, 250);
    EXPECT_FALSE(DeleteObject(pal)) << "selected";
    // Putting the old palette back releases this one, and only then does DeleteObject succeed.
    SelectPalette(s.dc, old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
}

TEST(Png, WriteThenReadGivesTheSamePixels) {
    qvtest::SandboxDrives sandbox;  // the file goes into the test's own directory
    Raster r(5, 3);
    for (int i = 0; i < 15; ++i)
        r.pixels[i] = static_cast<std::uint32_t>(i * 0x10305 + 0x0A0B0C) & 0xFFFFFF;
    std::string path = sandbox.Root() + "/gdi_round_trip.png";
    ASSERT_TRUE(WriteRasterPng(r, path));
    Raster back;
    ASSERT_TRUE(ReadRasterPng(path, back));
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, r.pixels);
    // The failures must be reported through the result: a file that does not exist, a
    // default-constructed raster, and a directory that does not exist.
    EXPECT_FALSE(ReadRasterPng(path + ".missing", back));
    EXPECT_FALSE(WriteRasterPng(Raster(), path));
    EXPECT_FALSE(WriteRasterPng(r, "/nonexistent-dir/x.png"));
}

}  // namespace
