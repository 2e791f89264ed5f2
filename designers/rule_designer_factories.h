// The factories of the rule designers and their sheets that the main view makes them through
// (app/rule_designers.h).
#pragma once

// Installs them; called by InstallDesignerFactories.
void InstallRuleDesignerFactories();
