// Helpers of the web tests (see web_test_support.h).
#include "tests/web/web_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace webtest {

// Thin wrappers over the shell, streams and POSIX calls that tests use on host files. Failures
// come back as -1, false or an empty path rather than as exceptions or test failures, so callers
// check each result. Text placed in a command line for RunCommand or Capture passes through Quote
// first if the shell must take it literally.
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int Capture(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // Waits for the child, so the exit status is read only after its output has been drained.
    const int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            // A single quote cannot be escaped inside single quotes, so the string is closed, an
            // escaped quote added and the string reopened: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

bool ReadHostFile(const std::string& path, Bytes& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteHostFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

long long HostMtime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtime);
}

bool SetHostMtime(const std::string& path, long long seconds) {
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; only the second entry, the modification time, is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

ScratchDir::ScratchDir() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/qvweb-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made ? made : "";
}

ScratchDir::~ScratchDir() {
    // Empty when mkdtemp failed, so there is nothing to remove.
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace webtest
