// The rule variables of a rule context: named texts that templates refer to as {name}. Names
// compare without regard to ASCII letter case. They live for a whole run of an expert: callers
// empty the list before each document or pass.
#pragma once

#include "engine/context/rule_context.h"
#include "platform/core/wintypes.h"

// Replaces the value of the variable of that name, or puts a new variable in front of the list;
// both texts are copied.
void SetContextVariable(RuleContext* context, LPCSTR name, LPCSTR value);
// The value of the variable of that name; null when there is none.
LPCSTR FindContextVariable(const RuleContext* context, LPCSTR name);
// True when the two names are equal without regard to ASCII letter case (false for a null name).
bool SameNameAscii(LPCSTR a, LPCSTR b);
// Empties the variables; answers 1.
BOOL ClearRuleVariables(RuleContext* context);
