// DefWindowProc: what a window does with the messages its procedure leaves alone. It keeps the
// window's text, computes the client area inside the frame, turns position changes into WM_MOVE
// and WM_SIZE, gives the focus to a window being activated, closes on WM_CLOSE, erases with the
// class brush and paints the frame, caption and menu bar. Clicks on the menu bar, Alt with a
// letter, F10 and Alt pressed and released alone run the window's menu; clicks on the window's
// scroll bars track them.
#include <algorithm>
#include <cstring>

#include "platform/user/menu.h"
#include "platform/user/scrollbar.h"
#include "platform/user/window_internal.h"

namespace user_internal {
RECT DefaultClientRect(const Wnd* w, const RECT& window);
void PaintNonClient(Wnd* w);
}  // namespace user_internal

using namespace user_internal;

namespace {

// The window that got Alt down with no key since: its Alt coming up opens the menu bar.
WORD altAlone = 0;

// The window whose menu bar the keyboard reaches from w (a child passes it to its top level).
HWND MenuWindow(Wnd* w) {
    return H(TopLevelOf(w));
}

// The tests run from the inside out and the first match wins: client area, sizing frame, menu bar,
// caption, scroll bars, then HTBORDER for what is left. The point and the rectangles are all in
// screen coordinates.
int HitTest(Wnd* w, POINT screen) {
    RECT wr;
    GetWindowRect(H(w), &wr);
    if (!PtInRect(&wr, screen)) return HTNOWHERE;
    // Only the size of w->client is used here; ClientOrigin supplies its place on the screen.
    POINT o = ClientOrigin(w);
    RECT client{o.x, o.y, o.x + (w->client.right - w->client.left),
                o.y + (w->client.bottom - w->client.top)};
    if (PtInRect(&client, screen)) return HTCLIENT;
    if (w->style & WS_THICKFRAME) {
        int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
        // Right and bottom edges are exclusive. With fx 4 and a window from x 100 to 300, 100 to
        // 103 is the left frame and 296 to 299 the right. A corner point sets two flags, so the
        // corners must be tested before the sides.
        bool left = screen.x < wr.left + fx, right = screen.x >= wr.right - fx;
        bool top = screen.y < wr.top + fy, bottom = screen.y >= wr.bottom - fy;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    if (!(w->style & WS_CHILD)) {
        if (int height = GetMenuBarHeight(H(w))) {
            // Adjusting an empty rectangle yields the frame's thickness, negative at the left and
            // top. Given {-1, -20, 1, 1}, subtracting moves the bar's left edge in by 1 and its
            // top down by 20. The menu argument is FALSE because the bar's own height must not
            // count towards its top.
            RECT frame{0, 0, 0, 0};
            AdjustWindowRectEx(&frame, w->style, FALSE, w->exStyle);
            RECT bar{wr.left - frame.left, wr.top - frame.top, wr.right - frame.right,
                     wr.top - frame.top + height};
            if (PtInRect(&bar, screen)) return HTMENU;
        }
    }
    // WS_CAPTION is made of two bits, one of which is WS_BORDER, so the whole mask is compared; a
    // plain border alone must not pass for a caption.
    if ((w->style & WS_CAPTION) == WS_CAPTION && screen.y < client.top) {
        int size = GetSystemMetrics(SM_CXSIZE);
        RECT inner = wr;
        RECT frame{0, 0, 0, 0};
        // The frame is measured without the caption, and just its left and right are used, to
        // bring the box positions in from the window's edges.
        AdjustWindowRectEx(&frame, w->style & ~WS_CAPTION, FALSE, w->exStyle);
        inner.left -= frame.left;
        inner.right -= frame.right;
        if ((w->style & WS_SYSMENU) && screen.x < inner.left + size) return HTSYSMENU;
        // The boxes are laid out from the right. With inner.right 300 and size 18, the maximize
        // box starts at 282 and the minimize box at 264; without a maximize box the minimize box
        // starts at 282.
        int x = inner.right;
        if (w->style & WS_MAXIMIZEBOX) {
            if (screen.x >= x - size) return HTMAXBUTTON;
            x -= size;
        }
        if ((w->style & WS_MINIMIZEBOX) && screen.x >= x - size) return HTMINBUTTON;
        return HTCAPTION;
    }
    // The bars lie outside the client rectangle but within its height or width, so the corner
    // where two bars meet belongs to neither and comes out as HTBORDER.
    if ((w->style & WS_VSCROLL) && screen.x >= client.right && screen.y >= client.top &&
        screen.y < client.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && screen.y >= client.bottom && screen.x >= client.left &&
        screen.x < client.right)
        return HTHSCROLL;
    return HTBORDER;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    // The handle word outlives w: a message sent below may destroy the window, and the cases that
    // still need w afterwards look it up again through h.
    WORD h = w->handle;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = LParamToPtr<CREATESTRUCT>(lParam);
            // A resource id in lpszName is a number, not a pointer to text, so it must not be read
            // as a string. The TRUE below lets the creation go on.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
            return TRUE;
        }
        case WM_NCCALCSIZE: {
            // With wParam set, the first rectangle of the parameters is replaced in place, window
            // rectangle in and client rectangle out; otherwise lParam is a single RECT treated the
            // same way.
            if (wParam) {
                if (auto* p = LParamToPtr<NCCALCSIZE_PARAMS>(lParam))
                    p->rgrc[0] = DefaultClientRect(w, p->rgrc[0]);
            } else if (auto* r = LParamToPtr<RECT>(lParam)) {
                *r = DefaultClientRect(w, *r);
            }
            return 0;
        }
        case WM_WINDOWPOSCHANGING: {
            auto* wp = LParamToPtr<WINDOWPOS>(lParam);
            // The tracking limits apply only when the size may change, and to windows with a
            // sizing frame or that are neither popup nor child. Minimized and maximized windows
            // are exempt.
            if (wp && !(wp->flags & SWP_NOSIZE) &&
                ((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD))) &&
                !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
                MINMAXINFO mmi{};
                int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
                // A maximized window is larger than the screen so that its frame falls outside: a
                // 640 by 480 screen with a frame of 4 gives 648 by 488 at (-4, -4).
                mmi.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN) + 2 * fx,
                                 GetSystemMetrics(SM_CYSCREEN) + 2 * fy};
                mmi.ptMaxPosition = {-fx, -fy};
                mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK),
                                      GetSystemMetrics(SM_CYMINTRACK)};
                mmi.ptMaxTrackSize = mmi.ptMaxSize;
                // The window may change these defaults, so the limits are read only after this
                // returns.
                SendMessage(hwnd, WM_GETMINMAXINFO, 0, &mmi);
                // The minimum is applied last and wins if the two conflict. With limits 100 to
                // 648, a width of 50 becomes 100 and one of 700 becomes 648.
                wp->cx = std::max(std::min(wp->cx, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
                wp->cy = std::max(std::min(wp->cy, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
            }
            return 0;
        }
        case WM_WINDOWPOSCHANGED: {
            auto* wp = LParamToPtr<WINDOWPOS>(lParam);
            if (!wp) return 0;
            if (!(wp->flags & SWP_NOMOVE)) {
                // WM_MOVE carries the client area's position, not the window's. Its handler may
                // destroy the window, hence the lookup before w is used for WM_SIZE.
                SendMessage(hwnd, WM_MOVE, 0,
                            MAKELPARAM(static_cast<WORD>(w->client.left),
                                       static_cast<WORD>(w->client.top)));
                if (!(w = Find(h))) return 0;
            }
            if (!(wp->flags & SWP_NOSIZE)) {
                // Cleared before WM_SIZE goes out, so code run by its handler already sees the
                // flag down.
                w->needSizeMove = false;
                WPARAM type = (w->style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                              : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                         : SIZE_RESTORED;
                SendMessage(hwnd, WM_SIZE, type,
                            MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                                       static_cast<WORD>(w->client.bottom - w->client.top)));
            }
            return 0;
        }
        case WM_SETTEXT: {
            LPCSTR text = LParamToPtr<const char>(lParam);
            w->text = text ? text : "";
            if ((w->style & WS_CAPTION) == WS_CAPTION) InvalidateNonClient(w);
            TopLevelChanged(w);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* buffer = LParamToPtr<char>(lParam);
            if (!buffer || wParam == 0) return 0;
            // wParam counts the terminating zero. For the text "Untitled" and wParam 5, four
            // characters are copied, the zero follows them and 4 is returned.
            std::size_t n =
                std::min<std::size_t>(w->text.size(), static_cast<std::size_t>(wParam) - 1);
            std::memcpy(buffer, w->text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command, so 0xF061 still selects SC_CLOSE.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Only Alt itself arms the flag; another key pressed with Alt clears it, so letting go
            // of Alt after Alt+F4 does not open the menu bar.
            altAlone = wParam == VK_MENU ? h : 0;
            // Alt+F4 closes the top-level window, whichever of its children has the focus.
            if (wParam == VK_F4 && (lParam & (1L << 29)))
                PostMessage(MenuWindow(w), WM_SYSCOMMAND, SC_CLOSE, 0);
            if (wParam == VK_F10) MenuBarKeyboard(MenuWindow(w));
            return 0;
        case WM_KEYDOWN:
            altAlone = 0;
            return 0;
        case WM_SYSKEYUP:
            // The release must reach the window that got the press. The flag is cleared before the
            // menu runs, so messages handled during that call do not find it armed.
            if (wParam == VK_MENU && altAlone == h) {
                altAlone = 0;
                MenuBarKeyboard(MenuWindow(w));
            }
            return 0;
        case WM_SYSCHAR:
            altAlone = 0;
            if (wParam == ' ') {
                SystemMenuOpen(MenuWindow(w));
                return 0;
            }
            MenuBarMnemonic(MenuWindow(w), static_cast<char>(wParam));
            return 0;
        case WM_ACTIVATE:
            // A minimized window shows no client area to type into, so it is activated without
            // taking the focus.
            if (wParam != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
            return 0;
        case WM_NCACTIVATE:
            InvalidateNonClient(w);
            return TRUE;
        case WM_MOUSEACTIVATE:
            if (w->style & WS_CHILD) {
                // A nonzero answer from the parent is final. As the parent may be a child too, the
                // question can climb several levels before MA_ACTIVATE is used.
                if (LRESULT r = SendMessage(GetParent(hwnd), WM_MOUSEACTIVATE, wParam, lParam))
                    return r;
            }
            return MA_ACTIVATE;
        case WM_NCHITTEST:
            // The casts to SHORT keep the sign: a coordinate word of 0xFFFC is -4, as happens over
            // a maximized window's frame.
            return HitTest(w, POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                                    static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))});
        case WM_NCLBUTTONDOWN:
            // Activation runs window procedures that may destroy this window, so it is checked
            // again before the system menu opens.
            if (wParam == HTSYSMENU || wParam == HTCAPTION) SetActiveWindow(H(TopLevelOf(w)));
            if (wParam == HTSYSMENU && IsWindow(hwnd)) SystemMenuOpen(hwnd);
            if (wParam == HTVSCROLL || wParam == HTHSCROLL)
                TrackWindowScrollBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                                     POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                                           static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))});
            if (wParam == HTMENU)
                MenuBarClick(hwnd, POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                                         static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))});
            return 0;
        case WM_NCLBUTTONDBLCLK:
            if (wParam == HTSYSMENU && (w->style & WS_SYSMENU))
                SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            if (wParam == HTVSCROLL || wParam == HTHSCROLL)  // a second click on a bar is a click
                TrackWindowScrollBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                                     POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                                           static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))});
            return 0;
        case WM_ERASEBKGND: {
            HBRUSH brush = w->cls ? w->cls->background : nullptr;
            // Zero tells BeginPaint that the background is still to be erased.
            if (!brush) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(HandleFromWord<HDC>(wParam), &r, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The pair validates the update region; without it WM_PAINT would keep coming back.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCPAINT:
            PaintNonClient(w);
            if (!(w = Find(h))) return 0;
            // For a child window the menu slot holds its control id, so only other windows are
            // asked for a menu. The bar is drawn after the frame.
            if (!(w->style & WS_CHILD) && GetMenu(hwnd)) {
                HDC hdc = GetWindowDC(hwnd);
                PaintMenuBar(hwnd, hdc);
                ReleaseDC(hwnd, hdc);
            }
            return 0;
        case WM_CTLCOLOR: {
            HDC hdc = HandleFromWord<HDC>(wParam);
            SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
            SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
            return WordFromHandle(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_SETCURSOR:
            return DefSetCursor(w, wParam, lParam);
        case WM_CANCELMODE:
            // Another window's capture is left alone.
            if (S().capture == h) ReleaseCapture();
            return 0;
        case WM_QUERYENDSESSION:
        case WM_QUERYOPEN:
            return TRUE;
    }
    return 0;
}
