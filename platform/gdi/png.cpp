// PNG files of rasters, through libpng: written as 8-bit RGB, read from any colour type libpng
// can expand to 8-bit RGB. Used for a look at what was drawn and for reference-image tests.
#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/gdi/surface.h"

namespace {

// The deleter closes the stream on each return path, including the one taken after a libpng error.
// unique_ptr skips it for a null pointer, so a failed fopen needs no cleanup.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Checks the pixel count first, because At() indexes the vector without a bounds check, and opens
// the file only afterwards, so a rejected raster does not truncate an existing file.
BOOL WriteRasterPng(const Raster& raster, const std::string& hostPath) {
    if (raster.width <= 0 || raster.height <= 0 ||
        raster.pixels.size() != static_cast<std::size_t>(raster.width) * raster.height)
        return FALSE;
    File file(std::fopen(hostPath.c_str(), "wb"));
    if (!file) return FALSE;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return FALSE;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(raster.width) * 3);
    // No error handler was passed at creation, so libpng reports errors by jumping back here. This
    // must stand before the calls below, which return no status.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return FALSE;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width),
                 static_cast<png_uint_32>(raster.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            std::uint32_t p = raster.At(x, y);
            // Each cast keeps the low 8 bits: 0x00123456 is stored as 0x12, 0x34, 0x56.
            row[x * 3] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Written bytes may still sit in the stdio buffer; flushing here lets a full disk show up in
    // the result, since the deleter ignores what fclose returns.
    return std::fflush(file.get()) == 0 ? TRUE : FALSE;
}

BOOL ReadRasterPng(const std::string& hostPath, Raster& raster) {
    File file(std::fopen(hostPath.c_str(), "rb"));
    if (!file) return FALSE;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8)) return FALSE;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return FALSE;
    }
    Raster out;
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return FALSE;
    }
    png_init_io(png, file.get());
    // The signature has already been read from the stream, so libpng must be told not to expect it
    // again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The upper bound keeps w * h inside an int, as the Raster constructor multiplies ints: 32767
    // * 32767 is 1073676289.
    if (w == 0 || h == 0 || w > 32767 || h > 32767) {
        png_destroy_read_struct(&png, &info, nullptr);
        return FALSE;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are spaced w * 3 bytes apart, so any other row size would make libpng
    // write across rows or past the end of the buffer.
    if (png_get_rowbytes(png, info) != w * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return FALSE;
    }
    out.Resize(static_cast<int>(w), static_cast<int>(h));
    std::vector<png_byte> image(static_cast<std::size_t>(w) * 3 * h);
    // Interlaced images are filled in several passes over the same rows, so libpng gets pointers
    // to all rows at once.
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = image.data() + static_cast<std::size_t>(y) * w * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    for (png_uint_32 y = 0; y < h; ++y)
        for (png_uint_32 x = 0; x < w; ++x) {
            const png_byte* p = rows[y] + x * 3;
            out.At(static_cast<int>(x), static_cast<int>(y)) =
                (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) |
                p[2];
        }
    raster = std::move(out);
    return TRUE;
}
