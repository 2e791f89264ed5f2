// "HyperLink Rule Properties": the modeless sheet that edits one hotword definition of the rule
// file open in the HyperLink Designer. A header bar above the tabs holds the search term and the
// hotword ID template; seven pages hold the rest. Nothing reaches the designer's rule list until
// OK or Apply: then the sheet writes the definition through the rule model, marks the designer
// modified and refills its list. The main view keeps at most one sheet and retargets it to
// another definition instead of opening a second; the sheet deletes itself, its header and its
// pages when its window goes and clears the view's pointer.
#pragma once

#include "app/rule_designers.h"
#include "designers/condition_pages.h"
#include "designers/expression_popup.h"
#include "designers/hyperlink_pages.h"
#include "designers/rule_page.h"
#include "designers/variables_page.h"
#include "engine/rule_model.h"
#include "foundation/qv_dialog_bar.h"

class CHyperLinkDesigner;
class CHyperLinkProperties;
class CQvDoc;

class CHyperLinkRuleHeader : public CQvDialogBar, public CExpressionPopup {
public:
    explicit CHyperLinkRuleHeader(CHyperLinkProperties* sheet);

    // The bar from template 221 above the sheet's tabs, its controls in the 3-D look, loaded.
    BOOL Create(CHyperLinkProperties* sheet);
    // The definition's search pattern and hotword ID template (empty for a new definition).
    void Load();

    WORD FillExpressions(CMenu* menu) override;
    WORD FillVariables(CMenu* menu) override;

    // Commands go to the popup handler first, then to the header's own map (never to the
    // owner, as a dialog bar's would).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const MessageMap& GetMessageMap() const override;

protected:
    void OnChange();
    void OnPatternMenu();
    void OnSubstitutions();

    CHyperLinkProperties* m_pSheet;
    WORD m_bLoading = FALSE;
};

class CHyperLinkProperties : public CRulePropertySheet, public CRulePageHost {
public:
    CHyperLinkProperties(CQvDoc* document, HotwordDefinition** listHead, SHORT index, CWnd* parent,
                         CHyperLinkDesigner* designer);
    ~CHyperLinkProperties() override;

    // FALSE when a page could not be allocated: the sheet must not be shown.
    BOOL HasAllPages() const override { return m_bComplete; }

    // The modeless window (popup with caption, system menu and dialog frame).
    BOOL CreateSheet(CWnd* parent) override;
    // Retargets the sheet after the save question: 1, or 2 when the user cancelled.
    SHORT SelectRule(HotwordDefinition** listHead, SHORT index);
    SHORT SelectItem(void* item, SHORT index) override {
        return SelectRule(static_cast<HotwordDefinition**>(item), index);
    }
    // 1 to go on, 2 when cancelled (or when Yes could not store the rule).
    SHORT SaveModified() override;
    BOOL StoreRule();

    HotwordDefinition* GetDefinition() const { return m_pDefinition; }
    SHORT GetIndex() const { return m_nIndex; }
    CHyperLinkDesigner* GetDesigner() const { return m_pDesigner; }
    CGeneralHDPage* GetGeneralPage() const { return m_pGeneral; }
    CVariablesHDPage* GetVariablesPage() const { return m_pVariables; }
    CHyperLinkRuleHeader* GetHeader() const { return m_pHeader; }
    // Clears every page's modified mark.
    void ClearModified();

    char GetListSeparator() const override { return m_chSeparator; }
    CExpressionPopup* GetPopupState() override { return m_pHeader; }
    CWnd* GetPopupOwner() override { return m_pHeader; }
    CQvDoc* GetDocument() override { return m_pDocument; }

    void OnOK() override;
    void OnCancel() override;
    void OnApplyNow() override;
    const MessageMap& GetMessageMap() const override;

protected:
    LRESULT OnCreateSheet(WPARAM wParam, LPARAM lParam);
    void OnDestroySheet();
    void ReloadAll();

    HotwordDefinition** m_ppListHead;
    SHORT m_nIndex;
    HotwordDefinition* m_pDefinition = nullptr;
    char m_chSeparator;
    CHyperLinkRuleHeader* m_pHeader = nullptr;
    CQvDoc* m_pDocument;
    CHyperLinkDesigner* m_pDesigner;
    CGeneralHDPage* m_pGeneral = nullptr;
    CContextsHDPage* m_pContexts = nullptr;
    CNodesHDPage* m_pNodes = nullptr;
    CStylesHDPage* m_pStyles = nullptr;
    CVariablesHDPage* m_pVariables = nullptr;
    CFontHDPage* m_pFont = nullptr;
    CFormatHDPage* m_pFormat = nullptr;
    BOOL m_bComplete = FALSE;
};
