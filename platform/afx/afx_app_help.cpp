// The framework's help (see afx_app.h): WinHelp with the program's help file, help on the current
// context, the window help that asks the window and its parents, and the message-filter hook that
// turns F1 in a dialog box, a menu or a message box into the Help command.
#include "platform/afx/afx_app.h"

namespace {

// Set while the window help's own Default Help command is on its way: a help request that comes
// back through it shows the contents instead of asking the windows again (which would recurse
// without end for a dialog without a help id whose Default Help leads back here).
bool g_inDefaultHelp = false;

class DefaultHelpScope {
public:
    DefaultHelpScope() : saved_(g_inDefaultHelp) { g_inDefaultHelp = true; }
    ~DefaultHelpScope() { g_inDefaultHelp = saved_; }
    DefaultHelpScope(const DefaultHelpScope&) = delete;
    DefaultHelpScope& operator=(const DefaultHelpScope&) = delete;

private:
    bool saved_;
};

HHOOK g_filterHook = nullptr;

LRESULT CALLBACK MsgFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX || code == MSGF_MENU) {
        const MSG* msg = LParamToPtr<MSG>(lParam);
        CWnd* main = AfxGetMainWnd();
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && main && main->m_hWnd) {
            main->SendMessage(WM_COMMAND, ID_HELP);
            return TRUE;
        }
    }
    return CallNextHookEx(g_filterHook, code, wParam, lParam);
}

}  // namespace

namespace afx_internal {

void InstallMsgFilterHook() {
    if (!g_filterHook)
        g_filterHook = SetWindowsHookEx(WH_MSGFILTER, MsgFilterHook, nullptr, nullptr);
}

void RemoveMsgFilterHook() {
    if (g_filterHook) UnhookWindowsHookEx(g_filterHook);
    g_filterHook = nullptr;
}

}  // namespace afx_internal

void CWinApp::WinHelp(DWORD data, UINT command) {
    CWnd* main = AfxGetMainWnd();
    if (!::WinHelp(main ? main->m_hWnd : nullptr, m_pszHelpFilePath, command, data))
        AfxMessageBox(AFX_IDP_FAILED_TO_LAUNCH_HELP, MB_OK | MB_ICONEXCLAMATION);
}

void CWinApp::OnHelp() {
    if (m_dwPromptContext) {
        WinHelp(m_dwPromptContext);
        return;
    }
    CWnd* main = AfxGetMainWnd();
    HelpForWindow(main && main->m_hWnd ? main->GetLastActivePopup() : nullptr);
}

void CWinApp::OnHelpIndex() {
    WinHelp(0, HELP_CONTENTS);
}

void CWinApp::HelpForWindow(CWnd* window) {
    if (g_inDefaultHelp || !window) {
        WinHelp(0, HELP_CONTENTS);
        return;
    }
    for (HWND h = window->m_hWnd; h && IsWindow(h); h = GetParent(h)) {
        if (::SendMessage(h, WM_COMMANDHELP, 0, 0)) return;
    }
    if (!window->m_hWnd || !IsWindow(window->m_hWnd)) return;
    DefaultHelpScope scope;
    window->SendMessage(WM_COMMAND, ID_DEFAULT_HELP);
}
