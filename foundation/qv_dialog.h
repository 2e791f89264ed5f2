// The program's dialog base. A CQvDialog carries a key that names its saved position (see
// window_position.h) and its help context, uses the variable-pitch ANSI font on every control,
// and runs modally in a loop of its own (CModalLoop) over the dialog made modeless: the loop
// disables the owner only when the owner is itself a child or owned window (the main frame is
// left to its callers, which disable the main window and the tool windows around a run), sends
// the owner WM_ENTERIDLE while the queue is empty, and ends the dialog with IDCANCEL on a quit,
// which it posts again for the main loop. OK and Cancel save the position.
#pragma once

#include <string>

#include "platform/afx/afx_dialog.h"

class CModalLoop {
public:
    CModalLoop() = default;

    // The dialog (or any window run like one) the loop runs.
    void SetDialog(CDialog* dialog) { m_pDialog = dialog; }
    void SetWindow(CWnd* window) { m_pDialog = window; }
    // Runs until End or until the window goes; destroys the window when it is still there.
    // Answers the result (IDCANCEL after a quit, -1 when the window went without one).
    int Run();
    // Stores result and ends the dialog with it.
    void End(int result);
    // Once the run is over: the owner enabled again when the loop disabled it, the focus taken
    // off a control of the dialog, and the dialog forgotten.
    void Restore();
    BOOL IsRunning() const { return m_bRunning; }

    SHORT m_nResult = -1;
    BOOL m_bOwnerDisabled = FALSE;
    BOOL m_bRunning = FALSE;
    CWnd* m_pDialog = nullptr;

private:
    HWND owner_ = nullptr;
};

class CQvDialog : public CDialog {
public:
    CQvDialog(UINT templateId, CWnd* parent, LPCSTR key, BOOL keepSize = FALSE);
    ~CQvDialog() override;

    // Made modeless and run by CModalLoop; the loop's result, or 3 when the dialog cannot be
    // made.
    int DoModal() override;
    // The framework's initialisation, the dialog font, then the saved position.
    BOOL OnInitDialog() override;
    // The position saved, the controls' values taken into the members, the run ended with IDOK.
    // A value the exchange refused keeps the dialog open (the user has been told).
    void OnOK() override;
    // The position saved, the run ended with IDCANCEL.
    void OnCancel() override;
    // Restores what the modal loop changed, then destroys the window.
    BOOL DestroyWindow() override;
    // Modeless, for dialogs that stay open: from the template and parent given at construction.
    using CDialog::Create;
    virtual BOOL Create();

    void EndModal(int result);
    BOOL RestorePosition();
    BOOL SavePosition();

    const std::string& GetKey() const { return m_strKey; }

protected:
    CModalLoop m_loop;
    std::string m_strKey;
    BOOL m_bKeepSize;
};
