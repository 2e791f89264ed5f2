// Windows and messages: window classes and procedures, the window tree (parent, owner, children,
// Z order, topmost), geometry, show, enable, activation, focus and capture, window words, texts and
// properties, the message queue (sent, posted, input, paint, timer), hooks, registered messages,
// input injection, invalidation and painting. One thread: SendMessage calls the procedure
// directly and may re-enter; the message loop is the only place that waits, and with a virtual
// clock it jumps to the next due timer instead of waiting. Pointers travel in LPARAM as tokens
// (lparam_ptr.h). Texts are Windows-1252 bytes.
#pragma once

#include <functional>
#include <string>

#include "platform/core/wintypes.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/atoms.h"
#include "platform/user/lparam_ptr.h"

QV_DECLARE_HANDLE(HICON)
QV_DECLARE_HANDLE(HHOOK)
using HCURSOR = HICON;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);

inline HWND HwndFromWord(WORD w) {
    return HandleFromWord<HWND>(w);
}
inline WORD WordFromHwnd(HWND h) {
    return WordFromHandle(h);
}

// --- Messages ------------------------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_WININICHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_PALETTECHANGED 0x0311
#define WM_USER 0x0400

// WM_ACTIVATE states; WM_SIZE types; WM_ENTERIDLE and message-filter sources.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2
// WM_MOUSEACTIVATE answers.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
// WM_SYSCOMMAND commands.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// Hit-test codes.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

// Mouse-message key flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B
#define VK_F16 0x7F
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_OEM_1 0xBA       // ;:
#define VK_OEM_PLUS 0xBB    // =+
#define VK_OEM_COMMA 0xBC   // ,<
#define VK_OEM_MINUS 0xBD   // -_
#define VK_OEM_PERIOD 0xBE  // .>
#define VK_OEM_2 0xBF       // /?
#define VK_OEM_3 0xC0       // `~
#define VK_OEM_4 0xDB       // [{
#define VK_OEM_5 0xDC       // backslash |
#define VK_OEM_6 0xDD       // ]}
#define VK_OEM_7 0xDE       // '"

// --- Classes and styles --------------------------------------------------------------------------
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_KEYCVTWINDOW 0x0004
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOKEYCVT 0x0100
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L

#define CW_USEDEFAULT (static_cast<int>(static_cast<SHORT>(0x8000)))

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;  // a brush, or (HBRUSH)(COLOR_x + 1)
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];  // in: new window, old window, old client; out: [0] the new client
    WINDOWPOS* lppos;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // TRUE when the background still has to be erased
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE inst);
BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out);
int GetClassName(HWND hwnd, LPSTR buffer, int max);

// The procedure of a class or window as a 32-bit value (GWL_WNDPROC, GetClassLong), and back.
LONG WndProcToLong(WNDPROC proc);
WNDPROC WndProcFromLong(LONG value);

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menu, HINSTANCE inst, void* param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window words and longs.
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GCL_WNDPROC (-24)
#define GCW_STYLE (-26)
#define GCW_HBRBACKGROUND (-10)
#define GCW_CBWNDEXTRA (-18)
#define GCW_CBCLSEXTRA (-20)
WORD GetWindowWord(HWND hwnd, int offset);
WORD SetWindowWord(HWND hwnd, int offset, WORD value);
LONG GetWindowLong(HWND hwnd, int offset);
LONG SetWindowLong(HWND hwnd, int offset, LONG value);
WORD GetClassWord(HWND hwnd, int offset);
LONG GetClassLong(HWND hwnd, int offset);

// Properties; a name may be an atom (MAKEINTATOM).
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int max);
int GetWindowTextLength(HWND hwnd);

// --- The window tree -----------------------------------------------------------------------------
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
HWND GetDesktopWindow();
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a pop-up
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND parent);
HWND GetNextWindow(HWND hwnd, UINT cmd);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindow(LPCSTR className, LPCSTR windowName);
HWND GetLastActivePopup(HWND owner);
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);  // pt in parent's client coordinates
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);

// --- Geometry ------------------------------------------------------------------------------------
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define HWND_TOP (HwndFromWord(0))
#define HWND_BOTTOM (HwndFromWord(1))
#define HWND_TOPMOST (HwndFromWord(0xFFFF))
#define HWND_NOTOPMOST (HwndFromWord(0xFFFE))
#define HWND_BROADCAST (HwndFromWord(0xFFFF))

BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, width, height)
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);  // null: the screen
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL BringWindowToTop(HWND hwnd);

void SetRect(RECT* r, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* r);
void CopyRect(RECT* dest, const RECT* src);
void OffsetRect(RECT* r, int dx, int dy);
void InflateRect(RECT* r, int dx, int dy);
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT pt);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_PENWINDOWS 41
#define SM_DBCSENABLED 42
#define SM_CMETRICS 43
int GetSystemMetrics(int index);
// Replaces one metric (for a configured screen); SetSystemMetric(-1, 0) restores the VGA set.
void SetSystemMetric(int index, int value);
// Changes system colours (GetSysColor), then sends WM_SYSCOLORCHANGE to every top-level window of
// the process and repaints them. ResetSysColors (gdi.h) restores the defaults.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colours);

// --- Show, enable, activation, focus, capture ----------------------------------------------------
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
BOOL ShowWindow(HWND hwnd, int cmd);  // whether it was visible before
BOOL IsWindowVisible(HWND hwnd);      // it and all its ancestors
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();

// --- Messages ------------------------------------------------------------------------------------
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A pointer argument travels as a token held for the call.
template <typename T>
inline LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, T* p) {
    LParamOf token(p);
    return SendMessage(hwnd, msg, wParam, static_cast<LPARAM>(token));
}
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // null hwnd: to the queue
void PostQuitMessage(int exitCode);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);  // FALSE for WM_QUIT
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL InSendMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();  // MAKELONG(x, y) in screen coordinates
BOOL WaitMessage();
UINT RegisterWindowMessage(LPCSTR name);

// Runs a modal loop for owner (a dialog, a menu) until ended() answers true: each message is
// offered to the message-filter hooks with code filterCode, then to filter (true: handled), then
// translated and dispatched; whenever the queue runs empty, owner is sent WM_ENTERIDLE(filterCode,
// source). WM_QUIT ends the loop and is posted again for the loop outside; the result is then
// FALSE.
BOOL RunModalLoop(HWND owner, HWND source, int filterCode, const std::function<bool()>& ended,
                  const std::function<bool(MSG&)>& filter = {});

// --- How a message travels to another process ----------------------------------------------------
// The code that defines or registers a message declares how its lParam travels over the desktop
// bus; an undeclared message carries its two integers only. Within one process nothing changes.
enum class PayloadKind : WORD {
    Integers = 0,  // wParam and lParam as they are
    Text,          // lParam: a pointer token to a NUL-terminated text, copied to the receiver
    InOutBuffer,  // lParam: a pointer token to `bytes` bytes, copied there and back after the reply
    MemoryBlock,  // LOWORD(lParam): a global memory block, copied into a block of the receiver's
    DdeAtoms,     // both words atoms (global atoms are the same in every process)
    DdeHandleLow,   // LOWORD a memory block (copied as MemoryBlock), HIWORD an atom
    DdeHandleHigh,  // LOWORD an integer, HIWORD a memory block
    DdeAck,         // LOWORD the status, HIWORD an atom or a block the sender of the ack received
                    // earlier over the bus (given back as the original sender's block)
    WParamBlockInOut,  // wParam: a global memory block lent for a send: the receiver works on a
                       // copy of its own for the call, whose bytes then come back into the
                       // sender's block (a query the receiver answers by changing the block)
};
struct MessagePayload {
    PayloadKind kind = PayloadKind::Integers;
    WORD bytes = 0;  // InOutBuffer only
};
void DeclareMessagePayload(UINT msg, PayloadKind kind, WORD bytes = 0);
MessagePayload GetMessagePayload(UINT msg);

