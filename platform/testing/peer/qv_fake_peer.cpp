// qv_fake_peer SCRIPT [ARGS...], or qv_fake_peer [ARGS...] with the script named by
// QV_FAKE_PEER_SCRIPT: the fake peer as a program of its own (see fake_peer.h). It joins the
// desktop the environment names, carries out the script, shows that it is ready with a hidden
// window of class "QvFakePeerReady" titled with its process id, and serves until it is stopped.
// Started by a test (the script alone), it ends with that process; started by the layer (as a
// class's server with /Automation, or as an outside program the launcher maps to it; its ARGS
// are recorded as "started ARGS"), it is no child of the test and ends when the test's desktop
// goes. It ends after two minutes whatever happens.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/bus/bus.h"
#include "platform/testing/fake_peer.h"
#include "platform/user/window.h"

namespace {

constexpr UINT kDesktopCheck = 1;

LRESULT ReadyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kDesktopCheck) {
        struct stat st;
        if (::stat(bus::DesktopDirectory().c_str(), &st) != 0) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    const char* named = std::getenv("QV_FAKE_PEER_SCRIPT");
    const bool byLayer = (named && *named) || argc > 2;
    const int firstArg = named && *named ? 1 : 2;
    if (!byLayer) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(120);
    if (firstArg == 2 && argc < 2) {
        std::fprintf(stderr, "usage: qv_fake_peer SCRIPT [ARGS...]\n");
        return 2;
    }
    const char* scriptFile = firstArg == 1 ? named : argv[1];
    std::ifstream in(scriptFile, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qv_fake_peer: cannot read %s\n", scriptFile);
        return 2;
    }
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!bus::JoinDesktopFromEnvironment() || bus::DesktopDirectory().empty()) {
        std::fprintf(stderr, "qv_fake_peer: no desktop to join (QV_DESKTOP)\n");
        return 3;
    }
    qvtest::FakePeerScript::AllowDying();
    qvtest::FakePeerScript peer;
    peer.SetScriptFile(scriptFile);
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
    if (byLayer) {
        std::string started = "started";
        for (int i = firstArg; i < argc; ++i) started += std::string(" ") + argv[i];
        peer.Record(started);
    }
    const std::string title = std::to_string(::getpid());
    HWND ready = CreateWindow("QvFakePeerReady", title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, nullptr, nullptr);
    SetTimer(ready, kDesktopCheck, 200, nullptr);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    bus::LeaveDesktop();
    return 0;
}
