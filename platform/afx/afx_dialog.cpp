// CDialog (see afx_dialog.h): creation from templates with the object in place from the first
// message, the modal loop, data exchange, the dialog's command route, its help and its colours.
#include "platform/afx/afx_dialog.h"

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_ddx.h"
#include "platform/afx/afx_exception.h"
#include "platform/afx/afx_frame.h"
#include "platform/afx/afx_sheet.h"
#include "platform/res/templates.h"

// Key releases, WM_SYSKEYDOWN and other keys such as F1 answer false and stay available to
// accelerators. WM_SYSCHAR is included because Alt with a letter, a mnemonic, arrives as one.
bool AfxIsDialogNavigationMessage(const MSG* msg) {
    switch (msg->message) {
        case WM_KEYDOWN:
            switch (msg->wParam) {
                case VK_TAB:
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                case VK_RETURN:
                case VK_ESCAPE:
                    return true;
            }
            return false;
        case WM_CHAR:
        case WM_SYSCHAR:
            return true;
    }
    return false;
}

BOOL AfxWalkPreTranslate(HWND stop, MSG* msg) {
    for (HWND h = msg->hwnd; h && IsWindow(h);) {
        if (CWnd* w = CWnd::FromHandlePermanent(h)) {
            if (w->PreTranslateMessage(msg)) return TRUE;
        }
        // PreTranslateMessage may have destroyed h, hence the second IsWindow. The WS_CHILD test
        // ends the walk at the first top-level window, since GetParent of a pop-up would lead on
        // to its owner.
        if (h == stop || !IsWindow(h) || !(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
        h = GetParent(h);
    }
    return FALSE;
}

// WM_INITDIALOG is sent before the create call returns, so the hook has to be set first for wnd to
// receive it; the dialog procedure can then be null. The hook is removed whether or not a window
// was made.
HWND AfxCreateDialogWindow(CWnd* wnd, LPCSTR name, const DialogTemplate* tmpl, HWND parent) {
    AfxHookWindowCreate(wnd);
    HWND h = name ? CreateDialogParam(AfxGetInstanceHandle(), name, parent, nullptr, 0)
                  : CreateDialogIndirectParam(AfxGetInstanceHandle(), tmpl, parent, nullptr, 0);
    AfxUnhookWindowCreate();
    return h;
}

HWND AfxModalOwner(CWnd* parent) {
    HWND owner = parent ? parent->m_hWnd : nullptr;
    // A parent object without a window counts as no parent.
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        owner = main && main->m_hWnd ? GetLastActivePopup(main->m_hWnd) : nullptr;
    }
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    return owner;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

// Stores the pointer and not the characters, so the name must stay valid as long as the dialog may
// be made from it.
CDialog::CDialog(LPCSTR templateName, CWnd* parent)
    : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

// Built once, on the first call. OnOK and OnCancel are virtual, so these entries reach a derived
// class's override without an entry in its own map.
const MessageMap& CDialog::GetMessageMap() const {
    static const MessageMap map(CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_INITDIALOG, &CDialog::OnInitDialogMessage),
                                    OnMessage(WM_COMMANDHELP, &CDialog::OnCommandHelp),
                                    OnMessage(WM_CTLCOLOR, &CDialog::OnCtlColor),
                                    OnCommand(IDOK, &CDialog::OnOK),
                                    OnCommand(IDCANCEL, &CDialog::OnCancel),
                                });
    return map;
}

LPCSTR CDialog::TemplateName() const {
    return m_lpszTemplateName ? m_lpszTemplateName
                              : MAKEINTRESOURCE(static_cast<WORD>(m_nIDTemplate));
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    // A name left from earlier would win over the new id in TemplateName.
    m_lpszTemplateName = nullptr;
    return Create(TemplateName(), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
    if (m_hWnd) return FALSE;
    m_lpszTemplateName = IS_INTRESOURCE(templateName) ? nullptr : templateName;
    if (IS_INTRESOURCE(templateName))
        m_nIDTemplate = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(templateName));
    // A null parent keeps the one given before; the main window is only a fallback and is not
    // stored.
    if (parent) m_pParentWnd = parent;
    CWnd* p = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    return AfxCreateDialogWindow(this, templateName, nullptr, p ? p->m_hWnd : nullptr) != nullptr;
}

BOOL CDialog::CreateIndirect(const DialogTemplate* tmpl, CWnd* parent) {
    if (m_hWnd || !tmpl) return FALSE;
    if (parent) m_pParentWnd = parent;
    CWnd* p = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    return AfxCreateDialogWindow(this, nullptr, tmpl, p ? p->m_hWnd : nullptr) != nullptr;
}

int CDialog::DoModal() {
    // The template is looked up before the owner is touched, so a missing one leaves nothing to
    // undo.
    if (m_hWnd || !LoadDialogTemplate(AfxGetInstanceHandle(), TemplateName())) return -1;
    HWND owner = AfxModalOwner(m_pParentWnd);
    // Only an owner that was enabled is disabled here and enabled again later; one that an outer
    // modal run had disabled stays that way when this dialog ends.
    HWND disabled = owner && ::IsWindowEnabled(owner) ? owner : nullptr;
    if (disabled) ::EnableWindow(disabled, FALSE);
    HWND h = AfxCreateDialogWindow(this, TemplateName(), nullptr, owner);
    if (!h) {
        if (disabled) ::EnableWindow(disabled, TRUE);
        return -1;
    }
    return AfxRunModalDialog(h, disabled);
}

