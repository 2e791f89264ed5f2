// Growth ratios by best-of-runs timing with the steady clock, and calls run in a forked child
// that the parent polls and kills when it outlives its time.
#include "platform/testing/work_bounds.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace qvtest {

namespace {

// Measures how work scales and whether it ends. TenfoldGrowth divides two best-of-runs times from
// BestTime, with input preparation kept outside the timed span; EndsWithin shares nothing with
// them and watches a forked child instead.
double BestTime(int size, const std::function<std::function<void()>(int)>& make, int runs) {
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        std::function<void()> work = make(size);
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

double TenfoldGrowth(int size, const std::function<std::function<void()>(int)>& make, int runs) {
    const double small = BestTime(size, make, runs);
    const double large = BestTime(size * 10, make, runs);
    // The floor of one microsecond avoids dividing by zero: times of 0 and 0.00002 seconds give
    // 20.
    return large / std::max(small, 1e-6);
}

bool EndsWithin(int seconds, const std::function<void()>& call) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        call();
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        // A child that crashed was ended by a signal, so WIFEXITED is false and the answer is
        // false even in good time.
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Tested after the poll, so even 0 seconds allows one look. The blocking wait after the
        // kill reaps the child, leaving no zombie.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

}  // namespace qvtest
