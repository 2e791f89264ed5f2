// What a test's code may leave behind in the layer: global memory blocks this process has not
// freed and references held on global atoms (on the desktop's shared table when the process has
// joined one, so a peer's own atoms count too: take the snapshots while the peer is idle). Take
// one before the work and compare it with one taken after.
#pragma once

#include <ostream>

#include "platform/core/wintypes.h"

namespace qvtest {

struct LiveObjects {
    DWORD globalBlocks = 0;
    unsigned atomReferences = 0;

    static LiveObjects Now();
    bool operator==(const LiveObjects&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LiveObjects& live);

}  // namespace qvtest
