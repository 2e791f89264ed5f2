// The window layer's services: timers on the virtual clock, hooks, key translation, registered
// messages, handle blocks, painting and rendering, mouse input, coordinates, words and properties,
// and the queries of the window tree.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <vector>

#include "platform/gdi/raster.h"
#include "platform/testing/window_recorder.h"
#include "platform/user/handle_blocks.h"

namespace {

using wtest::WindowTest;

// RecordTimer gets no context argument, so the ticks it is called with go into this global. A test
// that counts firings has to clear it first.
std::vector<DWORD> g_procFired;
void CALLBACK RecordTimer(HWND, UINT msg, UINT, DWORD time) {
    if (msg == WM_TIMER) g_procFired.push_back(time);
}

// The fixture's clock starts at 1000, so a 250 ms timer is due at tick 1250. PeekMessage reports
// only what is due now, while GetMessage, having nothing else to deliver, moves the clock to the
// next due time.
TEST_F(WindowTest, TimersFireOnTheVirtualClockWithoutWaiting) {
    HWND h = Make("w", WS_POPUP);
    SetTimer(h, 1, 250, nullptr);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // not due yet
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));               // the clock jumps to it
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 1);
    EXPECT_EQ(GetTickCount(), 1250u);
    // A late loop gets one WM_TIMER, not one per period missed.
    clock_.Advance(1000);
    // The clock now stands at 2250, so the periods ending at 1500, 1750, 2000 and 2250 have all
    // passed. The first call takes the single pending message and the second finds nothing.
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // KillTimer answers whether the timer was there, which is why the same call fails the second
    // time.
    EXPECT_TRUE(KillTimer(h, 1));
    EXPECT_FALSE(KillTimer(h, 1));
}

TEST_F(WindowTest, AThirtySecondWaitCostsNothing) {
    g_procFired.clear();
    // Without a window the caller cannot choose the identifier: the 0 passed in is ignored and the
    // returned id is the one KillTimer needs later.
    UINT id = SetTimer(nullptr, 0, 30000, RecordTimer);
    ASSERT_NE(id, 0);
    auto start = std::chrono::steady_clock::now();
    MSG m;
    while (g_procFired.size() < 2 && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    auto real = std::chrono::steady_clock::now() - start;
    // The procedure runs from DispatchMessage and is handed virtual ticks: 1000 + 30000 = 31000,
    // then one period more, 61000. The steady_clock reading below shows that this minute took
    // under two real seconds.
    EXPECT_EQ(g_procFired, (std::vector<DWORD>{31000, 61000}));
    EXPECT_LT(real, std::chrono::seconds(2));
    KillTimer(nullptr, id);
}

// A listening descriptor owes nothing, so the virtual clock still jumps past it; one that another
// party owes (or an owed-reply scope) makes the wait follow real time.
TEST_F(WindowTest, PassiveDescriptorsLetTheClockJumpOwedOnesDoNot) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int served = 0;
    // The callback has to read the byte, because poll keeps reporting POLLIN for as long as data
    // is left in the pipe. It captures locals by reference, so it must be unregistered before they
    // go out of scope.
    int passive = AddPassiveWaitDescriptor(fds[0], POLLIN, [&](short) {
        char c;
        if (read(fds[0], &c, 1) == 1) ++served;
    });
    HWND h = Make("w", WS_POPUP);
    SetTimer(h, 1, 30000, nullptr);
    auto start = std::chrono::steady_clock::now();
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Something arriving on it is still served.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    KillTimer(h, 1);
    // Serving the descriptor produces no message by itself, so a new timer gives GetMessage
    // something to return. By then the callback must have run exactly once.
    SetTimer(h, 2, 30000, nullptr);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(served, 1);
    KillTimer(h, 2);

    // Owed: a 300 ms timer takes real time.
    SetTimer(h, 3, 300, nullptr);
    {
        // The scope object alone changes how the wait behaves, so the GetMessage call has to stay
        // inside these braces. The lower bound of 250 ms leaves 50 ms of tolerance below the
        // timer's 300.
        OwedReplyScope owed;
        start = std::chrono::steady_clock::now();
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.wParam, 3);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    }
    KillTimer(h, 3);
    // Unregister before closing, so that the wait never polls a closed descriptor number, which
    // the system may already have given to another file.
    RemoveWaitDescriptor(passive);
    close(fds[0]);
    close(fds[1]);
}

