// Tools run by fork and exec with their output read through pipes; scratch directories made with
// mkdtemp and removed whole.
#include "tests/tools/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tooltest {

namespace fs = std::filesystem;

Scratch::Scratch() {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a string of its own to
    // change.
    std::string pattern = (fs::temp_directory_path() / "qvtool-XXXXXX").string();
    if (::mkdtemp(pattern.data())) dir_ = pattern;
}

Scratch::~Scratch() {
    std::error_code ec;
    // Tests may take permissions away from files. Each entry gets the owner's rights back before
    // the iterator moves on, so a closed directory can be entered next. The error codes keep the
    // destructor from throwing.
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::end(it);
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
}

void Scratch::Put(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a tool starts. Binary mode keeps them as given.
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string Scratch::Get(const std::string& name) const {
    if (fs::is_directory(Path(name))) return "(directory)";
    std::ifstream in(Path(name), std::ios::binary);
    if (!in) return "(missing)";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Scratch::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Only the parent returns from here, with the child's id, or -1 when fork fails. The child ends
// with 126 if it cannot enter the directory and 127 if the program cannot be started. It changes
// directory first, so a relative program path would be looked up in the scratch directory.
pid_t Spawn(const Scratch& scratch, const std::string& program,
            const std::vector<std::string>& args, int out, int err) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (::chdir(scratch.Dir().c_str()) != 0) ::_exit(126);
    ::setenv("XDG_DATA_HOME", (scratch.Dir() + "/.data").c_str(), 1);
    ::unsetenv("QV_DRIVES");
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

Result Run(const Scratch& scratch, const std::string& program,
           const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    // The parent must then close its own write ends, or the reads below would never reach the end
    // of the output.
    const pid_t child = Spawn(scratch, program, args, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    Result r;
    // Both pipes are read together: a tool that filled one while the parent waited on the other
    // would block for good.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report only POLLHUP; it is still read, until read returns 0, so no
            // remaining output is lost.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, size_t(n));
            } else {
                ::close(fds[i].fd);
                // poll skips an entry whose descriptor is negative.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    Result done = Wait(child);
    done.out = std::move(r.out);
    done.err = std::move(r.err);
    return done;
}

pid_t Start(const Scratch& scratch, const std::string& program,
            const std::vector<std::string>& args) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = Spawn(scratch, program, args, null, null);
    ::close(null);
    return child;
}

Result Wait(pid_t child) {
    Result r;
    int status = 0;
    // An id of 0 or below would make waitpid wait for other children, so it is turned away. The
    // result then keeps status -1 and signal 0.
    if (child <= 0 || ::waitpid(child, &status, 0) != child) return r;
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

}  // namespace tooltest
