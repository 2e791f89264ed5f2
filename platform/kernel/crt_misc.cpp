// The run-time's calendar time and pseudo-random generator (see crt_misc.h).
#include "platform/kernel/crt_misc.h"

#include <ctime>

namespace crt {

namespace {
DWORD g_seed = 1;
}

time_t time(time_t* out) {
    const auto now = static_cast<time_t>(::time(nullptr));
    if (out) *out = now;
    return now;
}

int rand() {
    // The unsigned product wraps at 2^32, which the sequence depends on. From seed 1 the new seed
    // is 2745024, and its upper bits give 41 as the first number.
    g_seed = g_seed * 214013u + 2531011u;
    return static_cast<int>((g_seed >> 16) & 0x7FFF);
}

void srand(unsigned int seed) {
    g_seed = static_cast<DWORD>(seed);
}

}  // namespace crt

crt::time_t crt::mktime(std::tm* local) {
    const std::time_t t = std::mktime(local);
    // Checked before narrowing, so a date beyond 32 bits gives -1 and not a wrapped time.
    if (t == static_cast<std::time_t>(-1) || t < INT32_MIN || t > INT32_MAX) return -1;
    return static_cast<crt::time_t>(t);
}

std::tm* crt::localtime(const crt::time_t* t) {
    static std::tm result;
    const std::time_t host = *t;
    return localtime_r(&host, &result) ? &result : nullptr;
}
