// The layer's clock. GetTickCount, timers, time-outs and busy waits read it. The running program
// uses the host's monotonic clock; tests install a virtual clock that the message loop can move.
#pragma once

#include "platform/core/wintypes.h"

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
    virtual DWORD Now() = 0;
    // Waits until Now() has moved on by ms (a virtual clock just advances).
    virtual void Sleep(DWORD ms) = 0;
};

// The clock in force; installing null restores the host clock. Returns the previous one.
Clock* GetClock();
Clock* SetClock(Clock* clock);

DWORD GetTickCount();
