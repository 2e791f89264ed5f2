// The structure level and rule sheets and the rule header (see structure_properties.h).
#include "designers/structure_properties.h"

#include <new>
#include <vector>

#include "designers/designer_ids.h"
#include "designers/list_editor.h"
#include "designers/list_separator.h"
#include "designers/rule_sheet_layout.h"
#include "designers/separated_list.h"
#include "designers/structure_designer.h"
#include "designers/style_list.h"
#include "foundation/problem.h"
#include "foundation/window_position.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_ids.h"
#include "tfx/tfx_error.h"

namespace {

// The position of level in the list; -1 when it is not there.
int IndexOfLevel(StructureLevel* first, const StructureLevel* level) {
    // The walk ends when GetLevel returns null past the last level. Levels are compared by address
    // and not by name, so two levels with the same name stay distinct.
    for (int i = 0; StructureLevel* l = GetLevel(first, i); ++i) {
        if (l == level) return i;
    }
    return -1;
}

// The view's structure sheet pointer cleared when it names sheet.
void ForgetStructureSheet(CWnd* sheet) {
    // The pointer is compared before it is cleared, so a sheet that closes does not wipe the entry
    // of another one. Pointer and kind are reset together so that they agree.
    CQvView* view = GetDesignersView();
    if (view && view->m_pStructureSheet == sheet) {
        view->m_pStructureSheet = nullptr;
        view->m_nStructureSheetKind = 0;
    }
}

// Meant for small numbers from 2 up: 2 gives 2nd, 3 gives 3rd, 4 gives 4th. The one caller passes
// a condition index above 0 plus one, so 1 does not occur.
std::string Ordinal(int n) {
    const char* suffix = n == 2 ? "nd" : n == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

}  // namespace

// The shared base.

CStructurePropertySheet::CStructurePropertySheet(LPCSTR caption, CWnd* parent,
                                                 CStructureDesigner* designer, CQvDoc* document)
    : CRulePropertySheet("StructureProperties", caption, parent),
      m_chSeparator(ReadListSeparator(document, kStructureDesignerSettings)),
      m_pDesigner(designer),
      m_pDocument(document) {}

BOOL CStructurePropertySheet::CreateSheet(CWnd* parent) {
    return Create(parent, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_VISIBLE);
}

// Follows a successful store. Without it AskToSave would go on asking about edits that are already
// in the model.
void CStructurePropertySheet::ClearModified() {
    for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->SetModified(FALSE);
}

// Returns 1 when the caller may go on and 2 when the sheet must stay as it is. A sheet without
// modified pages gives 1 with no question. The flags are not cleared here, whichever answer is
// given.
SHORT CStructurePropertySheet::AskToSave(LPCSTR question) {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (!GetPage(i)->IsModified()) continue;
        const int choice = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (choice == IDCANCEL) return 2;
        // Yes whose store fails (the reason was shown) keeps the sheet with the author's edits.
        if (choice == IDYES && !StoreItem(TRUE)) return 2;
        // Reached after No or after a Yes that was stored. Leaving at the first modified page
        // means one question, however many pages were changed.
        return 1;
    }
    return 1;
}

// Drops the edits without a question. Destroying the window runs the sheet's WM_DESTROY handler,
// which deletes the object, so nothing may use the sheet after this call.
void CStructurePropertySheet::OnCancel() {
    DestroyWindow();
}

// When the store fails, the pages keep their modified flags, so the edits still count as unsaved.
void CStructurePropertySheet::OnApplyNow() {
    if (StoreItem(TRUE)) ClearModified();
}

// The level sheet.

