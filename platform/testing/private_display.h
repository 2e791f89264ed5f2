// A private X server for the display tests: Xvfb started on a display number it finds free
// (-displayfd), at 24-bit depth, with DISPLAY naming it (and QV_HEADLESS unset) for the test and
// the programs it starts while it lives; the previous values come back when it goes. The server,
// and every tool started through it, dies with the test process however that ends, so a failed
// test leaves no server behind. Input is injected with xdotool and the screen read with xwd; each
// tool runs with a time-out, so nothing here can hang a test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/raster.h"

namespace qvtest {

class PrivateDisplay {
public:
    PrivateDisplay(int width = 1024, int height = 768);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Whether the server runs; Error says why not.
    bool Running() const { return pid_ > 0; }
    const std::string& Error() const { return error_; }
    const std::string& Name() const { return name_; }  // ":N"

    // Runs xdotool with these arguments on this server; false (with Error set) when it fails or
    // takes longer than timeoutMs.
    bool Xdotool(const std::vector<std::string>& args, int timeoutMs = 10000);
    // The root window's pixels, as 0x00RRGGBB.
    bool Screenshot(Raster& out);
    // Ends the server at once, as a display that goes away.
    void Kill();

    // Starts a program with these arguments on this display; its standard output and error come
    // back through ReadLine. The program is killed when the PrivateDisplay goes.
    struct Child {
        int pid = -1;
        int out = -1;  // its standard output
        std::string buffer;
    };
    bool StartProgram(const std::vector<std::string>& argv, Child& child);
    // The next line the program wrote, waiting at most timeoutMs; nullopt on time-out or its end.
    static std::optional<std::string> ReadLine(Child& child, int timeoutMs);
    // Waits at most timeoutMs for the program to end; its exit status, or -1 (then it is killed).
    int WaitEnd(Child& child, int timeoutMs);

private:
    int pid_ = -1;
    std::string name_;
    std::string error_;
    std::optional<std::string> previousDisplay_, previousHeadless_;
    std::vector<int> children_;
};

// Runs a program with a time-out: its exit status (-1 when it could not start or was killed on
// time-out); its standard output in *output when given.
int RunWithTimeout(const std::vector<std::string>& argv, int timeoutMs, std::string* output);

}  // namespace qvtest
