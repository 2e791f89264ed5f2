// Geometry: rectangles, system metrics of the screen, client and screen coordinates, the Z order
// with its topmost band, SetWindowPos with WM_WINDOWPOSCHANGING/CHANGED and the WM_SIZE and
// WM_MOVE they bring, ShowWindow, and finding the window under a point.
#include <algorithm>

#include "platform/user/menu.h"
#include "platform/user/window_internal.h"

using namespace user_internal;

// --- Rectangles ----------------------------------------------------------------------------------

void SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (r) *r = {left, top, right, bottom};
}
void SetRectEmpty(RECT* r) {
    SetRect(r, 0, 0, 0, 0);
}
void CopyRect(RECT* dest, const RECT* src) {
    if (dest && src) *dest = *src;
}
void OffsetRect(RECT* r, int dx, int dy) {
    if (r) *r = {r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
}
// The rectangle grows by dx on the left and again on the right, so its width changes by 2 * dx;
// negative values shrink it and may leave it inverted, which IsRectEmpty counts as empty.
void InflateRect(RECT* r, int dx, int dy) {
    if (r) *r = {r->left - dx, r->top - dy, r->right + dx, r->bottom + dy};
}
// Null, zero-sized and inverted rectangles all count as empty; the functions below rely on this to
// recognize a missing overlap.
BOOL IsRectEmpty(const RECT* r) {
    return !r || r->right <= r->left || r->bottom <= r->top;
}
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
    // Built in a local, so dest may be the same rectangle as a or b. Rectangles that only touch do
    // not overlap: {0,0,10,10} and {10,0,20,10} give left 10 and right 10, which is empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) r = {0, 0, 0, 0};
    *dest = r;
    return !IsRectEmpty(&r);
}
// An empty rectangle contributes nothing, not even its position; otherwise an empty one at the
// origin would stretch the union there.
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
    if (IsRectEmpty(a))
        *dest = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
    else if (IsRectEmpty(b))
        *dest = *a;
    else
        *dest = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(dest);
}
// The right and bottom edges are exclusive, so of two rectangles sharing an edge only one claims a
// point on it.
BOOL PtInRect(const RECT* r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// --- Metrics of a 640x480 VGA screen -------------------------------------------------------------

namespace {

const int kVgaMetrics[SM_CMETRICS] = {
    640, 480,        // screen
    17,  17,         // vertical scroll-bar width, horizontal scroll-bar height
    20,              // caption
    1,   1,          // border
    4,   4,          // dialog frame
    17,  17,         // thumbs
    32,  32,         // icon
    32,  32,         // cursor
    18,              // menu bar
    640, 460,        // client area of a maximized window
    0,   1,          // kanji window, mouse present
    17,  17,         // vertical scroll-bar arrow height, horizontal arrow width
    0,   0,          // debug, swapped buttons
    0,   0,   0, 0,  // reserved
    100, 27,         // minimum window
    18,  18,         // caption buttons
    4,   4,          // sizing frame
    100, 27,         // minimum tracking size
    4,   4,          // double-click rectangle
    64,  64,         // icon spacing
    0,   0,   0,     // menu alignment, pen windows, DBCS
};

// The metrics in force. kVgaMetrics stays constant so that SetSystemMetric can go back to it.
int g_metrics[SM_CMETRICS];
bool g_metricsInit = false;

// Both accessors call this before touching g_metrics. If a write came first, the copy made by a
// later read would overwrite it.
void InitMetrics() {
    if (!g_metricsInit) {
        std::copy(std::begin(kVgaMetrics), std::end(kVgaMetrics), g_metrics);
        g_metricsInit = true;
    }
}

}  // namespace

int GetSystemMetrics(int index) {
    InitMetrics();
    return index >= 0 && index < SM_CMETRICS ? g_metrics[index] : 0;
}

// Index -1 restores the whole table. Any other index outside the range changes no metric.
void SetSystemMetric(int index, int value) {
    InitMetrics();
    if (index == -1) {
        std::copy(std::begin(kVgaMetrics), std::end(kVgaMetrics), g_metrics);
    } else if (index >= 0 && index < SM_CMETRICS) {
        g_metrics[index] = value;
    }
    if (Wnd* d = Find(S().desktop)) {
        // The desktop's rectangle is derived from the screen metrics, so it is set again after
        // every call; ResizeSurface leaves the surface alone when the size is the same.
        d->window = d->client = {0, 0, g_metrics[SM_CXSCREEN], g_metrics[SM_CYSCREEN]};
        ResizeSurface(d);
    }
}

// --- Frames --------------------------------------------------------------------------------------

namespace {

// WS_DLGFRAME makes a dialog frame only on its own: together with WS_BORDER it forms WS_CAPTION, a
// title bar on a thin border. WS_EX_DLGMODALFRAME counts whatever the style bits say.
bool HasDialogFrame(DWORD style, DWORD exStyle) {
    return (exStyle & WS_EX_DLGMODALFRAME) ||
           ((style & WS_DLGFRAME) && !(style & WS_BORDER) && !(style & WS_THICKFRAME));
}

// The non-client widths of a style: how far the client edge lies inside the window edge.
void FrameInsets(DWORD style, DWORD exStyle, bool menu, RECT& in) {
    in = {0, 0, 0, 0};
    // The first match wins and the widths do not add up, so a sizing frame takes precedence over a
    // dialog frame, and that over a thin border.
    if (style & WS_THICKFRAME) {
        in = {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME),
              GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
    } else if (HasDialogFrame(style, exStyle)) {
        in = {GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME),
              GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)};
    } else if (style & WS_BORDER) {
        in = {GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER),
              GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)};
    }
    // WS_CAPTION is two bits, so both must be present. The caption height includes one border line
    // that the frame already supplies: with the VGA metrics a sizing frame and caption take 4 + 20
    // - 1 = 23 at the top.
    if ((style & WS_CAPTION) == WS_CAPTION)
        in.top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    if (menu) in.top += GetSystemMetrics(SM_CYMENU);
}

}  // namespace

