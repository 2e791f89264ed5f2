// The dialog base and its modal loop (see qv_dialog.h).
#include "foundation/qv_dialog.h"

#include "foundation/window_position.h"
#include "platform/user/dialog.h"

namespace {

// An owner with this style bit wants no WM_ENTERIDLE (DS_NOIDLEMSG).
constexpr DWORD kNoIdleMessage = 0x0100;

}  // namespace

// Each round peeks first: an empty queue means idle work, then GetMessage waits for a message and
// the inner loop handles those already queued. The ended test runs after each message, because any
// of them can end the dialog or destroy its window.
int CModalLoop::Run() {
    CWnd* wnd = m_pDialog;
    if (!wnd || !wnd->m_hWnd) return -1;
    HWND h = wnd->m_hWnd;
    auto* dialog = dynamic_cast<CDialog*>(wnd);
    owner_ = dialog && dialog->m_pParentWnd ? dialog->m_pParentWnd->GetSafeHwnd() : ::GetParent(h);
    m_bOwnerDisabled = FALSE;
    // An owner that is already disabled is left alone, so Restore does not enable a window that
    // something else disabled.
    if (owner_ && ::IsWindow(owner_) && ::GetParent(owner_) && ::IsWindowEnabled(owner_)) {
        ::EnableWindow(owner_, FALSE);
        m_bOwnerDisabled = TRUE;
    }
    ::SetActiveWindow(h);
    const bool wasVisible = ::IsWindowVisible(h);
    m_nResult = -1;
    m_bRunning = TRUE;

    // A result of -1 stands for "still running". A destroyed window also ends the run and leaves
    // the result at -1.
    auto ended = [this, h] {
        if (m_nResult != -1 || !::IsWindow(h)) return true;
        int result = -1;
        if (IsDialogEnded(h, &result)) {  // ended past End, as the layer's user may end it
            m_nResult = static_cast<SHORT>(result);
            return true;
        }
        return false;
    };
    bool started = false;
    while (!ended()) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (owner_ && ::IsWindow(owner_) &&
                !(static_cast<DWORD>(GetWindowLong(owner_, GWL_STYLE)) & kNoIdleMessage))
                ::SendMessage(owner_, WM_ENTERIDLE, MSGF_DIALOGBOX, MAKELPARAM(WordFromHwnd(h), 0));
            // A hidden dialog is shown at the first empty queue, after the messages of its
            // creation have been handled. The loop then starts again, since showing it may have
            // ended it or queued new messages.
            if (!started) {
                started = true;
                if (!wasVisible && ::IsWindow(h)) ::ShowWindow(h, SW_SHOWNORMAL);
                BeginModalDialogRun(h, nullptr);
                continue;
            }
        }
        // At least one message (GetMessage waits for it), then every one already waiting.
        do {
            if (!GetMessage(&msg, nullptr, 0, 0)) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                End(IDCANCEL);
                break;
            }
            // A message taken by the filter or the pre-translation goes no further.
            if (!CallMsgFilter(&msg, MSGF_DIALOGBOX) && !AfxWalkPreTranslate(h, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        } while (!ended() && PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
    const int result = m_nResult;
    // While the object still owns the handle its own DestroyWindow is used, which for a CQvDialog
    // calls Restore first; the Restore below then finds nothing to do.
    if (::IsWindow(h) && CWnd::FromHandlePermanent(h) == wnd)
        wnd->DestroyWindow();
    else if (::IsWindow(h))
        ::DestroyWindow(h);
    Restore();
    return result;
}

// This only records the end; Run sees it at its next test and destroys the window itself.
void CModalLoop::End(int result) {
    m_nResult = static_cast<SHORT>(result);
    if (m_pDialog && m_pDialog->m_hWnd) ::EndDialog(m_pDialog->m_hWnd, result);
}

// The running flag makes a second call harmless, which matters because both Run and DestroyWindow
// come here. A dialog set but not yet run is not forgotten.
void CModalLoop::Restore() {
    if (!m_bRunning) return;
    if (m_bOwnerDisabled && owner_ && ::IsWindow(owner_)) ::EnableWindow(owner_, TRUE);
    m_bOwnerDisabled = FALSE;
    HWND h = m_pDialog ? m_pDialog->m_hWnd : nullptr;
    if (h && ::GetActiveWindow() == h) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(h, focus)) ::SetFocus(h);
    }
    m_bRunning = FALSE;
    m_pDialog = nullptr;
    owner_ = nullptr;
}

CQvDialog::CQvDialog(UINT templateId, CWnd* parent, LPCSTR key, BOOL keepSize)
    : CDialog(templateId, parent), m_strKey(key ? key : ""), m_bKeepSize(keepSize) {}

CQvDialog::~CQvDialog() {
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// The loop is replaced so that nothing of an earlier run remains. A dialog that already has a
// window also answers 3.
int CQvDialog::DoModal() {
    if (m_hWnd) return 3;
    m_loop = CModalLoop();
    m_loop.SetDialog(this);
    if (!CDialog::Create(TemplateName(), m_pParentWnd)) return 3;
    return m_loop.Run();
}

BOOL CQvDialog::Create() {
    m_loop = CModalLoop();
    return CDialog::Create(TemplateName(), m_pParentWnd);
}

BOOL CQvDialog::OnInitDialog() {
    BOOL result = CDialog::OnInitDialog();
    SetDialogFont(this);
    RestorePosition();
    return result;
}

// The position is saved before the exchange, so it is kept even when a value is refused and the
// dialog stays open.
void CQvDialog::OnOK() {
    SavePosition();
    if (!UpdateData(TRUE)) return;
    EndModal(IDOK);
}

void CQvDialog::OnCancel() {
    SavePosition();
    EndModal(IDCANCEL);
}

// The owner must be enabled before the window goes, otherwise Windows could not activate it and
// would pick another window.
BOOL CQvDialog::DestroyWindow() {
    m_loop.Restore();
    return CDialog::DestroyWindow();
}

// A modeless dialog has given the loop no window yet, so it is set here for End to reach.
void CQvDialog::EndModal(int result) {
    if (!m_loop.m_pDialog) m_loop.SetDialog(this);
    m_loop.End(result);
}

BOOL CQvDialog::RestorePosition() {
    return RestoreWindowPosition(this, m_strKey.c_str(), m_bKeepSize);
}

BOOL CQvDialog::SavePosition() {
    return SaveWindowPosition(this, m_strKey.c_str(), m_bKeepSize);
}
