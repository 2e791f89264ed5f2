// Window classes, the creation and destruction of windows with the messages Windows sends on the
// way, window words, longs, texts and properties, and the queries of the window tree.
#include <algorithm>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog_common.h"
#include "platform/user/menu.h"
#include "platform/user/window_internal.h"

namespace user_internal {

namespace {
// Serves handle blocks until SetHandleBlockSource installs another source, and again whenever that
// is called with null.
PrivateHandleBlockSource g_privateSource;
HandleBlockSource* g_source = &g_privateSource;
}  // namespace

// Builds the shared state on first use and hands the allocator its source once. Later changes of
// source reach the allocator through SetHandleBlockSource.
State& S() {
    static State state;
    static bool init = false;
    if (!init) {
        init = true;
        state.handles.SetSource(g_source);
    }
    return state;
}

// Zero and unknown handles give null. The pointer is owned by the map and dies when the window is
// erased, so code that sends a message or calls a hook keeps the handle and calls Find again
// afterwards.
Wnd* Find(WORD h) {
    if (h == 0) return nullptr;
    auto& m = S().windows;
    auto it = m.find(h);
    return it == m.end() ? nullptr : it->second.get();
}

// Creates the desktop window on the first call and returns the same one afterwards. It is given no
// class and no procedure here, and it is the root at which the walks up the tree stop.
Wnd* Desktop() {
    State& s = S();
    if (s.desktop == 0) {
        auto w = std::make_unique<Wnd>();
        w->handle = s.handles.Allocate();
        w->style = WS_VISIBLE | WS_CLIPCHILDREN;
        w->window = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        w->client = w->window;
        w->needSizeMove = false;
        w->text = "";
        // The handle is recorded before ResizeSurface runs, so a nested call to Desktop() finds
        // this window and does not create a second one.
        s.desktop = w->handle;
        s.windows[w->handle] = std::move(w);
        ResizeSurface(Find(s.desktop));
    }
    return Find(s.desktop);
}

// Direct children of the desktop count, owned pop-ups included, because an owner is not a parent.
// The desktop itself does not count.
bool IsTopLevel(const Wnd* w) {
    return w && w->parent == S().desktop && w->handle != S().desktop;
}

// Climbs the parents to the direct child of the desktop. Null stays null; the desktop, or a window
// whose parent cannot be found, ends the climb and is returned as it is.
Wnd* TopLevelOf(Wnd* w) {
    while (w && !IsTopLevel(w)) {
        Wnd* p = Find(w->parent);
        if (!p || p->handle == S().desktop) break;
        w = p;
    }
    return w;
}

// Each client rectangle is held relative to the parent's client area, so the screen position is
// the sum along the chain. A client area at (10, 20) inside a top-level one at (100, 80) starts at
// (110, 100).
POINT ClientOrigin(const Wnd* w) {
    POINT o{w->client.left, w->client.top};
    for (const Wnd* p = Find(w->parent); p && p->handle != S().desktop; p = Find(p->parent)) {
        o.x += p->client.left;
        o.y += p->client.top;
    }
    return o;
}

// Both rectangles share the parent's coordinates, so subtracting the window's corner gives the
// client area within the window: window left 100 and client left 104 give 4.
RECT ClientInWindow(const Wnd* w) {
    return {w->client.left - w->window.left, w->client.top - w->window.top,
            w->client.right - w->window.left, w->client.bottom - w->window.top};
}

// True when the chain reaches the desktop with WS_VISIBLE set at each step. One hidden ancestor, a
// broken chain or null gives false.
bool Visible(const Wnd* w) {
    for (; w; w = Find(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (w->handle == S().desktop) return true;
    }
    return false;
}

// Calls the procedure directly, so handlers may re-enter any function here and may destroy w
// before this returns. If another process has subclassed the window it is asked first; when it
// gives no result, the window's own procedure answers.
LRESULT Send(Wnd* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!w) return 0;
    if (w->subclassedBy) {
        const WORD h = w->handle;
        LRESULT result = 0;
        if (SendToRemoteSubclass(w, msg, wParam, lParam, &result)) return result;
        w = Find(h);  // the other process may have destroyed it meanwhile
        if (!w) return 0;
    }
    if (!w->proc) return 0;
    return w->proc(H(w), msg, wParam, lParam);
}

}  // namespace user_internal

using namespace user_internal;

// Takes effect at once on the existing state and returns the previous source so that a caller can
// put it back. Just the pointer is kept, so the source must outlive its use.
HandleBlockSource* SetHandleBlockSource(HandleBlockSource* source) {
    HandleBlockSource* previous = g_source;
    g_source = source ? source : &g_privateSource;
    S().handles.SetSource(g_source);
    return previous;
}