// Goes from a wanted client rectangle outward to the window rectangle. With the VGA metrics,
// {0,0,100,100} and plain WS_CAPTION become {-1,-20,101,101}. The menu counts as a single line,
// and scroll bars are not included.
void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return;
    RECT in;
    FrameInsets(style, exStyle, menu != 0, in);
    *rect = {rect->left - in.left, rect->top - in.top, rect->right + in.right,
             rect->bottom + in.bottom};
}

void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    AdjustWindowRectEx(rect, style, menu, 0);
}

namespace user_internal {

// DefWindowProc's WM_NCCALCSIZE: the client rectangle inside a window rectangle.
RECT DefaultClientRect(const Wnd* w, const RECT& window) {
    RECT in;
    // The menu is passed as false because FrameInsets would add one fixed line; the real bar
    // height is measured below, once the width is known.
    FrameInsets(w->style, w->exStyle, false, in);
    RECT c{window.left + in.left, window.top + in.top, window.right - in.right,
           window.bottom - in.bottom};
    // The menu bar lies between the caption and the client area; it is laid out at the width
    // the window is getting, so a bar that wraps takes a line more.
    if (!(w->style & WS_CHILD)) {
        if (HMENU menu = GetMenu(H(w))) c.top += MenuBarHeight(menu, std::max(0, c.right - c.left));
    }
    // A scroll bar's outer line falls on the border, so it takes one line less from the client
    // area: 17 - 1 = 16 with the VGA metrics.
    if (w->style & WS_VSCROLL)
        c.right -= GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
    if (w->style & WS_HSCROLL)
        c.bottom -= GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
    // In a window smaller than its own frame the edges would cross; the client area collapses to
    // zero size instead of going negative.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// The surface covers the whole window, frame included, and follows w->window, so callers assign
// the new rectangle before calling this.
void ResizeSurface(Wnd* w) {
    int cx = std::max(0, w->window.right - w->window.left);
    int cy = std::max(0, w->window.bottom - w->window.top);
    if (w->surface.width != cx || w->surface.height != cy) w->surface.Resize(cx, cy);
}

// --- Z order -------------------------------------------------------------------------------------

void RemoveFromZOrder(Wnd* w) {
    // Only the parent's list changes; w->parent keeps its value. If no parent is found there is
    // nothing to do.
    if (Wnd* p = Find(w->parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w->handle), c.end());
    }
}

// Places w among parent's children: at the top or bottom of its band (topmost windows stay above
// the others), or after a given sibling.
void InsertInZOrder(Wnd* parent, Wnd* w, WORD after) {
    if (!parent) return;
    auto& c = parent->children;
    // Taking the handle out first keeps it from being listed twice and lets the band limits below
    // be measured without it.
    c.erase(std::remove(c.begin(), c.end(), w->handle), c.end());
    // The band comes from the window's current style bit, so a caller that moves a window between
    // bands must change WS_EX_TOPMOST before calling.
    bool topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    auto bandStart = c.begin();
    // Children are listed front to back. With topmost A and B followed by plain C and D, a plain
    // window's band runs from index 2 to 4 and a topmost window's from 0 to 2.
    if (!topmost) {
        while (bandStart != c.end() && Find(*bandStart) &&
               (Find(*bandStart)->exStyle & WS_EX_TOPMOST))
            ++bandStart;
    }
    auto bandEnd = bandStart;
    while (bandEnd != c.end() && Find(*bandEnd) &&
           ((Find(*bandEnd)->exStyle & WS_EX_TOPMOST) != 0) == topmost)
        ++bandEnd;
    // All three values mean the front of the band the window is already in; none of them changes
    // the band here.
    if (after == WordFromHwnd(HWND_TOP) || after == WordFromHwnd(HWND_TOPMOST) ||
        after == WordFromHwnd(HWND_NOTOPMOST)) {
        c.insert(bandStart, w->handle);
    } else if (after == WordFromHwnd(HWND_BOTTOM)) {
        c.insert(bandEnd, w->handle);
    } else {
        auto it = std::find(c.begin(), c.end(), after);
        // A handle that is not among the siblings is treated like HWND_TOP.
        if (it == c.end()) {
            c.insert(bandStart, w->handle);
        } else {
            // Not above the band's start nor below its end.
            auto pos = it + 1;
            // In the example of A, B, C, D, a plain window asked to follow A would land at index 1
            // and is moved down to 2; a topmost one asked to follow D would land at 4 and is moved
            // up to 2.
            if (pos < bandStart) pos = bandStart;
            if (pos > bandEnd) pos = bandEnd;
            c.insert(pos, w->handle);
        }
    }
}

}  // namespace user_internal

