// The window manager's model, shared by the files of the window layer: classes, windows, the
// queue, timers and hooks of the process. Never included outside platform/user.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/raster.h"
#include "platform/user/handle_blocks.h"
#include "platform/user/remote_windows.h"
#include "platform/user/window.h"

namespace user_internal {

struct WndClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0, cbWndExtra = 0;
    HINSTANCE inst = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    WORD menuId = 0;  // when the menu is named by a number
    ATOM atom = 0;
    bool system = false;  // the layer's own classes, never unregistered
};

// A window's own scroll bar (WS_HSCROLL, WS_VSCROLL).
struct WindowScrollBar {
    int minPos = 0, maxPos = 100, pos = 0;
    UINT disabled = 0;  // ESB_DISABLE_LTUP, ESB_DISABLE_RTDN
};

struct Wnd {
    WORD handle = 0;
    WndClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0, exStyle = 0;
    WORD id = 0;  // a child's id; a top-level window's menu
    HINSTANCE inst = nullptr;
    WORD parent = 0;  // the desktop for a top-level window
    WORD owner = 0;
    std::vector<WORD> children;  // Z order, topmost first
    RECT window{};  // in the parent's client coordinates (the screen for a top-level window)
    RECT client{};  // the same coordinates
    RECT normal{};  // the restored rectangle while minimized or maximized
    std::string text;
    std::vector<BYTE> extra;
    std::vector<std::pair<std::string, HANDLE>> props;
    DWORD subclassedBy = 0;    // the process whose procedure gets this window's messages first
    bool needSizeMove = true;  // WM_SIZE and WM_MOVE still owed at the first show
    bool destroying = false;
    WORD lastActivePopup = 0;
    // Painting: the update area (client coordinates, kept as its bounding rectangle).
    RECT update{};
    bool updateErase = false;
    bool ncPaint = false;
    bool inBeginPaint = false;
    bool paintedSinceDispatch = false;
    Raster surface;
    WindowScrollBar scroll[2];  // SB_HORZ, SB_VERT
};

struct Timer {
    WORD hwnd;
    UINT id;
    UINT elapse;
    TIMERPROC proc;
    LPARAM procToken;
    DWORD due;
};

struct Hook {
    int type;
    HOOKPROC proc;
    WORD handle;
};

struct InputEvent {
    UINT message;   // WM_KEYDOWN, WM_KEYUP, WM_CHAR or a mouse message
    WPARAM wParam;  // the key or character
    LPARAM lParam;  // key data
    POINT pt;
    DWORD time;
};

struct State {
    HandleAllocator handles{nullptr};
    std::unordered_map<WORD, std::unique_ptr<Wnd>> windows;
    std::vector<std::unique_ptr<WndClass>> classes;
    WORD desktop = 0;
    WORD active = 0, focus = 0, capture = 0;
    std::deque<std::function<void()>> incoming;
    std::deque<MSG> posted;                   // holds a marker (kQueuedCallMarker) for each call
    std::deque<std::function<void()>> calls;  // queued calls, in the order of their markers
    std::deque<InputEvent> input;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT nextTimerId = 1;
    std::vector<Hook> hooks;  // newest first
    WORD nextHook = 1;
    int inIncomingSend = 0;
    DWORD messageTime = 0;
    POINT messagePos{};
    BYTE keyState[256] = {};    // as of the last input message taken
    BYTE asyncState[256] = {};  // as of now
    POINT cursor{};
    UINT lastClickMsg = 0;
    WORD lastClickWnd = 0;
    DWORD lastClickTime = 0;
    POINT lastClickPt{};
};

State& S();

Wnd* Find(WORD h);
inline Wnd* Find(HWND h) {
    return Find(WordFromHwnd(h));
}
Wnd* Desktop();
inline HWND H(const Wnd* w) {
    return w ? HwndFromWord(w->handle) : nullptr;
}
inline HWND H(WORD w) {
    return HwndFromWord(w);
}
bool IsTopLevel(const Wnd* w);
Wnd* TopLevelOf(Wnd* w);
// The screen position of the client area's (0, 0).
POINT ClientOrigin(const Wnd* w);
// The window's rectangle in its own window coordinates ((0,0) at its top-left) of its client area.
RECT ClientInWindow(const Wnd* w);
bool Visible(const Wnd* w);  // it and every ancestor

LRESULT Send(Wnd* w, UINT msg, WPARAM wParam, LPARAM lParam);

// Geometry and Z order (window_pos.cpp).
void InsertInZOrder(Wnd* parent, Wnd* w, WORD after);
void RemoveFromZOrder(Wnd* w);
void ResizeSurface(Wnd* w);

// Activation and focus (focus.cpp).
void ActivateWindow(Wnd* w, bool fromSetWindowPos, WPARAM how = WA_ACTIVE);
void ActivateOtherWindow(Wnd* leaving);
void FocusLeaving(Wnd* w);  // w is being hidden or destroyed: the focus or capture moves off it

// Painting (paint.cpp).
void InvalidateWnd(Wnd* w, const RECT* clientRect, bool erase, bool children);
void InvalidateNonClient(Wnd* w);
void InvalidateParentArea(Wnd* w, const RECT& windowRectInParent);
Wnd* NextWindowToPaint(WORD filter);
void ValidateAfterDispatch(Wnd* w);
void ReleaseWindowDCs(WORD h);  // the window is going: its DCs go with it
void NoteDisplayChange();       // what the windows show may have changed (window_display.h)

// A window's own scroll bars (window_scroll.cpp).
bool HasScrollBar(const Wnd* w, int bar);
void PaintWindowScrollBars(Wnd* w, HDC hdc);
// A click at screen on the bar (SB_HORZ or SB_VERT): tracks it until the button comes up.
void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen);

// Cursors and the CBT hook (cursor.cpp).
void SendSetCursor(WORD target, int hit, UINT mouseMessage);
LRESULT DefSetCursor(Wnd* w, WPARAM wParam, LPARAM lParam);
// Whether a WH_CBT hook answers non-zero (prevents the action).
bool CbtRefuses(int code, WPARAM wParam, LPARAM lParam);

// The queue (message_queue.cpp).
void RemoveWindowFromQueue(WORD h);
void KillWindowTimers(WORD h);
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int type);

// String atoms of the process (registered messages, class atoms): same name, same value.
ATOM AddStringAtom(const std::string& name);
LONG TimerProcToLong(TIMERPROC proc);
TIMERPROC TimerProcFromLong(LONG value);

void ResetQueue();
void ResetPaint();

// Windows of other processes (remote_windows.cpp): the hook in force (null when alone), and the
// notice that one of this process's top-level windows appeared, went or changed.
RemoteWindows* Remote();
void TopLevelChanged(const Wnd* w);  // w is checked to be top-level
void TopLevelsChanged();

// Subclassing across processes (remote_subclass.cpp): a message of a window another process
// subclassed goes to that process first (false: it did not take it, and the window's own
// procedure runs); the procedure of another process's window as GWL_WNDPROC sees it, and its
// replacement; every subclass across processes ends (the desktop changed).
bool SendToRemoteSubclass(Wnd* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
LONG GetRemoteWindowProc(HWND hwnd);
LONG SetRemoteWindowProc(HWND hwnd, LONG value);
void EndRemoteSubclasses();

}  // namespace user_internal
