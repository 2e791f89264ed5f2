// A raster: the pixels that device contexts draw into. Every window has one as its surface, memory
// bitmaps hold one, and a raster can be written out as a PNG. Pixels are 32-bit 0x00RRGGBB, rows
// from the top.
#pragma once

#include <cstdint>
#include <vector>

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height, row-major from the top

    Raster() = default;
    Raster(int w, int h, std::uint32_t fill = 0x00FFFFFF)
        : width(w), height(h), pixels(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0), fill) {}
    void Resize(int w, int h, std::uint32_t fill = 0x00FFFFFF) { *this = Raster(w, h, fill); }
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};
