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
    g_seed = g_seed * 214013u + 2531011u;
    return static_cast<int>((g_seed >> 16) & 0x7FFF);
}

void srand(unsigned int seed) { g_seed = static_cast<DWORD>(seed); }

}  // namespace crt
