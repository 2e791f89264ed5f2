// The pages of the hyperlink rule sheet (see hyperlink_pages.h).
#include "designers/hyperlink_pages.h"

#include "designers/designer_ids.h"
#include "designers/hyperlink_properties.h"
#include "designers/list_editor.h"

// Moves the values of one hotword definition between the rule model and the tab controls. The
// pages ask the sheet for its current definition whenever they need it and keep no pointer of
// their own, so a retargeted sheet needs just a reload. Load fills the controls, the change
// handlers mark the page modified, and the getters and Store give the edited values back when the
// sheet stores the rule. While General or Styles has no window, its stored values stand in for the
// controls.
CGeneralHDPage::CGeneralHDPage(CHyperLinkProperties* sheet)
    : CRulePage("GeneralHD", IDD_GENERAL_HD, sheet), m_pSheet(sheet) {}

const MessageMap& CGeneralHDPage::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertyPage::GetMessageMap(),
        {
            OnNotify(IDC_MATCH_WHOLE, BN_CLICKED, &CGeneralHDPage::OnChange),
            OnNotify(IDC_MARK_WHOLE, BN_CLICKED, &CGeneralHDPage::OnChange),
            OnNotify(IDC_MATCH_CASE, BN_CLICKED, &CGeneralHDPage::OnChange),
            OnNotify(IDC_SEPARATION, EN_CHANGE, &CGeneralHDPage::OnChange),
            OnNotify(IDC_NEAR_EXCLUSIONS, EN_CHANGE, &CGeneralHDPage::OnChange),
            OnNotify(IDC_NEAR_LIST, BN_CLICKED, &CGeneralHDPage::OnEditList),
            OnNotify(IDC_NEAR_PATTERN, BN_CLICKED, &CGeneralHDPage::OnPattern),
        });
    return map;
}

// which is 0 for match whole, 1 for mark whole and 2 for match case, the order in which the last
// three outputs are filled. It indexes the array unchecked, so it must stay within 0 to 2. Without
// a definition the answer is 0.
WORD CGeneralHDPage::StoredSwitch(int which) {
    WORD switches[3] = {0, 0, 0};
    if (const HotwordDefinition* d = m_pSheet->GetDefinition()) {
        GetHotwordDefinitionFields(d, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &switches[0], &switches[1], &switches[2]);
    }
    return switches[which];
}