// --- Coordinates ---------------------------------------------------------------------------------

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Wnd* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    // Window rectangles are stored in the client coordinates of the parent. For a child of the
    // desktop these are already screen coordinates, so the offset stays zero.
    POINT o{0, 0};
    if (Wnd* p = Find(w->parent); p && p->handle != S().desktop) o = ClientOrigin(p);
    *rect = w->window;
    OffsetRect(rect, o.x, o.y);
    return TRUE;
}

// The stored client rectangle shares its coordinates with the window rectangle; the result is
// moved to start at 0,0, so right and bottom are the client width and height.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Wnd* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    Wnd* w = Find(hwnd);
    if (!w || !pt) return;
    POINT o = ClientOrigin(w);
    pt->x += o.x;
    pt->y += o.y;
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    Wnd* w = Find(hwnd);
    if (!w || !pt) return;
    POINT o = ClientOrigin(w);
    pt->x -= o.x;
    pt->y -= o.y;
}

void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    // The desktop, or a handle that is not found, stands for screen coordinates with origin 0,0.
    // With origins (100,50) and (30,20), the point (5,5) becomes (75,35).
    if (Wnd* f = Find(from); f && f->handle != S().desktop) a = ClientOrigin(f);
    if (Wnd* t = Find(to); t && t->handle != S().desktop) b = ClientOrigin(t);
    for (UINT i = 0; i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
}

