// The pages of the structure level and rule sheets (see structure_pages.h).
#include "designers/structure_pages.h"

#include "designers/designer_ids.h"
#include "designers/expression_popup.h"
#include "designers/structure_properties.h"

namespace {

// Ties a radio button's control id to the value stored for it. CheckType shows a value through
// such a table and CheckedType reads it back, so a new type needs one entry in its table, besides
// its button and message map line.
struct TypeButton {
    int id;
    WORD value;
};

// In the order they are looked at: the first checked one counts.
constexpr TypeButton kHotwordTypes[] = {{IDC_HOTWORD_FLIP, kLinkFlip},
                                        {IDC_HOTWORD_JUMP, kLinkJump},
                                        {IDC_HOTWORD_POPUP, kLinkPopup},
                                        {IDC_HOTWORD_FLOATING, kLinkFloating}};
// The values are the sheet's own node type code, not fields of a rule: StoredTypes builds them
// from a rule's isolated and view flags, and the level sheet's StoreItem turns 1 and 2 back into
// those flags.
constexpr TypeButton kNodeTypes[] = {
    {IDC_NODE_NORMAL, 0}, {IDC_NODE_ISOLATED, 1}, {IDC_NODE_VIEW, 2}};

// Walks the table in order and returns the first checked button's value. With no button checked
// the result is 0, which for kNodeTypes is the same as Normal.
template <size_t N>
WORD CheckedType(const CWnd* page, const TypeButton (&buttons)[N]) {
    for (const TypeButton& b : buttons) {
        if (page->IsDlgButtonChecked(b.id)) return b.value;
    }
    return 0;
}

// Writes every button of the group, so the check of the previous value is cleared too. A value
// that is not in the table leaves the whole group unchecked.
template <size_t N>
void CheckType(CWnd* page, const TypeButton (&buttons)[N], WORD value) {
    for (const TypeButton& b : buttons) page->CheckDlgButton(b.id, b.value == value ? 1 : 0);
}

// Turns a null from the model into an empty string, since a std::string must not be built from a
// null pointer. The result is a copy that no longer depends on the model's buffer.
std::string Copy(LPCSTR text) {
    return text ? text : "";
}

}  // namespace

// General page of a level.

CGeneralLevelSDPage::CGeneralLevelSDPage(CStructureLevelProperties* sheet)
    : CRulePage("GeneralLevelSD", IDD_GENERAL_LEVEL_SD, sheet), m_pSheet(sheet) {}

// The map is built once, on the first call. Every control of the page leads to the same handler,
// because the page keeps no separate record of which value was edited.
const MessageMap& CGeneralLevelSDPage::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertyPage::GetMessageMap(),
        {
            OnNotify(IDC_LEVEL_NAME, EN_CHANGE, &CGeneralLevelSDPage::OnChange),
            OnNotify(IDC_NODE_NORMAL, BN_CLICKED, &CGeneralLevelSDPage::OnChange),
            OnNotify(IDC_NODE_ISOLATED, BN_CLICKED, &CGeneralLevelSDPage::OnChange),
            OnNotify(IDC_NODE_VIEW, BN_CLICKED, &CGeneralLevelSDPage::OnChange),
            OnNotify(IDC_HOTWORD_FLIP, BN_CLICKED, &CGeneralLevelSDPage::OnChange),
            OnNotify(IDC_HOTWORD_JUMP, BN_CLICKED, &CGeneralLevelSDPage::OnChange),
            OnNotify(IDC_HOTWORD_POPUP, BN_CLICKED, &CGeneralLevelSDPage::OnChange),
            OnNotify(IDC_HOTWORD_FLOATING, BN_CLICKED, &CGeneralLevelSDPage::OnChange),
        });
    return map;
}

// Reads the types from the first rule alone. That rule can stand for the level because the sheet's
// StoreItem writes the same link kind and node type into each of its rules.
void CGeneralLevelSDPage::StoredTypes(WORD* hotwordType, WORD* nodeType) {
    *hotwordType = kLinkFlip;
    *nodeType = 0;
    StructureLevel* level = m_pSheet->GetLevel();
    // A new level, or one that has no rules yet, keeps the defaults set above, and GetRule is not
    // asked for a rule that is not there.
    if (!level || CountRules(level) == 0) return;
    WORD kind = 0;
    WORD isolated = 0;
    WORD view = 0;
    // A link kind other than Floating, Jump or Popup reads as Flip. Isolated is tested before
    // view, so a rule with both flags set gives node type 1, and one with view alone gives 2.
    GetRuleFields(GetRule(level, 0), &kind, nullptr, nullptr, nullptr, nullptr, &isolated, &view);
    *hotwordType =
        (kind == kLinkFloating || kind == kLinkJump || kind == kLinkPopup) ? kind : kLinkFlip;
    *nodeType = isolated ? 1 : view ? 2 : 0;
}

