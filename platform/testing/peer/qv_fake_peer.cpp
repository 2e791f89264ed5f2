// qv_fake_peer SCRIPT: the fake peer as a program of its own (see fake_peer.h). It joins the
// desktop the environment names, carries out the script, shows that it is ready with a hidden
// window of class "QvFakePeerReady" titled with its process id, and serves until it is stopped.
// It ends with the process that started it, and after two minutes whatever happens.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/bus/bus.h"
#include "platform/testing/fake_peer.h"
#include "platform/user/window.h"

namespace {

LRESULT ReadyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(120);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_fake_peer SCRIPT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qv_fake_peer: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!bus::JoinDesktopFromEnvironment() || bus::DesktopDirectory().empty()) {
        std::fprintf(stderr, "qv_fake_peer: no desktop to join (QV_DESKTOP)\n");
        return 3;
    }
    qvtest::FakePeerScript::AllowDying();
    qvtest::FakePeerScript peer;
    std::string error;
    if (!peer.Start(script, &error)) {
        std::fprintf(stderr, "qv_fake_peer: %s\n", error.c_str());
        bus::LeaveDesktop();
        return 2;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = ReadyProc;
    wc.lpszClassName = "QvFakePeerReady";
    RegisterClass(&wc);
    const std::string title = std::to_string(::getpid());
    CreateWindow("QvFakePeerReady", title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                 nullptr);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    bus::LeaveDesktop();
    return 0;
}
