// CMenu (see afx_menu.h): ownership of menus and their permanent and temporary objects.
#include "platform/afx/afx_menu.h"

#include "platform/afx/afx_handlemap.h"
#include "platform/afx/afx_wnd.h"

using afx_internal::HandleMap;

namespace {

HandleMap<CMenu>& Map() {
    return HandleMap<CMenu>::Get();
}

}  // namespace

CMenu::~CMenu() {
    // A wrapper made by FromHandle leaves the menu to its owner.
    if (!temporary_) DestroyMenu();
}

BOOL CMenu::Attach(HMENU menu) {
    if (!menu || m_hMenu) return FALSE;
    m_hMenu = menu;
    Map().SetPermanent(WordFromHandle(menu), this);
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (h) Map().RemovePermanent(WordFromHandle(h), this);
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu() {
    HMENU h = Detach();
    // Detach has already emptied this object. IsMenu covers a handle whose menu is gone by now,
    // for instance destroyed with the window it was set on; the result is then FALSE.
    return h && ::IsMenu(h) ? ::DestroyMenu(h) : FALSE;
}

CMenu* CMenu::FromHandle(HMENU menu) {
    if (!menu) return nullptr;
    WORD h = WordFromHandle(menu);
    // An attached object wins over a wrapper, so callers get the program's own CMenu where there
    // is one.
    if (CMenu* m = Map().Permanent(h)) return m;
    if (CMenu* m = Map().Temporary(h)) return m;
    auto made = std::make_unique<CMenu>();
    made->m_hMenu = menu;
    made->temporary_ = true;
    return Map().AddTemporary(h, std::move(made));
}

void CMenu::DeleteTempMap() {
    Map().DeleteTemporaries([](CMenu& m) { m.m_hMenu = nullptr; });
}

int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const {
    char buffer[256];
    // The buffer holds 255 characters and the terminator, so longer item text is cut; a result of
    // 0 or less leaves text empty.
    int n = ::GetMenuString(m_hMenu, item, buffer, sizeof buffer, flags);
    text.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    return n;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}
