// The Variables page (see variables_page.h).
#include "designers/variables_page.h"

#include "designers/designer_ids.h"
#include "designers/expression_popup.h"
#include "designers/hyperlink_properties.h"
#include "designers/list_editor.h"
#include "designers/separated_list.h"
#include "designers/structure_properties.h"

// Shows an item's variables as one separated "name=value" list and writes the edited list back.
// The base page does the loading and walking, while the two derived pages supply the storage: a
// hotword definition or a structure rule. A walk reads the edit field while the page window exists
// and the stored variables otherwise, so callers get unsaved edits when there are any to get.
// GetFirstVariable and GetNextVariable share one position, so only one walk can run at a time.
CVariablesPage::CVariablesPage(LPCSTR key, CRulePageHost* sheet)
    : CRulePage(key, IDD_VARIABLES, sheet) {}

const MessageMap& CVariablesPage::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertyPage::GetMessageMap(),
        {
            OnNotify(IDC_VARIABLE_LIST, BN_CLICKED, &CVariablesPage::OnEditList),
            OnNotify(IDC_VARIABLE_SUBSTITUTIONS, BN_CLICKED, &CVariablesPage::OnSubstitutions),
            OnNotify(IDC_VARIABLES, EN_CHANGE, &CVariablesPage::OnChange),
        });
    return map;
}

void CVariablesPage::LoadVariables() {
    if (!Exists()) return;
    // Filling the field can raise EN_CHANGE, so loading is flagged meanwhile. The old value is put
    // back instead of FALSE, which keeps an enclosing load flagged.
    const WORD wasLoading = m_bLoading;
    m_bLoading = TRUE;
    std::vector<std::string> items;
    for (int n = 0; const RuleVariable* v = StoredVariable(n); ++n) {
        LPCSTR name = nullptr;
        LPCSTR value = nullptr;
        GetVariableFields(v, &name, &value);
        items.push_back(std::string(name ? name : "") + "=" + (value ? value : ""));
    }
    ShowList(IDC_VARIABLES, items);
    m_bLoading = wasLoading;
    // Comes last, so that filling the field does not leave the page marked as changed.
    SetModified(FALSE);
}

// Starts a walk: it copies the field's text for GetNextVariable to use up, or resets the stored
// index to 0. An empty name means the end, or that there is no item.
std::string CVariablesPage::GetFirstVariable(std::string* value) {
    if (Exists()) {
        m_strScan = GetText(IDC_VARIABLES);
        return GetNextVariable(value);
    }
    if (!HasItem()) return std::string();
    m_nWalk = 0;
    return GetNextVariable(value);
}

std::string CVariablesPage::GetNextVariable(std::string* value) {
    if (Exists()) {
        // Takes the next piece off the copied text and splits it at the first unescaped '=': "a=1"
        // gives name "a" and value "1". A piece without one returns an empty name, which ends the
        // walk.
        const std::string item = TakeListPiece(m_strScan, m_pRuleSheet->GetListSeparator());
        const size_t equals = FindUnescaped(item, '=');
        if (equals == std::string::npos) return std::string();
        if (value) *value = item.substr(equals + 1);
        return item.substr(0, equals);
    }
    if (!HasItem()) return std::string();
    const RuleVariable* v = StoredVariable(m_nWalk);
    if (!v) return std::string();
    ++m_nWalk;
    LPCSTR name = nullptr;
    LPCSTR stored = nullptr;
    GetVariableFields(v, &name, &stored);
    if (value) *value = stored ? stored : "";
    return name ? name : "";
}

// Copies the pairs into a vector, so callers can change the storage afterwards without disturbing
// the walk.
std::vector<std::pair<std::string, std::string>> CVariablesPage::WalkAll() {
    std::vector<std::pair<std::string, std::string>> all;
    std::string value;
    for (std::string name = GetFirstVariable(&value); !name.empty();
         name = GetNextVariable(&value)) {
        all.emplace_back(name, value);
    }
    return all;
}

CExpressionPopup* CVariablesPage::GetPopupState() {
    return m_pRuleSheet->GetPopupState();
}

CWnd* CVariablesPage::GetPopupOwner() {
    return m_pRuleSheet->GetPopupOwner();
}

void CVariablesPage::OnEditList() {
    EditList(IDC_VARIABLES, kListSubstitutions, "Edit Variable List");
}

void CVariablesPage::OnSubstitutions() {
    CExpressionPopup* state = GetPopupState();
    // Without popup state there is no menu to show.
    if (!state) return;
    ShowSubstitutionsMenu(GetPopupOwner(), ::GetDlgItem(m_hWnd, IDC_VARIABLES),
                          ::GetDlgItem(m_hWnd, IDC_VARIABLE_SUBSTITUTIONS), state);
}

void CVariablesPage::OnChange() {
    MarkModified();
}

CVariablesHDPage::CVariablesHDPage(CHyperLinkProperties* sheet)
    : CVariablesPage("VariablesHD", sheet), m_pSheet(sheet) {}

// Null for a missing definition, which the walking loops treat as the end.
RuleVariable* CVariablesHDPage::StoredVariable(int n) {
    HotwordDefinition* definition = m_pSheet->GetDefinition();
    return definition ? GetDefinitionVariable(definition, n) : nullptr;
}

BOOL CVariablesHDPage::HasItem() {
    return m_pSheet->GetDefinition() != nullptr;
}

// Replaces the definition's variables with those in the field. If the page was never opened, the
// stored ones are left as they are.
void CVariablesHDPage::StoreVariables(HotwordDefinition* definition) {
    if (!Exists() || !definition) return;
    // Collected before the old variables go. The loop below deletes index 0 until none is left, as
    // the rest move up.
    const auto variables = WalkAll();
    while (CountDefinitionVariables(definition) > 0) DeleteDefinitionVariable(definition, 0);
    // Inserting at i keeps the order of the field.
    for (size_t i = 0; i < variables.size(); ++i) {
        InsertDefinitionVariable(definition, static_cast<int>(i), variables[i].first.c_str(),
                                 variables[i].second.c_str(), nullptr);
    }
}

CVariablesSDPage::CVariablesSDPage(CStructureProperties* sheet)
    : CVariablesPage("VariablesSD", sheet), m_pSheet(sheet) {}

RuleVariable* CVariablesSDPage::StoredVariable(int n) {
    StructureRule* rule = m_pSheet->GetRule();
    return rule ? GetRuleVariable(rule, n) : nullptr;
}

BOOL CVariablesSDPage::HasItem() {
    return m_pSheet->GetRule() != nullptr;
}

// Works like the hotword page's version, but on a structure rule: without a page window or rule it
// changes nothing.
void CVariablesSDPage::StoreVariables(StructureRule* rule) {
    if (!Exists() || !rule) return;
    const auto variables = WalkAll();
    while (CountRuleVariables(rule) > 0) DeleteRuleVariable(rule, 0);
    for (size_t i = 0; i < variables.size(); ++i) {
        InsertRuleVariable(rule, static_cast<int>(i), variables[i].first.c_str(),
                           variables[i].second.c_str(), nullptr);
    }
}
