// The HyperLink Designer (see hyperlink_designer.h).
#include "designers/hyperlink_designer.h"

#include "app/qv_doc.h"
#include "app/qv_view.h"
#include "designers/designer_ids.h"
#include "designers/list_editor.h"
#include "engine/expert_runners.h"
#include "engine/hotword_rules.h"
#include "engine/rule_variables.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_ddx.h"
#include "platform/core/codepage.h"

namespace {

// Edits a list of hotword definitions that is read from a rule file, changed through the list box
// and the property sheet, and written back. m_pDefinitions holds the list and is owned here; each
// list box line carries the index of its definition as item data. The property sheet is given the
// address of m_pDefinitions, so loading and closing take the sheet down before the list is freed.
// m_bModified records unsaved changes, and SaveModified is the gate to pass before the list is
// given up. Its answer 2 means that the user stays with the present rules.
const UINT kButtons[] = {
    ID_HD_OPEN, ID_HD_SAVE, 0, ID_HD_NEW_RULE, ID_HD_DELETE, 0, ID_HD_RULE_PROPERTIES,
    ID_HD_TEST, 0};

const CRuleDesignerBase::Kind kHyperLinkKind = {
    IDD_HYPERLINK_DESIGNER,
    "HyperLinkDesigner",
    "HyperLink Designer",
    ".qvh",
    ID_HD_PROJECT_FILE_FIRST,
    IDR_HYPERLINK_DESIGNER,
    kButtons,
    static_cast<int>(sizeof kButtons / sizeof kButtons[0]),
    "Open HyperLink Rule File",
    "HyperLink Rule File(*.qvh)|*.qvh||",
    "Save HyperLink Rule File",
    "HyperLink Rule File (*.qvh)|*.qvh||",
    "qvh",
    "Do you want to apply hyperlink rules when scanning?",
    IDC_HD_RULE_LIST,
    IDC_HD_HOTWORD_LABEL,
    IDC_HD_SEARCH_LABEL,
    TRUE,
};

}  // namespace

CHyperLinkDesigner::CHyperLinkDesigner(CQvDoc* document, CWnd* parent)
    : CRuleDesignerBase(kHyperLinkKind, document, parent) {}

CHyperLinkDesigner::~CHyperLinkDesigner() {
    FreeDefinitions();
}

// Clearing the pointer keeps a repeated call from freeing the same list twice: OnNew calls this
// again after SaveModified has already done so.
void CHyperLinkDesigner::FreeDefinitions() {
    FreeHotwordRules(m_pContext, m_pDefinitions);
    m_pDefinitions = nullptr;
}

void CHyperLinkDesigner::DoDataExchange(CDataExchange* dx) {
    CRuleDesignerBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_APPLY_TO, m_editApplyTo);
    DDX_Control(dx, IDC_SELECT_DOCUMENTS, m_btnSelect);
    DDX_Control(dx, IDC_HD_RULE_LIST, m_list);
    DDX_Control(dx, IDC_HD_SEARCH_LABEL, m_labelSearch);
    DDX_Control(dx, IDC_HD_HOTWORD_LABEL, m_labelHotword);
}

const MessageMap& CHyperLinkDesigner::GetMessageMap() const {
    static const MessageMap map(
        CRuleDesignerBase::GetMessageMap(),
        {
            OnNotify(IDC_HD_RULE_LIST, LBN_DBLCLK, &CHyperLinkDesigner::OnRuleProperties),
            OnNotify(IDC_HD_RULE_LIST, LBN_SELCHANGE, &CHyperLinkDesigner::OnRuleSelChange),
        });
    return map;
}

BOOL CHyperLinkDesigner::OnInitDialog() {
    CRuleDesignerBase::OnInitDialog();
    // Sets up the empty, untitled state before LoadOnlyProjectFile runs, so the fields are valid
    // even if no file gets loaded.
    OnNew();
    LoadOnlyProjectFile();
    return TRUE;
}

BOOL CHyperLinkDesigner::OnDesignerCommand(UINT id) {
    switch (id) {
        case ID_HD_NEW:
            OnNew();
            return TRUE;
        case ID_HD_OPEN:
            OnOpen();
            return TRUE;
        case ID_HD_SAVE:
            OnSave();
            return TRUE;
        case ID_HD_SAVE_AS:
            OnSaveAs();
            return TRUE;
        case ID_HD_EXIT:
            Close();
            return TRUE;
        case ID_HD_DELETE:
            OnDelete();
            return TRUE;
        case ID_HD_NEW_RULE:
            OnNewRule();
            return TRUE;
        case ID_HD_RULE_PROPERTIES:
            OnRuleProperties();
            return TRUE;
        case ID_HD_TEST:
            OnTest();
            return TRUE;
        default:
            break;
    }
    // The menu ids of the project's files are consecutive, so the distance from the first id is
    // the file's index, counted from 0.
    if (id >= ID_HD_PROJECT_FILE_FIRST && id <= ID_HD_PROJECT_FILE_LAST) {
        OnOpenProjectFile(static_cast<int>(id - ID_HD_PROJECT_FILE_FIRST));
        return TRUE;
    }
    return FALSE;
}

