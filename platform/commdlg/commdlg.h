// The common dialogs: open and save file names, colour and font. Each is a question to the User in
// force (see platform/user/user.h), so no window is needed; this layer checks the answer against
// the caller's flags as the dialog would (the file must exist, the path must exist, replace an
// existing file, the default extension, the caller's buffer sizes), asking through MessageBox where
// the dialog would, and fills the caller's structure.
// A file dialog with a custom template (OFN_ENABLETEMPLATE, OFN_ENABLETEMPLATEHANDLE) is a real
// modal dialog made from that template: the layer fills and runs the standard controls the
// template holds (edt1, lst1, lst2, stc1, cmb1, cmb2, OK, Cancel) and the hook (OFN_ENABLEHOOK)
// sees every message first; the User runs it like any other modal dialog. Without a template the
// hook is checked for presence but not run, except for a User who works the windows (the
// display's), who gets the same dialog on the layer's own template; that user answers the colour
// and font questions with the layer's own dialogs too (RunColorDialog, RunFontDialog).
#pragma once

#include "platform/core/wintypes.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

using LPOFNHOOKPROC = UINT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPCFHOOKPROC = UINT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs of description and pattern, each ending in \0, the list in \0\0
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based
    LPSTR lpstrFile;     // in: the initial name; out: the full path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;  // out: the name without its path
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    UINT nFileOffset;     // out: where the name starts in lpstrFile
    UINT nFileExtension;  // out: where the extension starts (after the dot)
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
// hInstance is a global memory block holding a dialog template in the resource compiler's form.
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100  // the name is taken as typed, not checked
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

// The standard controls of the file dialog's templates are named in platform/commdlg/dlgs.h.

// Messages the file dialog sends its hook, registered under these names. LBSELCHSTRING: the
// selection of lst1 or lst2 changed (wParam the list's id, lParam MAKELONG(index, CD_LBSEL...)).
// FILEOKSTRING: OK with a valid file name (lParam the OPENFILENAME); a non-zero answer keeps the
// dialog open.
#define LBSELCHSTRING "commdlg_LBSelChangedNotify"
#define FILEOKSTRING "commdlg_FileNameOK"
#define HELPMSGSTRING "commdlg_help"
#define CD_LBSELNOITEMS (-1)
#define CD_LBSELCHANGE 0
#define CD_LBSELSUB 1
#define CD_LBSELADD 2

// TRUE when a file was chosen, FALSE when cancelled or failed (CommDlgExtendedError says which).
// When code of the caller's own (the hook, or a window procedure that subclassed the dialog) ends
// a templated dialog with EndDialog(dialog, result), the answer is that result, except IDCANCEL,
// which answers FALSE; lpstrFile is then left as it was.
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

struct CHOOSECOLOR {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;  // 16 custom colours
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020

BOOL ChooseColor(CHOOSECOLOR* cc);

struct CHOOSEFONT {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONT* lpLogFont;
    SHORT iPointSize;  // out: tenths of a point
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    UINT nFontType;  // out
    SHORT nSizeMin;  // points, with CF_LIMITSIZE
    SHORT nSizeMax;
};

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_SHOWHELP 0x00000004
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_ENABLEHOOK 0x00000008
#define CF_ENABLETEMPLATE 0x00000010
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000

#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000

BOOL ChooseFont(CHOOSEFONT* cf);

// The colour and font dialogs as the layer's own windows, for a User who works the windows (the
// display's): each runs modally, starts from the choice given and answers as User::AskColor and
// User::AskFont do (FALSE when cancelled); ChooseColor and ChooseFont check the answer as ever.
BOOL RunColorDialog(const CHOOSECOLOR& cc, DWORD& colour);
BOOL RunFontDialog(const CHOOSEFONT& cf, LOGFONT& font);

// Why the last common dialog returned FALSE: 0 when the user cancelled.
DWORD CommDlgExtendedError();

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_NOHOOK 0x000B
#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003
