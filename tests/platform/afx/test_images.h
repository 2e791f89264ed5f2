// Rendered windows compared with stored reference images of the framework's tests
// (tests/data/<folder>/<name>.png, the folder afx unless given), through platform/testing's
// reference images.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/reference_image.h"

namespace afxtest {

using qvtest::PixelColour;
using qvtest::Render;

inline void ExpectMatchesReference(const Raster& shot, const std::string& name,
                                   const std::string& folder = "afx") {
    qvtest::ExpectMatchesReference(
        shot, std::string(QV_TEST_DATA_DIR) + "/" + folder + "/" + name + ".png");
}

}  // namespace afxtest
