// The link windows' icons and list lines (see link_drawing.h).
#include "app/link_drawing.h"

#include <algorithm>

#include "platform/afx/afx_app.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/user/bitmap.h"
#include "platform/user/user.h"

namespace {

// The icon cell is 16 x 12, so only the top 12 rows of a bitmap are copied. With the icon one
// pixel below the line's top, 12 rows just fit the minimum line height of 14.
constexpr int kIconWidth = 16;
constexpr int kIconHeight = 12;
constexpr COLORREF kIconBackground = RGB(128, 0, 128);

}  // namespace

// The flags may be combined, so the order of the tests decides: a node with both the video and the
// sound flag gets 184, not 186.
WORD LinkNodeBitmap(WORD flags) {
    if (flags & QVLNK_NODE_VIDEO) return 184;
    if (flags & QVLNK_NODE_MIDI) return 185;
    if (flags & QVLNK_NODE_SOUND) return 186;
    if (flags & QVLNK_NODE_INDEX) return 183;
    if (flags & QVLNK_NODE_PICTURE) return 199;
    return 192;
}

WORD LinkTypeBitmap(LONG type) {
    switch (type) {
        case QVLNK_LINK_JUMP:
            return 197;
        case QVLNK_LINK_POPUP:
            return 196;
        case QVLNK_LINK_MACRO:
            return 194;
        case QVLNK_LINK_REFERENCE:
            return 195;
        case QVLNK_LINK_FLOATING:
            return 200;
        case QVLNK_LINK_WEB:
            return 201;
        default:
            return 198;
    }
}

// Draws through a mask made on the spot, so the bitmap needs no separate mask resource. If the
// bitmap cannot be loaded, the destination stays as it was.
void DrawLinkIcon(HDC dc, int x, int y, WORD bitmapId) {
    HBITMAP bitmap = LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(bitmapId));
    if (!bitmap) return;
    HDC image = CreateCompatibleDC(dc);
    HBITMAP oldImage = SelectObject(image, bitmap);
    // The mask: white where the icon shows its background, black elsewhere.
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(kIconWidth, kIconHeight, 1, 1, nullptr);
    HBITMAP oldMask = SelectObject(maskDc, mask);
    // A blit from a colour to a monochrome bitmap turns pixels of the source's background colour
    // white and all others black. The colour must therefore be set on the icon's context before
    // the blit.
    SetBkColor(image, kIconBackground);
    BitBlt(maskDc, 0, 0, kIconWidth, kIconHeight, image, 0, 0, SRCCOPY);
    // Destination XOR icon, AND mask, XOR icon: the destination where the mask is white.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    // In the AND step black mask bits become the text colour and white ones the background colour,
    // so black and white give all zeros and all ones. Under white, (D ^ I) & 1s ^ I = D; under
    // black, 0 ^ I = I.
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, kIconWidth, kIconHeight, image, 0, 0, SRCINVERT);
    BitBlt(dc, x, y, kIconWidth, kIconHeight, maskDc, 0, 0, SRCAND);
    BitBlt(dc, x, y, kIconWidth, kIconHeight, image, 0, 0, SRCINVERT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    // Each bitmap is selected out before it is deleted, since GDI does not delete a bitmap that is
    // still selected into a context.
    SelectObject(maskDc, oldMask);
    DeleteDC(maskDc);
    DeleteObject(mask);
    SelectObject(image, oldImage);
    DeleteDC(image);
    DeleteObject(bitmap);
}

// The item number 0xFFFF marks a list with no items: the line is then blank and unselected, with
// no icon. A bitmapId of 0 also draws no icon but keeps the text.
void DrawLinkLine(const DRAWITEMSTRUCT& item, const std::string& text, WORD bitmapId, int indent) {
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0 && item.itemID != 0xFFFFu;
    HFONT oldFont =
        SelectObject(dc, HandleFromWord<HFONT>(WordFromHandle(GetStockObject(ANSI_VAR_FONT))));
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF oldText =
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const COLORREF oldBack = SetBkColor(dc, back);
    // The whole line in the background colour, the text over it.
    const std::string shown = item.itemID == 0xFFFFu ? std::string() : text;
    ExtTextOut(dc, r.left + indent + 20, r.top, ETO_OPAQUE, &r, shown.c_str(),
               static_cast<UINT>(shown.size()), nullptr);
    // The icon follows the text because the opaque fill covers the whole line and would erase it.
    if (item.itemID != 0xFFFFu && bitmapId)
        DrawLinkIcon(dc, r.left + indent + 2, r.top + 1, bitmapId);
    if (item.itemState & ODS_FOCUS) {
        const RECT focus{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        DrawFocusRect(dc, &focus);
    }
    // The context belongs to the sender of the draw message, so its colours and font are put back.
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldFont);
}

int LinkLineHeight(HWND window) {
    HDC dc = GetDC(window);
    HFONT oldFont =
        SelectObject(dc, HandleFromWord<HFONT>(WordFromHandle(GetStockObject(ANSI_VAR_FONT))));
    const int height = HIWORD(GetTextExtent(dc, "A", 1)) + 1;
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    // Lines hold at least a 12-row icon with a pixel above and below. A letter height of 11 gives
    // 12 and is raised to 14, while 16 gives 17.
    return std::max(14, height);
}
