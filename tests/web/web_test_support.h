// Helpers of the web tests: running the outside tools on files of the sandbox, reading host
// files, and a scratch directory for what the tools extract.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

namespace webtest {

using Bytes = std::vector<BYTE>;

// Runs a command line through the shell; its exit status, -1 when it did not run.
int RunCommand(const std::string& command);
// Runs a command line and captures its standard output; its exit status as RunCommand.
int Capture(const std::string& command, std::string& output);
std::string Quote(const std::string& s);

bool ReadHostFile(const std::string& path, Bytes& data);
bool WriteHostFile(const std::string& path, const Bytes& data);
// Seconds since 1970 of a host file's modification time, -1 when it cannot be read.
long long HostMtime(const std::string& path);
// Sets a host file's modification time to seconds since 1970; false when it cannot.
bool SetHostMtime(const std::string& path, long long seconds);

// A fresh host directory under /tmp, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace webtest
