// Ending the Windows session (see exit_windows.h): every call is recorded and refused.
#include "platform/user/exit_windows.h"

#include <mutex>

namespace {

// Appends each request to end Windows to a process-wide list, then runs the observer, if one is
// set, on the caller's thread before FALSE is returned. One mutex guards both the list and the
// observer, which are function-local statics built on first use.
std::mutex& CallsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<exitwin::Call>& RecordedCalls() {
    static std::vector<exitwin::Call> calls;
    return calls;
}

std::function<void(const exitwin::Call&)>& Observer() {
    static std::function<void(const exitwin::Call&)> observer;
    return observer;
}

void Record(const exitwin::Call& call) {
    std::function<void(const exitwin::Call&)> observer;
    {
        std::lock_guard<std::mutex> hold(CallsLock());
        RecordedCalls().push_back(call);
        // The observer is copied under the lock and run after its release, so it may itself call
        // Calls, ClearCalls or SetObserver; std::mutex is not recursive and would deadlock.
        observer = Observer();
    }
    if (observer) observer(call);
}

}  // namespace

BOOL ExitWindows(DWORD returnCode, UINT reserved) {
    exitwin::Call call;
    call.returnCode = returnCode;
    call.reserved = reserved;
    Record(call);
    return FALSE;
}

BOOL ExitWindowsExec(LPCSTR program, LPCSTR parameters) {
    exitwin::Call call;
    call.exec = true;
    // A std::string must not be built from null.
    call.program = program ? program : "";
    call.parameters = parameters ? parameters : "";
    Record(call);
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
    Observer() = nullptr;
}

void SetObserver(std::function<void(const Call&)> observer) {
    std::lock_guard<std::mutex> hold(CallsLock());
    Observer() = std::move(observer);
}

}  // namespace exitwin
