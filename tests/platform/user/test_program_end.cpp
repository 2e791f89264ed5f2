// The loop's wake-up when a started program ends: the watch's function runs inside GetMessage
// once the program and what it left running have ended, and a cancelled watch never runs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/kernel/launch.h"
#include "platform/testing/sandbox.h"
#include "platform/user/program_end.h"
#include "platform/user/window.h"

namespace {

// Starts shell scripts as programs and checks when a watch on them fires. The watch's function
// runs from within the message loop, so a test has to keep the loop going; the message posted by
// that function is what lets GetMessage return. An instance takes one watch at a time, and a
// refused watch gives 0.
constexpr UINT kEnded = WM_USER + 5;

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override { launch::SetProgramHost("SH.EXE", "/bin/sh"); }
    void TearDown() override { launch::ClearProgramHosts(); }
    qvtest::Sandbox sandbox_;
};

HINSTANCE Start(const char* script) {
    return HandleFromWord<HINSTANCE>(
        static_cast<WORD>(launch::Start("SH.EXE", {"-c", script}, nullptr)));
}

TEST_F(ProgramEndTest, TheLoopWakesWhenTheProgramEnds) {
    // The shell exits at once but leaves the sleep running, so the watch has to hold back for
    // about 0.1 seconds more.
    const HINSTANCE instance = Start("(sleep 0.1) & exit 0");
    ASSERT_GE(WordFromHandle(instance), 32);
    UINT usageAtEnd = 99;
    const int id = WatchProgramEnd(instance, [&] {
        usageAtEnd = GetModuleUsage(instance);
        PostMessage(nullptr, kEnded, 0, 0);
    });
    ASSERT_NE(id, 0);
    EXPECT_EQ(WatchProgramEnd(instance, [] {}), 0) << "watched already";
    MSG m{};
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, kEnded);
    EXPECT_EQ(usageAtEnd, 0u);
    EXPECT_EQ(WatchProgramEnd(instance, [] {}), 0) << "ended and forgotten";
    CancelProgramEndWatch(id);  // fired already: nothing
}

TEST_F(ProgramEndTest, ACancelledWatchNeverRuns) {
    const HINSTANCE instance = Start("sleep 0.05");
    ASSERT_GE(WordFromHandle(instance), 32);
    bool ran = false;
    const int id = WatchProgramEnd(instance, [&] { ran = true; });
    ASSERT_NE(id, 0);
    CancelProgramEndWatch(id);
    // Peeking gives a watch that was not cancelled its chance to fire. The loop gives up after
    // 1000 rounds of 5 ms, about 5 seconds.
    for (int i = 0; i < 1000 && GetModuleUsage(instance); ++i) {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(GetModuleUsage(instance), 0u);
    EXPECT_FALSE(ran);
}

}  // namespace
