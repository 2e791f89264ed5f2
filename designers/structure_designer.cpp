// The Structure Designer (see structure_designer.h).
#include "designers/structure_designer.h"

#include "app/qv_doc.h"
#include "app/qv_view.h"
#include "designers/designer_ids.h"
#include "designers/list_editor.h"
#include "engine/expert_runners.h"
#include "engine/structure_rules.h"
#include "foundation/path_utils.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_ddx.h"
#include "platform/core/codepage.h"

namespace {

// Edits a list of structure levels and their rules, shown as one flat list box, and loads, saves
// and tests it. m_pLevels is the model; RefreshList rebuilds the lines from it and LineItem turns
// a line back into a level or rule index. Property sheets work directly on the model's pointers,
// so they are closed before the levels are replaced by a load. Three flags separate changes to the
// rules, changes to the document list and changes of either kind, and saving acts on them. Results
// of 2 mean that the user cancelled.
const UINT kButtons[] = {ID_SD_OPEN,
                         ID_SD_SAVE,
                         0,
                         ID_SD_NEW_LEVEL,
                         ID_SD_NEW_RULE,
                         ID_SD_DELETE,
                         ID_SD_RULE_PROPERTIES,
                         0,
                         ID_SD_MOVE_UP,
                         ID_SD_MOVE_DOWN,
                         0,
                         ID_SD_TEST};

// The initializers are positional and must stay in the order of the fields of Kind. The button
// count is computed from kButtons, so a new button needs no change here.
const CRuleDesignerBase::Kind kStructureKind = {
    IDD_STRUCTURE_DESIGNER,
    "StructureDesigner",
    "Structure Designer",
    ".qvd",
    ID_SD_PROJECT_FILE_FIRST,
    IDR_STRUCTURE_DESIGNER,
    kButtons,
    static_cast<int>(sizeof kButtons / sizeof kButtons[0]),
    "Open Structure Rule File",
    "Structure Rule File(*.qvd)|*.qvd||",
    "Save Structure Rule File",
    "Structure Rule File (*.qvd)|*.qvd||",
    "qvd",
    "Do you want to apply structure rules when scanning?",
    IDC_SD_LIST,
    IDC_SD_PATTERN_LABEL,
    IDC_SD_STYLE_LABEL,
    FALSE,
};

// These two values go into the high word of a line's item data and are also the kinds passed to
// ShowStructureProperties. Neither may be 0, which LineItem uses for no line.
constexpr WORD kLevelLine = 1;
constexpr WORD kRuleLine = 2;

}  // namespace

CStructureDesigner::CStructureDesigner(CQvDoc* document, CWnd* parent)
    : CRuleDesignerBase(kStructureKind, document, parent) {}

CStructureDesigner::~CStructureDesigner() {
    FreeLevels();
}

void CStructureDesigner::FreeLevels() {
    FreeStructureRules(m_pContext, m_pLevels);
    // The reset keeps a second call from freeing the same levels again, as when OnNew calls this
    // after SaveModified already has.
    m_pLevels = nullptr;
}

void CStructureDesigner::DoDataExchange(CDataExchange* dx) {
    CRuleDesignerBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_SD_STYLE_LABEL, m_labelStyle);
    DDX_Control(dx, IDC_SD_PATTERN_LABEL, m_labelPattern);
    DDX_Control(dx, IDC_SELECT_DOCUMENTS, m_btnSelect);
    DDX_Control(dx, IDC_APPLY_TO, m_editApplyTo);
    DDX_Control(dx, IDC_SD_LIST, m_list);
}

const MessageMap& CStructureDesigner::GetMessageMap() const {
    // Built once, on the first call, and chained to the base map so that the base class's handlers
    // still apply.
    static const MessageMap map(
        CRuleDesignerBase::GetMessageMap(),
        {
            OnNotify(IDC_SD_LIST, LBN_DBLCLK, &CStructureDesigner::OnRuleProperties),
            OnNotify(IDC_SD_LIST, LBN_SELCHANGE, &CStructureDesigner::OnItemSelChange),
        });
    return map;
}

BOOL CStructureDesigner::OnInitDialog() {
    // The base call must come first, because OnNew already uses the list box and the edit.
    CRuleDesignerBase::OnInitDialog();
    OnNew();
    LoadOnlyProjectFile();
    // Setting up the window is no user change, so nothing asks to save when it is closed
    // untouched.
    ClearFlags();
    return TRUE;
}

