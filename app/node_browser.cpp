// CNodeBrowser: creation, the list's requests, the edits saved back to the link database, the
// client's hint and transfer button, Find in Files, Clean Up, Close and the saved visibility.
#include "app/node_browser.h"

#include "app/build_services.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_view.h"
#include "foundation/dialog_help.h"
#include "foundation/path_utils.h"
#include "foundation/problem.h"
#include "platform/afx/afx_exception.h"
#include "platform/core/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/user/edit.h"
#include "platform/user/listbox.h"

namespace {

// Shows the project's nodes in a modeless window and keeps one current node, m_strId, in step with
// the list selection and the edit controls. When the author picks or types another node, the
// controls still hold the values of the old m_strId, so SaveEditsAndGoOn runs first and
// UpdateControls, which loads the new node over them, runs last. A selection made through
// SelectNode ends in the same handler as a click. The client given to SetClient receives the
// current node through OnTransfer.
constexpr const char* kSection = "NodeProperties";
// Flag bits this window has no control for. SaveEdits takes them over from the stored node, so
// that writing it back does not lose them.
constexpr WORD kMediaBits = 0x370;

}  // namespace

CNodeBrowser::CNodeBrowser(CQvDoc* document, CWnd* parent)
    : CVListOwner<CQvDialog>(IDD_NODE_BROWSER, parent, kSection), m_pDoc(document) {}

BOOL CNodeBrowser::Create() {
    // The list's window class has to exist before the dialog template that contains the list is
    // created.
    QvlibRegisterVirtualList();
    if (!CQvDialog::Create()) AfxThrowResourceException();
    return TRUE;
}

BOOL CNodeBrowser::OnInitDialog() {
    CQvDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_NODE_LIST, this);
    // A stock font is not deleted by its user, so the handle need not be kept.
    HGDIOBJ font = GetStockObject(ANSI_VAR_FONT);
    for (int id : {IDC_NODE_CLIENT_HINT, IDC_NODE_ID, IDC_NODE_PUBLIC_NAME})
        ::SendMessage(::GetDlgItem(m_hWnd, id), WM_SETFONT, WordFromHandle(font), FALSE);
    m_nIDHelp = GetDialogHelpId(kSection);
    m_list.AttachNodes(m_pDoc, 1);
    CVListBox::PlaceUnder(&m_list, GetDlgItem(IDC_NODE_ID));
    // SaveVisibility wrote this id. Before the first save the default is empty, and nothing is
    // selected.
    std::string selection = AfxGetApp()->GetProfileString(kSection, "Selection", "");
    SelectNode(selection.c_str());
    return TRUE;
}

const MessageMap& CNodeBrowser::GetMessageMap() const {
    static const MessageMap map(
        CVListOwner<CQvDialog>::GetMessageMap(),
        {
            OnNotify(IDC_NODE_LIST, LBN_SELCHANGE, &CNodeBrowser::OnListSelChange),
            OnNotify(IDC_NODE_LIST, LBN_DBLCLK, &CNodeBrowser::OnListDblClk),
            OnNotify(IDC_NODE_ID, EN_CHANGE, &CNodeBrowser::OnIdChange),
            OnCommand(IDC_NODE_TRANSFER, &CNodeBrowser::OnTransfer),
            OnCommand(IDC_NODE_FIND_IN_FILES, &CNodeBrowser::OnFindInFiles),
            OnCommand(IDC_NODE_CLEAN_UP, &CNodeBrowser::OnCleanUp),
        });
    return map;
}

// Null without an application or a main view, so callers have to test the result.
CQvView* CNodeBrowser::View() const {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainView() : nullptr;
}

void CNodeBrowser::Refresh() {
    // Read before the list is attached anew. It is a position, not an id: if the node at 5 was
    // removed, the one that moved up to 5 is selected, and UpdateControls makes that the current
    // node.
    LONG selected = m_list.GetCurSel();
    m_list.AttachNodes(m_pDoc, 1);
    CVListBox::PlaceUnder(&m_list, GetDlgItem(IDC_NODE_ID));
    if (selected >= 0 && selected < m_list.GetCount()) m_list.SetCurSel(selected);
    UpdateControls();
}

void CNodeBrowser::SelectNode(LPCSTR id) {
    if (!id || !*id) {
        m_list.ClearSelection();
        m_strId.clear();
    } else {
        if (m_list.GetCount() <= 0) {
            m_strId.clear();
            return;
        }
        LONG found = m_list.FindString(-1, id);
        m_list.SetCurSel(found >= 0 ? found : 0);
    }
    // Called directly, so that the id edit and the other controls follow a selection made by code.
    OnListSelChange();
}

