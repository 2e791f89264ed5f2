// CWnd (see afx_wnd.h): the maps from handles to objects, creation with the object in place from
// the first message, subclassing, message dispatch through the message maps, and the window
// calls that need more than one layer call.
#include "platform/afx/afx_wnd.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_cmdui.h"
#include "platform/afx/afx_frame.h"
#include "platform/afx/afx_handlemap.h"
#include "platform/user/cursor.h"
#include "platform/user/winhelp.h"

using afx_internal::HandleMap;

namespace {

// Binds window objects to window handles and carries each message from the window procedure to the
// object's handlers. Creation leaves the new object in g_creating, and either the creation hook or
// AfxWndProc claims the window for it. From then on AfxWndProc finds the object in the permanent
// map, records the message as current and calls WindowProc, which tries commands, owner-draw
// controls and the message map before the default procedure. The dispatch frames and the creation
// state are globals shared by all windows, so nested calls must unwind in order.
HandleMap<CWnd>& Map() {
    return HandleMap<CWnd>::Get();
}

// Set back to null as soon as the object is given its window, so that further windows made during
// the same creation are not claimed for it as well.
CWnd* g_creating = nullptr;  // the object whose window is being made
HHOOK g_createHook = nullptr;

// The objects whose handlers are running, innermost first. A destructor marks its frames, so
// that AfxWndProc touches no object that was deleted inside its own handler.
struct DispatchFrame {
    CWnd* wnd;
    bool deleted;
    DispatchFrame* outer;
};
DispatchFrame* g_frames = nullptr;

// Pushes a frame for one dispatch and pops it on leaving. The list holds the address of frame_,
// which lives on the stack, so a scope must not be copied and must end before the one outside it.
class FrameScope {
public:
    explicit FrameScope(CWnd* w) : frame_{w, false, g_frames} { g_frames = &frame_; }
    ~FrameScope() { g_frames = frame_.outer; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    bool Deleted() const { return frame_.deleted; }

private:
    DispatchFrame frame_;
};

bool IsOwnerDraw(UINT msg) {
    return msg == WM_DRAWITEM || msg == WM_MEASUREITEM || msg == WM_COMPAREITEM ||
           msg == WM_DELETEITEM;
}

// The control an owner-draw message names, in the parent's children.
HWND OwnerDrawControl(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DRAWITEM: {
            auto* dis = LParamToPtr<DRAWITEMSTRUCT>(lParam);
            // A menu item has no control window, so it yields null and the message stays with the
            // window that received it.
            return dis && dis->CtlType != ODT_MENU ? dis->hwndItem : nullptr;
        }
        case WM_MEASUREITEM: {
            auto* mis = LParamToPtr<MEASUREITEMSTRUCT>(lParam);
            // This structure carries the control's id but no window handle, so the control is
            // looked up among the parent's children.
            return mis && mis->CtlType != ODT_MENU ? GetDlgItem(parent, mis->CtlID) : nullptr;
        }
        case WM_COMPAREITEM: {
            auto* cis = LParamToPtr<COMPAREITEMSTRUCT>(lParam);
            return cis ? cis->hwndItem : nullptr;
        }
        case WM_DELETEITEM: {
            auto* dis = LParamToPtr<DELETEITEMSTRUCT>(lParam);
            return dis ? dis->hwndItem : GetDlgItem(parent, wParam);
        }
    }
    return nullptr;
}

}  // namespace

// The system calls this while a window is being created, before WM_NCCREATE, with the new handle
// in wParam. If AfxWndProc has already claimed the window, g_creating is null and the call is only
// passed along.
LRESULT CALLBACK AfxCbtCreateHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_creating && !g_creating->m_hWnd) {
        CWnd* w = g_creating;
        // Cleared before subclassing, so that the pending object is used up by exactly one window.
        g_creating = nullptr;
        w->SubclassWindow(HwndFromWord(wParam));
    }
    return CallNextHookEx(g_createHook, code, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* wnd) {
    g_creating = wnd;
    if (!g_createHook) g_createHook = SetWindowsHookEx(WH_CBT, AfxCbtCreateHook, nullptr, nullptr);
}

void AfxUnhookWindowCreate() {
    g_creating = nullptr;
    if (g_createHook) UnhookWindowsHookEx(g_createHook);
    g_createHook = nullptr;
}

