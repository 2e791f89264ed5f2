// The combined test sandbox: see sandbox.h.
#include "platform/testing/sandbox.h"

#include "platform/user/window.h"

namespace qvtest {

Sandbox::Sandbox(DWORD clockStart) : clock_(clockStart) {
    ResetWindowManager();
    ResetSysColors();
}

Sandbox::~Sandbox() {
    ResetWindowManager();
    ResetSysColors();
}

}  // namespace qvtest