CStructureLevelProperties::CStructureLevelProperties(CQvDoc* document, StructureLevel** listHead,
                                                     SHORT index, CWnd* parent,
                                                     CStructureDesigner* designer)
    : CStructurePropertySheet("Structure Level Properties", parent, designer, document),
      m_ppListHead(listHead),
      m_nIndex(index) {
    // A negative index stands for a level that does not exist yet; StoreItem creates it. The list
    // head is kept as a pointer to the caller's pointer, because inserting a level can change
    // which one is first.
    m_pLevel = index < 0 ? nullptr : ::GetLevel(*listHead, index);
    m_pGeneral = new (std::nothrow) CGeneralLevelSDPage(this);
    m_pNodes = new (std::nothrow) CNodesSDPage(this);
    // The creation handler and StoreItem use both pages without a null test, so a sheet that lacks
    // one must not be given a window.
    m_bComplete = m_pGeneral && m_pNodes;
    if (!m_bComplete) return;
    AddPage(m_pGeneral);
    AddPage(m_pNodes);
}

// The sheet owns its pages. Deleting a null pointer does nothing, so this also serves a sheet
// whose pages were only partly allocated.
CStructureLevelProperties::~CStructureLevelProperties() {
    delete m_pGeneral;
    delete m_pNodes;
}

const MessageMap& CStructureLevelProperties::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertySheet::GetMessageMap(),
        {
            OnMessage(WM_CREATE, &CStructureLevelProperties::OnCreateSheet),
            OnMessage(WM_DESTROY, &CStructureLevelProperties::OnDestroySheet),
        });
    return map;
}

// Returning -1 from WM_CREATE makes Windows give up the window. The base has to succeed first, as
// the later steps work on the pages and buttons it has set up.
LRESULT CStructureLevelProperties::OnCreateSheet(WPARAM wParam, LPARAM lParam) {
    if (CQvPropertySheet::OnCreate(wParam, lParam) == -1) return -1;
    if (CWnd* name = m_pGeneral->GetDlgItem(IDC_LEVEL_NAME)) name->SetFocus();
    PlaceHeaderAndButtons(this, nullptr);
    RestorePosition();
    SetDialogFont(this);
    return 0;
}

// The default handling and the view's pointer come first, while the object still exists. The
// delete must stay last, since no member can be used after it.
void CStructureLevelProperties::OnDestroySheet() {
    Default();
    ForgetStructureSheet(this);
    delete this;
}

// The position is saved whatever the answer was, even when the author cancels and the sheet stays
// open.
SHORT CStructureLevelProperties::SaveModified() {
    const SHORT answer = AskToSave("Save changes to this structure level?");
    SavePosition();
    return answer;
}

// Points the open sheet at another level, or at a new one for a negative index. Here item is the
// address of the list head, while the rule sheet's SelectItem takes a level. The old edits are
// settled first because StoreItem writes to m_pLevel; on 2 the sheet keeps its level.
SHORT CStructureLevelProperties::SelectItem(void* item, SHORT index) {
    if (SaveModified() == 2) return 2;
    m_ppListHead = static_cast<StructureLevel**>(item);
    m_nIndex = index;
    m_pLevel = index < 0 ? nullptr : ::GetLevel(*m_ppListHead, index);
    // The pages fetch their data through GetLevel, so they may be reloaded only after m_pLevel has
    // been changed.
    m_pGeneral->Reload();
    m_pNodes->Reload();
    SavePosition();
    return 1;
}

