// The "QVLIBVLB40" control: its state (count, top, selection, row height, extent), the requests
// it sends its owner, painting, its scroll bars, mouse and keys. Item numbers are 32-bit; only
// the scroll bar's 16-bit positions are scaled (see ThumbFromTop and TopFromThumb).
#include "platform/libs/qvlib/qvlib_vlist.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/core/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/user/bitmap.h"
#include "platform/user/dialog_common.h"
#include "platform/user/listbox.h"
#include "platform/user/lparam_ptr.h"
#include "platform/user/scrollbar.h"

namespace {

// Runs a list control that stores no item text: it keeps a count, top row and selection per window
// and asks its parent for the rest with a request record. VListProc makes the state at
// WM_NCCREATE, looks it up for later messages and drops it at WM_NCDESTROY. A refill asks for the
// count and resets the position; painting then asks for the visible rows one by one, or has the
// parent draw them in the owner-draw styles. Vertical moves end in SetTop, which clamps the top
// row and lets UpdateBars bring the scroll bars into step.
constexpr LONG kThumbMax = 32767;

struct VState {
    LONG count = 0;
    LONG top = 0;
    LONG cur = -1;
    int itemHeight = 0;
    int extent = 0;  // horizontal extent in pixels
    int left = 0;    // horizontal scroll offset
    // measured means itemHeight is settled; a new font clears it unless the parent draws the rows.
    bool measured = false, focus = false;
    bool vbar = false, hbar = false;  // the styles asked for them (an empty range hides a bar)
    HFONT font = nullptr;
};

// An unordered_map keeps references to its elements valid as it grows, so a VState& survives the
// creation of other lists; erasing its own entry ends it.
std::unordered_map<WORD, VState>& States() {
    static std::unordered_map<WORD, VState> states;
    return states;
}

// Null before WM_NCCREATE and after WM_NCDESTROY.
VState* StateOf(HWND h) {
    auto it = States().find(WordFromHwnd(h));
    return it == States().end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
}
bool OwnerDraw(HWND h) {
    return (StyleOf(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

HFONT FontOf(const VState& s) {
    return s.font ? s.font : HandleFromWord<HFONT>(WordFromHandle(GetStockObject(SYSTEM_FONT)));
}

// The owner answers by changing rq in place through the pointer in the message. Without a parent
// rq keeps the values the caller preset, so those must read as "no answer".
LRESULT Ask(HWND h, UINT msg, VLBREQUEST& rq) {
    rq.nCtlID = static_cast<WORD>(GetDlgCtrlID(h));
    HWND owner = GetParent(h);
    return owner ? SendMessage(owner, msg, 0, LParamOf(&rq)) : 0;
}

VLBREQUEST ItemRequest(LONG item) {
    VLBREQUEST rq{};
    rq.nStatus = VLB_OK;
    rq.lFirst = rq.lSecond = item;
    return rq;
}

// The owner's answer for an item: true with the text (valid until the owner's next answer).
bool AskItem(HWND h, LONG item, VLBREQUEST& rq) {
    rq = ItemRequest(item);
    Ask(h, VLBR_GETITEM, rq);
    return rq.nStatus == VLB_OK && rq.lpszText;
}

void Measure(HWND h, VState& s) {
    if (s.measured) return;
    // Set before any message goes out, so a call that comes back in while the parent handles
    // WM_MEASUREITEM does not measure again.
    s.measured = true;
    HDC hdc = GetDC(h);
    SelectObject(hdc, FontOf(s));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    ReleaseDC(h, hdc);
    s.itemHeight = tm.tmHeight;
    if (!OwnerDraw(h)) {
        s.itemHeight = std::max(s.itemHeight, 16);  // room for the 16-pixel bitmaps
        return;
    }
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    RECT rc;
    GetClientRect(h, &rc);
    mis.itemWidth = static_cast<UINT>(rc.right);
    // The font height is the starting value, which stands if the parent leaves it alone.
    mis.itemHeight = static_cast<UINT>(tm.tmHeight);
    if (HWND parent = GetParent(h))
        SendMessage(parent, WM_MEASUREITEM, static_cast<WPARAM>(mis.CtlID), &mis);
    // At least 1, because row counts and mouse positions are divided by it.
    s.itemHeight = std::max(1, static_cast<int>(mis.itemHeight));
}

// Counts whole rows only: 100 pixels at 16 a row give 6. The answer is never below 1, even before
// the height is measured.
LONG Rows(HWND h, const VState& s) {
    RECT rc;
    GetClientRect(h, &rc);
    return s.itemHeight > 0 ? std::max<LONG>(1, (rc.bottom - rc.top) / s.itemHeight) : 1;
}

// The highest top row that still fills the window: 100 items and 6 rows give 94.
LONG MaxTop(HWND h, const VState& s) {
    return std::max<LONG>(0, s.count - Rows(h, s));
}

// Up to 32767 the position is the row itself; beyond that it is scaled. With maxTop 100000, row
// 50000 becomes 16383. The product is taken in 64 bits because 100000 * 32767 already overflows a
// LONG.
int ThumbFromTop(LONG top, LONG maxTop) {
    if (maxTop <= kThumbMax) return static_cast<int>(top);
    return static_cast<int>(static_cast<long long>(top) * kThumbMax / maxTop);
}

// Scaling back loses a little: with maxTop 100000, 16383 gives row 49998. The end stays exact, as
// 32767 gives maxTop, so the last page can be reached with the thumb.
LONG TopFromThumb(int thumb, LONG maxTop) {
    if (maxTop <= kThumbMax) return thumb;
    return static_cast<LONG>(static_cast<long long>(thumb) * maxTop / kThumbMax);
}

void UpdateBars(HWND h, VState& s) {
    if (s.vbar) {
        LONG maxTop = MaxTop(h, s);
        // The range is set without a redraw and the position after it with one, so the bar is
        // drawn once with both values.
        SetScrollRange(h, SB_VERT, 0, ThumbFromTop(maxTop, maxTop), FALSE);
        SetScrollPos(h, SB_VERT, ThumbFromTop(s.top, maxTop), TRUE);
    }
    if (s.hbar) {
        RECT rc;
        GetClientRect(h, &rc);
        int maxLeft = std::max(0, s.extent - rc.right);
        // The extent may have shrunk or the window widened since the last scroll, so the offset is
        // clamped again.
        s.left = std::clamp(s.left, 0, maxLeft);
        SetScrollRange(h, SB_HORZ, 0, maxLeft, FALSE);
        SetScrollPos(h, SB_HORZ, s.left, TRUE);
    }
}

void SetTop(HWND h, VState& s, LONG top) {
    top = std::clamp<LONG>(top, 0, MaxTop(h, s));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(h, nullptr, TRUE);
    }
    // Runs even when the top row stays, since the range also depends on the count and the window
    // height.
    UpdateBars(h, s);
}

// Scrolls no further than needed: with 6 rows from top 0, item 6 moves the top to 1. An item
// outside the list, such as -1, changes nothing.
void MakeVisible(HWND h, VState& s, LONG item) {
    if (item < 0 || item >= s.count) return;
    LONG rows = Rows(h, s);
    if (item < s.top)
        SetTop(h, s, item);
    else if (item >= s.top + rows)
        SetTop(h, s, item - rows + 1);
}

void Refill(HWND h, VState& s) {
    Measure(h, s);
    VLBREQUEST rq = ItemRequest(-1);
    // The status is preset to VLB_OK, so an owner that does not answer must find 0 here to give an
    // empty list.
    rq.lSecond = 0;
    Ask(h, VLBR_GETCOUNT, rq);
    s.count = rq.nStatus == VLB_OK ? std::max<LONG>(0, rq.lSecond) : 0;
    s.top = 0;
    s.cur = -1;
    InvalidateRect(h, nullptr, TRUE);
    UpdateBars(h, s);
}

// An item outside the list clears the selection. The parent is not told; UserSelect adds that for
// mouse and keys.
void Select(HWND h, VState& s, LONG item) {
    s.cur = item >= 0 && item < s.count ? item : -1;
    MakeVisible(h, s, s.cur);
    InvalidateRect(h, nullptr, TRUE);
}

void UserSelect(HWND h, VState& s, LONG item) {
    if (item < 0 || item >= s.count) return;
    Select(h, s, item);
    if (StyleOf(h) & LBS_NOTIFY) {
        HWND parent = GetParent(h);
        if (parent)
            SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(h)),
                        MAKELPARAM(WordFromHwnd(h), LBN_SELCHANGE));
    }
}

void DrawBitmap(HDC hdc, HINSTANCE inst, LONG id, int x, int y) {
    // The id must fit a 16-bit resource number; 0 or less means the row has no picture.
    if (id <= 0 || id > 0xFFFF) return;
    HBITMAP bmp = LoadBitmap(inst, MAKEINTRESOURCE(static_cast<WORD>(id)));
    if (!bmp) return;
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP old = SelectObject(mem, bmp);
    BitBlt(hdc, x, y, 16, 16, mem, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

void PaintRow(HWND h, HDC hdc, VState& s, LONG item, const RECT& row, bool selected, bool focused) {
    if (OwnerDraw(h)) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
        // Here goes the row's distance from the top, and the full 32-bit number travels in
        // itemData: with top 70000, item 70003 has itemID 3. An empty list sends 0xFFFF.
        dis.itemID = item < 0 ? 0xFFFF : static_cast<UINT>(item - s.top);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState =
            static_cast<UINT>((selected ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0));
        dis.hwndItem = h;
        dis.hDC = hdc;
        dis.rcItem = row;
        dis.itemData = static_cast<DWORD>(item);
        SendMessage(GetParent(h), WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), &dis);
        return;
    }
    HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(hdc, &row, brush);
    DeleteObject(brush);
    if (item >= 0) {
        VLBREQUEST rq;
        if (AskItem(h, item, rq)) {
            // In the answer lFirst carries the bitmap id, no longer the item number. The picture
            // takes pixels 2 to 17, and the text starts at 20.
            DrawBitmap(hdc, HandleFromWord<HINSTANCE>(GetWindowWord(h, GWW_HINSTANCE)), rq.lFirst,
                       row.left + 2, row.top);
            SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            TextOut(hdc, row.left + 20, row.top, rq.lpszText,
                    static_cast<int>(std::strlen(rq.lpszText)));
        }
    }
    if (focused) DrawFocusRect(hdc, &row);
}

void Paint(HWND h, HDC hdc, VState& s) {
    // The first paint may come before any refill, so the height is settled here too.
    Measure(h, s);
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bg = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(hdc, &rc, bg);
    DeleteObject(bg);
    SelectObject(hdc, FontOf(s));
    SetBkMode(hdc, TRANSPARENT);
    // Never narrower than the window, so the highlight reaches the right edge.
    int width = std::max<int>(rc.right, s.extent);
    if (s.count == 0) {
        RECT row{-s.left, 0, width - s.left, s.itemHeight};
        // An empty list still draws one row without an item, so that the focus shows.
        PaintRow(h, hdc, s, -1, row, false, s.focus);
        return;
    }
    // A row that is cut off at the bottom is painted too: 100 pixels at 16 a row draw 7 rows,
    // though Rows counts 6.
    for (LONG i = s.top, y = 0; i < s.count && y < rc.bottom; ++i, y += s.itemHeight) {
        RECT row{-s.left, static_cast<int>(y), width - s.left, static_cast<int>(y) + s.itemHeight};
        // A row's answers may end the list (an owner that fails re-reads its count).
        if (!IsWindow(h) || i >= s.count) break;
        PaintRow(h, hdc, s, i, row, i == s.cur, s.focus && i == s.cur);
    }
}

void Scroll(HWND h, VState& s, WORD code, int thumb) {
    LONG rows = Rows(h, s), maxTop = MaxTop(h, s);
    switch (code) {
        case SB_LINEUP:
            SetTop(h, s, s.top - 1);
            break;
        case SB_LINEDOWN:
            SetTop(h, s, s.top + 1);
            break;
        case SB_PAGEUP:
            // A page keeps one row of the old view in sight: 6 rows move by 5. With a single row
            // it still moves by 1.
            SetTop(h, s, s.top - std::max<LONG>(1, rows - 1));
            break;
        case SB_PAGEDOWN:
            SetTop(h, s, s.top + std::max<LONG>(1, rows - 1));
            break;
        case SB_TOP:
            SetTop(h, s, 0);
            break;
        case SB_BOTTOM:
            SetTop(h, s, maxTop);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            SetTop(h, s, TopFromThumb(thumb, maxTop));
            break;
    }
}

void HScroll(HWND h, VState& s, WORD code, int thumb) {
    RECT rc;
    GetClientRect(h, &rc);
    int left = s.left;
    switch (code) {
        case SB_LINELEFT:
            left -= 8;
            break;
        case SB_LINERIGHT:
            left += 8;
            break;
        case SB_PAGELEFT:
            left -= rc.right;
            break;
        case SB_PAGERIGHT:
            left += rc.right;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            left = thumb;
            break;
        default:
            // Other codes leave the offset alone and cause no repaint.
            return;
    }
    s.left = std::clamp(left, 0, std::max(0, s.extent - rc.right));
    InvalidateRect(h, nullptr, TRUE);
    UpdateBars(h, s);
}

void Key(HWND h, VState& s, WPARAM vk) {
    if (s.count == 0) return;
    LONG rows = Rows(h, s);
    // Without a selection the keys count from the top row.
    LONG from = s.cur < 0 ? s.top : s.cur, to = from;
    switch (vk) {
        case VK_UP:
            to = from - 1;
            break;
        case VK_DOWN:
            // The first Down selects the top row itself: at top 10 it picks 10, while Up would
            // pick 9.
            to = s.cur < 0 ? from : from + 1;
            break;
        case VK_PRIOR:
            to = from - std::max<LONG>(1, rows - 1);
            break;
        case VK_NEXT:
            to = from + std::max<LONG>(1, rows - 1);
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = s.count - 1;
            break;
        default:
            return;
    }
    // Clamping means that Up on row 0 selects row 0 again, and the parent is notified all the
    // same.
    UserSelect(h, s, std::clamp<LONG>(to, 0, s.count - 1));
}

// The caller may put the item in either field if the other holds a smaller value: -1 and 5 give 5.
LONG RequestedItem(const VLBREQUEST& rq) {
    return std::max(rq.lFirst, rq.lSecond);
}

LRESULT VListProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        // Assigning a new VState clears whatever an earlier window with the same handle word may
        // have left.
        VState& fresh = States()[WordFromHwnd(h)] = VState{};
        fresh.vbar = (StyleOf(h) & WS_VSCROLL) != 0;
        fresh.hbar = (StyleOf(h) & WS_HSCROLL) != 0;
    }
    // Erased before the lookup below, so this message finds no state and goes to DefWindowProc.
    if (msg == WM_NCDESTROY) States().erase(WordFromHwnd(h));
    VState* s = StateOf(h);
    if (!s) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
        case WM_CREATE:
            UpdateBars(h, *s);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFONT:
            s->font = HandleFromWord<HFONT>(static_cast<WORD>(wParam));
            // An owner-drawn list keeps the height its parent first gave, so the parent is not
            // asked again.
            if (!OwnerDraw(h)) s->measured = false;
            if (lParam) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return WordFromHandle(s->font);
        case WM_ERASEBKGND:
            // Claims the erase as done, because Paint fills the whole background itself.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            Paint(h, hdc, *s);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_SIZE:
            // A taller window lowers the highest allowed top, so the current one is clamped again.
            SetTop(h, *s, s->top);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            s->focus = msg == WM_SETFOCUS;
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (msg == WM_LBUTTONDOWN) SetFocus(h);
            // SetFocus sends messages whose handlers may destroy this window, so the state is
            // looked up afresh.
            s = StateOf(h);
            if (!s || s->itemHeight <= 0) return 0;
            int y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
            // With top 10 and 16-pixel rows, y 40 hits item 12.
            LONG item = y < 0 ? -1 : s->top + y / s->itemHeight;
            if (item < 0 || item >= s->count) return 0;
            if (msg == WM_LBUTTONDOWN) {
                UserSelect(h, *s, item);
            } else if (StyleOf(h) & LBS_NOTIFY) {
                // The first press of the pair has already moved the selection, so only the
                // notification is sent.
                SendMessage(GetParent(h), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(h)),
                            MAKELPARAM(WordFromHwnd(h), LBN_DBLCLK));
            }
            return 0;
        }
        case WM_KEYDOWN:
            Key(h, *s, wParam);
            return 0;
        case WM_VSCROLL:
            Scroll(h, *s, static_cast<WORD>(wParam),
                   static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))));
            return 0;
        case WM_HSCROLL:
            HScroll(h, *s, static_cast<WORD>(wParam),
                    static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))));
            return 0;
        case WM_MOUSEWHEEL: {
            // The division drops the remainder, so a turn of less than 120 moves nothing.
            int notches = static_cast<SHORT>(wParam) / 120;
            SetTop(h, *s, s->top - 3 * notches);
            return 0;
        }
        case VLB_RESETCONTENT:
        case VLB_INITIALIZE:
            Refill(h, *s);
            return 0;
        case VLB_SETCURSEL:
            Select(h, *s, static_cast<LONG>(lParam));
            return s->cur >= 0 ? s->cur : LB_ERR;
        case VLB_GETCURSEL:
            return s->cur;
        case VLB_CLEARSELECTION:
            Select(h, *s, -1);
            return 0;
        case VLB_GETCOUNT:
            return s->count;
        case VLB_GETTOPINDEX:
            return s->top;
        case VLB_SETTOPINDEX:
            SetTop(h, *s, static_cast<LONG>(lParam));
            return s->top;
        case VLB_GETHORIZONTALEXTENT:
            return s->extent;
        case VLB_SETHORIZONTALEXTENT:
            s->extent = static_cast<int>(wParam);
            UpdateBars(h, *s);
            return 0;
        case VLB_GETTEXT: {
            auto* caller = LParamToPtr<VLBREQUEST>(lParam);
            if (!caller || !caller->lpszText) return LB_ERR;
            LONG item = RequestedItem(*caller);
            VLBREQUEST rq;
            // An item out of range is refused here without asking the owner.
            if (item < 0 || item >= s->count || !AskItem(h, item, rq)) {
                caller->lpszText[0] = '\0';
                caller->nStatus = VLB_NOITEM;
                return LB_ERR;
            }
            // Copied because the owner's text lasts only until its next answer; the caller's
            // buffer must have room for VLB_TEXTSIZE bytes.
            lstrcpyn(caller->lpszText, rq.lpszText, VLB_TEXTSIZE);
            caller->lFirst = rq.lFirst;
            caller->nStatus = VLB_OK;
            return static_cast<LRESULT>(std::strlen(caller->lpszText));
        }
        case VLB_FINDSTRING: {
            auto* caller = LParamToPtr<VLBREQUEST>(lParam);
            if (!caller || !caller->lpszFindString) return LB_ERR;
            // The owner gets a fresh record, so the caller's stays unchanged. The preset -1 makes
            // an unanswered search end in LB_ERR.
            VLBREQUEST rq = ItemRequest(-1);
            rq.lpszFindString = caller->lpszFindString;
            Ask(h, VLBR_FINDSTRING, rq);
            if (rq.nStatus != VLB_OK || rq.lSecond < 0 || rq.lSecond >= s->count) return LB_ERR;
            return rq.lSecond;
        }
        case VLBR_FINDSTRING:
        case VLBR_SELECTSTRING:
        case VLBR_HOOK5:
        case VLBR_GETITEM:
        case VLBR_GETCOUNT:
        case VLBR_HOOK6:
            return 0;  // a request handed back to an unsubclassed control: no answer
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void QvlibRegisterVirtualList() {
    WNDCLASS wc{};
    // A repeated call finds the class already registered and does nothing.
    if (GetClassInfo(nullptr, VLB_CLASSNAME, &wc)) return;
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK; CS_GLOBALCLASS lets other
    // modules create the control.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = VListProc;
    wc.lpszClassName = VLB_CLASSNAME;
    RegisterClass(&wc);
}