BOOL CStructureDesigner::OnDesignerCommand(UINT id) {
    switch (id) {
        case ID_SD_NEW:
            OnNew();
            return TRUE;
        case ID_SD_OPEN:
            OnOpen();
            return TRUE;
        case ID_SD_SAVE:
            OnSave();
            return TRUE;
        case ID_SD_SAVE_AS:
            OnSaveAs();
            return TRUE;
        case ID_SD_EXIT:
            Close();
            return TRUE;
        case ID_SD_NEW_LEVEL:
            OnNewLevel();
            return TRUE;
        case ID_SD_NEW_RULE:
            OnNewRule();
            return TRUE;
        case ID_SD_DELETE:
            OnDelete();
            return TRUE;
        case ID_SD_MOVE_UP:
            OnMoveUp();
            return TRUE;
        case ID_SD_MOVE_DOWN:
            OnMoveDown();
            return TRUE;
        case ID_SD_RULE_PROPERTIES:
            OnRuleProperties();
            return TRUE;
        case ID_SD_TEST:
            OnTest();
            return TRUE;
        default:
            break;
    }
    if (id >= ID_SD_PROJECT_FILE_FIRST && id <= ID_SD_PROJECT_FILE_LAST) {
        // The menu's file entries have consecutive ids, so the distance from the first is the
        // file's index: the third entry gives 2.
        OnOpenProjectFile(static_cast<int>(id - ID_SD_PROJECT_FILE_FIRST));
        return TRUE;
    }
    return FALSE;
}

CRuleDesigner*& CStructureDesigner::ViewSlot(CQvView* view) {
    return view->m_pStructureDesigner;
}

void CStructureDesigner::SetApplyTo(const std::string& text) {
    // Setting the text sends a change notification, which OnApplyToChange would otherwise take for
    // the user's typing.
    m_bLoadingApplyTo = TRUE;
    SetDlgItemText(IDC_APPLY_TO, text);
    m_bLoadingApplyTo = FALSE;
}

void CStructureDesigner::OnApplyToChange() {
    if (!m_bLoadingApplyTo) m_bModified = m_bApplyToChanged = TRUE;
}

BOOL CStructureDesigner::LoadRuleFile(LPCSTR path) {
    // A designer with unsaved changes asks first, whoever asks it to load.
    if (m_bModified && SaveModified() == 2) return FALSE;
    CWaitCursor wait;
    StructureLevel* levels = nullptr;
    // The file is read into a local list, so a failed read leaves the sheets, the path and the
    // displayed list alone.
    if (!ReadStructureRules(m_pContext, path, &levels)) {
        ShowRuleProblem();
        return FALSE;
    }
    // The sheets hold pointers into the old levels and must be gone before these are freed.
    DestroySheets();
    FreeLevels();
    m_pLevels = levels;
    SetPath(path);
    // ReadApplyTo looks for documents assigned to the current path, so it has to follow SetPath.
    SetApplyTo(ReadApplyTo());
    ClearFlags();
    RefreshList();
    SetTitle();
    CheckProject();
    return TRUE;
}

std::string CStructureDesigner::ReadApplyTo() {
    std::string text;
    if (!m_pDocument || !m_pDocument->IsProjectOpen() || m_bUntitled) return text;
    const int category = m_pDocument->FindFileCategory(".doc", 1, 0);
    // A project without the category has a count of 0 and gives an empty text.
    const LONG count = category >= 0 ? m_pDocument->GetCategoryFileCount(category) : 0;
    const std::string title = TitleOf(m_strPath);
    for (LONG n = 0; n < count; ++n) {
        const std::string document = m_pDocument->GetCategoryFile(category, n);
        std::string rule;
        m_pDocument->GetStructureRuleFile(document.c_str(), rule);
        // Rule files are compared by title, ignoring case. If two documents A.doc and C.doc use
        // this one, the text becomes "A.doc;C.doc".
        if (rule.empty() || !AnsiEqualNoCase(TitleOf(rule), title)) continue;
        if (!text.empty()) text += ';';
        text += FileNameOf(document);
    }
    return text;
}

void CStructureDesigner::AssignDocuments(const std::vector<std::string>& documents) {
    // The removal comes before the loop; afterwards it would undo the assignments just made.
    m_pDocument->RemoveStructureRuleFile(m_strPath.c_str());
    for (const std::string& document : documents)
        m_pDocument->SetStructureRuleFile(document.c_str(), m_strPath.c_str());
}

BOOL* CStructureDesigner::ApplySwitch(CBuildProcess* build) {
    return &build->m_bApplyStructure;
}

