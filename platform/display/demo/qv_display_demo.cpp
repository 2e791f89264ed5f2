// A small program on the display driver: a window with a menu bar (File: Open..., Exit; Help:
// About...), an edit and a Greet button that answers with a message box. A person runs it to
// see the driver at work (DISPLAY set, QV_HEADLESS unset); the display tests run it as the other
// program of the desktop. It starts the driver as a program's entry does, joins the desktop named
// by QV_DESKTOP, and writes what happens to it on standard output, a line each: "ready HANDLE",
// "active", "inactive", "command ID", "greeted ANSWER". Options: --title TEXT, --at X Y.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bus/bus.h"
#include "platform/commdlg/commdlg.h"
#include "platform/display/display.h"
#include "platform/res/resource.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"

namespace {

constexpr UINT kOpen = 100, kExit = 101, kAbout = 102, kGreet = 200, kName = 201;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

LRESULT DemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            HINSTANCE inst = GetProgramInstance();
            CreateWindow("EDIT", "world", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 10, 10,
                         180, 22, hwnd, HandleFromWord<HMENU>(kName), inst, nullptr);
            CreateWindow("BUTTON", "&Greet", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                         200, 10, 80, 22, hwnd, HandleFromWord<HMENU>(kGreet), inst, nullptr);
            return 0;
        }
        case WM_ACTIVATE:
            Say(wParam == WA_INACTIVE ? "inactive" : "active");
            if (wParam != WA_INACTIVE) SetFocus(GetDlgItem(hwnd, kName));
            return 0;
        case WM_COMMAND:
            Say("command " + std::to_string(wParam));
            if (wParam == kExit) DestroyWindow(hwnd);
            if (wParam == kAbout)
                MessageBox(hwnd, "A window of the layer on a real display.", "About",
                           MB_OK | MB_ICONINFORMATION);
            if (wParam == kGreet) {
                char name[64] = "";
                GetDlgItemText(hwnd, kName, name, sizeof name);
                int answer = MessageBox(hwnd, (std::string("Hello, ") + name + "!").c_str(),
                                        "Greeting", MB_OKCANCEL | MB_ICONQUESTION);
                Say("greeted " + std::to_string(answer));
            }
            if (wParam == kOpen) {
                char file[260] = "";
                OPENFILENAME ofn{};
                ofn.lStructSize = sizeof ofn;
                ofn.hwndOwner = hwnd;
                ofn.lpstrFilter = "All Files (*.*)\0*.*\0";
                ofn.nFilterIndex = 1;
                ofn.lpstrFile = file;
                ofn.nMaxFile = sizeof file;
                ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
                if (GetOpenFileName(&ofn)) Say(std::string("opened ") + file);
            }
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    std::string title = "Display demo";
    int x = 40, y = 40;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--title") && i + 1 < argc) {
            title = argv[++i];
        } else if (!std::strcmp(argv[i], "--at") && i + 2 < argc) {
            x = std::atoi(argv[++i]);
            y = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--title TEXT] [--at X Y]\n", argv[0]);
            return 2;
        }
    }
    switch (display::StartFromEnvironment()) {
        case display::Start::Headless:
            std::fprintf(stderr, "No display: set DISPLAY (and leave QV_HEADLESS unset).\n");
            return 1;
        case display::Start::Failed:
            return 1;
        case display::Start::Started:
            break;
    }
    if (!bus::JoinDesktopFromEnvironment()) std::fprintf(stderr, "Cannot join the desktop.\n");
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DemoProc;
    wc.hInstance = GetProgramInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "QvDisplayDemo";
    RegisterClass(&wc);
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kOpen, "&Open...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, "E&xit");
    HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING, kAbout, "&About...");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, WordFromHandle(file), "&File");
    AppendMenu(bar, MF_POPUP, WordFromHandle(help), "&Help");
    HWND hwnd = CreateWindow("QvDisplayDemo", title.c_str(), WS_OVERLAPPEDWINDOW, x, y, 300, 120,
                             nullptr, bar, GetProgramInstance(), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    Say("ready " + std::to_string(WordFromHwnd(hwnd)));
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    bus::LeaveDesktop();
    display::StopDisplay();
    return 0;
}
