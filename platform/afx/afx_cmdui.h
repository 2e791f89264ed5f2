// The update of a command's user-interface item. A CCmdUI stands for one item (a menu item by its
// position, a tool-bar button, or no item at all when the framework only asks whether a command
// is enabled) while the command's update handler runs: the handler calls Enable, SetCheck,
// SetRadio or SetText, and the item follows. DoUpdate runs the handler found on a target's route;
// when there is none and disableIfNoHandler is set, the item is enabled only when the route has
// a handler for the command itself.
#pragma once

#include "platform/afx/afx_cmdtarget.h"

class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    UINT m_nID = 0;
    UINT m_nIndex = 0;     // the menu item's position, or the button's index
    UINT m_nIndexMax = 0;  // the item count of the menu (a handler that adds items raises it)
    CMenu* m_pMenu = nullptr;
    CWnd* m_pOther = nullptr;  // the bar whose button this is
    BOOL m_bEnabled = TRUE;    // what Enable last set (TRUE until it is called)
    BOOL m_bEnableChanged = FALSE;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCSTR text);

    // TRUE when the target's route had an update handler for the item.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};
