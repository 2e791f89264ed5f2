// The copy progress dialog (see tstk_progress_dlg.h).
#include "setupkit/tstk_progress_dlg.h"

#include <new>

#include "setupkit/tstk_ids.h"
#include "setupkit/tstk_message.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_window.h"

// Shows how far a long copy has come and lets the user break it off without a second thread. The
// working code calls in between pieces of work; each call moves the gauge and handles the queued
// messages, and a press of Cancel is dispatched from there into the confirming question. The
// answer is kept in a flag which that same call then returns, so the work must keep calling and
// stop on FALSE.
CTstkProgressDlg::CTstkProgressDlg() : CDialog(IDD_TSTK_PROGRESS) {}

CTstkProgressDlg::~CTstkProgressDlg() {
    // The gauge was made on a child control's window handle, so it goes first, while that window
    // still exists.
    m_gauge.reset();
    if (m_hWnd) DestroyWindow();
}

const MessageMap& CTstkProgressDlg::GetMessageMap() const {
    static const MessageMap map(CDialog::GetMessageMap(),
                                {OnMessage(WM_CREATE, &CTstkProgressDlg::OnCreate)});
    return map;
}

LRESULT CTstkProgressDlg::OnCreate(WPARAM, LPARAM) {
    if (Default() == -1) return -1;
    TfxCentreWindow(this);
    return 0;
}

BOOL CTstkProgressDlg::Create(CWnd* parent) {
    if (!CDialog::Create(IDD_TSTK_PROGRESS, parent)) return FALSE;
    CWnd* control = GetDlgItem(IDC_TSTK_GAUGE);
    m_gauge.reset(control ? new (std::nothrow) CTfxProgressBar(control->m_hWnd) : nullptr);
    if (!m_gauge) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    m_cancelled = FALSE;
    return TRUE;
}

void CTstkProgressDlg::SetTitle(LPCSTR title) {
    SetWindowText(title);
    Invalidate();
    UpdateWindow();
}

void CTstkProgressDlg::SetFiles(LPCSTR source, LPCSTR destination) {
    if (source) {
        CWnd* line = GetDlgItem(IDC_TSTK_SOURCE);
        std::string shown;
        if (line) line->GetWindowText(shown);
        if (line && shown != source) {
            line->SetWindowText(source);
            line->UpdateWindow();
        }
    }
    if (destination) {
        if (CWnd* line = GetDlgItem(IDC_TSTK_DESTINATION)) {
            line->SetWindowText(destination);
            line->UpdateWindow();
        }
    }
}

BOOL CTstkProgressDlg::Update(const CTfxProgress& progress) {
    if (m_gauge) m_gauge->Update(progress);
    MSG msg;
    // The flag is tested before each peek: a Cancel confirmed during dispatch ends the loop at
    // once and leaves later messages queued.
    while (!m_cancelled && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessage(m_hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return m_cancelled ? FALSE : TRUE;
}

void CTstkProgressDlg::OnCancel() {
    TstkMessageContext context;
    // Without a context the question cannot be asked, so the press is ignored and the work goes
    // on.
    if (!TstkMakeMessageContext(m_hWnd, &context)) return;
    const int answer = TstkMessageBox("TSTKT_MSGCONFIRMINTERRUPT", nullptr, nullptr, &context);
    TstkFreeMessageContext(&context);
    if (answer != TSTK_ANSWER_EXIT) return;
    m_cancelled = TRUE;
    TfxError("TSTKT_ERRLYTINTERRUPT");
}
