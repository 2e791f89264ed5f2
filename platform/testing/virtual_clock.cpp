// The virtual clock for tests (see virtual_clock.h).
#include "platform/testing/virtual_clock.h"

namespace qvtest {

VirtualClock::VirtualClock(DWORD start) : now_(start), previous_(SetClock(this)) {}

VirtualClock::~VirtualClock() {
    SetClock(previous_);
}

DWORD VirtualClock::Now() {
    return now_;
}

void VirtualClock::Sleep(DWORD ms) {
    Advance(ms);
}

void VirtualClock::Advance(DWORD ms) {
    now_ = static_cast<DWORD>(now_ + ms);
}

}  // namespace qvtest
