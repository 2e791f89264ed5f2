// InstallDesignerFactories (see designer_factories.h): the designer services of this folder, one
// factory per window or wizard the main view makes.
#include "designers/designer_factories.h"

#include <new>

#include "app/designer_services.h"
#include "designers/rule_designer_factories.h"
#include "designers/structure_wizard.h"

namespace {

class Designers : public DesignerServices {
public:
    CDesignerWizard* NewStructureWizard(CQvDoc* document, CWnd* parent) override {
        return new CStructureWizard(document, parent);
    }
};

}  // namespace

void InstallDesignerFactories() {
    static Designers designers;
    SetDesignerServices(&designers);
    InstallRuleDesignerFactories();
}
