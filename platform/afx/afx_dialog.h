// The framework's dialog: a window object over a dialog made from a template of the program's
// resources, modeless (Create) or modal (DoModal, a modal loop of the framework's own that the
// User is told of as DialogBox tells it). OnInitDialog exchanges the members into the controls,
// OnOK exchanges them back and ends the dialog only when that worked. A command id from 0x8000 up
// to (not including) 0xF000 that the dialog's map does not handle goes on to its owner's route
// and last to the application, so menu commands of a tool window reach the main view and the
// Help button reaches the application's help. Keyboard navigation comes from
// PreTranslateMessage (IsDialogMessage for the keys a dialog acts on), both under the main loop
// and in the modal loops.
#pragma once

#include "platform/afx/afx_wnd.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);

    // Modeless: the dialog's window, child of parent (the main window when null).
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    // Modeless from a template in memory.
    BOOL CreateIndirect(const DialogTemplate* tmpl, CWnd* parent = nullptr);
    // EndDialog's result, or -1 when the dialog cannot be made. With no parent the owner is the
    // main window's last active pop-up; the owner is disabled for the run.
    virtual int DoModal();

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    void MapDialogRect(RECT* r) const { ::MapDialogRect(m_hWnd, r); }
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const MessageMap& GetMessageMap() const override;

    // The dialog's help context: WM_COMMANDHELP gives help on 0x20000 + m_nIDHelp (none for 0).
    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

    // The template this dialog is made from: by name or by id.
    LPCSTR TemplateName() const;

protected:
    LRESULT OnInitDialogMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
};

// Makes the dialog window of wnd (its object from the first message), from the named template or,
// when name is null, from tmpl, with parent as its parent or owner. Null when it cannot be made.
HWND AfxCreateDialogWindow(CWnd* wnd, LPCSTR name, const DialogTemplate* tmpl, HWND parent);
// Whether msg is a key that IsDialogMessage acts on in a dialog (Tab, the arrows, Enter, Escape,
// characters and mnemonics): those go to the dialog's navigation, the others on to the loop's
// accelerators and the control.
bool AfxIsDialogNavigationMessage(const MSG* msg);
// Offers msg to the window objects from its target up to (and including) stop, each one's
// PreTranslateMessage; TRUE when one of them took it.
BOOL AfxWalkPreTranslate(HWND stop, MSG* msg);
// The modal run of the framework's own over a dialog window it made modeless and has shown: the
// User is told (BeginModalDialogRun), the loop runs with the framework's pre-translation, and
// the window is destroyed after. disabledOwner is the owner the caller disabled (or null). Answers
// EndDialog's result (IDCANCEL when a WM_QUIT ended the loop).
int AfxRunModalDialog(HWND dialog, HWND disabledOwner);
// The rest of a dialog's command route after its own map: a command from 0x8000 up to (not
// including) 0xF000 goes to the owner's route, then to the application.
BOOL AfxRouteToOwner(CWnd* wnd, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);
// The WM_CTLCOLOR answer of SetDialogBkColor for a dialog, its statics and its buttons; FALSE
// when it does not apply (no colour set, or another kind of control).
BOOL AfxDialogBkColor(WPARAM hdc, LPARAM lParam, LRESULT* result);
// The owner a modal window of the framework gets: the given parent's top-level window, or the
// main window's last active pop-up when there is none.
HWND AfxModalOwner(CWnd* parent);
