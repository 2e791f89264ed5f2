// The setup background window rendered to a raster: the colour alone, the banner text and its
// shadow, the bitmap fixtures ImageMagick wrote (1, 4, 8 and 24 bits; the 40-byte header and the
// longer ones it writes by default) drawn pixel for pixel, the placements, a bitmap taller than
// the window below the text, a file that cannot be read, and damaged headers refused before
// anything is sized from them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/gdi/raster.h"
#include "setupkit/tstk_background.h"
#include "setupkit/tstk_client.h"
#include "tests/setupkit/tstk_test_support.h"

namespace {

using lzhtest::Bytes;

constexpr COLORREF kBackground = RGB(0, 0, 128);

std::uint32_t Px(COLORREF c) {
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

// A bottom-up 24-bit DIB file written from the format's tables; pixel(x, y) counts y from the top.
Bytes Dib24(int width, int height, const std::function<COLORREF(int, int)>& pixel) {
    const int row = (width * 3 + 3) / 4 * 4;
    Bytes b;
    auto put = [&](DWORD v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    put('B' | ('M' << 8), 2);
    put(static_cast<DWORD>(54 + row * height), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<DWORD>(width), 4);
    put(static_cast<DWORD>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<DWORD>(row * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixel(x, y);
            b.push_back(GetBValue(c));
            b.push_back(GetGValue(c));
            b.push_back(GetRValue(c));
        }
        for (int pad = width * 3; pad < row; ++pad) b.push_back(0);
    }
    return b;
}

class Background : public tstktest::ToolkitTest {
protected:
    Background() { client_ = TstkCreateClient(nullptr, nullptr, nullptr, nullptr, nullptr); }
    ~Background() override { TstkDestroyClient(client_); }

    // The window of these settings and its client area rendered; false when it was not made.
    bool Show(TstkBackgroundSettings settings, Raster& client) {
        HWND h = TstkCreateBackground(client_, "Setup", &settings);
        if (!h) return false;
        Raster whole;
        EXPECT_TRUE(RenderWindow(h, whole));
        RECT window, area;
        GetWindowRect(h, &window);
        GetClientRect(h, &area);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        client.Resize(area.right, area.bottom);
        for (int y = 0; y < area.bottom; ++y)
            for (int x = 0; x < area.right; ++x)
                client.At(x, y) = whole.At(x + origin.x - window.left, y + origin.y - window.top);
        TstkDestroyBackground(client_, h);
        return true;
    }
    std::string Fixture(const std::string& name) {
        const std::string dos = "C:\\BMP\\" + name;
        Bytes data;
        EXPECT_TRUE(
            lzhtest::ReadFile(std::string(QV_TEST_DATA_DIR) + "/setupkit/bmp/" + name, data));
        files_.Write(dos, data);
        return dos;
    }
    // A font whose cells are height pixels high: the text's measured height.
    LOGFONT Font(int height) {
        LOGFONT f{};
        f.lfHeight = height;
        std::strcpy(f.lfFaceName, "Arial");
        return f;
    }
    CTstkClient* client_ = nullptr;
};

TEST_F(Background, ColourAloneFillsTheWindow) {
    TstkBackgroundSettings s;
    s.background = kBackground;
    Raster r;
    ASSERT_TRUE(Show(s, r));
    for (std::uint32_t p : r.pixels) ASSERT_EQ(p, Px(kBackground));
}

// The shadow lies dx = trunc(0.03 h) and dy = trunc(0.01 h) (at least 1) off the text: a text 100
// high gives 2 and 1 (the constants are single precision), a small one 1 and 1.
TEST_F(Background, BannerTextWithItsShadow) {
    for (int height : {14, 100}) {
        SCOPED_TRACE(height);
        const LOGFONT font = Font(height);
        TstkBackgroundSettings s;
        s.background = kBackground;
        s.bannerText = "Setup";
        s.bannerFont = &font;
        s.text = RGB(255, 255, 0);
        s.shadow = RGB(0, 0, 0);
        Raster r;
        ASSERT_TRUE(Show(s, r));
        RECT text{r.width, r.height, -1, -1}, shadow = text;
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                RECT* box = r.At(x, y) == Px(s.text)     ? &text
                            : r.At(x, y) == Px(s.shadow) ? &shadow
                                                         : nullptr;
                if (!box) continue;
                box->left = std::min<LONG>(box->left, x);
                box->top = std::min<LONG>(box->top, y);
                box->right = std::max<LONG>(box->right, x);
                box->bottom = std::max<LONG>(box->bottom, y);
            }
        }
        ASSERT_GE(text.right, 0);
        ASSERT_GE(shadow.right, 0);
        // The text's height as the window measures it, with the same font.
        HDC screen = GetDC(nullptr);
        HFONT made = CreateFontIndirect(&font);
        HFONT old = SelectObject(screen, made);
        RECT measured{0, 0, 0, 0};
        DrawText(screen, "Setup", 5, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(screen, old);
        DeleteObject(made);
        ReleaseDC(nullptr, screen);
        int dx = 0, dy = 0;
        TstkShadowOffsets(measured.bottom - measured.top, &dx, &dy);
        EXPECT_EQ(shadow.right - text.right, dx);
        EXPECT_EQ(shadow.bottom - text.bottom, dy);
        EXPECT_LT(text.left, height / 8 + 2) << "the text starts at the top left";
        EXPECT_LT(text.top, height / 2);
    }
}

TEST(BackgroundShadow, OffsetsAreSinglePrecisionSharesOfTheHeight) {
    const struct {
        int height, dx, dy;
    } cases[] = {{100, 2, 1}, {14, 1, 1},  {33, 1, 1}, {67, 2, 1},
                 {200, 5, 1}, {201, 6, 2}, {0, 1, 1}};
    for (const auto& c : cases) {
        int dx = 0, dy = 0;
        TstkShadowOffsets(c.height, &dx, &dy);
        EXPECT_EQ(dx, c.dx) << c.height;
        EXPECT_EQ(dy, c.dy) << c.height;
    }
}

TEST_F(Background, FixturesAreDrawnPixelForPixel) {
    auto mono = [](int x, int y) {
        return (x == 0 && y == 0) || (x == 2 && y == 1) || (x == 5 && y == 3) ? RGB(0, 0, 0)
                                                                              : RGB(255, 255, 255);
    };
    auto colour4 = [](int x, int y) {
        if (x <= 2 && y <= 1) return RGB(0, 255, 0);
        if (x == 5 && y == 3) return RGB(0, 0, 255);
        return RGB(255, 0, 0);
    };
    auto colour8 = [](int x, int y) {
        const int i = y * 8 + x;
        return RGB((i * 37) % 256, (i * 91 + 40) % 256, (255 - i * 13) % 256);
    };
    auto true24 = [](int x, int y) {
        return x <= 2 && y <= 1 ? RGB(0xf0, 0xe0, 0xd0) : RGB(0x10, 0x20, 0x30);
    };
    struct Case {
        const char* file;
        int width, height;
        std::function<COLORREF(int, int)> pixel;
    } cases[] = {
        {"mono1.bmp", 6, 4, mono},      {"mono1v5.bmp", 6, 4, mono},
        {"colour4.bmp", 6, 4, colour4}, {"colour4v5.bmp", 6, 4, colour4},
        {"colour8.bmp", 8, 4, colour8}, {"colour8v5.bmp", 8, 4, colour8},
        {"true24.bmp", 6, 4, true24},   {"true24v5.bmp", 6, 4, true24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Fixture(c.file);
        TstkBackgroundSettings s;
        s.background = kBackground;
        s.bitmapPath = path.c_str();
        Raster r;
        ASSERT_TRUE(Show(s, r)) << LastKey();
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(r.At(x, y), Px(c.pixel(x, y))) << x << "," << y;
        EXPECT_EQ(r.At(c.width, 0), Px(kBackground));
        EXPECT_EQ(r.At(0, c.height), Px(kBackground));
    }
    // A 24-bit bitmap has no colour table: the palette holds the background colour alone.
    CTstkBitmapFile file;
    ASSERT_TRUE(file.Open(Fixture("true24.bmp").c_str(), 0x20));
    HPALETTE palette = nullptr;
    ASSERT_TRUE(file.GetPalette(&palette, static_cast<LONG>(kBackground)));
    PALETTEENTRY entries[4] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 4, entries), 1u);
    EXPECT_EQ(entries[0].peBlue, 128);
    EXPECT_EQ(file.GetColourTableSize(), 0u);
}

// Placements: 0 at the top left with the text to its right, 1 below the text, 2 centred (below
// the text when it would start above the shadow's bottom); others draw as 0.
TEST_F(Background, PlacementsAndATallBitmapBelowTheText) {
    const COLORREF paint = RGB(200, 10, 10);
    files_.Write("C:\\BMP\\SMALL.BMP", Dib24(10, 10, [&](int, int) { return paint; }));
    files_.Write("C:\\BMP\\TALL.BMP", Dib24(20, 600, [&](int, int) { return paint; }));
    const LOGFONT font = Font(30);
    struct Case {
        const char* file;
        WORD placement;
        bool text;
        int x;  // -1: centred across the window
        int y;  // -1: centred; -2: 2 below the shadow's bottom
    } cases[] = {
        {"C:\\BMP\\SMALL.BMP", 0, false, 0, 0},   {"C:\\BMP\\SMALL.BMP", 1, true, 0, -2},
        {"C:\\BMP\\SMALL.BMP", 2, false, -1, -1}, {"C:\\BMP\\TALL.BMP", 2, true, -1, -2},
        {"C:\\BMP\\SMALL.BMP", 9, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " placement " + std::to_string(c.placement));
        TstkBackgroundSettings s;
        s.background = kBackground;
        s.bitmapPath = c.file;
        s.placement = c.placement;
        if (c.text) {
            s.bannerText = "Setup";
            s.bannerFont = &font;
            s.text = RGB(255, 255, 0);
            s.shadow = RGB(0, 0, 0);
        }
        Raster r;
        ASSERT_TRUE(Show(s, r));
        int left = r.width, top = r.height, shadowBottom = -1;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                if (r.At(x, y) == Px(paint)) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
                if (r.At(x, y) == Px(s.shadow) && c.text) shadowBottom = std::max(shadowBottom, y);
            }
        const int width = std::string(c.file).find("TALL") != std::string::npos ? 20 : 10;
        EXPECT_EQ(left, c.x == -1 ? (r.width - width) / 2 : c.x);
        if (c.y != -2) {
            EXPECT_EQ(top, c.y == -1 ? (r.height - 10) / 2 : c.y);
        }
        if (c.y == -2) {
            ASSERT_GE(shadowBottom, 0);
            EXPECT_GE(top, shadowBottom + 2);  // the shadow's rectangle ends at or after its ink
            EXPECT_LE(top, shadowBottom + 12);
        }
    }
}