// Reads the pages, creates the level if needed, then writes the shared settings into all its rules
// and updates the designer. The parameter is ignored: a level name is required in every case, and
// an empty one is refused before the model is touched.
BOOL CStructureLevelProperties::StoreItem(BOOL) {
    const std::string name = m_pGeneral->GetLevelName();
    const WORD linkKind = m_pGeneral->GetHotwordType();
    const WORD nodeType = m_pGeneral->GetNodeType();
    if (name.empty()) {
        AfxMessageBox("Please enter a level name.", MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    BOOL isNew = FALSE;
    // An empty list counts as a new level even when m_pLevel is set. The place is asked of the
    // designer at the time of storing: the index of the selected level, or 0 when a rule or
    // nothing is selected.
    if (!m_pLevel || !*m_ppListHead) {
        int kind = 0;
        m_nIndex = m_pDesigner->GetSelectedLevel(&kind);
        StructureLevel* inserted = nullptr;
        *m_ppListHead = InsertLevel(*m_ppListHead, m_nIndex, name.c_str(), &inserted);
        if (!inserted) {
            TfxError("ERR_TFXOUTOFMEMORY");
            return FALSE;
        }
        m_pLevel = inserted;
        isNew = TRUE;
    }
    SetLevelName(m_pLevel, name.c_str());
    const int rules = CountRules(m_pLevel);
    // The link kind, the node type and the node lists are the same for the whole level, but the
    // four templates belong to each rule. They are read from the rule and passed back unchanged.
    for (int i = 0; i < rules; ++i) {
        StructureRule* rule = GetRule(m_pLevel, i);
        LPCSTR nodeId = nullptr;
        LPCSTR hotwordId = nullptr;
        LPCSTR publicName = nullptr;
        LPCSTR exportName = nullptr;
        GetRuleFields(rule, nullptr, &nodeId, &hotwordId, &publicName, &exportName, nullptr,
                      nullptr);
        // The setter frees the strings it replaces: copy them first.
        const std::string keep[4] = {nodeId ? nodeId : "", hotwordId ? hotwordId : "",
                                     publicName ? publicName : "", exportName ? exportName : ""};
        // Remembers which templates were null, as the copies above turn null into empty text. If a
        // rule has no public name, field(2) passes null again and not an empty string.
        const bool present[4] = {nodeId != nullptr, hotwordId != nullptr, publicName != nullptr,
                                 exportName != nullptr};
        auto field = [&](int n) { return present[n] ? keep[n].c_str() : nullptr; };
        // Node type 1 gives the flags isolated 1 and view 0, type 2 gives 0 and 1, and type 0
        // clears both, so this store does not set the two together.
        SetRuleFields(rule, linkKind, field(0), field(1), field(2), field(3), nodeType == 1,
                      nodeType == 2);
        m_pNodes->Store(rule);
    }
    m_pDesigner->SetRulesModified();
    m_pDesigner->RefreshList();
    // The selection follows the refresh, because the new level has to be in the list before its
    // line can be selected.
    if (isNew) m_pDesigner->SelectLevel(m_nIndex);
    return TRUE;
}

// A refused or failed store returns early, so the sheet stays open with its edits.
void CStructureLevelProperties::OnOK() {
    if (!StoreItem(TRUE)) return;
    CQvPropertySheet::OnOK();
}

// The rule header.

CStructureRuleHeader::CStructureRuleHeader(CStructureProperties* sheet) : m_pSheet(sheet) {
    // The same character joins the list in Load and splits it in StoreNearExclusions, so it has to
    // be the sheet's own separator in both.
    m_chSeparator = sheet->GetListSeparator();
}

// The fields are loaded only after the bar's controls have been created. On FALSE the sheet's
// creation handler returns -1, and the sheet does not open.
BOOL CStructureRuleHeader::Create(CStructureProperties* sheet) {
    m_pSheet = sheet;
    if (!CQvDialogBar::Create(sheet, IDD_STRUCTURE_RULE_HEADER, WS_VISIBLE | CBRS_NOALIGN,
                              IDD_STRUCTURE_RULE_HEADER))
        return FALSE;
    SubclassChildrenIn3d(this);
    Load();
    return TRUE;
}

void CStructureRuleHeader::Load() {
    const RulePattern* condition = m_pSheet->GetCondition();
    LPCSTR text = nullptr;
    LPCSTR style = nullptr;
    if (condition) GetPatternFields(condition, &text, &style, nullptr, nullptr, nullptr, nullptr);
    // Setting the text of an edit control sends EN_CHANGE just as typing does. The flag makes
    // OnChange ignore these messages; otherwise a sheet would count as modified as soon as it was
    // loaded.
    m_bLoading = TRUE;
    SetDlgItemText(IDC_SEARCH_TERM, text ? text : "");
    SetDlgItemText(IDC_CONDITION_STYLE, style ? style : "");
    SetDlgItemText(
        IDC_HEADER_NEAR_EXCLUSIONS,
        JoinSeparatedList(ReadModelList(condition, kPatternNearExclusionRules), m_chSeparator));
    m_bLoading = FALSE;
}

// Replaces the condition's whole list with what the field shows, so an entry deleted from the text
// is gone from the model as well.
void CStructureRuleHeader::StoreNearExclusions(RulePattern* condition) {
    std::string text;
    GetDlgItemText(IDC_HEADER_NEAR_EXCLUSIONS, text);
    ReplaceModelList(condition, kPatternNearExclusionRules,
                     SplitSeparatedList(text, m_chSeparator));
}

std::string CStructureRuleHeader::GetSearchTerm() const {
    std::string text;
    GetDlgItemText(IDC_SEARCH_TERM, text);
    return text;
}

std::string CStructureRuleHeader::GetStyle() const {
    std::string text;
    GetDlgItemText(IDC_CONDITION_STYLE, text);
    return text;
}

// Each command goes to the popup handling first, with the id from the low word, and then to CWnd's
// window procedure, passing over that of CQvDialogBar. Other messages take the usual way through
// the dialog bar.
LRESULT CStructureRuleHeader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        OnPopupCommand(message, LOWORD(wParam), this);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    return CQvDialogBar::WindowProc(message, wParam, lParam);
}

const MessageMap& CStructureRuleHeader::GetMessageMap() const {
    static const MessageMap map(
        CQvDialogBar::GetMessageMap(),
        {
            OnNotify(IDC_SEARCH_TERM, EN_CHANGE, &CStructureRuleHeader::OnChange),
            OnNotify(IDC_CONDITION_STYLE, EN_CHANGE, &CStructureRuleHeader::OnChange),
            OnNotify(IDC_HEADER_NEAR_EXCLUSIONS, EN_CHANGE, &CStructureRuleHeader::OnChange),
            OnNotify(IDC_SEARCH_PATTERN_BUTTON, BN_CLICKED, &CStructureRuleHeader::OnSearchPattern),
            OnNotify(IDC_HEADER_NEAR_PATTERN, BN_CLICKED, &CStructureRuleHeader::OnNearPattern),
            OnNotify(IDC_HEADER_NEAR_LIST, BN_CLICKED, &CStructureRuleHeader::OnNearList),
            OnNotify(IDC_HEADER_STYLE_BUTTON, BN_CLICKED, &CStructureRuleHeader::OnStyle),
            OnNotify(IDC_FOLLOWED_BY, BN_CLICKED, &CStructureRuleHeader::OnFollowedBy),
        });
    return map;
}

// The header is not a page, and AskToSave looks only at pages, so its edits are recorded on the
// Contexts page. Each rule sheet has that page, whereas the General page exists for the first
// condition alone.
void CStructureRuleHeader::OnChange() {
    if (!m_bLoading) m_pSheet->GetContextsPage()->SetModified(TRUE);
}

// The header passes itself both as the menu's owner and as the popup state, so the chosen command
// comes back to its own WindowProc.
void CStructureRuleHeader::OnSearchPattern() {
    ShowPatternMenu(this, ::GetDlgItem(m_hWnd, IDC_SEARCH_TERM),
                    ::GetDlgItem(m_hWnd, IDC_SEARCH_PATTERN_BUTTON), this);
}

void CStructureRuleHeader::OnNearPattern() {
    ShowPatternMenu(this, ::GetDlgItem(m_hWnd, IDC_HEADER_NEAR_EXCLUSIONS),
                    ::GetDlgItem(m_hWnd, IDC_HEADER_NEAR_PATTERN), this);
}

// The editor works on a copy of the joined text, and the field changes only on OK. It shares the
// header's separator, so its result can be put back as it is. The dialog is deleted after either
// answer.
void CStructureRuleHeader::OnNearList() {
    std::string text;
    GetDlgItemText(IDC_HEADER_NEAR_EXCLUSIONS, text);
    CListEditorDlg* editor =
        new (std::nothrow) CListEditorDlg(kListPatterns, "Edit Word List", text.c_str(), this,
                                          m_chSeparator, this, this, m_pSheet->GetDocument());
    if (!editor) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return;
    }
    if (editor->DoModal() == IDOK) SetDlgItemText(IDC_HEADER_NEAR_EXCLUSIONS, editor->GetResult());
    delete editor;
}