// The running frames are marked first, all of them, since one object can be in several nested
// handlers at once. A temporary object stops after that: it only borrowed the handle and has no
// procedure to put back.
CWnd::~CWnd() {
    for (DispatchFrame* f = g_frames; f; f = f->outer)
        if (f->wnd == this) f->deleted = true;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    if (temporary_ || !m_hWnd) return;
    if (Map().Permanent(WordFromHwnd(m_hWnd)) == this) {
        // The old procedure is put back only while the window still exists.
        if (m_pfnSuper && ::IsWindow(m_hWnd)) UnsubclassWindow();
        Map().RemovePermanent(WordFromHwnd(m_hWnd), this);
    }
}

// Keeps the pairing one to one: it refuses a null or dead handle, an object that already has a
// window, and a window that already has a permanent object.
BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd || !::IsWindow(hwnd) || Map().HasPermanent(WordFromHwnd(hwnd)))
        return FALSE;
    m_hWnd = hwnd;
    Map().SetPermanent(WordFromHwnd(hwnd), this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) Map().RemovePermanent(WordFromHwnd(h), this);
    m_hWnd = nullptr;
    return h;
}

// Attaches before changing the procedure, so that AfxWndProc finds the object from the first
// message routed to it.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) return FALSE;
    m_pfnSuper = WndProcFromLong(SetWindowLong(hwnd, GWL_WNDPROC, WndProcToLong(AfxWndProc)));
    // A window whose class already uses AfxWndProc has nothing to take over. Keeping the value
    // would make DefWindowProc call AfxWndProc again without end.
    if (m_pfnSuper == AfxWndProc) m_pfnSuper = nullptr;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, id) : nullptr;
    return control && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd && m_pfnSuper) SetWindowLong(m_hWnd, GWL_WNDPROC, WndProcToLong(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    return Map().Permanent(WordFromHwnd(hwnd));
}

// Looks for a permanent object, then an existing temporary one, and only then makes a new one.
// Callers must not keep the result past the next DeleteTempMap, as it may be temporary.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd || !::IsWindow(hwnd)) return nullptr;
    WORD h = WordFromHwnd(hwnd);
    if (CWnd* w = Map().Permanent(h)) return w;
    if (CWnd* w = Map().Temporary(h)) return w;
    auto w = std::make_unique<CWnd>();
    w->m_hWnd = hwnd;
    w->temporary_ = true;
    return Map().AddTemporary(h, std::move(w));
}

void CWnd::DeleteTempMap() {
    Map().DeleteTemporaries([](CWnd& w) { w.m_hWnd = nullptr; });
}

// Fails if the object already has a window. The hook is in place only around the system's creation
// call, so the object is bound before its creation handlers run.
BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU idOrMenu, void* param) {
    if (m_hWnd) return FALSE;
    if (!className) {
        WNDCLASS wc{};
        if (!GetClassInfo(nullptr, AFX_WND_CLASS, &wc)) {
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = AfxWndProc;
            // A class background may be a system colour index plus one in place of a brush; the
            // added one keeps index 0 apart from no brush at all.
            wc.hbrBackground =
                reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
            wc.lpszClassName = AFX_WND_CLASS;
            RegisterClass(&wc);
        }
        className = AFX_WND_CLASS;
    }
    // A handler may create another window while an outer creation is still waiting for its own.
    // The waiting object is remembered here and hooked again afterwards, unless it has its window
    // by then.
    CWnd* outer = g_creating;
    AfxHookWindowCreate(this);
    HWND h = CreateWindowEx(exStyle, className, windowName, style, x, y, cx, cy, parent, idOrMenu,
                            nullptr, param);
    AfxUnhookWindowCreate();
    if (outer && !outer->m_hWnd) AfxHookWindowCreate(outer);
    if (!h) {
        // A window refused in WM_CREATE was destroyed; this object let go of it then.
        return FALSE;
    }
    // Covers a window that neither the hook nor the first message bound to this object.
    if (!m_hWnd) SubclassWindow(h);
    return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& r, CWnd* parent,
                  UINT id, void* param) {
    // For a child window the menu argument carries the control id.
    return CreateEx(0, className, windowName, style | WS_CHILD, r.left, r.top, r.right - r.left,
                    r.bottom - r.top, parent ? parent->m_hWnd : nullptr, HandleFromWord<HMENU>(id),
                    param);
}

// An object that deletes itself in PostNcDestroy, as a CView does, is gone when a successful call
// returns, so the caller must not use it afterwards.
BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