// --- Procedures as 32-bit values -----------------------------------------------------------------

namespace {

// Procedures are appended and not removed, so an index handed out as part of a 32-bit value keeps
// naming the same procedure.
std::vector<WNDPROC>& ProcTable() {
    static std::vector<WNDPROC> table;
    return table;
}
// Marks the top byte of a procedure value; the low 24 bits are the index into the table.
// WndProcFromLong uses the mark to turn away other numbers.
constexpr LONG kProcBase = 0x5B000000;

// An atom is matched whatever the instance. A name is matched without regard to case, preferring
// the class registered by inst over the first one of that name from another instance.
WndClass* FindClass(LPCSTR name, HINSTANCE inst) {
    if (!name) return nullptr;
    auto& classes = S().classes;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
        for (auto& c : classes) {
            if (c->atom == atom) return c.get();
        }
        return nullptr;
    }
    WndClass* global = nullptr;
    for (auto& c : classes) {
        if (!AnsiEqualNoCase(c->name, name)) continue;
        if (c->inst == inst) return c.get();
        // The search goes on after this match, since a class of the right instance may stand later
        // in the list.
        if (!global) global = c.get();
    }
    return global;
}

// The window's extra bytes [offset, offset + size): copied into out (when given), then written
// from in (when given). False, touching nothing, when the range does not lie within them.
bool AccessExtraBytes(std::vector<BYTE>& bytes, int offset, std::size_t size, void* out,
                      const void* in) {
    // The sign is tested before the cast, which would turn a negative offset into a huge one. With
    // 4 extra bytes a LONG fits at offset 0, but at offset 2 it would end at 6 and is refused.
    if (offset < 0 || static_cast<std::size_t>(offset) + size > bytes.size()) return false;
    BYTE* at = bytes.data() + offset;
    // The old bytes are copied out before the new ones go in, so a setter gets the previous value
    // from a single call.
    if (out) std::memcpy(out, at, size);
    if (in) std::memcpy(at, in, size);
    return true;
}

}  // namespace

// Searches before appending, so the same procedure always gives the same value: the first one seen
// is 0x5B000000, the second 0x5B000001. Null is 0.
LONG WndProcToLong(WNDPROC proc) {
    if (!proc) return 0;
    auto& t = ProcTable();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == proc) return kProcBase | static_cast<LONG>(i);
    }
    t.push_back(proc);
    return kProcBase | static_cast<LONG>(t.size() - 1);
}

WNDPROC WndProcFromLong(LONG value) {
    // A value without the mark, or with an index past the table, gives null, so an arbitrary
    // number is not called as a procedure.
    if ((value & 0xFF000000) != kProcBase) return nullptr;
    std::size_t i = static_cast<std::size_t>(value & 0x00FFFFFF);
    auto& t = ProcTable();
    return i < t.size() ? t[i] : nullptr;
}

// --- Classes -------------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
    // The name must be text here, not an atom, because it is copied into the class and the atom is
    // made from it.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
        return 0;
    if (wc->cbWndExtra < 0 || wc->cbClsExtra < 0) return 0;
    // Two instances may each register the same name, unless the class already there has
    // CS_GLOBALCLASS, which blocks the name for everyone.
    for (auto& c : S().classes) {
        if (AnsiEqualNoCase(c->name, wc->lpszClassName) &&
            (c->inst == wc->hInstance || (c->style & CS_GLOBALCLASS)))
            return 0;
    }
    auto c = std::make_unique<WndClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cbClsExtra = wc->cbClsExtra;
    c->cbWndExtra = wc->cbWndExtra;
    c->inst = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    // A menu is held either as a number or as a name. With menuId 0 and an empty menuName the
    // class has no menu, which is what CreateWindowEx tests.
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName))
            c->menuId = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(wc->lpszMenuName));
        else
            c->menuName = wc->lpszMenuName;
    }
    c->atom = AddStringAtom(c->name);
    // Read now, because c is empty once it has been moved into the list.
    ATOM atom = c->atom;
    S().classes.push_back(std::move(c));
    return atom;
}

// System classes cannot be removed. Neither can a class that a window still uses, since windows
// hold a plain pointer to it that would dangle.
BOOL UnregisterClass(LPCSTR className, HINSTANCE inst) {
    WndClass* c = FindClass(className, inst);
    if (!c || c->system) return FALSE;
    for (auto& [h, w] : S().windows) {
        if (w->cls == c) return FALSE;  // still in use
    }
    auto& classes = S().classes;
    // The list holds owning pointers, so closing the gap moves pointers and not classes; the cls
    // pointers of other windows stay valid.
    classes.erase(
        std::remove_if(classes.begin(), classes.end(), [c](const auto& p) { return p.get() == c; }),
        classes.end());
    return TRUE;
}

