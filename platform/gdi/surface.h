// Surface device contexts: how the window layer paints. A surface DC draws into a raster it does
// not own (a window's surface), with logical (0,0) placed at an origin inside that raster and all
// output clipped to a rectangle, both in raster pixels. The PNG functions write and read rasters
// as files for a look and for pixel tests; their paths are host paths, used inside the layer only.
#pragma once

#include <string>

#include "platform/core/wintypes.h"
#include "platform/gdi/raster.h"

// A DC over target: logical (0,0) at origin, output clipped to clip (intersected with the
// raster's bounds). The raster must outlive the DC. Answers null when target is null.
HDC CreateSurfaceDC(Raster* target, POINT origin, const RECT& clip);
// Frees a surface DC; the objects selected into it stay alive, as with DeleteDC.
void DeleteSurfaceDC(HDC hdc);

// Writes raster as an 8-bit RGB PNG; FALSE when the file cannot be written or the raster is empty.
BOOL WriteRasterPng(const Raster& raster, const std::string& hostPath);
// Reads a PNG (any colour type libpng can expand to RGB) into raster; FALSE on failure, raster
// left unchanged.
BOOL ReadRasterPng(const std::string& hostPath, Raster& raster);
