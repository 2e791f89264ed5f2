// The scripted user for tests: see scripted_user.h. Failures are reported through GoogleTest as
// non-fatal, so the code under test runs on with the Cancel answer and the test shows every fault.
#include "platform/testing/scripted_user.h"

#include <gtest/gtest.h>

#include "platform/core/codepage.h"

namespace qvtest {
namespace {

std::string Shown(const std::string& caption, const std::string& text) {
    return "[" + AnsiToUtf8(caption) + "] \"" + AnsiToUtf8(text) + "\"";
}

}  // namespace

ScriptedUser::ScriptedUser() : previous_(SetUser(this)) {}

ScriptedUser::~ScriptedUser() {
    SetUser(previous_);
    for (const auto& e : expected_) {
        ADD_FAILURE() << "expected a message box containing \"" << AnsiToUtf8(e.textContains)
                      << "\", but it was never asked";
    }
}

ScriptedUser& ScriptedUser::ExpectBox(std::string textContains, int answer) {
    expected_.push_back(Expected{std::move(textContains), answer});
    return *this;
}

int ScriptedUser::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    asked_.push_back(Box{owner, text, caption, type});
    if (expected_.empty()) {
        ADD_FAILURE() << "unscripted message box " << Shown(caption, text);
        return IDCANCEL;
    }
    const Expected& next = expected_.front();
    if (text.find(next.textContains) == std::string::npos) {
        ADD_FAILURE() << "unscripted message box " << Shown(caption, text)
                      << " while the script expects one containing \"" << AnsiToUtf8(next.textContains) << "\"";
        return IDCANCEL;
    }
    int answer = next.answer;
    expected_.pop_front();
    if (!MessageBoxHasButton(type, answer)) {
        ADD_FAILURE() << "the script answers " << answer << " to message box " << Shown(caption, text)
                      << ", which has no such button";
    }
    return answer;
}

}  // namespace qvtest
