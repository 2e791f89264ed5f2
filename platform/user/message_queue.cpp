// The message queue and the loop. GetMessage and PeekMessage run the messages other processes
// sent first, then take posted messages, the quit request, input, WM_PAINT, then WM_TIMER, in that
// order. When nothing is there, the loop waits: on its file descriptors with poll when it has any,
// otherwise by sleeping on the layer's clock until the next timer is due (a virtual clock jumps).
// Also here: SendMessage, timers, hooks, input injection with the key state, registered messages
// and the modal loop of dialogs and menus.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/core/codepage.h"
#include "platform/kernel/atoms.h"
#include "platform/kernel/clock.h"
#include "platform/user/scrollbar.h"
#include "platform/user/window_display.h"
#include "platform/user/window_internal.h"

using namespace user_internal;

namespace {

// One file descriptor the loop polls. The id, not the position, identifies an entry, because
// handlers may add or remove entries while PollDescriptors walks its results.
struct WaitDescriptor {
    int id;
    int fd;
    short events;
    std::function<void(short)> onReady;
    bool owed;  // another party is expected to make it ready
};

std::vector<WaitDescriptor>& Descriptors() {
    static std::vector<WaitDescriptor> list;
    return list;
}
int g_nextDescriptor = 1;
// Number of live OwedReplyScope objects. While it is above 0, Wait treats even passive descriptors
// as owed.
int g_owedScopes = 0;
WindowDisplay* g_display = nullptr;

// A range of 0 to 0 means no filter, as in the Windows calls; otherwise both ends are included.
bool InRange(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
}

// The signed difference keeps the test right when the tick count wraps: now 5 and due 0xFFFFFFF0
// differ by 21, so the timer is due. It holds for times less than half the tick range apart.
bool Due(DWORD now, DWORD due) {
    return static_cast<LONG>(now - due) >= 0;
}

// Entries are only appended, so an index already handed out in a token keeps naming the same
// procedure.
std::vector<TIMERPROC>& TimerProcs() {
    static std::vector<TIMERPROC> t;
    return t;
}
// The top byte marks a LONG as a timer procedure token; the low 24 bits are the index into
// TimerProcs.
constexpr LONG kTimerProcBase = 0x5C000000;

// State bytes hold 0x80 for down and 0x01 for toggled. The synchronous form spreads the down bit
// to 0xFF80 and adds the toggle, so a held, toggled key gives 0xFF81; the asynchronous form
// reports 0x8000 alone.
SHORT KeyBits(BYTE state, bool async) {
    SHORT v = 0;
    if (state & 0x80) v = static_cast<SHORT>(async ? 0x8000 : 0xFF80);
    if (!async && (state & 0x01)) v = static_cast<SHORT>(v | 1);
    return v;
}

WPARAM MouseKeys(const BYTE* state) {
    WPARAM k = 0;
    if (state[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (state[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (state[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (state[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (state[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

// The toggle flips only when the key goes from up to down, so auto-repeat leaves it alone.
// Starting at 0x00, press gives 0x81, release 0x01, the next press 0x80 and its release 0x00.
void UpdateKeyState(BYTE* state, UINT vk, bool down) {
    if (down) {
        if (!(state[vk] & 0x80)) state[vk] ^= 0x01;
        state[vk] |= 0x80;
    } else {
        state[vk] &= static_cast<BYTE>(~0x80);
    }
}

// The key and button a mouse message is about, 0 for a move.
UINT ButtonOf(UINT msg, bool& down) {
    // Double-click messages are not listed because input events carry plain presses; ResolveInput
    // turns the second press into a double click later.
    down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            return VK_LBUTTON;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            return VK_RBUTTON;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            return VK_MBUTTON;
    }
    return 0;
}

// Where an input event goes and as what message. False when no window takes it.
bool ResolveInput(const InputEvent& e, MSG& m, bool remove, bool& eaten) {
    State& s = S();
    eaten = false;
    m = MSG{};
    m.time = e.time;
    m.pt = e.pt;
    if (e.message >= WM_KEYFIRST && e.message <= WM_KEYLAST) {
        // Bit 29 is the Alt flag set by PostKeyEventEx. F10 and Alt itself count as system keys
        // even without it: the release of Alt arrives with the bit already clear.
        bool sys = (e.lParam & (1L << 29)) != 0 || e.wParam == VK_F10 || e.wParam == VK_MENU;
        WORD target = s.focus;
        // With no focus window the keys go to the active window as system keys, while WM_CHAR
        // keeps its message.
        if (!target) {
            target = s.active;
            sys = e.message != WM_CHAR;
        }
        if (!Find(target)) return false;
        m.hwnd = H(target);
        m.message = e.message;
        if (sys && e.message == WM_KEYDOWN) m.message = WM_SYSKEYDOWN;
        if (sys && e.message == WM_KEYUP) m.message = WM_SYSKEYUP;
        m.wParam = e.wParam;
        m.lParam = e.lParam;
        return true;
    }
    // A captured mouse goes to the capture window wherever the pointer is, and the hit test below
    // is skipped, so the message is a client one.
    WORD target = s.capture;
    if (!Find(target)) target = WordFromHwnd(WindowFromPoint(e.pt));
    Wnd* w = Find(target);
    if (!w) return false;
    int hit = HTCLIENT;
    if (!s.capture) {
        hit = static_cast<SHORT>(
            SendMessage(H(target), WM_NCHITTEST, 0,
                        MAKELPARAM(static_cast<WORD>(e.pt.x), static_cast<WORD>(e.pt.y))));
        // The window procedure ran during the hit test and may have destroyed the window, so the
        // pointer is looked up again. The same is done after the other sends below.
        if (!(w = Find(target))) return false;
    }
    UINT msg = e.message;
    bool down;
    ButtonOf(msg, down);
    if (down) {
        // Double clicks need CS_DBLCLKS on the class, except outside the client area. The second
        // press must be the same button on the same window, near enough in time and place.
        bool dbl = (w->cls && (w->cls->style & CS_DBLCLKS)) || hit != HTCLIENT;
        if (dbl && s.lastClickMsg == msg && s.lastClickWnd == target &&
            e.time - s.lastClickTime <= GetDoubleClickTime() &&
            std::abs(e.pt.x - s.lastClickPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
            std::abs(e.pt.y - s.lastClickPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
            msg += 2;  // ...DOWN -> ...DBLCLK
            // Forgetting the click makes a third quick press start a new pair instead of counting
            // as another double click. A look without removal leaves the record untouched, or the
            // same press could pair with itself.
            if (remove) s.lastClickMsg = 0;
        } else if (remove) {
            s.lastClickMsg = msg;
            s.lastClickWnd = target;
            s.lastClickTime = e.time;
            s.lastClickPt = e.pt;
        }
        if (remove) {
            Wnd* top = TopLevelOf(w);
            if (top && top->handle != s.active && !(top->style & WS_DISABLED)) {
                LRESULT r = SendMessage(H(target), WM_MOUSEACTIVATE, top->handle,
                                        MAKELPARAM(static_cast<WORD>(hit), e.message));
                if (r != MA_NOACTIVATE && Find(top->handle))
                    ActivateWindow(top, false, WA_CLICKACTIVE);
                // The press still activates the window, but Fetch drops the event instead of
                // returning it.
                if (r == MA_ACTIVATEANDEAT) eaten = true;
                if (!(w = Find(target))) return false;
            }
        }
    }
    // The cursor is offered for change only when the event is really taken and no window holds the
    // capture.
    if (remove && !s.capture) {
        SendSetCursor(target, hit, e.message);
        if (!(w = Find(target))) return false;
    }
    m.hwnd = H(target);
    if (hit != HTCLIENT) {
        // Non-client mouse messages run parallel to the client ones, so a fixed offset converts
        // them: WM_LBUTTONDOWN 0x0201 becomes 0x0201 - 0x0200 + 0x00A0 = 0x00A1, WM_NCLBUTTONDOWN.
        // The position stays in screen coordinates and wParam carries the hit code.
        m.message = static_cast<UINT>(msg - WM_MOUSEFIRST + WM_NCMOUSEMOVE);
        m.wParam = static_cast<WPARAM>(hit);
        m.lParam = MAKELPARAM(static_cast<WORD>(e.pt.x), static_cast<WORD>(e.pt.y));
    } else {
        // Client messages take positions relative to the client origin: a point at (120, 80) with
        // the origin at (100, 50) is sent as (20, 30).
        POINT o = ClientOrigin(w);
        m.message = msg;
        m.wParam = e.wParam;
        m.lParam = MAKELPARAM(static_cast<WORD>(e.pt.x - o.x), static_cast<WORD>(e.pt.y - o.y));
    }
    return true;
}

// Where a queued call stands in the posted queue: a message of the layer's own, to no window.
constexpr UINT kQueuedCallMarker = 0x03FF;

// Both parts must match, because a window may be sent a message that has the same number.
bool IsCallMarker(const MSG& m) {
    return m.hwnd == nullptr && m.message == kQueuedCallMarker;
}

// The call leaves the list before it runs, so a loop nested inside it takes the next call and not
// this one again.
void RunNextCall() {
    State& s = S();
    if (s.calls.empty()) return;
    auto run = std::move(s.calls.front());
    s.calls.pop_front();
    run();
}

bool FilterMatches(const MSG& m, WORD hwnd, UINT first, UINT last) {
    return (hwnd == 0 || WordFromHwnd(m.hwnd) == hwnd) && InRange(m.message, first, last);
}

// Each send is taken off the queue before it runs, since it may fetch messages and come back here.
// The depth is a counter for the same reason: InSendMessage must stay true in the outer send after
// an inner one finishes.
void RunIncoming() {
    State& s = S();
    while (!s.incoming.empty()) {
        auto run = std::move(s.incoming.front());
        s.incoming.pop_front();
        ++s.inIncomingSend;
        run();
        --s.inIncomingSend;
    }
}

// Looks once for a message matching the filter, without waiting. The steps can run window
// procedures, hooks and queued calls, which may change the queues, so the posted and input loops
// use indexes and not iterators.
bool Fetch(MSG* out, WORD hwnd, UINT first, UINT last, bool remove) {
    State& s = S();
    RunIncoming();
    const bool filtered = hwnd != 0 || first != 0 || last != 0;
    for (std::size_t i = 0; i < s.posted.size();) {
        if (IsCallMarker(s.posted[i])) {
            // Queued calls run only for an unfiltered read that removes. A peek or a filtered read
            // steps over the marker and leaves the call in its place.
            if (!remove || filtered) {
                ++i;
                continue;
            }
            // The call may take messages itself (a modal dialog) or post more: look again from
            // the front afterwards.
            s.posted.erase(s.posted.begin() + static_cast<long>(i));
            RunNextCall();
            RunIncoming();
            i = 0;
            continue;
        }
        if (FilterMatches(s.posted[i], hwnd, first, last)) {
            *out = s.posted[i];
            if (remove) s.posted.erase(s.posted.begin() + static_cast<long>(i));
            return true;
        }
        ++i;
    }
    // Quit is a flag and not a queued message, so everything posted and matching is delivered
    // before it. Only the message range can hold it back; a window filter does not.
    if (s.quitPosted && InRange(WM_QUIT, first, last)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, GetTickCount(), s.cursor};
        if (remove) s.quitPosted = false;
        return true;
    }
    // With a filter, an event is first resolved without side effects, to see whether it matches.
    for (std::size_t i = 0; i < s.input.size();) {
        // A copy is needed because resolving the event sends messages, and those may change the
        // input queue.
        InputEvent e = s.input[i];
        bool mouse = e.message >= WM_MOUSEFIRST && e.message <= WM_MOUSELAST;
        MSG m;
        bool eaten = false;
        // An unfiltered read that removes can allow activation, cursor and double-click effects at
        // once, since whatever it resolves will match.
        if (!ResolveInput(e, m, remove && !filtered, eaten)) {
            s.input.erase(s.input.begin() + static_cast<long>(i));  // nobody to take it
            continue;
        }
        if (!FilterMatches(m, hwnd, first, last)) {
            ++i;
            continue;
        }
        bool key = e.message == WM_KEYDOWN || e.message == WM_KEYUP;
        if (key && HasHooks(WH_KEYBOARD)) {
            // A nonzero answer from the hook discards the key before keyState is updated, so a
            // swallowed key does not show in GetKeyState.
            if (CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, e.wParam, e.lParam)) {
                s.input.erase(s.input.begin() + static_cast<long>(i));
                continue;
            }
        }
        if (remove) {
            s.input.erase(s.input.begin() + static_cast<long>(i));
            // keyState moves on when the event is taken, not when it arrives, so GetKeyState
            // agrees with the message being handled even if the user has since released the key.
            if (key) UpdateKeyState(s.keyState, e.wParam, e.message == WM_KEYDOWN);
            bool down;
            UINT button = ButtonOf(e.message, down);
            if (button) UpdateKeyState(s.keyState, button, down);
            // The first pass of a filtered read had no effects, so a matching mouse event is
            // resolved again with them. The window may vanish meanwhile, and then the search goes
            // on.
            if (mouse && filtered && !ResolveInput(e, m, true, eaten)) continue;
            if (eaten) continue;
        }
        // This comes after the state update so that a removed WM_LBUTTONDOWN carries MK_LBUTTON
        // and its WM_LBUTTONUP does not. Non-client messages are left out because their wParam
        // holds the hit code.
        if (mouse && m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
            m.wParam = MouseKeys(s.keyState);
        *out = m;
        return true;
    }
    // Paint messages are not stored: one is made whenever NextWindowToPaint names a window, so
    // there is nothing to remove here.
    if (InRange(WM_PAINT, first, last)) {
        if (Wnd* w = NextWindowToPaint(hwnd)) {
            *out = MSG{H(w), WM_PAINT, 0, 0, GetTickCount(), s.cursor};
            return true;
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        DWORD now = GetTickCount();
        Timer* best = nullptr;
        for (auto& t : s.timers) {
            if (hwnd && t.hwnd != hwnd) continue;
            if (!Due(now, t.due)) continue;
            // Among the timers that are due, the one overdue the longest goes first, so a fast
            // timer cannot starve a slow one.
            if (!best || static_cast<LONG>(t.due - best->due) < 0) best = &t;
        }
        if (best) {
            *out = MSG{H(best->hwnd), WM_TIMER, best->id, best->procToken, now, s.cursor};
            // The next tick counts from now, not from the missed time, so late ticks merge. With
            // an interval of 100, due at 1000 and read at 1350, one message comes and the next is
            // due at 1450. A peek leaves the timer due.
            if (remove) best->due = now + best->elapse;
            return true;
        }
    }
    return false;
}

// Fetch, letting the display's waiting events in when the queue has nothing for the caller, and
// showing the display what changed before the loop reports an empty queue or waits. Events that
// arrive while it shows (the host's answers to it) are let in at once: once read from the
// connection they would never wake the wait.
bool FetchWithDisplay(MSG* out, WORD hwnd, UINT first, UINT last, bool remove) {
    if (Fetch(out, hwnd, first, last, remove)) return true;
    // The display is tested again after the steps because code run by Fetch can call
    // SetWindowDisplay and take it away.
    if (!g_display) return false;
    g_display->Pump();
    if (Fetch(out, hwnd, first, last, remove)) return true;
    if (!g_display) return false;
    g_display->Present();
    if (!g_display) return false;
    g_display->Pump();
    return Fetch(out, hwnd, first, last, remove);
}

// Paints and timers are not counted here, since they are worked out on demand; WaitMessage finds
// them with a peek.
bool Pending() {
    State& s = S();
    return !s.incoming.empty() || !s.posted.empty() || s.quitPosted || !s.input.empty();
}

// Polls the watched descriptors for up to timeout ms (-1: no limit) and runs the handler of each
// that is ready; true when one was.
bool PollDescriptors(int timeout) {
    // The list is copied first because handlers may add or remove descriptors, which would upset a
    // walk over the live list.
    std::vector<pollfd> fds;
    std::vector<int> ids;
    for (auto& d : Descriptors()) {
        fds.push_back(pollfd{d.fd, d.events, 0});
        ids.push_back(d.id);
    }
    // An empty list returns at once whatever the timeout, so callers that want a delay must sleep
    // themselves. A failed poll counts as nothing ready.
    if (fds.empty() || poll(fds.data(), fds.size(), timeout) <= 0) return false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // poll can report an error or hang-up that was not asked for; the handler gets these bits
        // too.
        if (!fds[i].revents) continue;
        // Searching by id skips a descriptor that an earlier handler in this round has removed.
        for (auto& d : Descriptors()) {
            if (d.id == ids[i]) {
                // The handler is copied because it may remove its own entry, which would destroy
                // the function while it runs.
                auto onReady = d.onReady;
                onReady(fds[i].revents);
                // The handler may have changed the list, so the loop must not go on with its
                // iterator.
                break;
            }
        }
    }
    return true;
}

// Waits once for something to happen: a descriptor ready or the next timer due.
void Wait() {
    State& s = S();
    // A send is already queued, and its sender should not wait; the caller's next Fetch runs it.
    if (!s.incoming.empty()) return;
    Clock* clock = GetClock();
    DWORD now = clock->Now();
    bool haveTimer = false;
    DWORD wait = 0;
    for (auto& t : s.timers) {
        // An overdue timer gives 0. Without this case the unsigned subtraction would turn a small
        // delay into a huge wait.
        DWORD left = Due(now, t.due) ? 0 : t.due - now;
        if (!haveTimer || left < wait) wait = left;
        haveTimer = true;
    }
    auto& descriptors = Descriptors();
    // Owed means another party is expected to answer, so real time must be given to it even when
    // the clock is virtual.
    bool owed = g_owedScopes > 0;
    for (auto& d : descriptors) owed = owed || d.owed;
    if (!descriptors.empty()) {
        // Nothing owed and a virtual clock: look once, then jump to the next timer.
        bool jump = !owed && haveTimer && clock->IsVirtual();
        // With a timer the poll lasts at most until it is due, capped to fit an int; without one
        // it has no limit.
        int timeout = jump        ? 0
                      : haveTimer ? static_cast<int>(std::min<DWORD>(wait, 0x7FFFFFFF))
                                  : -1;
        if (PollDescriptors(timeout)) return;
        // Timed out: a virtual clock has not moved while poll waited in real time.
        DWORD elapsed = clock->Now() - now;
        // With 50 ms to the next timer, a virtual clock shows 0 elapsed and is moved on by 50; a
        // real clock that waited the full time needs no more sleep.
        if (haveTimer && elapsed < wait) clock->Sleep(wait - elapsed);
        return;
    }
    if (haveTimer) {
        if (wait > 0) clock->Sleep(wait);
        return;
    }
    // With no descriptor and no timer the loop would hang forever, so the process stops with a
    // message instead.
    std::fprintf(stderr, "message loop: waiting with nothing that could ever arrive\n");
    std::abort();
}

// The hook gets the address of the caller's local copy before it is handed out, so a change the
// hook makes reaches the program.
void CallGetMessageHook(MSG* msg, bool remove) {
    if (!HasHooks(WH_GETMESSAGE)) return;
    LParamOf token(msg);
    CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, token);
}

}  // namespace

namespace user_internal {

// Names are compared in upper case, so "Edit" and "EDIT" share one atom. Values start at 0xC000;
// after 0xFFFF the 16-bit counter wraps to 0, which marks the range as used up.
ATOM AddStringAtom(const std::string& name) {
    static std::map<std::string, ATOM> atoms;
    static ATOM next = 0xC000;
    std::string key = AnsiUpperString(name);
    auto it = atoms.find(key);
    if (it != atoms.end()) return it->second;
    if (next == 0) return 0;  // the range is used up
    ATOM a = next;
    next = static_cast<ATOM>(next + 1);
    atoms[key] = a;
    return a;
}

// Turns a procedure into a number that fits the lParam of WM_TIMER. The same procedure gets the
// same token each time: the third one registered is 0x5C000002. A null procedure gives 0, which
// sends the timer message to the window.
LONG TimerProcToLong(TIMERPROC proc) {
    if (!proc) return 0;
    auto& t = TimerProcs();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == proc) return kTimerProcBase | static_cast<LONG>(i);
    }
    t.push_back(proc);
    return kTimerProcBase | static_cast<LONG>(t.size() - 1);
}

// A value without the tag, or with an index past the table, gives null; DispatchMessage then
// treats the message as one for the window.
TIMERPROC TimerProcFromLong(LONG value) {
    if ((value & 0xFF000000) != kTimerProcBase) return nullptr;
    std::size_t i = static_cast<std::size_t>(value & 0x00FFFFFF);
    return i < TimerProcs().size() ? TimerProcs()[i] : nullptr;
}

// Pass a real window handle: messages posted to no window, queued call markers among them, carry
// handle 0. Input events need no cleaning because their window is chosen only when they are read.
void RemoveWindowFromQueue(WORD h) {
    auto& p = S().posted;
    p.erase(
        std::remove_if(p.begin(), p.end(), [h](const MSG& m) { return WordFromHwnd(m.hwnd) == h; }),
        p.end());
}

void KillWindowTimers(WORD h) {
    auto& t = S().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [h](const Timer& x) { return x.hwnd == h; }),
            t.end());
}

bool HasHooks(int type) {
    for (auto& h : S().hooks) {
        if (h.type == type) return true;
    }
    return false;
}

// Only the newest hook of the type is called, as the list is kept newest first. Older ones run
// only if it passes the call on through CallNextHookEx.
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam) {
    for (auto& h : S().hooks) {
        if (h.type == type) return h.proc(code, wParam, lParam);
    }
    return 0;
}

// Clears messages, timers, hooks and key states together; calls and posted must both go, since
// each queued call is paired with a marker. Descriptors, the display and timer procedure tokens
// stay.
void ResetQueue() {
    State& s = S();
    s.incoming.clear();
    s.posted.clear();
    s.calls.clear();
    s.input.clear();
    s.quitPosted = false;
    s.quitCode = 0;
    s.timers.clear();
    s.hooks.clear();
    std::fill(std::begin(s.keyState), std::end(s.keyState), 0);
    std::fill(std::begin(s.asyncState), std::end(s.asyncState), 0);
    s.cursor = {};
    s.lastClickMsg = 0;
    s.lastClickWnd = 0;
    s.messageTime = 0;
}

}  // namespace user_internal

// --- Sending and posting -------------------------------------------------------------------------

// A broadcast reaches this process's top-level windows first, then those of the other processes
// of the desktop; a window of another process is reached through the bus.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // The list is copied and each handle looked up again, because a window procedure may
        // create or destroy top-level windows during the broadcast.
        std::vector<WORD> list = Desktop()->children;
        for (WORD h : list) {
            if (Wnd* w = Find(h)) Send(w, msg, wParam, lParam);
        }
        if (RemoteWindows* r = Remote()) {
            for (const auto& info : r->TopLevelWindows()) r->Send(info.handle, msg, wParam, lParam);
        }
        return 0;
    }
    Wnd* w = Find(hwnd);
    // A handle unknown in this process is passed to the other processes when there is a connection
    // to them; otherwise the result is 0.
    if (!w && hwnd && Remote()) return Remote()->Send(WordFromHwnd(hwnd), msg, wParam, lParam);
    if (!w || w->handle == S().desktop) return 0;
    return Send(w, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (hwnd == HWND_BROADCAST) {
        // Posting runs no window procedure, so the live list can be walked without a copy.
        for (WORD h : Desktop()->children)
            s.posted.push_back(MSG{H(h), msg, wParam, lParam, GetTickCount(), s.cursor});
        if (RemoteWindows* r = Remote()) {
            for (const auto& info : r->TopLevelWindows()) r->Post(info.handle, msg, wParam, lParam);
        }
        return TRUE;
    }
    if (hwnd && !Find(hwnd))
        return Remote() ? Remote()->Post(WordFromHwnd(hwnd), msg, wParam, lParam) : FALSE;
    // A null window is allowed: the message is queued for the loop itself, and DispatchMessage
    // passes it to no window.
    s.posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), s.cursor});
    return TRUE;
}

// Calling this again before the quit is read replaces the exit code and does not add a second
// WM_QUIT.
void PostQuitMessage(int exitCode) {
    S().quitPosted = true;
    S().quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    // What the watched descriptors have ready already (a message another process sent) is taken
    // without waiting, so that a loop of peeks serves other processes as a waiting loop does.
    if (S().incoming.empty()) PollDescriptors(0);
    MSG m{};
    if (!FetchWithDisplay(&m, WordFromHwnd(hwnd), first, last, (remove & PM_REMOVE) != 0))
        return FALSE;
    // Time and position are recorded for a peek too, even when the message stays in the queue.
    S().messageTime = m.time;
    S().messagePos = m.pt;
    CallGetMessageHook(&m, (remove & PM_REMOVE) != 0);
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    MSG m{};
    while (!FetchWithDisplay(&m, WordFromHwnd(hwnd), first, last, true)) Wait();
    S().messageTime = m.time;
    S().messagePos = m.pt;
    CallGetMessageHook(&m, true);
    if (msg) *msg = m;
    // Tested after the hook has run, so the result follows the message as the hook left it.
    return m.message != WM_QUIT;
}

BOOL WaitMessage() {
    MSG m;
    // The peek catches paints and due timers that Pending does not count. Wait runs at most once,
    // so the return does not promise that a message is there.
    if (!Pending() && !PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) Wait();
    return TRUE;
}

BOOL InSendMessage() {
    return S().inIncomingSend > 0;
}
DWORD GetMessageTime() {
    return S().messageTime;
}
DWORD GetMessagePos() {
    POINT p = S().messagePos;
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// The character a key makes on a US keyboard, 0 for none.
static int CharOfKey(UINT vk, const BYTE* state) {
    bool shift = (state[VK_SHIFT] & 0x80) != 0;
    bool ctrl = (state[VK_CONTROL] & 0x80) != 0;
    bool caps = (state[VK_CAPITAL] & 0x01) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its control code: Ctrl+A is 1 and Ctrl+C is 3, whatever Shift
        // and Caps Lock say.
        if (ctrl) return static_cast<int>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other, and Caps Lock affects letters only.
        return (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
    }
    if (ctrl) {
        if (vk == VK_RETURN) return '\n';
        if (vk == VK_BACK) return 0x7F;
        if (vk == VK_ESCAPE) return 0x1B;
        return 0;
    }
    // The string is indexed by the digit, starting at 0, so Shift+2 gives '@' and Shift+0 gives
    // ')'.
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_ESCAPE:
            return 0x1B;
        case VK_BACK:
            return 0x08;
        case VK_TAB:
            return '\t';
        case VK_MULTIPLY:
            return '*';
        case VK_ADD:
            return '+';
        case VK_SUBTRACT:
            return '-';
        case VK_DECIMAL:
            return '.';
        case VK_DIVIDE:
            return '/';
        case VK_OEM_1:
            return shift ? ':' : ';';
        case VK_OEM_PLUS:
            return shift ? '+' : '=';
        case VK_OEM_COMMA:
            return shift ? '<' : ',';
        case VK_OEM_MINUS:
            return shift ? '_' : '-';
        case VK_OEM_PERIOD:
            return shift ? '>' : '.';
        case VK_OEM_2:
            return shift ? '?' : '/';
        case VK_OEM_3:
            return shift ? '~' : '`';
        case VK_OEM_4:
            return shift ? '{' : '[';
        case VK_OEM_5:
            return shift ? '|' : '\\';
        case VK_OEM_6:
            return shift ? '}' : ']';
        case VK_OEM_7:
            return shift ? '"' : '\'';
    }
    return 0;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // keyState is used and not asyncState, so the character follows the Shift and Ctrl state at
    // the time of this key press.
    int ch = CharOfKey(msg->wParam, S().keyState);
    if (!ch) return FALSE;
    // The host's text input gives the characters of its keys, composed as its keyboard makes
    // them; control characters and Alt's system characters still come from the key here.
    if ((msg->lParam & KEYDATA_HOSTTEXT) && msg->message == WM_KEYDOWN) {
        bool ctrlAlt = (S().keyState[VK_CONTROL] & 0x80) && (S().keyState[VK_MENU] & 0x80);
        // For host text keys, 'a' (0x61) is left to the host, while Enter (0x0D) and
        // Ctrl+Backspace (0x7F) are still made here. With Ctrl and Alt both down nothing is made,
        // as that pair may compose a character.
        if (ctrlAlt || (ch >= 0x20 && ch != 0x7F)) return FALSE;
    }
    // Fetch reads posted messages before input, so the character arrives ahead of the next key
    // event.
    PostMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                static_cast<WPARAM>(ch), msg->lParam);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // This comes before the window test because a timer set without a window has a null hwnd and
    // can be served only by its procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        if (TIMERPROC proc = TimerProcFromLong(msg->lParam)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    if (!msg->hwnd) return 0;
    Wnd* w = Find(msg->hwnd);
    // The window may have been destroyed between fetching the message and dispatching it.
    if (!w) return 0;
    NoteDisplayChange();  // a procedure may draw through a DC it keeps
    if (msg->message == WM_PAINT) {
        // The handle is kept because the procedure may destroy the window during the paint; w is
        // looked up again before it is used.
        WORD h = w->handle;
        w->paintedSinceDispatch = false;
        LRESULT r = Send(w, WM_PAINT, msg->wParam, msg->lParam);
        if ((w = Find(h))) ValidateAfterDispatch(w);
        return r;
    }
    return Send(w, msg->message, msg->wParam, msg->lParam);
}