void CStructureRuleHeader::OnStyle() {
    CStyleListDlg* styles =
        new (std::nothrow) CStyleListDlg(m_pSheet->GetDocument(), GetStyle().c_str(), this);
    if (!styles) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return;
    }
    if (styles->DoModal() == IDOK) {
        SetDlgItemText(IDC_CONDITION_STYLE, styles->GetStyle());
        // Marks the edit directly, so a style picked from the dialog counts as a change even
        // without the field's EN_CHANGE message.
        if (!m_bLoading) m_pSheet->GetContextsPage()->SetModified(TRUE);
    }
    delete styles;
}

void CStructureRuleHeader::OnFollowedBy() {
    m_pSheet->OnFollowedBy();
}

// Offers the expressions of all the rule's conditions in order, with the count handed from call to
// call. The edited condition contributes the header's current text, not the stored one. With two
// stored conditions and index 1 edited, the menu takes the stored first pattern and then the
// header's text.
WORD CStructureRuleHeader::FillExpressions(CMenu* menu) {
    WORD count = 0;
    StructureRule* rule = m_pSheet->GetRule();
    const int conditions = rule ? CountPatterns(rule) : 0;
    const int edited = m_pSheet->GetConditionIndex();
    const std::string current = GetSearchTerm();
    for (int i = 0; i < conditions; ++i) {
        if (i == edited) {
            count = AddExpressionItems(current.c_str(), menu, count);
            continue;
        }
        LPCSTR text = nullptr;
        GetPatternFields(GetPattern(rule, i), &text, nullptr, nullptr, nullptr, nullptr, nullptr);
        count = AddExpressionItems(text, menu, count);
    }
    // A condition not yet stored comes last.
    if (edited >= conditions) count = AddExpressionItems(current.c_str(), menu, count);
    return count;
}

