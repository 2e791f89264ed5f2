// The display driver over SDL's X11 video driver (display.h). Present walks the layer's top-level
// windows and brings a host window for each visible one into step: created, placed, sized, shown,
// hidden, restacked and focused as the layer has it, its title, the pointer's shape and the mouse
// capture; then each window whose composed raster changed gets the changed part uploaded. Pump
// turns host events into the layer's input and state: mouse and keys through the layer's input
// calls, text as WM_CHAR in Windows-1252, host-side moves and sizes through SetWindowPos, a close
// request as SC_CLOSE, focus going to another program as its deactivation. A host event that only
// reports back a change the driver itself made is recognised and dropped. The X connection is a
// descriptor of the loop's wait; the display going away ends the program at once.
#include <poll.h>
#include <unistd.h>
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/display/display.h"
#include "platform/display/display_keys.h"
#include "platform/display/display_user.h"
#include "platform/display/display_x11.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/cursor.h"
#include "platform/user/remote_windows.h"
#include "platform/user/window_display.h"

namespace display {
namespace {

[[noreturn]] void DisplayGone() {
    static const char message[] =
        "The display has gone away: the program ends. Changes not saved are lost.\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

// How long the host may take to give a window the focus the layer asked for.
constexpr DWORD kFocusTakeMs = 500;

// Wakes the loop after ms, so that the host's state is looked at again (a one-shot timer).
void WakeLater(DWORD ms) {
    SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT id, DWORD) { KillTimer(nullptr, id); });
}

// A host window standing for one top-level window of the layer.
struct Host {
    SDL_Window* window = nullptr;
    RECT rect{};  // where the host has it, as last known
    bool shown = false;
    bool popup = false;  // placed by the program alone (menus): no window manager's say
    std::string title;
    Raster last;                     // what the host shows, as uploaded
    std::deque<POINT> pushedPlaces;  // places asked of the host and not yet reported back
    std::deque<SIZE> pushedSizes;    // sizes likewise
    bool wholeUpload = true;         // the host lost its pixels (new, resized, exposed)
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class SdlDisplay : public WindowDisplay {
public:
    bool Open(std::string* error);
    void Close();
    void Pump() override;
    void Present() override;

private:
    void PumpOnce();
    Host* HostOf(Uint32 windowId, WORD* handle);
    void Sync(WORD handle, Host& host, bool visible, const RECT& rect);
    void Upload(WORD handle, Host& host);
    void Restack(const std::vector<WORD>& order);
    void SyncFocus(const std::vector<WORD>& order, bool restacked);
    void MatchPointer();
    void HostMoved(WORD handle, Host& host, bool sized, int a, int b);
    void HostFocusChanged();
    void Mouse(UINT message, Uint32 windowId, int x, int y);
    void Key(const SDL_KeyboardEvent& e);
    void Text(const char* utf8);

    int waitId_ = 0;
    std::map<WORD, Host> hosts_;
    DWORD generation_ = 0;
    bool presentedOnce_ = false;
    std::vector<WORD> stacked_;  // the order last given to the host, top first
    WORD active_ = 0;            // the layer's active window as last given to the host
    WORD focusAsked_ = 0;        // a host focus asked for and not yet confirmed
    DWORD focusAskedAt_ = 0;
    bool focusEvents_ = false;  // the host's focus moved since the last look
    WORD hostFocus_ = 0;        // the window the host's keyboard focus is on, 0 for none of ours
    bool captured_ = false;
    HCURSOR cursor_ = nullptr;
    int cursorShown_ = 1;
    std::map<int, SDL_Cursor*> systemCursors_;
    POINT lastMouse_{-100000, -100000};
    bool altGrDown_ = false;
};

bool SdlDisplay::Open(std::string* error) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // The window surfaces stay plain X images: no GL context is made behind them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_PING, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    int fd = X11ConnectionFd();
    if (fd < 0) {
        X11Forget();
        if (error) *error = "the display is not an X11 display";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    X11OnConnectionLost(DisplayGone);

    SDL_Rect bounds{0, 0, 640, 480};
    SDL_GetDisplayBounds(0, &bounds);
    SDL_DisplayMode mode{};
    int bits = 24;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0)
        bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    SetSystemMetric(SM_CXSCREEN, bounds.w);
    SetSystemMetric(SM_CYSCREEN, bounds.h);
    SetSystemMetric(SM_CXFULLSCREEN, bounds.w);
    SetSystemMetric(SM_CYFULLSCREEN, bounds.h - GetSystemMetrics(SM_CYCAPTION));
    SetScreenDeviceCaps(bounds.w, bounds.h, bits);

