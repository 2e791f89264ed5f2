// Debug output: OutputDebugString writes to the host's standard error unless a hook is set, so
// tests can capture what the system reports there.
#pragma once

#include <functional>
#include <string>

#include "platform/core/wintypes.h"

void OutputDebugString(LPCSTR text);

// Sends debug output to hook instead of standard error (an empty hook restores standard error);
// returns the previous hook. The hook receives the ANSI text as given.
std::function<void(const std::string&)> SetDebugOutputHook(
    std::function<void(const std::string&)> hook);
