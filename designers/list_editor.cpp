// The List Editor (see list_editor.h).
#include "designers/list_editor.h"

#include <new>
#include <vector>

#include "app/qv_app.h"
#include "designers/designer_ids.h"
#include "designers/expression_popup.h"
#include "designers/separated_list.h"
#include "designers/style_list.h"
#include "platform/afx/afx_ddx.h"
#include "tfx/tfx_error.h"

// Edits a list held as one separated string, showing each entry as a line. The list box is the
// working copy: the string is split into it when the dialog opens and joined again on OK, so
// Cancel leaves the text as it was. The edit field mirrors the selected line, and typing rewrites
// that line at once. For node lists the dialog also registers with the main view as the Node
// Browser's client, and that registration is taken back on OK, Cancel or destruction. The view is
// looked up when needed and may be null.
CQvView* GetDesignersView() {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainView() : nullptr;
}

CListEditorDlg::CListEditorDlg(WORD mode, LPCSTR title, LPCSTR text, CWnd* parent, char separator,
                               CWnd* popupOwner, CExpressionPopup* popupState, CQvDoc* document)
    : CQvDialog(IDD_LIST_EDITOR, parent, "ListEditor"),
      m_nMode(mode),
      m_strTitle(title ? title : ""),
      m_strText(text ? text : ""),
      m_chSeparator(separator),
      m_pPopupOwner(popupOwner),
      m_pPopupState(popupState),
      m_pDocument(document) {}

CListEditorDlg::~CListEditorDlg() {
    PopClient();
}

// Starts a scan over a copy and returns its first piece; GetNextItem gives the following ones. The
// dialog's own text and list box are not involved.
std::string CListEditorDlg::SetText(const std::string& text) {
    m_strScan = text;
    return GetNextItem();
}

std::string CListEditorDlg::GetNextItem() {
    return TakeListPiece(m_strScan, m_chSeparator);
}

void CListEditorDlg::DoDataExchange(CDataExchange* dx) {
    CQvDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LE_MODE_BUTTON, m_btnMode);
    DDX_Control(dx, IDC_LE_NEW, m_btnNew);
    DDX_Control(dx, IDC_LE_EDIT, m_edit);
    DDX_Control(dx, IDC_LE_LIST, m_list);
    DDX_Control(dx, IDC_LE_DELETE, m_btnDelete);
    DDX_Control(dx, IDC_LE_BROWSE, m_btnBrowse);
}

const MessageMap& CListEditorDlg::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnNotify(IDC_LE_EDIT, EN_CHANGE, &CListEditorDlg::OnEditChange),
            OnNotify(IDC_LE_LIST, LBN_SELCHANGE, &CListEditorDlg::UpdateControls),
            OnNotify(IDC_LE_LIST, LBN_DBLCLK, &CListEditorDlg::OnBrowse),
            OnNotify(IDC_LE_BROWSE, BN_CLICKED, &CListEditorDlg::OnBrowse),
            OnNotify(IDC_LE_NEW, BN_CLICKED, &CListEditorDlg::OnNew),
            OnNotify(IDC_LE_DELETE, BN_CLICKED, &CListEditorDlg::OnDelete),
            OnNotify(IDC_LE_MODE_BUTTON, BN_CLICKED, &CListEditorDlg::OnButton),
        });
    return map;
}

BOOL CListEditorDlg::OnInitDialog() {
    CQvDialog::OnInitDialog();
    SetWindowText(m_strTitle);
    for (const std::string& piece : SplitSeparatedList(m_strText, m_chSeparator))
        m_list.AddString(piece.c_str());
    if (m_list.GetCount() > 0) m_list.SetCurSel(0);
    UpdateControls();

    switch (m_nMode) {
        case kListSubstitutions:
            m_btnMode.SetWindowText("&Substitutions >>");
            break;
        case kListPatterns:
            m_btnMode.SetWindowText("&Pattern >>");
            break;
        case kListStyles:
            m_btnMode.SetWindowText("&Style...");
            break;
        default:
            m_btnMode.ShowWindow(SW_HIDE);
            break;
    }
    if (m_nMode == kListNodes) {
        // m_bClient records that a push took place; without a view it stays FALSE and PopClient
        // does nothing.
        if (CQvView* view = GetDesignersView()) {
            view->PushNodeBrowserClient(this);
            m_bClient = TRUE;
        }
    } else {
        m_btnBrowse.ShowWindow(SW_HIDE);
    }
    GotoDlgCtrl(&m_btnNew);
    // FALSE because the focus was set by hand; TRUE would let the dialog manager move it to its
    // default control.
    return FALSE;
}

void CListEditorDlg::UpdateControls() {
    const int selected = m_list.GetCurSel();
    // Without a selected line the edit is emptied and the buttons that act on a line are disabled;
    // New is left alone, being the way to start a list.
    const BOOL enable = selected != LB_ERR;
    m_edit.EnableWindow(enable);
    m_btnMode.EnableWindow(enable);
    m_btnBrowse.EnableWindow(enable);
    m_btnDelete.EnableWindow(enable);
    std::string text;
    if (enable) m_list.GetText(selected, text);
    m_edit.SetWindowText(text);
}