    waitId_ = AddPassiveWaitDescriptor(fd, POLLIN, [](short revents) {
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) DisplayGone();
    });
    SDL_StartTextInput();
    // The raw focus events (display_x11.h).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void SdlDisplay::Close() {
    if (waitId_) RemoveWaitDescriptor(waitId_);
    waitId_ = 0;
    for (auto& [handle, host] : hosts_)
        if (host.window) SDL_DestroyWindow(host.window);
    hosts_.clear();
    for (auto& [shape, cursor] : systemCursors_) SDL_FreeCursor(cursor);
    systemCursors_.clear();
    X11Forget();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SetSystemMetric(-1, 0);
    SetScreenDeviceCaps(0, 0, 0);
}

Host* SdlDisplay::HostOf(Uint32 windowId, WORD* handle) {
    for (auto& [h, host] : hosts_) {
        if (host.window && SDL_GetWindowID(host.window) == windowId) {
            if (handle) *handle = h;
            return &host;
        }
    }
    return nullptr;
}

// --- Layer to host
// --------------------------------------------------------------------------------

void SdlDisplay::Present() {
    std::vector<DesktopWindowInfo> tops = LocalTopLevelWindows();
    std::vector<WORD> order;  // the visible ones, top first
    for (const auto& info : tops) {
        HWND hwnd = HwndFromWord(info.handle);
        RECT r{};
        GetWindowRect(hwnd, &r);
        bool visible = IsWindowVisible(hwnd) && r.right > r.left && r.bottom > r.top;
        if (visible || hosts_.count(info.handle))
            Sync(info.handle, hosts_[info.handle], visible, r);
        if (visible) order.push_back(info.handle);
    }
    // Windows that are gone.
    for (auto it = hosts_.begin(); it != hosts_.end();) {
        if (!IsWindow(HwndFromWord(it->first)) || !IsLocalWindow(HwndFromWord(it->first))) {
            if (it->second.window) SDL_DestroyWindow(it->second.window);
            it = hosts_.erase(it);
        } else {
            ++it;
        }
    }
    bool restacked = order != stacked_;
    if (restacked) Restack(order);
    SyncFocus(order, restacked);
    MatchPointer();
    DWORD generation = GetDisplayGeneration();
    bool anyWhole = false;
    for (auto& [h, host] : hosts_) anyWhole = anyWhole || (host.shown && host.wholeUpload);
    if (generation != generation_ || anyWhole || !presentedOnce_) {
        for (WORD h : order) Upload(h, hosts_[h]);
        generation_ = generation;
        presentedOnce_ = true;
    }
    X11Flush();
}