// At a scale of 1/1000, 150000 becomes 150. A timeout of 10 would round down to 0, so it is raised
// to 1, whereas a timeout that was 0 to begin with stays 0.
TEST(RemoteTimeouts, ScaleDownButNeverToZero) {
    EXPECT_EQ(ScaleRemoteTimeout(150000), 150000u);
    SetRemoteTimeoutScale(1, 1000);
    EXPECT_EQ(ScaleRemoteTimeout(150000), 150u);
    EXPECT_EQ(ScaleRemoteTimeout(10), 1u);
    EXPECT_EQ(ScaleRemoteTimeout(0), 0u);
    // The scale stays in force until it is set again, so going back to 1:1 here also keeps later
    // tests from running with shortened timeouts.
    SetRemoteTimeoutScale(1, 1);
    EXPECT_EQ(ScaleRemoteTimeout(1800000), 1800000u);
}

// The destroyed window's timer would have been due first, at 1010. Getting the other window's
// message at 1020 shows that the dead timer neither delivered anything nor stopped the clock on
// its way.
TEST_F(WindowTest, TimersOfADestroyedWindowStop) {
    HWND h = Make("w", WS_POPUP);
    HWND other = Make("other", WS_POPUP);
    SetTimer(h, 1, 10, nullptr);
    SetTimer(other, 2, 20, nullptr);
    DestroyWindow(h);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, other);
    EXPECT_EQ(GetTickCount(), 1020u);
}

// Each entry holds the virtual key and whether it was a press (true) or a release (false). The
// hook procedure takes no user pointer, so it shares its state with the test through these
// globals.
std::vector<std::pair<WPARAM, bool>> g_hookKeys;
HHOOK g_hook;
bool g_eatEscape = false;
LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
    // Bit 31 of lParam is the transition flag, clear for a press and set for a release.
    if (code == HC_ACTION) g_hookKeys.emplace_back(wp, (lp & static_cast<LPARAM>(1UL << 31)) == 0);
    // A nonzero result drops the message, and passing the call on is skipped as well. Both the
    // press and the release of Escape are swallowed this way, though they have been recorded above
    // first.
    if (g_eatEscape && wp == VK_ESCAPE) return 1;
    return CallNextHookEx(g_hook, code, wp, lp);
}

TEST_F(WindowTest, KeyboardHookSeesEscapeAndCanEatIt) {
    HWND h = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpAll();
    g_hookKeys.clear();
    g_eatEscape = false;
    g_hook = SetWindowsHookEx(WH_KEYBOARD, KeyHook, nullptr, nullptr);
    ASSERT_TRUE(g_hook);
    Clear();
    PressKey(VK_ESCAPE);
    PumpAll();
    EXPECT_EQ(g_hookKeys,
              (std::vector<std::pair<WPARAM, bool>>{{VK_ESCAPE, true}, {VK_ESCAPE, false}}));
    // The hook sees two events but the window gets three messages, because the pump translates the
    // key press into a WM_CHAR. That is entry 1 of the log, carrying the escape character 0x1B.
    EXPECT_EQ(wtest::Recorder::Get().Seq(),
              (std::vector<std::string>{"w:WM_KEYDOWN", "w:WM_CHAR", "w:WM_KEYUP"}));
    EXPECT_EQ(Log()[1].wParam, 0x1B);
    g_eatEscape = true;
    Clear();
    PressKey(VK_ESCAPE);
    PumpAll();
    // With WM_KEYDOWN eaten there is nothing to translate, so WM_CHAR disappears along with the
    // two key messages.
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
    // g_eatEscape is still true here, so the three messages can only get through because the hook
    // is no longer called.
    PressKey(VK_ESCAPE);
    PumpAll();
    EXPECT_EQ(Log().size(), 3u);
    (void)h;
}