// --- The loop's waits ----------------------------------------------------------------------------
// A file descriptor the loop watches while it waits (the desktop bus, sockets, child processes).
// onReady runs inside the loop with the poll events that occurred. Returns an id for removal.
// An owed descriptor is one that another party is expected to make ready (a reply, a child's
// end): while one is watched the loop's waits follow real time. A passive descriptor (a
// listening socket: something may arrive, nothing is owed) does not hold a virtual clock back:
// when the loop would otherwise wait on its own timers only, it looks at the passive descriptors
// once and then jumps the clock to the next timer.
int AddWaitDescriptor(int fd, short events, std::function<void(short revents)> onReady);  // owed
int AddPassiveWaitDescriptor(int fd, short events, std::function<void(short revents)> onReady);
// While one of these lives, the loop's waits follow real time (a reply is owed by another
// process that the loop cannot see as a descriptor of its own).
class OwedReplyScope {
public:
    OwedReplyScope();
    ~OwedReplyScope();
    OwedReplyScope(const OwedReplyScope&) = delete;
    OwedReplyScope& operator=(const OwedReplyScope&) = delete;
};
void RemoveWaitDescriptor(int id);
// Waits up to ms for what other processes send (a watched descriptor becoming ready), taking
// nothing from the queue: the wait between the peeks of a loop that only looks at its messages,
// or between the pumps of one that dispatches them itself, so that neither spins. Another process
// ends it, so it follows real time, moving a virtual clock on by the time it waited; with no
// descriptor watched there is nobody to wait for, and ms just pass on the clock. Answers whether
// something arrived.
BOOL WaitForOtherProcesses(DWORD ms);
// Queues a message sent by another process: run runs (and replies) before any posted message.
void QueueIncomingSend(std::function<void()> run);
// Queues a call from another process (automation), or work that must wait for the loop (the
// framework's end of a program whose last client went), which runs as a posted message would: when
// the loop takes a message (GetMessage, or PeekMessage with PM_REMOVE and no filter) and the
// call's turn in the queue comes, without being returned as a message. PeekMessage with
// PM_NOREMOVE, and a take with a filter, pass over it. RunQueuedCalls runs the waiting calls at
// once, in order: a process waiting for the reply of another process serves them meanwhile.
void PostQueuedCall(std::function<void()> run);
void RunQueuedCalls();

// --- The end of the session --------------------------------------------------------------------
// The host ends the session for the program with SIGTERM, or SIGHUP when its terminal goes.
// EnableSessionEndSignals catches both (the program entry does it; a test may); the signal is
// taken in the loop's wait, which then runs EndSession. EndSession sends WM_QUERYENDSESSION to
// the process's top-level windows in Z order until one answers FALSE, then WM_ENDSESSION (wParam:
// whether the session ends) to each of them that was asked and still exists; when it ends, the
// quit message is posted, so the loop ends and the program closes down as after a quit. A FALSE
// keeps the program running. Answers whether the session ends.
void EnableSessionEndSignals();
// Gives both signals back their previous handling.
void DisableSessionEndSignals();
BOOL EndSession();

// --- Timers --------------------------------------------------------------------------------------
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

// --- Hooks ---------------------------------------------------------------------------------------
#define WH_MSGFILTER (-1)
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_SYSMSGFILTER 6
#define HC_ACTION 0
#define HC_NOREMOVE 3
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE inst, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL CallMsgFilter(MSG* msg, int code);

// --- Input ---------------------------------------------------------------------------------------
// Queue input as the keyboard and mouse (or a test) make it: a key goes to the focus window (as a
// WM_SYS... key to the active window when nothing has the focus, or while Alt is down), a mouse
// event to the capture window or the window under the point. Points are screen coordinates.
void PostKeyEvent(UINT vk, BOOL down);
void PostCharEvent(BYTE ch);                  // a WM_CHAR of a character no key makes
void PostMouseEvent(UINT message, POINT pt);  // WM_MOUSEMOVE, WM_LBUTTONDOWN, ...
void PressKey(UINT vk);                       // down then up
SHORT GetKeyState(int vk);                    // as of the input message last taken from the queue
SHORT GetAsyncKeyState(int vk);               // as of now
BOOL GetCursorPos(POINT* pt);
UINT GetDoubleClickTime();

// --- Painting ------------------------------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // null rect: the client area
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
void UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);        // the client area; null: the screen
HDC GetWindowDC(HWND hwnd);  // the whole window
int ReleaseDC(HWND hwnd, HDC hdc);

struct Raster;
// Composes hwnd with its visible children into out (the window's size), after sending each of them
// its pending WM_NCPAINT, WM_ERASEBKGND and WM_PAINT.
BOOL RenderWindow(HWND hwnd, Raster& out);
BOOL RenderWindowToPng(HWND hwnd, LPCSTR dosPath);

// Destroys every window of the process and empties the queue, the timers, the hooks and the
// classes, as at the end of a program: a test fixture's clean slate.
void ResetWindowManager();
