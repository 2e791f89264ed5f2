// The Select Directory dialog (see tstk_directory_dlg.h).
#include "setupkit/tstk_directory_dlg.h"

#include <new>
#include <vector>

#include "platform/afx/afx_ddx.h"
#include "platform/afx/afx_ids.h"
#include "platform/commdlg/dlgs.h"
#include "platform/core/codepage.h"
#include "platform/res/resource.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_ids.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_window.h"

namespace {

// Runs the common file-open dialog as a directory picker. The constructor finds how much of the
// start path exists and opens the list there; OnInitDialog then puts the full request in the edit
// and narrows the window. A choice in the directory list is turned back into a full path from the
// item's position, and with mustExist a drive change reaches the same code through a posted
// message. m_directory carries the text between the edit and OnOK, which checks it and copies it
// into the caller's buffer. TstkSelectDirectory turns the dialog's result into the interface's
// codes.
constexpr UINT kDriveChanged = 2025;
constexpr int kMaxDirectory = 128;

}  // namespace

CTstkDirectoryDlg::CTstkDirectoryDlg(LPSTR buffer, LPCSTR title, BOOL mustExist, CWnd* parent)
    : CFileDialog(TRUE, nullptr, nullptr, OFN_ENABLETEMPLATE | (mustExist ? OFN_PATHMUSTEXIST : 0),
                  nullptr, parent),
      m_title(title ? title : ""),
      m_mustExist(mustExist),
      m_buffer(buffer) {
    const std::string start = buffer ? buffer : "";
    m_directory = AnsiLowerString(start);
    // The deepest directory of the start path that exists: its drive, then one name after the
    // other.
    CTfxFileName whole(start);
    const std::string drive = whole.GetDrive();
    std::string rest = start.substr(std::min(drive.size(), start.size()));
    std::string existing = drive + "\\";
    bool missing = false;
    std::size_t at = 0;
    while (at < rest.size()) {
        const std::size_t end = rest.find('\\', at);
        const std::string name = rest.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? rest.size() : end + 1;
        if (name.empty()) continue;
        const std::string next = existing.back() == '\\' ? existing + name : existing + "\\" + name;
        CTfxDirectory dir;
        if (!dir.SetPath(next.c_str(), 0)) {
            missing = true;
            break;
        }
        existing = next;
    }
    if (missing) {
        m_path.SetPath(existing);
        m_directory = AnsiLowerString(existing);
        m_requested = start;
        m_partMissing = TRUE;
    } else {
        m_path.SetPath(start);
    }
    // m_ofn stores only pointers and they are read later, in DoModal, so the path and the title
    // must live in members rather than in locals.
    m_initialDir = m_path.GetFullPath();
    m_ofn.lpstrInitialDir = m_initialDir.c_str();
    m_ofn.lpstrTitle = m_title.c_str();
    m_ofn.hInstance = GetProgramInstance();
    m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_TSTK_DIRECTORY);
    m_ofn.Flags |= OFN_NOCHANGEDIR | (mustExist ? OFN_PATHMUSTEXIST : 0);
}

const MessageMap& CTstkDirectoryDlg::GetMessageMap() const {
    static const MessageMap map(
        CFileDialog::GetMessageMap(),
        {
            OnMessage(WM_COMMANDHELP, &CTstkDirectoryDlg::OnCommandHelpMessage),
            OnNotify(cmb2, CBN_SELCHANGE, &CTstkDirectoryDlg::OnDriveChange),
            OnMessage(kDriveChanged, &CTstkDirectoryDlg::OnDriveChanged),
        });
    return map;
}

// The length check makes UpdateData(TRUE) fail above 128 characters, which is how OnOK refuses a
// longer path.
void CTstkDirectoryDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_TSTK_DIRECTORY, m_directory);
    DDV_MaxChars(dx, m_directory, kMaxDirectory);
}

