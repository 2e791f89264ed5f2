// The framework's window object over a window handle. A CWnd is attached to one window (the
// permanent map finds it from the handle); FromHandle gives a temporary object for a window that
// has none, deleted at the next idle (DeleteTempMap). Messages reach WindowProc, which routes
// WM_COMMAND through the virtual OnCommand and everything else through the class's message map: a
// typed table looked up through the class chain. Default() passes the current message to the
// procedure the object took over (or DefWindowProc).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/window.h"

class CWnd;

// One entry of a message map: a window message, a command (WM_COMMAND with notification 0 or from
// a menu or accelerator) or a control notification (WM_COMMAND with a control's id and code).
struct MessageEntry {
    enum class Kind { Message, Command, Notify } kind;
    UINT message;  // Message
    UINT id;       // Command, Notify
    UINT code;     // Notify
    std::function<LRESULT(CWnd*, WPARAM, LPARAM)> call;
};

class MessageMap {
public:
    MessageMap(std::initializer_list<MessageEntry> entries) : base_(nullptr), entries_(entries) {}
    MessageMap(const MessageMap& base, std::initializer_list<MessageEntry> entries)
        : base_(&base), entries_(entries) {}
    // The entry for a message, this class's first, then its bases'.
    const MessageEntry* FindMessage(UINT message) const;
    const MessageEntry* FindCommand(UINT id, UINT code, bool fromControl) const;

private:
    const MessageMap* base_;
    std::vector<MessageEntry> entries_;
};

template <typename T>
MessageEntry OnMessage(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    return {MessageEntry::Kind::Message, message, 0, 0,
            [fn](CWnd* w, WPARAM wp, LPARAM lp) { return (static_cast<T*>(w)->*fn)(wp, lp); }};
}
template <typename T>
MessageEntry OnMessage(UINT message, void (T::*fn)()) {
    return {MessageEntry::Kind::Message, message, 0, 0, [fn](CWnd* w, WPARAM, LPARAM) -> LRESULT {
                (static_cast<T*>(w)->*fn)();
                return 0;
            }};
}
template <typename T>
MessageEntry OnCommand(UINT id, void (T::*fn)()) {
    return {MessageEntry::Kind::Command, 0, id, 0, [fn](CWnd* w, WPARAM, LPARAM) -> LRESULT {
                (static_cast<T*>(w)->*fn)();
                return 0;
            }};
}
template <typename T>
MessageEntry OnNotify(UINT id, UINT code, void (T::*fn)()) {
    return {MessageEntry::Kind::Notify, 0, id, code, [fn](CWnd* w, WPARAM, LPARAM) -> LRESULT {
                (static_cast<T*>(w)->*fn)();
                return 0;
            }};
}

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const;  // null for a null object, as callers of the framework expect
    operator HWND() const { return m_hWnd; }

    // Attach and detach without touching the window; SubclassWindow also routes its messages here.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hwnd);
    HWND UnsubclassWindow();
    static CWnd* FromHandle(HWND hwnd);           // temporary when the window has no object
    static CWnd* FromHandlePermanent(HWND hwnd);  // null when it has none
    static void DeleteTempMap();                  // at idle: the temporary objects go

    // Creates a window whose messages come here from the first one (WM_GETMINMAXINFO, WM_NCCREATE).
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                  int cx, int cy, HWND parent, HMENU idOrMenu, void* param = nullptr);
    virtual BOOL DestroyWindow();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: the map's command and notification entries; frames override it to route further.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The map's command entry, here too: inside a window class the member above hides the free one.
    template <typename T>
    static MessageEntry OnCommand(UINT id, void (T::*fn)()) {
        return ::OnCommand(id, fn);
    }
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual const MessageMap& GetMessageMap() const;
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after WM_NCDESTROY, when the object is detached.
    virtual void PostNcDestroy();

    // The window calls as members.
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessage(m_hWnd, msg, wParam, lParam);
    }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::PostMessage(m_hWnd, msg, wParam, lParam);
    }
    void SetWindowText(LPCSTR text) { ::SetWindowText(m_hWnd, text); }
    int GetWindowText(LPSTR buffer, int max) const { return ::GetWindowText(m_hWnd, buffer, max); }
    void GetWindowText(std::string& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
    void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(RECT* r) const;
    void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(RECT* r) const;
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
    }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
    BOOL IsChild(const CWnd* w) const { return w && ::IsChild(m_hWnd, w->m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
    void ValidateRect(const RECT* r) { ::ValidateRect(m_hWnd, r); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    UINT SetTimer(UINT id, UINT elapse, TIMERPROC proc = nullptr) {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT id) { return ::KillTimer(m_hWnd, id); }

protected:
    WNDPROC m_pfnSuper = nullptr;  // the procedure taken over, when subclassed

private:
    struct Current {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    Current current_{};
    bool temporary_ = false;
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

// The procedure of windows made by CWnd::CreateEx and of subclassed windows.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The class CreateEx registers when given none: CS_DBLCLKS, COLOR_WINDOW background.
#define AFX_WND_CLASS "AfxWnd"
