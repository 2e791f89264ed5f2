// The list icons: a resource bitmap combined through a monochrome mask with a bitmap filled
// with the window colour.
#include "app/list_icon.h"

#include "platform/afx/afx_app.h"
#include "platform/user/bitmap.h"

namespace {

constexpr COLORREF kTransparent = RGB(128, 0, 128);

}  // namespace

HFONT ListItemFont() {
    return HandleFromWord<HFONT>(WordFromHandle(GetStockObject(ANSI_VAR_FONT)));
}

void DrawListIcon(HDC hdc, WORD bitmapId, int x, int y) {
    HBITMAP bitmap = LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(bitmapId));
    if (!bitmap) return;
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    int w = info.bmWidth, h = info.bmHeight;
    HDC image = CreateCompatibleDC(hdc);
    HBITMAP oldImage = SelectObject(image, bitmap);
    // The window colour where the bitmap is RGB(128, 0, 128), the bitmap elsewhere.
    HDC result = CreateCompatibleDC(hdc);
    HBITMAP filled = CreateCompatibleBitmap(hdc, w, h);
    HBITMAP oldResult = SelectObject(result, filled);
    RECT all{0, 0, w, h};
    HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(result, &all, window);
    DeleteObject(window);
    HDC maskDc = CreateCompatibleDC(hdc);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP oldMask = SelectObject(maskDc, mask);
    SetBkColor(image, kTransparent);
    BitBlt(maskDc, 0, 0, w, h, image, 0, 0, SRCCOPY);
    // The mask is white where the bitmap is transparent: result = (window AND mask) OR
    // (bitmap AND NOT mask).
    SetBkColor(result, RGB(255, 255, 255));
    SetTextColor(result, RGB(0, 0, 0));
    BitBlt(result, 0, 0, w, h, maskDc, 0, 0, SRCAND);
    HDC cut = CreateCompatibleDC(hdc);
    HBITMAP cutBitmap = CreateCompatibleBitmap(hdc, w, h);
    HBITMAP oldCut = SelectObject(cut, cutBitmap);
    BitBlt(cut, 0, 0, w, h, image, 0, 0, SRCCOPY);
    SetBkColor(cut, RGB(0, 0, 0));
    SetTextColor(cut, RGB(255, 255, 255));
    BitBlt(cut, 0, 0, w, h, maskDc, 0, 0, SRCAND);
    BitBlt(result, 0, 0, w, h, cut, 0, 0, SRCPAINT);
    BitBlt(hdc, x, y, 16, 12, result, 0, 0, SRCCOPY);
    SelectObject(cut, oldCut);
    DeleteObject(cutBitmap);
    DeleteDC(cut);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
    SelectObject(result, oldResult);
    DeleteObject(filled);
    DeleteDC(result);
    SelectObject(image, oldImage);
    DeleteDC(image);
    DeleteObject(bitmap);
}
