// The rule sheets' window layout (see rule_sheet_layout.h).
#include "designers/rule_sheet_layout.h"

#include <vector>

#include "designers/designer_ids.h"
#include "platform/afx/afx_app.h"
#include "platform/libs/ctl3d/ctl3d.h"

namespace {

// Lays out a sheet in two passes: room for the header at the top, then a button row under the
// active page. Both passes measure windows in the sheet's client coordinates and enlarge the sheet
// through GrowBy. The header pass must come first, because the row is placed from the page's
// position after it has moved down.
RECT ClientRectOf(CWnd* parent, HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    parent->ScreenToClient(&r);
    return r;
}

// Grows the window by dy pixels of height, its width and position unchanged.
void GrowBy(CWnd* window, int dy) {
    RECT r{};
    window->GetWindowRect(&r);
    // dy is added to the outer height; the frame stays the same, so the client area gains the same
    // dy.
    window->SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top + dy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void SubclassChildrenIn3d(CWnd* window) {
    for (HWND child = ::GetWindow(window->m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        Ctl3dSubclassCtl(child);
    }
}

void PlaceHeaderAndButtons(CPropertySheet* sheet, CWnd* header) {
    if (header) {
        RECT bar{};
        header->GetWindowRect(&bar);
        const int height = bar.bottom - bar.top;
        GrowBy(sheet, height);
        std::vector<HWND> others;
        for (HWND child = ::GetWindow(sheet->m_hWnd, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            // The header is left out because it goes to the top left corner, into the space the
            // others free.
            if (child != header->m_hWnd) others.push_back(child);
        }
        for (HWND child : others) {
            RECT r = ClientRectOf(sheet, child);
            ::SetWindowPos(child, nullptr, r.left, r.top + height, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        header->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        header->ShowWindow(SW_SHOW);
    }

    CPropertyPage* page = sheet->GetActivePage();
    // Without a page window there is nothing to align to, so the sheet gets no buttons, though the
    // header is already in place.
    if (!page || !page->m_hWnd) return;
    const RECT area = ClientRectOf(sheet, page->m_hWnd);
    const CSize button = CPropertySheet::GetButtonSize();
    const int gap = CPropertySheet::GetButtonGap();
    // Four buttons leave three gaps. For a page 400 wide and buttons of 75, spread is (400 - 300)
    // / 3 = 33, giving offsets 0, 108, 217 and 325. The last two are measured from the right edge,
    // so Help ends flush and the middle gap takes the remainder.
    const int spread = (area.right - area.left - 4 * button.cx) / 3;
    const int y = area.bottom + gap;
    const struct {
        UINT id;
        const char* text;
        DWORD style;
        int x;
    } buttons[] = {
        {IDOK, "OK", BS_DEFPUSHBUTTON, area.left},
        {IDCANCEL, "Cancel", BS_PUSHBUTTON, area.left + button.cx + spread},
        {ID_SHEET_APPLY, "&Apply", BS_PUSHBUTTON | WS_DISABLED,
         area.right - 2 * button.cx - spread},
        {ID_SHEET_HELP, "&Help", BS_PUSHBUTTON, area.right - button.cx},
    };
    for (const auto& b : buttons) {
        ::CreateWindow("BUTTON", b.text, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | b.style,
                       b.x, y, button.cx, button.cy, sheet->m_hWnd,
                       HandleFromWord<HMENU>(static_cast<WORD>(b.id)), AfxGetInstanceHandle(),
                       nullptr);
    }
    RECT client{};
    sheet->GetClientRect(&client);
    // The sheet only ever grows: a row ending at 323 with a gap of 6 in a client area 310 high
    // needs 19 more pixels.
    const int needed = y + button.cy + gap - client.bottom;
    if (needed > 0) GrowBy(sheet, needed);
}