// Registered messages are global atoms, so every process of the desktop gets the same value.
UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) return 0;
    ATOM existing = GlobalFindAtom(name);
    // String atoms start at 0xC000. Anything lower is an integer atom or a failure, neither of
    // which can serve as a registered message.
    if (existing >= 0xC000) return existing;
    ATOM a = GlobalAddAtom(name);
    return a >= 0xC000 ? a : 0;
}

BOOL RunModalLoop(HWND owner, HWND source, int filterCode, const std::function<bool()>& ended,
                  const std::function<bool(MSG&)>& filter) {
    // WM_ENTERIDLE goes to the owner once for each time the queue runs empty; the flag is cleared
    // when a message arrives.
    bool idleSent = false;
    while (!ended()) {
        MSG m;
        if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!idleSent && owner && IsWindow(owner)) {
                idleSent = true;
                SendMessage(owner, WM_ENTERIDLE, static_cast<WPARAM>(filterCode),
                            MAKELPARAM(WordFromHwnd(source), 0));
                // The owner's handler may have ended the loop or posted something, so both are
                // checked again before GetMessage waits.
                continue;
            }
        }
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // The quit was taken out by this inner loop, so it is posted again with its code for
            // the loop outside to end as well.
            PostQuitMessage(m.wParam);
            return FALSE;
        }
        idleSent = false;
        // Hooks see the message first, then the caller's filter; whichever takes it stops
        // translation and dispatch.
        if (CallMsgFilter(&m, filterCode)) continue;
        if (filter && filter(m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return TRUE;
}

// --- Waits ---------------------------------------------------------------------------------------

int AddWaitDescriptor(int fd, short events, std::function<void(short revents)> onReady) {
    // Marked as owed: while it is registered, Wait polls in real time before it lets a virtual
    // clock jump to the next timer.
    int id = g_nextDescriptor++;
    Descriptors().push_back(WaitDescriptor{id, fd, events, std::move(onReady), true});
    return id;
}

// A passive descriptor does not hold a virtual clock back. With a timer set and nothing owed, Wait
// looks at it once and then jumps.
int AddPassiveWaitDescriptor(int fd, short events, std::function<void(short revents)> onReady) {
    int id = g_nextDescriptor++;
    Descriptors().push_back(WaitDescriptor{id, fd, events, std::move(onReady), false});
    return id;
}

// Hold one of these while a reply is expected over a passive descriptor. Scopes may nest, as they
// are counted.
OwedReplyScope::OwedReplyScope() {
    ++g_owedScopes;
}
OwedReplyScope::~OwedReplyScope() {
    --g_owedScopes;
}

// May be called from a ready handler, the entry's own included; an unknown id changes nothing.
void RemoveWaitDescriptor(int id) {
    auto& d = Descriptors();
    d.erase(
        std::remove_if(d.begin(), d.end(), [id](const WaitDescriptor& x) { return x.id == id; }),
        d.end());
}

BOOL WaitForOtherProcesses(DWORD ms) {
    Clock* clock = GetClock();
    if (Descriptors().empty()) {
        if (ms) clock->Sleep(ms);
        return FALSE;
    }
    // Real time is measured separately because a virtual clock stands still while poll waits.
    const auto start = std::chrono::steady_clock::now();
    const bool ready = PollDescriptors(static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF)));
    if (clock->IsVirtual()) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        const auto real = static_cast<DWORD>(std::max<long long>(0, waited.count()));
        // Moves the virtual clock by the time really spent. For a wait of 100 ms, something ready
        // after 30 moves it by 30, and nothing ready moves it by the full 100. The cap matters
        // because the measured time includes the handlers.
        clock->Sleep(ready ? std::min(real, ms) : ms);
    }
    return ready;
}

