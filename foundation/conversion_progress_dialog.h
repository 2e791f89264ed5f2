// The progress dialog of the Project Files conversion and the Markup Manager: dialog 172,
// modeless and visible from its creation, a status line, a meter over control 266 and Cancel.
// It disables the window that owns it for as long as it exists and enables that window again
// when it goes. Cancel asks for confirmation and sets a flag the work polls; the position is
// kept under the key PublishProgress, which also names the help context.
#pragma once

#include <memory>

#include "foundation/progress_dialog.h"

class CConversionProgressDialog : public CQvDialog {
public:
    // Made modeless over owner, which is disabled (when given).
    explicit CConversionProgressDialog(CWnd* owner);
    ~CConversionProgressDialog() override;

    // The meter shows the model's percent, then the queue is drained. TRUE while not cancelled.
    BOOL SetPos(const CTfxProgress& model);
    // The status line, repainted at once.
    void SetText(LPCSTR text);
    BOOL IsCancelled() const { return m_bCancelled; }
    BOOL PumpMessages();

    BOOL OnInitDialog() override;
    // "Are you sure you want to interrupt the process?"; Yes sets the flag.
    void OnCancel() override;
    const MessageMap& GetMessageMap() const override;

    CTfxProgressBar* GetBar() const { return m_pBar.get(); }

protected:
    // WM_DESTROY: the position saved.
    void OnDestroy();

    HWND m_hStatus = nullptr;
    BOOL m_bCancelled = FALSE;
    std::unique_ptr<CTfxProgressBar> m_pBar;

private:
    HWND disabled_ = nullptr;  // the owner the constructor disabled
};
