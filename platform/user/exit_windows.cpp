// Ending the Windows session (see exit_windows.h): every call is recorded and refused.
#include "platform/user/exit_windows.h"

#include <mutex>

namespace {

std::mutex& CallsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<exitwin::Call>& RecordedCalls() {
    static std::vector<exitwin::Call> calls;
    return calls;
}

void Record(exitwin::Call call) {
    std::lock_guard<std::mutex> hold(CallsLock());
    RecordedCalls().push_back(std::move(call));
}

}  // namespace

BOOL ExitWindows(DWORD returnCode, UINT reserved) {
    exitwin::Call call;
    call.returnCode = returnCode;
    call.reserved = reserved;
    Record(std::move(call));
    return FALSE;
}

BOOL ExitWindowsExec(LPCSTR program, LPCSTR parameters) {
    exitwin::Call call;
    call.exec = true;
    call.program = program ? program : "";
    call.parameters = parameters ? parameters : "";
    Record(std::move(call));
    return FALSE;
}

namespace exitwin {

std::vector<Call> Calls() {
    std::lock_guard<std::mutex> hold(CallsLock());
    return RecordedCalls();
}

void ClearCalls() {
    std::lock_guard<std::mutex> hold(CallsLock());
    RecordedCalls().clear();
}

}  // namespace exitwin
