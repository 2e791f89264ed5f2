// Positions in the resource scripts and the compiler's one error type: every diagnostic names the
// file and line it comes from, and the first one ends the compilation.
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

struct Location {
    std::string file;
    int line = 0;

    std::string ToString() const { return file + ":" + std::to_string(line); }
};

class Error : public std::runtime_error {
public:
    Error(const Location& where, const std::string& message)
        : std::runtime_error(where.ToString() + ": error: " + message) {}
};

}  // namespace rc
