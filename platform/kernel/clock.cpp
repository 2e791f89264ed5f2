// The host clock behind GetTickCount and the layer's waits: CLOCK_MONOTONIC in milliseconds,
// cut to 32 bits so it wraps as GetTickCount did. Tests replace it with SetClock.
#include "platform/kernel/clock.h"

#include <cerrno>
#include <ctime>

namespace {

class HostClock : public Clock {
public:
    DWORD Now() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Computed in 64 bits, so the cut to 32 comes last and the count wraps cleanly at 2^32 ms,
        // about 49.7 days.
        const auto ms = static_cast<unsigned long long>(ts.tv_sec) * 1000ULL +
                        static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL;
        return static_cast<DWORD>(ms);
    }

    void Sleep(DWORD ms) override {
        timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // An interrupted nanosleep stores the time still to go in left, so the next round waits
        // only for the rest.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
};

HostClock g_hostClock;
// Never null, since SetClock turns null into the host clock; callers use it unchecked.
Clock* g_clock = &g_hostClock;

}  // namespace

Clock* GetClock() {
    return g_clock;
}

Clock* SetClock(Clock* clock) {
    Clock* previous = g_clock;
    g_clock = clock ? clock : &g_hostClock;
    return previous;
}

DWORD GetTickCount() {
    return g_clock->Now();
}

namespace {
DWORD g_scaleNumerator = 1, g_scaleDenominator = 1;
}

DWORD ScaleRemoteTimeout(DWORD ms) {
    // Zero stays zero, but a non-zero time-out never becomes zero: 5 ms at 1/100 divides to 0 and
    // is raised to 1.
    if (ms == 0) return 0;
    unsigned long long scaled =
        static_cast<unsigned long long>(ms) * g_scaleNumerator / g_scaleDenominator;
    if (scaled == 0) scaled = 1;
    return scaled > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<DWORD>(scaled);
}

void SetRemoteTimeoutScale(DWORD numerator, DWORD denominator) {
    g_scaleNumerator = numerator ? numerator : 1;
    // A zero would make ScaleRemoteTimeout divide by zero.
    g_scaleDenominator = denominator ? denominator : 1;
}