// The menu and class names written to out point into the class itself, so they last no longer than
// its registration.
BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out) {
    WndClass* c = FindClass(className, inst);
    if (!c || !out) return FALSE;
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->cbClsExtra;
    out->cbWndExtra = c->cbWndExtra;
    out->hInstance = c->inst;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    out->lpszMenuName = c->menuId ? MAKEINTRESOURCE(c->menuId)
                                  : (c->menuName.empty() ? nullptr : c->menuName.c_str());
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

// Copies at most max - 1 characters and a terminator, and returns the number copied: "Button" with
// max 4 gives "But" and 3. A window of another process is looked up in the desktop's table.
int GetClassName(HWND hwnd, LPSTR buffer, int max) {
    Wnd* w = Find(hwnd);
    DesktopWindowInfo info;
    if (!w && hwnd && Remote() && Remote()->Lookup(WordFromHwnd(hwnd), &info)) {
        if (!buffer || max <= 0) return 0;
        int n = std::min<int>(static_cast<int>(info.className.size()), max - 1);
        std::memcpy(buffer, info.className.data(), static_cast<std::size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    if (!w || !w->cls || !buffer || max <= 0) return 0;
    int n = std::min<int>(static_cast<int>(w->cls->name.size()), max - 1);
    std::memcpy(buffer, w->cls->name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

// --- Creation ------------------------------------------------------------------------------------

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menu, HINSTANCE inst, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, cx, cy, parent, menu, inst, param);
}

namespace {

// Tells each ancestor in turn, passing the handle and id of the window where it began, not those
// of the level reached. It stops below the desktop, at a window that is not a child, or at one
// with WS_EX_NOPARENTNOTIFY.
void NotifyParents(Wnd* w, UINT event) {
    WORD id = w->id;
    WORD child = w->handle;
    Wnd* cur = w;
    while ((cur->style & WS_CHILD) && !(cur->exStyle & WS_EX_NOPARENTNOTIFY)) {
        Wnd* p = Find(cur->parent);
        if (!p || p->handle == S().desktop) break;
        Send(p, WM_PARENTNOTIFY, event, MAKELPARAM(child, id));
        // The handler may have destroyed the window being reported, in which case there is nothing
        // left to announce further up.
        if (!Find(child)) return;
        cur = p;
    }
}

// Frees the window and its children after WM_NCDESTROY, children first.
void FreeWindow(WORD h) {
    Wnd* w = Find(h);
    if (!w) return;
    // Works on a copy, because freeing a child runs its procedure and takes it out of the tree
    // while the loop is going.
    std::vector<WORD> children = w->children;
    for (WORD c : children) FreeWindow(c);
    w = Find(h);
    if (!w) return;
    // The window is still in the map here, so its procedure can use the handle during this last
    // message.
    Send(w, WM_NCDESTROY, 0, 0);
    w = Find(h);
    if (!w) return;
    State& s = S();
    // Nothing may keep naming the handle once it is freed, since a later window can be given the
    // same number.
    if (s.focus == h) s.focus = 0;
    if (s.capture == h) s.capture = 0;
    if (s.active == h) s.active = 0;
    RemoveFromZOrder(w);
    ReleaseWindowDCs(h);
    NoteDisplayChange();
    RemoveWindowFromQueue(h);
    KillWindowTimers(h);
    // Surviving windows drop their references too, or a new window with this handle would appear
    // as their owner or last pop-up.
    for (auto& [other, ow] : s.windows) {
        if (ow->owner == h) ow->owner = 0;
        if (ow->lastActivePopup == h) ow->lastActivePopup = 0;
    }
    // Must be asked before the erase, which deletes the object w points to.
    bool topLevel = IsTopLevel(w);
    s.windows.erase(h);
    // The handle goes back to the allocator after the window and what was keyed by it are gone.
    s.handles.Free(h);
    if (topLevel) TopLevelsChanged();
}

// Sends WM_DESTROY to the parent first and then downwards, the reverse of FreeWindow. For A with
// child B the order is WM_DESTROY to A and B, then WM_NCDESTROY to B and A.
void SendDestroy(WORD h) {
    Wnd* w = Find(h);
    if (!w) return;
    State& s = S();
    if (s.capture == h) s.capture = 0;
    Send(w, WM_DESTROY, 0, 0);
    w = Find(h);
    if (!w) return;
    std::vector<WORD> children = w->children;
    for (WORD c : children) {
        // Marks the child so that a DestroyWindow on it from a handler returns at once and does
        // not start a second teardown.
        if (Wnd* cw = Find(c)) cw->destroying = true;
        SendDestroy(c);
    }
}

}  // namespace

// Registers the window hidden, then sends WM_GETMINMAXINFO where it applies, asks the creation
// hook, and sends WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE before notifying parents and showing
// it. Any of these calls may destroy the window, so the code looks it up again by h and returns
// null if it is gone.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
    State& s = S();
    Wnd* desktop = Desktop();
    WndClass* cls = FindClass(className, inst);
    if (!cls) {
        // The standard control classes exist from the start, as the system's own classes do.
        RegisterStandardControls();
        cls = FindClass(className, inst);
    }
    if (!cls) return nullptr;
    Wnd* parentWnd = nullptr;
    WORD remoteOwner = 0;  // a top-level window of another process that owns this one
    if (parent) {
        parentWnd = Find(parent);
        DesktopWindowInfo info;
        // A parent handle unknown in this process is accepted for a window without WS_CHILD, where
        // it can name an owner elsewhere. A child needs its parent in this process.
        if (!parentWnd && !(style & WS_CHILD) && Remote() &&
            Remote()->Lookup(WordFromHwnd(parent), &info))
            remoteOwner = info.handle;
        else if (!parentWnd)
            return nullptr;
    }
    if ((style & WS_CHILD) && !parentWnd) return nullptr;

    auto owned = std::make_unique<Wnd>();
    Wnd* w = owned.get();
    w->handle = s.handles.Allocate();
    // No handle could be allocated. Nothing is registered yet, so owned simply frees the object.
    if (w->handle == 0) return nullptr;
    w->cls = cls;
    w->proc = cls->proc;
    // The visible bit is held back until ShowWindow at the end, so the window does not count as
    // visible while its creation messages run.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->inst = inst;
    w->extra.assign(static_cast<std::size_t>(cls->cbWndExtra), 0);
    if (style & WS_CHILD) {
        w->parent = parentWnd->handle;
        // For a child the menu argument carries the control id, which is why the menu bar code
        // below skips children.
        w->id = WordFromHandle(menu);
        // CW_USEDEFAULT in x also overrides y, and in cx also overrides cy, whatever the caller
        // passed there.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (cx == CW_USEDEFAULT) cx = cy = 0;
    } else {
        w->parent = desktop->handle;
        // An owner is a top-level window: when a button is passed as parent, the frame around it
        // becomes the owner. Passing the desktop means no owner.
        if (parentWnd && parentWnd != desktop) w->owner = TopLevelOf(parentWnd)->handle;
        if (remoteOwner) w->owner = remoteOwner;
        w->id = WordFromHandle(menu);
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (cx == CW_USEDEFAULT) {
            // Three quarters of the screen by default; on a 640 by 480 screen that is 480 by 360.
            cx = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
            cy = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
        }
    }
    if (Wnd* p = Find(w->parent); p && p->handle != desktop->handle)
        w->exStyle &= ~WS_EX_TOPMOST;  // only top-level windows are topmost
    // An owned window takes over topmost from its owner, even when exStyle did not ask for it.
    if (Wnd* o = Find(w->owner); o && (o->exStyle & WS_EX_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
    WORD h = w->handle;
    // The window enters the map and the Z order before the first message, so its procedure can
    // already use the handle.
    s.windows[h] = std::move(owned);
    InsertInZOrder(Find(w->parent), w, WordFromHwnd(HWND_TOP));

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    // Handlers see the style as requested, with WS_VISIBLE, although the window's own style does
    // not have that bit yet.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // Applies to windows with a sizing frame and to overlapped ones, meaning neither WS_POPUP nor
    // WS_CHILD.
    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
        MINMAXINFO mmi{};
        int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
        // A maximized window is larger than the screen by its frame on both sides, so the frame
        // falls outside: with a width of 640 and a frame of 4 it is 648 wide and starts at -4.
        mmi.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN) + 2 * fx,
                         GetSystemMetrics(SM_CYSCREEN) + 2 * fy};
        mmi.ptMaxPosition = {-fx, -fy};
        mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        SendMessage(H(h), WM_GETMINMAXINFO, 0, &mmi);
        // The minimum is applied last and so wins if a handler sets it above the maximum. A cx of
        // 50 with a minimum of 100 becomes 100.
        cx = std::max(std::min(cx, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
        cy = std::max(std::min(cy, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
        if (!Find(h)) return nullptr;
    }
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    w = Find(h);
    w->window = {x, y, x + cx, y + cy};
    // Stands in until WM_NCCALCSIZE has answered, so messages sent before that see a client area
    // as large as the window.
    w->client = w->window;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;

    if (!(style & WS_CHILD)) {
        // A top-level window's menu bar: the one given, or its class's.
        HMENU bar = menu;
        // The class's menu is loaded when the caller gave none; the number takes precedence over
        // the name.
        if (!bar && (cls->menuId || !cls->menuName.empty()))
            bar = LoadMenu(cls->inst,
                           cls->menuId ? MAKEINTRESOURCE(cls->menuId) : cls->menuName.c_str());
        if (bar) AttachMenuBar(H(h), bar);
    }
    {
        CBT_CREATEWND cbt{&cs, HWND_TOP};
        LParamOf token(&cbt);
        if (CbtRefuses(HCBT_CREATEWND, h, token)) {
            // A refusal here or at WM_NCCREATE frees the window directly: it gets WM_NCDESTROY but
            // no WM_DESTROY, since it never received WM_CREATE.
            if (Find(h)) FreeWindow(h);
            return nullptr;
        }
        if (!(w = Find(h))) return nullptr;
    }
    if (!SendMessage(H(h), WM_NCCREATE, 0, &cs)) {
        if (Find(h)) FreeWindow(h);
        return nullptr;
    }
    if (!(w = Find(h))) return nullptr;
    // The procedure receives the window rectangle in the parent's coordinates and shrinks it in
    // place to the client area.
    RECT client = w->window;
    SendMessage(H(h), WM_NCCALCSIZE, 0, &client);
    if (!(w = Find(h))) return nullptr;
    w->client = client;
    ResizeSurface(w);
    if (SendMessage(H(h), WM_CREATE, 0, &cs) == -1) {
        // By now the window may have made children and owned windows in WM_CREATE, so it goes
        // through the full destruction.
        DestroyWindow(H(h));
        return nullptr;
    }
    if (!(w = Find(h))) return nullptr;
    NotifyParents(w, WM_CREATE);
    if (!(w = Find(h))) return nullptr;
    if (style & WS_VISIBLE) {
        // Maximize wins when both state bits are set.
        ShowWindow(H(h), (style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                         : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                 : SW_SHOW);
    }
    if (!(w = Find(h))) return nullptr;
    TopLevelChanged(w);
    return H(h);
}

// Asks the hook, notifies parents, hides the window, moves focus and activation away, destroys
// owned windows, and then sends the destroy messages and frees everything. Returns FALSE for an
// unknown window, the desktop or a refusal, and TRUE if a handler finished the job on the way.
BOOL DestroyWindow(HWND hwnd) {
    State& s = S();
    Wnd* w = Find(hwnd);
    if (!w || w->handle == s.desktop) return FALSE;
    // A handler that destroys a window already on its way out gets TRUE and no second round of
    // messages.
    if (w->destroying) return TRUE;
    WORD h = w->handle;
    // Asked before the destroying mark is set, so a refused window stays fully usable and can be
    // destroyed later.
    if (CbtRefuses(HCBT_DESTROYWND, h, 0) || !(w = Find(h))) return FALSE;
    w->destroying = true;
    NotifyParents(w, WM_DESTROY);
    if (!(w = Find(h))) return TRUE;
    if (w->style & WS_VISIBLE) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        if (!(w = Find(h))) return TRUE;
    }
    // Focus and activation move on while the window still exists, before its procedure sees
    // WM_DESTROY.
    FocusLeaving(w);
    if (s.active == h) ActivateOtherWindow(w);
    if (!Find(h)) return TRUE;
    // Owned windows go first.
    std::vector<WORD> ownedList;
    // Handles are collected first, because DestroyWindow erases entries from the map this loop
    // walks.
    for (auto& [oh, ow] : s.windows) {
        if (ow->owner == h) ownedList.push_back(oh);
    }
    for (WORD o : ownedList) DestroyWindow(H(o));
    if (!Find(h)) return TRUE;
    SendDestroy(h);
    // The menu bar still set after WM_DESTROY and the system menu go with the window, so a later
    // window with the same handle has neither.
    FreeWindow(h);
    ReleaseWindowMenus(hwnd);
    return TRUE;
}

// Windows of this process are found in the map; for others the desktop's table is asked which
// process has the handle.
BOOL IsWindow(HWND hwnd) {
    if (Find(hwnd)) return TRUE;
    return hwnd && Remote() && Remote()->WindowProcess(WordFromHwnd(hwnd)) != 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// --- Words, longs, properties --------------------------------------------------------------------

WORD GetWindowWord(HWND hwnd, int offset) {
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    // The negative constants name fields; other offsets address the extra bytes. A negative offset
    // not listed falls through to AccessExtraBytes, which refuses it, giving 0.
    switch (offset) {
        case GWW_ID:
            return w->id;
        case GWW_HINSTANCE:
            return WordFromHandle(w->inst);
        case GWW_HWNDPARENT:
            return WordFromHwnd(GetParent(hwnd));
    }
    WORD v = 0;
    return AccessExtraBytes(w->extra, offset, sizeof v, &v, nullptr) ? v : 0;
}

WORD SetWindowWord(HWND hwnd, int offset, WORD value) {
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    WORD old = 0;
    switch (offset) {
        case GWW_ID:
            old = GetWindowWord(hwnd, offset);
            w->id = value;
            return old;
        case GWW_HINSTANCE:
            old = GetWindowWord(hwnd, offset);
            w->inst = HandleFromWord<HINSTANCE>(value);
            return old;
        case GWW_HWNDPARENT:
            old = GetWindowWord(hwnd, offset);
            // For a child the value is ignored and its parent still returned; SetParent is the
            // call that moves it in the tree.
            if (!(w->style & WS_CHILD)) w->owner = value;
            return old;
    }
    // A refused range also returns 0, so the result alone does not tell it from an old value of 0.
    return AccessExtraBytes(w->extra, offset, sizeof value, &old, &value) ? old : 0;
}

LONG GetWindowLong(HWND hwnd, int offset) {
    Wnd* w = Find(hwnd);
    // For a window not in this process the procedure is the one value that can be read.
    if (!w) return offset == GWL_WNDPROC ? GetRemoteWindowProc(hwnd) : 0;
    switch (offset) {
        case GWL_WNDPROC:
            return WndProcToLong(w->proc);
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
    }
    LONG v = 0;
    return AccessExtraBytes(w->extra, offset, sizeof v, &v, nullptr) ? v : 0;
}

LONG SetWindowLong(HWND hwnd, int offset, LONG value) {
    Wnd* w = Find(hwnd);
    if (!w) return offset == GWL_WNDPROC ? SetRemoteWindowProc(hwnd, value) : 0;
    LONG old = 0;
    switch (offset) {
        case GWL_WNDPROC: {
            // The value must come from WndProcToLong. An unknown one changes nothing and returns
            // 0; otherwise the old value can be turned back with WndProcFromLong and called
            // through CallWindowProc.
            WNDPROC proc = WndProcFromLong(value);
            if (!proc) return 0;
            old = GetWindowLong(hwnd, offset);
            w->proc = proc;
            return old;
        }
        case GWL_STYLE:
            old = GetWindowLong(hwnd, offset);
            // Stores the bits without showing, hiding or resizing the window itself.
            w->style = static_cast<DWORD>(value);
            TopLevelChanged(w);
            return old;
        case GWL_EXSTYLE:
            old = GetWindowLong(hwnd, offset);
            w->exStyle = static_cast<DWORD>(value);
            return old;
    }
    return AccessExtraBytes(w->extra, offset, sizeof value, &old, &value) ? old : 0;
}

WORD GetClassWord(HWND hwnd, int offset) {
    Wnd* w = Find(hwnd);
    if (!w || !w->cls) return 0;
    switch (offset) {
        case GCW_STYLE:
            return w->cls->style;
        case GCW_HBRBACKGROUND:
            return WordFromHandle(w->cls->background);
        case GCW_CBWNDEXTRA:
            return static_cast<WORD>(w->cls->cbWndExtra);
        case GCW_CBCLSEXTRA:
            return static_cast<WORD>(w->cls->cbClsExtra);
    }
    return 0;
}

// Gives the procedure the class was registered with, even if SetWindowLong has replaced the
// window's own. Other offsets are answered by GetClassWord, widened.
LONG GetClassLong(HWND hwnd, int offset) {
    Wnd* w = Find(hwnd);
    if (!w || !w->cls) return 0;
    if (offset == GCL_WNDPROC) return WndProcToLong(w->cls->proc);
    return GetClassWord(hwnd, offset);
}

namespace {

// Makes one key form for both kinds of name: atom 5 becomes "#5", and text is put in upper case so
// that lookups ignore case. The text "#5" therefore names the same property as atom 5.
std::string PropKey(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return AnsiUpperString(name);
}

}  // namespace

// Replaces the value if the key exists, so a key appears at most once and RemoveProp can stop at
// the first match.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
    Wnd* w = Find(hwnd);
    if (!w || !name) return FALSE;
    std::string key = PropKey(name);
    for (auto& p : w->props) {
        if (p.first == key) {
            p.second = data;
            return TRUE;
        }
    }
    w->props.emplace_back(key, data);
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
    Wnd* w = Find(hwnd);
    if (!w || !name) return nullptr;
    std::string key = PropKey(name);
    for (auto& p : w->props) {
        if (p.first == key) return p.second;
    }
    return nullptr;
}

// Hands the stored value back without freeing it. Null means either no such property or a stored
// null.
HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
    Wnd* w = Find(hwnd);
    if (!w || !name) return nullptr;
    std::string key = PropKey(name);
    for (auto it = w->props.begin(); it != w->props.end(); ++it) {
        if (it->first == key) {
            HANDLE h = it->second;
            w->props.erase(it);
            return h;
        }
    }
    return nullptr;
}

// --- Text ----------------------------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) return FALSE;
    // The procedure decides what the text is, so a control can keep its own; null is sent as an
    // empty text.
    return SendMessage(hwnd, WM_SETTEXT, 0, text ? text : "") != 0;
}

// The title of another process's top-level window comes from the desktop's table.
static bool RemoteTitle(HWND hwnd, std::string* title) {
    DesktopWindowInfo info;
    // Also false for a window of this process, which sends the callers on to ask its procedure by
    // message.
    if (Find(hwnd) || !Remote() || !Remote()->Lookup(WordFromHwnd(hwnd), &info)) return false;
    *title = info.title;
    return true;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int max) {
    if (!IsWindow(hwnd) || !buffer || max <= 0) return 0;
    // Ends the buffer first, so it holds a valid empty text even if the procedure writes nothing.
    buffer[0] = '\0';
    if (std::string title; RemoteTitle(hwnd, &title)) {
        int n = std::min<int>(static_cast<int>(title.size()), max - 1);
        std::memcpy(buffer, title.data(), static_cast<std::size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), buffer));
}

int GetWindowTextLength(HWND hwnd) {
    if (!IsWindow(hwnd)) return 0;
    if (std::string title; RemoteTitle(hwnd, &title)) return static_cast<int>(title.size());
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// --- The tree ------------------------------------------------------------------------------------

HWND GetDesktopWindow() {
    return H(Desktop());
}

// An overlapped window gives null even when it has an owner; GetWindow with GW_OWNER reports that
// one.
HWND GetParent(HWND hwnd) {
    Wnd* w = Find(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return H(w->parent);
    if (w->style & WS_POPUP) return w->owner ? H(w->owner) : nullptr;
    return nullptr;
}

// Moves a window to the top of another parent's children and returns the old parent; a null
// newParent means the desktop. The style bits and the rectangles are left as they are.
HWND SetParent(HWND child, HWND newParent) {
    Wnd* w = Find(child);
    Wnd* p = newParent ? Find(newParent) : Desktop();
    if (!w || !p || w->handle == S().desktop) return nullptr;
    // Climbs from the new parent and refuses if it meets the window itself: with B inside A,
    // moving A into B goes B, then A, and stops.
    for (Wnd* a = p; a; a = Find(a->parent)) {
        if (a == w) return nullptr;  // would make a cycle
    }
    Wnd* old = Find(w->parent);
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // Hidden while still under the old parent and shown again under the new one, without being
    // activated.
    if (wasVisible) ShowWindow(child, SW_HIDE);
    RemoveFromZOrder(w);
    w->parent = p->handle;
    InsertInZOrder(p, w, WordFromHwnd(HWND_TOP));
    if (wasVisible) ShowWindow(child, SW_SHOWNA);
    TopLevelsChanged();
    return H(old);
}

// Siblings are kept in Z order, topmost first. For children A, B, C, asking from B gives A as
// first and previous, and C as next and last; stepping past either end gives null.
HWND GetWindow(HWND hwnd, UINT cmd) {
    Wnd* w = Find(hwnd);
    if (!w) return nullptr;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : H(w->children.front());
    if (cmd == GW_OWNER) return w->owner ? H(w->owner) : nullptr;
    Wnd* p = Find(w->parent);
    if (!p) return nullptr;
    auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), w->handle);
    if (it == sib.end()) return nullptr;
    switch (cmd) {
        case GW_HWNDFIRST:
            return H(sib.front());
        case GW_HWNDLAST:
            return H(sib.back());
        case GW_HWNDNEXT:
            return it + 1 == sib.end() ? nullptr : H(*(it + 1));
        case GW_HWNDPREV:
            return it == sib.begin() ? nullptr : H(*(it - 1));
    }
    return nullptr;
}

HWND GetTopWindow(HWND parent) {
    return GetWindow(parent ? parent : GetDesktopWindow(), GW_CHILD);
}
HWND GetNextWindow(HWND hwnd, UINT cmd) {
    return GetWindow(hwnd, cmd);
}

// Climbs for as long as WS_CHILD is set, so indirect children count, but ownership does not, and a
// window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
    Wnd* w = Find(hwnd);
    WORD p = WordFromHwnd(parent);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == p) return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    // The callback may create or destroy windows, so a copy is walked and those gone meanwhile are
    // skipped.
    std::vector<WORD> list = Desktop()->children;
    for (WORD h : list) {
        if (Find(h) && !proc(H(h), lParam)) return FALSE;
    }
    if (RemoteWindows* r = Remote()) {
        for (const auto& info : r->TopLevelWindows()) {
            if (!proc(H(info.handle), lParam)) return FALSE;
        }
    }
    return TRUE;
}