TEST_F(WindowTest, TranslateMessageMakesTheCharacterOfTheKeys) {
    // One key press with its modifiers and the character WM_CHAR should carry. Control turns a
    // letter into its place in the alphabet, so C gives 3, and an arrow key gives no character at
    // all.
    struct Case {
        std::vector<UINT> held;
        UINT vk;
        int ch;  // 0: none
    } cases[] = {
        {{}, 'A', 'a'},
        {{VK_SHIFT}, 'A', 'A'},
        {{VK_CONTROL}, 'C', 3},
        {{}, '1', '1'},
        {{VK_SHIFT}, '1', '!'},
        {{}, VK_RETURN, '\r'},
        {{}, VK_SPACE, ' '},
        {{}, VK_LEFT, 0},
        {{VK_SHIFT}, VK_OEM_2, '?'},
        {{}, VK_NUMPAD0 + 7, '7'},
    };
    Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpAll();
    for (const Case& c : cases) {
        for (UINT k : c.held) PostKeyEvent(k, TRUE);
        PressKey(c.vk);
        for (UINT k : c.held) PostKeyEvent(k, FALSE);
        // The posted events are still waiting in the queue at this point. Clear empties only the
        // log, so the pump that follows processes the modifiers and the key in the order they were
        // posted.
        Clear();
        PumpAll();
        // Stays 0 when no WM_CHAR arrives, which is how the table marks keys without a character.
        int got = 0;
        for (auto& r : Log()) {
            if (r.msg == WM_CHAR) got = r.wParam;
        }
        EXPECT_EQ(got, c.ch) << "vk " << c.vk;
    }
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

// There are two views of the keyboard: GetAsyncKeyState changes as soon as the event is posted,
// GetKeyState only once the program takes the message from its queue.
TEST_F(WindowTest, KeyStateFollowsTheMessagesTaken) {
    Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpAll();
    PostKeyEvent(VK_SHIFT, TRUE);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);  // not taken yet
    PumpAll();
    // The down flag is the top bit of a 16-bit signed result, so a negative value means pressed
    // and zero or more means released.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    PostKeyEvent(VK_SHIFT, FALSE);
    PumpAll();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

// Identifiers for registered messages start at 0xC000. Two spellings that differ only in case must
// share one, and an empty name is refused with 0.
TEST_F(WindowTest, RegisteredMessagesAreSharedByNameWithoutCase) {
    UINT a = RegisterWindowMessage("QvAuthorNotify");
    UINT b = RegisterWindowMessage("QVAUTHORNOTIFY");
    UINT c = RegisterWindowMessage("SomethingElse");
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_GE(c, 0xC000);
    EXPECT_EQ(RegisterWindowMessage(""), 0);
}

// A predictable source that logs its traffic. Blocks start at 0x4200 and go up by 0x300, giving
// 0x4200, 0x4500, 0x4800, so consecutive blocks never touch and a value that runs past its block
// is noticed. Released blocks are only noted, not handed out again.
class FixedBlocks : public HandleBlockSource {
public:
    std::vector<WORD> given;
    std::vector<WORD> released;
    WORD next = 0x4200;
    WORD AcquireBlock() override {
        given.push_back(next);
        WORD b = next;
        next = static_cast<WORD>(next + 0x0300);
        return b;
    }
    void ReleaseBlock(WORD first) override { released.push_back(first); }
};

TEST(HandleAllocator, TakesBlocksOf256AndReusesFreedValuesLast) {
    // Declared before the allocator, which keeps using this pointer, so that the source is
    // destroyed after it.
    FixedBlocks source;
    HandleAllocator alloc(&source);
    std::set<WORD> seen;
    for (unsigned i = 0; i < 256; ++i) {
        WORD v = alloc.Allocate();
        EXPECT_GE(v, 0x4200);
        EXPECT_LT(v, 0x4300);
        seen.insert(v);
    }
    // The range checks and the set together show that all 256 values of the block were used once
    // each, and the next line that one block was enough.
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(source.given.size(), 1u);
    alloc.Free(0x4210);
    EXPECT_EQ(alloc.Allocate(), 0x4210);  // the only free value
    WORD fresh = alloc.Allocate();        // none left: a second block
    // The second block follows from the source's step: 0x4200 + 0x0300 = 0x4500.
    EXPECT_EQ(fresh, 0x4500);
    alloc.Free(0x4210);
    // The second block still has 255 unused values, so 0x4210 has to queue behind them. Late reuse
    // makes it less likely that a stale handle names a new window.
    EXPECT_NE(alloc.Allocate(), 0x4210);  // other free values go first
    alloc.Reset();
    EXPECT_EQ(source.released, (std::vector<WORD>{0x4200, 0x4500}));
}

TEST(HandleAllocator, PrivateSourceHandsOutDistinctNonZeroBlocks) {
    PrivateHandleBlockSource source;
    std::set<WORD> blocks;
    // A WORD has room for 256 blocks of 256 values. The one starting at 0 is left out because 0
    // means no handle, which leaves 255.
    for (int i = 0; i < 255; ++i) {
        WORD b = source.AcquireBlock();
        ASSERT_NE(b, 0);
        EXPECT_EQ(b % kHandleBlockSize, 0u);
        blocks.insert(b);
    }
    EXPECT_EQ(blocks.size(), 255u);
    EXPECT_EQ(source.AcquireBlock(), 0);  // exhausted
    // Every block is taken, so the one given back is the only possible answer to the next request.
    source.ReleaseBlock(0x0500);
    EXPECT_EQ(source.AcquireBlock(), 0x0500);
}

TEST_F(WindowTest, WindowHandlesComeFromTheInstalledBlockSource) {
    // Windows that exist already took their handles from the earlier source, so they have to go
    // before the sources are swapped.
    ResetWindowManager();
    FixedBlocks source;
    HandleBlockSource* previous = SetHandleBlockSource(&source);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Plain";
    RegisterClass(&wc);
    HWND h = CreateWindow("Plain", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    EXPECT_GE(WordFromHwnd(h), 0x4200);
    EXPECT_LT(WordFromHwnd(h), 0x4300);
    // The reset must come before the previous source is put back, so that the block returns to the
    // source that gave it. The swap must then happen before this function ends, because the source
    // is a local object.
    ResetWindowManager();
    EXPECT_EQ(source.released, (std::vector<WORD>{0x4200}));
    SetHandleBlockSource(previous);
}

TEST_F(WindowTest, InvalidationMakesOneWmPaintWithErase) {
    HWND h = Make("w", WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 80});
    PumpAll();
    Clear();
    PAINTSTRUCT seen{};
    On(h, WM_PAINT, [&](HWND hw, UINT, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT ps;
        BeginPaint(hw, &ps);
        // The structure is copied out because ps is gone by the time the test checks it.
        seen = ps;
        EndPaint(hw, &ps);
        return 0;
    });
    RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
    InvalidateRect(h, &a, FALSE);
    // The two rectangles merge into their bounding box: left 10 and bottom 20 come from a, top 5
    // and right 40 from b. Only b asks for erasing, and that is enough for the whole update.
    InvalidateRect(h, &b, TRUE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 5);
    EXPECT_EQ(u.right, 40);
    EXPECT_EQ(u.bottom, 20);
    PumpAll();
    // WM_ERASEBKGND comes second because BeginPaint sends it from inside the WM_PAINT handler.
    EXPECT_EQ(wtest::Recorder::Get().Seq(),
              (std::vector<std::string>{"w:WM_PAINT", "w:WM_ERASEBKGND"}));
    EXPECT_EQ(seen.rcPaint.left, 10);
    EXPECT_FALSE(seen.fErase);  // the class brush erased it
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
    // Validated before the loop gets there: no WM_PAINT.
    InvalidateRect(h, nullptr, TRUE);
    ValidateRect(h, nullptr);
    Clear();
    PumpAll();
    EXPECT_TRUE(Log().empty());
    // A procedure that ignores WM_PAINT does not get it forever.
    On(h, WM_PAINT, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    InvalidateRect(h, nullptr, TRUE);
    Clear();
    PumpAll();
    // The single entry also shows that no WM_ERASEBKGND was sent, since this handler never calls
    // BeginPaint.
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(WindowTest, UpdateWindowPaintsAtOnceAndHiddenWindowsWait) {
    HWND h = Make("w", WS_POPUP, nullptr, {0, 0, 50, 50});
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // hidden
    ShowWindow(h, SW_SHOWNA);
    // Drops whatever showing the window logged. Nothing is pumped before the check, so the two
    // messages must have been sent directly by UpdateWindow.
    Clear();
    UpdateWindow(h);
    EXPECT_EQ(wtest::Recorder::Get().Seq(),
              (std::vector<std::string>{"w:WM_PAINT", "w:WM_ERASEBKGND"}));
}

TEST_F(WindowTest, RenderWindowComposesChildrenClippedToTheParent) {
    HWND main = Make("main", WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 60, 40});
    // The child reaches to x = 80 but the parent ends at 60, so only columns 50 to 59 of rows 10
    // to 19 can show. The pixels tested below lie inside this area, at its last corner, to its
    // left and beneath it.
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, main, {50, 10, 80, 20}, 5);
    On(child, WM_PAINT, [](HWND hw, UINT, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hw, &ps);
        RECT r;
        GetClientRect(hw, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        EndPaint(hw, &ps);
        return 0;
    });
    Raster out;
    // No message loop runs before this call, so RenderWindow itself has to get the windows
    // painted.
    ASSERT_TRUE(RenderWindow(main, out));
    ASSERT_EQ(out.width, 60);
    ASSERT_EQ(out.height, 40);
    COLORREF hi = GetSysColor(COLOR_HIGHLIGHT), win = GetSysColor(COLOR_WINDOW);
    // COLORREF keeps red in its low byte, while the raster keeps it in bits 16 to 23, so the outer
    // two channels change places.
    auto px = [](COLORREF c) {
        return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) |
                                          GetBValue(c));
    };
    EXPECT_EQ(out.At(55, 15), px(hi));   // the child
    EXPECT_EQ(out.At(59, 19), px(hi));   // its last visible pixel
    EXPECT_EQ(out.At(45, 15), px(win));  // the parent's background
    EXPECT_EQ(out.At(55, 25), px(win));
}