BOOL CTstkDirectoryDlg::OnInitDialog() {
    CFileDialog::OnInitDialog();
    // This must follow the base call, whose data exchange has just filled the edit with the
    // shorter, existing directory.
    if (m_partMissing) ::SetDlgItemText(m_hWnd, IDC_TSTK_DIRECTORY, m_requested.c_str());
    // Narrower: the file part on the right is cut off.
    if (CWnd* ok = GetDlgItem(IDOK)) {
        RECT b;
        ok->GetWindowRect(&b);
        ScreenToClient(&b);
        RECT window;
        GetWindowRect(&window);
        // The client area is to end one average character width to the right of the OK button.
        // b.right is in client coordinates, so the two dialog frames are added to get a window
        // width.
        const int width = 2 * GetSystemMetrics(SM_CXDLGFRAME) + b.right +
                          LOWORD(static_cast<DWORD>(GetDialogBaseUnits()));
        SetWindowPos(nullptr, 0, 0, width, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    TfxCentreWindow(this);
    if (CWnd* edit = GetDlgItem(IDC_TSTK_DIRECTORY)) edit->SetFocus();
    return FALSE;
}

// The directory of the list's item: the list holds the root and the directories down to the one
// shown (which the hidden label stc1 names), then the directories below it.
void CTstkDirectoryDlg::OnLBSelChangedNotify(UINT box, UINT currentSel, UINT) {
    if (box != lst2) return;
    UpdateData(TRUE);
    char shown[MAX_PATH] = {};
    ::GetDlgItemText(m_hWnd, stc1, shown, sizeof shown);
    const std::string current = AnsiLowerString(shown);
    std::vector<std::string> above;  // the root and the names down to the directory shown
    std::size_t at = current.find('\\');
    above.push_back(current.substr(0, at == std::string::npos ? current.size() : at + 1));
    while (at != std::string::npos && at + 1 < current.size()) {
        const std::size_t end = current.find('\\', at + 1);
        above.push_back(current.substr(at + 1, end == std::string::npos ? end : end - at - 1));
        at = end;
    }
    HWND list = ::GetDlgItem(m_hWnd, lst2);
    char item[MAX_PATH] = {};
    if (::SendMessage(list, LB_GETTEXT, currentSel, item) == LB_ERR) return;
    std::string path;
    // For c:\windows\system, above holds c:\, windows and system. Item 1 is joined from the first
    // two as c:\windows; item 3 lies past the three, so it is a subdirectory and its text is
    // appended to the directory shown.
    if (currentSel < above.size()) {
        path = above[0];
        for (UINT i = 1; i <= currentSel; ++i)
            path = path.back() == '\\' ? path + above[i] : path + "\\" + above[i];
    } else {
        path = current.back() == '\\' ? current + AnsiLowerString(item)
                                      : current + "\\" + AnsiLowerString(item);
    }
    m_path.SetPath(path);
    m_directory = m_path.GetFullPath();
    ::SetDlgItemText(m_hWnd, IDC_TSTK_DIRECTORY, m_directory.c_str());
}

void CTstkDirectoryDlg::OnDriveChange() {
    Default();  // the common dialog changes to the drive
    // Posted rather than called, so that the list is read only after this notification has been
    // dealt with.
    if (m_mustExist) PostMessage(kDriveChanged);
}

LRESULT CTstkDirectoryDlg::OnDriveChanged(WPARAM, LPARAM) {
    if (m_mustExist) {
        // Selecting a drive sends no choice of a directory, so the list's present selection is
        // handled as if it had just been made. With nothing selected the edit stays as it is.
        const LRESULT sel = ::SendDlgItemMessage(m_hWnd, lst2, LB_GETCURSEL, 0, 0);
        if (sel != LB_ERR) OnLBSelChangedNotify(lst2, static_cast<UINT>(sel), 0);
    }
    return 0;
}

LRESULT CTstkDirectoryDlg::OnCommandHelpMessage(WPARAM, LPARAM) {
    return 0;
}

void CTstkDirectoryDlg::OnOK() {
    // With the focus in the list, OK means opening the selected directory, so the edit is not
    // checked and the buffer is not written.
    if (::GetFocus() == ::GetDlgItem(m_hWnd, lst2)) {
        CFileDialog::OnOK();  // the common dialog opens the directory selected in the list
        return;
    }
    if (!UpdateData(TRUE)) return;
    if (m_mustExist) {
        // A directory that does not exist is refused here, and the dialog stays open.
        CTfxDirectory dir;
        if (!dir.SetPath(m_directory.c_str(), 0)) {
            TfxShowError();
            if (CWnd* edit = GetDlgItem(IDC_TSTK_DIRECTORY)) edit->SetFocus();
            return;
        }
    }
    CFileDialog::OnOK();
    EndDialog(IDOK);
    TfxClearError();
    // Written only on this accepted path, so a cancelled or refused dialog leaves the caller's
    // start path intact.
    if (m_buffer) lstrcpyn(m_buffer, m_directory.c_str(), MAX_PATH);
}

void CTstkDirectoryDlg::OnCancel() {
    EndDialog(IDCANCEL);
}

int TstkSelectDirectory(CTstkClient* client, HWND parent, BOOL mustExist, LPSTR buffer) {
    CTstkCallFrame frame(client);
    if (!frame.Valid() || !buffer) return 255;
    CTstkDirectoryDlg* dialog = new (std::nothrow) CTstkDirectoryDlg(
        buffer, "Type Directory", mustExist, parent ? CWnd::FromHandle(parent) : nullptr);
    if (!dialog) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return 255;
    }
    const int result = dialog->DoModal();
    delete dialog;
    if (result == IDOK) return 0;
    // The common dialog also returns IDCANCEL when it could not run; the extended error is zero
    // only for a real cancel by the user.
    if (result == IDCANCEL) return CommDlgExtendedError() ? 255 : 3;  // no dialog at all: failure
    return result < 0 ? 255 : result;
}
