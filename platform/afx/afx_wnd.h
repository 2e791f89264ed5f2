// The framework's window object over a window handle. A CWnd is attached to one window (the
// permanent map finds it from the handle); FromHandle gives a temporary object for a window that
// has none, deleted at the next idle (DeleteTempMap). Messages reach WindowProc, which routes
// WM_COMMAND through the virtual OnCommand (and from there OnCmdMsg, which frames, views and
// dialogs override to route further), offers the owner-draw messages to the control they name,
// and hands everything else to the class's message map: a typed table looked up through the
// class chain (afx_cmdtarget.h). Default() passes the current message to the procedure the
// object took over (or DefWindowProc).
//
// An object may delete itself inside any of its own handlers (a modeless dialog in PostNcDestroy,
// a sheet in WM_DESTROY): the framework then touches it no more, and the window's remaining
// messages take the default path.
#pragma once

#include <string>

#include "platform/afx/afx_cmdtarget.h"
#include "platform/afx/afx_gdi.h"
#include "platform/afx/afx_menu.h"
#include "platform/afx/afx_types.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"
#include "platform/user/window.h"

class CFrameWnd;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const;  // null for a null object, as callers of the framework expect
    operator HWND() const { return m_hWnd; }

    // Attach and detach without touching the window; SubclassWindow also routes its messages here.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    static CWnd* FromHandle(HWND hwnd);           // temporary when the window has no object
    static CWnd* FromHandlePermanent(HWND hwnd);  // null when it has none
    static void DeleteTempMap();                  // at idle: the temporary objects go

    // Creates a window whose messages come here from the first one: a window of the framework's
    // class from WM_GETMINMAXINFO, any other from WM_NCCREATE. A null class is AFX_WND_CLASS.
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                  int cx, int cy, HWND parent, HMENU idOrMenu, void* param = nullptr);
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* param = nullptr);
    virtual BOOL DestroyWindow();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: a command from a menu, an accelerator or a tool bar is first checked against
    // its update handler (a disabled command is dropped), then routed through OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The map's command entry, here too: inside a window class the member above hides the free one.
    template <typename T>
    static MessageEntry OnCommand(UINT id, void (T::*fn)()) {
        return ::OnCommand(id, fn);
    }
    // An owner-draw message (WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM) that
    // reached the parent, offered to the control it names first: TRUE with *result when handled.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL PreTranslateMessage(MSG* msg);
    const MessageMap& GetMessageMap() const override;
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after WM_NCDESTROY, when the object is detached.
    virtual void PostNcDestroy();
    // Help for this window: the application's WinHelp.
    virtual void WinHelp(DWORD data, UINT command = 1 /* HELP_CONTEXT */);

    // Owners and the window tree. The owner is the one set, else the parent (the owner of a
    // pop-up).
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner) { m_hWndOwner = owner ? owner->m_hWnd : nullptr; }
    CWnd* GetTopLevelParent() const;
    CFrameWnd* GetParentFrame() const;  // the nearest frame among the ancestors
    CWnd* GetDescendantWindow(int id, BOOL onlyPermanent = FALSE) const;
    void SendMessageToDescendants(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                  BOOL onlyPermanent = FALSE);
    CWnd* GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }
    CWnd* SetParent(CWnd* parent) {
        return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr));
    }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const {
        return FromHandle(::GetNextWindow(m_hWnd, cmd));
    }
    CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
    BOOL IsChild(const CWnd* w) const { return w && ::IsChild(m_hWnd, w->m_hWnd); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* FindWindow(LPCSTR className, LPCSTR windowName) {
        return FromHandle(::FindWindow(className, windowName));
    }
    static CWnd* WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    CWnd* ChildWindowFromPoint(POINT p) const {
        return FromHandle(::ChildWindowFromPoint(m_hWnd, p));
    }

    // The window calls as members.
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessage(m_hWnd, msg, wParam, lParam);
    }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::PostMessage(m_hWnd, msg, wParam, lParam);
    }
    void SetWindowText(LPCSTR text) { ::SetWindowText(m_hWnd, text); }
    void SetWindowText(const std::string& text) { ::SetWindowText(m_hWnd, text.c_str()); }
    int GetWindowText(LPSTR buffer, int max) const { return ::GetWindowText(m_hWnd, buffer, max); }
    void GetWindowText(std::string& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
    void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(RECT* r) const;
    void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(RECT* r) const;
    void MapWindowPoints(CWnd* to, POINT* points, UINT count) const {
        ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
    }
    void MapWindowPoints(CWnd* to, RECT* r) const {
        MapWindowPoints(to, reinterpret_cast<POINT*>(r), 2);
    }
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
    }
    void MoveWindow(const RECT* r, BOOL repaint = TRUE) {
        MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
    void ValidateRect(const RECT* r) { ::ValidateRect(m_hWnd, r); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }
    CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
    CDC* GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
    int ReleaseDC(CDC* dc);
    UINT SetTimer(UINT id, UINT elapse, TIMERPROC proc = nullptr) {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT id) { return ::KillTimer(m_hWnd, id); }

    // Controls of a dialog (or of any window with child ids).
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int GetDlgItemText(int id, LPSTR buffer, int max) const {
        return ::GetDlgItemText(m_hWnd, id, buffer, max);
    }
    int GetDlgItemText(int id, std::string& text) const;
    void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
    void SetDlgItemText(int id, const std::string& text) { SetDlgItemText(id, text.c_str()); }
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
    }
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) {
        ::SetDlgItemInt(m_hWnd, id, value, isSigned);
    }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check) {
        ::CheckRadioButton(m_hWnd, first, last, check);
    }
    // The id of the checked button among first..last, 0 when none is checked.
    int GetCheckedRadioButton(int first, int last) const;
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendDlgItemMessage(m_hWnd, id, msg, wParam, lParam);
    }
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const {
        return FromHandle(
            ::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
    }
    CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const {
        return FromHandle(
            ::GetNextDlgGroupItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
    }

    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
    BOOL SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
    CMenu* GetSystemMenu(BOOL revert) const {
        return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
    }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

protected:
    // Handlers of the default map, for classes that handle the messages and then want the
    // framework's part (WM_SETCURSOR keeps the wait cursor).
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);

    WNDPROC m_pfnSuper = nullptr;  // the procedure taken over, when subclassed
    HWND m_hWndOwner = nullptr;    // set by SetOwner

private:
    struct Current {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    Current current_{};
    bool temporary_ = false;
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK AfxCbtCreateHook(int, WPARAM, LPARAM);
};

// The procedure of windows made by CWnd::CreateEx and of subclassed windows.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The class CreateEx registers when given none: CS_DBLCLKS, COLOR_WINDOW background.
#define AFX_WND_CLASS "AfxWnd"

// A window class of the framework's with these attributes: registered on first use under a name
// made from them, so that the same attributes give the same name.
LPCSTR AfxRegisterWndClass(UINT style, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);

// Makes wnd the object of the next window created (from its first message on), for framework
// code that creates windows through the layer (dialogs from templates). Pair with
// AfxUnhookWindowCreate after the creation.
void AfxHookWindowCreate(CWnd* wnd);
void AfxUnhookWindowCreate();
