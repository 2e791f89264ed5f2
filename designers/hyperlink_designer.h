// The HyperLink Designer: the modeless window in which an author edits one hyperlink rule file
// (.qvh): the list of its hotword definitions (one line each, the hotword ID template and the
// search pattern), the project documents it applies to, and a test run of the rules on the first
// of them. The rule sheet (hyperlink_properties.h) edits single definitions and calls back into
// it; the main view owns it and routes its menu commands to it.
#pragma once

#include "designers/rule_designer.h"
#include "engine/rule_model.h"
#include "platform/afx/afx_ctrl.h"

class CHyperLinkDesigner : public CRuleDesignerBase {
public:
    CHyperLinkDesigner(CQvDoc* document, CWnd* parent);
    ~CHyperLinkDesigner() override;

    BOOL LoadRuleFile(LPCSTR path) override;
    BOOL OnDesignerCommand(UINT id) override;
    int SaveModified() override;
    void OnNew() override;
    int OnSave() override;
    int OnSaveAs() override;
    void OnDelete();
    void OnNewRule();
    void OnRuleProperties();

    // For the rule sheet.
    void SetModified() { m_bModified = TRUE; }
    void RefreshRuleList();
    void SelectRule(int index);
    HotwordDefinition* GetDefinitions() const { return m_pDefinitions; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap& GetMessageMap() const override;

protected:
    BOOL ApplyRules(LPCSTR rtf, LPCSTR output) override;
    BOOL CloseSheets() override;
    void DestroySheets() override;
    CRuleDesigner*& ViewSlot(CQvView* view) override;
    std::string ReadApplyTo() override;
    void AssignDocuments(const std::vector<std::string>& documents) override;
    BOOL* ApplySwitch(CBuildProcess* build) override;

    void OnRuleSelChange();
    // Writes the definitions to path: TRUE, or FALSE after problem 2128 was shown.
    BOOL WriteFile(const std::string& path);
    void FreeDefinitions();
    // The definition index of the selected line, -1 without one.
    int SelectedIndex() const;

    CEdit m_editApplyTo;
    CButton m_btnSelect;
    CListBox m_list;
    CStatic m_labelSearch;
    CStatic m_labelHotword;
    HotwordDefinition* m_pDefinitions = nullptr;
};