// --- SetWindowPos --------------------------------------------------------------------------------

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // The request is reduced to what really differs, offered to the window for editing, turned
    // into rectangles, applied, and then reported.
    Wnd* w = Find(hwnd);
    if (!w || w->handle == S().desktop) return FALSE;
    // Messages sent below can destroy the window. The handle is kept so that w can be looked up
    // again after each of them, before it is used.
    WORD h = w->handle;
    bool child = (w->style & WS_CHILD) != 0;
    if (child) flags |= SWP_NOACTIVATE;
    // With SWP_NOSIZE or SWP_NOMOVE the matching arguments mean nothing, so the current values
    // replace them and the WINDOWPOS shows the window real numbers.
    if (flags & SWP_NOSIZE) {
        cx = w->window.right - w->window.left;
        cy = w->window.bottom - w->window.top;
    }
    if (flags & SWP_NOMOVE) {
        x = w->window.left;
        y = w->window.top;
    }
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    // A size or position equal to the present one is marked as no change, so a call that alters
    // nothing causes no repaint or WM_WINDOWPOSCHANGED on that account.
    if (cx == w->window.right - w->window.left && cy == w->window.bottom - w->window.top)
        flags |= SWP_NOSIZE;
    if (x == w->window.left && y == w->window.top) flags |= SWP_NOMOVE;
    // Showing a visible window or hiding a hidden one is dropped for the same reason.
    if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) flags &= ~SWP_HIDEWINDOW;

    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // The handler may rewrite any part of wp, so from here on the values are taken from wp and no
    // longer from the arguments.
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, &wp);
    if (!(w = Find(h))) return FALSE;
    flags = wp.flags;
    // Compared again because the handler may have put the old size or position back, or cleared a
    // flag.
    if (!(flags & SWP_NOSIZE) && wp.cx == w->window.right - w->window.left &&
        wp.cy == w->window.bottom - w->window.top)
        flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOMOVE) && wp.x == w->window.left && wp.y == w->window.top)
        flags |= SWP_NOMOVE;

    RECT oldWindow = w->window;
    RECT oldClient = w->client;
    RECT newWindow = (flags & (SWP_NOSIZE | SWP_NOMOVE)) == (SWP_NOSIZE | SWP_NOMOVE)
                         ? oldWindow
                         : RECT{(flags & SWP_NOMOVE) ? oldWindow.left : wp.x,
                                (flags & SWP_NOMOVE) ? oldWindow.top : wp.y, 0, 0};
    // Position and size are settled separately. A window at {10,10,110,60} moved to (30,40) with
    // SWP_NOSIZE keeps its 100 by 50 and becomes {30,40,130,90}.
    if (!((flags & (SWP_NOSIZE | SWP_NOMOVE)) == (SWP_NOSIZE | SWP_NOMOVE))) {
        int ncx = (flags & SWP_NOSIZE) ? oldWindow.right - oldWindow.left : std::max(wp.cx, 0);
        int ncy = (flags & SWP_NOSIZE) ? oldWindow.bottom - oldWindow.top : std::max(wp.cy, 0);
        newWindow.right = newWindow.left + ncx;
        newWindow.bottom = newWindow.top + ncy;
    }
    RECT newClient = oldClient;
    // SWP_FRAMECHANGED counts as geometry because the client area can change while the window
    // rectangle stays, as when a scroll bar appears.
    bool geometry = !(flags & SWP_NOSIZE) || !(flags & SWP_NOMOVE) || (flags & SWP_FRAMECHANGED);
    if (geometry) {
        NCCALCSIZE_PARAMS params{};
        // The first rectangle goes in as the new window rectangle and comes back as the new client
        // rectangle. While the message runs, w still holds the old geometry.
        params.rgrc[0] = newWindow;
        params.rgrc[1] = oldWindow;
        params.rgrc[2] = oldClient;
        params.lppos = &wp;
        SendMessage(hwnd, WM_NCCALCSIZE, TRUE, &params);
        if (!(w = Find(h))) return FALSE;
        newClient = params.rgrc[0];
    }

    // Apply.
    bool zChanged = false;
    if (!(flags & SWP_NOZORDER)) {
        WORD after = WordFromHwnd(wp.hwndInsertAfter);
        // The bit has to change before InsertInZOrder, which chooses the band by it. Child windows
        // never enter or leave the topmost band this way.
        if (!child && after == WordFromHwnd(HWND_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
        if (!child && after == WordFromHwnd(HWND_NOTOPMOST)) w->exStyle &= ~WS_EX_TOPMOST;
        Wnd* p = Find(w->parent);
        // A copy of the order, compared afterwards to learn whether anything really moved.
        std::vector<WORD> before = p ? p->children : std::vector<WORD>{};
        // A window cannot be placed after itself, so such a request leaves the order alone.
        if (p && after != w->handle) InsertInZOrder(p, w, after);
        // Owned windows stay above their owner.
        if (p && !child && !(flags & SWP_NOOWNERZORDER)) {
            for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
                Wnd* o = Find(*it);
                if (o && o->owner == w->handle) {
                    if (w->exStyle & WS_EX_TOPMOST) o->exStyle |= WS_EX_TOPMOST;
                    InsertInZOrder(p, o, WordFromHwnd(HWND_TOP));
                    auto& c = p->children;
                    c.erase(std::remove(c.begin(), c.end(), o->handle), c.end());
                    auto at = std::find(c.begin(), c.end(), w->handle);
                    c.insert(at, o->handle);
                }
            }
        }
        zChanged = p && p->children != before;
    }
    // From here the flag tells what happened and not what was asked, both for the test of changed
    // and for WM_WINDOWPOSCHANGED.
    if (!zChanged) flags |= SWP_NOZORDER;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // A child that moves or shrinks uncovers part of its parent, so the area it occupied before is
    // repainted.
    if (geometry && wasVisible && child) InvalidateParentArea(w, oldWindow);
    w->window = newWindow;
    w->client = newClient;
    ResizeSurface(w);
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) {
        w->style &= ~WS_VISIBLE;
        InvalidateParentArea(w, w->window);
    }
    if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) TopLevelChanged(w);
    if (!(flags & SWP_NOREDRAW) && (w->style & WS_VISIBLE) &&
        ((flags & SWP_SHOWWINDOW) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED) ||
         ((flags & SWP_NOMOVE) == 0) || zChanged)) {
        InvalidateNonClient(w);
        InvalidateWnd(w, nullptr, true, true);
    }
    // Tested after the visibility bits were applied, so a window being shown by this call can be
    // activated, while a hidden one cannot.
    if (!(flags & SWP_NOACTIVATE) && !child && (w->style & WS_VISIBLE)) {
        ActivateWindow(w, true);
        // The new position is already in force, so losing the window from here on still counts as
        // success; the earlier lookups return FALSE.
        if (!(w = Find(h))) return TRUE;
    }

    bool changed = !(flags & SWP_NOSIZE) || !(flags & SWP_NOMOVE) || !(flags & SWP_NOZORDER) ||
                   (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED));
    if (changed) {
        NoteDisplayChange();
        // The structure is filled in again with the final flags and rectangle, since the window
        // had access to it during WM_NCCALCSIZE as well. The flags let the receiver tell a move
        // from a resize.
        wp.flags = flags;
        wp.x = newWindow.left;
        wp.y = newWindow.top;
        wp.cx = newWindow.right - newWindow.left;
        wp.cy = newWindow.bottom - newWindow.top;
        SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, &wp);
        if (!(w = Find(h))) return TRUE;
    }
    // A hidden window gives up activation, then the focus.
    if (flags & SWP_HIDEWINDOW) {
        // Activating another window can destroy this one, hence the new lookup before the focus is
        // dealt with.
        if (S().active == h) ActivateOtherWindow(w);
        if ((w = Find(h))) FocusLeaving(w);
    }
    return TRUE;
}

