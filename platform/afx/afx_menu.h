// The framework's menu class: a thin object over a menu handle. A CMenu owns the menu it loaded,
// created or was given by Attach and destroys it when destroyed (unless it was detached first);
// FromHandle gives the owning object of a handle or a temporary one, which goes at the next idle
// time without destroying the menu.
#pragma once

#include <string>

#include "platform/afx/afx_object.h"
#include "platform/user/menu.h"

class CWnd;

class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return AfxIsNullObject(this) ? nullptr : m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    BOOL Attach(HMENU menu);
    HMENU Detach();
    static CMenu* FromHandle(HMENU menu);
    static void DeleteTempMap();

    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCE(static_cast<WORD>(id))); }
    BOOL LoadMenu(LPCSTR name) { return Attach(::LoadMenu(nullptr, name)); }
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT item = 0, LPCSTR text = nullptr) {
        return ::AppendMenu(m_hMenu, flags, item, text);
    }
    BOOL InsertMenu(UINT position, UINT flags, UINT item = 0, LPCSTR text = nullptr) {
        return ::InsertMenu(m_hMenu, position, flags, item, text);
    }
    BOOL ModifyMenu(UINT position, UINT flags, UINT item = 0, LPCSTR text = nullptr) {
        return ::ModifyMenu(m_hMenu, position, flags, item, text);
    }
    BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
    BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
    UINT CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
    UINT EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
    int GetMenuString(UINT item, LPSTR buffer, int max, UINT flags) const {
        return ::GetMenuString(m_hMenu, item, buffer, max, flags);
    }
    int GetMenuString(UINT item, std::string& text, UINT flags) const;
    // The pop-up's modal run at (x, y) in screen coordinates; the choice reaches owner.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

private:
    bool temporary_ = false;
};