void CNodeBrowser::SetClient(CNodeBrowserClient* client) {
    m_pClient = client;
    std::string status = client ? client->GetBrowserStatusText() : std::string();
    SetDlgItemText(IDC_NODE_CLIENT_HINT,
                   status.empty() ? std::string() : "Double-click in the node list to " + status);
    m_strButton = client ? client->GetBrowserButtonText() : std::string();
    // An empty text leaves the old caption standing; UpdateTransferButton disables the button in
    // that case.
    if (!m_strButton.empty()) SetDlgItemText(IDC_NODE_TRANSFER, m_strButton);
    UpdateTransferButton();
}

void CNodeBrowser::UpdateTransferButton() {
    // Only while the client's status text says it takes a node: a pick at any other time would
    // reach a client that cannot use it.
    bool takes = m_pClient && !m_pClient->GetBrowserStatusText().empty();
    BOOL enable = takes && !m_strButton.empty() && m_list.GetCurSel() >= 0 && !m_strId.empty();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NODE_TRANSFER), enable);
}

void CNodeBrowser::SaveVisibility() {
    SavePosition();
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt(kSection, "Visible", IsWindowVisible() ? 1 : 0);
    app->WriteProfileString(kSection, "Selection", m_strId.c_str());
}

void CNodeBrowser::RestoreVisibility() {
    RestorePosition();
    if (AfxGetApp()->GetProfileInt(kSection, "Visible", 0)) ShowWindow(SW_SHOW);
    Refresh();
}

// Builds the flags from the controls and compares them and the name with a fresh read of the node,
// so an unchanged node is not written and the database is not marked out of date. It must run
// while m_strId still names the node whose values are in the controls.
CNodeBrowser::Saved CNodeBrowser::SaveEdits() {
    if (m_strId.empty()) return Saved::Nothing;
    QVLNKHANDLE h = m_pDoc->GetLinkHandle();
    char stored[255] = {};
    WORD storedFlags = 0;
    if (!QVLNKGETNODEINFO(h, m_strId.c_str(), stored, 254, &storedFlags)) {
        // Removed meanwhile: writing it now would make it again.
        m_strId.clear();
        return Saved::Gone;
    }
    // Bit 2 has no check box: UpdateControls shows it by disabling the isolated box, and it is
    // read back from that state here. A disabled, checked isolated box with the new box clear
    // gives 2 | 1 = 3.
    WORD flags = ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_NODE_ISOLATED)) ? 0 : 2;
    if (IsDlgButtonChecked(IDC_NODE_ISOLATED)) flags |= 1;
    if (IsDlgButtonChecked(IDC_NODE_MARK_NEW)) flags |= 4;
    flags |= storedFlags & kMediaBits;
    std::string name;
    GetDlgItemText(IDC_NODE_PUBLIC_NAME, name);
    if (flags == storedFlags && name == stored) return Saved::Nothing;
    if (!QVLNKADDNODE(h, m_strId.c_str(), name.c_str(), flags)) {
        ReportLibraryProblem(kProblemLinkDatabase, h);
        return Saved::Failed;
    }
    m_pDoc->SetDBOutOfDate(1);
    return Saved::Written;
}

BOOL CNodeBrowser::SaveEditsAndGoOn() {
    switch (SaveEdits()) {
        case Saved::Gone:
            Refresh();
            return FALSE;
        case Saved::Failed:
            Hide();
            UpdateControls();
            return FALSE;
        default:
            return TRUE;
    }
}

// Makes the selected list item the current node, but only if the database can still read it;
// otherwise m_strId is emptied and the name, the flags and Find in Files are cleared or disabled.
// The controls are overwritten without saving, so edits worth keeping have to be written before.
void CNodeBrowser::UpdateControls() {
    LONG selected = m_list.GetCurSel();
    WORD flags = 0;
    std::string name;
    bool have = false;
    if (selected >= 0) {
        char text[VLB_TEXTSIZE] = {};
        m_list.GetText(selected, text);
        m_strId = text;
        have = !m_strId.empty() &&
               QVLNKGETNODEINFO(m_pDoc->GetLinkHandle(), m_strId.c_str(), name, &flags);
        if (!have) m_strId.clear();
    } else {
        m_strId.clear();
    }
    auto enable = [&](int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on); };
    SetDlgItemText(IDC_NODE_PUBLIC_NAME, have ? name : std::string());
    CheckDlgButton(IDC_NODE_ISOLATED, have && (flags & 1) ? 1 : 0);
    CheckDlgButton(IDC_NODE_MARK_NEW, have && (flags & 4) ? 1 : 0);
    enable(IDC_NODE_PUBLIC_NAME, have);
    enable(IDC_NODE_ISOLATED, have && !(flags & 2));
    enable(IDC_NODE_MARK_NEW, have);
    enable(IDC_NODE_FIND_IN_FILES, have);
    UpdateTransferButton();
}