// Only queues the call; it runs at the next Fetch or RunIncomingSends, where InSendMessage reports
// TRUE.
void QueueIncomingSend(std::function<void()> run) {
    S().incoming.push_back(std::move(run));
}
void RunIncomingSends() {
    RunIncoming();
}

// --- The display --------------------------------------------------------------------------------

WindowDisplay* SetWindowDisplay(WindowDisplay* display) {
    WindowDisplay* previous = g_display;
    g_display = display;
    return previous;
}

WindowDisplay* GetWindowDisplay() {
    return g_display;
}

void PostQueuedCall(std::function<void()> run) {
    State& s = S();
    // The call and its marker are added as a pair. The marker gives the call its place among
    // posted messages, so it runs after those posted earlier.
    s.calls.push_back(std::move(run));
    s.posted.push_back(MSG{nullptr, kQueuedCallMarker, 0, 0, GetTickCount(), s.cursor});
}

// Runs the waiting calls at once, including any they add. One marker is removed for each call, or
// leftovers would stay in the posted queue with no call to run.
void RunQueuedCalls() {
    State& s = S();
    while (!s.calls.empty()) {
        auto it = std::find_if(s.posted.begin(), s.posted.end(), IsCallMarker);
        if (it != s.posted.end()) s.posted.erase(it);
        RunNextCall();
    }
}

