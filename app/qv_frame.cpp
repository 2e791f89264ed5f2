// The main frame (see qv_frame.h): loading with its bars, the first placement, the close, the
// always-on-top switch, the activation timer and the long-operation mode. Its DDE conversations
// live in qv_frame_dde.cpp.
#include "app/qv_frame.h"

#include <algorithm>

#include "app/qv_app.h"
#include "app/qv_ids.h"
#include "app/qv_view.h"
#include "platform/dde/dde.h"
#include "platform/libs/ctl3d/ctl3d.h"
#include "platform/ole/dispatch/app_lock.h"

namespace {

// Builds and runs the program's small main window. Loading adds the system menu item and the two
// bars, but placement waits until the window is shown, because the width depends on how the menu
// wraps and the height on the bars. WM_CLOSE and WM_QUERYENDSESSION share one close routine, which
// saves the position that a later run reads back from the profile. A long operation disables the
// frame and hooks the keyboard, pumps messages while it works, then undoes both; the hook and
// PumpMessages share the abort flag.
constexpr char kPositionSection[] = "Main Window Pos";
constexpr char kTitle[] = "Quorvel Author";
constexpr UINT kActivateTimer = 1;

// The order has to match the pictures in the tool-bar bitmap. Separators take no picture, so
// moving a command here without changing the bitmap gives it another's image.
const UINT kButtons[] = {
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    ID_SEPARATOR,
    ID_PROJECT_FILES,
    ID_PROJECT_EDIT_FILE,
    ID_SEPARATOR,
    ID_BROWSE_NODES,
    ID_BROWSE_LINKS,
    ID_SEPARATOR,
    ID_TOOLS_STRUCTURE_DESIGNER,
    ID_TOOLS_HYPERLINK_DESIGNER,
    ID_TOOLS_INDEX_EDITOR,
    ID_SEPARATOR,
    ID_BUILD_SCAN_CHANGES,
    ID_BUILD_SCAN,
    ID_BUILD_SCAN_ALL,
    ID_BUILD_VALIDATE,
    ID_SEPARATOR,
    ID_BUILD_BUILD,
    ID_BUILD_TEST,
    ID_SEPARATOR,
};
const UINT kIndicators[] = {ID_SEPARATOR};

// The frame's width, grown in steps of 32 until the menu bar fits on one line.
int g_frameWidth = 429;

// The long-operation mode's keyboard hook and its abort flag.
HHOOK g_escapeHook = nullptr;
BOOL g_abort = FALSE;

// Escape released (or repeating: bit 30, the previous key state, is set) aborts.
LRESULT CALLBACK EscapeKeyHookProc(int code, WPARAM key, LPARAM keyData) {
    if (key == VK_ESCAPE && (keyData & 0x40000000L)) g_abort = TRUE;
    return CallNextHookEx(g_escapeHook, code, key, keyData);
}

}  // namespace

CQvFrame::~CQvFrame() = default;

const MessageMap& CQvFrame::GetMessageMap() const {
    static const MessageMap map(CFrameWndEx::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &CQvFrame::OnCreateFrame),
                                    OnMessage(WM_CLOSE, &CQvFrame::OnCloseFrame),
                                    OnMessage(WM_SYSCOMMAND, &CQvFrame::OnSysCommand),
                                    OnMessage(WM_SHOWWINDOW, &CQvFrame::OnShowWindowFrame),
                                    OnMessage(WM_QUERYENDSESSION, &CQvFrame::OnQueryEndSession),
                                    OnMessage(WM_SYSCOLORCHANGE, &CQvFrame::OnSysColorChange),
                                    OnMessage(WM_TIMER, &CQvFrame::OnTimer),
                                    OnMessage(WM_DESTROY, &CQvFrame::OnDestroyFrame),
                                    OnMessage(WM_DDE_REQUEST, &CQvFrame::OnDdeRequest),
                                    OnMessage(WM_DDE_ACK, &CQvFrame::OnDdeAck),
                                    OnMessage(WM_DDE_TERMINATE, &CQvFrame::OnDdeTerminate),
                                    OnMessage(WM_POSTED_DDE_REQUEST, &CQvFrame::OnPostedDdeRequest),
                                });
    return map;
}

BOOL CQvFrame::LoadFrame(UINT id, DWORD, CWnd* parent, CCreateContext* context) {
    // The caller's style is ignored: this fixed set has no sizing border.
    if (!CFrameWndEx::LoadFrame(id, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                parent, context))
        return FALSE;
    if (CMenu* system = GetSystemMenu(FALSE)) {
        system->AppendMenu(MF_SEPARATOR);
        system->AppendMenu(MF_STRING | MF_CHECKED, ID_ALWAYS_ON_TOP, "Always On &Top");
    }
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadBitmap(IDR_MAINFRAME) ||
        !m_wndToolBar.SetButtons(kButtons, static_cast<int>(std::size(kButtons))))
        return FALSE;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return FALSE;
    // Gives the bars their heights, which GetWantedHeight reads when the frame is shown.
    RecalcLayout();
    return TRUE;
}