void CGeneralLevelSDPage::Load() {
    const StructureLevel* level = m_pSheet->GetLevel();
    // The :: is needed: inside the class, the page's own GetLevelName hides the model's function
    // of that name.
    SetText(IDC_LEVEL_NAME, level ? Copy(::GetLevelName(level)) : std::string());
    WORD hotwordType = 0;
    WORD nodeType = 0;
    StoredTypes(&hotwordType, &nodeType);
    CheckType(this, kHotwordTypes, hotwordType);
    CheckType(this, kNodeTypes, nodeType);
}

// While the page has no window the name comes from the model, so storing a sheet whose General
// page was not opened writes the old name back. A new level without a window gives an empty name,
// which StoreItem refuses.
std::string CGeneralLevelSDPage::GetLevelName() {
    if (Exists()) return GetText(IDC_LEVEL_NAME);
    const StructureLevel* level = m_pSheet->GetLevel();
    return level ? Copy(::GetLevelName(level)) : std::string();
}

// StoredTypes writes through both pointers without a test, so the unwanted node type needs a
// variable as well. GetNodeType does the same the other way round.
WORD CGeneralLevelSDPage::GetHotwordType() {
    if (Exists()) return CheckedType(this, kHotwordTypes);
    WORD hotwordType = 0;
    WORD nodeType = 0;
    StoredTypes(&hotwordType, &nodeType);
    return hotwordType;
}

WORD CGeneralLevelSDPage::GetNodeType() {
    if (Exists()) return CheckedType(this, kNodeTypes);
    WORD hotwordType = 0;
    WORD nodeType = 0;
    StoredTypes(&hotwordType, &nodeType);
    return nodeType;
}

void CGeneralLevelSDPage::OnChange() {
    MarkModified();
}

// Nodes page of a level.

CNodesSDPage::CNodesSDPage(CStructureLevelProperties* sheet)
    : CNodesPage("NodesSD", sheet, kRuleNodeInclusions, kRuleNodeExclusions), m_pSheet(sheet) {}

// Only the display is tied to the first rule. On a store the sheet hands this page each rule of
// the level in turn, so the lists shown here replace those of the later rules too.
StructureRule* CNodesSDPage::CurrentItem() {
    StructureLevel* level = m_pSheet->GetLevel();
    return level ? GetRule(level, 0) : nullptr;
}

// "IDs and Names" page of a rule.

CGeneralRuleSDPage::CGeneralRuleSDPage(CStructureProperties* sheet)
    : CRulePage("GeneralRuleSD", IDD_GENERAL_RULE_SD, sheet), m_pSheet(sheet) {}

// The four edits share one handler, while each substitutions button has its own, which names the
// edit that belongs to it.
const MessageMap& CGeneralRuleSDPage::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertyPage::GetMessageMap(),
        {
            OnNotify(IDC_NODE_ID, EN_CHANGE, &CGeneralRuleSDPage::OnChange),
            OnNotify(IDC_RULE_HOTWORD_ID, EN_CHANGE, &CGeneralRuleSDPage::OnChange),
            OnNotify(IDC_PUBLIC_NAME, EN_CHANGE, &CGeneralRuleSDPage::OnChange),
            OnNotify(IDC_EXPORT_NAME, EN_CHANGE, &CGeneralRuleSDPage::OnChange),
            OnNotify(IDC_NODE_ID_SUBST, BN_CLICKED, &CGeneralRuleSDPage::OnNodeIdSubstitutions),
            OnNotify(IDC_HOTWORD_ID_SUBST, BN_CLICKED,
                     &CGeneralRuleSDPage::OnHotwordIdSubstitutions),
            OnNotify(IDC_PUBLIC_NAME_SUBST, BN_CLICKED,
                     &CGeneralRuleSDPage::OnPublicNameSubstitutions),
            OnNotify(IDC_EXPORT_NAME_SUBST, BN_CLICKED,
                     &CGeneralRuleSDPage::OnExportNameSubstitutions),
        });
    return map;
}

