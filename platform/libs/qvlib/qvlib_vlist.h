// The virtual list box of QVLIB400, window class "QVLIBVLB40": a single-selection list control that
// holds no items. It knows only the count, the top item, the selection and its row height; when it
// is filled it asks its owner (the parent) for the count, and it asks for an item's text and
// bitmap only to paint that row or to answer a caller, so its memory does not grow with the count
// and a refill forgets everything it was told. Requests go to the owner as messages whose lParam
// is a VLBREQUEST (as a token, lparam_ptr.h), answered in place; the control fills both number
// fields with the item number, so an owner may read either. An item answer succeeds with status
// VLB_OK and a text; its first number is then the bitmap resource id (0: none), which the control
// loads from the owner's instance when it draws the row itself. With LBS_OWNERDRAWFIXED the owner
// draws instead: WM_MEASUREITEM once, when the control is first filled or painted (by then the
// owner has subclassed it), and WM_DRAWITEM per visible row with the 32-bit item number in
// itemData and the row's place from the top in itemID (0xFFFF for the empty position of an empty
// list). The control has its own vertical scroll bar (WS_VSCROLL): past 32,767 positions its 16-bit
// thumb positions are scaled over the items. LBN_SELCHANGE and LBN_DBLCLK (with LBS_NOTIFY) go to
// the parent for the user's clicks and keys only, never for the program's messages.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/user/window.h"

#define VLB_CLASSNAME "QVLIBVLB40"

// Messages to the control (wParam, lParam).
#define VLB_RESETCONTENT (WM_USER + 500)         // 0, 0: re-read the count; top 0, no selection
#define VLB_SETCURSEL (WM_USER + 501)            // VLBR_GETITEM, item: select, scroll into view
#define VLB_GETCURSEL (WM_USER + 502)            // the selected item, -1 when none
#define VLB_GETTEXT (WM_USER + 503)              // 0, request: the item's text into its buffer
#define VLB_GETCOUNT (WM_USER + 505)             // the count last read
#define VLB_FINDSTRING (WM_USER + 513)           // 0, request: the item found, -1 when none
#define VLB_INITIALIZE (WM_USER + 514)           // 0, 0: a source was attached; as a refill
#define VLB_GETTOPINDEX (WM_USER + 516)          // the top item
#define VLB_SETTOPINDEX (WM_USER + 517)          // 0, item
#define VLB_GETHORIZONTALEXTENT (WM_USER + 518)  // pixels
#define VLB_SETHORIZONTALEXTENT (WM_USER + 519)  // extent, 0
#define VLB_CLEARSELECTION (WM_USER + 520)

// Requests to the owner, lParam a VLBREQUEST.
#define VLBR_FINDSTRING (WM_USER + 600)    // search text given; found item in lSecond
#define VLBR_SELECTSTRING (WM_USER + 601)  // as a find
#define VLBR_HOOK5 (WM_USER + 602)
#define VLBR_GETITEM (WM_USER + 610)   // text in lpszText, bitmap id in lFirst
#define VLBR_GETCOUNT (WM_USER + 611)  // count in lSecond
#define VLBR_HOOK6 (WM_USER + 700)

#ifndef WM_MOUSEWHEEL
#define WM_MOUSEWHEEL 0x020A  // wParam: the wheel's signed turn, 120 a notch
#endif

constexpr WORD VLB_OK = 0;
constexpr WORD VLB_NOITEM = 1;

struct VLBREQUEST {
    WORD nCtlID;
    WORD nStatus;
    LONG lFirst;   // an item number, or in an item answer the bitmap id
    LONG lSecond;  // an item number, or in an answer the count or the item found
    LPSTR lpszText;
    LPCSTR lpszFindString;
};

// Callers of VLB_GETTEXT give a buffer of this many bytes; the text is cut to fit.
constexpr int VLB_TEXTSIZE = 256;

// VLB_GETTEXT and VLB_FINDSTRING take the item number from the larger of the request's two number
// fields (the asker leaves the one it does not use at -1).

// Registers the class unless it is registered. A program calls it before it creates a dialog
// holding the control.
void QvlibRegisterVirtualList();
