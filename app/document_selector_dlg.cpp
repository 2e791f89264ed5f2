// The Select Documents dialog (see document_selector_dlg.h).
#include "app/document_selector_dlg.h"

#include "app/qv_doc.h"
#include "app/qv_ids.h"
#include "foundation/dialog_help.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_ddx.h"
#include "tfx/file_name.h"

namespace {

// The category that lists ".doc" among the categories that are no filter groups.
int DocumentCategory(CQvDoc* document) {
    return document->FindFileCategory(".doc", 1, 0);
}

}  // namespace

// A null choice is stored as empty text, because a std::string cannot be built from a null
// pointer.
CDocumentSelectorDlg::CDocumentSelectorDlg(CQvDoc* document, LPCSTR choice, CWnd* parent)
    : CQvDialog(IDD_DOCUMENT_SELECTOR, parent, "DocumentSelector"),
      m_pDocument(document),
      m_strChoice(choice ? choice : "") {}

void CDocumentSelectorDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_DOCUMENT_LIST, m_list);
}

BOOL CDocumentSelectorDlg::OnInitDialog() {
    // The base call has to come first: its data exchange attaches m_list, which is used below.
    CQvDialog::OnInitDialog();
    m_nIDHelp = GetDialogHelpId("DocumentSelector");
    const int category = DocumentCategory(m_pDocument);
    // A category that was not found (negative) counts as an empty one, so both cases end in the
    // same message.
    const LONG count = category < 0 ? 0 : m_pDocument->GetCategoryFileCount(category);
    if (count <= 0) {
        AfxMessageBox("There are no documents in the project", MB_OK | MB_ICONINFORMATION);
        EndModal(IDCANCEL);
        return TRUE;
    }
    CListBox* list = &m_list;
    for (LONG n = 0; n < count; ++n) {
        // OnOK hands out list indexes as positions in the category, so the rows must stay in the
        // order they are added here.
        CTfxFileName name(m_pDocument->GetCategoryFile(category, n));
        list->AddString(name.GetFileName().c_str());
    }
    list->SetFocus();
    // Each name selects the first document of that name; the last one named is put on top.
    int top = -1;
    // For "a.doc;b.doc" start runs 0, 6, 12 and stops, the size being 11. The <= lets an empty
    // choice, or one ending in ";", give one empty part, which selects nothing.
    for (std::size_t start = 0; start <= m_strChoice.size();) {
        std::size_t end = m_strChoice.find(';', start);
        if (end == std::string::npos) end = m_strChoice.size();
        const std::string part = m_strChoice.substr(start, end - start);
        // A last part that is empty or not in the list leaves top at -1, and the list is then not
        // scrolled.
        top = part.empty() ? -1 : list->FindStringExact(-1, part.c_str());
        if (top >= 0) list->SetSel(top, TRUE);
        start = end + 1;
    }
    if (top >= 0) list->SetTopIndex(top);
    // FALSE keeps the focus set on the list above; TRUE would let the dialog manager choose the
    // control.
    return FALSE;
}

void CDocumentSelectorDlg::OnOK() {
    CListBox* list = &m_list;
    std::string choice;
    m_selection.clear();
    for (int index : list->GetSelItems()) {
        std::string text;
        list->GetText(index, text);
        // The separator goes before each name but the first, so the text reads back through the
        // loop in OnInitDialog.
        choice += (choice.empty() ? "" : ";") + text;
        m_selection.push_back(static_cast<short>(index));
    }
    m_strChoice = choice;
    CQvDialog::OnOK();
}

const MessageMap& CDocumentSelectorDlg::GetMessageMap() const {
    static const MessageMap map(
        CQvDialog::GetMessageMap(),
        {
            OnNotify(IDC_DOCUMENT_LIST, LBN_DBLCLK, &CDocumentSelectorDlg::OnOK),
        });
    return map;
}