const MessageMap& CWnd::GetMessageMap() const {
    static const MessageMap map(CCmdTarget::GetMessageMap(),
                                {
                                    OnMessage(WM_SETCURSOR, &CWnd::OnSetCursor),
                                });
    return map;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = wParam;
    // The low word of lParam is the control's handle and the high word its notification code. A
    // zero handle means that the command did not come from a control.
    HWND control = HwndFromWord(LOWORD(static_cast<DWORD>(lParam)));
    int code = control ? HIWORD(static_cast<DWORD>(lParam)) : CN_COMMAND;
    if (!control) {
        // A menu, an accelerator or a tool bar: a command its update handler disables is dropped.
        CCmdUI state;
        state.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // TRUE reports the disabled command as handled, so WindowProc returns 0 and passes it no
        // further.
        if (!state.m_bEnabled) return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// While a wait cursor is active it is set again, and TRUE stops the system from choosing another
// cursor; otherwise the message takes its default path.
LRESULT CWnd::OnSetCursor(WPARAM, LPARAM) {
    if (AfxGetWaitCursorCount() > 0) {
        RestoreWaitCursor();
        return TRUE;
    }
    return Default();
}

// Each stage that declines a message lets it fall to the next: an unhandled command or owner-draw
// message still reaches this window's own map, and then the default procedure.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
    if (IsOwnerDraw(message)) {
        HWND control = OwnerDrawControl(m_hWnd, message, wParam, lParam);
        // Only permanent objects are asked. A temporary one is a plain CWnd, whose OnChildNotify
        // handles nothing.
        if (CWnd* c = control ? FromHandlePermanent(control) : nullptr) {
            LRESULT result = 0;
            if (c->OnChildNotify(message, wParam, lParam, &result)) return result;
        }
    }
    if (const MessageEntry* e = GetMessageMap().FindMessage(message)) {
        MessageArgs args;
        args.wParam = wParam;
        args.lParam = lParam;
        return e->call(this, args);
    }
    return DefWindowProc(message, wParam, lParam);
}

// Repeats the message with the parameters it arrived with, so it has meaning only inside a
// handler. A handler that wants to pass on changed parameters must call DefWindowProc itself.
LRESULT CWnd::Default() {
    return DefWindowProc(current_.message, current_.wParam, current_.lParam);
}

// m_pfnSuper is null when no other procedure was taken over, and the system's default then
// answers.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

void CWnd::WinHelp(DWORD data, UINT command) {
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(data, command);
    else
        ::WinHelp(m_hWnd, nullptr, command, data);
}

CWnd* CWnd::GetOwner() const {
    return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}

// Climbs while the window has WS_CHILD, so a pop-up or top-level window returns itself and its
// owner is not followed.
CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return FromHandle(h);
}

// Starts at the parent, so a frame never finds itself. Permanent objects are enough, because a
// temporary one is never a CFrameWnd.
CFrameWnd* CWnd::GetParentFrame() const {
    for (HWND h = m_hWnd ? ::GetParent(m_hWnd) : nullptr; h; h = ::GetParent(h)) {
        if (auto* f = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h))) return f;
    }
    return nullptr;
}

// The first pass tries all direct children and the second goes down into each, so a direct child
// wins over a deeper window with the same id, even one inside an earlier sibling.
CWnd* CWnd::GetDescendantWindow(int id, BOOL onlyPermanent) const {
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(c) == id) {
            CWnd* w = onlyPermanent ? FromHandlePermanent(c) : FromHandle(c);
            if (w) return w;
        }
    }
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        // A temporary object will do here even when onlyPermanent is set: it only carries the
        // search through a window that has no object.
        CWnd* child = FromHandle(c);
        if (CWnd* w = child ? child->GetDescendantWindow(id, onlyPermanent) : nullptr) return w;
    }
    return nullptr;
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wParam, LPARAM lParam, BOOL deep,
                                    BOOL onlyPermanent) {
    // The next sibling is read before the message goes, in case the child destroys itself.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c;) {
        HWND next = ::GetWindow(c, GW_HWNDNEXT);
        if (!onlyPermanent || FromHandlePermanent(c)) ::SendMessage(c, msg, wParam, lParam);
        // The child may have been destroyed by the message just sent, so it is checked before its
        // own children are visited.
        if (deep && ::IsWindow(c)) {
            if (CWnd* child = FromHandle(c))
                child->SendMessageToDescendants(msg, wParam, lParam, deep, onlyPermanent);
        }
        c = next;
    }
}

// The buffer has one extra character for the terminating zero and is then cut to the count really
// copied, which may differ from the length asked for first.
void CWnd::GetWindowText(std::string& text) const {
    int n = GetWindowTextLength();
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    int got = ::GetWindowText(m_hWnd, buffer.data(), n + 1);
    buffer.resize(static_cast<std::size_t>(got));
    text = buffer;
}

// A missing control gives an empty text and 0, the same as a control with no text.
int CWnd::GetDlgItemText(int id, std::string& text) const {
    CWnd* c = GetDlgItem(id);
    text.clear();
    if (c) c->GetWindowText(text);
    return static_cast<int>(text.size());
}

