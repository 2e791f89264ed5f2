// The private X server of the display tests (private_display.h). Children are forked with a
// parent-death signal, so that they end with the test process whatever way it ends.
#include "platform/testing/private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qvtest {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as waiting for ever; with 0 it still reports
// what is ready now.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Forks and executes argv (searched in PATH) with standard output into outFd (or /dev/null)
// and the extra descriptor keep left open as the same number; -1 on failure.
int Spawn(const std::vector<std::string>& argv, int outFd, int keep = -1, bool errorsToo = false) {
    // The pointers are collected before the fork, so the child has nothing to allocate; execvp
    // needs the closing null.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    // Both the parent (the child's pid) and a failed fork (-1) leave here; what follows runs in
    // the child alone.
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that ended before prctl took effect sends no death signal. The changed parent id
    // shows that case, and the child gives up.
    if (getppid() != parent) _exit(127);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(outFd >= 0 ? outFd : devnull, STDOUT_FILENO);
    if (errorsToo && outFd >= 0)
        dup2(outFd, STDERR_FILENO);
    else if (!std::getenv("QV_DISPLAY_TEST_VERBOSE"))
        dup2(devnull, STDERR_FILENO);
    // Descriptors the test process opened without close-on-exec would otherwise stay open in the
    // program. The standard three are already in place.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep) close(fd);
    execvp(args[0], args.data());
    // Reached when execvp fails. _exit skips the exit handlers and stream buffers copied from the
    // test process; the parent sees status 127.
    _exit(127);
}

// Waits for pid to end until the deadline; its status, or -1 after killing it.
int Reap(int pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // Death by a signal is told apart from an ordinary exit by adding 128: SIGKILL, number 9,
        // gives 137.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return -1;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Without this wait the killed process would remain a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(2000);
    }
}

std::optional<std::string> SetEnv(const char* name, const char* value) {
    // nullopt means the variable was not set, which differs from set but empty. The old value is
    // copied before setenv or unsetenv can invalidate getenv's pointer.
    std::optional<std::string> previous;
    if (const char* v = std::getenv(name)) previous = v;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
    return previous;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// Assembles the most significant byte first whatever the host's own order: bytes 0, 0, 1, 4 give
// 260.
std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// The position of a mask's lowest bit and its width, to scale a channel to 8 bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    // A zero mask has no lowest bit, so the search below would never end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // The shifted mask is the channel's largest value. Mask 0xF800 gives shift 11 and max 31, so a
    // channel value of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255.
    std::uint32_t max = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / max;
}

}  // namespace

// Reads the output until it ends and only then reaps, since a program that fills the pipe would
// block and never exit. What was read is handed over even after a time-out.
int RunWithTimeout(const std::vector<std::string>& argv, int timeoutMs, std::string* output) {
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    int pid = Spawn(argv, fds[1]);
    // While the parent held a write end, read would never report the end of the output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    // One deadline covers reading and reaping together. If the reading uses it up, Reap looks once
    // more and then kills.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    char buffer[65536];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        int n = poll(&p, 1, MsLeft(deadline));
        if (n <= 0) break;
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = Reap(pid, deadline);
    if (output) *output = std::move(out);
    return status;
}

