// The loop's wake-up when a started program ends (see program_end.h).
#include "platform/user/program_end.h"

#include <poll.h>

#include <map>
#include <memory>

#include "platform/kernel/launch.h"
#include "platform/user/window.h"

namespace {

struct Watch {
    UINT instance = 0;
    int descriptor = 0;  // the loop's id of the watched descriptor
};

std::map<int, Watch>& Watches() {
    static std::map<int, Watch> watches;
    return watches;
}

// Does nothing for an unknown id, so cancelling a watch that has already fired or been cancelled
// is harmless.
void Finish(int id) {
    auto it = Watches().find(id);
    if (it == Watches().end()) return;
    RemoveWaitDescriptor(it->second.descriptor);
    launch::UnwatchEnd(it->second.instance);
    Watches().erase(it);
}

}  // namespace

int WatchProgramEnd(HINSTANCE instance, std::function<void()> onEnd) {
    const UINT value = WordFromHandle(instance);
    if (GetModuleUsage(instance) == 0) return 0;
    const int fd = launch::WatchEnd(value);
    if (fd < 0) return 0;
    static int nextId = 0;
    // Counting starts at 1, which keeps 0 free to mean failure.
    const int id = ++nextId;
    auto callback = std::make_shared<std::function<void()>>(std::move(onEnd));
    // Finish comes before onEnd, so the watch has left the map by the time onEnd runs, and
    // cancelling the same id from there does nothing.
    const int descriptor = AddWaitDescriptor(fd, POLLIN, [id, callback](short) {
        Finish(id);
        (*callback)();
    });
    Watches()[id] = Watch{value, descriptor};
    return id;
}

void CancelProgramEndWatch(int id) {
    Finish(id);
}
