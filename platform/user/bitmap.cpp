// LoadBitmap (see bitmap.h): the file header, the DIB header and colour table, then the pixels,
// each checked against the resource's size before it is read.
#include "platform/user/bitmap.h"

#include <cstring>
#include <string>

#include "platform/res/resource.h"
#include "platform/user/window.h"

HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
    HRSRC res = FindResource(inst, name, RT_BITMAP);
    if (!res) return nullptr;
    DWORD size = SizeofResource(inst, res);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(inst, res)));
    if (!data || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPFILEHEADER file;
    std::memcpy(&file, data, sizeof file);
    BITMAPINFOHEADER header;
    std::memcpy(&header, data + sizeof file, sizeof header);
    if (file.bfType != 0x4D42 || header.biSize < sizeof header || header.biWidth <= 0 ||
        header.biHeight == 0 || header.biCompression != BI_RGB)
        return nullptr;
    DWORD colours = static_cast<DWORD>(DibColorCount(header)) * sizeof(RGBQUAD);
    DWORD infoEnd = sizeof file + header.biSize + colours;
    if (infoEnd > size || file.bfOffBits > size || size - file.bfOffBits < DibImageBytes(header))
        return nullptr;
    // The header and its colour table, contiguous, as BITMAPINFO expects.
    std::string info(sizeof(BITMAPINFOHEADER) + colours, '\0');
    DWORD headerSize = header.biSize;
    header.biSize = sizeof header;
    std::memcpy(info.data(), &header, sizeof header);
    std::memcpy(info.data() + sizeof header, data + sizeof file + headerSize, colours);
    auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &bmi->bmiHeader, CBM_INIT, data + file.bfOffBits, bmi,
                                    DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}
