// Windows of other processes. The window layer knows only its own process's windows; when the
// process has joined a desktop, the desktop bus installs a RemoteWindows, and the layer's calls
// for a handle that is not one of its own (SendMessage, PostMessage, IsWindow, GetWindowText,
// GetClassName, IsWindowVisible, IsWindowEnabled, EnableWindow, ShowWindow, IsZoomed,
// SetActiveWindow) and its searches over top-level windows (FindWindow, EnumWindows, broadcasts)
// go through it: local windows first, then the others'. The layer in turn tells it whenever one of
// its own top-level windows appears, goes, or changes its title, visibility or enabled state, so
// the desktop's table stays current.
//
// Subclassing across processes: SetWindowLong(GWL_WNDPROC) on another process's window asks that
// process to hand every message of the window to this one first (WindowCall Subclass); this
// process runs its procedure for each as an incoming send (RunRemoteSubclass). The value
// SetWindowLong returns stands for the window's own procedure: CallWindowProc with it runs that
// procedure in its process (CallOwnProc), and setting it back ends the subclass (Unsubclass). A
// subclass also ends when the subclassing process leaves the desktop or is gone: the window's
// process then runs its own procedure again. One process at a time subclasses a window; another
// is refused while that one lives.
#pragma once

#include <string>
#include <vector>

#include "platform/user/window.h"

// What the window layer asks of another process's window.
enum class RemoteWindowCall : BYTE {
    Subclass = 1,  // its messages go to the asking process first; 1 done, 0 refused
    Unsubclass,    // the asking process's subclass ends; 1 done, 0 it had none
    Show,          // ShowWindow(arg); whether it was visible
    IsZoomed,
    SetActive,  // SetActiveWindow in its process; the handle active there before
    Enable,     // EnableWindow(arg) in its process; whether it was disabled
};

// How a message of a subclassed window fared in the subclassing process.
enum class SubclassDelivery {
    Delivered,  // its procedure ran; the result is the answer
    Refused,    // the process does not subclass the window (any more), or could not be reached
    Lost,       // the process went while it ran the procedure: the message is answered with 0
};

// A top-level window as the desktop's table lists it.
struct DesktopWindowInfo {
    WORD handle = 0;
    DWORD process = 0;  // host process id
    std::string className;
    std::string title;
    bool visible = false;
    bool enabled = true;
};

class RemoteWindows {
public:
    virtual ~RemoteWindows() = default;
    // The top-level windows of the other live processes of the desktop.
    virtual std::vector<DesktopWindowInfo> TopLevelWindows() = 0;
    // A top-level window of another live process; false when the handle names none.
    virtual bool Lookup(WORD handle, DesktopWindowInfo* info) = 0;
    // The process of any window (top-level or child) of another live process; 0 for none.
    virtual DWORD WindowProcess(WORD handle) = 0;
    // Delivers to a window of another process; 0 (or FALSE) when its process is gone.
    virtual LRESULT Send(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual BOOL Post(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // A call on a window of another process; 0 when its process is gone.
    virtual LONG WindowCall(WORD handle, RemoteWindowCall call, LONG arg) = 0;
    // Hands a message of one of this process's windows to the process that subclassed it.
    virtual SubclassDelivery SendToSubclass(DWORD process, WORD handle, UINT msg, WPARAM wParam,
                                            LPARAM lParam, LRESULT* result) = 0;
    // Runs the own procedure of another process's window there; 0 when its process is gone.
    virtual LRESULT CallOwnProc(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // This process's top-level windows changed (see LocalTopLevelWindows).
    virtual void LocalWindowsChanged() = 0;
};

// Installs the hook (null: the process is alone); returns the previous one. Every subclass across
// processes, by this process or of its windows, ends.
RemoteWindows* SetRemoteWindows(RemoteWindows* remote);

// This process's top-level windows, in Z order, as the desktop's table should list them.
std::vector<DesktopWindowInfo> LocalTopLevelWindows();
// Whether the handle is one of this process's windows (never asks the desktop).
bool IsLocalWindow(HWND hwnd);
// Runs the messages other processes sent that are waiting (a process waiting for a reply of its
// own keeps serving them).
void RunIncomingSends();
// The first values of the handle blocks this process holds.
std::vector<WORD> HeldHandleBlocks();
// The host process id of a window's process; 0 when the handle names no window.
DWORD GetWindowProcessId(HWND hwnd);

// For the bus, on the side of the window's process: the process that subclassed one of this
// process's windows (0 for none), and setting it (0 ends the subclass); FALSE for a handle that
// names no window of this process. CallOwnWindowProc runs the window's own procedure, past the
// subclass.
DWORD GetWindowSubclasser(HWND hwnd);
BOOL SetWindowSubclasser(HWND hwnd, DWORD process);
LRESULT CallOwnWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// On the side of the subclassing process: runs this process's procedure for a message of another
// process's window it subclassed; false when it subclasses no window of that handle.
bool RunRemoteSubclass(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
