// The pages that both rule sheets share, each over the record it edits: a hotword definition on
// the hyperlink sheet, the current paragraph condition (or, for the node lists, a rule) on the
// structure sheets. Contexts: the inclusion and exclusion contexts. Format: the required and
// excluded paragraph alignments and the point sizes. Font: the required and forbidden character
// formats. Nodes: the node inclusion and exclusion lists. The sheet-specific classes derive from
// these and say which record is current.
#pragma once

#include "designers/rule_page.h"
#include "engine/rule_model.h"

template <typename Owner>
class CContextsPage : public CRulePage {
public:
    CContextsPage(LPCSTR key, CRulePageHost* sheet, ModelList<Owner> inclusions,
                  ModelList<Owner> exclusions);
    // Replaces the exclusion contexts, then the inclusion contexts, by the edits' pieces.
    void Store(Owner* owner);
    const MessageMap& GetMessageMap() const override;

protected:
    virtual Owner* CurrentItem() = 0;
    void Load() override;
    void OnChange();
    void OnEditInclusions();
    void OnEditExclusions();
    void OnInclusionPattern();
    void OnExclusionPattern();
    void EditContexts(int id);

    ModelList<Owner> m_inclusions;
    ModelList<Owner> m_exclusions;
};

template <typename Owner>
class CFormatPage : public CRulePage {
public:
    CFormatPage(LPCSTR key, CRulePageHost* sheet);
    // The alignment masks shown, or the stored ones while the page has no window.
    WORD GetRequiredAlignments();
    WORD GetExcludedAlignments();
    // Replaces the point sizes by the edit's pieces, each inserted at the front.
    void Store(Owner* owner);
    const MessageMap& GetMessageMap() const override;

protected:
    virtual Owner* CurrentItem() = 0;
    void Load() override;
    void EnableRequired(BOOL enable);
    void OnAny();
    void OnOnly();
    void OnRequiredBox();
    void OnChange();
    void OnEditSizes();
};

template <typename Owner>
class CFontPage : public CRulePage {
public:
    CFontPage(LPCSTR key, CRulePageHost* sheet);
    // The format flags shown, or the stored ones while the page has no window.
    WORD GetRequiredFormats();
    WORD GetForbiddenFormats();
    const MessageMap& GetMessageMap() const override;

protected:
    virtual Owner* CurrentItem() = 0;
    void Load() override;
    void EnableRequired(BOOL enable);
    void OnAny();
    void OnOnly();
    BOOL OnBoxCommand(UINT id);
};

template <typename Owner>
class CNodesPage : public CRulePage {
public:
    CNodesPage(LPCSTR key, CRulePageHost* sheet, ModelList<Owner> inclusions,
               ModelList<Owner> exclusions);
    // Replaces the node exclusions, then the node inclusions, by the edits' pieces.
    void Store(Owner* owner);
    const MessageMap& GetMessageMap() const override;

protected:
    virtual Owner* CurrentItem() = 0;
    void Load() override;
    void OnChange();
    void OnEditInclusions();
    void OnEditExclusions();

    ModelList<Owner> m_inclusions;
    ModelList<Owner> m_exclusions;
};

// The model's lists, as the pages take them.
extern const ModelList<HotwordDefinition> kDefinitionInclusionRules;
extern const ModelList<HotwordDefinition> kDefinitionExclusionRules;
extern const ModelList<HotwordDefinition> kDefinitionNearExclusionRules;
extern const ModelList<HotwordDefinition> kDefinitionNodeInclusions;
extern const ModelList<HotwordDefinition> kDefinitionNodeExclusions;
extern const ModelList<HotwordDefinition> kDefinitionStyleInclusions;
extern const ModelList<HotwordDefinition> kDefinitionStyleExclusions;
extern const ModelList<RulePattern> kPatternInclusionRules;
extern const ModelList<RulePattern> kPatternExclusionRules;
extern const ModelList<RulePattern> kPatternNearExclusionRules;
extern const ModelList<StructureRule> kRuleNodeInclusions;
extern const ModelList<StructureRule> kRuleNodeExclusions;