TEST_F(WindowTest, MouseClicksGoToTheWindowUnderThePointInClientCoordinates) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {100, 100, 300, 250});
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, main, {10, 10, 60, 40}, 5);
    PumpAll();
    POINT p{15, 12};
    // Mouse events are posted in screen coordinates. The window must get the point back as (15,
    // 12) in its own client area.
    ClientToScreen(child, &p);
    Clear();
    PostMouseEvent(WM_LBUTTONDOWN, p);
    PostMouseEvent(WM_LBUTTONUP, p);
    // Another press at the same spot right after the first click counts as a double click, so it
    // is logged as WM_LBUTTONDBLCLK and not as a second WM_LBUTTONDOWN.
    PostMouseEvent(WM_LBUTTONDOWN, p);
    PumpAll();
    auto seq = wtest::Recorder::Get().Seq({WM_NCHITTEST});
    // Each click is preceded by WM_SETCURSOR, which the child's default procedure offers its
    // parent.
    EXPECT_EQ(seq, (std::vector<std::string>{
                       "child:WM_SETCURSOR", "main:WM_SETCURSOR", "child:WM_LBUTTONDOWN",
                       "child:WM_SETCURSOR", "main:WM_SETCURSOR", "child:WM_LBUTTONUP",
                       "child:WM_SETCURSOR", "main:WM_SETCURSOR", "child:WM_LBUTTONDBLCLK"}));
    std::vector<wtest::Rec> clicks;
    for (auto& r : Log()) {
        if (r.msg != WM_NCHITTEST && r.msg != WM_SETCURSOR) clicks.push_back(r);
    }
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(LOWORD(static_cast<DWORD>(clicks[0].lParam)), 15);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(clicks[0].lParam)), 12);
    EXPECT_EQ(clicks[0].wParam, MK_LBUTTON);
    // With the capture, the events go to the capturing window wherever they are.
    SetCapture(main);
    Clear();
    PostMouseEvent(WM_MOUSEMOVE, p);
    PumpAll();
    // The point still lies over the child, yet main receives the move. It is also the only entry,
    // since captured input brings neither WM_NCHITTEST nor WM_SETCURSOR.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].window, "main");
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, ClickingAnInactiveWindowActivatesIt) {
    HWND a = Make("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {0, 0, 100, 100});
    Make("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {200, 200, 300, 300});
    PumpAll();
    // The two windows do not overlap, so this point can only hit the first one.
    PostMouseEvent(WM_LBUTTONDOWN, POINT{50, 50});
    PumpAll();
    EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(WindowTest, CoordinatesAndFrames) {
    RECT r{0, 0, 100, 50};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_EQ(r.left, -GetSystemMetrics(SM_CXFRAME));
    // The caption and the frame share one border line, so the height above the client area is
    // frame + caption - border.
    EXPECT_EQ(r.top, -GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) +
                         GetSystemMetrics(SM_CYBORDER));
    EXPECT_EQ(r.right, 100 + GetSystemMetrics(SM_CXFRAME));
    // Moving the adjusted rectangle by (50, 60) puts the client origin at exactly that screen
    // position, and the client area gets back the 100 by 50 it was computed from.
    HWND main = Make("main", WS_OVERLAPPEDWINDOW, nullptr,
                     {r.left + 50, r.top + 60, r.right + 50, r.bottom + 60});
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 50);
    HWND child = Make("child", WS_CHILD | WS_BORDER, main, {10, 20, 40, 40}, 3);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    // Three offsets add up: main's client origin, the child's position in it and the child's
    // one-pixel border, giving (61, 81). Relative to main that is x = 11 and y = 21.
    EXPECT_EQ(p.x, 50 + 10 + 1);
    EXPECT_EQ(p.y, 60 + 20 + 1);
    ScreenToClient(main, &p);
    EXPECT_EQ(p.x, 11);
    POINT q{0, 0};
    MapWindowPoints(child, main, &q, 1);
    EXPECT_EQ(q.y, 21);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    SetSystemMetric(SM_CXSCREEN, 800);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    // An index of -1 drops the override, so the width returns to 640.
    SetSystemMetric(-1, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
}

TEST(Rectangles, Operations) {
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    // EqualRect wants a pointer, and the cast to a const reference gives the temporary an address.
    // It lives until the end of the full expression, which covers the call.
    EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{5, 5, 10, 10}));
    RECT c{20, 20, 30, 30};
    EXPECT_FALSE(IntersectRect(&r, &a, &c));
    EXPECT_TRUE(IsRectEmpty(&r));
    // The union is the bounding box, (0, 0, 30, 30), even though the rectangles do not touch.
    EXPECT_TRUE(UnionRect(&r, &a, &c));
    EXPECT_EQ(r.right, 30);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));  // right and bottom edges are outside
    OffsetRect(&a, 2, 3);
    InflateRect(&a, 1, 1);
    // Moving by (2, 3) gives (2, 3, 12, 13), and growing by 1 on every side gives (1, 2, 13, 14).
    EXPECT_TRUE(EqualRect(&a, &(const RECT&)RECT{1, 2, 13, 14}));
}

