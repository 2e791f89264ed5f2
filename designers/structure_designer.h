// The Structure Designer: the modeless window in which an author edits one structure rule file
// (.qvd): its levels (a line each, numbered from 1) and their rules (a line each under their
// level, the first condition's pattern and style), the documents it is assigned to, and a test
// run of the rules on the first of them. The level and rule sheets (structure_properties.h) edit
// single items and call back into it. Besides modified it keeps whether the rules and whether
// the apply-to list changed, so that a save with only new assignments rewrites no rules but
// renews the file's time.
#pragma once

#include "designers/rule_designer.h"
#include "engine/rule_model.h"
#include "platform/afx/afx_ctrl.h"

class CStructureDesigner : public CRuleDesignerBase {
public:
    CStructureDesigner(CQvDoc* document, CWnd* parent);
    ~CStructureDesigner() override;

    BOOL LoadRuleFile(LPCSTR path) override;
    BOOL OnDesignerCommand(UINT id) override;
    void RefreshFileMenu() override;
    int SaveModified() override;
    void OnNew() override;
    int OnSave() override;
    int OnSaveAs() override;
    void OnNewLevel();
    void OnNewRule();
    void OnDelete();
    void OnMoveUp() { Move(-1); }
    void OnMoveDown() { Move(1); }
    void OnRuleProperties();

    // For the sheets.
    void SetRulesModified() { m_bModified = m_bRulesChanged = TRUE; }
    void RefreshList();
    // The selected level's index (0 when a rule or nothing is selected); *kind: the line's kind
    // minus 1 (0 level, 1 rule), -1 without a selection.
    SHORT GetSelectedLevel(int* kind) const;
    // Where a new rule goes: 0 when a level (or nothing) is selected, after the selected rule.
    SHORT GetRuleInsertPosition(int* kind) const;
    void SelectLevel(int index);
    void SelectRule(int level, int rule);
    // The level of the level line at or above line (null for an empty list).
    StructureLevel* GetLevelOfLine(int line) const;
    StructureLevel* GetLevels() const { return m_pLevels; }
    BOOL IsRulesChanged() const { return m_bRulesChanged; }
    BOOL IsApplyToChanged() const { return m_bApplyToChanged; }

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
    void OnApplyToChange() override;

    void OnItemSelChange();
    void Move(int direction);
    void ClearFlags() { m_bModified = m_bRulesChanged = m_bApplyToChanged = FALSE; }
    void FreeLevels();
    // A line's kind (1 level, 2 rule) and index; kind 0 for no line.
    void LineItem(int line, int* kind, int* index) const;
    void SelectItem(int kind, int level, int index);
    void SetApplyTo(const std::string& text);

    CEdit m_editApplyTo;
    CButton m_btnSelect;
    CListBox m_list;
    CStatic m_labelPattern;
    CStatic m_labelStyle;
    StructureLevel* m_pLevels = nullptr;
    BOOL m_bRulesChanged = FALSE;
    BOOL m_bApplyToChanged = FALSE;
};