// The fields are filled even without a rule: they are then set to empty text, so moving the sheet
// to a new rule does not leave the previous rule's templates on show.
void CGeneralRuleSDPage::Load() {
    std::string nodeId, hotwordId, publicName, exportName;
    if (const StructureRule* rule = m_pSheet->GetRule()) {
        LPCSTR a = nullptr, b = nullptr, c = nullptr, d = nullptr;
        GetRuleFields(rule, nullptr, &a, &b, &c, &d, nullptr, nullptr);
        nodeId = Copy(a);
        hotwordId = Copy(b);
        publicName = Copy(c);
        exportName = Copy(d);
    }
    SetText(IDC_NODE_ID, nodeId);
    SetText(IDC_RULE_HOTWORD_ID, hotwordId);
    SetText(IDC_PUBLIC_NAME, publicName);
    SetText(IDC_EXPORT_NAME, exportName);
}

// Collects all four texts first and then hands out those asked for. Each output may be null:
// ValidateRequired takes the node ID alone, and StoreItem takes all four. With neither a window
// nor a rule, all are empty.
void CGeneralRuleSDPage::GetTemplates(std::string* nodeId, std::string* hotwordId,
                                      std::string* publicName, std::string* exportName) {
    std::string values[4];
    if (Exists()) {
        values[0] = GetText(IDC_NODE_ID);
        values[1] = GetText(IDC_RULE_HOTWORD_ID);
        values[2] = GetText(IDC_PUBLIC_NAME);
        values[3] = GetText(IDC_EXPORT_NAME);
    } else if (const StructureRule* rule = m_pSheet->GetRule()) {
        LPCSTR a = nullptr, b = nullptr, c = nullptr, d = nullptr;
        GetRuleFields(rule, nullptr, &a, &b, &c, &d, nullptr, nullptr);
        values[0] = Copy(a);
        values[1] = Copy(b);
        values[2] = Copy(c);
        values[3] = Copy(d);
    }
    if (nodeId) *nodeId = values[0];
    if (hotwordId) *hotwordId = values[1];
    if (publicName) *publicName = values[2];
    if (exportName) *exportName = values[3];
}

void CGeneralRuleSDPage::OnChange() {
    MarkModified();
}

// The popup state and the owner come from the sheet, so the menu works with what the sheet
// currently offers. Without a popup state, no menu is shown.
void CGeneralRuleSDPage::OnSubstitutions(int edit, int button) {
    CExpressionPopup* state = m_pRuleSheet->GetPopupState();
    if (!state) return;
    ShowSubstitutionsMenu(m_pRuleSheet->GetPopupOwner(), ::GetDlgItem(m_hWnd, edit),
                          ::GetDlgItem(m_hWnd, button), state);
}

void CGeneralRuleSDPage::OnNodeIdSubstitutions() {
    OnSubstitutions(IDC_NODE_ID, IDC_NODE_ID_SUBST);
}

void CGeneralRuleSDPage::OnHotwordIdSubstitutions() {
    OnSubstitutions(IDC_RULE_HOTWORD_ID, IDC_HOTWORD_ID_SUBST);
}

void CGeneralRuleSDPage::OnPublicNameSubstitutions() {
    OnSubstitutions(IDC_PUBLIC_NAME, IDC_PUBLIC_NAME_SUBST);
}

void CGeneralRuleSDPage::OnExportNameSubstitutions() {
    OnSubstitutions(IDC_EXPORT_NAME, IDC_EXPORT_NAME_SUBST);
}

// The shared pages on the current condition.

CContextsSDPage::CContextsSDPage(CStructureProperties* sheet)
    : CContextsPage("ContextsSD", sheet, kPatternInclusionRules, kPatternExclusionRules),
      m_pSheet(sheet) {}

// Asks the sheet on each call and keeps no pointer, because SelectItem and StoreItem change the
// sheet's current condition. The result is null for a condition that has not been stored yet.
RulePattern* CContextsSDPage::CurrentItem() {
    return m_pSheet->GetCondition();
}

CFormatSDPage::CFormatSDPage(CStructureProperties* sheet)
    : CFormatPage("FormatSD", sheet), m_pSheet(sheet) {}

// As on the Contexts page, the condition is looked up afresh, so a Reload after SelectItem works
// on the newly chosen rule.
RulePattern* CFormatSDPage::CurrentItem() {
    return m_pSheet->GetCondition();
}

CFontSDPage::CFontSDPage(CStructureProperties* sheet)
    : CFontPage("FontSD", sheet), m_pSheet(sheet) {}

RulePattern* CFontSDPage::CurrentItem() {
    return m_pSheet->GetCondition();
}
