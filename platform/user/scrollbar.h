// Scroll bars: the SCROLLBAR class (horizontal and vertical controls with a range and a thumb
// position, sending WM_HSCROLL or WM_VSCROLL to the parent for clicks on the arrows, the page
// areas and the thumb) and a window's own bars (WS_HSCROLL, WS_VSCROLL) in its non-client area,
// which send the same messages to the window itself with 0 for the control. The functions below
// address either: SB_CTL a control, SB_HORZ, SB_VERT (and SB_BOTH where it makes sense) a
// window's bars.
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

// Which scroll bar the functions address.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

// EnableScrollBar's arrows.
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_LTUP 0x0001
#define ESB_DISABLE_RTDN 0x0002
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT ESB_DISABLE_LTUP
#define ESB_DISABLE_UP ESB_DISABLE_LTUP
#define ESB_DISABLE_RIGHT ESB_DISABLE_RTDN
#define ESB_DISABLE_DOWN ESB_DISABLE_RTDN

// The position is kept within the range. A window's bar has the range 0 to 100 until set; an empty
// range (minPos == maxPos) hides a window's bar and a non-empty one shows it again, the client
// area changing with it. A window without the bar answers 0 for its position and range.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // the previous position
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
void ShowScrollBar(HWND hwnd, int bar, BOOL show);
// Disables the arrows named (a disabled arrow sends nothing and is drawn grey); FALSE when nothing
// changed.
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);

void RegisterScrollBarClass();

namespace controls {

// Lengths along a bar: its length, each arrow's, the thumb's and where the thumb starts.
struct ScrollGeometry {
    int length, arrow, thumb, thumbAt;
};
ScrollGeometry MeasureScrollBar(const RECT& rc, bool vertical, int minPos, int maxPos, int pos);
// Which part of a bar lies at this offset along it: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP,
// SB_PAGEDOWN, or SB_THUMBTRACK for the thumb.
WORD ScrollBarPart(const ScrollGeometry& g, int along);
// The position the thumb dragged to this offset along the bar stands for.
int ScrollTrackPos(const ScrollGeometry& g, int along, int minPos, int maxPos);
// Draws a bar in the classic look into rc (its frame included); disabled arrows are grey.
void DrawScrollBar(HDC hdc, const RECT& rc, bool vertical, int minPos, int maxPos, int pos,
                   UINT disabled);

}  // namespace controls
