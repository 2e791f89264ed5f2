// The few X11 calls the driver makes past SDL: the connection's descriptor for the loop's wait,
// the handler of a connection that breaks, the exact stacking of the program's windows, and the
// input focus. Kept in one file so that Xlib's macros stay out of the driver.
#pragma once

#include <SDL2/SDL_video.h>

struct SDL_SysWMmsg;

#include <vector>

namespace display {

// The descriptor of SDL's X connection; -1 when SDL does not run on X11.
int X11ConnectionFd();
// Calls onGone (which must not return) when the connection to the X server breaks.
void X11OnConnectionLost(void (*onGone)());
// Raises the first window to the top when raiseFirst, then stacks the others under it in order.
void X11Restack(const std::vector<SDL_Window*>& topFirst, bool raiseFirst);
// Gives the keyboard focus to the window (its stacking stays as it is).
void X11Focus(SDL_Window* window);
void X11Flush();
// Whether events have been read from the connection that SDL has not yet taken (a round trip
// reads them): they would never wake a wait on the descriptor.
bool X11EventsWaiting();
// A raw X event SDL passed on (SDL_SYSWMEVENT) that moves the keyboard focus: +1 when it came to
// the window *window, -1 when it left it, 0 for any other event. SDL itself reports a focus
// change only a while after it happened; these say it at once.
int X11FocusEvent(const SDL_SysWMmsg* msg, unsigned long* window);
// The X window of an SDL window (0 for none).
unsigned long X11WindowOf(SDL_Window* window);
// SDL's video is closing: its connection goes with it.
void X11Forget();
// Waits until the server has carried out every request sent so far.
void X11Sync();

}  // namespace display