// --- Timers --------------------------------------------------------------------------------------

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
    State& s = S();
    if (hwnd && !Find(hwnd)) return 0;
    WORD h = WordFromHwnd(hwnd);
    // Without a window the caller's id is ignored and a new one is made, skipping 0 because that
    // is the failure value.
    if (!h) {
        id = static_cast<UINT>(s.nextTimerId++);
        if (s.nextTimerId == 0) s.nextTimerId = 1;
    }
    // An interval of 0 becomes 1, so a timer re-armed by Fetch is not due again at the same tick.
    UINT interval = std::max<UINT>(elapse, 1);
    DWORD due = GetTickCount() + interval;
    for (auto& t : s.timers) {
        // The same window and id restart the existing timer with the new interval and procedure
        // instead of adding a second one.
        if (t.hwnd == h && t.id == id) {
            t.elapse = interval;
            t.proc = proc;
            t.procToken = TimerProcToLong(proc);
            t.due = due;
            return h ? TRUE : id;
        }
    }
    s.timers.push_back(Timer{h, id, interval, proc, TimerProcToLong(proc), due});
    // A window timer with id 0 reports 1, because 0 would read as failure.
    return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& t = S().timers;
    WORD h = WordFromHwnd(hwnd);
    auto it =
        std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h && x.id == id; });
    if (it == t.end()) return FALSE;
    // No stale tick stays behind, since Fetch makes WM_TIMER from this list at the moment of
    // reading.
    t.erase(it);
    return TRUE;
}

