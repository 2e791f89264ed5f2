// Icons (icon.h). An icon is an image of colours with a mask of the pixels it covers. Stock icons
// are drawn once with the layer's GDI into a 32x32 bitmap over a key colour that becomes the
// transparent part; resource icons are decoded from the .ico bytes: the directory of images, the
// chosen image's DIB header, its palette, its colour rows (bottom-up) and its AND mask.
#include "platform/user/icon.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/res/resource.h"
#include "platform/user/user.h"

namespace {

// Keeps a process-wide table of icons under WORD handles and paints them pixel by pixel. LoadIcon
// first looks up the instance and name in a cache; on a miss it draws a stock icon or decodes
// resource bytes, stores the result through Add and remembers the handle. Both ways of making an
// icon fill the same top-down colour and opacity arrays, so DrawIcon need not know where an icon
// came from. DestroyIcon drops an icon together with its cache entries, but refuses stock ones.
struct Icon {
    int width = 0, height = 0;
    std::vector<COLORREF> colours;  // row-major from the top
    std::vector<bool> opaque;
    bool stock = false;
};

struct Icons {
    std::map<WORD, Icon> icons;
    std::map<std::pair<WORD, std::string>, WORD> loaded;  // (instance, name) -> icon
    WORD next = 0x7001;
};

Icons& I() {
    static Icons icons;
    return icons;
}

// Takes the next unused handle from 0x7001 upward. When the WORD counter wraps, 0 is skipped, and
// so are the numbers of icons that still exist.
WORD Add(Icon icon) {
    Icons& all = I();
    while (all.icons.count(all.next) || all.next == 0) ++all.next;
    WORD h = all.next++;
    all.icons[h] = std::move(icon);
    return h;
}

// Reading byte by byte needs no alignment and does not depend on the host's byte order.
unsigned Le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
unsigned long Le32(const unsigned char* p) {
    // The top byte is widened before its shift, since 0x80 or more shifted by 24 would overflow an
    // int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

// Decodes the image of an .ico file nearest to 32x32; false when the bytes are not one.
bool DecodeIco(const unsigned char* data, std::size_t size, Icon& out) {
    if (size < 6 || Le16(data) != 0 || Le16(data + 2) != 1) return false;
    unsigned count = Le16(data + 4);
    // The whole directory must fit: two images need 6 + 32 = 38 bytes.
    if (count == 0 || 6 + 16ul * count > size) return false;
    unsigned best = 0;
    int bestScore = -1;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + 16 * i;
        // A size byte of 0 stands for 256, which a byte cannot hold.
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        // Each pixel of distance from 32 costs 100 and the bit depth breaks ties between equal
        // sizes: 32x32 scores 100004 at 4 bits and 100008 at 8, while 16x16 at 8 bits scores
        // 96808. On equal scores the earlier entry stays.
        int score = 100000 - std::abs(w - 32) * 100 - std::abs(h - 32) * 100 + Le16(e + 6);
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    const unsigned char* e = data + 6 + 16 * best;
    unsigned long bytes = Le32(e + 8), offset = Le32(e + 12);
    // Subtracting from size avoids the wrap that offset + bytes could suffer, and testing offset
    // first keeps the subtraction from going below zero. The 40 bytes cover every header field
    // read below.
    if (offset >= size || bytes > size - offset || bytes < 40) return false;
    const unsigned char* dib = data + offset;
    unsigned long headerSize = Le32(dib);
    long width = static_cast<long>(Le32(dib + 4));
    long height = static_cast<long>(Le32(dib + 8)) / 2;  // colour rows then mask rows
    unsigned bpp = Le16(dib + 14);
    unsigned long colourCount = Le32(dib + 32);
    if (headerSize < 40 || headerSize > bytes || width <= 0 || height <= 0 || width > 256 ||
        height > 256)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    // A count of 0 means a full palette, such as 16 entries at 4 bits.
    if (bpp <= 8 && colourCount == 0) colourCount = 1ul << bpp;
    const unsigned long paletteBytes = bpp <= 8 ? colourCount * 4 : 0;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits fill 30 bytes and take 32.
    const unsigned long colourStride = ((static_cast<unsigned long>(width) * bpp + 31) / 32) * 4;
    const unsigned long maskStride = ((static_cast<unsigned long>(width) + 31) / 32) * 4;
    const unsigned long need = headerSize + paletteBytes +
                               (colourStride + maskStride) * static_cast<unsigned long>(height);
    if (need > bytes) return false;
    const unsigned char* palette = dib + headerSize;
    const unsigned char* colours = palette + paletteBytes;
    const unsigned char* mask = colours + colourStride * static_cast<unsigned long>(height);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.colours.assign(static_cast<std::size_t>(width * height), 0);
    out.opaque.assign(static_cast<std::size_t>(width * height), false);
    for (long y = 0; y < height; ++y) {
        // Output row 0 of a 32-row image comes from stored row 31, in the colours and the mask
        // alike.
        const unsigned char* row =
            colours + colourStride * static_cast<unsigned long>(height - 1 - y);
        const unsigned char* mrow = mask + maskStride * static_cast<unsigned long>(height - 1 - y);
        for (long x = 0; x < width; ++x) {
            COLORREF c;
            if (bpp >= 24) {
                const unsigned char* p = row + x * (bpp / 8);
                // Bytes are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored;
                // the mask alone decides what is opaque.
                c = RGB(p[2], p[1], p[0]);
            } else {
                unsigned index;
                // Packed pixels start at the high bits: at 4 bits, pixel 0 is the high half of
                // byte 0; at 1 bit, pixel 10 is bit 5 of byte 1.
                if (bpp == 8)
                    index = row[x];
                else if (bpp == 4)
                    index = (row[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F;
                else
                    index = (row[x / 8] >> (7 - x % 8)) & 1;
                // The palette may be shorter than the bit depth allows; an index beyond it falls
                // back to entry 0.
                if (index >= colourCount) index = 0;
                const unsigned char* q = palette + index * 4;
                c = RGB(q[2], q[1], q[0]);
            }
            std::size_t at = static_cast<std::size_t>(y * width + x);
            out.colours[at] = c;
            // A set mask bit means transparent, hence the negation.
            out.opaque[at] = !((mrow[x / 8] >> (7 - x % 8)) & 1);
        }
    }
    return true;
}

// The stock icons, drawn over a key colour that stays transparent.
Icon DrawStock(WORD id) {
    // No shape below uses this colour, and the final scan relies on GetPixel giving it back
    // exactly as filled.
    constexpr COLORREF kKey = RGB(1, 2, 3);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    HBITMAP oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, 32, 32};
    HBRUSH key = CreateSolidBrush(kKey);
    FillRect(dc, &all, key);
    DeleteObject(key);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HBRUSH fill = nullptr;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // Keeps the new brush in fill for deletion at the end. Each case calls this once; a second
    // call would lose track of the first brush.
    auto brush = [&](COLORREF c) {
        fill = CreateSolidBrush(c);
        SelectObject(dc, fill);
    };
    auto glyph = [&](const char* text, COLORREF colour, int top) {
        HFONT font = CreateFont(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                                VARIABLE_PITCH | FF_SWISS, "Arial");
        HFONT oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour);
        RECT r{0, top, 32, 32};
        DrawText(dc, text, -1, &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The font must be out of the DC before it is deleted.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    };
    switch (id) {
        case 32513: {  // the hand: a red stop sign with a white bar
            brush(RGB(255, 0, 0));
            const POINT octagon[8] = {{9, 1},   {22, 1}, {30, 9}, {30, 22},
                                      {22, 30}, {9, 30}, {1, 22}, {1, 9}};
            Polygon(dc, octagon, 8);
            RECT bar{6, 13, 26, 19};
            FillRect(dc, &bar, HandleFromWord<HBRUSH>(WordFromHandle(GetStockObject(WHITE_BRUSH))));
            break;
        }
        case 32514:  // the question: a white balloon with a question mark
            brush(RGB(255, 255, 255));
            Ellipse(dc, 1, 1, 31, 31);
            glyph("?", RGB(0, 0, 128), 3);
            break;
        case 32515: {  // the exclamation: a yellow triangle with an exclamation mark
            brush(RGB(255, 255, 0));
            const POINT triangle[3] = {{16, 1}, {31, 30}, {0, 30}};
            Polygon(dc, triangle, 3);
            glyph("!", RGB(0, 0, 0), 6);
            break;
        }
        case 32516:  // the asterisk: a white circle with a blue i
            brush(RGB(255, 255, 255));
            Ellipse(dc, 1, 1, 31, 31);
            glyph("i", RGB(0, 0, 255), 3);
            break;
        // LoadIcon passes only 32512 to 32516, so 32512 is what lands here.
        default: {  // the application: a window with a blue caption
            brush(RGB(255, 255, 255));
            Rectangle(dc, 2, 4, 30, 28);
            RECT caption{3, 5, 29, 10};
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
            FillRect(dc, &caption, blue);
            DeleteObject(blue);
            break;
        }
    }
    Icon icon;
    icon.width = icon.height = 32;
    icon.stock = true;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            icon.colours.push_back(c);
            // Anything that differs from the key was painted and is therefore opaque.
            icon.opaque.push_back(c != kKey);
        }
    }
    // The old objects go back in first, because a brush or bitmap should not be deleted while
    // selected into a DC.
    SelectObject(dc, oldBrush);
    if (fill) DeleteObject(fill);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return icon;
}

// Number 5 becomes "#5"; text names are upper-cased, so "App" and "APP" share one cache entry.
std::string KeyOf(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return AnsiUpperString(name);
}

}  // namespace

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
    if (!name) return nullptr;
    // "#12" is turned into the integer name 12, so both spellings find the same resource and the
    // same cache entry.
    if (!IS_INTRESOURCE(name) && name[0] == '#')
        name = MAKEINTRESOURCE(static_cast<WORD>(std::atoi(name + 1)));
    const std::string key = KeyOf(name);
    const WORD instWord = WordFromHandle(inst);
    auto found = I().loaded.find({instWord, key});
    // A cached handle counts only while its icon is still in the table.
    if (found != I().loaded.end() && I().icons.count(found->second))
        return HandleFromWord<HICON>(found->second);
    Icon icon;
    if (!inst) {
        // Without an instance only the numbered stock icons exist.
        if (!IS_INTRESOURCE(name)) return nullptr;
        WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
        if (id < 32512 || id > 32516) return nullptr;
        icon = DrawStock(id);
    } else {
        HRSRC res = FindResource(inst, name, RT_ICON);
        if (!res) return nullptr;
        const auto* bytes =
            static_cast<const unsigned char*>(LockResource(LoadResource(inst, res)));
        if (!bytes || !DecodeIco(bytes, SizeofResource(inst, res), icon)) return nullptr;
    }
    WORD h = Add(std::move(icon));
    I().loaded[{instWord, key}] = h;
    return HandleFromWord<HICON>(h);
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON handle) {
    auto found = I().icons.find(WordFromHandle(handle));
    if (!hdc || found == I().icons.end()) return FALSE;
    const Icon& icon = found->second;
    for (int j = 0; j < icon.height; ++j) {
        for (int i = 0; i < icon.width; ++i) {
            std::size_t at = static_cast<std::size_t>(j * icon.width + i);
            // Transparent pixels are skipped, which leaves the background as it was.
            if (icon.opaque[at]) SetPixel(hdc, x + i, y + j, icon.colours[at]);
        }
    }
    return TRUE;
}

// Loads of the same name share one handle with no use count, so a single call ends it for every
// holder.
BOOL DestroyIcon(HICON handle) {
    auto found = I().icons.find(WordFromHandle(handle));
    if (found == I().icons.end() || found->second.stock) return FALSE;
    I().icons.erase(found);
    // The number can be given out again once the counter wraps; a cache entry left behind would
    // then return a different icon.
    for (auto it = I().loaded.begin(); it != I().loaded.end();) {
        if (it->second == WordFromHandle(handle))
            it = I().loaded.erase(it);
        else
            ++it;
    }
    return TRUE;
}

// Stock icons are drawn on first use and come from the cache afterwards; a type with no icon bits
// gives null.
HICON MessageBoxIcon(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return LoadIcon(nullptr, IDI_HAND);
        case MB_ICONQUESTION:
            return LoadIcon(nullptr, IDI_QUESTION);
        case MB_ICONEXCLAMATION:
            return LoadIcon(nullptr, IDI_EXCLAMATION);
        case MB_ICONASTERISK:
            return LoadIcon(nullptr, IDI_ASTERISK);
    }
    return nullptr;
}
