// Rendered windows compared with stored reference images (tests/data/<folder>/<name>.png, the
// folder afx unless given): a missing or differing reference fails the test and leaves the
// rendering beside it as <name>.png.new.png to look at.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/raster.h"
#include "platform/gdi/surface.h"
#include "platform/user/window.h"

namespace afxtest {

// The colour of a raster pixel as a COLORREF.
inline COLORREF PixelColour(const Raster& r, int x, int y) {
    std::uint32_t p = r.At(x, y);
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

inline Raster Render(HWND hwnd) {
    Raster shot;
    EXPECT_TRUE(RenderWindow(hwnd, shot));
    return shot;
}

inline void ExpectMatchesReference(const Raster& shot, const std::string& name,
                                   const std::string& folder = "afx") {
    std::string reference = std::string(QV_TEST_DATA_DIR) + "/" + folder + "/" + name + ".png";
    Raster expected;
    if (!ReadRasterPng(reference, expected)) {
        WriteRasterPng(shot, reference + ".new.png");
        ADD_FAILURE() << "no reference image " << reference << "; wrote " << reference
                      << ".new.png";
        return;
    }
    ASSERT_EQ(shot.width, expected.width) << reference;
    ASSERT_EQ(shot.height, expected.height) << reference;
    int differing = 0;
    for (std::size_t i = 0; i < shot.pixels.size(); ++i)
        differing += (shot.pixels[i] & 0xFFFFFF) != (expected.pixels[i] & 0xFFFFFF);
    if (differing) WriteRasterPng(shot, reference + ".new.png");
    EXPECT_EQ(differing, 0) << "pixels differ from " << reference;
}

}  // namespace afxtest
