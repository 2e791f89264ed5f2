// The tool-tip bubble (see bubble.h): its class, font and window, its sizing to the text, its
// painting, and the delay before the first tip.
#include "foundation/bubble.h"

#include <string>

#include "platform/afx/afx_bars.h"
#include "platform/afx/afx_ids.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/clock.h"

namespace {

// Class styles of the bubble: CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNCLIENT.
constexpr UINT kClassStyle = 0x1803;
// Create makes the brush from this colour and hands it to the window class, so the system fills
// the background and OnPaint draws text alone.
constexpr COLORREF kBackground = RGB(255, 255, 113);
constexpr DWORD kSettleMs = 50;  // after the bar's frame repainted, before the tip moves
constexpr int kShiftLeft = 20;

HFONT g_font = nullptr;
int g_tipHeight = 0;

// a * b / c rounded to the nearest, as the kernel's MulDiv.
int MulDivRounded(int a, int b, int c) {
    // The product is taken in 64 bits so that it cannot overflow, and half the divisor is added
    // with the product's sign before the division truncates. For 8 points at 96 dots per inch:
    // (768 + 36) / 72 = 11 pixels. The rounding holds for a positive c.
    long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

// Sets g_font and g_tipHeight together; the height has to be measured with the new font selected,
// and the old font goes back in before the DC is released.
void MakeFont() {
    HDC screen = GetDC(nullptr);
    int height = MulDivRounded(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    g_font = CreateFont(height, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0x12, 0, FF_SWISS, "helv");
    HFONT old = SelectObject(screen, g_font);
    TEXTMETRIC tm{};
    GetTextMetrics(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // Six border heights are added to one text line: with a 1-pixel border, a 13-pixel font and no
    // external leading a tip is 19 pixels high.
    g_tipHeight = 6 * GetSystemMetrics(SM_CYBORDER) + tm.tmExternalLeading + tm.tmHeight;
}

}  // namespace

CBubble& TheBubble() {
    static CBubble* bubble = new CBubble;  // never destroyed: it outlives every window
    return *bubble;
}

CBubble::~CBubble() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

const MessageMap& CBubble::GetMessageMap() const {
    static const MessageMap map(CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_SETTEXT, &CBubble::OnSetText),
                                    OnMessage(WM_PAINT, &CBubble::OnPaint),
                                    OnMessage(WM_TIMER, &CBubble::OnTimer),
                                });
    return map;
}

int CBubble::GetTipHeight() {
    return g_tipHeight;
}

BOOL CBubble::Create() {
    // A second call leaves the existing window alone. Brush and font outlive a destroyed window,
    // so a later Create uses them again.
    if (m_hWnd) return TRUE;
    if (!m_hBrush) m_hBrush = CreateSolidBrush(kBackground);
    LPCSTR cls = AfxRegisterWndClass(kClassStyle, nullptr, m_hBrush, nullptr);
    if (!cls) return FALSE;
    // The window starts with no size; OnSetText gives it one when the first text arrives.
    BOOL made = CreateEx(0, cls, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr, nullptr);
    if (!g_font) MakeFont();
    m_bCreated = made;
    return made;
}

void CBubble::PostNcDestroy() {
    // Puts the tracking state back to its starting values, so that a bubble created again waits
    // for the delay. The brush is kept for that next window.
    m_bCreated = FALSE;
    m_nTimerState = -1;
    m_bShownMode = FALSE;
    m_pToolBar = nullptr;
    m_hWndPromptOwner = nullptr;
}

LRESULT CBubble::OnSetText(WPARAM wParam, LPARAM lParam) {
    const char* text = LParamToPtr<const char>(lParam);
    std::string s = text ? text : "";
    HDC dc = ::GetDC(m_hWnd);
    HFONT old = SelectObject(dc, g_font);
    SIZE extent{};
    // Measured with the font that OnPaint draws with; another font would make the window too wide
    // or too narrow for its text.
    GetTextExtentPoint(dc, s.c_str(), static_cast<int>(s.size()), &extent);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    RECT r;
    GetWindowRect(&r);
    // Position stays, size changes: a text 40 pixels wide gets a 46-pixel window with 1-pixel
    // borders.
    MoveWindow(r.left, r.top, 6 * GetSystemMetrics(SM_CXBORDER) + extent.cx, g_tipHeight, TRUE);
    (void)wParam;
    // The default handling stores the text, which OnPaint reads back with GetWindowText.
    return Default();
}

void CBubble::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    std::string text;
    GetWindowText(text);
    RECT client;
    GetClientRect(&client);
    HFONT old = SelectObject(dc, g_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // With TA_CENTER the x given to TextOut is the middle of the text, hence half the client
    // width; the vertical centring is worked out from the text height.
    SetTextAlign(dc, TA_CENTER);
    SIZE extent{};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    TextOut(dc, client.right / 2, (client.bottom - extent.cy) / 2, text.c_str(),
            static_cast<int>(text.size()));
    SelectObject(dc, old);
    EndPaint(m_hWnd, &ps);
}

LRESULT CBubble::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam == kDelayTimer) {
        // A window timer repeats until it is killed, so the delay is ended by hand at its first
        // tick.
        KillTimer(kDelayTimer);
        // A tick already queued when Hide stopped the timer can still arrive; the state is then -1
        // and the hidden tip stays hidden.
        if (m_nTimerState == 1) {
            m_nTimerState = -1;
            Reveal();
            m_bShownMode = TRUE;
        }
    }
    return Default();
}