LRESULT CQvFrame::OnCreateFrame(WPARAM wParam, LPARAM lParam) {
    if (CFrameWndEx::OnCreate(wParam, lParam) == -1) return -1;
    ShowWindow(SW_HIDE);
    m_pPreviousProblemFrame = SetProblemFrame(this);
    m_bProblemFrame = TRUE;
    return 0;
}

void CQvFrame::OnDestroyFrame() {
    // The flag is set only after the base creation succeeded, so a frame that failed earlier does
    // not replace the current problem frame with its null pointer.
    if (m_bProblemFrame) SetProblemFrame(m_pPreviousProblemFrame);
    m_bProblemFrame = FALSE;
    // The menu is detached before it is destroyed, since a window destroys the menu still attached
    // to it.
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        ::SetMenu(m_hWnd, nullptr);
        DestroyMenu(menu);
    }
    Default();
}

// The part above the client area is measured from the live window, so it includes extra menu lines
// and is right only for the current width. For example, a client area starting 42 below the top,
// bars of 28 and 20 and a border of 1 give 91.
int CQvFrame::GetWantedHeight() {
    RECT tool{}, status{};
    if (m_wndToolBar.m_hWnd) m_wndToolBar.GetClientRect(&tool);
    if (m_wndStatusBar.m_hWnd) m_wndStatusBar.GetClientRect(&status);
    if (tool.bottom <= 0 || status.bottom <= 0) return 200;
    RECT window;
    GetWindowRect(&window);
    POINT client{0, 0};
    ClientToScreen(&client);
    return (client.y - window.top) + tool.bottom + status.bottom + GetSystemMetrics(SM_CYBORDER);
}

LRESULT CQvFrame::OnShowWindowFrame(WPARAM wParam, LPARAM) {
    RECT window;
    GetWindowRect(&window);
    // Also ends the recursion: the ShowWindow below can send this message again, and by then the
    // height matches.
    if (!wParam || window.bottom - window.top == GetWantedHeight()) return Default();
    // A menu bar that wraps makes the frame wider until it takes one line.
    const int oneLine = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYBORDER) +
                        GetSystemMetrics(SM_CYMENU);
    // The 200 is a provisional height; only the width matters here. Widths run 429, 461, 493 and
    // so on, stopping at the screen's width even if the menu still wraps.
    for (;;) {
        SetWindowPos(nullptr, 0, 0, g_frameWidth, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(&window);
        POINT client{0, 0};
        ClientToScreen(&client);
        if (client.y <= window.top + oneLine || g_frameWidth >= GetSystemMetrics(SM_CXSCREEN))
            break;
        g_frameWidth += 32;
    }
    // Measured after the width is settled, because unwrapping the menu changes the result.
    const int height = GetWantedHeight();
    // By default the bottom right corner of the screen, and never further right or lower.
    const int cornerLeft = GetSystemMetrics(SM_CXFULLSCREEN) - (g_frameWidth + 3);
    const int cornerTop =
        GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFULLSCREEN) - height - 3;
    CWinApp* app = AfxGetApp();
    // The cast restores negative coordinates: 65526 read as unsigned becomes -10.
    int left = static_cast<SHORT>(app->GetProfileInt(kPositionSection, "Left", cornerLeft));
    int top = static_cast<SHORT>(app->GetProfileInt(kPositionSection, "Top", cornerTop));
    const BOOL onTop = app->GetProfileInt(kPositionSection, "AlwaysOnTop", 0) != 0;
    // With a full-screen width of 1024 and a frame of 429, cornerLeft is 592: a saved 700 becomes
    // 592, while a saved 100 stays.
    left = std::min(left, cornerLeft);
    top = std::min(top, cornerTop);
    MoveWindow(left, top, g_frameWidth, height);
    SetAlwaysOnTop(onTop);
    ShowWindow(SW_SHOW);
    return Default();
}

BOOL CQvFrame::Close() {
    CQvApp* app = QvGetApp();
    // A minimised window's rectangle is not its normal place, so the values saved earlier are
    // kept.
    if (!IsIconic()) {
        RECT window;
        GetWindowRect(&window);
        AfxGetApp()->WriteProfileInt(kPositionSection, "Left", window.left);
        AfxGetApp()->WriteProfileInt(kPositionSection, "Top", window.top);
        AfxGetApp()->WriteProfileInt(kPositionSection, "AlwaysOnTop", IsAlwaysOnTop() ? 1 : 0);
    }
    AfxGetApp()->WinHelp(0, HELP_QUIT);
    AfxGetApp()->WriteProfileInt(kPositionSection, "Preview", app ? app->m_nPreview : 0);
    // Set before the tool windows are asked, so code running during the close sees IsClosing as
    // TRUE. Each path that stops the close must clear it again.
    m_bClosing = TRUE;
    auto* view = dynamic_cast<CQvView*>(GetActiveView());
    if (view && view->CanCloseToolWindows() == 2) {
        m_bClosing = FALSE;
        return FALSE;
    }
    // Copied first because OnClose may delete this object; no member may be read afterwards until
    // the frame is known to be alive.
    const HWND self = m_hWnd;
    const BOOL userBefore = AfxOleGetUserCtrl();
    CFrameWndEx::OnClose();
    // Gone with its window (the object with it), or hidden and left to automation clients.
    if (!::IsWindow(self) || !afx_internal::IsLiveFrame(this)) return TRUE;
    if (userBefore && !AfxOleGetUserCtrl()) return TRUE;
    // Stopped by the save question or the document: a later project close must not end the
    // program.
    m_bClosing = FALSE;
    return FALSE;
}

