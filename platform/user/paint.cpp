// Invalidation and painting. Each window keeps an update area (its bounding rectangle, in client
// coordinates) with flags for erasing and for the frame; WM_PAINT is made for the first window
// needing it when the queue has nothing else. Each window draws into its own raster surface, of
// its window's size, through surface DCs of the gdi; RenderWindow composes a window with its
// visible children, each clipped to its parent's client area, as the screen shows them.
#include <algorithm>
#include <map>

#include "platform/gdi/surface.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/user/window_display.h"
#include "platform/user/window_internal.h"

using namespace user_internal;

namespace {

// FreeDC raises it through NoteDisplayChange, so a caller that keeps a value from
// GetDisplayGeneration can tell that a DC has been freed since. It wraps as a DWORD: compare for
// equality, not order.
DWORD g_displayGeneration = 0;

// MakeDC adds an entry and FreeDC takes it out; ReleaseDC refuses a DC that is not listed here.
std::map<WORD, WORD>& DcOwners() {  // HDC -> window
    static std::map<WORD, WORD> owners;
    return owners;
}

RECT ClientSize(const Wnd* w) {
    return {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// A pending frame is enough by itself: a window with an empty update area still gets its WM_PAINT.
bool NeedsPaint(const Wnd* w) {
    return !IsRectEmpty(&w->update) || w->ncPaint;
}

// Origin and clip are both in surface coordinates, whose zero is the window's corner and not the
// client's. If no DC can be made, null is returned and no owner is recorded.
HDC MakeDC(Wnd* w, POINT origin, const RECT& clip) {
    HDC hdc = CreateSurfaceDC(&w->surface, origin, clip);
    if (hdc) DcOwners()[WordFromHandle(hdc)] = w->handle;
    return hdc;
}

// Counts as a display change whether or not anything was drawn through the DC.
void FreeDC(HDC hdc) {
    NoteDisplayChange();
    DcOwners().erase(WordFromHandle(hdc));
    DeleteSurfaceDC(hdc);
}

// Depth first, a parent before its children. A hidden window cuts off its whole subtree, and the
// desktop is searched but never returned. A nonzero filter still goes down through windows that do
// not match.
Wnd* FindPaint(Wnd* w, WORD filter) {
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (w->handle != S().desktop && NeedsPaint(w) && (filter == 0 || filter == w->handle)) return w;
    for (WORD c : w->children) {
        if (Wnd* cw = Find(c)) {
            if (Wnd* f = FindPaint(cw, filter)) return f;
        }
    }
    return nullptr;
}

// Draws one-pixel rings from the outside in. The rectangle is a copy, so callers must shrink their
// own by the same width afterwards.
void FrameBand(HDC hdc, RECT r, int width, HBRUSH fill) {
    for (int i = 0; i < width; ++i) {
        RECT top{r.left, r.top, r.right, r.top + 1},
            bottom{r.left, r.bottom - 1, r.right, r.bottom};
        RECT left{r.left, r.top, r.left + 1, r.bottom},
            right{r.right - 1, r.top, r.right, r.bottom};
        FillRect(hdc, &top, fill);
        FillRect(hdc, &bottom, fill);
        FillRect(hdc, &left, fill);
        FillRect(hdc, &right, fill);
        InflateRect(&r, -1, -1);
    }
}

// The handler may destroy the window, so it is looked up again by handle after each send.
void SendPaint(Wnd* w) {
    WORD h = w->handle;
    w->paintedSinceDispatch = false;
    Send(w, WM_PAINT, 0, 0);
    if ((w = Find(h))) ValidateAfterDispatch(w);
    // BeginPaint sends WM_NCPAINT itself; a handler that only called ValidateRect leaves the flag
    // set, and the frame is painted here.
    if ((w = Find(h)) && w->ncPaint) {
        w->ncPaint = false;
        Send(w, WM_NCPAINT, 1, 0);
    }
}

void PaintTree(WORD h) {
    Wnd* w = Find(h);
    if (!w || !(w->style & WS_VISIBLE)) return;
    if (NeedsPaint(w)) SendPaint(w);
    if (!(w = Find(h))) return;
    // Iterates over a copy, since paint handlers may create, destroy or reorder children;
    // PaintTree skips handles that no longer exist.
    std::vector<WORD> children = w->children;
    for (WORD c : children) PaintTree(c);
}

// Sends no messages: it copies what the surfaces hold now. A child is first composed with its own
// children, then copied through this window's client clip, so a grandchild is clipped by both.
void Compose(Wnd* w, Raster& out) {
    out = w->surface;
    RECT clientInWindow = ClientInWindow(w);
    RECT clip{0, 0, 0, 0};
    RECT bounds{0, 0, out.width, out.height};
    IntersectRect(&clip, &clientInWindow, &bounds);
    if (w->handle == S().desktop) clip = bounds;
    // The list runs from the top of the Z order down, so walking it backwards lets upper windows
    // overwrite lower ones.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Wnd* c = Find(*it);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        Raster cr;
        Compose(c, cr);
        // A child's window rectangle is in its parent's client coordinates. With the client 4
        // pixels into the window and the child at 10, its first column lands at 14.
        int ox = (w->handle == S().desktop ? 0 : clientInWindow.left) + c->window.left;
        int oy = (w->handle == S().desktop ? 0 : clientInWindow.top) + c->window.top;
        for (int y = 0; y < cr.height; ++y) {
            int ty = oy + y;
            if (ty < clip.top || ty >= clip.bottom) continue;
            for (int x = 0; x < cr.width; ++x) {
                int tx = ox + x;
                if (tx < clip.left || tx >= clip.right) continue;
                out.At(tx, ty) = cr.At(x, y);
            }
        }
    }
}

}  // namespace

namespace user_internal {

void NoteDisplayChange() {
    ++g_displayGeneration;
}

void InvalidateWnd(Wnd* w, const RECT* clientRect, bool erase, bool children) {
    RECT whole = ClientSize(w);
    RECT r = whole;
    if (clientRect) IntersectRect(&r, clientRect, &whole);
    if (!IsRectEmpty(&r)) {
        // The update area stays one bounding rectangle: {0,0,10,10} joined with {50,50,60,60}
        // gives {0,0,60,60}, gap included.
        UnionRect(&w->update, &w->update, &r);
        // Only ever turned on here, so a later call without erase does not cancel an erase already
        // asked for.
        if (erase) w->updateErase = true;
    }
    if (!children || (w->style & WS_CLIPCHILDREN)) return;
    RECT area = clientRect ? *clientRect : whole;
    for (WORD c : w->children) {
        Wnd* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT overlap;
        if (!IntersectRect(&overlap, &area, &cw->window)) continue;
        RECT clientOverlap;
        // An overlap not wholly inside the child's client area touches its frame, which must then
        // be redrawn, unless window and client are equal and there is no frame.
        if (!IntersectRect(&clientOverlap, &overlap, &cw->client) ||
            !EqualRect(&clientOverlap, &overlap))
            cw->ncPaint = cw->ncPaint || !EqualRect(&cw->window, &cw->client);
        // From the parent's client coordinates to the child's: with the child's client at left 20,
        // a span of 30 to 50 becomes 10 to 30.
        OffsetRect(&overlap, -cw->client.left, -cw->client.top);
        InvalidateWnd(cw, &overlap, erase, true);
    }
}

void InvalidateNonClient(Wnd* w) {
    if (!EqualRect(&w->window, &w->client)) w->ncPaint = true;
}

void InvalidateParentArea(Wnd* w, const RECT& windowRectInParent) {
    Wnd* p = Find(w->parent);
    // The desktop is never returned for painting, so an area recorded on it would stay pending.
    if (!p || p->handle == S().desktop) return;
    RECT r = windowRectInParent;
    InvalidateWnd(p, &r, true, false);
}

Wnd* NextWindowToPaint(WORD filter) {
    return FindPaint(Desktop(), filter);
}

// For a WM_PAINT handler that called neither BeginPaint nor ValidateRect. Without this the area
// would stay pending and the same window would be picked for painting again and again.
void ValidateAfterDispatch(Wnd* w) {
    if (w->paintedSinceDispatch) return;
    SetRectEmpty(&w->update);
    w->updateErase = false;
    w->ncPaint = false;
}

void ReleaseWindowDCs(WORD h) {
    std::vector<WORD> dcs;
    // Collected first, because FreeDC erases from the map being walked.
    for (auto& [dc, owner] : DcOwners()) {
        if (owner == h) dcs.push_back(dc);
    }
    for (WORD dc : dcs) FreeDC(HandleFromWord<HDC>(dc));
}

void ResetPaint() {
    std::vector<WORD> dcs;
    for (auto& [dc, owner] : DcOwners()) dcs.push_back(dc);
    for (WORD dc : dcs) FreeDC(HandleFromWord<HDC>(dc));
}

// DefWindowProc's WM_NCPAINT: the frame, the caption with its boxes, the scroll-bar areas.
void PaintNonClient(Wnd* w) {
    if (EqualRect(&w->window, &w->client)) return;
    int cx = w->window.right - w->window.left, cy = w->window.bottom - w->window.top;
    RECT all{0, 0, cx, cy};
    HDC hdc = MakeDC(w, POINT{0, 0}, all);
    if (!hdc) return;
    // Taken from the top-level window, so a child's frame follows the active state of the window
    // it sits in.
    bool active = TopLevelOf(w) && TopLevelOf(w)->handle == S().active;
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    RECT r = all;
    DWORD style = w->style;
    // WS_CAPTION contains both WS_BORDER and WS_DLGFRAME, so a captioned window gets the dialog
    // frame only through the extended style.
    bool dialogFrame = (w->exStyle & WS_EX_DLGMODALFRAME) ||
                       ((style & WS_DLGFRAME) && !(style & WS_BORDER) && !(style & WS_THICKFRAME));
    if (style & WS_THICKFRAME) {
        int f = GetSystemMetrics(SM_CXFRAME);
        FrameBand(hdc, r, 1, frame);
        InflateRect(&r, -1, -1);
        // The two outer lines take one pixel each, leaving f - 2 for the coloured band: a frame of
        // 4 is 1 + 2 + 1.
        FrameBand(hdc, r, f - 2,
                  GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
        InflateRect(&r, -(f - 2), -(f - 2));
        FrameBand(hdc, r, 1, frame);
        InflateRect(&r, -1, -1);
    } else if (dialogFrame) {
        int f = GetSystemMetrics(SM_CXDLGFRAME);
        FrameBand(hdc, r, 1, frame);
        InflateRect(&r, -1, -1);
        FrameBand(hdc, r, f - 1,
                  GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        InflateRect(&r, -(f - 1), -(f - 1));
    } else if (style & WS_BORDER) {
        FrameBand(hdc, r, 1, frame);
        InflateRect(&r, -1, -1);
    }
    // Both bits must be set; a plain nonzero test would give a caption to a window with only a
    // border.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // A metric of 20 gives ch 19: 18 rows of caption colour and one row of frame line.
        int ch = GetSystemMetrics(SM_CYCAPTION) - 1;
        RECT cap{r.left, r.top, r.right, r.top + ch - 1};
        RECT line{r.left, r.top + ch - 1, r.right, r.top + ch};
        FillRect(hdc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        FillRect(hdc, &line, frame);
        int size = GetSystemMetrics(SM_CXSIZE);
        RECT text = cap;
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        if (style & WS_SYSMENU) {
            RECT box{cap.left, cap.top, cap.left + size, cap.bottom};
            FillRect(hdc, &box, face);
            RECT edge{box.right, cap.top, box.right + 1, cap.bottom};
            FillRect(hdc, &edge, frame);
            RECT bar{box.left + 3, box.top + (box.bottom - box.top) / 2 - 1, box.right - 3,
                     box.top + (box.bottom - box.top) / 2 + 1};
            FillRect(hdc, &bar, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            text.left = edge.right;
        }
        int right = cap.right;
        // Boxes are placed from the right edge inwards, and a missing one takes no room. With
        // right 200 and size 18, the box spans 182 to 200, its edge 181 to 182, and the next box
        // ends at 181.
        for (DWORD box : {static_cast<DWORD>(WS_MAXIMIZEBOX), static_cast<DWORD>(WS_MINIMIZEBOX)}) {
            if (!(style & box)) continue;
            RECT b{right - size, cap.top, right, cap.bottom};
            FillRect(hdc, &b, face);
            RECT edge{b.left - 1, cap.top, b.left, cap.bottom};
            FillRect(hdc, &edge, frame);
            int mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
            POINT tri[3];
            if (box == static_cast<DWORD>(WS_MAXIMIZEBOX)) {
                tri[0] = {mx - 4, my + 2};
                tri[1] = {mx + 4, my + 2};
                tri[2] = {mx, my - 2};
            } else {
                tri[0] = {mx - 4, my - 2};
                tri[1] = {mx + 4, my - 2};
                tri[2] = {mx, my + 2};
            }
            HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
            Polygon(hdc, tri, 3);
            SelectObject(hdc, oldBrush);
            right = edge.left;
        }
        // The title is centred in the space left between the boxes, not across the whole caption.
        text.right = right;
        HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawText(hdc, w->text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(hdc, oldFont);
    }
    PaintWindowScrollBars(w, hdc);
    FreeDC(hdc);
}

}  // namespace user_internal

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Wnd* w = hwnd ? Find(hwnd) : Desktop();
    if (!w) return FALSE;
    // For the desktop, or a null handle, the rectangle is ignored: each top-level window is
    // invalidated whole, frame included.
    if (w->handle == S().desktop) {
        for (WORD c : w->children) {
            if (Wnd* cw = Find(c)) {
                InvalidateNonClient(cw);
                InvalidateWnd(cw, nullptr, erase != 0, true);
            }
        }
        return TRUE;
    }
    InvalidateWnd(w, rect, erase != 0, true);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Wnd* w = Find(hwnd);
    if (!w) return FALSE;
    RECT& u = w->update;
    if (!rect) {
        SetRectEmpty(&u);
        w->updateErase = false;
    } else if (!IsRectEmpty(&u)) {
        // The update area is a rectangle: a validated band across one side shrinks it.
        if (rect->left <= u.left && rect->right >= u.right) {
            // An update area {0,0,100,50} validated with {0,0,100,20} keeps {0,20,100,50}. A
            // rectangle that spans neither its full width nor its full height changes nothing.
            if (rect->top <= u.top) u.top = std::max(u.top, rect->bottom);
            if (rect->bottom >= u.bottom) u.bottom = std::min(u.bottom, rect->top);
        }
        if (rect->top <= u.top && rect->bottom >= u.bottom) {
            if (rect->left <= u.left) u.left = std::max(u.left, rect->right);
            if (rect->right >= u.right) u.right = std::min(u.right, rect->left);
        }
        // Full validation can leave the edges crossed, such as top 50 and bottom 0; they are reset
        // to zeros.
        if (IsRectEmpty(&u)) {
            SetRectEmpty(&u);
            w->updateErase = false;
        }
    }
    // Even a partial validation counts as painting, so ValidateAfterDispatch keeps what remains.
    w->paintedSinceDispatch = true;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    Wnd* w = Find(hwnd);
    if (!w) return FALSE;
    if (erase && w->updateErase && !IsRectEmpty(&w->update)) {
        WORD h = w->handle;
        HDC hdc = GetDC(hwnd);
        // Cleared before the send, so a BeginPaint that follows does not erase a second time.
        w->updateErase = false;
        Send(w, WM_ERASEBKGND, WordFromHandle(hdc), 0);
        ReleaseDC(hwnd, hdc);
        if (!(w = Find(h))) return FALSE;
    }
    if (rect) *rect = IsRectEmpty(&w->update) ? RECT{0, 0, 0, 0} : w->update;
    return !IsRectEmpty(&w->update);
}

// Sends WM_PAINT directly, without waiting for the queue to empty, then does the same for the
// children.
void UpdateWindow(HWND hwnd) {
    Wnd* w = Find(hwnd);
    if (!w || !Visible(w)) return;
    WORD h = w->handle;
    if (NeedsPaint(w)) SendPaint(w);
    if (!(w = Find(h))) return;
    std::vector<WORD> children = w->children;
    for (WORD c : children) UpdateWindow(H(c));
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Wnd* w = Find(hwnd);
    if (!w || !ps) return nullptr;
    WORD h = w->handle;
    *ps = PAINTSTRUCT{};
    w->paintedSinceDispatch = true;
    if (w->ncPaint) {
        w->ncPaint = false;
        Send(w, WM_NCPAINT, 1, 0);
        if (!(w = Find(h))) return nullptr;
    }
    RECT update = w->update;
    bool erase = w->updateErase;
    // Emptied before WM_ERASEBKGND goes out, so whatever is invalidated while painting collects
    // for the next WM_PAINT.
    SetRectEmpty(&w->update);
    w->updateErase = false;
    RECT ciw = ClientInWindow(w);
    RECT clip = update;
    // The surface starts at the window's corner: with the client at (4,23), an update of
    // {0,0,50,50} clips to {4,23,54,73}. rcPaint stays in client coordinates.
    OffsetRect(&clip, ciw.left, ciw.top);
    HDC hdc = MakeDC(w, POINT{ciw.left, ciw.top}, clip);
    w->inBeginPaint = true;
    ps->hdc = hdc;
    ps->rcPaint = update;
    ps->fErase = TRUE;
    if (erase && hdc) {
        // fErase stays TRUE only when an erase was due and the handler returned 0, leaving the
        // background to the caller.
        if (Send(w, WM_ERASEBKGND, WordFromHandle(hdc), 0)) ps->fErase = FALSE;
    } else {
        ps->fErase = FALSE;
    }
    return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (Wnd* w = Find(hwnd)) w->inBeginPaint = false;
    if (ps && ps->hdc) FreeDC(ps->hdc);
}

HDC GetDC(HWND hwnd) {
    Wnd* w = hwnd ? Find(hwnd) : Desktop();
    if (!w) return nullptr;
    RECT ciw = ClientInWindow(w);
    // Clips to the whole client area, whatever the update area is.
    return MakeDC(w, POINT{ciw.left, ciw.top}, ciw);
}

HDC GetWindowDC(HWND hwnd) {
    Wnd* w = hwnd ? Find(hwnd) : Desktop();
    if (!w) return nullptr;
    RECT all{0, 0, w->window.right - w->window.left, w->window.bottom - w->window.top};
    return MakeDC(w, POINT{0, 0}, all);
}

int ReleaseDC(HWND, HDC hdc) {
    // The window argument plays no part; a DC already freed is no longer listed and gives 0.
    if (!hdc || !DcOwners().count(WordFromHandle(hdc))) return 0;
    FreeDC(hdc);
    return 1;
}

// Brings pending painting up to date first, which runs window procedures; ComposeWindow copies the
// surfaces as they are.
BOOL RenderWindow(HWND hwnd, Raster& out) {
    Wnd* w = hwnd ? Find(hwnd) : Desktop();
    if (!w) return FALSE;
    WORD h = w->handle;
    if (h == S().desktop) {
        std::vector<WORD> top = w->children;
        for (WORD c : top) PaintTree(c);
    } else {
        // Paint regardless of the ancestors' visibility: a hidden window can still be looked at.
        if (NeedsPaint(w)) SendPaint(w);
        if (!(w = Find(h))) return FALSE;
        std::vector<WORD> children = w->children;
        for (WORD c : children) PaintTree(c);
    }
    if (!(w = Find(h))) return FALSE;
    Compose(w, out);
    return TRUE;
}

BOOL ComposeWindow(HWND hwnd, Raster& out) {
    Wnd* w = Find(hwnd);
    if (!w) return FALSE;
    Compose(w, out);
    return TRUE;
}

DWORD GetDisplayGeneration() {
    return g_displayGeneration;
}

BOOL RenderWindowToPng(HWND hwnd, LPCSTR dosPath) {
    Raster r;
    // Rendering comes before the path is resolved, so paint handlers have run even when the path
    // fails.
    if (!dosPath || !RenderWindow(hwnd, r)) return FALSE;
    std::string host;
    if (dosns::ToHost(dosPath, dosns::Resolve::Create, host) != 0) return FALSE;
    return WriteRasterPng(r, host);
}