PrivateDisplay::PrivateDisplay(int width, int height) {
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe";
        return;
    }
    // The server writes the display number it took to descriptor 3 of its own.
    int keep = 3;
    int writeEnd = fds[1];
    std::vector<std::string> argv = {
        "Xvfb",      "-displayfd", std::to_string(keep),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    // Built before the fork, as in Spawn. This child is set up separately because the pipe must
    // arrive as descriptor 3 while standard output goes to /dev/null.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        dup2(writeEnd, keep);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        if (!std::getenv("QV_DISPLAY_TEST_VERBOSE")) dup2(devnull, STDERR_FILENO);
        // Begins at 4 so that descriptor 3, named in the -displayfd argument, stays open for the
        // server.
        for (int fd = 4; fd < 1024; ++fd) close(fd);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(writeEnd);
    if (pid < 0) {
        close(fds[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    // Stored before the wait below, so that Kill can end a server that never reports its number.
    pid_ = pid;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    std::string number;
    // The number may arrive in pieces, so only the newline proves it complete. Without that, "1"
    // could be taken for the start of "12".
    while (number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0) break;
        char c[32];
        ssize_t got = read(fds[0], c, sizeof c);
        if (got <= 0) break;
        number.append(c, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    // Either the 15 seconds ran out or the pipe closed early, as it does when Xvfb cannot be
    // executed.
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start (is the xvfb package installed?)";
        Kill();
        return;
    }
    // "99\n" becomes ":99". A name that is not empty also tells the destructor that the
    // environment was changed.
    name_ = ":" + number.substr(0, number.find('\n'));
    previousDisplay_ = SetEnv("DISPLAY", name_.c_str());
    previousHeadless_ = SetEnv("QV_HEADLESS", nullptr);
}

// Programs still listed are killed and reaped before their server. The environment is restored by
// the name, not by the pid, so it comes back even when a test has already called Kill.
PrivateDisplay::~PrivateDisplay() {
    for (int pid : children_) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Kill();
    if (!name_.empty()) {
        RestoreEnv("DISPLAY", previousDisplay_);
        RestoreEnv("QV_HEADLESS", previousHeadless_);
    }
}

void PrivateDisplay::Kill() {
    // Makes a second call harmless, and keeps kill from getting 0 or -1, which address whole
    // groups of processes.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool PrivateDisplay::Xdotool(const std::vector<std::string>& args, int timeoutMs) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // No display argument is passed: xdotool finds the server through the DISPLAY set by the
    // constructor.
    int status = RunWithTimeout(argv, timeoutMs, nullptr);
    if (status == 0) return true;
    error_ = "xdotool failed (" + std::to_string(status) + ")";
    return false;
}

bool PrivateDisplay::Screenshot(Raster& out) {
    std::string xwd;
    if (RunWithTimeout({"xwd", "-root", "-silent", "-display", name_}, 10000, &xwd) != 0) {
        error_ = "xwd failed";
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(xwd.data());
    // The fixed part of an XWD header is 25 words of 4 bytes; nothing is read through p before
    // this check.
    if (xwd.size() < 100) return false;
    std::uint32_t headerSize = Big32(p), format = Big32(p + 8), width = Big32(p + 16),
                  height = Big32(p + 20), byteOrder = Big32(p + 28), bits = Big32(p + 44),
                  bytesPerLine = Big32(p + 48), red = Big32(p + 56), green = Big32(p + 60),
                  blue = Big32(p + 64), colours = Big32(p + 76);
    // The colour map, 12 bytes an entry, lies between header and pixels: a header of 160 bytes
    // with 256 colours puts the pixels at 3232.
    std::size_t data = headerSize + std::size_t{colours} * 12;
    // A 24-bit image has three bytes a pixel (its lines may be padded further).
    std::uint32_t stride = bits / 8;
    // Format 2 is ZPixmap, whole pixels one after another. The size checks keep the loops below
    // inside the data xwd wrote.
    if (format != 2 || (bits != 24 && bits != 32) || std::size_t{stride} * width > bytesPerLine ||
        data + std::size_t{bytesPerLine} * height > xwd.size()) {
        error_ = "xwd wrote an image this reader does not take (format " + std::to_string(format) +
                 ", " + std::to_string(bits) + " bits, " + std::to_string(xwd.size()) + " bytes)";
        return false;
    }
    out.Resize(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = p + data + std::size_t{y} * bytesPerLine;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* q = row + x * stride;
            std::uint32_t v = 0;
            // Builds the pixel from its top byte down. With stride 4 and byteOrder 0, b = 0 takes
            // q[3] shifted by 24 and b = 3 takes q[0] unshifted; a nonzero byteOrder takes q[0]
            // first.
            for (std::uint32_t b = 0; b < stride; ++b)
                v |= std::uint32_t{q[byteOrder ? b : stride - 1 - b]} << (8 * (stride - 1 - b));
            out.At(static_cast<int>(x), static_cast<int>(y)) =
                (Channel(v, red) << 16) | (Channel(v, green) << 8) | Channel(v, blue);
        }
    }
    return true;
}

bool PrivateDisplay::StartProgram(const std::vector<std::string>& argv, Child& child) {
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // Output and errors share one pipe, so ReadLine returns them in the order written.
    int pid = Spawn(argv, fds[1], -1, true);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    child.pid = pid;
    child.out = fds[0];
    // Listed until WaitEnd reaps it; the destructor kills whatever is left.
    children_.push_back(pid);
    return true;
}

std::optional<std::string> PrivateDisplay::ReadLine(Child& child, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The buffer is searched before the pipe is read, because one read can bring several
        // lines: after "a\nb\n" the first call returns "a" and the next finds "b" without waiting.
        // An unfinished line stays buffered for a later call.
        std::size_t nl = child.buffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = child.buffer.substr(0, nl);
            child.buffer.erase(0, nl + 1);
            return line;
        }
        pollfd p{child.out, POLLIN, 0};
        if (child.out < 0 || poll(&p, 1, MsLeft(deadline)) <= 0) return std::nullopt;
        char c[256];
        ssize_t got = read(child.out, c, sizeof c);
        if (got <= 0) return std::nullopt;
        child.buffer.append(c, static_cast<std::size_t>(got));
    }
}

int PrivateDisplay::WaitEnd(Child& child, int timeoutMs) {
    // Nothing reads the pipe during this wait, so a program with much to write should have its
    // lines read first.
    int status = Reap(child.pid, Clock::now() + std::chrono::milliseconds(timeoutMs));
    // Once reaped, the pid may be given to another process, which the destructor must not kill.
    children_.erase(std::remove(children_.begin(), children_.end(), child.pid), children_.end());
    if (child.out >= 0) close(child.out);
    child.out = -1;
    return status;
}

}  // namespace qvtest
