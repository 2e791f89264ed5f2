// Rendered windows compared with stored reference images: a missing or differing reference fails
// the test and leaves the rendering beside it as <reference>.new.png to look at (and to take as
// the reference after a deliberate change of the look).
#pragma once

#include <string>

#include "platform/gdi/raster.h"
#include "platform/user/window.h"

namespace qvtest {

// The colour of a raster pixel as a COLORREF.
COLORREF PixelColour(const Raster& raster, int x, int y);
// The window composed with its children (a failed rendering fails the test).
Raster Render(HWND hwnd);
// referencePath: the host path of the stored PNG.
void ExpectMatchesReference(const Raster& shot, const std::string& referencePath);

}  // namespace qvtest
