// What the launch tests' child program (tests/platform/kernel/child) leaves behind: each argument
// it was started with, followed by a NUL byte, in argv.txt in its current directory. Shared by
// the tests that start it through program launch and through the shell.
#pragma once

#include <string>
#include <vector>

namespace qvtest {

// Waits in real time (the child runs on its own) up to ten seconds for argv.txt in the host
// directory, reads its arguments into args and removes the file, so that the next start can be
// told apart; false when the file never came.
bool ReadChildArgs(const std::string& hostDir, std::vector<std::string>& args);

}  // namespace qvtest
