// The Variables page of both rule sheets: one list field of name=value items (a name ends at the
// first "=" not after a caret) that replaces the variables of a hotword definition or a structure
// rule. It also supplies the Variables submenu of the substitutions menu: walked from the page's
// text when the page has been opened, else from the stored variables.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "designers/rule_page.h"
#include "engine/rule_model.h"

class CVariablesPage : public CRulePage {
public:
    CVariablesPage(LPCSTR key, CRulePageHost* sheet);

    // Shows the variables of the current item as name=value items joined by the separator.
    void LoadVariables();
    // A walk over the variables: the first (next) name, empty at the end; the value goes to
    // value when one is given.
    std::string GetFirstVariable(std::string* value);
    std::string GetNextVariable(std::string* value);
    CExpressionPopup* GetPopupState();
    CWnd* GetPopupOwner();

    const MessageMap& GetMessageMap() const override;

protected:
    void Load() override { LoadVariables(); }
    // Variable n of the current item (null past the end or without an item), and whether there
    // is an item at all.
    virtual RuleVariable* StoredVariable(int n) = 0;
    virtual BOOL HasItem() = 0;
    // The walk of the page's text, name and value pairs in order.
    std::vector<std::pair<std::string, std::string>> WalkAll();

    void OnEditList();
    void OnSubstitutions();
    void OnChange();

    std::string m_strScan;
    WORD m_nWalk = 0;
};

// The Variables page of a hyperlink rule: the definition's variables.
class CHyperLinkProperties;
class CVariablesHDPage : public CVariablesPage {
public:
    explicit CVariablesHDPage(CHyperLinkProperties* sheet);
    void StoreVariables(HotwordDefinition* definition);

protected:
    RuleVariable* StoredVariable(int n) override;
    BOOL HasItem() override;
    CHyperLinkProperties* m_pSheet;
};

// The Variables page of a structure rule: the rule's variables (shared by its nested sheets).
class CStructureProperties;
class CVariablesSDPage : public CVariablesPage {
public:
    explicit CVariablesSDPage(CStructureProperties* sheet);
    void StoreVariables(StructureRule* rule);

protected:
    RuleVariable* StoredVariable(int n) override;
    BOOL HasItem() override;
    CStructureProperties* m_pSheet;
};
