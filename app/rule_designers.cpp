// The installed rule-designer factories (see rule_designers.h).
#include "app/rule_designers.h"

namespace {

// Holds the one factories pointer shared by the whole program; it is never deleted here, so
// whoever installs it keeps ownership.
RuleDesignerFactories* g_factories = nullptr;

}  // namespace

RuleDesignerFactories* SetRuleDesignerFactories(RuleDesignerFactories* factories) {
    RuleDesignerFactories* previous = g_factories;
    g_factories = factories;
    return previous;
}

RuleDesignerFactories* GetRuleDesignerFactories() {
    return g_factories;
}
