// The SCROLLBAR class: horizontal and vertical scroll-bar controls with a range and a thumb
// position, sending WM_HSCROLL or WM_VSCROLL to the parent for clicks on the arrows, the page
// areas and the thumb; and SetScrollRange/SetScrollPos/GetScrollPos/GetScrollRange on them.
#pragma once

#include "platform/user/dialog_common.h"
#include "platform/user/winstyles.h"  // the SBS_ styles

#define SBM_SETPOS (WM_USER + 0)
#define SBM_GETPOS (WM_USER + 1)
#define SBM_SETRANGE (WM_USER + 2)
#define SBM_GETRANGE (WM_USER + 3)

// WM_HSCROLL and WM_VSCROLL codes (wParam); lParam is MAKELONG(position, control).
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// Which scroll bar the functions address; only SB_CTL (a scroll-bar control) is kept here.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // the previous position
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);

void RegisterScrollBarClass();
