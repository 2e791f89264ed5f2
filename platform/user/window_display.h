// The seam between the window layer and a display driver. The layer runs headless: every window
// lives in its model and paints into rasters. A driver (platform/display) installs a WindowDisplay
// and the loop calls it: Pump whenever the queue has nothing the caller asked for, so that the
// host's pending input enters the queue through PostKeyEvent, PostCharEvent and PostMouseEvent as
// a test's input does; Present when the loop is about to wait (or PeekMessage is about to answer
// that nothing is there), so that the host windows catch up with the layer's top-level windows and
// what was painted is shown. The driver reads the layer through its public calls and the few
// below; it adds no behaviour of its own.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/gdi/raster.h"
#include "platform/user/window.h"

class WindowDisplay {
public:
    virtual ~WindowDisplay() = default;
    // Moves the host's waiting events into the layer (input, host-side moves, closes, focus).
    virtual void Pump() = 0;
    // Brings the host windows into step with the layer and uploads what changed.
    virtual void Present() = 0;
};

// Installs the driver (null: headless); returns the previous one.
WindowDisplay* SetWindowDisplay(WindowDisplay* display);
WindowDisplay* GetWindowDisplay();

// Composes a window with its visible children as RenderWindow does, but from what is painted now:
// nothing is sent. FALSE for a handle that names no window of the process.
BOOL ComposeWindow(HWND hwnd, Raster& out);

// Counts every change to what the process's windows show: a device context released after
// drawing, a window moved, sized, shown, hidden, restacked or destroyed. A driver that sees the
// same count as at its last Present has nothing to upload.
DWORD GetDisplayGeneration();

// Key data bit (a reserved bit of a key message's lParam) of keys whose characters come from the
// host's text input: TranslateMessage makes no WM_CHAR for a printable character of such a key
// (the driver posts the composed character itself), only control characters and WM_SYSCHAR.
#define KEYDATA_HOSTTEXT (1L << 25)
// A key event as PostKeyEvent makes it, with extra key data bits.
void PostKeyEventEx(UINT vk, BOOL down, LPARAM extraKeyData);

// The mouse wheel at pt (screen coordinates), notches towards the person positive. The window
// under the point, or the nearest of its ancestors with a vertical scroll bar (WS_VSCROLL),
// scrolls three lines a notch (WM_VSCROLL SB_LINEUP or SB_LINEDOWN, then SB_ENDSCROLL), as the
// wheel worked for programs that knew no wheel; where no window has one, nothing happens.
void PostWheelEvent(POINT pt, int notches);

// The host moved the activation to a window of another program: the active window (if any)
// becomes inactive and the program hears WM_ACTIVATEAPP, as when the last active window goes.
void DeactivateProgram();