WORD CStructureRuleHeader::FillVariables(CMenu* menu) {
    return AddVariableItems(m_pSheet->GetVariablesPage(), menu);
}

// The rule sheet.

CStructureProperties::CStructureProperties(CQvDoc* document, StructureLevel* level, SHORT ruleIndex,
                                           CWnd* parent, CStructureDesigner* designer,
                                           WORD conditionIndex)
    : CStructurePropertySheet("Structure Rule Properties", parent, designer, document),
      m_pLevel(level),
      m_nRuleIndex(ruleIndex),
      m_nConditionIndex(conditionIndex) {
    // A negative index or a missing level leaves the rule null, which marks it as new for
    // StoreItem.
    m_pRule = ruleIndex < 0 || !level ? nullptr : ::GetRule(level, ruleIndex);
    // A rule with one pattern opened at condition index 1 has no such condition yet: 1 > 1 is
    // false, so the pointer stays null and StoreItem inserts the condition later.
    m_pCondition = m_pRule && CountPatterns(m_pRule) > conditionIndex
                       ? GetPattern(m_pRule, conditionIndex)
                       : nullptr;
    // The templates belong to the rule and not to a condition, so they are edited on the first
    // condition's sheet alone. Elsewhere m_pGeneral stays null, and the other methods test it for
    // that reason.
    if (conditionIndex == 0) m_pGeneral = new (std::nothrow) CGeneralRuleSDPage(this);
    m_pContexts = new (std::nothrow) CContextsSDPage(this);
    m_pVariables = new (std::nothrow) CVariablesSDPage(this);
    m_pFont = new (std::nothrow) CFontSDPage(this);
    m_pFormat = new (std::nothrow) CFormatSDPage(this);
    // A missing General page counts as a failure only for condition 0. The remaining four pages
    // are needed for every condition, and ReloadAll and StoreItem use them without a test.
    m_bComplete =
        (conditionIndex != 0 || m_pGeneral) && m_pContexts && m_pVariables && m_pFont && m_pFormat;
    if (!m_bComplete) return;
    if (m_pGeneral) AddPage(m_pGeneral);
    AddPage(m_pContexts);
    AddPage(m_pFormat);
    AddPage(m_pFont);
    AddPage(m_pVariables);
}

