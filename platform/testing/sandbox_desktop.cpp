// The tests' private desktop (see sandbox_desktop.h).
#include "platform/testing/sandbox_desktop.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/bus/bus.h"

namespace qvtest {

SandboxDesktop::SandboxDesktop() {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The pid separates processes running together, the counter separates sandboxes within one
    // process, and the clock value guards against a pid used again after an earlier run.
    id_ = "test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
          std::to_string(static_cast<unsigned long long>(stamp) % 1000000007ULL);
    // Copied before setenv replaces the value.
    if (const char* env = std::getenv("QV_DESKTOP")) previousEnv_ = env;
    joined_ = bus::JoinDesktop(id_);
    ::setenv("QV_DESKTOP", id_.c_str(), 1);
}

SandboxDesktop::~SandboxDesktop() {
    // The process leaves before the directory is removed, so it is not taken from under a joined
    // desktop.
    bus::LeaveDesktop();
    std::string dir = bus::DesktopDirectoryFor(id_);
    std::error_code ec;
    // The error code form does not throw for a failed removal, which matters in a destructor.
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    if (previousEnv_)
        ::setenv("QV_DESKTOP", previousEnv_->c_str(), 1);
    else
        ::unsetenv("QV_DESKTOP");
}

}  // namespace qvtest
