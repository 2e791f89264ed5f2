// The extended tool bar (see toolbar_ex.h): mouse tracking over the bars and their child
// controls, the keyboard hook that ends it, and the tips shown through the bubble.
#include "foundation/toolbar_ex.h"

#include <string>

#include "foundation/bubble.h"
#include "platform/afx/afx_app.h"

namespace {

// Drives tool tips by capturing the mouse: the first move over a bar takes the capture, and later
// moves decide between a new tip, a handover to a neighbouring window and the end of tracking.
// Moves on the bar itself arrive in OnMouseMoveEx and those on its child controls in TrackMouse,
// both working on the same file-level state. StopTracking ends everything, while ReleaseTracking
// only frees the capture so that the next move can start again elsewhere. The keyboard hook and
// the bubble's window go with the last bar.
HHOOK g_keyboardHook = nullptr;
int g_liveBars = 0;
// The tracking state: whether a bar (or a control on one) holds the capture for the tips, the
// button under the mouse and the child control whose tip shows (-1: none).
BOOL g_capture = FALSE;
int g_button = -1;
int g_control = -1;

// Also called when no tracking runs; the test on g_capture then leaves a capture that belongs to
// something else alone.
void StopTracking() {
    if (g_capture) ReleaseCapture();
    g_capture = FALSE;
    g_button = -1;
    g_control = -1;
    TheBubble().HideAndReset();
}

// Lets the capture go, so that the bar or control now under the mouse can take it; with reset
// the tip goes too, but shown mode stays, so the next one appears at once.
void ReleaseTracking(bool reset) {
    ReleaseCapture();
    g_capture = FALSE;
    // Without reset g_control keeps its value, so TrackMouse takes the capture again without
    // showing the same tip a second time.
    if (reset) {
        g_button = -1;
        g_control = -1;
        TheBubble().Hide();
    }
}

bool IsToolBarEx(HWND h) {
    return dynamic_cast<CToolBarEx*>(CWnd::FromHandlePermanent(h)) != nullptr;
}

// A bar, or a window with a bar among its ancestors.
bool InBarFamily(HWND h) {
    // Climbs only through child windows, since GetParent of a popup would answer its owner and
    // lead out of the window tree.
    for (; h; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
        if (IsToolBarEx(h)) return true;
    return false;
}

LRESULT KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    // The hook contract demands that a negative code is passed on unprocessed.
    if (code < 0) return CallNextHookEx(g_keyboardHook, code, wParam, lParam);
    if (g_capture) StopTracking();
    return 0;
}

void RememberOwner(CToolBarEx* bar) {
    CWnd* owner = bar->GetOwner();
    TheBubble().m_hWndPromptOwner = owner ? owner->m_hWnd : nullptr;
}

}  // namespace

CToolBarEx::CToolBarEx() {
    if (g_liveBars++ == 0)
        g_keyboardHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHook, nullptr, nullptr);
}

CToolBarEx::~CToolBarEx() {
    CBubble& bubble = TheBubble();
    // The bubble is shared and can outlive this bar, so it must not keep a pointer to it.
    if (bubble.m_pToolBar == this) bubble.m_pToolBar = nullptr;
    if (--g_liveBars == 0) {
        if (g_keyboardHook) UnhookWindowsHookEx(g_keyboardHook);
        g_keyboardHook = nullptr;
        g_capture = FALSE;
        g_button = g_control = -1;
        if (bubble.m_hWnd) bubble.DestroyWindow();
    }
}

const MessageMap& CToolBarEx::GetMessageMap() const {
    static const MessageMap map(CToolBar::GetMessageMap(),
                                {
                                    OnMessage(WM_MOUSEMOVE, &CToolBarEx::OnMouseMoveEx),
                                    OnMessage(WM_LBUTTONDOWN, &CToolBarEx::OnLButtonDownEx),
                                    OnMessage(WM_CANCELMODE, &CToolBarEx::OnCancelModeEx),
                                });
    return map;
}

BOOL CToolBarEx::Create(CWnd* parent, DWORD style, UINT id) {
    if (!CToolBar::Create(parent, style, id)) return FALSE;
    CBubble& bubble = TheBubble();
    return bubble.m_hWnd || bubble.Create();
}

BOOL CToolBarEx::InActiveWindow() const {
    HWND active = ::GetActiveWindow();
    return active && (active == m_hWnd || ::IsChild(active, m_hWnd));
}

BOOL CToolBarEx::FocusInBar() const {
    HWND focus = ::GetFocus();
    // IsChild is false for the bar itself, so only focus on a window inside it counts, such as an
    // edit field being typed in.
    return focus && ::IsChild(m_hWnd, focus);
}