// Neither the stacking order nor the activation changes; the null insertAfter is ignored because
// of SWP_NOZORDER.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is not passed, so a visible top-level window is activated too; a child is only
// restacked among its siblings.
BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// --- ShowWindow ----------------------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
    Wnd* w = Find(hwnd);
    // A handle unknown here is passed on to Remote() when there is one, and its answer is
    // returned.
    if (!w && hwnd && Remote())
        return Remote()->WindowCall(WordFromHwnd(hwnd), RemoteWindowCall::Show, cmd) != 0;
    if (!w || w->handle == S().desktop) return FALSE;
    WORD h = w->handle;
    // This is the return value: whether the window was visible before the call, not whether the
    // call succeeded.
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool show = cmd != SW_HIDE;
    UINT flags = SWP_NOSIZE | SWP_NOMOVE;
    bool activate = false;
    switch (cmd) {
        case SW_HIDE:
            flags |= SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOACTIVATE;
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
        case SW_SHOWMINNOACTIVE:
            flags |= SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE;
            break;
        case SW_MINIMIZE:
            flags |= SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        // The remaining commands also raise a top-level window to the front of its band and
        // activate it, as neither SWP_NOZORDER nor SWP_NOACTIVATE is set.
        default:
            flags |= SWP_SHOWWINDOW;
            activate = true;
            break;
    }
    if (w->style & WS_CHILD) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    (void)activate;

    // Minimize, maximize and restore change the rectangle.
    RECT target = w->window;
    bool minimize = cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE;
    bool maximize = cmd == SW_SHOWMAXIMIZED;
    bool restore =
        (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (w->style & (WS_MINIMIZE | WS_MAXIMIZE));
    if (minimize && !(w->style & WS_MINIMIZE)) {
        // The restore rectangle is saved only from the normal state. A window that goes from
        // maximized to minimized keeps the older one, so restoring does not bring back the
        // maximized size.
        if (!(w->style & WS_MAXIMIZE)) w->normal = w->window;
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        int icx = GetSystemMetrics(SM_CXICON), icy = GetSystemMetrics(SM_CYICON);
        RECT parentClient{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (Wnd* p = Find(w->parent); p && (w->style & WS_CHILD))
            GetClientRect(H(p), &parentClient);
        // The icon sits in the bottom left corner of the screen or, for a child, of the parent's
        // client area. With a height of 480 and a 32 by 32 icon this is {0,448,32,480}.
        target = {0, parentClient.bottom - icy, icx, parentClient.bottom};
        // Without clearing these flags SetWindowPos would ignore target.
        flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
    } else if (maximize && !(w->style & WS_MAXIMIZE)) {
        if (!(w->style & WS_MINIMIZE)) w->normal = w->window;
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        MINMAXINFO mmi{};
        int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
        // The defaults push the sizing frame just off the screen: with the VGA metrics 648 by 488
        // at (-4,-4), which leaves the area inside the frame at exactly 640 by 480.
        mmi.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN) + 2 * fx,
                         GetSystemMetrics(SM_CYSCREEN) + 2 * fy};
        mmi.ptMaxPosition = {-fx, -fy};
        mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        // The window may replace these defaults; only the maximized size and position are read
        // back.
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, &mmi);
        if (!(w = Find(h))) return wasVisible;
        target = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                  mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
        flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
    } else if (restore) {
        // Both bits are cleared, so a window that was maximized before it was minimized returns to
        // its normal rectangle, not to the maximized one.
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        target = w->normal;
        flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
    }

    // Sent only when visibility is about to change, and before SetWindowPos, so the handler still
    // sees the old WS_VISIBLE bit.
    if (show != wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!(w = Find(h))) return wasVisible;
    }
    SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left,
                 target.bottom - target.top, flags);
    if (!(w = Find(h))) return wasVisible;
    if (show && w->needSizeMove) {
        // Cleared before the messages go out, so a ShowWindow call made inside their handlers does
        // not send them a second time.
        w->needSizeMove = false;
        WPARAM type = (w->style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                      : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                 : SIZE_RESTORED;
        // WM_SIZE carries the client width and height, and WM_MOVE the client area's corner, not
        // the window's.
        SendMessage(hwnd, WM_SIZE, type,
                    MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                               static_cast<WORD>(w->client.bottom - w->client.top)));
        if (!(w = Find(h))) return wasVisible;
        SendMessage(
            hwnd, WM_MOVE, 0,
            MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    Wnd* w = Find(hwnd);
    DesktopWindowInfo info;
    // For a handle not found here the remote lookup decides; if that fails too, the answer is
    // FALSE.
    if (!w && hwnd && Remote() && Remote()->Lookup(WordFromHwnd(hwnd), &info)) return info.visible;
    return w && Visible(w);
}
BOOL IsIconic(HWND hwnd) {
    Wnd* w = Find(hwnd);
    return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND hwnd) {
    Wnd* w = Find(hwnd);
    if (!w && hwnd && Remote())
        return Remote()->WindowCall(WordFromHwnd(hwnd), RemoteWindowCall::IsZoomed, 0) != 0;
    return w && (w->style & WS_MAXIMIZE);
}

// --- Windows at a point --------------------------------------------------------------------------

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Wnd* p = Find(parent);
    if (!p) return nullptr;
    RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    // The point is in the parent's client coordinates, like the children's rectangles. Outside the
    // client area there is no result, except that the desktop skips this test.
    if (p->handle != S().desktop && !PtInRect(&client, pt)) return nullptr;
    // The list runs front to back, so the first hit is the uppermost child. Hidden children are
    // passed over, disabled ones are not, and grandchildren are not searched.
    for (WORD h : p->children) {
        Wnd* c = Find(h);
        if (c && (c->style & WS_VISIBLE) && PtInRect(&c->window, pt)) return H(c);
    }
    // Inside the client area but over no child, the parent itself is the answer.
    return parent;
}

