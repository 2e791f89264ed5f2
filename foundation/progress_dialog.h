// The progress dialog of long work (the build, publishing, the browser preview, the designers'
// rule tests): dialog 154, modeless, a status line, a meter over control 266 (CTfxProgressBar),
// a file line and Cancel. The work runs on the program's one thread and moves the meter from its
// progress model; every move drains the message queue, so the program repaints and the user can
// press Cancel, which asks for confirmation and only sets a flag that the work polls. A dialog
// whose window goes otherwise (its owner closing) counts as cancelled. The position is kept
// under the key PublishProgress, which also names the help context.
#pragma once

#include <memory>
#include <string>

#include "foundation/progress_ids.h"
#include "foundation/qv_dialog.h"
#include "tfx/tfx_progress.h"

// Takes and dispatches the waiting messages, each offered to the dialog's keyboard handling
// first, while cancelled stays clear; stops at a quit, which it leaves for the main loop. TRUE
// while not cancelled.
BOOL PumpProgressMessages(HWND dialog, const BOOL& cancelled);
// The key of both progress dialogs' position and help context.
inline constexpr const char* kProgressDialogKey = "PublishProgress";
// The bar over the dialog's meter control; null without the control or the memory.
std::unique_ptr<CTfxProgressBar> MakeProgressBar(HWND dialog);
// A line of the dialog set and repainted at once.
void SetProgressLine(HWND control, LPCSTR text);

class CProgressDialog : public CQvDialog {
public:
    // Made modeless and not shown (the creator shows it). A caption replaces the template's;
    // compact hides the file line and moves Cancel up in its place, the dialog shorter by as
    // much. processName ends the cancel question.
    CProgressDialog(CWnd* parent, LPCSTR caption, BOOL compact, LPCSTR processName);
    ~CProgressDialog() override;

    // The meter shows the model's percent, then the queue is drained. TRUE while not cancelled.
    BOOL SetMeter(const CTfxProgress& model);
    // The meter at 0% and the cancelled flag cleared, for the next run.
    void ResetMeter();
    void ShowEmptyMeter();
    void FillMeter();
    // The status line or the file line, repainted at once.
    void SetStatus(LPCSTR text);
    void SetFileText(LPCSTR text);
    BOOL PumpMessages();
    // For work that polls the flag directly.
    BOOL* GetCancelFlag() { return &m_bCancelled; }
    BOOL IsCancelled() const { return m_bCancelled; }

    BOOL OnInitDialog() override;
    // Cancel and Escape: "Are you sure you want to interrupt the <process>?"; Yes sets the
    // flag. The dialog stays open.
    void OnCancel() override;
    const MessageMap& GetMessageMap() const override;

    CTfxProgressBar* GetBar() const { return m_pBar.get(); }

protected:
    // WM_DESTROY: the position saved, the work told to stop.
    void OnDestroy();

    HWND m_hStatus = nullptr;
    HWND m_hFileLine = nullptr;
    BOOL m_bCancelled = FALSE;
    std::unique_ptr<CTfxProgressBar> m_pBar;
    std::string m_strProcess;
};
