// For tests run as root that check the same-user rule: a forked child becomes another user
// (nobody) while keeping the right to pass the sandbox's private directories, so that only the
// layer's own credential check can stop it.
#pragma once

namespace qvtest {

// Switches the calling process (a forked child) to uid and gid 65534, keeping root's
// capabilities; false when that cannot be done.
bool BecomeAnotherUser();

}  // namespace qvtest