// --- Hooks ---------------------------------------------------------------------------------------

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, HTASK) {
    if (!proc) return nullptr;
    State& s = S();
    WORD h = s.nextHook++;
    if (s.nextHook == 0) s.nextHook = 1;
    // Newest first: CallHooks starts at the front and CallNextHookEx walks towards the older
    // hooks.
    s.hooks.insert(s.hooks.begin(), Hook{idHook, proc, h});
    return HandleFromWord<HHOOK>(h);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto& hooks = S().hooks;
    WORD h = WordFromHandle(hook);
    auto it =
        std::find_if(hooks.begin(), hooks.end(), [h](const Hook& x) { return x.handle == h; });
    if (it == hooks.end()) return FALSE;
    hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto& hooks = S().hooks;
    WORD h = WordFromHandle(hook);
    auto it =
        std::find_if(hooks.begin(), hooks.end(), [h](const Hook& x) { return x.handle == h; });
    // A hook that has been removed has no place in the chain, so nothing further is called.
    if (it == hooks.end()) return 0;
    int type = it->type;
    for (++it; it != hooks.end(); ++it) {
        if (it->type == type) return it->proc(code, wParam, lParam);
    }
    return 0;
}

// TRUE means a hook has taken the message, and RunModalLoop then skips it. The system filter is
// asked first, and its nonzero answer keeps the other from being called.
BOOL CallMsgFilter(MSG* msg, int code) {
    if (!msg) return FALSE;
    LParamOf token(msg);
    if (HasHooks(WH_SYSMSGFILTER) && CallHooks(WH_SYSMSGFILTER, code, 0, token)) return TRUE;
    if (HasHooks(WH_MSGFILTER) && CallHooks(WH_MSGFILTER, code, 0, token)) return TRUE;
    return FALSE;
}

