// The layer's own template of the open and save dialogs, for a person who works the windows
// (User::WorksWindows) and a caller that gives no template of its own: the name edit above the
// file list at the left, the directory label and list beside it, the file-type and drive combo
// boxes under them, and OK, Cancel, Help and Read Only at the right. The file dialog hides what
// the caller's flags leave out and sets the caption.
#include "platform/commdlg/commdlg_internal.h"
#include "platform/commdlg/dlgs.h"
#include "platform/res/templates.h"
#include "platform/user/dialog.h"

namespace commdlg_internal {

const DialogTemplate& StandardFileTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.x = 36;
        d.y = 24;
        d.cx = 264;
        d.cy = 134;
        d.caption = "Open";
        auto add = [&d](const char* cls, const char* text, WORD id, DWORD style, short x, short y,
                        short cx, short cy) {
            d.items.push_back(DialogItem(cls, text, id, style, x, y, cx, cy));
        };
        const DWORD list =
            LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
        const DWORD combo = CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
        add("STATIC", "File &Name:", stc3, SS_LEFT, 6, 6, 76, 9);
        add("EDIT", "", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 16, 90, 12);
        add("LISTBOX", "", lst1, list, 6, 32, 90, 68);
        add("STATIC", "&Directories:", 0xFFFF, SS_LEFT, 110, 6, 92, 9);
        add("STATIC", "", stc1, SS_LEFT | SS_NOPREFIX, 110, 18, 92, 9);
        add("LISTBOX", "", lst2, list, 110, 32, 92, 68);
        add("STATIC", "List Files of &Type:", stc2, SS_LEFT, 6, 104, 90, 9);
        add("COMBOBOX", "", cmb1, combo, 6, 114, 90, 36);
        add("STATIC", "Dri&ves:", stc4, SS_LEFT, 110, 104, 92, 9);
        add("COMBOBOX", "", cmb2, combo, 110, 114, 92, 68);
        add("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 208, 6, 50, 14);
        add("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 208, 24, 50, 14);
        add("BUTTON", "&Help", psh15, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 208, 46, 50, 14);
        add("BUTTON", "&Read Only", chx1, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 208, 68, 50, 12);
        return d;
    }();
    return t;
}

}  // namespace commdlg_internal