void CGeneralHDPage::Load() {
    const HotwordDefinition* d = m_pSheet->GetDefinition();
    LONG proximity = 0;
    if (d) {
        GetHotwordDefinitionFields(d, nullptr, nullptr, nullptr, nullptr, &proximity, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    }
    SetCheck(IDC_MATCH_WHOLE, StoredSwitch(0));
    SetCheck(IDC_MARK_WHOLE, StoredSwitch(1));
    SetCheck(IDC_MATCH_CASE, StoredSwitch(2));
    // A new rule shows an empty separation rather than the 0 that proximity starts with; a stored
    // 5 shows as "5".
    SetText(IDC_SEPARATION, d ? std::to_string(proximity) : std::string());
    ShowModelList(IDC_NEAR_EXCLUSIONS, d, kDefinitionNearExclusionRules);
}

// Before the page has a window there is no check box to ask. Returning the stored switch then lets
// StoreRule write the old value back, where a plain 0 would clear it. The same holds for the two
// getters below.
WORD CGeneralHDPage::GetMatchWhole() {
    return Exists() ? IsChecked(IDC_MATCH_WHOLE) : StoredSwitch(0);
}

WORD CGeneralHDPage::GetMarkWhole() {
    return Exists() ? IsChecked(IDC_MARK_WHOLE) : StoredSwitch(1);
}

WORD CGeneralHDPage::GetMatchCase() {
    return Exists() ? IsChecked(IDC_MATCH_CASE) : StoredSwitch(2);
}

LONG CGeneralHDPage::GetSeparation() {
    if (Exists()) return ParseRuleNumber(GetText(IDC_SEPARATION));
    LONG proximity = 0;
    if (const HotwordDefinition* d = m_pSheet->GetDefinition()) {
        GetHotwordDefinitionFields(d, nullptr, nullptr, nullptr, nullptr, &proximity, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    }
    return proximity;
}

void CGeneralHDPage::Store(HotwordDefinition* definition) {
    // With no window the edit holds no text to split, so the model's terms are left as they are
    // instead of being replaced by nothing.
    if (Exists()) StoreModelList(IDC_NEAR_EXCLUSIONS, definition, kDefinitionNearExclusionRules);
}

void CGeneralHDPage::OnChange() {
    MarkModified();
}

void CGeneralHDPage::OnEditList() {
    EditList(IDC_NEAR_EXCLUSIONS, kListPatterns, "Edit Word List");
}

void CGeneralHDPage::OnPattern() {
    ShowPatterns(IDC_NEAR_EXCLUSIONS, IDC_NEAR_PATTERN);
}

CContextsHDPage::CContextsHDPage(CHyperLinkProperties* sheet)
    : CContextsPage("ContextsHD", sheet, kDefinitionInclusionRules, kDefinitionExclusionRules),
      m_pSheet(sheet) {}

// Null while the sheet shows a new rule. Once StoreRule has inserted one, the next call gives the
// new definition without the page being rebound.
HotwordDefinition* CContextsHDPage::CurrentItem() {
    return m_pSheet->GetDefinition();
}

CNodesHDPage::CNodesHDPage(CHyperLinkProperties* sheet)
    : CNodesPage("NodesHD", sheet, kDefinitionNodeInclusions, kDefinitionNodeExclusions),
      m_pSheet(sheet) {}

HotwordDefinition* CNodesHDPage::CurrentItem() {
    return m_pSheet->GetDefinition();
}

CStylesHDPage::CStylesHDPage(CHyperLinkProperties* sheet)
    : CRulePage("StylesHD", IDD_STYLES_HD, sheet), m_pSheet(sheet) {}

const MessageMap& CStylesHDPage::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertyPage::GetMessageMap(),
        {
            OnNotify(IDC_STYLE_INCLUSIONS, EN_CHANGE, &CStylesHDPage::OnChange),
            OnNotify(IDC_STYLE_EXCLUSIONS, EN_CHANGE, &CStylesHDPage::OnChange),
            OnNotify(IDC_STYLE_INCLUSION_LIST, BN_CLICKED, &CStylesHDPage::OnEditInclusions),
            OnNotify(IDC_STYLE_EXCLUSION_LIST, BN_CLICKED, &CStylesHDPage::OnEditExclusions),
        });
    return map;
}

void CStylesHDPage::Load() {
    const HotwordDefinition* d = m_pSheet->GetDefinition();
    ShowModelList(IDC_STYLE_INCLUSIONS, d, kDefinitionStyleInclusions);
    ShowModelList(IDC_STYLE_EXCLUSIONS, d, kDefinitionStyleExclusions);
}

void CStylesHDPage::Store(HotwordDefinition* definition) {
    // Both lists are skipped without a window, so a rule stored from another tab keeps its styles.
    if (!Exists()) return;
    StoreModelList(IDC_STYLE_EXCLUSIONS, definition, kDefinitionStyleExclusions);
    StoreModelList(IDC_STYLE_INCLUSIONS, definition, kDefinitionStyleInclusions);
}

void CStylesHDPage::OnChange() {
    MarkModified();
}

void CStylesHDPage::OnEditInclusions() {
    EditList(IDC_STYLE_INCLUSIONS, kListStyles, "Edit Style List");
}

void CStylesHDPage::OnEditExclusions() {
    EditList(IDC_STYLE_EXCLUSIONS, kListStyles, "Edit Style List");
}

CFormatHDPage::CFormatHDPage(CHyperLinkProperties* sheet)
    : CFormatPage("FormatHD", sheet), m_pSheet(sheet) {}

HotwordDefinition* CFormatHDPage::CurrentItem() {
    return m_pSheet->GetDefinition();
}

CFontHDPage::CFontHDPage(CHyperLinkProperties* sheet)
    : CFontPage("FontHD", sheet), m_pSheet(sheet) {}

HotwordDefinition* CFontHDPage::CurrentItem() {
    return m_pSheet->GetDefinition();
}
