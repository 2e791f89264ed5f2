// The rule designers' factories (see rule_designer_factories.h): each makes its window object on
// the heap; a page that cannot be made leaves a sheet that says so (HasAllPages), which the view
// deletes without showing.
#include "designers/rule_designer_factories.h"

#include "designers/hyperlink_designer.h"
#include "designers/hyperlink_properties.h"
#include "designers/structure_designer.h"
#include "designers/structure_properties.h"

namespace {

// Builds the rule designers and their property sheets for a caller that knows them only by their
// base classes. The object has no state: a call checks the designer's concrete type where one is
// needed, then hands back a new heap object. InstallRuleDesignerFactories must run before anything
// asks for a designer or sheet through the registered pointer.
class Factories : public RuleDesignerFactories {
public:
    CRuleDesigner* NewHyperLinkDesigner(CQvDoc* document, CWnd* parent) override {
        return new CHyperLinkDesigner(document, parent);
    }
    CRuleDesigner* NewStructureDesigner(CQvDoc* document, CWnd* parent) override {
        return new CStructureDesigner(document, parent);
    }
    CRulePropertySheet* NewHyperlinkRuleSheet(CQvDoc* document, HotwordDefinition** listHead,
                                              SHORT index, CWnd* parent,
                                              CRuleDesigner* designer) override {
        // The sheet's constructor needs the concrete designer. A null or a designer of another
        // type yields null here, so the caller gets no sheet.
        auto* owner = dynamic_cast<CHyperLinkDesigner*>(designer);
        if (!owner) return nullptr;
        return new CHyperLinkProperties(document, listHead, index, parent, owner);
    }
    CRulePropertySheet* NewStructureSheet(BYTE kind, CQvDoc* document, void* item, SHORT index,
                                          CWnd* parent, CRuleDesigner* designer) override {
        auto* owner = dynamic_cast<CStructureDesigner*>(designer);
        if (!owner) return nullptr;
        // kind decides what item really points to: for 1 the address of the level list's head,
        // otherwise one level. The casts from void* check nothing, so kind and item must match.
        if (kind == 1)
            return new CStructureLevelProperties(document, static_cast<StructureLevel**>(item),
                                                 index, parent, owner);
        return new CStructureProperties(document, static_cast<StructureLevel*>(item), index, parent,
                                        owner);
    }
};

// Static storage keeps the address valid after InstallRuleDesignerFactories returns.
Factories g_factories;

}  // namespace

void InstallRuleDesignerFactories() {
    SetRuleDesignerFactories(&g_factories);
}
