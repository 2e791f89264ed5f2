// The link windows' icons and list lines (see link_drawing.h).
#include "app/link_drawing.h"

#include <algorithm>

#include "app/list_icon.h"
#include "platform/user/user.h"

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
    if (item.itemID != 0xFFFFu && bitmapId)
        DrawListIcon(dc, bitmapId, r.left + indent + 2, r.top + 1);
    if (item.itemState & ODS_FOCUS) {
        const RECT focus{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        DrawFocusRect(dc, &focus);
    }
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
    return std::max(14, height);
}