namespace {
// Visits each child and then its descendants before the next sibling. False means the callback
// asked to stop and is passed up through all levels; a parent that has vanished just ends its
// branch.
bool EnumChildren(WORD parent, WNDENUMPROC proc, LPARAM lParam) {
    Wnd* p = Find(parent);
    if (!p) return true;
    std::vector<WORD> list = p->children;
    for (WORD h : list) {
        if (!Find(h)) continue;
        if (!proc(H(h), lParam)) return false;
        if (!EnumChildren(h, proc, lParam)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    Wnd* p = Find(parent);
    if (!p || !proc) return FALSE;
    return EnumChildren(p->handle, proc, lParam) ? TRUE : FALSE;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    // Compares the stored texts without sending messages, so no procedure runs and the live list
    // can be walked. Windows of this process are tried before those of others.
    for (WORD h : Desktop()->children) {
        Wnd* w = Find(h);
        if (!w) continue;
        if (className) {
            if (IS_INTRESOURCE(className)) {
                if (!w->cls || w->cls->atom != reinterpret_cast<std::uintptr_t>(className))
                    continue;
            } else if (!w->cls || !AnsiEqualNoCase(w->cls->name, className)) {
                continue;
            }
        }
        if (windowName && !AnsiEqualNoCase(w->text, windowName)) continue;
        return H(w);
    }
    if (RemoteWindows* r = Remote()) {
        // A class atom is this process's: the other processes' windows are matched by its name.
        std::string name = className && !IS_INTRESOURCE(className) ? className : "";
        if (className && IS_INTRESOURCE(className)) {
            WndClass* c = FindClass(className, nullptr);
            // An atom with no class here has no name to compare with, so no window elsewhere can
            // match.
            if (!c) return nullptr;
            name = c->name;
        }
        for (const auto& info : r->TopLevelWindows()) {
            if (className && !AnsiEqualNoCase(info.className, name)) continue;
            if (windowName && !AnsiEqualNoCase(info.title, windowName)) continue;
            return H(info.handle);
        }
    }
    return nullptr;
}

// The remembered pop-up counts while it is still owned by this window, visible and enabled;
// otherwise the owner itself is the answer.
HWND GetLastActivePopup(HWND owner) {
    Wnd* w = Find(owner);
    if (!w) return nullptr;
    Wnd* p = Find(w->lastActivePopup);
    if (p && p->owner == w->handle && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED))
        return H(p);
    return owner;
}

int GetDlgCtrlID(HWND hwnd) {
    Wnd* w = Find(hwnd);
    return w && (w->style & WS_CHILD) ? w->id : 0;
}

// Looks at direct children and returns the first in Z order. Ids are compared as 16 bits, so -1
// matches a child whose id is 0xFFFF.
HWND GetDlgItem(HWND parent, int id) {
    Wnd* p = Find(parent);
    if (!p) return nullptr;
    for (WORD h : p->children) {
        Wnd* c = Find(h);
        if (c && c->id == static_cast<WORD>(id)) return H(c);
    }
    return nullptr;
}

void ResetWindowManager() {
    State& s = S();
    // Uses Find and not Desktop(), so a reset does not create a desktop just to empty it.
    std::vector<WORD> top = Find(s.desktop) ? Find(s.desktop)->children : std::vector<WORD>{};
    for (WORD h : top) DestroyWindow(H(h));
    EndRemoteSubclasses();
    ResetQueue();
    ResetPaint();
    // Windows still left are dropped without messages. This comes before the classes are erased,
    // since windows point to them.
    s.windows.clear();
    // With the handle at zero, the next call to Desktop() builds a new one from the metrics then
    // in force.
    s.desktop = 0;
    s.active = s.focus = s.capture = 0;
    auto& classes = s.classes;
    classes.erase(
        std::remove_if(classes.begin(), classes.end(), [](const auto& c) { return !c->system; }),
        classes.end());
    // Handles start afresh once no window holds one any more.
    s.handles.Reset();
    SetSystemMetric(-1, 0);
}
