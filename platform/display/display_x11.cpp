// The driver's own X11 calls (display_x11.h).
#include "platform/display/display_x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace display {
namespace {

// Makes the driver's direct Xlib calls on the connection that SDL opened and owns. The connection
// is borrowed on first need and kept until X11Forget, which must run when SDL's video ends so that
// a later start doesn't use a closed one. Calls that take a window look up its X11 handle through
// InfoOf each time.
void (*g_onGone)() = nullptr;
Display* g_display = nullptr;  // SDL's connection, while its video runs

// Xlib ends the process if this handler returns, so the callback is the last code that can act.
int OnIoError(Display*) {
    if (g_onGone) g_onGone();
    return 0;
}

bool InfoOf(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL reads the version before it fills the structure, so it must be set first.
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

Display* TheDisplay() {
    // Every SDL window shares the one connection: a hidden probe window lends it.
    Display*& display = g_display;
    // The connection outlives the probe window; after a failure it stays null and the next call
    // tries again.
    if (!display) {
        SDL_Window* probe =
            SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
        SDL_SysWMinfo info;
        if (InfoOf(probe, info)) display = info.info.x11.display;
        if (probe) SDL_DestroyWindow(probe);
    }
    return display;
}

}  // namespace

int X11ConnectionFd() {
    Display* d = TheDisplay();
    return d ? ConnectionNumber(d) : -1;
}

void X11OnConnectionLost(void (*onGone)()) {
    // Stored before the handler is installed, so that an error finds it set.
    g_onGone = onGone;
    XSetIOErrorHandler(OnIoError);
}

void X11Restack(const std::vector<SDL_Window*>& topFirst, bool raiseFirst) {
    std::vector<Window> windows;
    Display* d = nullptr;
    for (SDL_Window* w : topFirst) {
        SDL_SysWMinfo info;
        if (!InfoOf(w, info)) continue;
        d = info.info.x11.display;
        windows.push_back(info.info.x11.window);
    }
    if (!d || windows.empty()) return;
    // XRestackWindows leaves the first window in place and puts the others beneath it, so raising
    // that one brings up the whole group.
    if (raiseFirst) XRaiseWindow(d, windows.front());
    if (windows.size() > 1) XRestackWindows(d, windows.data(), static_cast<int>(windows.size()));
}

void X11Focus(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!InfoOf(window, info)) return;
    XSetInputFocus(info.info.x11.display, info.info.x11.window, RevertToParent, CurrentTime);
}

int X11FocusEvent(const SDL_SysWMmsg* msg, unsigned long* window) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& e = msg->msg.x11.event;
    if (e.type != FocusIn && e.type != FocusOut) return 0;
    // Grabs move no focus; the pointer's and a window's inner moves are not the window's own.
    if (e.xfocus.mode != NotifyNormal && e.xfocus.mode != NotifyWhileGrabbed) return 0;
    int detail = e.xfocus.detail;
    if (detail == NotifyInferior || detail == NotifyPointer || detail == NotifyPointerRoot ||
        detail == NotifyDetailNone)
        return 0;
    if (window) *window = e.xfocus.window;
    return e.type == FocusIn ? 1 : -1;
}

unsigned long X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    return InfoOf(window, info) ? info.info.x11.window : 0;
}

bool X11EventsWaiting() {
    Display* d = TheDisplay();
    // QueuedAlready counts only events Xlib has already read; a wait on the descriptor would not
    // wake for these.
    return d && XEventsQueued(d, QueuedAlready) > 0;
}

void X11Forget() {
    g_display = nullptr;
}

void X11Sync() {
    // Waits until the server has handled every request; False keeps the queued events.
    if (Display* d = TheDisplay()) XSync(d, False);
}

void X11Flush() {
    if (Display* d = TheDisplay()) XFlush(d);
}

}  // namespace display