// --- Input ---------------------------------------------------------------------------------------

void PostKeyEvent(UINT vk, BOOL down) {
    PostKeyEventEx(vk, down, 0);
}

void PostKeyEventEx(UINT vk, BOOL down, LPARAM extraKeyData) {
    State& s = S();
    vk &= 0xFF;
    // Read before the update, because bit 30 of lParam reports whether the key was down before
    // this event.
    bool wasDown = (s.asyncState[vk] & 0x80) != 0;
    UpdateKeyState(s.asyncState, vk, down != 0);
    // Alt together with Ctrl is not a system key, so the flag is left out for that pair.
    bool alt = (s.asyncState[VK_MENU] & 0x80) != 0 && !(s.asyncState[VK_CONTROL] & 0x80);
    LPARAM lp = 1 | (extraKeyData & KEYDATA_HOSTTEXT);
    if (alt) lp |= 1L << 29;
    if (wasDown) lp |= 1L << 30;
    // Bit 31 marks a release. Letting go of a held A, without Alt or extra data, gives 1 with bits
    // 30 and 31, or 0xC0000001.
    if (!down) lp |= static_cast<LPARAM>(1UL << 31);
    s.input.push_back(InputEvent{static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP),
                                 static_cast<WPARAM>(vk), lp, s.cursor, GetTickCount()});
}