void CNodeBrowser::OnListSelChange() {
    // Comes first because m_strId still names the node being left. The result can be ignored: the
    // steps below load the present selection in either case.
    SaveEditsAndGoOn();
    LONG selected = m_list.GetCurSel();
    char text[VLB_TEXTSIZE] = {};
    if (selected >= 0) m_list.GetText(selected, text);
    // Setting the text raises EN_CHANGE during the call; the flag keeps OnIdChange from treating
    // it as typing.
    m_bUpdating = true;
    SetDlgItemText(IDC_NODE_ID, text);
    m_bUpdating = false;
    UpdateControls();
}

void CNodeBrowser::OnIdChange() {
    if (m_bUpdating) return;
    SaveEditsAndGoOn();
    std::string typed;
    GetDlgItemText(IDC_NODE_ID, typed);
    // An empty edit is not searched and, like an id that is not found, clears the selection. The
    // typed text stays as it is, since only OnListSelChange writes to this edit.
    LONG found = typed.empty() ? -1 : m_list.FindString(-1, typed.c_str());
    if (found >= 0)
        m_list.SetCurSel(found);
    else
        m_list.ClearSelection();
    UpdateControls();
}

void CNodeBrowser::OnListDblClk() {
    OnTransfer();
}

void CNodeBrowser::OnTransfer() {
    if (!m_pClient || m_pClient->GetBrowserStatusText().empty() || m_strId.empty()) return;
    // The client may change the selection during the call and with it m_strId, so it gets the text
    // of a copy.
    std::string id = m_strId;
    m_pClient->OnBrowserNode(id.c_str());
}

void CNodeBrowser::OnFindInFiles() {
    if (!SaveEditsAndGoOn() || m_strId.empty()) return;
    CQvView* view = View();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    std::string path;
    std::string file = build ? build->LocateNode(GetParent(), m_strId.c_str(), path) : "";
    auto notFound = [] {
        AfxMessageBox("Couldn't find document file for node.", MB_OK | MB_ICONINFORMATION);
    };
    if (file.empty()) return notFound();
    CQvPath parts(file.c_str());
    // For a .qvt file the source document of the same name is opened instead: guide.qvt leads to
    // guide.rtf or, if the project has none, guide.doc. Other files go to EditFile below.
    if (AnsiEqualNoCase(parts.GetExtension(), ".qvt")) {
        std::string title = parts.GetName();
        std::string document;
        for (const char* source : {".rtf", ".doc"}) {
            LONG at = m_pDoc->FindCategoryFile(0, (title + source).c_str());
            if (at >= 0) {
                document = m_pDoc->GetCategoryFile(0, at);
                break;
            }
        }
        if (document.empty()) return notFound();
        if (!m_pDoc->WordFindNode(document.c_str(), m_strId.c_str())) ShowProblem();
        return;
    }
    if (!m_pDoc->EditFile(file.c_str(), TRUE)) ShowProblem();
}

void CNodeBrowser::OnCleanUp() {
    CQvView* view = View();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    if (!build) return;
    // The question is asked only when EnsureUpToDate answers nonzero; otherwise the removal starts
    // at once.
    if (build->EnsureUpToDate(1, FALSE) &&
        AfxMessageBox("The project needs to be validated before cleaning up the node list.  Do "
                      "you want to continue?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    build->RemoveUnusedNodes(this);
    // The removal changes the database behind the list, so positions and the current node have to
    // be read again.
    Refresh();
}

void CNodeBrowser::Hide() {
    // Another window is activated before this one is hidden, so the choice of the next active
    // window is not left to the system.
    if (CQvView* view = View()) view->ActivateModalOrFrame(GetParent());
    ShowWindow(SW_HIDE);
}

// Left empty so that Enter does not end the dialog, as the default handler would.
void CNodeBrowser::OnOK() {}

void CNodeBrowser::OnCancel() {
    // Hiding moves no selection, so edits still in the controls have to be saved here.
    SaveEditsAndGoOn();
    Hide();
}