TEST_F(WindowTest, WindowWordsAndProperties) {
    HWND h = Make("w", WS_POPUP);
    EXPECT_EQ(SetWindowWord(h, 0, 0x1234), 0);
    EXPECT_EQ(GetWindowWord(h, 0), 0x1234);
    SetWindowLong(h, 4, 0x0A0B0C0D);
    EXPECT_EQ(GetWindowLong(h, 4), 0x0A0B0C0D);
    // The whole value must fit: a long at 6 would need bytes 6 to 9 and a word at 7 bytes 7 and 8,
    // while the last extra byte is number 7.
    EXPECT_EQ(GetWindowLong(h, 6), 0);  // past the 8 extra bytes
    EXPECT_EQ(GetWindowWord(h, 7), 0);
    // Setting answers the old value; a range outside the extra bytes is neither read nor written.
    EXPECT_EQ(SetWindowWord(h, 0, 0x5678), 0x1234);
    EXPECT_EQ(SetWindowLong(h, 4, 0x01020304), 0x0A0B0C0D);
    for (int offset : {-2, 7, 8, 1000}) {
        EXPECT_EQ(SetWindowWord(h, offset, 0xFFFF), 0) << offset;
        EXPECT_EQ(GetWindowWord(h, offset), 0) << offset;
    }
    for (int offset : {-1, 5, 8}) EXPECT_EQ(SetWindowLong(h, offset, -1), 0) << offset;
    // Reading both values again shows that none of the refused writes changed even part of them.
    EXPECT_EQ(GetWindowWord(h, 0), 0x5678);
    EXPECT_EQ(GetWindowLong(h, 4), 0x01020304);
    HANDLE data = HandleFromWord<HANDLE>(0x55);
    // Property names are compared without regard to case, so three spellings reach one entry. An
    // atom can serve as the key instead of a string, as below.
    EXPECT_TRUE(SetProp(h, "Owner", data));
    EXPECT_EQ(GetProp(h, "OWNER"), data);
    EXPECT_EQ(RemoveProp(h, "owner"), data);
    EXPECT_EQ(GetProp(h, "Owner"), nullptr);
    EXPECT_TRUE(SetProp(h, MAKEINTATOM(0xC123), data));
    EXPECT_EQ(GetProp(h, MAKEINTATOM(0xC123)), data);
}