void SdlDisplay::Sync(WORD handle, Host& host, bool visible, const RECT& rect) {
    HWND hwnd = HwndFromWord(handle);
    int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    if (!visible) {
        if (host.window && host.shown) SDL_HideWindow(host.window);
        host.shown = false;
        return;
    }
    std::string title(static_cast<std::size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
    title.resize(static_cast<std::size_t>(
        GetWindowText(hwnd, title.data(), static_cast<int>(title.size()))));
    if (!host.window) {
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        host.popup = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
        if (host.popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
        host.window =
            SDL_CreateWindow(AnsiToUtf8(title).c_str(), rect.left, rect.top, cx, cy, flags);
        if (!host.window) return;
        host.rect = rect;
        host.title = title;
        host.pushedPlaces.push_back(POINT{rect.left, rect.top});
        host.pushedSizes.push_back(SIZE{cx, cy});
        host.wholeUpload = true;
    }
    if (!SameRect(rect, host.rect)) {
        if (rect.left != host.rect.left || rect.top != host.rect.top) {
            SDL_SetWindowPosition(host.window, rect.left, rect.top);
            host.pushedPlaces.push_back(POINT{rect.left, rect.top});
            if (host.pushedPlaces.size() > 16) host.pushedPlaces.pop_front();
        }
        if (cx != host.rect.right - host.rect.left || cy != host.rect.bottom - host.rect.top) {
            SDL_SetWindowSize(host.window, cx, cy);
            host.pushedSizes.push_back(SIZE{cx, cy});
            if (host.pushedSizes.size() > 16) host.pushedSizes.pop_front();
            host.wholeUpload = true;
        }
        host.rect = rect;
    }
    if (title != host.title) {
        SDL_SetWindowTitle(host.window, AnsiToUtf8(title).c_str());
        host.title = title;
    }
    if (!host.shown) {
        SDL_ShowWindow(host.window);
        host.shown = true;
        host.wholeUpload = true;
    }
}

void SdlDisplay::Upload(WORD handle, Host& host) {
    if (!host.window || !host.shown) return;
    Raster now;
    if (!ComposeWindow(HwndFromWord(handle), now) || now.width <= 0 || now.height <= 0) return;
    SDL_Surface* surface = SDL_GetWindowSurface(host.window);
    if (!surface) return;
    int width = std::min(now.width, surface->w), height = std::min(now.height, surface->h);
    // The bounding rectangle of what changed since the last upload.
    int left = 0, top = 0, right = width, bottom = height;
    bool whole = host.wholeUpload || host.last.width != now.width || host.last.height != now.height;
    if (!whole) {
        left = width;
        top = height;
        right = bottom = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* a = &now.pixels[static_cast<std::size_t>(y) * now.width];
            const std::uint32_t* b = &host.last.pixels[static_cast<std::size_t>(y) * now.width];
            if (std::memcmp(a, b, static_cast<std::size_t>(width) * 4) == 0) continue;
            top = std::min(top, y);
            bottom = y + 1;
            for (int x = 0; x < width; ++x) {
                if (a[x] != b[x]) {
                    left = std::min(left, x);
                    break;
                }
            }
            for (int x = width - 1; x >= 0; --x) {
                if (a[x] != b[x]) {
                    right = std::max(right, x + 1);
                    break;
                }
            }
        }
        if (right <= left || bottom <= top) return;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                  surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                     static_cast<std::size_t>(y) * surface->pitch);
        const std::uint32_t* src = &now.pixels[static_cast<std::size_t>(y) * now.width];
        if (direct) {
            std::memcpy(row + left, src + left, static_cast<std::size_t>(right - left) * 4);
        } else {
            for (int x = left; x < right; ++x) {
                std::uint32_t p = src[x];
                Uint32 mapped =
                    SDL_MapRGB(surface->format, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
                std::uint8_t* at = static_cast<std::uint8_t*>(surface->pixels) +
                                   static_cast<std::size_t>(y) * surface->pitch +
                                   static_cast<std::size_t>(x) * surface->format->BytesPerPixel;
                std::memcpy(at, &mapped, surface->format->BytesPerPixel);
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_Rect r{left, top, right - left, bottom - top};
    SDL_UpdateWindowSurfaceRects(host.window, &r, 1);
    host.last = std::move(now);
    host.wholeUpload = false;
}

void SdlDisplay::Restack(const std::vector<WORD>& order) {
    std::vector<SDL_Window*> windows;
    for (WORD h : order)
        if (hosts_[h].window) windows.push_back(hosts_[h].window);
    // The program's topmost window comes to the top of the screen while the program is active.
    X11Restack(windows, GetActiveWindow() != nullptr);
    stacked_ = order;
}

void SdlDisplay::SyncFocus(const std::vector<WORD>& order, bool restacked) {
    WORD active = WordFromHwnd(GetActiveWindow());
    if (active == active_) return;
    active_ = active;
    auto it = hosts_.find(active);
    if (!active || it == hosts_.end() || !it->second.shown || it->second.popup) return;
    if (std::find(order.begin(), order.end(), active) == order.end()) return;
    // The program's windows come to the top of the screen, in the layer's order.
    if (!restacked) Restack(order);
    if (hostFocus_ == active) return;  // the host has it already
    X11Focus(it->second.window);
    focusAsked_ = active;
    focusAskedAt_ = GetTickCount();
}

int ShapeOf(HCURSOR cursor) {
    static const std::pair<LPCSTR, SDL_SystemCursor> shapes[] = {
        {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},       {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
        {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},         {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
        {IDC_UPARROW, SDL_SYSTEM_CURSOR_ARROW},     {IDC_SIZE, SDL_SYSTEM_CURSOR_SIZEALL},
        {IDC_ICON, SDL_SYSTEM_CURSOR_ARROW},        {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
        {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW}, {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
        {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},
    };
    for (const auto& [id, shape] : shapes)
        if (cursor == LoadCursor(nullptr, id)) return shape;
    return SDL_SYSTEM_CURSOR_ARROW;
}

void SdlDisplay::MatchPointer() {
    bool capture = GetCapture() != nullptr;
    if (capture != captured_) {
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
        captured_ = capture;
    }
    HCURSOR cursor = GetCursor();
    if (cursor != cursor_) {
        cursor_ = cursor;
        int shape = ShapeOf(cursor);
        SDL_Cursor*& c = systemCursors_[shape];
        if (!c) c = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(shape));
        if (c) SDL_SetCursor(c);
    }
    int shown = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    shown = shown >= 0 ? 1 : 0;
    if (shown != cursorShown_) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        cursorShown_ = shown;
    }
}

// --- Host to layer
// --------------------------------------------------------------------------------

void SdlDisplay::Pump() {
    // Handling events can make round trips, which read further events into Xlib's queue: the
    // pump goes on until that queue is empty.
    for (int round = 0; round < 16; ++round) {
        PumpOnce();
        if (!X11EventsWaiting()) break;
    }
}

void SdlDisplay::PumpOnce() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_WINDOWEVENT: {
                WORD h = 0;
                Host* host = HostOf(e.window.windowID, &h);
                if (!host) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        PostMessage(HwndFromWord(h), WM_SYSCOMMAND, SC_CLOSE, 0);
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        HostMoved(h, *host, false, e.window.data1, e.window.data2);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        host->wholeUpload = true;
                        HostMoved(h, *host, true, e.window.data1, e.window.data2);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        host->wholeUpload = true;
                        break;
                }
                break;
            }
            case SDL_MOUSEMOTION:
                Mouse(WM_MOUSEMOVE, e.motion.windowID, e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                UINT message = 0;
                if (e.button.button == SDL_BUTTON_LEFT)
                    message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                if (e.button.button == SDL_BUTTON_RIGHT)
                    message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                if (e.button.button == SDL_BUTTON_MIDDLE)
                    message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                if (message) {
                    Mouse(WM_MOUSEMOVE, e.button.windowID, e.button.x, e.button.y);
                    Mouse(message, e.button.windowID, e.button.x, e.button.y);
                }
                break;
            }
            case SDL_MOUSEWHEEL: {
                // SDL's y is positive away from the person.
                int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
                if (notches) PostWheelEvent(lastMouse_, notches);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                Key(e.key);
                break;
            case SDL_TEXTINPUT:
                Text(e.text.text);
                break;
            case SDL_SYSWMEVENT: {
                unsigned long window = 0;
                int change = X11FocusEvent(e.syswm.msg, &window);
                WORD h = 0;
                for (auto& [handle, host] : hosts_)
                    if (host.window && X11WindowOf(host.window) == window) h = handle;
                if (change > 0) {
                    hostFocus_ = h;
                    focusEvents_ = true;
                } else if (change < 0 && hostFocus_ == h) {
                    hostFocus_ = 0;
                    focusEvents_ = true;
                }
                break;
            }
        }
    }
    if (focusEvents_) HostFocusChanged();
}

// Whether a report of the host is one of the requests asked of it (which then goes, with the
// ones asked before it); otherwise the list is cleared: the host has moved on by itself.
template <typename T, typename Same>
bool Reported(std::deque<T>& asked, Same same) {
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (same(asked[i])) {
            asked.erase(asked.begin(), asked.begin() + static_cast<long>(i) + 1);
            return true;
        }
    }
    asked.clear();
    return false;
}

// The host placed (sized) the window: a report of the driver's own request is dropped; anything
// else is the host's own move, which the layer follows.
void SdlDisplay::HostMoved(WORD handle, Host& host, bool sized, int a, int b) {
    if (sized) {
        if (Reported(host.pushedSizes, [&](const SIZE& s) { return s.cx == a && s.cy == b; }))
            return;
        host.rect.right = host.rect.left + a;
        host.rect.bottom = host.rect.top + b;
    } else {
        if (Reported(host.pushedPlaces, [&](const POINT& p) { return p.x == a && p.y == b; }))
            return;
        OffsetRect(&host.rect, a - host.rect.left, b - host.rect.top);
    }
    RECT layer;
    HWND hwnd = HwndFromWord(handle);
    if (!GetWindowRect(hwnd, &layer) || SameRect(layer, host.rect)) return;
    RECT r = host.rect;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The layer may refuse a size (its minimum): the next Present puts the host right.
    if (GetWindowRect(hwnd, &layer) && !SameRect(layer, r)) host.rect = RECT{-1, -1, -1, -1};
}

void SdlDisplay::HostFocusChanged() {
    focusEvents_ = false;
    WORD h = hostFocus_;
    auto found = hosts_.find(h);
    Host* host = found == hosts_.end() ? nullptr : &found->second;
    if (focusAsked_) {
        // Reports that come before the host has taken the focus the layer gave are stale; the
        // state is looked at again once the host has had time to take it.
        if (h != focusAsked_ && GetTickCount() - focusAskedAt_ < kFocusTakeMs) {
            focusEvents_ = true;
            WakeLater(kFocusTakeMs);
            return;
        }
        focusAsked_ = 0;
    }
    // A pop-up (a menu) never holds the focus (with no window manager SDL gives it the focus as
    // it shows): the focus goes back to the active window.
    if (host && host->popup) {
        active_ = 0;  // the next Present gives the host focus to the active window again
        return;
    }
    if (!h) {
        if (GetActiveWindow()) DeactivateProgram();
        active_ = 0;
        return;
    }
    HWND target = GetLastActivePopup(HwndFromWord(h));
    if (!target || !IsWindowVisible(target) || !IsWindowEnabled(target)) target = HwndFromWord(h);
    if (GetActiveWindow() != target && IsWindowEnabled(target)) SetActiveWindow(target);
}

void SdlDisplay::Mouse(UINT message, Uint32 windowId, int x, int y) {
    Host* host = HostOf(windowId, nullptr);
    if (!host || !host->window) return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(host->window, &wx, &wy);
    POINT pt{wx + x, wy + y};
    if (message == WM_MOUSEMOVE) {
        if (pt.x == lastMouse_.x && pt.y == lastMouse_.y) return;
    }
    lastMouse_ = pt;
    PostMouseEvent(message, pt);
}

void SdlDisplay::Key(const SDL_KeyboardEvent& e) {
    bool altGr = false;
    UINT vk = VirtualKeyOf(e.keysym, &altGr);
    BOOL down = e.type == SDL_KEYDOWN;
    if (altGr) {
        // AltGr is Ctrl and Alt together, as on Windows.
        if (down && !altGrDown_) {
            PostKeyEventEx(VK_CONTROL, TRUE, KEYDATA_HOSTTEXT);
            PostKeyEventEx(VK_MENU, TRUE, KEYDATA_HOSTTEXT);
        } else if (!down && altGrDown_) {
            PostKeyEventEx(VK_MENU, FALSE, KEYDATA_HOSTTEXT);
            PostKeyEventEx(VK_CONTROL, FALSE, KEYDATA_HOSTTEXT);
        }
        altGrDown_ = down;
        return;
    }
    if (vk) PostKeyEventEx(vk, down, KEYDATA_HOSTTEXT);
}

// Host text as Windows-1252 characters; one that has no Windows-1252 spelling is '?'. While Alt
// alone or Ctrl alone is down the keys make their own characters (WM_SYSCHAR, control codes).
void SdlDisplay::Text(const char* utf8) {
    bool ctrl = GetAsyncKeyState(VK_CONTROL) < 0, alt = GetAsyncKeyState(VK_MENU) < 0;
    if (ctrl != alt) return;
    for (char c : Utf8ToAnsi(utf8)) PostCharEvent(static_cast<BYTE>(c));
}

std::unique_ptr<SdlDisplay> g_driver;
std::unique_ptr<DisplayUser> g_user;
User* g_previousUser = nullptr;

}  // namespace

bool StartDisplay(std::string* error) {
    if (g_driver) return true;
    auto driver = std::make_unique<SdlDisplay>();
    if (!driver->Open(error)) return false;
    g_driver = std::move(driver);
    SetWindowDisplay(g_driver.get());
    g_user = std::make_unique<DisplayUser>();
    g_previousUser = SetUser(g_user.get());
    return true;
}

void StopDisplay() {
    if (!g_driver) return;
    SetWindowDisplay(nullptr);
    SetUser(g_previousUser);
    g_user.reset();
    g_driver->Close();
    g_driver.reset();
}

void PresentNow() {
    if (!g_driver) return;
    g_driver->Pump();
    g_driver->Present();
    X11Sync();
}

bool DisplayRunning() {
    return g_driver != nullptr;
}

Start StartFromEnvironment() {
    const char* headless = std::getenv("QV_HEADLESS");
    const char* name = std::getenv("DISPLAY");
    if ((headless && *headless) || !name || !*name) return Start::Headless;
    std::string error;
    if (StartDisplay(&error)) return Start::Started;
    std::fprintf(stderr, "Cannot open the display %s: %s\n", name, error.c_str());
    return Start::Failed;
}

}  // namespace display