void CQvFrame::OnCloseFrame() {
    Close();
}

LRESULT CQvFrame::OnQueryEndSession(WPARAM, LPARAM) {
    // FALSE here refuses the end of the Windows session.
    return Close();
}

LRESULT CQvFrame::OnSysCommand(WPARAM wParam, LPARAM) {
    // Compared whole, without the usual masking of the low four bits: 32770 is 0x8002, and masking
    // would turn it into 0x8000.
    if (wParam == ID_ALWAYS_ON_TOP) {
        SetAlwaysOnTop(!IsAlwaysOnTop());
        return 0;
    }
    return Default();
}

LRESULT CQvFrame::OnSysColorChange(WPARAM, LPARAM) {
    Ctl3dColorChange();
    return Default();
}

// The check mark is the record of the user's choice; no separate flag is kept.
BOOL CQvFrame::IsAlwaysOnTop() {
    CMenu* system = GetSystemMenu(FALSE);
    return system && (system->GetMenuState(ID_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void CQvFrame::SetAlwaysOnTop(BOOL on) {
    ::SetWindowPos(m_hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (CMenu* system = GetSystemMenu(FALSE))
        system->CheckMenuItem(ID_ALWAYS_ON_TOP, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    ::SetActiveWindow(::GetLastActivePopup(m_hWnd));
}

// Leaves the check mark alone, so IsAlwaysOnTop still reports the user's choice.
void CQvFrame::MakeTopmost() {
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND CQvFrame::GetLastActivePopup() {
    return ::GetLastActivePopup(m_hWnd);
}

void CQvFrame::UpdateTitle(LPCSTR projectPath) {
    std::string title = kTitle;
    if (projectPath) {
        std::string name = projectPath;
        // "C:\docs\guide.v2.prj" becomes "guide.v2.prj", then "guide.v2". Without a separator npos
        // + 1 is 0 and nothing is erased; without a dot the whole name stays.
        name.erase(0, name.find_last_of("\\/:") + 1);
        name = name.substr(0, name.rfind('.'));
        title += " - [" + name + "]";
    }
    SetWindowText(title);
}

void CQvFrame::StartActivateTimer() {
    SetTimer(kActivateTimer, 250);
}

LRESULT CQvFrame::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam != kActivateTimer) return Default();
    if (IsIconic()) ShowWindow(SW_RESTORE);
    const HWND popup = ::GetLastActivePopup(m_hWnd);
    const HWND before = ::SetActiveWindow(popup);
    // SetActiveWindow returns the window active before the call. The timer repeats every 250 ms
    // until a tick finds the pop-up already active, which shows that the activation held.
    if (before == popup) KillTimer(kActivateTimer);
    return 0;
}

// Does not nest: a second call before EndLongOperation would overwrite the hook handle and save
// the already disabled state.
void CQvFrame::BeginLongOperation() {
    g_escapeHook = SetWindowsHookEx(WH_KEYBOARD, EscapeKeyHookProc, nullptr, nullptr);
    g_abort = FALSE;
    m_bSavedEnable = IsWindowEnabled();
    EnableWindow(FALSE);
}

// Empties the queue without waiting for new messages, so a worker can call it between steps.
BOOL CQvFrame::PumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit belongs to the program's loop: it is kept for it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Without leaving the loop, the reposted WM_QUIT would be fetched again endlessly.
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (g_abort) {
        // Cleared on reporting, so one Escape aborts one operation.
        g_abort = FALSE;
        return FALSE;
    }
    return TRUE;
}

void CQvFrame::EndLongOperation() {
    if (g_escapeHook) UnhookWindowsHookEx(g_escapeHook);
    g_escapeHook = nullptr;
    // Restores the saved state, so a frame that was disabled beforehand stays disabled.
    EnableWindow(m_bSavedEnable);
}

void UpdateToolBarButtons(CToolBar* toolBar) {
    CWnd* main = AfxGetMainWnd();
    if (toolBar && toolBar->m_hWnd && main) toolBar->OnUpdateCmdUI(main, TRUE);
}
