// A clock for tests: time stands still until the test (or the message loop, when it would wait
// on nothing but its own timers) moves it on, so long waits cost nothing and repeat exactly.
// Constructing one installs it as the layer's clock; destroying it restores the previous clock.
#pragma once

#include "platform/kernel/clock.h"

namespace qvtest {

class VirtualClock : public Clock {
public:
    explicit VirtualClock(DWORD start = 0);
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    DWORD Now() override;
    // Advances at once; nothing waits.
    void Sleep(DWORD ms) override;
    bool IsVirtual() const override { return true; }
    // Moves time on by ms, wrapping at 2^32 like GetTickCount.
    void Advance(DWORD ms);

private:
    DWORD now_;
    Clock* previous_;
};

}  // namespace qvtest
