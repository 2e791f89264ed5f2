// Running a built tool from a test: the program started in a directory of its own with its
// output caught, or started in the background so that the test can signal it while it runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tooltest {

struct Result {
    int status = -1;  // the exit status, or -1 when a signal ended the program
    int signal = 0;   // the signal that ended it, or 0
    std::string out, err;
};

// A fresh directory, removed with everything in it when the object goes; the tools run there
// with XDG_DATA_HOME inside it, so that their per-user drive is made there too.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Put(const std::string& name, const std::string& bytes) const;
    // The file's content; "(missing)" when there is none, "(directory)" for a directory.
    std::string Get(const std::string& name) const;
    // The names in the directory, sorted.
    std::vector<std::string> Names() const;

private:
    std::string dir_;
};

// Runs program with args in scratch's directory and waits for it.
Result Run(const Scratch& scratch, const std::string& program,
           const std::vector<std::string>& args);
// Starts program in the background (its output discarded); Wait ends the wait.
pid_t Start(const Scratch& scratch, const std::string& program,
            const std::vector<std::string>& args);
Result Wait(pid_t child);

}  // namespace tooltest