int CWnd::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id)) return id;
    return 0;
}

void CWnd::ClientToScreen(RECT* r) const {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ::ClientToScreen(m_hWnd, &a);
    ::ClientToScreen(m_hWnd, &b);
    *r = {a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(RECT* r) const {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *r = {a.x, a.y, b.x, b.y};
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    // The framework's wndTop, wndBottom ... are windows whose handles are the HWND_ values.
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

// Centres over the owner, or over the whole screen when there is no owner or it is hidden or
// minimised. For a window that is not a child, the owner's top-level window is used.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT mine, around;
    GetWindowRect(&mine);
    CWnd* owner = alternateOwner ? alternateOwner : GetOwner();
    if (owner && !(GetStyle() & WS_CHILD)) owner = owner->GetTopLevelParent();
    if (owner && owner->IsWindowVisible() && !owner->IsIconic()) {
        owner->GetWindowRect(&around);
    } else {
        around = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    int w = mine.right - mine.left, h = mine.bottom - mine.top;
    // Half the space left over: a window 200 wide in an area from 0 to 640 gets (0 + 640 - 200) /
    // 2 = 220.
    POINT p{(around.left + around.right - w) / 2, (around.top + around.bottom - h) / 2};
    // A child is positioned relative to its parent's client area, while the sums above are in
    // screen coordinates.
    if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &p);
    ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
    DWORD style = GetStyle();
    // Bits are removed before others are added, so a bit named in both ends up set.
    DWORD wanted = (style & ~remove) | add;
    if (wanted == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(wanted));
    // The caller's flags are added to ones that hold size, place and order, so a flag such as
    // SWP_FRAMECHANGED takes effect without moving the window.
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

int CWnd::ReleaseDC(CDC* dc) {
    return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, font ? WordFromHandle(font->m_hObject) : 0, redraw);
}

// A reply of 0 means that the window uses the system font, and the result is then null.
CFont* CWnd::GetFont() const {
    LRESULT f = ::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
    return f ? CFont::FromHandle(HandleFromWord<HFONT>(static_cast<WORD>(f))) : nullptr;
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hwnd);
    // A window of the framework's class being made gets WM_GETMINMAXINFO before the creation
    // hook sees it: its object takes it over from that first message.
    if (!w && msg == WM_GETMINMAXINFO && g_creating && !g_creating->m_hWnd) {
        w = g_creating;
        g_creating = nullptr;
        // Attach is enough, without subclassing: the message arrived here, so the window already
        // uses this procedure.
        w->Attach(hwnd);
    }
    if (!w) return ::DefWindowProc(hwnd, msg, wParam, lParam);
    FrameScope frame(w);
    // Handlers can cause further messages to the same object. Saving and restoring the current one
    // lets the outer handler still call Default() for its own message afterwards.
    CWnd::Current saved = w->current_;
    w->current_ = {msg, wParam, lParam};
    LRESULT r = w->WindowProc(msg, wParam, lParam);
    // A handler may have deleted the object: from here on it is touched only when it lives.
    if (frame.Deleted()) return r;
    if (msg == WM_NCDESTROY) {
        // The window is gone: the object lets go of it and may delete itself. The main window's
        // going ends the program's loop.
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == w) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        w->m_pfnSuper = nullptr;
        w->Detach();
        // The last touch of the object, which may delete itself here; that is why this path
        // returns without restoring current_.
        w->PostNcDestroy();
        return r;
    }
    w->current_ = saved;
    return r;
}

HWND CWnd::GetSafeHwnd() const {
    return AfxIsNullObject(this) ? nullptr : m_hWnd;
}

// Builds the name from the attributes in hexadecimal, so a style of 0x23 begins "Afx:23:". Returns
// null if the class cannot be registered.
LPCSTR AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
    // The map is never freed, and its entries stay at the same address as others are added, so the
    // returned name remains usable.
    static std::map<std::string, std::string>* names = new std::map<std::string, std::string>;
    char name[64];
    std::snprintf(name, sizeof name, "Afx:%x:%x:%x:%x", style, WordFromHandle(cursor),
                  WordFromHandle(background), WordFromHandle(icon));
    std::string& stored = (*names)[name];
    stored = name;
    WNDCLASS wc{};
    // A class already registered under this name is reused, since registering it a second time
    // would fail.
    if (!GetClassInfo(nullptr, stored.c_str(), &wc)) {
        wc.style = style;
        wc.lpfnWndProc = AfxWndProc;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = stored.c_str();
        if (!RegisterClass(&wc)) return nullptr;
    }
    return stored.c_str();
}