void PressKey(UINT vk) {
    PostKeyEvent(vk, TRUE);
    PostKeyEvent(vk, FALSE);
}

// Characters share the input queue with key events, so they keep their order. They go past
// TranslateMessage and the keyboard hook, which Fetch calls only for key presses and releases.
void PostCharEvent(BYTE ch) {
    State& s = S();
    s.input.push_back(InputEvent{WM_CHAR, ch, 1, s.cursor, GetTickCount()});
}

void PostMouseEvent(UINT message, POINT pt) {
    State& s = S();
    bool down;
    UINT button = ButtonOf(message, down);
    // asyncState changes as the event arrives, while keyState waits until Fetch hands the event
    // out.
    if (button) UpdateKeyState(s.asyncState, button, down);
    s.cursor = pt;
    // wParam stays 0 here; Fetch fills in the held buttons and keys when the message is read. The
    // point is in screen coordinates.
    s.input.push_back(InputEvent{message, 0, 0, pt, GetTickCount()});
}

// Turns the wheel into scroll messages for the nearest window with WS_VSCROLL, climbing from the
// one under the pointer through its parents and stopping at a non-child window. Each notch is
// three lines: -2 posts six SB_LINEUP and one SB_ENDSCROLL.
void PostWheelEvent(POINT pt, int notches) {
    Wnd* w = Find(S().capture);
    if (!w) w = Find(WindowFromPoint(pt));
    while (w && !(w->style & WS_VSCROLL)) w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr;
    if (!w || notches == 0) return;
    WPARAM code = notches > 0 ? SB_LINEDOWN : SB_LINEUP;
    for (int i = 0; i < 3 * std::abs(notches); ++i) PostMessage(H(w), WM_VSCROLL, code, 0);
    PostMessage(H(w), WM_VSCROLL, SB_ENDSCROLL, 0);
}

SHORT GetKeyState(int vk) {
    // The mask keeps the index inside the 256 key states.
    return KeyBits(S().keyState[vk & 0xFF], false);
}
SHORT GetAsyncKeyState(int vk) {
    return KeyBits(S().asyncState[vk & 0xFF], true);
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    *pt = S().cursor;
    return TRUE;
}

UINT GetDoubleClickTime() {
    // In milliseconds; ResolveInput accepts a second press up to and including this delay.
    return 500;
}
