// The progress dialog of long work (see progress_dialog.h), and the message pump both progress
// dialogs share.
#include "foundation/progress_dialog.h"

#include <new>

#include "foundation/dialog_help.h"
#include "platform/afx/afx_app.h"
#include "tfx/tfx_window.h"

namespace {

// A one-step model at 0% or 100%.
CTfxProgress OneStep(bool full) {
    CTfxProgress model;
    model.SetStepWeight(0, 1);
    model.Start();
    if (full) model.SetPosition(1);
    return model;
}

}  // namespace

// A null dialog, a missing meter control and a failed allocation all give null. SetMeter tests for
// that, so the work still runs and can be cancelled without a bar.
std::unique_ptr<CTfxProgressBar> MakeProgressBar(HWND dialog) {
    HWND meter = dialog ? ::GetDlgItem(dialog, IDC_PROGRESS_METER) : nullptr;
    if (!meter) return nullptr;
    try {
        return std::make_unique<CTfxProgressBar>(meter);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// UpdateWindow paints the line now, because the work holds the thread and a waiting paint would
// not be seen until the next pump. A null control is ignored, a null text clears the line.
void SetProgressLine(HWND control, LPCSTR text) {
    if (!control) return;
    ::SetWindowText(control, text ? text : "");
    ::UpdateWindow(control);
}

// The flag comes by reference because a message dispatched here can set it through OnCancel or
// OnDestroy; the loop tests it before taking the next message, so what follows a cancel stays in
// the queue. A quit ends the pumping but does not change the answer, which depends on the flag
// alone.
BOOL PumpProgressMessages(HWND dialog, const BOOL& cancelled) {
    MSG msg;
    while (!cancelled && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the main loop, which ends the program once the work has returned.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // IsWindow is asked for each message, since the one before may have destroyed the dialog.
        // A message the dialog has handled must not be dispatched a second time.
        if (dialog && ::IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return !cancelled;
}

CProgressDialog::CProgressDialog(CWnd* parent, LPCSTR caption, BOOL compact, LPCSTR processName)
    : CQvDialog(IDD_PUBLISH_PROGRESS, parent, kProgressDialogKey, FALSE),
      m_strProcess(processName ? processName : "") {
    // Without a window the handles and the bar stay null, and the setters then do nothing.
    if (!Create()) return;
    m_hStatus = ::GetDlgItem(m_hWnd, IDC_PROGRESS_STATUS);
    m_hFileLine = ::GetDlgItem(m_hWnd, IDC_PROGRESS_FILE);
    m_pBar = MakeProgressBar(m_hWnd);
    if (caption) SetWindowText(caption);
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    if (compact && m_hFileLine && cancel) {
        RECT file, button, self;
        TfxGetWindowRectInParent(m_hFileLine, &file);
        TfxGetWindowRectInParent(cancel, &button);
        ::ShowWindow(m_hFileLine, SW_HIDE);
        ::SetWindowPos(cancel, nullptr, button.left, file.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(&self);
        // With the file line at 40, Cancel at 60 and a window 150 high, Cancel moves to 40 and the
        // height becomes 150 + (40 - 60) + 6 = 136.
        int height = (self.bottom - self.top) + (file.top - button.top) + 6;
        SetWindowPos(nullptr, 0, 0, self.right - self.left, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The window is destroyed here, not left to the base destructor, while this class's message map
// still leads WM_DESTROY to OnDestroy.
CProgressDialog::~CProgressDialog() {
    m_pBar.reset();
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

const MessageMap& CProgressDialog::GetMessageMap() const {
    static const MessageMap map(CQvDialog::GetMessageMap(),
                                {
                                    OnMessage(WM_DESTROY, &CProgressDialog::OnDestroy),
                                });
    return map;
}

BOOL CProgressDialog::OnInitDialog() {
    BOOL result = CQvDialog::OnInitDialog();
    RestorePosition();
    m_nIDHelp = GetDialogHelpId(kProgressDialogKey);
    return result;
}

BOOL CProgressDialog::SetMeter(const CTfxProgress& model) {
    if (m_pBar) m_pBar->Update(model);
    return PumpMessages();
}

// The flag is cleared first because drawing the empty meter also pumps, and a set flag would stop
// that at once. A Cancel waiting in the queue can set it again before this returns.
void CProgressDialog::ResetMeter() {
    m_bCancelled = FALSE;
    ShowEmptyMeter();
}

void CProgressDialog::ShowEmptyMeter() {
    SetMeter(OneStep(false));
}

void CProgressDialog::FillMeter() {
    SetMeter(OneStep(true));
}

void CProgressDialog::SetStatus(LPCSTR text) {
    SetProgressLine(m_hStatus, text);
}

void CProgressDialog::SetFileText(LPCSTR text) {
    SetProgressLine(m_hFileLine, text);
}

BOOL CProgressDialog::PumpMessages() {
    return PumpProgressMessages(m_hWnd, m_bCancelled);
}

// This does not call the base, which would end the dialog. No leaves the flag as it was.
void CProgressDialog::OnCancel() {
    std::string question = "Are you sure you want to interrupt the " + m_strProcess + "?";
    if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) m_bCancelled = TRUE;
}

// The position is read while the window still exists, so it is saved before the default handling.
void CProgressDialog::OnDestroy() {
    SavePosition();
    m_bCancelled = TRUE;
    Default();
}
