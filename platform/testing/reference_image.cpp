// Reference images of rendered windows (see reference_image.h).
#include "platform/testing/reference_image.h"

#include <gtest/gtest.h>

#include "platform/gdi/surface.h"

namespace qvtest {

// The raster keeps red in the high byte and COLORREF keeps it in the low one: 0x112233 becomes
// 0x332211.
COLORREF PixelColour(const Raster& raster, int x, int y) {
    const std::uint32_t p = raster.At(x, y);
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

Raster Render(HWND hwnd) {
    Raster shot;
    // EXPECT records the failure but does not stop, so the caller still gets a raster.
    EXPECT_TRUE(RenderWindow(hwnd, shot));
    return shot;
}

void ExpectMatchesReference(const Raster& shot, const std::string& referencePath) {
    Raster expected;
    if (!ReadRasterPng(referencePath, expected)) {
        WriteRasterPng(shot, referencePath + ".new.png");
        ADD_FAILURE() << "no reference image " << referencePath << "; wrote " << referencePath
                      << ".new.png";
        return;
    }
    // ASSERT leaves the function on a mismatch. The loop below pairs pixels by index, which has
    // meaning only for equal sizes.
    ASSERT_EQ(shot.width, expected.width) << referencePath;
    ASSERT_EQ(shot.height, expected.height) << referencePath;
    int differing = 0;
    // The mask drops the top byte, so only the three colour channels count.
    for (std::size_t i = 0; i < shot.pixels.size(); ++i)
        differing += (shot.pixels[i] & 0xFFFFFF) != (expected.pixels[i] & 0xFFFFFF);
    if (differing) WriteRasterPng(shot, referencePath + ".new.png");
    EXPECT_EQ(differing, 0) << "pixels differ from " << referencePath;
}

}  // namespace qvtest
