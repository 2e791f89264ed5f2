// Test support for the window layer: a window class whose procedure records every message it gets
// (window name, message, parameters) and lets a test take over single messages, and a fixture
// with a virtual clock that leaves the window manager clean after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/virtual_clock.h"
#include "platform/user/window.h"

namespace wtest {

// Creates windows whose messages are logged under readable names, so that a test can compare
// sequences. Make leaves a name in the shared Recorder, RecordingProc ties it to the new handle on
// the first message, and each later message is logged before a handler from On or the default
// procedure deals with it. Seq turns the log into strings through MsgName. The fixture resets the
// window manager and the Recorder around each test, so names, handlers and log entries do not
// carry over.
inline const char* MsgName(UINT msg) {
    // clang-format off
    switch (msg) {
// Each use makes a case that returns the message's own spelling; listing a message twice would not
// compile.
#define QV_MSG(m) \
    case m: return #m;
        QV_MSG(WM_CREATE) QV_MSG(WM_DESTROY) QV_MSG(WM_MOVE) QV_MSG(WM_SIZE) QV_MSG(WM_ACTIVATE)
        QV_MSG(WM_SETFOCUS) QV_MSG(WM_KILLFOCUS) QV_MSG(WM_ENABLE) QV_MSG(WM_SETTEXT) QV_MSG(WM_GETTEXT)
        QV_MSG(WM_GETTEXTLENGTH) QV_MSG(WM_PAINT) QV_MSG(WM_CLOSE) QV_MSG(WM_QUIT) QV_MSG(WM_ERASEBKGND)
        QV_MSG(WM_SHOWWINDOW) QV_MSG(WM_ACTIVATEAPP) QV_MSG(WM_SETCURSOR) QV_MSG(WM_MOUSEACTIVATE) QV_MSG(WM_GETMINMAXINFO)
        QV_MSG(WM_WINDOWPOSCHANGING) QV_MSG(WM_WINDOWPOSCHANGED) QV_MSG(WM_NCCREATE) QV_MSG(WM_NCDESTROY)
        QV_MSG(WM_NCCALCSIZE) QV_MSG(WM_NCHITTEST) QV_MSG(WM_NCPAINT) QV_MSG(WM_NCACTIVATE)
        QV_MSG(WM_KEYDOWN) QV_MSG(WM_KEYUP) QV_MSG(WM_CHAR) QV_MSG(WM_SYSKEYDOWN) QV_MSG(WM_SYSKEYUP)
        QV_MSG(WM_SYSCHAR) QV_MSG(WM_COMMAND) QV_MSG(WM_TIMER) QV_MSG(WM_ENTERIDLE) QV_MSG(WM_MOUSEMOVE)
        QV_MSG(WM_LBUTTONDOWN) QV_MSG(WM_LBUTTONUP) QV_MSG(WM_LBUTTONDBLCLK) QV_MSG(WM_PARENTNOTIFY)
        QV_MSG(WM_NCLBUTTONDOWN) QV_MSG(WM_USER) QV_MSG(WM_QUERYENDSESSION) QV_MSG(WM_ENDSESSION)
#undef QV_MSG
    }
    // clang-format on
    static char buf[16];
    // The buffer is shared, so the next unnamed message overwrites the result; Seq copies it at
    // once. Message 0x118 becomes "0x0118".
    std::snprintf(buf, sizeof buf, "0x%04X", msg);
    return buf;
}

// The parameters are kept raw: an lParam that pointed to a structure may be stale by the time a
// test reads the log.
struct Rec {
    std::string window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// One shared instance, because a window procedure is a plain function and has no test object to
// reach.
struct Recorder {
    std::vector<Rec> log;
    std::map<WORD, std::string> names;
    std::map<std::pair<WORD, UINT>, Handler> handlers;  // hwnd 0: any window
    bool recording = true;
    std::string pending;  // the name of the window being created

    static Recorder& Get() {
        static Recorder r;
        return r;
    }
    std::string NameOf(HWND h) const {
        auto it = names.find(WordFromHwnd(h));
        return it == names.end() ? "?" : it->second;
    }
    // The messages recorded, as "name:MSG", leaving out the messages in ignore.
    std::vector<std::string> Seq(const std::vector<UINT>& ignore = {}) const {
        std::vector<std::string> out;
        for (const Rec& r : log) {
            bool skip = false;
            for (UINT i : ignore) skip = skip || i == r.msg;
            if (!skip) out.push_back(r.window + ":" + MsgName(r.msg));
        }
        return out;
    }
};

inline LRESULT CALLBACK RecordingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Recorder& r = Recorder::Get();
    // Messages arrive before CreateWindowEx returns the handle, so the name is bound here, ahead
    // of logging. A window already named, such as a parent notified during the creation, does not
    // take it.
    if (!r.pending.empty() && !r.names.count(WordFromHwnd(h))) {
        r.names[WordFromHwnd(h)] = r.pending;
        r.pending.clear();
    }
    if (r.recording) r.log.push_back(Rec{r.NameOf(h), msg, wp, lp});
    // A handler for this very window goes before one for any window.
    auto it = r.handlers.find({WordFromHwnd(h), msg});
    if (it == r.handlers.end()) it = r.handlers.find({0, msg});
    if (it != r.handlers.end()) {
        // The handler may call On and replace its own entry, so a copy runs. Its result stands
        // alone: DefWindowProc is not called unless the handler does so.
        Handler copy = it->second;
        return copy(h, msg, wp, lp);
    }
    return DefWindowProc(h, msg, wp, lp);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowManager();
        Recorder::Get() = Recorder{};
        WNDCLASS wc{};
        // Without this style the class would get no WM_LBUTTONDBLCLK.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = 8;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
        wc.lpszClassName = "Recorder";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override {
        // Windows destroyed by the reset still send messages here; they are not logged, and the
        // handlers stay until the reset is over.
        Recorder::Get().recording = false;
        ResetWindowManager();
        Recorder::Get() = Recorder{};
    }
    HWND Make(const std::string& name, DWORD style, HWND parent = nullptr,
              RECT r = {10, 20, 210, 170}, WORD id = 0, DWORD exStyle = 0) {
        Recorder::Get().pending = name;
        HWND h = CreateWindowEx(exStyle, "Recorder", name.c_str(), style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, parent,
                                HandleFromWord<HMENU>(id), nullptr, nullptr);
        // If creation failed before any message came, the name would otherwise go to the next new
        // window.
        Recorder::Get().pending.clear();
        return h;
    }
    std::vector<Rec>& Log() { return Recorder::Get().log; }
    void Clear() { Recorder::Get().log.clear(); }
    void On(HWND h, UINT msg, Handler f) {
        Recorder::Get().handlers[{WordFromHwnd(h), msg}] = std::move(f);
    }
    void PumpAll() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    // As a member it is installed before SetUp and removed after TearDown, so both resets run on
    // virtual time.
    qvtest::VirtualClock clock_{1000};
};

}  // namespace wtest
