// Icons: the stock shapes, an ICON resource decoded from its .ico bytes (icons.rc, square.ico),
// transparency, one handle per icon, and icon statics of a dialog template drawing theirs.
#include <gtest/gtest.h>

#include "platform/gdi/surface.h"
#include "platform/res/resource.h"
#include "platform/testing/sandbox.h"
#include "platform/user/dialog.h"
#include "platform/user/icon.h"

namespace {

// Icons are checked by drawing them and reading pixels back. IconCanvas draws an icon on a green
// bitmap, so green at a point means the icon is transparent there, and any other colour belongs to
// the icon. The tests apply this to stock icons and to one from a resource, along with handle
// identity and destruction. The last test renders a whole dialog and looks for the same icon
// pixels inside its static controls.
constexpr WORD kSquare = 300;
constexpr WORD kIconsDialog = 301;
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255), kYellow = RGB(255, 255, 0);

// Draws the icon at (4, 4) of a green 40x40 bitmap; answers the colour at (x, y) of the icon.
class IconCanvas {
public:
    // The screen DC serves only as the model for the memory DC and the bitmap's colour format, so
    // it is released as soon as both exist.
    explicit IconCanvas(HICON icon) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, 40, 40);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, 40, 40};
        HBRUSH green = CreateSolidBrush(kGreen);
        FillRect(dc_, &all, green);
        DeleteObject(green);
        drawn_ = DrawIcon(dc_, 4, 4, icon);
    }
    ~IconCanvas() {
        // The bitmap must be selected out before it is deleted, since GDI doesn't delete a bitmap
        // that is still selected into a DC.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    bool Drawn() const { return drawn_ != FALSE; }
    // Takes icon coordinates and adds the drawing offset: At(16, 4) reads bitmap pixel (20, 8).
    // The mask keeps just the three colour bytes for comparison with RGB values.
    COLORREF At(int x, int y) const { return GetPixel(dc_, 4 + x, 4 + y) & 0x00FFFFFF; }

private:
    HDC dc_;
    // old_ is the bitmap the memory DC came with, kept for the destructor to put back.
    HBITMAP bitmap_, old_;
    BOOL drawn_;
};

class IconTest : public ::testing::Test {
protected:
    qvtest::Sandbox sandbox_;
};

TEST_F(IconTest, StockIconsAreTheirClassicShapes) {
    struct Case {
        const char* name;
        LPCSTR id;
        POINT at;
        COLORREF colour;
    };
    // The points are in icon coordinates, each chosen inside the part of the shape that its name
    // describes.
    const Case cases[] = {
        {"hand: red sign", IDI_HAND, {16, 4}, kRed},
        {"hand: white bar", IDI_HAND, {16, 16}, kWhite},
        {"question: white balloon", IDI_QUESTION, {6, 16}, kWhite},
        {"exclamation: yellow triangle", IDI_EXCLAMATION, {8, 27}, kYellow},
        {"asterisk: white circle", IDI_ASTERISK, {26, 16}, kWhite},
        {"application: blue caption", IDI_APPLICATION, {16, 7}, RGB(0, 0, 128)},
    };
    for (const Case& c : cases) {
        HICON icon = LoadIcon(nullptr, c.id);
        ASSERT_NE(icon, nullptr) << c.name;
        IconCanvas canvas(icon);
        ASSERT_TRUE(canvas.Drawn()) << c.name;
        EXPECT_EQ(canvas.At(c.at.x, c.at.y), c.colour) << c.name;
        EXPECT_EQ(canvas.At(0, 0), kGreen) << c.name << ": the corner is transparent";
        EXPECT_EQ(LoadIcon(nullptr, c.id), icon) << c.name << ": one handle";
        // Stock icons are shared, so a program's attempt to destroy one is refused.
        EXPECT_FALSE(DestroyIcon(icon)) << c.name;
    }
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(32600)), nullptr);
    EXPECT_EQ(MessageBoxIcon(MB_OK | MB_ICONEXCLAMATION), LoadIcon(nullptr, IDI_EXCLAMATION));
    // MB_YESNO has buttons but no icon bits, so there is no icon to return.
    EXPECT_EQ(MessageBoxIcon(MB_YESNO), nullptr);
}

TEST_F(IconTest, IconResourceIsDecodedWithItsMask) {
    HICON icon = LoadIcon(GetProgramInstance(), MAKEINTRESOURCE(kSquare));
    ASSERT_NE(icon, nullptr);
    // "#300" is the text form of the integer id 300, so both must lead to the same resource and
    // the same handle.
    EXPECT_EQ(LoadIcon(GetProgramInstance(), "#300"), icon);
    {
        IconCanvas canvas(icon);
        struct Case {
            POINT at;
            COLORREF colour;
        };
        // (1, 1) lies outside the mask and shows the green behind it; the other five points are
        // opaque red or white.
        for (const Case& c : {Case{{16, 16}, kRed}, Case{{8, 23}, kRed}, Case{{24, 8}, kWhite},
                              Case{{31, 31}, kWhite}, Case{{1, 1}, kGreen}, Case{{4, 0}, kWhite}}) {
            EXPECT_EQ(canvas.At(c.at.x, c.at.y), c.colour) << c.at.x << "," << c.at.y;
        }
    }
    EXPECT_TRUE(DestroyIcon(icon));
    // A destroyed handle can still be passed to DrawIcon, which must report failure.
    IconCanvas gone(icon);
    EXPECT_FALSE(gone.Drawn());
    EXPECT_EQ(LoadIcon(GetProgramInstance(), MAKEINTRESOURCE(999)), nullptr);
}

TEST_F(IconTest, IconStaticsOfATemplateDrawTheirIcons) {
    HWND dialog =
        CreateDialog(GetProgramInstance(), MAKEINTRESOURCE(kIconsDialog), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    // The dialog's first child is the resource icon and its next sibling the stock one.
    HWND square = GetWindow(dialog, GW_CHILD), stock = GetWindow(square, GW_HWNDNEXT);
    ASSERT_NE(stock, nullptr);
    for (HWND s : {square, stock}) {
        RECT r;
        GetClientRect(s, &r);
        EXPECT_EQ(r.right, 32) << "an icon static takes its icon's size";
        EXPECT_EQ(r.bottom, 32);
        EXPECT_NE(SendMessage(s, STM_GETICON, 0, 0), 0);
    }
    Raster out;
    ASSERT_TRUE(RenderWindow(dialog, out));
    // A COLORREF keeps red in its low byte, while the raster keeps red in the high one. Yellow,
    // 0x00FFFF as a COLORREF, becomes 0xFFFF00.
    auto px = [](COLORREF c) {
        return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) |
                                          GetBValue(c));
    };
    RECT sq, st;
    GetWindowRect(square, &sq);
    GetWindowRect(stock, &st);
    // The raster starts at the dialog's client corner, so that corner's screen position is
    // subtracted from the statics' screen rectangles.
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    EXPECT_EQ(out.At(sq.left - origin.x + 16, sq.top - origin.y + 16), px(kRed));
    // (8, 27) is the point that was yellow in the stock exclamation icon.
    EXPECT_EQ(out.At(st.left - origin.x + 8, st.top - origin.y + 27), px(kYellow));
    DestroyWindow(dialog);
}

}  // namespace
