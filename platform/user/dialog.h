// The dialog manager: dialogs from templates, modal (DialogBox, nested loops, EndDialog, the owner
// disabled while one runs) and modeless (CreateDialog); the dialog procedure protocol
// (WM_INITDIALOG, DWL_MSGRESULT); keyboard navigation (IsDialogMessage: Tab order over WS_TABSTOP,
// arrow keys within groups, Enter for the default push button, Escape for IDCANCEL, mnemonics);
// the control helpers and dialog units. When a modal dialog starts, the User is asked
// (User::OnDialog) before its loop runs.
#pragma once

#include "platform/res/templates.h"
#include "platform/user/button.h"
#include "platform/user/combobox.h"
#include "platform/user/dialog_common.h"
#include "platform/user/edit.h"
#include "platform/user/listbox.h"
#include "platform/user/scrollbar.h"
#include "platform/user/static.h"
#include "platform/user/window.h"
#include "platform/user/winstyles.h"  // the DS_ styles

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Window longs of a dialog.
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DLGWINDOWEXTRA 30

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// The class of dialogs created without a CLASS option.
#define WC_DIALOG "#32770"

HWND CreateDialog(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC proc,
                       LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE inst, const DialogTemplate* tmpl, HWND parent,
                               DLGPROC proc, LPARAM param);
// An item of a template built in code, as a statement of a script gives it: a visible child.
inline DialogItemTemplate DialogItem(const char* className, const char* text, WORD id, DWORD style,
                                     short x, short y, short cx, short cy) {
    DialogItemTemplate i;
    i.className = className;
    i.text = text;
    i.id = id;
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    return i;
}

// Answers EndDialog's result; -1 when the dialog could not be created. A WM_QUIT taken by the
// dialog's loop ends it with IDCANCEL and is posted again for the loop outside.
int DialogBox(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC proc);
int DialogBoxParam(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
int DialogBoxIndirectParam(HINSTANCE inst, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                           LPARAM param);
void EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dialog, MSG* msg);

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int max);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// translated (may be null) says whether the text was a number in range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
void CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
template <typename T>
inline LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, T* p) {
    return SendMessage(GetDlgItem(dialog, id), msg, wParam, p);
}
// Dialog units to pixels with the dialog's font: x * baseX / 4, y * baseY / 8.
void MapDialogRect(HWND dialog, RECT* rect);
// MAKELONG(baseX, baseY) of the system font.
LONG GetDialogBaseUnits();
// Dialog units to pixels as a dialog made from tmpl has them: with the base units of the
// template's font (its FONT option), or of the system font when it has none.
void MapDialogTemplateRect(const DialogTemplate* tmpl, RECT* rect);

// For modal loops of a program's own over a window it made modeless (a framework's DoModal and
// property sheets, a dialog base's loop, a wizard): call it once the window is shown, before the
// loop runs. The User is told that a modal dialog starts (User::OnDialog), with the template the
// dialog manager made the dialog from (id 0 and no name for a template in memory, or a window that
// is no dialog) and its caption, exactly as DialogBox tells it. For a dialog, disabledOwner is the
// window the caller disabled for the run (or null), which EndDialog enables again at once.
void BeginModalDialogRun(HWND dialog, HWND disabledOwner);
// Whether EndDialog has ended the dialog; *result (may be null) gets its result. FALSE for a
// window that is no dialog.
BOOL IsDialogEnded(HWND dialog, int* result);

// A click on a button as the mouse makes it (pressed and released over it); for the scripted user
// and tests. Notifications reach the parent before it returns.
void ClickDlgButton(HWND dialog, int id);
