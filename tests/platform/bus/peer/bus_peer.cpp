// The peer program of the bus tests: joins the desktop QV_DESKTOP names, shows one visible and
// one hidden, disabled window of class QvBusPeer, and answers the test messages until its window
// is closed. An alarm ends it whatever happens.
#include <unistd.h>

#include <cstring>

#include "platform/bus/bus.h"
#include "platform/kernel/atoms.h"
#include "platform/kernel/memory.h"
#include "tests/platform/bus/bus_test_messages.h"

using namespace bustest;

namespace {

// The peer is driven wholly by messages: main joins the desktop, fills the globals, creates the
// windows and then pumps. PeerProc serves both top-level windows, so a broadcast runs it once for
// each. A sent request is answered by the return value, a posted one by a message to the window
// named in wParam. g_msgs must be filled before the windows exist, because PeerProc compares
// incoming messages with it.
Registered g_msgs;
ATOM g_atom = 0;
HWND g_main = nullptr;
// Kept from kSendSelf for the probes that follow, whose own wParam holds a probe number or timer
// id.
HWND g_reportTo = nullptr;
LONG g_ownOfSubclassed = 0;  // the own procedure of the window this peer subclassed

// Runs the window's own procedure first, so a kDouble of (4, 1) gives 9 there and 1009 here. One
// saved procedure means one subclassed window at a time.
LRESULT CALLBACK PeerSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = CallWindowProc(WndProcFromLong(g_ownOfSubclassed), hwnd, msg, wParam, lParam);
    return msg == kDouble ? r + 1000 : r;
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kDouble) return static_cast<LRESULT>(wParam * 2 + lParam);
    // While this send waits, the called window may send kDouble back here, so PeerProc must stand
    // being re-entered.
    if (msg == kCallBack) return SendMessage(HwndFromWord(wParam), kCalledBack, 0, lParam) + 1;
    if (msg == kSharedMessage) return RegisterWindowMessage(kSharedName);
    if (msg == kPeerAtom) return g_atom;
    if (msg == kEcho) {
        PostMessage(HwndFromWord(wParam), kEchoed, 0, lParam * 3);
        return 0;
    }
    if (msg == g_msgs.text) {
        const char* text = LParamToPtr<const char>(lParam);
        // -1 marks a missing text, since 0 is the length of an empty one.
        if (!text) return -1;
        SetWindowText(hwnd, text);
        return static_cast<LRESULT>(std::strlen(text));
    }
    if (msg == g_msgs.buffer) {
        char* buffer = LParamToPtr<char>(lParam);
        if (!buffer || std::strncmp(buffer, "full", 4) != 0) return 0;
        std::memset(buffer, 0, kBufferBytes);
        return 1;
    }
    if (msg == g_msgs.block) {
        HGLOBAL mem = HandleFromWord<HGLOBAL>(LOWORD(lParam));
        const char* p = static_cast<const char*>(GlobalLock(mem));
        // The block's size bounds the scan, in case the text has no terminator.
        WORD read = p ? static_cast<WORD>(strnlen(p, GlobalSize(mem))) : 0;
        if (p) GlobalUnlock(mem);
        // The copy's handle goes twice: the DdeAck payload turns the one in lParam into the
        // sender's own block, while wParam arrives unchanged for comparison.
        PostMessage(HwndFromWord(wParam), g_msgs.ack, LOWORD(lParam),
                    MAKELONG(read, LOWORD(lParam)));
        GlobalFree(mem);  // the copy is this process's own to free
        return 0;
    }
    if (msg == g_msgs.sizeOf || msg == g_msgs.highByte) {
        HGLOBAL mem =
            HandleFromWord<HGLOBAL>(msg == g_msgs.sizeOf ? LOWORD(lParam) : HIWORD(lParam));
        // Stays -1 when there is no block, or when sizeOf gets one that is not shared.
        LRESULT r = -1;
        if (msg == g_msgs.sizeOf && (GlobalFlags(mem) & GMEM_DDESHARE))
            r = static_cast<LRESULT>(GlobalSize(mem));
        if (msg == g_msgs.highByte) {
            if (const BYTE* p = static_cast<const BYTE*>(GlobalLock(mem))) {
                r = LOWORD(lParam) + p[0];
                GlobalUnlock(mem);
            }
        }
        GlobalFree(mem);
        return r;
    }
    if (msg == g_msgs.inUse) {
        // Lent for the length of the send, so it is changed in place and not freed here.
        HGLOBAL mem = HandleFromWord<HGLOBAL>(wParam);
        if (char* p = static_cast<char*>(GlobalLock(mem))) {
            if (std::strcmp(p, kShownId) == 0) p[0] = 0;
            GlobalUnlock(mem);
        }
        return 0;
    }
    if (msg == kShowHidden) {
        HWND hidden = FindWindow(kPeerClass, kHiddenTitle);
        ShowWindow(hidden, SW_SHOWNA);
        EnableWindow(hidden, TRUE);
        return hidden != nullptr;
    }
    if (msg == kChild) return WordFromHwnd(GetWindow(hwnd, GW_CHILD));
    if (msg == kSendSelf) {
        g_reportTo = HwndFromWord(wParam);
        // Both sends finish before kSendSelf is answered; the post and the timer arrive later,
        // through the message loop.
        SendMessage(hwnd, kSelfProbe, 1, 0);
        SendMessage(hwnd, kSelfProbe, 2, 0);
        PostMessage(hwnd, kSelfProbe, 3, 0);
        SetTimer(hwnd, kProbeTimer, 1, nullptr);
        return 0;
    }
    if (msg == kSelfProbe || (msg == WM_TIMER && wParam == kProbeTimer)) {
        // Makes the timer fire once.
        if (msg == WM_TIMER) KillTimer(hwnd, kProbeTimer);
        SendMessage(g_reportTo, kOwnSaw, msg, wParam);
        return 0;
    }
    if (msg == kSubclassThis) {
        g_ownOfSubclassed =
            SetWindowLong(HwndFromWord(wParam), GWL_WNDPROC, WndProcToLong(PeerSubclassProc));
        return g_ownOfSubclassed != 0;
    }
    // SetWindowLong returns the procedure it replaced, which shows whether the peer's was still in
    // place.
    if (msg == kUnsubclassThis)
        return SetWindowLong(HwndFromWord(wParam), GWL_WNDPROC, g_ownOfSubclassed) ==
               WndProcToLong(PeerSubclassProc);
    if (msg == kActive) return WordFromHwnd(GetActiveWindow());
    // The hidden window shares this procedure, and its end must not stop the loop.
    if (msg == WM_DESTROY && hwnd == g_main) PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main() {
    alarm(20);
    // Joining succeeds without a desktop when QV_DESKTOP is unset, hence the second check.
    if (!bus::JoinDesktopFromEnvironment() || bus::DesktopDirectory().empty()) return 3;
    g_msgs = RegisterTestMessages();
    // Added after the join, or the atom would land in the process's own table.
    g_atom = GlobalAddAtom(kPeerAtomName);
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = kPeerClass;
    if (!RegisterClass(&wc)) return 4;
    // Created and disabled before the main window, so whoever finds that one finds this one ready.
    HWND hidden = CreateWindow(kPeerClass, kHiddenTitle, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    if (!hidden) return 5;
    EnableWindow(hidden, FALSE);
    g_main = CreateWindow(kPeerClass, kPeerTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                          100, nullptr, nullptr, nullptr, nullptr);
    if (!g_main) return 6;
    if (!CreateWindow("BUTTON", kChildText, WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, g_main,
                      HandleFromWord<HMENU>(100), nullptr, nullptr))
        return 7;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    DestroyWindow(hidden);
    bus::LeaveDesktop();
    return 0;
}
