// What the main view needs of the rule designers (the HyperLink Designer and the Structure
// Designer) and of their modeless rule property sheets: the operations it calls on them, as
// abstract classes, and the factories that make them. The designers' folder derives the real
// classes and installs its factories at program start, as the build subsystem installs its
// services, so that the shell never depends on it. Until factories are installed nothing can be
// made: the two designer commands and a rule file named on the command line or over DDE open
// nothing.
#pragma once

#include "foundation/qv_dialog.h"
#include "foundation/qv_property_sheet.h"

class CQvDoc;
struct HotwordDefinition;

class CRuleDesigner : public CQvDialog {
public:
    // TRUE when the rule file was read (a failure has been shown).
    virtual BOOL LoadRuleFile(LPCSTR path) = 0;
    // The save question, the size saved and the window destroyed; 2 when the user cancelled.
    virtual int Close() = 0;
    // The File menu's project rule files built again after the project's list changed.
    virtual void RefreshFileMenu() = 0;
    // A command of the designer's own menu; FALSE when id is none of them.
    virtual BOOL OnDesignerCommand(UINT id) = 0;

protected:
    CRuleDesigner(UINT templateId, CWnd* parent, LPCSTR key) : CQvDialog(templateId, parent, key) {}
};

class CRulePropertySheet : public CQvPropertySheet {
public:
    // FALSE when a page could not be made: the sheet must not be shown.
    virtual BOOL HasAllPages() const = 0;
    // The modeless window, owned by parent; FALSE when it cannot be made.
    virtual BOOL CreateSheet(CWnd* parent) = 0;
    // Before the sheet is closed: 1 to go on, 2 when the user cancelled.
    virtual SHORT SaveModified() = 0;
    // Switches the sheet to another item of the same kind (the kind's own list or level): 1, or
    // 2 when the user cancelled the save question.
    virtual SHORT SelectItem(void* item, SHORT index) = 0;

protected:
    CRulePropertySheet(LPCSTR key, LPCSTR caption, CWnd* parent)
        : CQvPropertySheet(key, caption, parent) {}
};

class RuleDesignerFactories {
public:
    virtual ~RuleDesignerFactories() = default;
    virtual CRuleDesigner* NewHyperLinkDesigner(CQvDoc* document, CWnd* parent) = 0;
    virtual CRuleDesigner* NewStructureDesigner(CQvDoc* document, CWnd* parent) = 0;
    // The hyperlink rule sheet on definition index (-1 for a new one) of the list at listHead.
    virtual CRulePropertySheet* NewHyperlinkRuleSheet(CQvDoc* document,
                                                      HotwordDefinition** listHead, SHORT index,
                                                      CWnd* parent, CRuleDesigner* designer) = 0;
    // Kind 1: the level sheet on level index of the level list at item (StructureLevel**); kind
    // 2: the rule sheet on rule index of the level item (StructureLevel*).
    virtual CRulePropertySheet* NewStructureSheet(BYTE kind, CQvDoc* document, void* item,
                                                  SHORT index, CWnd* parent,
                                                  CRuleDesigner* designer) = 0;
};

// Installs the factories (null: none); returns the previous ones.
RuleDesignerFactories* SetRuleDesignerFactories(RuleDesignerFactories* factories);
RuleDesignerFactories* GetRuleDesignerFactories();
