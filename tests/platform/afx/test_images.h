// Rendered windows compared with stored reference images of the framework's tests
// (tests/data/afx/<name>.png), through platform/testing's reference images.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/reference_image.h"

namespace afxtest {

using qvtest::PixelColour;
using qvtest::Render;

inline void ExpectMatchesReference(const Raster& shot, const std::string& name) {
    qvtest::ExpectMatchesReference(shot, std::string(QV_TEST_DATA_DIR) + "/afx/" + name + ".png");
}

}  // namespace afxtest
