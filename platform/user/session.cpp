// The end of the session (see window.h): the signal handler only writes a byte into a pipe whose
// read end the loop watches, so the windows are asked from the loop, never from the handler.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/user/remote_windows.h"
#include "platform/user/window.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};
int g_descriptor = 0;
struct sigaction g_previous[2];

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void OnPipeReady(short) {
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    EndSession();
}

}  // namespace

void EnableSessionEndSignals() {
    if (g_descriptor) return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Nothing is owed on the pipe: a test's virtual clock is not held back by it.
    g_descriptor = AddPassiveWaitDescriptor(g_pipe[0], POLLIN, OnPipeReady);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
}

void DisableSessionEndSignals() {
    if (!g_descriptor) return;
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    RemoveWaitDescriptor(g_descriptor);
    g_descriptor = 0;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

BOOL EndSession() {
    std::vector<HWND> asked;
    BOOL ending = TRUE;
    for (const DesktopWindowInfo& info : LocalTopLevelWindows()) {
        const HWND hwnd = HwndFromWord(info.handle);
        if (!IsWindow(hwnd)) continue;
        asked.push_back(hwnd);
        if (!SendMessage(hwnd, WM_QUERYENDSESSION, 0, 0)) {
            ending = FALSE;
            break;
        }
    }
    for (HWND hwnd : asked)
        if (IsWindow(hwnd)) SendMessage(hwnd, WM_ENDSESSION, static_cast<WPARAM>(ending), 0);
    if (ending) PostQuitMessage(0);
    return ending;
}