void CStructureDesigner::RefreshFileMenu() {
    RemoveFileMenu();
    BuildFileMenu();
    // Only the names that are documents of the project stay; the edit is rewritten only when
    // one was dropped, since its change would ask to save for nothing.
    std::string text;
    GetDlgItemText(IDC_APPLY_TO, text);
    std::string kept;
    bool dropped = false;
    // With no open project the category is -1, and every name in the edit is dropped.
    const int category = m_pDocument && m_pDocument->IsProjectOpen()
                             ? m_pDocument->FindFileCategory(".doc", 1, 0)
                             : -1;
    for (const std::string& piece : SplitApplyTo(text)) {
        if (category >= 0 && !piece.empty() &&
            m_pDocument->FindCategoryFile(category, piece.c_str()) >= 0) {
            if (!kept.empty()) kept += ';';
            kept += piece;
        } else {
            dropped = true;
        }
    }
    if (dropped) {
        SetDlgItemText(IDC_APPLY_TO, kept);
        // The flags are set by hand because the shortened list differs from what is stored and has
        // to be saved.
        m_bModified = m_bApplyToChanged = TRUE;
    }
    CheckProject();
}

BOOL CStructureDesigner::CloseSheets() {
    CQvView* view = GetDesignersView();
    if (!view || !view->m_pStructureSheet) return TRUE;
    // The sheet may ask about its own edits; a cancel leaves it open and stops the caller.
    // DestroySheets alone does not ask.
    if (view->m_pStructureSheet->SaveModified() == 2) return FALSE;
    DestroySheets();
    return TRUE;
}

void CStructureDesigner::DestroySheets() {
    CQvView* view = GetDesignersView();
    // The top sheet takes its nested sheets with it, newest first.
    if (view && view->m_pStructureSheet && view->m_pStructureSheet->m_hWnd)
        view->m_pStructureSheet->DestroyWindow();
}

