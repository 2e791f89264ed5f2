// CWnd (see afx_wnd.h): the maps from handles to objects, creation with the object in place from
// the first message, subclassing, and message dispatch through the message maps.
#include "platform/afx/afx_wnd.h"

#include <cstdint>
#include <map>
#include <memory>

namespace {

std::map<WORD, CWnd*>& Permanent() {
    static std::map<WORD, CWnd*> m;
    return m;
}
std::map<WORD, std::unique_ptr<CWnd>>& Temporary() {
    static std::map<WORD, std::unique_ptr<CWnd>> m;
    return m;
}
CWnd* g_creating = nullptr;  // the object whose window CreateEx is making

bool CommandMatches(const MessageEntry& e, UINT id, UINT code, bool fromControl) {
    if (e.id != id) return false;
    if (e.kind == MessageEntry::Kind::Command) return !fromControl || code == 0;
    return e.kind == MessageEntry::Kind::Notify && fromControl && e.code == code;
}

}  // namespace

const MessageEntry* MessageMap::FindMessage(UINT message) const {
    for (const MessageMap* m = this; m; m = m->base_) {
        for (const MessageEntry& e : m->entries_) {
            if (e.kind == MessageEntry::Kind::Message && e.message == message) return &e;
        }
    }
    return nullptr;
}

const MessageEntry* MessageMap::FindCommand(UINT id, UINT code, bool fromControl) const {
    for (const MessageMap* m = this; m; m = m->base_) {
        for (const MessageEntry& e : m->entries_) {
            if (CommandMatches(e, id, code, fromControl)) return &e;
        }
    }
    return nullptr;
}

CWnd::~CWnd() {
    if (m_hWnd && Permanent().count(WordFromHwnd(m_hWnd)) &&
        Permanent()[WordFromHwnd(m_hWnd)] == this) {
        HWND h = m_hWnd;
        if (m_pfnSuper) UnsubclassWindow();
        Permanent().erase(WordFromHwnd(h));
    }
}

BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd || !IsWindow(hwnd) || Permanent().count(WordFromHwnd(hwnd))) return FALSE;
    m_hWnd = hwnd;
    Permanent()[WordFromHwnd(hwnd)] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) Permanent().erase(WordFromHwnd(h));
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) return FALSE;
    m_pfnSuper = WndProcFromLong(SetWindowLong(hwnd, GWL_WNDPROC, WndProcToLong(AfxWndProc)));
    if (m_pfnSuper == AfxWndProc) m_pfnSuper = nullptr;
    return TRUE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd && m_pfnSuper) SetWindowLong(m_hWnd, GWL_WNDPROC, WndProcToLong(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    auto it = Permanent().find(WordFromHwnd(hwnd));
    return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    auto& temp = Temporary();
    auto it = temp.find(WordFromHwnd(hwnd));
    if (it != temp.end()) return it->second.get();
    auto w = std::make_unique<CWnd>();
    w->m_hWnd = hwnd;
    w->temporary_ = true;
    CWnd* p = w.get();
    temp[WordFromHwnd(hwnd)] = std::move(w);
    return p;
}

void CWnd::DeleteTempMap() {
    auto& temp = Temporary();
    for (auto& [h, w] : temp) w->m_hWnd = nullptr;
    temp.clear();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU idOrMenu, void* param) {
    if (m_hWnd) return FALSE;
    if (!className) {
        WNDCLASS wc{};
        if (!GetClassInfo(nullptr, AFX_WND_CLASS, &wc)) {
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = AfxWndProc;
            wc.hbrBackground =
                reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
            wc.lpszClassName = AFX_WND_CLASS;
            RegisterClass(&wc);
        }
        className = AFX_WND_CLASS;
    }
    CWnd* previous = g_creating;
    g_creating = this;
    HWND h = CreateWindowEx(exStyle, className, windowName, style, x, y, cx, cy, parent, idOrMenu,
                            nullptr, param);
    g_creating = previous;
    if (!h) return FALSE;
    // A window of another class gets its messages here from now on.
    if (!m_hWnd) SubclassWindow(h);
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

const MessageMap& CWnd::GetMessageMap() const {
    static const MessageMap map({});
    return map;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = wParam;
    HWND control = HwndFromWord(LOWORD(static_cast<DWORD>(lParam)));
    UINT code = HIWORD(static_cast<DWORD>(lParam));
    if (const MessageEntry* e = GetMessageMap().FindCommand(id, code, control != nullptr)) {
        e->call(this, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
    if (const MessageEntry* e = GetMessageMap().FindMessage(message))
        return e->call(this, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::Default() {
    return DefWindowProc(current_.message, current_.wParam, current_.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

void CWnd::GetWindowText(std::string& text) const {
    int n = GetWindowTextLength();
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    int got = ::GetWindowText(m_hWnd, buffer.data(), n + 1);
    buffer.resize(static_cast<std::size_t>(got));
    text = buffer;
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

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hwnd);
    if (!w && g_creating && !g_creating->m_hWnd) {
        w = g_creating;
        w->Attach(hwnd);
    }
    if (!w) return ::DefWindowProc(hwnd, msg, wParam, lParam);
    CWnd::Current saved = w->current_;
    w->current_ = {msg, wParam, lParam};
    LRESULT r = w->WindowProc(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // The window is gone: the object lets go of it and may delete itself.
        w->m_pfnSuper = nullptr;
        w->Detach();
        w->PostNcDestroy();
        return r;
    }
    w->current_ = saved;
    return r;
}

HWND CWnd::GetSafeHwnd() const {
    // Read through an integer so that the compiler keeps the test for a null object.
    const volatile std::uintptr_t self = reinterpret_cast<std::uintptr_t>(this);
    return self ? m_hWnd : nullptr;
}
