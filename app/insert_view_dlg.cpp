// The Insert View dialog and the View Frames sheet (see insert_view_dlg.h).
#include "app/insert_view_dlg.h"

#include <new>

#include "app/file_category.h"
#include "app/link_ids.h"
#include "app/publish_services.h"
#include "app/qv_doc.h"
#include "foundation/dialog_help.h"
#include "platform/core/codepage.h"
#include "platform/user/button.h"
#include "platform/user/combobox.h"
#include "platform/user/edit.h"
#include "tfx/tfx_error.h"

namespace {

// Collects a view id, a background name and a frames text from one dialog. CInsertViewDlg keeps
// them in members that its getters serve after OK. Its frames text comes from CViewFramesSheet, a
// modal sheet that owns a single page and copies the page's text when it is closed with OK. The
// radio buttons decide through m_bCustomise how an empty frames text is reported.
constexpr size_t kBackgroundMax = 259;

// The colon covers a path with a drive but no slash: "C:sky.bmp" gives "sky.bmp".
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// --- View Frames sheet ---------------------------------------------------------------------------

CViewFramesSheet::CViewFramesSheet(CQvDoc* document, CWnd* parent)
    : CQvPropertySheet("QuorvelSettings", "View Frames", parent) {
    m_pPage = NewViewerFramesPage(document, FALSE, TRUE);
    if (m_pPage)
        AddPage(m_pPage);
    else
        TfxError("ERR_TFXOUTOFMEMORY");
}

CViewFramesSheet::~CViewFramesSheet() {
    // The window goes first, while the page object it uses still exists.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    delete m_pPage;
}

// The text is copied into the sheet, where OnCustomise reads it after DoModal has returned. Apply
// runs before the text is fetched.
void CViewFramesSheet::OnOK() {
    if (m_pPage) {
        m_pPage->Apply();
        m_strFrames = m_pPage->GetFramesText();
    }
    CQvPropertySheet::OnOK();
}

// --- Insert View ---------------------------------------------------------------------------------

CInsertViewDlg::CInsertViewDlg(CQvDoc* document, CWnd* parent)
    : CQvDialog(IDD_INSERT_VIEW, parent, "InsertView"), m_pDoc(document) {}

const MessageMap& CInsertViewDlg::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnNotify(IDC_NODE_ID, EN_CHANGE, &CInsertViewDlg::OnViewIdChange),
            OnCommand(IDC_DEFAULT_FRAMES, &CInsertViewDlg::OnDefaultFrames),
            OnCommand(IDC_CUSTOM_FRAMES, &CInsertViewDlg::OnCustomFrames),
            OnCommand(IDC_CUSTOMISE, &CInsertViewDlg::OnCustomise),
        });
    return map;
}

BOOL CInsertViewDlg::OnInitDialog() {
    CQvDialog::OnInitDialog();
    SendDlgItemMessage(IDC_BACKGROUND, CB_ADDSTRING, 0, LParamOf("<default>"));
    if (m_pDoc) {
        const int category =
            m_pDoc->FindFileCategory(".bmp", kCategoryFilterGroup | kCategoryHidden, 0);
        if (category >= 0) {
            const LONG count = m_pDoc->GetCategoryFileCount(category);
            for (LONG n = 0; n < count; ++n) {
                LPCSTR path = m_pDoc->GetCategoryFile(category, n);
                // An entry without a path is passed over and the loop goes on, so the combo box
                // can hold fewer names than count.
                if (!path) continue;
                const std::string name = FileNameOf(path);
                SendDlgItemMessage(IDC_BACKGROUND, CB_ADDSTRING, 0, LParamOf(name.c_str()));
            }
        }
    }
    SendDlgItemMessage(IDC_BACKGROUND, CB_SETCURSEL, 0, 0);
    m_nIDHelp = GetDialogHelpId("InsertView");
    // Both handlers are called directly to set the starting state: default frames chosen,
    // Customise disabled, and OK disabled while the id is empty.
    OnDefaultFrames();
    OnViewIdChange();
    if (CWnd* edit = GetDlgItem(IDC_NODE_ID)) GotoDlgCtrl(edit);
    return FALSE;  // the focus is set
}

void CInsertViewDlg::OnViewIdChange() {
    std::string id;
    GetDlgItemText(IDC_NODE_ID, id);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!id.empty());
}

void CInsertViewDlg::OnDefaultFrames() {
    CheckRadioButton(IDC_DEFAULT_FRAMES, IDC_CUSTOM_FRAMES, IDC_DEFAULT_FRAMES);
    if (CWnd* button = GetDlgItem(IDC_CUSTOMISE)) button->EnableWindow(FALSE);
    m_strFrames.clear();
    m_bCustomise = FALSE;
}

void CInsertViewDlg::OnCustomFrames() {
    CheckRadioButton(IDC_DEFAULT_FRAMES, IDC_CUSTOM_FRAMES, IDC_CUSTOM_FRAMES);
    if (CWnd* button = GetDlgItem(IDC_CUSTOMISE)) button->EnableWindow(TRUE);
    m_bCustomise = TRUE;
}

void CInsertViewDlg::OnCustomise() {
    auto* sheet = new (std::nothrow) CViewFramesSheet(m_pDoc, this);
    if (!sheet) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return;
    }
    // A sheet whose page could not be made has a page count of 0 and is not run. After Cancel the
    // frames text of an earlier run stays.
    if (sheet->GetPageCount() > 0 && sheet->DoModal() == IDOK) m_strFrames = sheet->GetFramesText();
    delete sheet;
}

// Tells an empty result of customising from the default, which is an empty string too.
std::string CInsertViewDlg::GetFrames() const {
    if (m_bCustomise && m_strFrames.empty()) return "<none>";
    return m_strFrames;
}

// The fields are copied before the base call ends the dialog, because the getters are used
// afterwards.
void CInsertViewDlg::OnOK() {
    GetDlgItemText(IDC_NODE_ID, m_strViewId);
    std::string background;
    GetDlgItemText(IDC_BACKGROUND, background);
    if (background.size() > kBackgroundMax) background.resize(kBackgroundMax);
    // The comparison ignores case, so "<DEFAULT>" typed by hand also counts as the default and is
    // stored as an empty name.
    m_strBackground = lstrcmpi(background.c_str(), "<default>") == 0 ? "" : background;
    CQvDialog::OnOK();
}