int CStructureDesigner::SaveModified() {
    // The sheets go first, so that edits stored while they close are covered by the m_bModified
    // test below.
    if (!CloseSheets()) return 2;
    if (m_bModified) {
        const std::string question = "Save changes to structure rule file \"" +
                                     (m_bUntitled ? std::string("Untitled") : m_strPath) + "\"?";
        const int answer = AfxMessageBox(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return 2;
        if (answer == IDYES) {
            // A failed write (3) counts as a cancel here just like a cancelled file dialog (2), so
            // the rules are not thrown away unsaved.
            if (OnSave() != 1) return 2;
        } else {
            ClearFlags();
        }
    }
    // After a result of 1 the model is gone and m_pLevels is null, so call this only when the
    // rules are about to be replaced or dropped.
    FreeLevels();
    return 1;
}

void CStructureDesigner::OnNew() {
    if (SaveModified() == 2) return;
    SetApplyTo("");
    m_strPath.clear();
    m_bUntitled = TRUE;
    ClearFlags();
    FreeLevels();
    RefreshList();
    SetTitle();
    CheckProject();
}

// Returns 1 when saved, 2 when the user cancelled the file dialog and 3 when writing failed. On 2
// and 3 the flags stay set, so the changes still count as unsaved.
int CStructureDesigner::OnSave() {
    if (m_bUntitled) return OnSaveAs();
    {
        CWaitCursor wait;
        if (m_bRulesChanged) {
            if (!WriteStructureRules(m_pContext, m_strPath.c_str(), m_pLevels)) {
                ReportProblem(2128, m_strPath.c_str());
                return 3;
            }
        } else {
            // The build sees the file as changed.
            TouchFile(m_strPath.c_str());
        }
    }
    if (m_bApplyToChanged) StoreApplyTo();
    ClearFlags();
    return 1;
}

int CStructureDesigner::OnSaveAs() {
    const std::string path = AskSavePath();
    if (path.empty()) return 2;
    {
        CWaitCursor wait;
        // Writing comes before SetPath, so after a failure the designer still belongs to its
        // former file.
        if (!WriteStructureRules(m_pContext, path.c_str(), m_pLevels)) {
            ReportProblem(2128, path.c_str());
            return 3;
        }
    }
    SetPath(path);
    SetTitle();
    CheckProject();
    // Stored whatever m_bApplyToChanged says, because the documents must now be assigned to the
    // new path.
    StoreApplyTo();
    ClearFlags();
    return 1;
}

void CStructureDesigner::LineItem(int line, int* kind, int* index) const {
    *kind = 0;
    *index = -1;
    // This also catches LB_ERR, which is -1, so callers can pass GetCurSel unchecked and test for
    // kind 0.
    if (line < 0 || line >= m_list.GetCount()) return;
    // The low word is the index and the high word the kind: 0x00020003 is the rule with index 3 in
    // its level. The level itself is not stored; GetLevelOfLine finds it.
    const DWORD data = m_list.GetItemData(line);
    *kind = HIWORD(data);
    *index = LOWORD(data);
}

// Lines must stay in the order they are added, each level followed by its rules, since
// GetLevelOfLine and SelectItem read the owning level from that order. The selection is lost, so
// callers select again afterwards.
void CStructureDesigner::RefreshList() {
    m_list.ResetContent();
    for (int l = 0; StructureLevel* level = GetLevel(m_pLevels, l); ++l) {
        LPCSTR name = GetLevelName(level);
        const std::string line = std::to_string(l + 1) + ": " + (name ? name : "");
        m_list.SetItemData(m_list.AddString(line.c_str()),
                           MAKELONG(static_cast<WORD>(l), kLevelLine));
        for (int r = 0; StructureRule* rule = GetRule(level, r); ++r) {
            RulePattern* first = GetPattern(rule, 0);
            // A rule without a pattern gets no line, but r still counts it. If only the middle one
            // of three rules has none, the lines carry 0 and 2, so line offsets must not be used
            // as rule indexes.
            if (!first) continue;
            LPCSTR text = nullptr;
            LPCSTR style = nullptr;
            GetPatternFields(first, &text, &style, nullptr, nullptr, nullptr, nullptr);
            const std::string ruleLine =
                std::string("     ") + (text ? text : "") + "\t" + (style ? style : "");
            m_list.SetItemData(m_list.AddString(ruleLine.c_str()),
                               MAKELONG(static_cast<WORD>(r), kRuleLine));
        }
    }
    m_nPrevSelection = m_list.GetCurSel();
}

SHORT CStructureDesigner::GetSelectedLevel(int* kind) const {
    int lineKind = 0;
    int index = -1;
    LineItem(m_list.GetCurSel(), &lineKind, &index);
    *kind = lineKind - 1;
    // kind comes out as 0 for a level, 1 for a rule and -1 without a selection. The result is 0
    // for anything but a level line, so check kind before relying on it.
    return lineKind == kLevelLine ? static_cast<SHORT>(index) : 0;
}

SHORT CStructureDesigner::GetRuleInsertPosition(int* kind) const {
    int lineKind = 0;
    int index = -1;
    LineItem(m_list.GetCurSel(), &lineKind, &index);
    *kind = lineKind - 1;
    // A new rule goes after the selected one: rule 2 gives 3. On a level line the result is 0, the
    // front of that level.
    return lineKind == kRuleLine ? static_cast<SHORT>(index + 1) : 0;
}

StructureLevel* CStructureDesigner::GetLevelOfLine(int line) const {
    // Walks up to the nearest level line, which may be the given line itself. A negative line
    // gives null.
    for (int l = line; l >= 0; --l) {
        int kind = 0;
        int index = -1;
        LineItem(l, &kind, &index);
        if (kind == kLevelLine) return GetLevel(m_pLevels, index);
    }
    return nullptr;
}

void CStructureDesigner::SelectItem(int kind, int level, int index) {
    const int count = m_list.GetCount();
    int currentLevel = -1;
    for (int line = 0; line < count; ++line) {
        int lineKind = 0;
        int lineIndex = -1;
        LineItem(line, &lineKind, &lineIndex);
        if (lineKind == kLevelLine) currentLevel = lineIndex;
        const bool match = kind == kLevelLine ? lineKind == kLevelLine && lineIndex == level
                                              : lineKind == kRuleLine && currentLevel == level &&
                                                    lineIndex == index;
        if (match) {
            m_list.SetCurSel(line);
            break;
        }
    }
    m_nPrevSelection = m_list.GetCurSel();
}

void CStructureDesigner::SelectLevel(int index) {
    SelectItem(kLevelLine, index, index);
}

void CStructureDesigner::SelectRule(int level, int rule) {
    SelectItem(kRuleLine, level, rule);
}

void CStructureDesigner::OnNewLevel() {
    if (CQvView* view = GetDesignersView())
        view->ShowStructureProperties(1, &m_pLevels, -1, this, TRUE);
}

void CStructureDesigner::OnNewRule() {
    if (m_list.GetCount() == 0) {
        AfxMessageBox("Please create a new level first.", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int line = m_list.GetCurSel();
    StructureLevel* level = GetLevelOfLine(line == LB_ERR ? 0 : line);
    if (CQvView* view = GetDesignersView()) view->ShowStructureProperties(2, level, -1, this, TRUE);
}

void CStructureDesigner::OnRuleProperties() {
    const int line = m_list.GetCurSel();
    int kind = 0;
    int index = -1;
    LineItem(line, &kind, &index);
    CQvView* view = GetDesignersView();
    if (!view || kind == 0) return;
    // A level is given as the list's head and an index, since editing the list may change the
    // head; a rule as its level and an index.
    if (kind == kLevelLine)
        view->ShowStructureProperties(1, &m_pLevels, static_cast<SHORT>(index), this, TRUE);
    else
        view->ShowStructureProperties(2, GetLevelOfLine(line), static_cast<SHORT>(index), this,
                                      TRUE);
}

void CStructureDesigner::OnItemSelChange() {
    CQvView* view = GetDesignersView();
    const int line = m_list.GetCurSel();
    int kind = 0;
    int index = -1;
    LineItem(line, &kind, &index);
    // An open sheet follows the selection; while none is visible, selecting a line opens nothing.
    if (view && view->IsStructurePropertiesVisible() && kind != 0) {
        const int answer =
            kind == kLevelLine
                ? view->ShowStructureProperties(1, &m_pLevels, static_cast<SHORT>(index), this,
                                                FALSE)
                : view->ShowStructureProperties(2, GetLevelOfLine(line), static_cast<SHORT>(index),
                                                this, FALSE);
        if (answer == 2) {
            // The sheet refused to switch, so the selection returns to the item it still shows.
            // SetCurSel sends no LBN_SELCHANGE, so this does not call the handler again.
            m_list.SetCurSel(m_nPrevSelection);
            return;
        }
    }
    m_nPrevSelection = m_list.GetCurSel();
}

void CStructureDesigner::OnDelete() {
    const int line = m_list.GetCurSel();
    int kind = 0;
    int index = -1;
    LineItem(line, &kind, &index);
    if (kind == 0) return;
    if (kind == kLevelLine) {
        if (AfxMessageBox("Are you sure you want to delete this level and all rules in it?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // The first level may be the one deleted, so the returned head must be kept.
        m_pLevels = DeleteLevel(m_pLevels, index);
    } else {
        DeleteRule(GetLevelOfLine(line), index);
    }
    DestroySheets();
    const int top = m_list.GetTopIndex();
    RefreshList();
    const int count = m_list.GetCount();
    if (count > 0) m_list.SetCurSel(line < count ? line : count - 1);
    m_list.SetTopIndex(top);
    m_nPrevSelection = m_list.GetCurSel();
    SetRulesModified();
}

void CStructureDesigner::Move(int direction) {
    const int line = m_list.GetCurSel();
    int kind = 0;
    int index = -1;
    LineItem(line, &kind, &index);
    if (kind == 0) return;
    CQvView* view = GetDesignersView();
    if (view && view->IsStructurePropertiesVisible()) {
        // A cancel in the sheet also cancels the move, before anything in the model has changed.
        if (!CloseSheets()) return;
    }
    const int target = index + direction;
    if (kind == kLevelLine) {
        // The first item cannot go further up nor the last further down; such a move ends without
        // marking a change.
        if (target < 0 || target >= CountLevels(m_pLevels)) return;
        m_pLevels = SwapLevels(m_pLevels, index, target);
        RefreshList();
        SelectLevel(target);
    } else {
        StructureLevel* level = GetLevelOfLine(line);
        // The limit is the level's own rule count, so a rule never moves into a neighbouring
        // level.
        if (target < 0 || target >= CountRules(level)) return;
        SwapRules(level, index, target);
        int levelIndex = 0;
        while (GetLevel(m_pLevels, levelIndex) != level) ++levelIndex;
        RefreshList();
        SelectRule(levelIndex, target);
    }
    SetRulesModified();
}

BOOL CStructureDesigner::ApplyRules(LPCSTR rtf, LPCSTR output) {
    // The test runs on the levels in memory, so it includes changes not yet saved. The callback
    // receives this designer as its context.
    return ApplyStructureRules(m_pContext, rtf, output, nullptr, nullptr, nullptr, nullptr,
                               m_pLevels, 0, 0, 1, 0, nullptr, nullptr, nullptr, nullptr,
                               &CRuleDesignerBase::TestProgressCallback, this);
}
