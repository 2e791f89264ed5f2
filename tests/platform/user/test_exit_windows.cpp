// Ending the Windows session: both calls are refused and recorded as they were made, and an
// observer sees each as it is made.
#include <gtest/gtest.h>

#include "platform/user/exit_windows.h"

namespace {

TEST(ExitWindows, RefusesAndRecordsEachCall) {
    exitwin::ClearCalls();
    int seen = 0;
    exitwin::SetObserver([&](const exitwin::Call& call) {
        EXPECT_EQ(exitwin::Calls().size(), static_cast<std::size_t>(seen + 1)) << "recorded first";
        EXPECT_EQ(call.exec, seen > 0);
        ++seen;
    });
    EXPECT_FALSE(ExitWindows(EW_RESTARTWINDOWS, 0));
    EXPECT_FALSE(ExitWindowsExec("command.com", "/c C:\\TEMP\\RESTART.BAT"));
    EXPECT_FALSE(ExitWindowsExec(nullptr, nullptr));
    const auto calls = exitwin::Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[0].exec);
    EXPECT_EQ(calls[0].returnCode, 0x42u);
    EXPECT_EQ(calls[0].reserved, 0u);
    EXPECT_TRUE(calls[1].exec);
    EXPECT_EQ(calls[1].program, "command.com");
    EXPECT_EQ(calls[1].parameters, "/c C:\\TEMP\\RESTART.BAT");
    EXPECT_TRUE(calls[2].exec);
    EXPECT_EQ(calls[2].program, "");
    EXPECT_EQ(seen, 3);
    exitwin::ClearCalls();
    EXPECT_TRUE(exitwin::Calls().empty());
    EXPECT_FALSE(ExitWindows(0, 0));
    EXPECT_EQ(seen, 3) << "the observer went with the calls";
}

}  // namespace