TEST_F(Background, UnreadableOrDamagedBitmaps) {
    TstkBackgroundSettings s;
    s.background = kBackground;
    s.bitmapPath = "C:\\BMP\\MISSING.BMP";
    EXPECT_EQ(TstkCreateBackground(client_, "Setup", &s), nullptr);
    EXPECT_EQ(client_->GetBackground(), nullptr);
    TstkDestroyBackground(client_, nullptr);  // nothing to destroy

    const Bytes good = Dib24(4, 3, [](int, int) { return RGB(1, 2, 3); });
    auto put = [](Bytes& b, std::size_t at, DWORD v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"core header", [&](Bytes& b) { put(b, 14, 12, 4); }},
        {"odd header size", [&](Bytes& b) { put(b, 14, 64, 4); }},
        {"zero width", [&](Bytes& b) { put(b, 18, 0, 4); }},
        {"rows from the top", [&](Bytes& b) { put(b, 22, static_cast<DWORD>(-3), 4); }},
        {"16 bits", [&](Bytes& b) { put(b, 28, 16, 2); }},
        {"32 bits", [&](Bytes& b) { put(b, 28, 32, 2); }},
        {"compressed", [&](Bytes& b) { put(b, 30, 1, 4); }},
        {"huge width", [&](Bytes& b) { put(b, 18, 0x7FFFFFFF, 4); }},
        {"colours beyond the bit count",
         [&](Bytes& b) {
             put(b, 28, 8, 2);
             put(b, 46, 300, 4);
         }},
        {"colour table past the end",
         [&](Bytes& b) {
             put(b, 28, 8, 2);
             put(b, 46, 200, 4);
         }},
        {"rows cut short", [&](Bytes& b) { b.resize(b.size() - 5); }},
        {"no BM", [&](Bytes& b) { b[0] = 'X'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        c.spoil(bad);
        files_.Write("C:\\BMP\\BAD.BMP", bad);
        CTstkBitmapFile file;
        ASSERT_TRUE(file.Open("C:\\BMP\\BAD.BMP", 0x20));
        void* bits = nullptr;
        EXPECT_FALSE(file.GetBits(&bits));
        EXPECT_EQ(LastKey(), "ERR_TFXRESBITMAP");
    }
    // A bits offset that points into the colour table is taken as right after it.
    Bytes early = good;
    put(early, 10, 20, 4);
    files_.Write("C:\\BMP\\EARLY.BMP", early);
    CTstkBitmapFile file;
    ASSERT_TRUE(file.Open("C:\\BMP\\EARLY.BMP", 0x20));
    void* bits = nullptr;
    EXPECT_TRUE(file.GetBits(&bits));
    // The RLE fixture is refused: no bitmap is drawn (nor, its palette failing, anything else).
    const std::string rle = Fixture("colour8rle.bmp");
    s.bitmapPath = rle.c_str();
    Raster r;
    ASSERT_TRUE(Show(s, r));
    EXPECT_EQ(LastKey(), "ERR_TFXRESBITMAP");
    EXPECT_NE(r.At(1, 0), Px(RGB(37, 131, 242)));
}

}  // namespace
