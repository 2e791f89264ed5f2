// Windows of other processes. The window layer knows only its own process's windows; when the
// process has joined a desktop, the desktop bus installs a RemoteWindows, and the layer's calls
// for a handle that is not one of its own (SendMessage, PostMessage, IsWindow, GetWindowText,
// GetClassName, IsWindowVisible, IsWindowEnabled) and its searches over top-level windows
// (FindWindow, EnumWindows, broadcasts) go through it: local windows first, then the others'. The
// layer in turn tells it whenever one of its own top-level windows appears, goes, or changes its
// title, visibility or enabled state, so the desktop's table stays current.
#pragma once

#include <string>
#include <vector>

#include "platform/user/window.h"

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
    // This process's top-level windows changed (see LocalTopLevelWindows).
    virtual void LocalWindowsChanged() = 0;
};

// Installs the hook (null: the process is alone); returns the previous one.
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
