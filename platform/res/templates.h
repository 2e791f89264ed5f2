// The in-memory form of the structured resources tools/rc compiles: dialog templates, menus and
// accelerator tables. The compiler stores each as bytes under RT_DIALOG, RT_MENU or RT_ACCELERATOR
// (FindResource/LoadResource give those bytes); the functions here decode them once, on first
// use, into the forms below, which live for the whole run. Positions and sizes of dialogs and
// their controls are in dialog units; styles are the WS_/DS_ and control style values of
// platform/user/winstyles.h.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// A resource named by an id or a string (a dialog's menu, a dialog class, an icon control's icon).
struct ResourceRef {
    WORD id = 0;       // when name is empty; 0 with an empty name: none
    std::string name;  // as written; looked up without case

    bool IsNone() const { return id == 0 && name.empty(); }
    bool IsId() const { return name.empty(); }
};

struct DialogItemTemplate {
    // Upper case for the standard classes: "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX",
    // "SCROLLBAR"; a custom class as written.
    std::string className;
    // Windows-1252. For an ICON control, the icon's name; a numeric icon id is written "#id".
    std::string text;
    WORD id = 0;
    DWORD style = 0;  // WS_CHILD | WS_VISIBLE and the defaults of the statement are included
    short x = 0, y = 0, cx = 0, cy = 0;
    std::vector<std::string> items;  // initial list-box or combo-box strings, in script order
};

struct DialogTemplate {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;    // empty when none
    ResourceRef menu;       // MENU option
    std::string className;  // CLASS option; empty: the dialog class
    WORD pointSize = 0;     // FONT option; 0 when the dialog has none (the system font)
    std::string faceName;
    std::vector<DialogItemTemplate> items;  // in script order, which is the Tab order
};

struct MenuItemTemplate {
    std::string text;  // Windows-1252, with & before the mnemonic and \t before an accelerator
    WORD id = 0;       // command id; 0 for a pop-up or a separator
    bool separator = false;
    bool checked = false;
    bool grayed = false;
    bool inactive = false;   // disabled without graying
    bool menuBreak = false;  // starts a new column (a new line on a menu bar)
    bool help = false;       // on a menu bar: this item and the ones after it go to the right
    std::vector<MenuItemTemplate> popup;  // the items of a POPUP; empty for a MENUITEM
    bool isPopup = false;
};

struct MenuTemplate {
    std::vector<MenuItemTemplate> items;
};

struct AcceleratorEntry {
    WORD key = 0;  // a virtual key when virtKey, else a character code (Windows-1252)
    WORD cmd = 0;
    bool virtKey = false;
    bool shift = false;    // virtual keys only
    bool control = false;  // virtual keys only
    bool alt = false;
    bool noInvert = false;
};

struct AcceleratorTemplate {
    std::vector<AcceleratorEntry> entries;
};

// Null when the resource does not exist (or its bytes are not a template of the kind).
const DialogTemplate* LoadDialogTemplate(HINSTANCE inst, LPCSTR nameOrId);
const MenuTemplate* LoadMenuTemplate(HINSTANCE inst, LPCSTR nameOrId);
const AcceleratorTemplate* LoadAcceleratorTemplate(HINSTANCE inst, LPCSTR nameOrId);
