// The pages of the hyperlink rule sheet, each over the sheet's current hotword definition:
// General (the match switches, the separation and the near-exclusion terms), Contexts, Nodes,
// Styles, Format and Font (the shared pages bound to the definition) and Variables
// (variables_page.h).
#pragma once

#include "designers/condition_pages.h"
#include "designers/rule_page.h"
#include "engine/rule_model.h"

class CHyperLinkProperties;

class CGeneralHDPage : public CRulePage {
public:
    explicit CGeneralHDPage(CHyperLinkProperties* sheet);
    // The check boxes and the separation shown, or the stored values without a window.
    WORD GetMatchWhole();
    WORD GetMarkWhole();
    WORD GetMatchCase();
    LONG GetSeparation();
    // Replaces the near-exclusion terms by the pieces of edit 491.
    void Store(HotwordDefinition* definition);
    const MessageMap& GetMessageMap() const override;

protected:
    void Load() override;
    void OnChange();
    void OnEditList();
    void OnPattern();
    WORD StoredSwitch(int which);

    CHyperLinkProperties* m_pSheet;
};

class CContextsHDPage : public CContextsPage<HotwordDefinition> {
public:
    explicit CContextsHDPage(CHyperLinkProperties* sheet);

protected:
    HotwordDefinition* CurrentItem() override;
    CHyperLinkProperties* m_pSheet;
};

class CNodesHDPage : public CNodesPage<HotwordDefinition> {
public:
    explicit CNodesHDPage(CHyperLinkProperties* sheet);

protected:
    HotwordDefinition* CurrentItem() override;
    CHyperLinkProperties* m_pSheet;
};

class CStylesHDPage : public CRulePage {
public:
    explicit CStylesHDPage(CHyperLinkProperties* sheet);
    // Replaces the style exclusions, then the style inclusions, by the edits' pieces.
    void Store(HotwordDefinition* definition);
    const MessageMap& GetMessageMap() const override;

protected:
    void Load() override;
    void OnChange();
    void OnEditInclusions();
    void OnEditExclusions();

    CHyperLinkProperties* m_pSheet;
};

class CFormatHDPage : public CFormatPage<HotwordDefinition> {
public:
    explicit CFormatHDPage(CHyperLinkProperties* sheet);

protected:
    HotwordDefinition* CurrentItem() override;
    CHyperLinkProperties* m_pSheet;
};

class CFontHDPage : public CFontPage<HotwordDefinition> {
public:
    explicit CFontHDPage(CHyperLinkProperties* sheet);

protected:
    HotwordDefinition* CurrentItem() override;
    CHyperLinkProperties* m_pSheet;
};
