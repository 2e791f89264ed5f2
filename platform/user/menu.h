// Menus: menu bars and pop-ups held by handle, built by calls or from a MENU template, with the
// item states (check, gray, disable) by command or by position, the menu bar of a window (whose
// height grows by a line each time the items wrap at the window's width), the system menu, and
// choosing an item: the messages WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT and WM_COMMAND in
// the order Windows sends them, whether the item is chosen by mouse, by Alt and a mnemonic or by
// TrackPopupMenu's modal loop (which reads the keys and clicks already queued and never waits;
// a pop-up left open when they run out is a question to the User).
#pragma once

#include <string>

#include "platform/core/wintypes.h"
#include "platform/user/window.h"

#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000

#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

// The answer of GetMenuState, CheckMenuItem and EnableMenuItem for an item that does not exist.
#define MENU_NOITEM (static_cast<UINT>(-1))

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // and its pop-ups
BOOL IsMenu(HMENU menu);
HMENU LoadMenu(HINSTANCE inst, LPCSTR nameOrId);  // null when there is no such MENU

// newItem is a command id, or with MF_POPUP the pop-up's HMENU as a number.
BOOL AppendMenu(HMENU menu, UINT flags, UINT newItem, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT newItem, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newItem, LPCSTR text);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // a pop-up removed is not destroyed
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // a pop-up deleted is destroyed

// Previous state (MF_CHECKED / MF_UNCHECKED; MF_ENABLED / MF_GRAYED / MF_DISABLED), or
// MENU_NOITEM. By command, pop-ups are searched too.
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's MF_ flags; for a pop-up the low byte and its item count in the high byte.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFF for a pop-up or no item; 0 a separator
int GetMenuItemCount(HMENU menu);              // -1 for a bad handle
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags);

// The menu bar of a top-level window. SetMenu changes the frame (the client area shrinks by the
// bar's height); the window does not own the menu until it is destroyed with it.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
void DrawMenuBar(HWND hwnd);
// The window's system menu (Restore, Move, Size, Minimize, Maximize, separator, Close), made on
// first use; revert: put back the standard one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// The height of a menu bar laid out in width pixels: one SM_CYMENU line, and another for each
// wrap (an item that does not fit on the line, or MF_MENUBREAK / MF_MENUBARBREAK). 0 for none.
int MenuBarHeight(HMENU menu, int width);
// The menu bar's height for the window's current width (0 when it has no menu).
int GetMenuBarHeight(HWND hwnd);
// Where each item of the bar lies, in window coordinates under the caption; false when the
// window has no menu or position is past the end.
BOOL GetMenuItemRectInBar(HWND hwnd, int position, RECT* rect);

// The pop-up opens at (x, y) in screen coordinates and runs modally on the input already queued
// (arrows, Enter, Escape, mnemonics, clicks); when the input runs out with the pop-up still open,
// the User chooses (User::AskMenu; the default user closes it with nothing chosen). A chosen
// command reaches owner as WM_COMMAND. TRUE when an item was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);

// The window layer calls these from the default window procedure: a click on the menu bar (pt
// in screen coordinates), Alt and a character (WM_SYSCHAR), F10 or Alt alone (WM_SYSKEYUP /
// WM_SYSCOMMAND SC_KEYMENU). Each runs the menu as Windows does and returns TRUE when handled.
BOOL MenuBarClick(HWND hwnd, POINT pt);
BOOL MenuBarMnemonic(HWND hwnd, char ch);
BOOL MenuBarKeyboard(HWND hwnd);

// The system menu of hwnd opened from its box or by Alt and Space; the choice reaches it as
// WM_SYSCOMMAND.
BOOL SystemMenuOpen(HWND hwnd);

// For the window layer: a top-level window being created gets its menu bar (the hMenu given or
// its class's menu) before its frame is first computed; a window that is gone takes its menu
// bar and its system menu with it.
void AttachMenuBar(HWND hwnd, HMENU menu);
void ReleaseWindowMenus(HWND hwnd);

// Paints the window's menu bar in the Windows 3.1 look into the window DC hdc.
void PaintMenuBar(HWND hwnd, HDC hdc);