void CBubble::SendPrompt(UINT id) {
    // The owner is kept as a bare handle and may have been destroyed since, so it is checked
    // before the message is sent.
    if (m_hWndPromptOwner && ::IsWindow(m_hWndPromptOwner))
        ::SendMessage(m_hWndPromptOwner, WM_SETMESSAGESTRING, static_cast<WPARAM>(id), 0);
}

void CBubble::Reveal() {
    ShowWindow(SW_SHOWNA);
    SendPrompt(m_nCommandId);
}

void CBubble::ShowTip(int x, LPCSTR text, UINT id) {
    if (!m_hWnd) return;
    // Hidden first, so that the change of text, size and place does not show; the frame or bar is
    // then repainted at once where the old tip covered it.
    ShowWindow(SW_HIDE);
    if (m_pToolBar && m_pToolBar->m_hWnd) {
        HWND frame = ::GetParent(m_pToolBar->m_hWnd);
        ::UpdateWindow(frame ? frame : m_pToolBar->m_hWnd);
    }
    // This reaches OnSetText before it returns, so the rectangle read below already has the new
    // text's width.
    SetWindowText(text ? text : "");
    GetClock()->Sleep(kSettleMs);
    RECT tip;
    GetWindowRect(&tip);
    // With x = -300 and a tip 80 wide the left edge is 300 - 40 = 260, and 240 after the shift. A
    // result left of the screen becomes 0.
    if (x < 0) x = -x - (tip.right - tip.left) / 2;
    x -= kShiftLeft;
    if (x < 0) x = 0;
    RECT bar{};
    if (m_pToolBar && m_pToolBar->m_hWnd) m_pToolBar->GetWindowRect(&bar);
    // The tip overlaps the bar by two pixels: for a bar top at 100 and a height of 19, y is 83 and
    // the tip ends at 102.
    int y = bar.top - (tip.bottom - tip.top) + 2;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    // Stored before either way of showing, because Reveal reads it, at once or from OnTimer.
    m_nCommandId = id;
    if (m_bShownMode) {
        Reveal();
        return;
    }
    if (m_nTimerState == 1) return;  // the delay already runs; it shows this tip when it ends
    if (SetTimer(kDelayTimer, kDelay)) {
        m_nTimerState = 1;
    } else {
        // No timer could be had, so the tip appears without the delay and shown mode begins as if
        // it had run out.
        Reveal();
        m_bShownMode = TRUE;
    }
}

// Shown mode is left as it is, so the next tip appears at once if one was shown before. The state
// is reset and the idle prompt sent even without a window.
void CBubble::Hide() {
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        if (m_nTimerState == 1) KillTimer(kDelayTimer);
    }
    m_nTimerState = -1;
    SendPrompt(AFX_IDS_IDLEMESSAGE);
}

void CBubble::HideAndReset() {
    Hide();
    m_bShownMode = FALSE;
}
