// Snapshots of the layer's live objects (see live_objects.h).
#include "platform/testing/live_objects.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/memory.h"

namespace qvtest {

LiveObjects LiveObjects::Now() {
    return LiveObjects{GlobalBlockCount(), GlobalAtomReferences()};
}

std::ostream& operator<<(std::ostream& out, const LiveObjects& live) {
    return out << live.globalBlocks << " global blocks, " << live.atomReferences
               << " atom references";
}

}  // namespace qvtest
