// The display driver: the layer's windows shown on the host's screen and worked with its mouse
// and keyboard, through SDL on its X11 video driver (a Wayland session serves it through
// XWayland, so DISPLAY is what counts). Each visible top-level window of the process is a host
// window without host decorations, at the window's screen place and size, showing the window's
// composed raster pixel for pixel; the two are kept in step both ways, and the host's input enters
// the layer's queue as a test's input does. While it runs, the User is the person at the display
// (DisplayUser): message boxes, pop-up menus and the plain file dialogs are the layer's windows.
// Only a program's entry starts it; tests never do except the display tests, on a private server.
#pragma once

#include <string>

namespace display {

enum class Start {
    Headless,  // no display asked for (DISPLAY unset, or QV_HEADLESS set): nothing started
    Started,
    Failed,  // the display could not be opened; the reason is on the terminal
};

// What a program's entry calls: starts the driver on $DISPLAY unless QV_HEADLESS is set.
Start StartFromEnvironment();

// Starts the driver on the display named by $DISPLAY. False, with the reason in *error, when it
// cannot be opened. The screen's size and depth become the layer's screen metrics.
bool StartDisplay(std::string* error = nullptr);
// Closes the host windows and restores the headless layer (metrics, User). Safe to call when the
// driver is not running.
void StopDisplay();
bool DisplayRunning();
// Brings the host windows into step now and waits until the server has carried it out (before a
// test reads the screen). Does nothing when the driver is not running.
void PresentNow();

}  // namespace display
