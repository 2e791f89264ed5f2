// Becoming another user while keeping the capabilities (see other_user.h).
#include "platform/testing/other_user.h"

#include <linux/securebits.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace qvtest {

bool BecomeAnotherUser() {
    return ::prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP | SECBIT_NO_SETUID_FIXUP_LOCKED) ==
               0 &&
           ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0;
}

}  // namespace qvtest
