// Pieces of the C run-time the system calls whose results it depends on: the calendar time and
// the run-time's pseudo-random generator, which must give the same sequence as the 16-bit
// compiler's library (seed = seed * 214013 + 2531011, result bits 16 to 30; initial seed 1).
#pragma once

#include <ctime>

#include "platform/core/wintypes.h"

namespace crt {

// The run-time's calendar time: seconds since 1 January 1970 UTC, a 32-bit signed value.
using time_t = LONG;
time_t time(time_t* out);

// Local calendar time to calendar time and back, in the host's time zone; -1 (mktime) or null
// (localtime) when the time does not fit. localtime answers a buffer the next call overwrites.
time_t mktime(std::tm* local);
std::tm* localtime(const time_t* t);

// 0 to 0x7FFF.
int rand();
void srand(unsigned int seed);

}  // namespace crt
