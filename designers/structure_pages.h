// The pages of the two structure sheets. The level sheet: General (the level's name and the node
// and hotword types all its rules share) and Nodes (the node lists, shown from the level's first
// rule and stored into every rule). The rule sheet: "IDs and Names" (the rule's four templates,
// on the first condition's sheet only) and the shared Contexts, Format and Font pages bound to the
// sheet's current paragraph condition, and Variables (variables_page.h) on the rule.
#pragma once

#include <string>

#include "designers/condition_pages.h"
#include "designers/rule_page.h"
#include "engine/rule_model.h"

class CStructureLevelProperties;
class CStructureProperties;

class CGeneralLevelSDPage : public CRulePage {
public:
    explicit CGeneralLevelSDPage(CStructureLevelProperties* sheet);
    // The shown values, or the stored ones while the page has no window.
    std::string GetLevelName();
    // Link kind: 0 Flip, 1 Jump, 2 Popup, 3 Floating.
    WORD GetHotwordType();
    // 0 Normal, 1 Isolated, 2 View.
    WORD GetNodeType();
    const MessageMap& GetMessageMap() const override;

protected:
    void Load() override;
    void OnChange();
    // The level's first rule's link kind and node type (Flip and Normal without one).
    void StoredTypes(WORD* hotwordType, WORD* nodeType);

    CStructureLevelProperties* m_pSheet;
};

class CNodesSDPage : public CNodesPage<StructureRule> {
public:
    explicit CNodesSDPage(CStructureLevelProperties* sheet);

protected:
    // The level's first rule (none without rules).
    StructureRule* CurrentItem() override;
    CStructureLevelProperties* m_pSheet;
};

class CGeneralRuleSDPage : public CRulePage {
public:
    explicit CGeneralRuleSDPage(CStructureProperties* sheet);
    // The four templates shown, or the stored ones while the page has no window.
    void GetTemplates(std::string* nodeId, std::string* hotwordId, std::string* publicName,
                      std::string* exportName);
    const MessageMap& GetMessageMap() const override;

protected:
    void Load() override;
    void OnChange();
    void OnSubstitutions(int edit, int button);
    void OnNodeIdSubstitutions();
    void OnHotwordIdSubstitutions();
    void OnPublicNameSubstitutions();
    void OnExportNameSubstitutions();

    CStructureProperties* m_pSheet;
};

class CContextsSDPage : public CContextsPage<RulePattern> {
public:
    explicit CContextsSDPage(CStructureProperties* sheet);

protected:
    RulePattern* CurrentItem() override;
    CStructureProperties* m_pSheet;
};

class CFormatSDPage : public CFormatPage<RulePattern> {
public:
    explicit CFormatSDPage(CStructureProperties* sheet);

protected:
    RulePattern* CurrentItem() override;
    CStructureProperties* m_pSheet;
};

class CFontSDPage : public CFontPage<RulePattern> {
public:
    explicit CFontSDPage(CStructureProperties* sheet);

protected:
    RulePattern* CurrentItem() override;
    CStructureProperties* m_pSheet;
};
