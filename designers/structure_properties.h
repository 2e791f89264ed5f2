// The two modeless sheets of the Structure Designer. "Structure Level Properties" edits a level:
// its name, and the node type, hotword type and node lists that every rule of the level shares.
// "Structure Rule Properties" edits a rule with one of its paragraph conditions: the first on the
// sheet the designer opens, the next ones (up to the sixth) on nested sheets opened by "Only if
// Followed By...", each shown while the sheets before it and the designer are disabled. Like the
// hyperlink sheet they write into the designer's model only on OK and Apply, then mark the
// designer and refill its list; Cancel drops the changes. The main view keeps the one top-level
// structure sheet; every sheet deletes itself, its header and its pages when its window goes, a
// nested sheet first enabling the sheet that opened it (and the designer, for the first nested
// one), and a sheet whose window goes takes its nested sheets with it, newest first.
#pragma once

#include <string>

#include "app/rule_designers.h"
#include "designers/condition_pages.h"
#include "designers/expression_popup.h"
#include "designers/rule_page.h"
#include "designers/structure_pages.h"
#include "designers/variables_page.h"
#include "engine/rule_model.h"
#include "foundation/qv_dialog_bar.h"

class CQvDoc;
class CStructureDesigner;
class CStructureProperties;

class CStructurePropertySheet : public CRulePropertySheet, public CRulePageHost {
public:
    CStructurePropertySheet(LPCSTR caption, CWnd* parent, CStructureDesigner* designer,
                            CQvDoc* document);

    // SaveModified answers 1 to go on, 2 when cancelled (or when Yes could not store the item).
    // SelectItem retargets after the save question: the level list head (StructureLevel**) for
    // the level sheet, the level (StructureLevel*) for the rule sheet; 1, or 2 when cancelled.
    virtual BOOL StoreItem(BOOL validate) = 0;

    // FALSE when a page could not be allocated: the sheet must not be shown.
    BOOL HasAllPages() const override { return m_bComplete; }
    // The modeless window (popup with caption, system menu and dialog frame), owned by parent.
    BOOL CreateSheet(CWnd* parent) override;
    void ClearModified();
    CStructureDesigner* GetDesigner() const { return m_pDesigner; }

    char GetListSeparator() const override { return m_chSeparator; }
    CQvDoc* GetDocument() override { return m_pDocument; }

    void OnCancel() override;
    void OnApplyNow() override;

protected:
    // The save question at the first page marked modified: 1 or 2.
    SHORT AskToSave(LPCSTR question);

    char m_chSeparator;
    CStructureDesigner* m_pDesigner;
    CQvDoc* m_pDocument;
    BOOL m_bComplete = FALSE;
};

class CStructureLevelProperties : public CStructurePropertySheet {
public:
    CStructureLevelProperties(CQvDoc* document, StructureLevel** listHead, SHORT index,
                              CWnd* parent, CStructureDesigner* designer);
    ~CStructureLevelProperties() override;

    SHORT SaveModified() override;
    SHORT SelectItem(void* item, SHORT index) override;
    BOOL StoreItem(BOOL validate) override;

    StructureLevel* GetLevel() const { return m_pLevel; }
    CExpressionPopup* GetPopupState() override { return nullptr; }
    CWnd* GetPopupOwner() override { return nullptr; }

    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

protected:
    LRESULT OnCreateSheet(WPARAM wParam, LPARAM lParam);
    void OnDestroySheet();

    StructureLevel** m_ppListHead;
    SHORT m_nIndex;
    StructureLevel* m_pLevel = nullptr;
    CGeneralLevelSDPage* m_pGeneral = nullptr;
    CNodesSDPage* m_pNodes = nullptr;
};

class CStructureRuleHeader : public CQvDialogBar, public CExpressionPopup {
public:
    explicit CStructureRuleHeader(CStructureProperties* sheet);

    // The bar from template 244 above the sheet's tabs, its controls in the 3-D look, loaded.
    BOOL Create(CStructureProperties* sheet);
    // The condition's pattern text, style name and near-exclusion rules (empty without one).
    void Load();
    // Replaces the condition's near-exclusion rules by the pieces of edit 491.
    void StoreNearExclusions(RulePattern* condition);
    std::string GetSearchTerm() const;
    std::string GetStyle() const;

    WORD FillExpressions(CMenu* menu) override;
    WORD FillVariables(CMenu* menu) override;

    // Commands go to the popup handler first, then to the header's own map.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const MessageMap& GetMessageMap() const override;

protected:
    void OnChange();
    void OnSearchPattern();
    void OnNearPattern();
    void OnNearList();
    void OnStyle();
    void OnFollowedBy();

    CStructureProperties* m_pSheet;
    WORD m_bLoading = FALSE;
};

class CStructureProperties : public CStructurePropertySheet {
public:
    // The sheet of condition conditionIndex (0 for the rule's first; 1 to 5 for nested sheets).
    CStructureProperties(CQvDoc* document, StructureLevel* level, SHORT ruleIndex, CWnd* parent,
                         CStructureDesigner* designer, WORD conditionIndex = 0);
    ~CStructureProperties() override;

    SHORT SaveModified() override;
    SHORT SelectItem(void* item, SHORT index) override;
    BOOL StoreItem(BOOL validate) override;

    StructureLevel* GetLevel() const { return m_pLevel; }
    StructureRule* GetRule() const { return m_pRule; }
    RulePattern* GetCondition() const { return m_pCondition; }
    WORD GetConditionIndex() const { return m_nConditionIndex; }
    CStructureRuleHeader* GetHeader() const { return m_pHeader; }
    CVariablesSDPage* GetVariablesPage() const { return m_pVariables; }
    CContextsSDPage* GetContextsPage() const { return m_pContexts; }
    // The newest sheet of the chain this one belongs to (itself when it opened none).
    CStructureProperties* GetNewestSheet();
    CStructureProperties* GetNestedSheet() const { return m_pNested; }
    // Checks the fields every store needs (the search term, and the node ID on the first
    // condition's sheet), with the message for the first that is empty.
    BOOL ValidateRequired();
    // "Only if Followed By...": a nested sheet for the next condition.
    void OnFollowedBy();

    CExpressionPopup* GetPopupState() override { return m_pHeader; }
    CWnd* GetPopupOwner() override { return m_pHeader; }

    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

protected:
    LRESULT OnCreateSheet(WPARAM wParam, LPARAM lParam);
    void OnDestroySheet();
    void ReloadAll();
    // After a nested sheet stored the rule: this sheet's Cancel disabled, its OK reads "Close".
    void BecomeClosable();
    // Takes the rule a nested sheet inserted.
    void TakeRule(StructureRule* rule, SHORT ruleIndex);

    StructureLevel* m_pLevel;
    SHORT m_nRuleIndex;
    StructureRule* m_pRule = nullptr;
    WORD m_nConditionIndex;
    RulePattern* m_pCondition = nullptr;
    CStructureRuleHeader* m_pHeader = nullptr;
    CGeneralRuleSDPage* m_pGeneral = nullptr;
    CContextsSDPage* m_pContexts = nullptr;
    CVariablesSDPage* m_pVariables = nullptr;
    CFontSDPage* m_pFont = nullptr;
    CFormatSDPage* m_pFormat = nullptr;
    CStructureProperties* m_pOpener = nullptr;  // the sheet that opened this nested one
    CStructureProperties* m_pNested = nullptr;  // the nested sheet this one opened
};