void CToolBarEx::ShowTipFor(BOOL byMouse) {
    UINT id;
    int x;
    if (byMouse) {
        id = GetItemID(g_button);
        POINT cursor{};
        GetCursorPos(&cursor);
        x = cursor.x;
    } else {
        id = static_cast<UINT>(g_control);
        RECT r{};
        if (HWND control = ::GetDlgItem(m_hWnd, g_control)) ::GetWindowRect(control, &r);
        // The control's centre, negated: edges at 100 and 180 give -140, whereas the button case
        // passes the cursor's own x.
        x = -(r.left + (r.right - r.left) / 2);
    }
    std::string text = AfxLoadString(id);
    std::size_t lineFeed = text.find('\n');
    // "Open a file\nOpen" becomes "Open"; a string without a line feed is shown whole.
    if (lineFeed != std::string::npos) text.erase(0, lineFeed + 1);
    CBubble& bubble = TheBubble();
    bubble.m_pToolBar = this;
    bubble.ShowTip(x, text.c_str(), id);
}

LRESULT CToolBarEx::OnMouseMoveEx(WPARAM wParam, LPARAM lParam) {
    // Under capture the cursor can lie left of or above the bar, so the words are read as signed:
    // 0xFFFB is -5, not 65531.
    POINT client{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
    if (!InActiveWindow() || FocusInBar()) {
        StopTracking();
    } else if (g_capture) {
        POINT screen = client;
        ClientToScreen(&screen);
        HWND under = ::WindowFromPoint(screen);
        if (under == m_hWnd) {
            int i = HitTest(client);
            // Moves within one button change nothing; only a new index touches the tip.
            if (i != g_button) {
                g_button = i;
                if (i == -1)
                    TheBubble().Hide();
                else
                    ShowTipFor(TRUE);
            }
        } else if (under && under == TheBubble().m_hWnd) {
            TheBubble().Hide();
            // The capture stays, but with the button forgotten the next move over the same button
            // counts as a new one.
            g_button = g_control = -1;
        } else if (InBarFamily(under)) {
            ReleaseTracking(true);
        } else {
            StopTracking();
        }
    } else if (::GetCapture() != m_hWnd) {
        SetCapture();
        RememberOwner(this);
        g_capture = TRUE;
        g_button = HitTest(client);
        if (g_button >= 0) ShowTipFor(TRUE);
    }
    return CToolBar::OnMouseMove(wParam, lParam);
}

LRESULT CToolBarEx::OnLButtonDownEx(WPARAM wParam, LPARAM lParam) {
    // Stops first, so that the release cannot take away a capture the base handler sets for the
    // press.
    if (g_capture) StopTracking();
    return CToolBar::OnLButtonDown(wParam, lParam);
}

void CToolBarEx::OnCancelModeEx() {
    if (g_capture) StopTracking();
    CToolBar::OnCancelMode();
}

BOOL CToolBarEx::PreTranslateMessage(MSG* msg) {
    TrackMouse(msg);
    return CToolBar::PreTranslateMessage(msg);
}

void CToolBarEx::TrackMouse(MSG* msg) {
    if (!m_hWnd || !msg->hwnd || !::IsChild(m_hWnd, msg->hwnd)) return;
    switch (msg->message) {
        case WM_CANCELMODE:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (g_capture) StopTracking();
            return;
        case WM_MOUSEMOVE:
            break;
        default:
            // Other messages to the controls serve as a chance to notice that the window is no
            // longer active.
            if (g_capture && !InActiveWindow()) StopTracking();
            return;
    }
    if (!InActiveWindow()) {
        StopTracking();
        return;
    }
    // The bar's direct child that holds the message's window.
    HWND child = msg->hwnd;
    while (child && ::GetParent(child) != m_hWnd) child = ::GetParent(child);
    if (FocusInBar()) {
        StopTracking();
        return;
    }
    if (!g_capture) {
        ::SetCapture(msg->hwnd);
        g_capture = TRUE;
        if (g_control == -1 && child) {
            g_control = ::GetDlgCtrlID(child);
            RememberOwner(this);
            ShowTipFor(FALSE);
        }
        return;
    }
    HWND under = ::WindowFromPoint(msg->pt);
    if (under == msg->hwnd) return;
    if (under && under == TheBubble().m_hWnd) {
        TheBubble().Hide();
        g_button = g_control = -1;
    } else if (InBarFamily(under)) {
        // Moving between a control and its own inner windows keeps the tip; any other window of
        // the bars drops it.
        ReleaseTracking(!(under == child || ::IsChild(child, under)));
    } else {
        StopTracking();
    }
}
