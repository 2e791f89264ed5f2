// Bounds on work for tests, measured without ever comparing a time with a limit: how the time of a
// piece of work grows when its input grows tenfold (linear work gives about 10, n log n a little
// more, quadratic work about 100), and whether a call comes back at all (it runs in a child
// process that is killed when it does not end, so a call that would wait for ever fails the test
// instead of hanging it).
#pragma once

#include <functional>

namespace qvtest {

// Times the work made for size and for 10 * size (each the best of runs, so that a pause of the
// machine does not count) and answers the ratio. make(size) prepares the input, untimed, and
// returns the work to time; it is called afresh before every run, so the work may use its input
// up.
double TenfoldGrowth(int size, const std::function<std::function<void()>(int)>& make, int runs = 3);

// The ratio below which tests take growth to be n log n at most: far above 10 and 13, far below
// the 100 of quadratic work.
constexpr double kNearLinearGrowth = 35.0;

// Runs call in a child process and answers whether it ended (returning normally) within seconds;
// a child still running then is killed. The call's effects on files are seen by the parent; its
// effects on memory are not.
bool EndsWithin(int seconds, const std::function<void()>& call);

}  // namespace qvtest
