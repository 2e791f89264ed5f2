// The copy progress dialog "Setup Disk N": the file being copied or unpacked, where it goes, and a
// gauge over the progress model, shown while the install side works. The work calls Update between
// pieces: the gauge moves and the program's waiting messages are handled there, so Cancel can be
// pressed; Cancel asks to confirm and, once confirmed, Update answers FALSE and the work stops
// (TSTKT_ERRLYTINTERRUPT raised).
#pragma once

#include <memory>

#include "platform/afx/afx_dialog.h"
#include "tfx/tfx_progress.h"

class CTstkProgressDlg : public CDialog {
public:
    CTstkProgressDlg();
    // Deletes the gauge and destroys the window.
    ~CTstkProgressDlg() override;

    // The modeless window of template 4103 with its gauge; FALSE when it cannot be made
    // (ERR_TFXOUTOFMEMORY raised when memory ran out for the gauge).
    BOOL Create(CWnd* parent);
    void SetTitle(LPCSTR title);
    // A source replaces the shown one only when it differs; a destination always; null leaves a
    // line as it is. Both repaint at once.
    void SetFiles(LPCSTR source, LPCSTR destination);
    // Moves the gauge and handles the waiting messages; FALSE once the user cancelled.
    BOOL Update(const CTfxProgress& progress);
    BOOL IsCancelled() const { return m_cancelled; }

    void OnCancel() override;
    const MessageMap& GetMessageMap() const override;

private:
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);

    std::unique_ptr<CTfxProgressBar> m_gauge;
    BOOL m_cancelled = FALSE;
};