int AfxRunModalDialog(HWND h, HWND disabledOwner) {
    int ended = 0;
    // OnInitDialog may have called EndDialog already; such a dialog is never shown.
    if (!IsDialogEnded(h, &ended)) {
        ::ShowWindow(h, SW_SHOWNORMAL);
        ::SetActiveWindow(h);
    }
    BeginModalDialogRun(h, disabledOwner);
    BOOL loopOk = ::RunModalLoop(
        h, h, MSGF_DIALOGBOX, [h] { return !IsWindow(h) || IsDialogEnded(h, nullptr); },
        [h](MSG& m) { return AfxWalkPreTranslate(h, &m) != FALSE; });
    int result = -1;
    // Without an EndDialog, a window destroyed during the loop gives -1, and a loop cut short by
    // WM_QUIT gives IDCANCEL.
    if (!IsDialogEnded(h, &result)) result = loopOk ? -1 : IDCANCEL;
    // The owner is enabled before the dialog goes away: Windows passes the activation to an
    // enabled window, and with the owner still disabled that could be another program's.
    if (disabledOwner && IsWindow(disabledOwner)) ::EnableWindow(disabledOwner, TRUE);
    if (IsWindow(h)) {
        ::ShowWindow(h, SW_HIDE);
        ::DestroyWindow(h);
    }
    if (disabledOwner && IsWindow(disabledOwner)) ::SetActiveWindow(disabledOwner);
    return result;
}

LRESULT CDialog::OnInitDialogMessage(WPARAM, LPARAM) {
    return OnInitDialog();
}

// An override has to call this one, or UpdateData itself, for the controls to be loaded. TRUE lets
// the dialog manager set the first focus; an override that has set it answers FALSE.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

// Ends without UpdateData, so the members keep the values they had.
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    ::EndDialog(m_hWnd, result);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        // A failed check does not undo the pass: members exchanged before it keep their new
        // values.
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;  // the user has been told, and the focus is on the control
    }
    return TRUE;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    // The 1 in lParam says that wParam is a window and not a direction. Unlike a plain SetFocus,
    // the message also keeps the default button's border right.
    if (control) SendMessage(WM_NEXTDLGCTL, WordFromHwnd(control->m_hWnd), 1);
}

// For example 0x8001 travels on, while IDOK (1) stops at the dialog and SC_CLOSE (0xF060) is left
// out as a system command.
BOOL AfxRouteToOwner(CWnd* wnd, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // Commands of menus and of the framework (not control notifications and not system
    // commands) go on to the owner's route and last to the application.
    if ((code != CN_COMMAND && code != CN_UPDATE_COMMAND_UI) || id < 0x8000 || id >= 0xF000)
        return FALSE;
    CWnd* owner = wnd->GetOwner();
    if (CWnd* o = owner ? CWnd::FromHandlePermanent(owner->m_hWnd) : nullptr) {
        if (o->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
        // The routes of frames, dialogs and sheets end at the application already.
        if (dynamic_cast<CFrameWnd*>(o) || dynamic_cast<CDialog*>(o) ||
            dynamic_cast<CPropertySheet*>(o))
            return FALSE;
    }
    // Reached when the owner has no permanent object, or when it is a plain window whose route
    // does not include the application.
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    return AfxRouteToOwner(this, id, code, extra, handlerInfo);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (!m_hWnd || !AfxIsDialogNavigationMessage(msg)) return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
    // TRUE means that IsDialogMessage has dealt with the message, so the loop must not dispatch it
    // a second time.
    return ::IsDialogMessage(m_hWnd, msg);
}

LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM) {
    // With an m_nIDHelp of 0x65 the help context is 0x20065.
    if (!m_nIDHelp) return FALSE;
    if (CWinApp* app = AfxGetApp()) app->WinHelp(HID_BASE_RESOURCE + m_nIDHelp, HELP_CONTEXT);
    return TRUE;
}

BOOL AfxDialogBkColor(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    CWinApp* app = AfxGetApp();
    // The high word of lParam holds the kind of control and the low word its window.
    UINT kind = HIWORD(static_cast<DWORD>(lParam));
    if (!app || !app->m_hDlgBkBrush ||
        (kind != CTLCOLOR_DLG && kind != CTLCOLOR_STATIC && kind != CTLCOLOR_BTN))
        return FALSE;
    HDC hdc = HandleFromWord<HDC>(wParam);
    LOGBRUSH lb{};
    GetObject(app->m_hDlgBkBrush, sizeof lb, &lb);
    // Text is painted over the device context's background colour, so it is taken from the brush;
    // otherwise each text would stand in a box of another colour.
    SetBkColor(hdc, lb.lbColor);
    SetTextColor(hdc, app->m_crDlgTextClr);
    *result = WordFromHandle(app->m_hDlgBkBrush);
    return TRUE;
}

// Kinds that AfxDialogBkColor refuses, such as edits and list boxes, get the answer of Default.
LRESULT CDialog::OnCtlColor(WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    return AfxDialogBkColor(wParam, lParam, &result) ? result : Default();
}
