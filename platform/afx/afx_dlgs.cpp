// The common dialog classes (see afx_dlgs.h). A file dialog with a custom template becomes the
// object's window from its first message (the framework's creation hook); the common dialog's
// hook gives the object the notifications that reach only the hook.
#include "platform/afx/afx_dlgs.h"

#include <cstring>

#include "platform/afx/afx_app.h"
#include "platform/commdlg/dlgs.h"

// Wraps the common file, colour and font dialogs: each constructor fills the structure its dialog
// call takes, DoModal adds the owner and help flag and turns the result into IDOK or IDCANCEL, and
// the getters read the answer back. Those structures point into the object's own members, so it
// must stay in place while a dialog runs. A file dialog with a template can also send
// notifications through HookProc to the object's virtual methods.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog) {
    m_pParentWnd = parent;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.lpstrDefExt = defaultExt;
    m_ofn.Flags = flags;
    // At most MAX_PATH characters go into a zeroed buffer one longer, so a name cut short still
    // ends in a NUL.
    if (fileName) std::strncpy(m_szFileName, fileName, MAX_PATH);
    if (filter) {
        // "a|b|c|d||": the pairs, each part ending in a NUL, the list in two.
        m_strFilter = filter;
        for (char& c : m_strFilter)
            if (c == '|') c = '\0';
        // With the NUL that c_str() supplies, this closes the list even without trailing bars:
        // "a|b" becomes a, NUL, b, NUL, NUL.
        m_strFilter.push_back('\0');
        m_ofn.lpstrFilter = m_strFilter.c_str();
    }
}

int CFileDialog::DoModal() {
    m_ofn.hwndOwner = AfxModalOwner(m_pParentWnd);
    if (m_nIDHelp) m_ofn.Flags |= OFN_SHOWHELP;
    bool templated = (m_ofn.Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) != 0;
    if (templated) {
        if (!m_ofn.hInstance && (m_ofn.Flags & OFN_ENABLETEMPLATE))
            m_ofn.hInstance = AfxGetInstanceHandle();
        // A hook the caller installed is kept; HookProc is then not set, and its notifications do
        // not arrive by themselves.
        if (!(m_ofn.Flags & OFN_ENABLEHOOK)) {
            m_ofn.Flags |= OFN_ENABLEHOOK;
            m_ofn.lpfnHook = HookProc;
        }
        AfxHookWindowCreate(this);
    }
    BOOL chosen = m_bOpenFileDialog ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
    if (templated) AfxUnhookWindowCreate();
    return chosen ? IDOK : IDCANCEL;
}

UINT CALLBACK CFileDialog::HookProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = dynamic_cast<CFileDialog*>(CWnd::FromHandlePermanent(dialog));
    if (!self) return 0;
    static const UINT fileOk = RegisterWindowMessage(FILEOKSTRING);
    static const UINT selChanged = RegisterWindowMessage(LBSELCHSTRING);
    // Registration returns 0 on failure, and 0 is also WM_NULL, so the second test keeps that
    // message from passing as an OK.
    if (msg == fileOk && fileOk) return self->OnFileNameOK();
    if (msg == selChanged && selChanged) {
        self->OnLBSelChangedNotify(wParam, LOWORD(static_cast<DWORD>(lParam)),
                                   HIWORD(static_cast<DWORD>(lParam)));
        return 0;
    }
    if (msg == WM_COMMAND && wParam == psh15 && self->m_nIDHelp) {
        self->OnCommandHelp(0, 0);
        return TRUE;
    }
    return 0;
}

BOOL CFileDialog::OnInitDialog() {
    // The common dialog initialises first, so that its own setup cannot overwrite what UpdateData
    // puts into the controls.
    BOOL result = static_cast<BOOL>(Default());
    UpdateData(FALSE);
    return result;
}

void CFileDialog::OnOK() {
    Default();
}

void CFileDialog::OnCancel() {
    Default();
}

void CFileDialog::OnLBSelChangedNotify(UINT, UINT, UINT) {}

BOOL CFileDialog::OnFileNameOK() {
    return FALSE;
}

std::string CFileDialog::GetFileName() const {
    std::string path = m_szFileName;
    std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string CFileDialog::GetFileExt() const {
    std::string name = GetFileName();
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialog::GetFileTitle() const {
    std::string name = GetFileName();
    // Without a dot rfind gives npos and the whole name stays; "a.tar.gz" gives "a.tar" and ".ini"
    // an empty title.
    return name.substr(0, name.rfind('.'));
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) {
    m_pParentWnd = parent;
    m_cc.lStructSize = sizeof m_cc;
    m_cc.rgbResult = initial;
    m_cc.lpCustColors = custom_;
    // An initial colour of 0, which is black, leaves CC_RGBINIT off.
    m_cc.Flags = flags | (initial ? CC_RGBINIT : 0);
}

int CColorDialog::DoModal() {
    m_cc.hwndOwner = AfxModalOwner(m_pParentWnd);
    if (m_nIDHelp) m_cc.Flags |= CC_SHOWHELP;
    return ChooseColor(&m_cc) ? IDOK : IDCANCEL;
}

CFontDialog::CFontDialog(const LOGFONT* initial, DWORD flags, HDC printer, CWnd* parent) {
    m_pParentWnd = parent;
    if (initial) m_lf = *initial;
    m_cf.lStructSize = sizeof m_cf;
    // The dialog takes its starting font from m_lf and writes the choice back there, where the
    // getters find it.
    m_cf.lpLogFont = &m_lf;
    m_cf.hDC = printer;
    m_cf.Flags = flags | (initial ? CF_INITTOLOGFONTSTRUCT : 0);
}

int CFontDialog::DoModal() {
    m_cf.hwndOwner = AfxModalOwner(m_pParentWnd);
    if (m_nIDHelp) m_cf.Flags |= CF_SHOWHELP;
    return ChooseFont(&m_cf) ? IDOK : IDCANCEL;
}
