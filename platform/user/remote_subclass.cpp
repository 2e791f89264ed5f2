// Subclassing across processes (see remote_windows.h). On the subclassing side, the procedures
// this process put on other processes' windows, by handle, and the stand-in for a window's own
// procedure that CallWindowProc runs in the window's process. On the window's side, the mark on
// the window that sends its messages to the subclassing process first, and its own procedure run
// past that mark.
#include <map>

#include "platform/user/remote_windows.h"
#include "platform/user/window_internal.h"

namespace {

using namespace user_internal;

// Other processes' windows this process subclassed, and its procedure for each.
std::map<WORD, WNDPROC>& Subclasses() {
    static std::map<WORD, WNDPROC> subclasses;
    return subclasses;
}

// The own procedure of another process's window, as SetWindowLong gives it back.
LRESULT RemoteOwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Wnd* w = Find(hwnd)) return w->proc ? w->proc(hwnd, msg, wParam, lParam) : 0;
    RemoteWindows* r = Remote();
    return r && hwnd ? r->CallOwnProc(WordFromHwnd(hwnd), msg, wParam, lParam) : 0;
}

}  // namespace

namespace user_internal {

bool SendToRemoteSubclass(Wnd* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    RemoteWindows* r = Remote();
    const WORD h = w->handle;
    const DWORD process = w->subclassedBy;
    SubclassDelivery d =
        r ? r->SendToSubclass(process, h, msg, wParam, lParam, result) : SubclassDelivery::Refused;
    if (d == SubclassDelivery::Delivered) return true;
    // The subclass is over; a later subclass by another process is left alone.
    if (Wnd* still = Find(h); still && still->subclassedBy == process) still->subclassedBy = 0;
    if (d == SubclassDelivery::Refused) return false;
    *result = 0;
    return true;
}

LONG GetRemoteWindowProc(HWND hwnd) {
    auto it = Subclasses().find(WordFromHwnd(hwnd));
    if (it != Subclasses().end()) return WndProcToLong(it->second);
    return hwnd && IsWindow(hwnd) ? WndProcToLong(RemoteOwnProc) : 0;
}

LONG SetRemoteWindowProc(HWND hwnd, LONG value) {
    RemoteWindows* r = Remote();
    WNDPROC proc = WndProcFromLong(value);
    if (!r || !hwnd || !proc) return 0;
    const WORD h = WordFromHwnd(hwnd);
    auto& subclasses = Subclasses();
    auto it = subclasses.find(h);
    const LONG previous =
        it != subclasses.end() ? WndProcToLong(it->second) : WndProcToLong(RemoteOwnProc);
    if (proc == RemoteOwnProc) {
        if (it == subclasses.end()) return r->WindowProcess(h) ? previous : 0;
        subclasses.erase(it);
        r->WindowCall(h, RemoteWindowCall::Unsubclass, 0);
        return previous;
    }
    if (it != subclasses.end()) {
        it->second = proc;
        return previous;
    }
    // Known before the window's process agrees: its first message may arrive before the answer.
    subclasses[h] = proc;
    if (!r->WindowCall(h, RemoteWindowCall::Subclass, 0)) {
        Subclasses().erase(h);
        return 0;
    }
    return previous;
}

void EndRemoteSubclasses() {
    Subclasses().clear();
    for (auto& [h, w] : S().windows) w->subclassedBy = 0;
}

}  // namespace user_internal

DWORD GetWindowSubclasser(HWND hwnd) {
    Wnd* w = Find(hwnd);
    return w ? w->subclassedBy : 0;
}

BOOL SetWindowSubclasser(HWND hwnd, DWORD process) {
    Wnd* w = Find(hwnd);
    if (!w || w->handle == S().desktop) return FALSE;
    w->subclassedBy = process;
    return TRUE;
}

LRESULT CallOwnWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = Find(hwnd);
    return w && w->proc ? w->proc(hwnd, msg, wParam, lParam) : 0;
}

bool RunRemoteSubclass(WORD handle, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto it = Subclasses().find(handle);
    if (it == Subclasses().end()) return false;
    *result = it->second(HwndFromWord(handle), msg, wParam, lParam);
    // The window is gone with its last message: so is the subclass.
    if (msg == WM_NCDESTROY) Subclasses().erase(handle);
    return true;
}