// The vector's address travels through lParam, so it must outlive the enumeration. Returning TRUE
// asks for the next window.
BOOL CALLBACK CollectWindows(HWND h, LPARAM lp) {
    LParamToPtr<std::vector<HWND>>(lp)->push_back(h);
    return TRUE;
}

TEST_F(WindowTest, TreeQueries) {
    // The tree under test: c1 is a child of main, g a child of c1, and the pop-up is owned by main
    // without being its child.
    HWND main = Make("Main Window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {0, 0, 300, 200});
    HWND c1 = Make("c1", WS_CHILD | WS_VISIBLE, main, {0, 0, 50, 50}, 11);
    HWND g = Make("g", WS_CHILD | WS_VISIBLE, c1, {5, 5, 20, 20}, 12);
    HWND popup = Make("popup", WS_POPUP | WS_VISIBLE, main, {400, 300, 450, 350});
    EXPECT_EQ(GetParent(c1), main);
    EXPECT_EQ(GetParent(popup), main);  // the owner of a pop-up
    EXPECT_EQ(GetWindow(popup, GW_OWNER), main);
    EXPECT_TRUE(IsChild(main, g));
    EXPECT_FALSE(IsChild(main, popup));
    EXPECT_EQ(GetDlgItem(main, 11), c1);
    EXPECT_EQ(GetDlgCtrlID(g), 12);
    EXPECT_EQ(FindWindow("recorder", "main window"), main);
    EXPECT_EQ(FindWindow(nullptr, "nothing"), nullptr);
    EXPECT_EQ(GetLastActivePopup(main), popup);
    std::vector<HWND> tops, kids;
    EnumWindows(CollectWindows, LParamOf(&tops));
    EXPECT_EQ(tops, (std::vector<HWND>{popup, main}));  // Z order, the owned pop-up above
    EnumChildWindows(main, CollectWindows, LParamOf(&kids));
    // The enumeration goes down into grandchildren, listing g after its parent.
    EXPECT_EQ(kids, (std::vector<HWND>{c1, g}));
    POINT inG{10, 10};
    ClientToScreen(c1, &inG);
    EXPECT_EQ(WindowFromPoint(inG), g);
    POINT inC1{10, 10};
    // Only direct children are considered, so the answer is c1 although g covers the same point.
    EXPECT_EQ(ChildWindowFromPoint(main, inC1), c1);
    EnableWindow(g, FALSE);
    EXPECT_EQ(WindowFromPoint(inG), c1);  // a disabled child is passed over
    // SetParent answers the previous parent.
    EXPECT_EQ(SetParent(g, main), c1);
    EXPECT_EQ(GetParent(g), main);
    // Destroying the owner destroys what it owns.
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(WindowTest, EnableWindowSendsWmEnableOnChangeOnly) {
    HWND h = Make("w", WS_POPUP);
    Clear();
    // The result tells whether the window was disabled before the call: no, then yes, then yes.
    // The second call changes nothing and so sends no WM_ENABLE, leaving two in the log.
    EXPECT_FALSE(EnableWindow(h, FALSE));
    EXPECT_TRUE(EnableWindow(h, FALSE));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(EnableWindow(h, TRUE));
    EXPECT_EQ(wtest::Recorder::Get().Seq(),
              (std::vector<std::string>{"w:WM_ENABLE", "w:WM_ENABLE"}));
    EXPECT_EQ(Log()[0].wParam, FALSE);
    EXPECT_EQ(Log()[1].wParam, TRUE);
}

}  // namespace
