// The seam between the window layer and the desktop bus (see remote_windows.h): the hook in
// force, the snapshot of this process's top-level windows the bus publishes, and the change
// notices the layer sends it.
#include "platform/user/remote_windows.h"

#include <unistd.h>

#include "platform/user/window_internal.h"

namespace {
RemoteWindows* g_remote = nullptr;
}  // namespace

namespace user_internal {

RemoteWindows* Remote() {
    return g_remote;
}

void TopLevelChanged(const Wnd* w) {
    if (g_remote && w && IsTopLevel(w)) g_remote->LocalWindowsChanged();
}

void TopLevelsChanged() {
    if (g_remote) g_remote->LocalWindowsChanged();
}

}  // namespace user_internal

using namespace user_internal;

RemoteWindows* SetRemoteWindows(RemoteWindows* remote) {
    RemoteWindows* previous = g_remote;
    if (remote != previous) EndRemoteSubclasses();
    g_remote = remote;
    return previous;
}

std::vector<DesktopWindowInfo> LocalTopLevelWindows() {
    std::vector<DesktopWindowInfo> list;
    State& s = S();
    Wnd* desktop = Find(s.desktop);
    if (!desktop) return list;
    for (WORD h : desktop->children) {
        Wnd* w = Find(h);
        if (!w || w->destroying) continue;
        DesktopWindowInfo info;
        info.handle = h;
        info.process = static_cast<DWORD>(getpid());
        info.className = w->cls ? w->cls->name : std::string();
        info.title = w->text;
        info.visible = (w->style & WS_VISIBLE) != 0;
        info.enabled = !(w->style & WS_DISABLED);
        list.push_back(std::move(info));
    }
    return list;
}

std::vector<WORD> HeldHandleBlocks() {
    return S().handles.Blocks();
}

bool IsLocalWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

DWORD GetWindowProcessId(HWND hwnd) {
    if (Find(hwnd)) return static_cast<DWORD>(getpid());
    return hwnd && g_remote ? g_remote->WindowProcess(WordFromHwnd(hwnd)) : 0;
}