HWND WindowFromPoint(POINT pt) {
    Wnd* d = Desktop();
    Wnd* found = nullptr;
    // The desktop's children are in screen coordinates, so pt is compared directly. A point over
    // none of them gives null, not the desktop.
    for (WORD h : d->children) {
        Wnd* c = Find(h);
        if (c && (c->style & WS_VISIBLE) && PtInRect(&c->window, pt)) {
            found = c;
            break;
        }
    }
    if (!found) return nullptr;
    // Down through enabled visible children under the point.
    for (;;) {
        // Each level has its own coordinates, so the screen point is converted anew for every
        // window on the way down.
        POINT o = ClientOrigin(found);
        POINT local{pt.x - o.x, pt.y - o.y};
        RECT client{0, 0, found->client.right - found->client.left,
                    found->client.bottom - found->client.top};
        // On the frame, or anywhere on a minimized window, the search ends with the window itself,
        // since children lie only in the client area.
        if (!PtInRect(&client, local) || (found->style & WS_MINIMIZE)) break;
        Wnd* next = nullptr;
        for (WORD h : found->children) {
            Wnd* c = Find(h);
            if (c && (c->style & WS_VISIBLE) && PtInRect(&c->window, local)) {
                next = c;
                break;
            }
        }
        // A disabled child hands the point to its parent; siblings lying beneath that child are
        // not tried.
        if (!next || (next->style & WS_DISABLED)) break;
        found = next;
    }
    return H(found);
}