CRuleDesigner*& CHyperLinkDesigner::ViewSlot(CQvView* view) {
    return view->m_pHyperLinkDesigner;
}

BOOL CHyperLinkDesigner::LoadRuleFile(LPCSTR path) {
    // A designer with unsaved changes asks first, whoever asks it to load.
    if (m_bModified && SaveModified() == 2) return FALSE;
    CWaitCursor wait;
    // Read into a local first: the sheets, the list and the path change only once the file has
    // been read.
    HotwordDefinition* definitions = nullptr;
    if (!ReadHotwordRules(m_pContext, path, &definitions)) {
        ShowRuleProblem();
        return FALSE;
    }
    DestroySheets();
    FreeDefinitions();
    m_pDefinitions = definitions;
    // Must come before ReadApplyTo, which looks for the documents that use m_strPath.
    SetPath(path);
    // Setting an edit's text raises a change notification during the call; the flag marks this
    // text as set by the program, not typed.
    m_bLoadingApplyTo = TRUE;
    SetDlgItemText(IDC_APPLY_TO, ReadApplyTo());
    m_bLoadingApplyTo = FALSE;
    m_bModified = FALSE;
    RefreshRuleList();
    SetTitle();
    CheckProject();
    return TRUE;
}

// Builds the list of documents that use the current rule file, as file names joined by semicolons,
// such as "A.doc;B.doc". Rule files are matched by title without regard to case, so their folders
// play no part. The result is empty while no project is open or the rules are untitled.
std::string CHyperLinkDesigner::ReadApplyTo() {
    std::string text;
    if (!m_pDocument || !m_pDocument->IsProjectOpen() || m_bUntitled) return text;
    const int category = m_pDocument->FindFileCategory(".doc", 1, 0);
    const LONG count = category >= 0 ? m_pDocument->GetCategoryFileCount(category) : 0;
    const std::string title = TitleOf(m_strPath);
    for (LONG n = 0; n < count; ++n) {
        const std::string document = m_pDocument->GetCategoryFile(category, n);
        const int rules = m_pDocument->GetHyperlinkRuleCount(document.c_str());
        for (int r = 0; r < rules; ++r) {
            std::string rule;
            m_pDocument->GetHyperlinkRuleFile(document.c_str(), r, rule);
            if (!AnsiEqualNoCase(TitleOf(rule), title)) continue;
            if (!text.empty()) text += ';';
            text += FileNameOf(document);
            // One match is enough; going on could list the same document twice.
            break;
        }
    }
    return text;
}

void CHyperLinkDesigner::AssignDocuments(const std::vector<std::string>& documents) {
    // The old assignments go first, so that the given documents replace the former ones instead of
    // adding to them.
    m_pDocument->RemoveHyperlinkRuleFile(m_strPath.c_str());
    for (const std::string& document : documents)
        m_pDocument->AddHyperlinkRuleFile(document.c_str(), m_strPath.c_str());
}

BOOL* CHyperLinkDesigner::ApplySwitch(CBuildProcess* build) {
    return &build->m_bApplyHyperLinks;
}

// Answers FALSE, leaving the sheet open, if the sheet's own SaveModified answers 2. Having no view
// or no sheet counts as closed.
BOOL CHyperLinkDesigner::CloseSheets() {
    CQvView* view = GetDesignersView();
    if (!view || !view->m_pHyperlinkRuleSheet) return TRUE;
    if (view->m_pHyperlinkRuleSheet->SaveModified() == 2) return FALSE;
    DestroySheets();
    return TRUE;
}

void CHyperLinkDesigner::DestroySheets() {
    CQvView* view = GetDesignersView();
    if (view && view->m_pHyperlinkRuleSheet && view->m_pHyperlinkRuleSheet->m_hWnd)
        view->m_pHyperlinkRuleSheet->DestroyWindow();
}

