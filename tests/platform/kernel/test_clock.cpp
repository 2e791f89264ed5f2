// Tests of the clock (host and virtual), the run-time's time and random numbers, and debug output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/crt_misc.h"
#include "platform/kernel/debug.h"
#include "platform/testing/virtual_clock.h"

namespace {

// Checks the replaceable clock behind GetTickCount, together with the run time's random numbers,
// calendar time and debug output. The first test waits in real time; the other clock tests use a
// virtual clock that installs itself for its scope and moves only on request. The current clock
// and the debug hook outlive a single call, so each test that replaces one puts the former back.
TEST(Clock, HostTickCountMovesOnBySleep) {
    const DWORD before = GetTickCount();
    GetClock()->Sleep(30);
    // Unsigned subtraction gives the right difference even if the count wraps between the two
    // readings.
    const DWORD elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 30u);
    // The wide upper limit leaves room for a busy machine.
    EXPECT_LT(elapsed, 10000u);
}

TEST(Clock, VirtualClockInstallsItselfAndRestoresThePrevious) {
    Clock* host = GetClock();
    {
        qvtest::VirtualClock outer(1000);
        EXPECT_EQ(GetClock(), &outer);
        EXPECT_EQ(GetTickCount(), 1000u);
        {
            qvtest::VirtualClock inner(5);
            EXPECT_EQ(GetTickCount(), 5u);
        }
        EXPECT_EQ(GetClock(), &outer);
        EXPECT_EQ(GetTickCount(), 1000u);
    }
    EXPECT_EQ(GetClock(), host);
}

TEST(Clock, VirtualTimeMovesOnlyWhenAdvancedOrSlept) {
    struct Step {
        bool sleep;
        DWORD ms;
        DWORD expected;
    };
    // 0xFFFFFF80 + 0x100 passes 32 bits and leaves 0x80, or 128; 30000 more gives 30128, which is
    // 0x75B0.
    const Step steps[] = {
        {false, 0, 0xFFFFFF00u},
        {false, 0x80, 0xFFFFFF80u},
        {true, 0x100, 0x00000080u} /* wraps */,
        {true, 30000, 0x000075B0u},
    };
    qvtest::VirtualClock clock(0xFFFFFF00u);
    for (const Step& s : steps) {
        if (s.sleep)
            GetClock()->Sleep(s.ms);
        else
            clock.Advance(s.ms);
        EXPECT_EQ(GetTickCount(), s.expected);
        EXPECT_EQ(GetTickCount(), s.expected) << "time must not move by itself";
    }
}

TEST(Clock, SetClockNullRestoresTheHostClock) {
    qvtest::VirtualClock clock(7);
    // Null selects the host clock instead of leaving none, and the replaced clock is returned.
    Clock* previous = SetClock(nullptr);
    EXPECT_EQ(previous, &clock);
    EXPECT_NE(GetClock(), &clock);
    EXPECT_NE(GetClock(), nullptr);
    SetClock(&clock);  // the virtual clock's destructor puts the host clock back
}

// The 16-bit compiler's generator from seed 1.
const int kSeedOneSequence[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(CrtRand, SrandRestartsTheCompilersSequence) {
    // The second round starts after ten numbers have been drawn, so it passes only if srand really
    // resets the state.
    for (int round = 0; round < 2; ++round) {
        crt::srand(1);
        for (int expected : kSeedOneSequence) EXPECT_EQ(crt::rand(), expected);
    }
    crt::srand(0);
    EXPECT_EQ(crt::rand(), 38);
    EXPECT_EQ(crt::rand(), 7719);
}

TEST(CrtRand, InitialSeedIsOne) {
    // A fresh process: the death-test child runs only this test from the start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool same = true;
            for (int expected : kSeedOneSequence) same = same && crt::rand() == expected;
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CrtTime, GivesTheCalendarTimeAndStoresIt) {
    const auto before = static_cast<long long>(std::time(nullptr));
    crt::time_t stored = 0;
    const crt::time_t now = crt::time(&stored);
    const auto after = static_cast<long long>(std::time(nullptr));
    EXPECT_EQ(stored, now);
    // The host's time is read before and after, so a second that ticks over during the call does
    // no harm.
    EXPECT_GE(static_cast<long long>(now), before);
    EXPECT_LE(static_cast<long long>(now), after);
    EXPECT_GE(crt::time(nullptr), now);
}

TEST(DebugOutput, HookCapturesTextAndRestoresStandardError) {
    std::vector<std::string> seen;
    // The hook holds a reference to the local vector, so it must be removed before the test
    // returns.
    auto previous = SetDebugOutputHook([&](const std::string& s) { seen.push_back(s); });
    OutputDebugString("first\r\n");
    OutputDebugString("caf\xE9");
    OutputDebugString(nullptr);
    SetDebugOutputHook(previous);
    // The null string adds no entry, and the hook receives the code-page bytes unchanged.
    EXPECT_EQ(seen, (std::vector<std::string>{"first\r\n", "caf\xE9"}));

    ::testing::internal::CaptureStderr();
    OutputDebugString("to stderr caf\xE9");
    // Standard error gets UTF-8: the single byte E9 becomes C3 A9.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr caf\xC3\xA9");
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