CStructureProperties::~CStructureProperties() {
    delete m_pHeader;
    delete m_pGeneral;
    delete m_pContexts;
    delete m_pVariables;
    delete m_pFont;
    delete m_pFormat;
}

const MessageMap& CStructureProperties::GetMessageMap() const {
    static const MessageMap map(CQvPropertySheet::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &CStructureProperties::OnCreateSheet),
                                    OnMessage(WM_DESTROY, &CStructureProperties::OnDestroySheet),
                                });
    return map;
}

LRESULT CStructureProperties::OnCreateSheet(WPARAM wParam, LPARAM lParam) {
    if (CQvPropertySheet::OnCreate(wParam, lParam) == -1) return -1;
    m_pHeader = new (std::nothrow) CStructureRuleHeader(this);
    // On failure the header object stays in m_pHeader, and the destructor frees it.
    if (!m_pHeader || !m_pHeader->Create(this)) return -1;
    // Index 2, for instance, gives the frame text "Only when the 3rd paragraph". On the sheet with
    // index 5 the button for a further condition is disabled, in line with the limit in
    // OnFollowedBy.
    if (m_nConditionIndex > 0) {
        m_pHeader->SetDlgItemText(IDC_CONDITION_FRAME,
                                  "Only when the " + Ordinal(m_nConditionIndex + 1) + " paragraph");
        if (CWnd* followedBy = m_pHeader->GetDlgItem(IDC_FOLLOWED_BY))
            followedBy->EnableWindow(m_nConditionIndex < 5);
    }
    PlaceHeaderAndButtons(this, m_pHeader);
    RestorePosition();
    SetDialogFont(this);
    if (CWnd* search = m_pHeader->GetDlgItem(IDC_SEARCH_TERM)) search->SetFocus();
    return 0;
}

// Runs for the first sheet and for nested ones. A sheet with an opener unlinks itself and enables
// it again; a sheet without one is cleared from the view. Each object deletes itself at the end.
void CStructureProperties::OnDestroySheet() {
    // Nested sheets go first, newest first, each enabling the one that opened it.
    if (m_pNested && m_pNested->m_hWnd) m_pNested->DestroyWindow();
    Default();
    if (m_pOpener) {
        m_pOpener->m_pNested = nullptr;
        if (m_pOpener->m_hWnd) m_pOpener->EnableWindow(TRUE);
        // The designer was disabled when condition 0 opened this sheet, so the sheet with index 1
        // enables it again. A deeper sheet leaves it disabled, as other nested sheets are still
        // open.
        if (m_nConditionIndex == 1) {
            CWnd* designer = m_pDesigner;
            if (designer && designer->m_hWnd) designer->EnableWindow(TRUE);
        }
    } else {
        ForgetStructureSheet(this);
    }
    delete this;
}

// Follows the chain of nested sheets to its end, the one not disabled by a further sheet. Without
// nested sheets the result is this sheet.
CStructureProperties* CStructureProperties::GetNewestSheet() {
    CStructureProperties* sheet = this;
    while (sheet->m_pNested) sheet = sheet->m_pNested;
    return sheet;
}

SHORT CStructureProperties::SaveModified() {
    return AskToSave("Save changes to this structure rule?");
}

// The header does not exist until the window is created, and the General page only for the first
// condition, so these two are tested.
void CStructureProperties::ReloadAll() {
    if (m_pHeader) m_pHeader->Load();
    if (m_pGeneral) m_pGeneral->Reload();
    m_pContexts->Reload();
    m_pFont->Reload();
    m_pVariables->Reload();
    m_pFormat->Reload();
}

