// The sets of connections a waiting process serves (see bus_internal.h): the desktop's window
// connections and automation's object channel, so that a wait of either serves both.
#include <algorithm>

#include "platform/bus/bus_internal.h"

namespace bus_internal {
namespace {

std::vector<ServedConnections*>& Sets() {
    static std::vector<ServedConnections*> sets;
    return sets;
}

}  // namespace

void AddServedConnections(ServedConnections* set) {
    if (std::find(Sets().begin(), Sets().end(), set) == Sets().end()) Sets().push_back(set);
}

void RemoveServedConnections(ServedConnections* set) {
    auto& sets = Sets();
    sets.erase(std::remove(sets.begin(), sets.end(), set), sets.end());
}

std::vector<ServedSpan> AddAllServedFds(std::vector<pollfd>& fds) {
    std::vector<ServedSpan> spans;
    for (ServedConnections* set : Sets()) {
        const std::size_t from = fds.size();
        set->AddServedFds(fds);
        spans.push_back(ServedSpan{set, from, fds.size()});
    }
    return spans;
}

void ServeAllReady(const std::vector<pollfd>& fds, const std::vector<ServedSpan>& spans) {
    for (const ServedSpan& span : spans) {
        // A set served earlier in this pass may have gone (a window procedure left the desktop).
        if (std::find(Sets().begin(), Sets().end(), span.set) == Sets().end()) continue;
        span.set->ServeReady(fds, span.from, span.to);
    }
}

}  // namespace bus_internal
