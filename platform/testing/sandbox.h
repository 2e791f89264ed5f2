// One sandbox for a test: drives mapped into a fresh temporary directory, a virtual clock, a
// scripted user, a fresh window manager and the default system colours, each installed for the
// sandbox's lifetime and the layer's defaults restored when it goes. Windows left by the test are
// destroyed while the scripted user and the clock are still in force, so nothing a closing window
// asks escapes the script. Use it as a member of a test fixture, or on the stack of one test.
#pragma once

#include "platform/testing/sandbox_drives.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/virtual_clock.h"

namespace qvtest {

class Sandbox {
public:
    explicit Sandbox(DWORD clockStart = 0);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    SandboxDrives& Drives() { return drives_; }
    VirtualClock& Clock() { return clock_; }
    ScriptedUser& User() { return user_; }

private:
    // Constructed in this order and destroyed in reverse. A private desktop (the desktop bus's
    // own sandbox) belongs between the drives and the clock: it needs the drives for its
    // directory and must outlive the windows the user and clock serve.
    SandboxDrives drives_;
    VirtualClock clock_;
    ScriptedUser user_;
};

}  // namespace qvtest
