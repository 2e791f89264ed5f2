// The colour dialog as the layer's own window (RunColorDialog in commdlg.h): the basic colours
// in a grid of eight columns and six rows, the caller's sixteen custom colours under them, OK and
// Cancel. A grid is a control of its own: a click (or the arrow keys) selects a swatch and tells
// the dialog, a double click chooses it. The initial colour is selected when it is one of them.
#include <map>
#include <vector>

#include "platform/commdlg/commdlg.h"
#include "platform/res/resource.h"
#include "platform/res/templates.h"
#include "platform/user/dialog.h"

namespace {

// Shows two grids of swatches in a modal dialog and hands back the colour picked. RunColorDialog
// registers the grid's window class, lays out a template and runs it with ColorProc, which fills
// both grids and reads the selection at OK, while GridProc paints swatches and turns clicks and
// arrow keys into Select. The grids' contents live in one map keyed by window, used by both
// procedures; the answer travels in a ColorRun on RunColorDialog's stack. Select notifies the
// dialog, which clears the other grid, so OK finds at most one selected swatch.
#define WC_COLORGRID "QvColorGrid"
constexpr WORD kBasic = 720, kCustom = 721;
constexpr int kColumns = 8, kCell = 18;  // a swatch with its gap, in pixels

// Greys and seven hues across (red, orange, yellow, green, cyan, blue, magenta), light tints at
// the top, the pure hues in the third row, darker shades under them.
std::vector<COLORREF> BasicColours() {
    static const BYTE greys[6] = {255, 224, 192, 128, 64, 0};
    static const BYTE full[6] = {255, 255, 255, 192, 128, 64};
    static const BYTE low[6] = {128, 64, 0, 0, 0, 0};
    std::vector<COLORREF> colours;
    for (int row = 0; row < 6; ++row) {
        BYTE f = full[row], l = low[row], g = greys[row];
        colours.push_back(RGB(g, g, g));
        colours.push_back(RGB(f, l, l));
        // The sum is taken as int, so it cannot wrap in a BYTE: in the top row (255 + 128) / 2
        // gives 191, in the third (255 + 0) / 2 gives 127.
        colours.push_back(RGB(f, static_cast<BYTE>((f + l) / 2), l));
        colours.push_back(RGB(f, f, l));
        colours.push_back(RGB(l, f, l));
        colours.push_back(RGB(l, f, f));
        colours.push_back(RGB(l, l, f));
        colours.push_back(RGB(f, l, f));
    }
    return colours;
}

struct Grid {
    std::vector<COLORREF> colours;
    // An index into colours, or -1 when nothing is selected here.
    int selected = -1;
};

// Indexing creates an empty Grid for a window not seen before, so messages that arrive before the
// colours are filled in find no swatches. References into a std::map survive other insertions,
// which lets callers hold one while the map grows.
std::map<WORD, Grid>& Grids() {
    static std::map<WORD, Grid> grids;
    return grids;
}

// Swatch 9 is column 1, row 1, so its cell starts at (18, 18) and the result is {20, 20, 34, 34}.
// The 2-pixel margin is where WM_PAINT draws the selection frame.
RECT CellRect(int i) {
    int x = (i % kColumns) * kCell, y = (i / kColumns) * kCell;
    return RECT{x + 2, y + 2, x + kCell - 2, y + kCell - 2};
}

void Select(HWND grid, int i, bool notify) {
    Grid& g = Grids()[WordFromHwnd(grid)];
    // Only the upper bound is tested, so callers must pass zero or more. Index 0 of an empty grid
    // is turned away here too.
    if (i >= static_cast<int>(g.colours.size())) return;
    g.selected = i;
    InvalidateRect(grid, nullptr, TRUE);
    if (notify)
        SendMessage(GetParent(grid), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(grid)),
                    MAKELPARAM(WordFromHwnd(grid), 0));
}

