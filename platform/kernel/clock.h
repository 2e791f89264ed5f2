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
    // True for a clock that only moves when told to (tests): the loop may jump it.
    virtual bool IsVirtual() const { return false; }
};

// The clock in force; installing null restores the host clock. Returns the previous one.
Clock* GetClock();
Clock* SetClock(Clock* clock);

DWORD GetTickCount();

// Time-outs of waits that another process ends (a DDE reply, a bus reply) pass through here, so a
// test fixture can scale them down for peers that stay silent: ms * numerator / denominator
// (at least 1 for a non-zero ms). The scale is 1/1 unless set.
DWORD ScaleRemoteTimeout(DWORD ms);
void SetRemoteTimeoutScale(DWORD numerator, DWORD denominator);