void CListEditorDlg::OnEditChange() {
    const int selected = m_list.GetCurSel();
    if (selected == LB_ERR) return;
    std::string text;
    m_edit.GetWindowText(text);
    // A list box cannot change a line's text in place, so the line is deleted and added again.
    // AddString returns where it landed, and selecting that index lets the next keystroke find the
    // same line. UpdateControls is not called, because rewriting the edit would disturb the
    // typing.
    m_list.SetRedraw(FALSE);
    m_list.DeleteString(selected);
    m_list.SetCurSel(m_list.AddString(text.c_str()));
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

void CListEditorDlg::OnNew() {
    m_list.SetCurSel(m_list.AddString(kBlankListEntry));
    // This enables the edit, which is disabled while nothing is selected and could not take the
    // focus. The whole placeholder is then selected, so typing replaces it.
    UpdateControls();
    m_edit.SetFocus();
    m_edit.SetSel(0, -1);
}

void CListEditorDlg::OnDelete() {
    const int selected = m_list.GetCurSel();
    if (selected == LB_ERR) return;
    const int top = m_list.GetTopIndex();
    m_list.DeleteString(selected);
    const int count = m_list.GetCount();
    if (count > 0) {
        // The line that moved up is selected, or the new last one: deleting 2 of 0 to 2 leaves
        // count 2 and selects 1. The old top line is kept unless it lies below the selection.
        const int next = selected < count ? selected : count - 1;
        m_list.SetCurSel(next);
        m_list.SetTopIndex(top < next ? top : next);
    }
    UpdateControls();
}

void CListEditorDlg::OnOK() {
    CQvDialog::OnOK();
    std::vector<std::string> entries;
    const int count = m_list.GetCount();
    for (int i = 0; i < count; ++i) {
        std::string entry;
        m_list.GetText(i, entry);
        entries.push_back(std::move(entry));
    }
    m_strText = JoinSeparatedList(entries, m_chSeparator);
    PopClient();
}

void CListEditorDlg::OnCancel() {
    PopClient();
    CQvDialog::OnCancel();
}

BOOL CListEditorDlg::DestroyWindow() {
    PopClient();
    return CQvDialog::DestroyWindow();
}

void CListEditorDlg::PopClient() {
    if (!m_bClient) return;
    // Cleared before the pop, so however many of OnOK, OnCancel, DestroyWindow and the destructor
    // run, one push gets one pop.
    m_bClient = FALSE;
    if (CQvView* view = GetDesignersView()) view->PopNodeBrowserClient();
}

void CListEditorDlg::OnBrowse() {
    if (m_nMode != kListNodes) return;
    // The Node Browser shown and told of its client (CQvView::ShowNode with no node).
    CQvView* view = GetDesignersView();
    if (!view || !view->m_pNodeBrowser || !view->m_pNodeBrowser->m_hWnd) return;
    view->m_pNodeBrowser->ShowWindow(SW_SHOW);
    view->m_pNodeBrowser->SetFocus();
    view->UpdateNodeBrowserClient();
}

std::string CListEditorDlg::GetBrowserStatusText() {
    return "add to the list of nodes being edited.";
}

std::string CListEditorDlg::GetBrowserButtonText() {
    return "=> List";
}

void CListEditorDlg::OnBrowserNode(LPCSTR nodeId) {
    if (!nodeId || !*nodeId) return;
    // A node already listed is selected, not added twice. The search ignores case and, from -1,
    // covers the whole list.
    const int found = m_list.FindStringExact(-1, nodeId);
    if (found != LB_ERR) {
        m_list.SetCurSel(found);
        UpdateControls();
        return;
    }
    m_list.SetRedraw(FALSE);
    const int selected = m_list.GetCurSel();
    if (selected != LB_ERR) {
        std::string text;
        m_list.GetText(selected, text);
        // New followed by a pick in the browser replaces the placeholder instead of leaving a
        // blank line behind.
        if (text == kBlankListEntry) m_list.DeleteString(selected);
    }
    m_list.SetCurSel(m_list.AddString(nodeId));
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    UpdateControls();
}

void CListEditorDlg::OnButton() {
    switch (m_nMode) {
        case kListSubstitutions:
            if (m_pPopupState)
                ShowSubstitutionsMenu(m_pPopupOwner, m_edit, m_btnMode, m_pPopupState);
            break;
        case kListPatterns:
            if (m_pPopupState) ShowPatternMenu(m_pPopupOwner, m_edit, m_btnMode, m_pPopupState);
            break;
        case kListStyles: {
            std::string current;
            m_edit.GetWindowText(current);
            CStyleListDlg* styles =
                new (std::nothrow) CStyleListDlg(m_pDocument, current.c_str(), this);
            if (!styles) {
                TfxError("ERR_TFXOUTOFMEMORY");
                return;
            }
            // Just the edit is set here; its change notification carries the style into the
            // selected line.
            if (styles->DoModal() == IDOK) m_edit.SetWindowText(styles->GetStyle());
            delete styles;
            break;
        }
        default:
            break;
    }
}
