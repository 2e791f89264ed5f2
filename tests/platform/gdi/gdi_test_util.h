// Helpers of the GDI tests: a small surface DC over its own raster, and the raster as rows of
// characters ('#' black, '.' white, '?' anything else) so expected pictures read as pictures.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/surface.h"

struct SurfaceFixture {
    Raster raster;
    HDC dc{};
    explicit SurfaceFixture(int w, int h, std::uint32_t fill = 0xFFFFFF) : raster(w, h, fill) {
        dc = CreateSurfaceDC(&raster, POINT{0, 0}, RECT{0, 0, w, h});
    }
    ~SurfaceFixture() { DeleteSurfaceDC(dc); }
    std::uint32_t At(int x, int y) const { return raster.At(x, y); }
};

inline std::vector<std::string> Picture(const Raster& r) {
    std::vector<std::string> rows;
    for (int y = 0; y < r.height; ++y) {
        std::string row;
        for (int x = 0; x < r.width; ++x) {
            std::uint32_t p = r.At(x, y);
            row += p == 0 ? '#' : p == 0xFFFFFF ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

inline int CountPixels(const Raster& r, std::uint32_t value) {
    int n = 0;
    for (std::uint32_t p : r.pixels) n += p == value;
    return n;
}
