// A private desktop for tests: a fresh desktop id is joined while the sandbox lives, and
// QV_DESKTOP names it, so a program the test starts joins the same desktop. When the sandbox goes
// the process leaves the desktop, its directory is removed and QV_DESKTOP is restored. End the
// test's child processes before the sandbox goes.
#pragma once

#include <optional>
#include <string>

namespace qvtest {

class SandboxDesktop {
public:
    SandboxDesktop();
    ~SandboxDesktop();
    SandboxDesktop(const SandboxDesktop&) = delete;
    SandboxDesktop& operator=(const SandboxDesktop&) = delete;

    const std::string& Id() const { return id_; }
    bool Joined() const { return joined_; }

private:
    std::string id_;
    bool joined_ = false;
    std::optional<std::string> previousEnv_;
};

}  // namespace qvtest
