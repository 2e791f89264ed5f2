// The LISTBOX class. Items hold a text (unless owner-drawn without LBS_HASSTRINGS, when the
// LPARAM of LB_ADDSTRING is the item data), item data and a selected flag. A sorted list inserts
// by lstrcmpi; searches ignore case and wrap round from the item after the start. LBN_SELCHANGE
// and LBN_DBLCLK go to the parent (with LBS_NOTIFY) only for the user's clicks and keys, never for
// the program's own LB_SETCURSEL or LB_SETSEL, as in Windows.
#include "platform/user/listbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/user/dialog_draw.h"

namespace {

using namespace controls;

// Implements a list box as one window procedure over a table of per-window state. ListProc creates
// the ListState at WM_NCCREATE, measures the row height at WM_CREATE and erases the state at
// WM_NCDESTROY; in between, messages change the state and call Redraw, and WM_PAINT draws from it.
// Clicks and selecting keys go through UserSelect, which ends by telling the parent, while program
// messages change the state directly or through SetCur without that notice. A single-selection
// list keeps its selection in cur, the other kinds in the selected flag of the items, and MultiSel
// decides which one counts.
struct Item {
    std::string text;
    DWORD data = 0;
    bool selected = false;
};

struct ListState {
    std::vector<Item> items;
    int cur = -1;    // the selection of a single-selection list
    int caret = 0;   // the focus item
    int anchor = 0;  // where an extended selection with Shift starts
    // Index of the item drawn at y = 0. Painting, hit testing and LB_GETITEMRECT all count rows
    // from it, so a change here needs a redraw.
    int top = 0;
    // Height in pixels shared by all rows; zero until WM_CREATE has measured it, which is why
    // VisibleCount and ItemAt test it before dividing.
    int itemHeight = 0;
    bool redraw = true, focus = false, tracking = false;
    std::vector<int> tabs;     // in pixels; empty: every 32 dialog units
    int horizontalExtent = 0;  // the width the list can be scrolled across, in pixels
    HFONT font = nullptr;
};

// Built on first use and shared by all list boxes; the window handle selects the state.
StateTable<ListState>& Table() {
    static StateTable<ListState> t;
    return t;
}

// Reads the style afresh on each call, so a style changed while the window lives takes effect at
// the next message.
DWORD StyleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
}
bool MultiSel(HWND h) {
    return (StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool OwnerDraw(HWND h) {
    return (StyleOf(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
bool HasStrings(HWND h) {
    return !OwnerDraw(h) || (StyleOf(h) & LBS_HASSTRINGS);
}
int Count(const ListState& s) {
    return static_cast<int>(s.items.size());
}
// The bounds test that goes before indexing items. It also turns away -1, used for no selection,
// and caret 0 of an empty list.
bool Valid(const ListState& s, int i) {
    return i >= 0 && i < Count(s);
}

// Invalidates the whole client area. While redraw is off, changes pile up unseen, and WM_SETREDRAW
// invalidates once when it is turned on again.
void Redraw(HWND h, const ListState& s) {
    if (s.redraw) InvalidateRect(h, nullptr, TRUE);
}

// Selects the list's font before asking for metrics, because they describe whatever font the DC
// holds. height may be null when the width alone is wanted.
int AverageCharWidth(HWND h, const ListState& s, int* height) {
    HDC hdc = GetDC(h);
    SelectObject(hdc, FontOf(s.font));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    ReleaseDC(h, hdc);
    if (height) *height = tm.tmHeight;
    return tm.tmAveCharWidth;
}

// Counts whole rows: a client height of 100 with rows of 16 gives 6. The result is at least 1, so
// scrolling still has a row to aim at in a tiny window.
int VisibleCount(HWND h, const ListState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    return s.itemHeight > 0 ? std::max(1, (rc.bottom - rc.top) / s.itemHeight) : 1;
}

// Scrolls by the least amount that shows item i. With top 0 and 6 visible rows, item 8 gives top =
// 8 - 6 + 1 = 3, so rows 3 to 8 show; an item already in view leaves top alone.
void MakeVisible(HWND h, ListState& s, int i) {
    if (!Valid(s, i)) return;
    int visible = VisibleCount(h, s);
    if (i < s.top)
        s.top = i;
    else if (i >= s.top + visible)
        s.top = i - visible + 1;
}

// Where a new text goes in a sorted list: after every item that sorts before or equal to it.
int SortedPosition(const ListState& s, const std::string& text) {
    // A linear scan that stops at the first greater item, so it relies on the items being in order
    // already. With apple and pear in the list, Pear compares equal to pear and goes to position
    // 2, after it.
    int i = 0;
    while (i < Count(s) &&
           lstrcmpi(s.items[static_cast<std::size_t>(i)].text.c_str(), text.c_str()) <= 0)
        ++i;
    return i;
}

// Shared by LB_ADDSTRING and LB_INSERTSTRING. Returns the index where the item ended up, which in
// a sorted list need not be the one asked for.
LRESULT Insert(HWND h, ListState& s, int at, LPARAM lParam, bool sorted) {
    Item item;
    if (HasStrings(h)) {
        LPCSTR text = LParamToPtr<const char>(lParam);
        item.text = text ? text : "";
    } else {
        item.data = static_cast<DWORD>(lParam);
    }
    // The sorted place replaces the requested one; items without strings have nothing to compare
    // and keep it.
    if (sorted && HasStrings(h)) at = SortedPosition(s, item.text);
    // -1 means append, and an index past the end is treated the same way.
    if (at < 0 || at > Count(s)) at = Count(s);
    s.items.insert(s.items.begin() + at, std::move(item));
    // Keeps cur on the same item after the shift: with cur 2, an insertion at 2 moves it to 3.
    // With no selection, cur is -1 and stays below any position.
    if (s.cur >= at) ++s.cur;
    Redraw(h, s);
    return at;
}

// Looks at n items starting after the given one, so that item itself is tried last. With 5 items
// and after = 3 the order is 4, 0, 1, 2, 3. A non-exact search matches the beginning of an item's
// text.
int Find(const ListState& s, int after, const std::string& text, bool exact) {
    int n = Count(s);
    if (n == 0) return LB_ERR;
    // An index out of range, -1 included, starts at item 0. For the last item, start equals n and
    // the modulo below brings it back to 0.
    int start = (after < 0 || after >= n) ? 0 : after + 1;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        const std::string& t = s.items[static_cast<std::size_t>(i)].text;
        if (exact ? AnsiEqualNoCase(t, text)
                  : t.size() >= text.size() &&
                        AnsiEqualNoCase(std::string_view(t).substr(0, text.size()), text))
            return i;
    }
    return LB_ERR;
}

// The program's way to select in a single-selection list. An invalid index clears the selection
// but leaves the caret and the scroll position where they were.
void SetCur(HWND h, ListState& s, int i) {
    s.cur = Valid(s, i) ? i : -1;
    if (s.cur >= 0) {
        s.caret = s.cur;
        MakeVisible(h, s, s.cur);
    }
    Redraw(h, s);
}

// Called by UserSelect once the state is up to date, so a parent that answers with LB_GETCURSEL
// reads the new selection.
void NotifySel(HWND h) {
    if (StyleOf(h) & LBS_NOTIFY) Notify(h, LBN_SELCHANGE);
}

// Indexes without a bounds check in the multiple case, so i must be valid; Paint's loop and
// LB_GETSEL see to that first.
bool IsSelected(HWND h, const ListState& s, int i) {
    return MultiSel(h) ? s.items[static_cast<std::size_t>(i)].selected : s.cur == i;
}

// Draws each tab-separated segment of text at the next tab stop.
void TabbedText(HDC hdc, int x, int y, const std::string& text, const std::vector<int>& stops,
                int defaultStop) {
    // Tab stops are measured from x, while pos is an absolute position. With x = 2, stops 40 and
    // 80 and a first segment 50 wide, end is 50, stop 40 is passed and the next segment starts at
    // 82. k never steps back, since end grows along the line.
    std::size_t from = 0;
    int pos = x;
    std::size_t k = 0;
    while (true) {
        std::size_t tab = text.find('\t', from);
        std::string seg =
            text.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
        TextOut(hdc, pos, y, seg.c_str(), static_cast<int>(seg.size()));
        // Leaves after drawing, so the last segment, or a text without tabs, is still shown.
        if (tab == std::string::npos) break;
        SIZE sz{};
        GetTextExtentPoint(hdc, seg.c_str(), static_cast<int>(seg.size()), &sz);
        int end = pos + sz.cx - x;
        // Past the last listed stop, the default spacing takes over: with 56 and end = 60, next is
        // (60 / 56 + 1) * 56 = 112, the first multiple beyond the text.
        int next;
        while (k < stops.size() && stops[k] <= end) ++k;
        if (k < stops.size())
            next = stops[k];
        else
            next = defaultStop > 0 ? (end / defaultStop + 1) * defaultStop : end;
        pos = x + next;
        from = tab + 1;
    }
}

// Fills the background, then draws from item top down to the bottom edge, including a last row
// that is partly cut off.
void Paint(HWND h, HDC hdc, ListState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_LISTBOX);
    // Fills the whole client area here, because WM_ERASEBKGND reports the erasing as done without
    // drawing anything.
    FillRect(hdc, &rc, bg);
    SelectObject(hdc, FontOf(s.font));
    SetBkMode(hdc, TRANSPARENT);
    int charWidth = AverageCharWidth(h, s, nullptr);
    bool owner = OwnerDraw(h);
    // Remembers the colour in force after ControlColor. Selected rows change the DC's text colour,
    // so an unselected row has to set this one again.
    COLORREF text = GetTextColor(hdc);
    for (int i = s.top, y = 0; i < Count(s) && y < rc.bottom; ++i, y += s.itemHeight) {
        RECT ir{0, y, rc.right, y + s.itemHeight};
        const Item& item = s.items[static_cast<std::size_t>(i)];
        bool sel = IsSelected(h, s, i);
        bool focusItem = s.focus && i == s.caret;
        // The parent draws the row, selection and focus included, so the continue below skips the
        // drawing done for text rows.
        if (owner) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            dis.itemID = static_cast<UINT>(i);
            // Rows are redrawn in full, so the parent is asked for the entire item rather than for
            // a change of selection or focus alone.
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState =
                static_cast<UINT>((sel ? ODS_SELECTED : 0) | (focusItem ? ODS_FOCUS : 0));
            dis.hwndItem = h;
            dis.hDC = hdc;
            dis.rcItem = ir;
            dis.itemData = item.data;
            SendMessage(GetParent(h), WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), &dis);
            continue;
        }
        if (sel) {
            FillSolid(hdc, ir, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(hdc, text);
        }
        // The default stop of 32 dialog units is 32 / 4 = 8 average characters; with a width of 7
        // that is 56 pixels.
        if (StyleOf(h) & LBS_USETABSTOPS)
            TabbedText(hdc, 2, y, item.text, s.tabs, charWidth * 8);
        else
            TextOut(hdc, 2, y, item.text.c_str(), static_cast<int>(item.text.size()));
        // Drawn last so that neither the highlight nor the text covers it.
        if (focusItem) DrawFocusRect(hdc, &ir);
    }
}

// Maps a client y to an item: with top 3 and rows of 16, y = 35 gives 3 + 2 = 5. Returns -1 above
// the client area and below the last item.
int ItemAt(const ListState& s, int y) {
    if (s.itemHeight <= 0 || y < 0) return -1;
    int i = s.top + y / s.itemHeight;
    return Valid(s, i) ? i : -1;
}

// A click (or a key's move) on item i, with the keys held, as the selection mode takes it.
void UserSelect(HWND h, ListState& s, int i, bool shift, bool ctrl, bool toggle) {
    // A click on the empty part of the list arrives as -1 and ends here, with no change and no
    // notification.
    if (!Valid(s, i)) return;
    DWORD style = StyleOf(h);
    // Tested before LBS_EXTENDEDSEL, so this mode wins if both styles are set. Other items keep
    // their flags, and Shift and Ctrl make no difference.
    if (style & LBS_MULTIPLESEL) {
        if (toggle)
            s.items[static_cast<std::size_t>(i)].selected =
                !s.items[static_cast<std::size_t>(i)].selected;
        s.caret = i;
    } else if (style & LBS_EXTENDEDSEL) {
        // Shift selects from the anchor to i and leaves the anchor in place, so later Shift clicks
        // pivot on the same item. With anchor 2, a Shift click on 5 selects 2 to 5, and one on 0
        // then selects 0 to 2. Holding Ctrl as well keeps what was selected outside the range.
        if (shift) {
            if (!ctrl)
                for (auto& it : s.items) it.selected = false;
            int a = std::min(s.anchor, i), b = std::max(s.anchor, i);
            for (int k = a; k <= b; ++k) s.items[static_cast<std::size_t>(k)].selected = true;
        } else if (ctrl) {
            // Ctrl changes this one item and makes it the anchor for the next Shift selection.
            if (toggle)
                s.items[static_cast<std::size_t>(i)].selected =
                    !s.items[static_cast<std::size_t>(i)].selected;
            s.anchor = i;
        } else {
            for (auto& it : s.items) it.selected = false;
            s.items[static_cast<std::size_t>(i)].selected = true;
            s.anchor = i;
        }
        s.caret = i;
    } else {
        s.cur = i;
        s.caret = i;
    }
    // Scrolling and invalidating come before the notification, so the parent's handler runs with
    // the list's own update complete.
    MakeVisible(h, s, i);
    Redraw(h, s);
    NotifySel(h);
}

// Sets one height for all rows: the font's, or for an owner-drawn list whatever the parent answers
// to WM_MEASUREITEM. The request is made once, with item 0, for the variable style too.
void MeasureFixed(HWND h, ListState& s) {
    int fontHeight = 0;
    AverageCharWidth(h, s, &fontHeight);
    s.itemHeight = fontHeight;
    if (!OwnerDraw(h)) return;
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    mis.itemID = 0;
    RECT rc;
    GetClientRect(h, &rc);
    mis.itemWidth = static_cast<UINT>(rc.right);
    // Filled in beforehand, so a parent that ignores the message leaves the font height in force.
    mis.itemHeight = static_cast<UINT>(fontHeight);
    if (HWND parent = GetParent(h))
        SendMessage(parent, WM_MEASUREITEM, static_cast<WPARAM>(mis.CtlID), &mis);
    s.itemHeight = static_cast<int>(mis.itemHeight);
}

LRESULT ListProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            // The state has to exist before WM_CREATE, which comes after this message and measures
            // into it.
            Table().Create(h);
            return DefWindowProc(h, msg, wParam, lParam);
        case WM_NCDESTROY:
            Table().Erase(h);
            return DefWindowProc(h, msg, wParam, lParam);
    }
    ListState* s = Table().Get(h);
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, find no state and take the
    // default handling.
    if (!s) return DefWindowProc(h, msg, wParam, lParam);
    // Many LB_ messages carry an index in wParam. Reading it as signed 16 bits turns 0xFFFF into
    // -1; messages with another meaning for wParam do not use i.
    int i = static_cast<SHORT>(wParam);
    switch (msg) {
        case WM_CREATE:
            s->redraw = !(StyleOf(h) & LBS_NOREDRAW);
            MeasureFixed(h, *s);
            return 0;
        case WM_GETDLGCODE:
            // Asks a dialog box to pass arrow keys and characters to the list instead of using
            // them to move between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFONT:
            s->font = HandleFromWord<HFONT>(static_cast<WORD>(wParam));
            // An owner-drawn list keeps the height its parent gave, so a new font measures rows
            // again in the other lists alone.
            if (!OwnerDraw(h)) MeasureFixed(h, *s);
            if (lParam) Redraw(h, *s);
            return 0;
        case WM_GETFONT:
            return WordFromHandle(s->font);
        case WM_SETREDRAW:
            s->redraw = wParam != 0;
            // Shows in one repaint whatever changed while redrawing was off.
            if (s->redraw) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            Paint(h, hdc, *s);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_SETFOCUS:
            s->focus = true;
            Redraw(h, *s);
            if (StyleOf(h) & LBS_NOTIFY) Notify(h, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            if (s->tracking) {
                s->tracking = false;
                ReleaseCapture();
            }
            Redraw(h, *s);
            if (StyleOf(h) & LBS_NOTIFY) Notify(h, LBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            // Taking the focus first means a parent with LBS_NOTIFY gets LBN_SETFOCUS, if the
            // focus moves, before LBN_SELCHANGE.
            SetFocus(h);
            // The y coordinate is the high word, read as signed so that a point above the client
            // area stays negative and ItemAt rejects it.
            int at = ItemAt(*s, static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))));
            UserSelect(h, *s, at, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            int at = ItemAt(*s, static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))));
            // The first press of the pair came as WM_LBUTTONDOWN and made the selection, so what
            // remains is to report the double click, and not below the last item.
            if (at >= 0 && (StyleOf(h) & LBS_NOTIFY)) Notify(h, LBN_DBLCLK);
            return 0;
        }
        case WM_KEYDOWN: {
            int n = Count(*s);
            // With no items the clamp further down would have an upper bound of -1, below its
            // lower one.
            if (n == 0) return 0;
            int from = MultiSel(h) ? s->caret : (s->cur < 0 ? 0 : s->cur);
            int to = from;
            switch (wParam) {
                case VK_UP:
                    to = from - 1;
                    break;
                case VK_DOWN:
                    // Without a selection, Down picks the first item instead of stepping from 0 to
                    // 1.
                    to = s->cur < 0 && !MultiSel(h) ? 0 : from + 1;
                    break;
                case VK_HOME:
                    to = 0;
                    break;
                case VK_END:
                    to = n - 1;
                    break;
                case VK_PRIOR:
                    // Paging moves one row less than is visible, so a row of context remains: with
                    // 6 rows, Page Up from 10 goes to 5 and Page Down to 15.
                    to = from - VisibleCount(h, *s) + 1;
                    break;
                case VK_NEXT:
                    to = from + VisibleCount(h, *s) - 1;
                    break;
                case VK_SPACE:
                    // Passing ctrl as true toggles the caret item and leaves the others selected
                    // in an extended list too.
                    if (MultiSel(h)) UserSelect(h, *s, s->caret, false, true, true);
                    return 0;
                default:
                    return 0;
            }
            to = std::clamp(to, 0, n - 1);
            bool shift = GetKeyState(VK_SHIFT) < 0;
            // In this mode the keys move the caret and leave the selection alone, so no
            // notification is sent; the space bar does the toggling.
            if (StyleOf(h) & LBS_MULTIPLESEL) {
                s->caret = to;
                MakeVisible(h, *s, to);
                Redraw(h, *s);
            } else {
                UserSelect(h, *s, to, shift, false, false);
            }
            return 0;
        }
        case LB_ADDSTRING:
            return Insert(h, *s, -1, lParam, (StyleOf(h) & LBS_SORT) != 0);
        case LB_INSERTSTRING:
            // Passes false for sorted, so the given position is honoured even in a list with
            // LBS_SORT.
            return Insert(h, *s, i, lParam, false);
        case LB_DELETESTRING:
            if (!Valid(*s, i)) return LB_ERR;
            s->items.erase(s->items.begin() + i);
            // Deleting the selected item leaves no selection; deleting an earlier one shifts it,
            // so cur 5 becomes 4 when item 2 goes.
            if (s->cur == i)
                s->cur = -1;
            else if (s->cur > i)
                --s->cur;
            // Keeps top on an existing item when the tail of the list shrinks, and at 0 when the
            // list becomes empty.
            s->top = std::min(s->top, std::max(0, Count(*s) - 1));
            Redraw(h, *s);
            return Count(*s);
        case LB_RESETCONTENT:
            s->items.clear();
            s->cur = -1;
            s->top = s->caret = s->anchor = 0;
            Redraw(h, *s);
            return 0;
        case LB_GETCOUNT:
            return Count(*s);
        case LB_GETTEXT: {
            if (!Valid(*s, i)) return LB_ERR;
            const Item& it = s->items[static_cast<std::size_t>(i)];
            // Without strings the item data is copied out instead of text, and the result is its
            // size in bytes.
            if (!HasStrings(h)) {
                if (auto* out = LParamToPtr<DWORD>(lParam)) *out = it.data;
                return sizeof(DWORD);
            }
            char* out = LParamToPtr<char>(lParam);
            if (!out) return LB_ERR;
            // Copies the terminator too, so the caller's buffer needs one byte more than
            // LB_GETTEXTLEN reports.
            std::memcpy(out, it.text.c_str(), it.text.size() + 1);
            return static_cast<LRESULT>(it.text.size());
        }
        case LB_GETTEXTLEN:
            if (!Valid(*s, i)) return LB_ERR;
            return HasStrings(h)
                       ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(i)].text.size())
                       : static_cast<LRESULT>(sizeof(DWORD));
        case LB_GETITEMDATA:
            return Valid(*s, i) ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(i)].data)
                                : LB_ERR;
        case LB_SETITEMDATA:
            if (!Valid(*s, i)) return LB_ERR;
            s->items[static_cast<std::size_t>(i)].data = static_cast<DWORD>(lParam);
            return LB_OKAY;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT: {
            LPCSTR text = LParamToPtr<const char>(lParam);
            // Here lParam is the value to look for, not a text. The search begins at item 0 and
            // ignores the start index.
            if (!HasStrings(h)) {
                for (int k = 0; k < Count(*s); ++k)
                    if (s->items[static_cast<std::size_t>(k)].data == static_cast<DWORD>(lParam))
                        return k;
                return LB_ERR;
            }
            return Find(*s, i, text ? text : "", msg == LB_FINDSTRINGEXACT);
        }
        case LB_SELECTSTRING: {
            LPCSTR text = LParamToPtr<const char>(lParam);
            int at = Find(*s, i, text ? text : "", false);
            if (at == LB_ERR || MultiSel(h)) return LB_ERR;
            SetCur(h, *s, at);
            return at;
        }
        case LB_SETCURSEL:
            if (MultiSel(h)) return LB_ERR;
            SetCur(h, *s, i);
            // An index of -1 clears the selection and still returns LB_ERR, so that result does
            // not mean nothing happened.
            return Valid(*s, i) ? i : LB_ERR;
        case LB_GETCURSEL:
            // With multiple selection there is no single current item, so the caret stands in for
            // it; an empty list gives LB_ERR.
            if (MultiSel(h)) return s->caret < Count(*s) ? s->caret : LB_ERR;
            return s->cur;
        case LB_SETSEL: {
            if (!MultiSel(h)) return LB_ERR;
            // wParam is the on or off flag here and the index is the low word of lParam, where -1
            // stands for the whole list.
            int at = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
            if (at == -1) {
                for (auto& it : s->items) it.selected = wParam != 0;
            } else {
                if (!Valid(*s, at)) return LB_ERR;
                s->items[static_cast<std::size_t>(at)].selected = wParam != 0;
                // Moves the anchor as well, so a later Shift selection by the user extends from
                // this item.
                s->caret = s->anchor = at;
            }
            Redraw(h, *s);
            return LB_OKAY;
        }
        case LB_GETSEL:
            return Valid(*s, i) ? (IsSelected(h, *s, i) ? 1 : 0) : LB_ERR;
        case LB_GETSELCOUNT: {
            if (!MultiSel(h)) return LB_ERR;
            return std::count_if(s->items.begin(), s->items.end(),
                                 [](const Item& it) { return it.selected; });
        }
        case LB_GETSELITEMS: {
            if (!MultiSel(h)) return LB_ERR;
            int* out = LParamToPtr<int>(lParam);
            int n = 0;
            // wParam is the capacity of the caller's array, and the walk ends when it is full.
            // Indices come out in ascending order.
            for (int k = 0; k < Count(*s) && n < static_cast<int>(wParam); ++k)
                if (s->items[static_cast<std::size_t>(k)].selected) {
                    if (out) out[n] = k;
                    ++n;
                }
            return n;
        }
        case LB_SELITEMRANGE: {
            if (!MultiSel(h)) return LB_ERR;
            // The ends may come in either order, and the loop stops at the last item: 3 to 65535
            // means from item 3 to the end.
            int a = LOWORD(static_cast<DWORD>(lParam)), b = HIWORD(static_cast<DWORD>(lParam));
            if (a > b) std::swap(a, b);
            for (int k = a; k <= b && k < Count(*s); ++k)
                s->items[static_cast<std::size_t>(k)].selected = wParam != 0;
            Redraw(h, *s);
            return LB_OKAY;
        }
        case LB_GETTOPINDEX:
            return s->top;
        case LB_SETTOPINDEX:
            if (!Valid(*s, i)) return LB_ERR;
            s->top = i;
            Redraw(h, *s);
            return LB_OKAY;
        case LB_SETCARETINDEX:
            if (!Valid(*s, i)) return LB_ERR;
            s->caret = i;
            MakeVisible(h, *s, i);
            Redraw(h, *s);
            return LB_OKAY;
        case LB_GETCARETINDEX:
            return s->caret;
        case LB_GETITEMHEIGHT:
            return s->itemHeight;
        case LB_GETHORIZONTALEXTENT:
            return s->horizontalExtent;
        case LB_SETHORIZONTALEXTENT:
            s->horizontalExtent = static_cast<int>(wParam);
            return 0;
        case LB_SETITEMHEIGHT:
            // All rows share one height, so the item index in wParam plays no part.
            s->itemHeight = static_cast<int>(LOWORD(static_cast<DWORD>(lParam)));
            Redraw(h, *s);
            return LB_OKAY;
        case LB_GETITEMRECT: {
            auto* r = LParamToPtr<RECT>(lParam);
            // The rectangle is computed for items scrolled out of view as well: with top 3 and
            // rows of 16, item 1 spans y from -32 to -16.
            if (!Valid(*s, i) || !r) return LB_ERR;
            RECT rc;
            GetClientRect(h, &rc);
            *r = RECT{0, (i - s->top) * s->itemHeight, rc.right, (i - s->top + 1) * s->itemHeight};
            return LB_OKAY;
        }
        case LB_SETTABSTOPS: {
            // Stops in dialog units (a quarter of the average character width).
            int cw = AverageCharWidth(h, *s, nullptr);
            // With no array given, or a count of 0, the table stays empty and painting returns to
            // the default stops.
            s->tabs.clear();
            const int* stops = LParamToPtr<const int>(lParam);
            if (wParam == 1 && stops) {
                // A single value is a spacing, expanded into 64 stops: 20 units with a width of 8
                // gives 40, 80, 120 and so on. Multiplying before dividing keeps the fraction from
                // adding up: 5 units at width 7 gives 8, then 17.
                for (int k = 1; k <= 64; ++k) s->tabs.push_back(k * stops[0] * cw / 4);
            } else if (stops) {
                // Converts the stops one by one, 20 and 60 at width 8 becoming 40 and 120.
                // TabbedText walks them in order, so they need to ascend.
                for (WPARAM k = 0; k < wParam; ++k) s->tabs.push_back(stops[k] * cw / 4);
            }
            Redraw(h, *s);
            return TRUE;
        }
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterListBoxClass() {
    // Without CS_DBLCLKS the second click would arrive as another WM_LBUTTONDOWN and LBN_DBLCLK
    // would not be sent.
    RegisterLayerClass("LISTBOX", ListProc, CS_DBLCLKS);
}
