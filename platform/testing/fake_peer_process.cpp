// Starting and stopping the fake peer program from a test (see fake_peer.h). The program is
// spawned directly with the test's environment; readiness is its ready window appearing among
// the top-level windows this process can see.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/testing/fake_peer.h"
#include "platform/user/window.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace qvtest {
namespace {

// Numbers the script and record files, so that several starts in one test process do not share
// them.
int g_started = 0;

// Whether the child has ended (and is reaped).
bool Ended(int pid) {
    // WNOHANG makes waitpid return 0 while the child runs. Once a child is reaped, a further call
    // returns -1 and so gives false: true comes once per child, and the caller must then forget
    // the pid.
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

FakePeer::FakePeer(std::string dir) : dir_(std::move(dir)) {}

FakePeer::~FakePeer() {
    Stop();
}

// Spawns the program and waits until its ready window shows. Failures go through Stop, so a Start
// that returns false leaves no child behind, not even one that ran before the call.
bool FakePeer::Start(const std::string& script, std::string* error, DWORD timeoutMs) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Stop();
        return false;
    };
    if (pid_ > 0) return fail("the peer is already running");
    const std::string scriptFile = WriteScript(script);
    if (scriptFile.empty()) return fail("cannot write the script in " + dir_);
    std::string program = QV_FAKE_PEER;
    char* argv[] = {program.data(), const_cast<char*>(scriptFile.c_str()), nullptr};
    // The script is the one given here, whatever the test's environment names.
    std::vector<char*> env;
    // The 20 characters compared include the "=", so a variable whose name merely begins the same
    // way is passed on.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "QV_FAKE_PEER_SCRIPT=", 20) != 0) env.push_back(*e);
    }
    env.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()) != 0)
        return fail("cannot start " + program);
    pid_ = pid;
    // The ready window is titled with the child's pid, so another peer's window is not taken for
    // this one.
    const std::string title = std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!FindWindow("QvFakePeerReady", title.c_str())) {
        if (Ended(pid_)) {
            // The child is already reaped, so its pid is cleared before fail calls Stop, which
            // would otherwise signal it.
            pid_ = 0;
            return fail("the peer ended before it was ready (see its error output)");
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return fail("the peer did not get ready in time");
        // This thread's own windows keep handling their messages while it waits.
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string FakePeer::WriteScript(const std::string& script) {
    const std::string base =
        dir_ + "/fake_peer_" + std::to_string(::getpid()) + "_" + std::to_string(++g_started);
    const std::string scriptFile = base + ".script";
    recordFile_ = base + ".record";
    std::ofstream out(scriptFile, std::ios::binary);
    // The record line comes first, ahead of the test's own lines. A failed open or write leaves
    // the stream false, and the empty name returned reports it.
    out << "record \"" << recordFile_ << "\"\n" << script << '\n';
    return out ? scriptFile : std::string();
}

const char* FakePeer::Program() {
    return QV_FAKE_PEER;
}

void FakePeer::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Gives the peer up to 400 times 5 ms, about 2 s, to end after SIGTERM.
    for (int i = 0; i < 400 && !Ended(pid_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A child reaped in the loop no longer exists, so kill with signal 0 fails and SIGKILL is not
    // sent.
    if (::kill(pid_, 0) == 0 && !Ended(pid_)) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    pid_ = 0;
}

// True when no peer is running or it ends in time. On false the peer still runs and can be waited
// for again or stopped.
bool FakePeer::WaitEnd(DWORD timeoutMs) {
    if (pid_ <= 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Ended(pid_)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = 0;
    return true;
}

// Reads the file afresh at each call, so a running peer's record can be followed. A file that
// cannot be opened gives no lines.
std::vector<std::string> FakePeer::Record() const {
    std::vector<std::string> lines;
    std::ifstream in(recordFile_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace qvtest