LRESULT GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Grid& g = Grids()[WordFromHwnd(hwnd)];
    switch (msg) {
        case WM_GETDLGCODE:
            // Without this answer the dialog manager would use the arrow keys to move between
            // controls, and WM_KEYDOWN would not see them.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(hwnd);
            int x = LOWORD(static_cast<DWORD>(lParam)), y = HIWORD(static_cast<DWORD>(lParam));
            int i = (y / kCell) * kColumns + x / kCell;
            // Rounding to dialog units can make the control wider than its eight columns. Without
            // the column test a click at x = 145 would count as column 8, which is the first
            // swatch of the next row.
            if (x / kCell < kColumns && i < static_cast<int>(g.colours.size())) {
                Select(hwnd, i, true);
                // Posted rather than sent, so the dialog ends after this click has been dealt
                // with. Select has already cleared the other grid by then.
                if (msg == WM_LBUTTONDBLCLK) PostMessage(GetParent(hwnd), WM_COMMAND, IDOK, 0);
            }
            return 0;
        }
        case WM_KEYDOWN: {
            // With nothing selected the key counts from swatch 0, so Right selects swatch 1.
            int n = static_cast<int>(g.colours.size()), i = g.selected < 0 ? 0 : g.selected;
            if (wParam == VK_LEFT) i = (i + n - 1) % n;
            if (wParam == VK_RIGHT) i = (i + 1) % n;
            // Adding n before the remainder keeps the value from going negative: from swatch 3 of
            // 48, Up gives (3 + 48 - 8) % 48 = 43, the bottom of the same column.
            if (wParam == VK_UP) i = (i + n - kColumns) % n;
            if (wParam == VK_DOWN) i = (i + kColumns) % n;
            Select(hwnd, i, true);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus rectangle is drawn only while the grid has the focus, so either change
            // needs a repaint.
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            for (int i = 0; i < static_cast<int>(g.colours.size()); ++i) {
                RECT r = CellRect(i);
                HBRUSH fill = CreateSolidBrush(g.colours[i]);
                FillRect(hdc, &r, fill);
                DeleteObject(fill);
                FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
                if (i == g.selected) {
                    RECT outer = r;
                    // Growing by the 2-pixel margin reaches the edge of the cell without touching
                    // the neighbours.
                    InflateRect(&outer, 2, 2);
                    FrameRect(hdc, &outer, GetSysColorBrush(COLOR_WINDOWFRAME));
                    if (GetFocus() == hwnd) {
                        InflateRect(&outer, -1, -1);
                        DrawFocusRect(hdc, &outer);
                    }
                }
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCDESTROY:
            // This leaves g dangling, so the case must return without using it. A later window
            // with the same key then starts with an empty grid.
            Grids().erase(WordFromHwnd(hwnd));
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct ColorRun {
    const CHOOSECOLOR* cc;
    COLORREF initial;
    // Starts as the initial colour and is replaced at OK by the selected swatch.
    COLORREF chosen;
};

BOOL ColorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND basic = GetDlgItem(dialog, kBasic), custom = GetDlgItem(dialog, kCustom);
    switch (msg) {
        case WM_INITDIALOG: {
            auto* run = LParamToPtr<ColorRun>(lParam);
            // Later messages do not carry the pointer, so it is kept in the dialog's own storage
            // for the OK branch.
            SetWindowLong(dialog, DWL_USER, static_cast<LONG>(lParam));
            Grids()[WordFromHwnd(basic)].colours = BasicColours();
            std::vector<COLORREF>& own = Grids()[WordFromHwnd(custom)].colours;
            // Sixteen entries are copied; the dialog does not write to the caller's array.
            own.assign(run->cc->lpCustColors, run->cc->lpCustColors + 16);
            for (HWND grid : {basic, custom}) {
                const auto& colours = Grids()[WordFromHwnd(grid)].colours;
                for (std::size_t i = 0; i < colours.size(); ++i) {
                    // The top byte is ignored. The basic grid is searched first, so a colour
                    // present in both is selected there.
                    if ((colours[i] & 0xFFFFFF) == (run->initial & 0xFFFFFF)) {
                        Select(grid, static_cast<int>(i), false);
                        SetFocus(grid);
                        // FALSE tells the dialog manager that the focus has already been placed.
                        return FALSE;
                    }
                }
            }
            // With no match, the first basic swatch, white, becomes the selection.
            Select(basic, 0, false);
            SetFocus(basic);
            return FALSE;
        }
        case WM_COMMAND: {
            // A swatch selected in one grid leaves none selected in the other.
            if (wParam == kBasic || wParam == kCustom) {
                HWND other = wParam == kBasic ? custom : basic;
                Grids()[WordFromHwnd(other)].selected = -1;
                InvalidateRect(other, nullptr, TRUE);
                return TRUE;
            }
            if (wParam == IDOK) {
                auto* run = LParamToPtr<ColorRun>(GetWindowLong(dialog, DWL_USER));
                for (HWND grid : {basic, custom}) {
                    const Grid& g = Grids()[WordFromHwnd(grid)];
                    if (g.selected >= 0)
                        run->chosen = g.colours[static_cast<std::size_t>(g.selected)];
                }
                // The selection is read before this call because the grids drop their entries when
                // their windows are destroyed.
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

}  // namespace

BOOL RunColorDialog(const CHOOSECOLOR& cc, DWORD& colour) {
    WNDCLASS wc{};
    // CS_DBLCLKS is what makes a second click arrive as WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = GridProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = WC_COLORGRID;
    RegisterClass(&wc);  // once a run of the window manager; again after a reset
    // The grids' sizes in dialog units, from their pixels.
    LONG base = GetDialogBaseUnits();
    int bx = LOWORD(static_cast<DWORD>(base)), by = HIWORD(static_cast<DWORD>(base));
    // Rounds up so that no pixels are lost: with a base width of 7, 144 pixels give (576 + 6) / 7
    // = 83 units, where plain division would give 82.
    auto duX = [bx](int px) { return static_cast<short>((px * 4 + bx - 1) / bx); };
    auto duY = [by](int px) { return static_cast<short>((px * 8 + by - 1) / by); };
    short gridWidth = duX(kColumns * kCell);
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Color";
    t.cx = static_cast<short>(gridWidth + 16);
    short y = 4;
    // A mnemonic on a static moves the focus to the control after it, so each label must come
    // directly before its grid.
    t.items.push_back(DialogItem("STATIC", "&Basic Colors:", 0xFFFF, SS_LEFT, 4, y, gridWidth, 9));
    y += 10;
    t.items.push_back(DialogItem(WC_COLORGRID, "", kBasic, WS_TABSTOP | WS_GROUP, 4, y, gridWidth,
                                 duY(6 * kCell)));
    y = static_cast<short>(y + duY(6 * kCell) + 4);
    t.items.push_back(DialogItem("STATIC", "&Custom Colors:", 0xFFFF, SS_LEFT, 4, y, gridWidth, 9));
    y += 10;
    t.items.push_back(DialogItem(WC_COLORGRID, "", kCustom, WS_TABSTOP | WS_GROUP, 4, y, gridWidth,
                                 duY(2 * kCell)));
    y = static_cast<short>(y + duY(2 * kCell) + 6);
    t.items.push_back(
        DialogItem("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, y, 40, 14));
    t.items.push_back(DialogItem("BUTTON", "Cancel", IDCANCEL,
                                 BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 48, y, 40, 14));
    t.cy = static_cast<short>(y + 20);
    ColorRun run{&cc, colour, colour};
    LParamOf token(&run);
    // Cancelling and a failure to create the dialog both end here, with colour unchanged.
    if (DialogBoxIndirectParam(GetProgramInstance(), &t, cc.hwndOwner, ColorProc,
                               static_cast<LPARAM>(token)) != IDOK)
        return FALSE;
    colour = run.chosen;
    return TRUE;
}
