// InstallDesignerFactories (see designer_factories.h): each factory of the main view that this
// folder serves is set here, one line per window or wizard.
#include "designers/designer_factories.h"

#include "designers/rule_designer_factories.h"

void InstallDesignerFactories() {
    InstallRuleDesignerFactories();
}
