// Debug output to standard error or a test's hook (see debug.h).
#include "platform/kernel/debug.h"

#include <cstdio>
#include <utility>

#include "platform/core/codepage.h"

namespace {
std::function<void(const std::string&)>& Hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
}  // namespace

void OutputDebugString(LPCSTR text) {
    if (!text) return;
    if (Hook()) {
        // The hook gets the bytes unconverted; only the standard error path turns them into UTF-8.
        Hook()(std::string(text));
        return;
    }
    const std::string utf8 = AnsiToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

std::function<void(const std::string&)> SetDebugOutputHook(
    std::function<void(const std::string&)> hook) {
    // Returns the old hook by value, so a test can keep it and install it again when done.
    return std::exchange(Hook(), std::move(hook));
}