// Here item is the level itself, not the address of a list head. Unsaved edits are settled before
// any pointer changes, since StoreItem writes to the current rule. The sheet then shows the first
// condition, or empty fields for a negative index.
SHORT CStructureProperties::SelectItem(void* item, SHORT index) {
    if (SaveModified() == 2) return 2;
    m_pLevel = static_cast<StructureLevel*>(item);
    m_nRuleIndex = index;
    m_pRule = index < 0 || !m_pLevel ? nullptr : ::GetRule(m_pLevel, index);
    m_pCondition = m_pRule ? GetPattern(m_pRule, 0) : nullptr;
    m_nConditionIndex = 0;
    ReloadAll();
    SavePosition();
    return 1;
}

// Shared by StoreItem and OnFollowedBy, and needs the header to exist. The search term is required
// for each condition, the node ID only where the General page is present.
BOOL CStructureProperties::ValidateRequired() {
    if (m_pHeader->GetSearchTerm().empty()) {
        AfxMessageBox("Please enter a search term.", MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (m_pGeneral) {
        std::string nodeId;
        m_pGeneral->GetTemplates(&nodeId, nullptr, nullptr, nullptr);
        if (nodeId.empty()) {
            AfxMessageBox("Please enter some text in the node ID field.",
                          MB_OK | MB_ICONINFORMATION);
            return FALSE;
        }
    }
    return TRUE;
}

// Lets a nested sheet that has just inserted the rule hand it to its opener, which would otherwise
// insert a second one in its own StoreItem. The opener's condition is left as it is, so a missing
// one is still created there.
void CStructureProperties::TakeRule(StructureRule* rule, SHORT ruleIndex) {
    m_pRule = rule;
    m_nRuleIndex = ruleIndex;
}

// Used once a nested sheet has stored its opener's part. Cancel could no longer take that back, so
// it is disabled, and OK shows the text for closing.
void CStructureProperties::BecomeClosable() {
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(AfxLoadString(AFX_IDS_CLOSE));
}

// Creates the rule and the condition where they are missing, then writes the templates, the
// variables and the condition's own data, and updates the designer. With validate FALSE, used when
// a nested sheet stores its opener, the required fields are not checked again.
BOOL CStructureProperties::StoreItem(BOOL validate) {
    std::string nodeId, hotwordId, publicName, exportName;
    if (m_pGeneral) m_pGeneral->GetTemplates(&nodeId, &hotwordId, &publicName, &exportName);
    const std::string search = m_pHeader->GetSearchTerm();
    const std::string style = m_pHeader->GetStyle();
    if (validate && !ValidateRequired()) return FALSE;

    BOOL isNew = FALSE;
    // The rule is inserted with empty templates at the place the designer gives: 0 when a level or
    // nothing is selected, otherwise after the selected rule. The real values are written further
    // down.
    if (!m_pRule) {
        int kind = 0;
        m_nRuleIndex = m_pDesigner->GetRuleInsertPosition(&kind);
        StructureRule* inserted = nullptr;
        InsertRule(m_pLevel, m_nRuleIndex, "", "", "", "", &inserted);
        if (!inserted) {
            TfxError("ERR_TFXOUTOFMEMORY");
            return FALSE;
        }
        m_pRule = inserted;
        isNew = TRUE;
    }
    if (!m_pCondition) {
        // Conditions have to be inserted in order, so the opener stores its own first. For a new
        // rule stored from index 2, the call passes down through index 1 to index 0, and the
        // conditions are then inserted as 0, 1 and 2.
        if (m_nConditionIndex > 0 && m_pOpener) {
            m_pOpener->TakeRule(m_pRule, m_nRuleIndex);
            if (!m_pOpener->StoreItem(FALSE)) return FALSE;
            m_pOpener->BecomeClosable();
        }
        RulePattern* inserted = nullptr;
        InsertPattern(m_pRule, m_nConditionIndex, "", "", 0, 0, 0, 0, &inserted);
        if (!inserted) {
            TfxError("ERR_TFXOUTOFMEMORY");
            return FALSE;
        }
    }
    const WORD requiredAlign = m_pFormat->GetRequiredAlignments();
    const WORD excludedAlign = m_pFormat->GetExcludedAlignments();
    const WORD requiredFlags = m_pFont->GetRequiredFormats();
    const WORD forbiddenFlags = m_pFont->GetForbiddenFormats();
    if (m_pGeneral) {
        WORD linkKind = 0;
        WORD isolated = 0;
        WORD view = 0;
        // The link kind and the two node flags are set on the level sheet. They are read back and
        // passed on unchanged, so storing a rule does not reset them.
        GetRuleFields(m_pRule, &linkKind, nullptr, nullptr, nullptr, nullptr, &isolated, &view);
        SetRuleFields(m_pRule, linkKind, nodeId.c_str(), hotwordId.c_str(), publicName.c_str(),
                      exportName.c_str(), isolated, view);
    }
    m_pVariables->StoreVariables(m_pRule);
    // Looked up by index, which serves a condition just inserted as well as one that was there
    // before.
    m_pCondition = GetPattern(m_pRule, m_nConditionIndex);
    SetPatternFields(m_pCondition, search.c_str(), style.c_str(), requiredAlign, excludedAlign,
                     requiredFlags, forbiddenFlags);
    m_pHeader->StoreNearExclusions(m_pCondition);
    m_pContexts->Store(m_pCondition);
    m_pFormat->Store(m_pCondition);
    m_pDesigner->SetRulesModified();
    m_pDesigner->RefreshList();
    // The sheet holds a pointer to its level, while the designer selects by position, so the
    // position is searched first; the third level gives 2. Only the sheet that inserted the rule
    // selects it, not an opener stored on the way.
    if (isNew)
        m_pDesigner->SelectRule(IndexOfLevel(m_pDesigner->GetLevels(), m_pLevel), m_nRuleIndex);
    return TRUE;
}

void CStructureProperties::OnOK() {
    if (!StoreItem(TRUE)) return;
    CQvPropertySheet::OnOK();
}

void CStructureProperties::OnFollowedBy() {
    // Index 5 is the last one allowed, which limits a rule edited here to six conditions. A sheet
    // can have only one nested sheet at a time.
    if (m_nConditionIndex >= 5 || m_pNested) return;
    // Nothing is opened until this sheet's own required fields are filled: the nested store
    // stores this sheet's part without validation.
    if (!ValidateRequired()) return;
    CStructureProperties* nested = new (std::nothrow)
        CStructureProperties(m_pDocument, m_pLevel, m_nRuleIndex, this, m_pDesigner,
                             static_cast<WORD>(m_nConditionIndex + 1));
    // No window exists yet, so no WM_DESTROY will delete the object, and it has to be deleted
    // here.
    if (!nested || !nested->HasAllPages()) {
        delete nested;
        TfxError("ERR_TFXOUTOFMEMORY");
        ShowProblem();
        return;
    }
    CWnd* designer = m_pDesigner;
    // Both links are set before the window is created. If creation fails halfway, OnDestroySheet
    // already runs for the nested sheet and needs them to unlink it and enable this one.
    nested->m_pOpener = this;
    m_pNested = nested;
    // Only the first condition's sheet disables the designer. For deeper sheets it is already
    // disabled, and it stays so until the sheet with index 1 closes.
    if (m_nConditionIndex == 0 && designer) designer->EnableWindow(FALSE);
    EnableWindow(FALSE);
    if (!nested->CreateSheet(this)) {
        // The window could not be made: everything disabled for it is enabled again. A sheet
        // whose window was made and destroyed has deleted itself and left the chain.
        if (m_pNested) {
            delete m_pNested;
            m_pNested = nullptr;
        }
        EnableWindow(TRUE);
        if (m_nConditionIndex == 0 && designer) designer->EnableWindow(TRUE);
        TfxError("ERR_TFXOUTOFMEMORY");
        ShowProblem();
    }
}