// Answers 2 to stay and 1 to go on. After a 1 the definitions are freed and m_pDefinitions is
// null, so the caller must install another list or close. The sheet is closed first because it
// works on the same list.
int CHyperLinkDesigner::SaveModified() {
    if (!CloseSheets()) return 2;
    if (m_bModified) {
        const std::string question = "Save changes to hyperlink rule file \"" +
                                     (m_bUntitled ? std::string("Untitled") : m_strPath) + "\"?";
        const int answer = AfxMessageBox(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return 2;
        if (answer == IDYES) {
            // A cancelled file dialog (2) and a failed write (3) both stop here, so the rules stay
            // in memory.
            if (OnSave() != 1) return 2;
        } else {
            // The user chose to discard the changes; clearing the flag avoids a second question
            // about them.
            m_bModified = FALSE;
        }
    }
    FreeDefinitions();
    return 1;
}

void CHyperLinkDesigner::OnNew() {
    if (SaveModified() == 2) return;
    m_bLoadingApplyTo = TRUE;
    SetDlgItemText(IDC_APPLY_TO, "");
    m_bLoadingApplyTo = FALSE;
    m_strPath.clear();
    m_bUntitled = TRUE;
    m_bModified = FALSE;
    FreeDefinitions();
    RefreshRuleList();
    SetTitle();
    CheckProject();
}

BOOL CHyperLinkDesigner::WriteFile(const std::string& path) {
    CWaitCursor wait;
    if (WriteHotwordRules(m_pContext, path.c_str(), m_pDefinitions)) return TRUE;
    ReportProblem(2128, path.c_str());
    return FALSE;
}

// Answers 1 when saved, 2 when the user cancels the path dialog and 3 when the write fails.
// m_bModified is cleared on success only.
int CHyperLinkDesigner::OnSave() {
    if (m_bUntitled) return OnSaveAs();
    if (!WriteFile(m_strPath)) return 3;
    StoreApplyTo();
    m_bModified = FALSE;
    return 1;
}

int CHyperLinkDesigner::OnSaveAs() {
    const std::string path = AskSavePath();
    if (path.empty()) return 2;
    // The path changes only after a successful write, so a failure leaves the designer on its
    // former file.
    if (!WriteFile(path)) return 3;
    SetPath(path);
    SetTitle();
    CheckProject();
    StoreApplyTo();
    m_bModified = FALSE;
    return 1;
}

// Goes through the item data because a line's position need not be the definition's index: a
// sorted list box places strings by text. Answers -1 without a selection.
int CHyperLinkDesigner::SelectedIndex() const {
    const int line = m_list.GetCurSel();
    return line == LB_ERR ? -1 : static_cast<int>(m_list.GetItemData(line));
}

void CHyperLinkDesigner::RefreshRuleList() {
    m_list.ResetContent();
    for (int i = 0; HotwordDefinition* d = GetHotwordDefinition(m_pDefinitions, i); ++i) {
        LPCSTR search = nullptr;
        LPCSTR id = nullptr;
        GetHotwordDefinitionFields(d, &search, &id, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
        const std::string line = std::string(id ? id : "") + "\t" + (search ? search : "");
        const int at = m_list.AddString(line.c_str());
        m_list.SetItemData(at, static_cast<DWORD>(i));
    }
    // ResetContent dropped the selection, so the remembered line has to be renewed too.
    m_nPrevSelection = m_list.GetCurSel();
}

void CHyperLinkDesigner::SelectRule(int index) {
    const int count = m_list.GetCount();
    for (int line = 0; line < count; ++line) {
        if (static_cast<int>(m_list.GetItemData(line)) == index) {
            m_list.SetCurSel(line);
            break;
        }
    }
    m_nPrevSelection = m_list.GetCurSel();
}

void CHyperLinkDesigner::OnDelete() {
    const int line = m_list.GetCurSel();
    if (line == LB_ERR) return;
    // Taken before RefreshRuleList empties the box, to restore the scroll position afterwards.
    const int top = m_list.GetTopIndex();
    m_pDefinitions = DeleteHotwordDefinition(m_pDefinitions, SelectedIndex());
    DestroySheets();
    RefreshRuleList();
    const int count = m_list.GetCount();
    if (count > 0) m_list.SetCurSel(line < count ? line : count - 1);
    m_list.SetTopIndex(top);
    m_nPrevSelection = m_list.GetCurSel();
    m_bModified = TRUE;
}

void CHyperLinkDesigner::OnNewRule() {
    if (CQvView* view = GetDesignersView())
        view->ShowHyperlinkRuleProperties(&m_pDefinitions, -1, this, TRUE);
}

void CHyperLinkDesigner::OnRuleProperties() {
    const int index = SelectedIndex();
    if (index < 0) return;
    if (CQvView* view = GetDesignersView())
        view->ShowHyperlinkRuleProperties(&m_pDefinitions, static_cast<SHORT>(index), this, TRUE);
}

// With the sheet open, a new selection moves the sheet to that rule. If the view answers 2, the
// former line is selected again; SetCurSel sends no LBN_SELCHANGE, so this handler is not entered
// again. m_nPrevSelection therefore follows accepted changes only.
void CHyperLinkDesigner::OnRuleSelChange() {
    CQvView* view = GetDesignersView();
    const int index = SelectedIndex();
    if (view && view->IsHyperlinkRulePropertiesVisible() && index >= 0) {
        if (view->ShowHyperlinkRuleProperties(&m_pDefinitions, static_cast<SHORT>(index), this,
                                              FALSE) == 2) {
            m_list.SetCurSel(m_nPrevSelection);
            return;
        }
    }
    m_nPrevSelection = m_list.GetCurSel();
}

// Works on the definitions in memory, so a test includes edits that have not been saved to the
// file.
BOOL CHyperLinkDesigner::ApplyRules(LPCSTR rtf, LPCSTR output) {
    return ApplyHyperlinkRules(m_pContext, rtf, output, m_pDefinitions, nullptr, 1, 0, nullptr,
                               nullptr, &CRuleDesignerBase::TestProgressCallback, this);
}
