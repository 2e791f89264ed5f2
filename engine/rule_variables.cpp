/*
 * Sets, finds and frees the linked list of named texts held by a rule context; setting and finding
 * share one linear search, so a name that differs only in ASCII case updates the existing entry
 * instead of adding a second.
 */
#include "engine/rule_variables.h"

#include <cstdlib>

#include "engine/rule_model.h"

namespace {

RuleVariable* Find(const RuleContext* context, LPCSTR name) {
    for (RuleVariable* v = context->variables; v; v = v->next)
        if (v->name && SameNameAscii(v->name, name)) return v;
    return nullptr;
}

}  // namespace

bool SameNameAscii(LPCSTR a, LPCSTR b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        // The bytes are equal here, so a zero means both names ended together; a mere prefix has
        // already failed above.
        if (x == 0) return true;
    }
}

void SetContextVariable(RuleContext* context, LPCSTR name, LPCSTR value) {
    if (!context || !name) return;
    if (RuleVariable* v = Find(context, name)) {
        ReplaceRuleString(&v->value, value ? value : "");
        return;
    }
    context->variables = PushRuleVariable(context->variables, name, value ? value : "");
}

LPCSTR FindContextVariable(const RuleContext* context, LPCSTR name) {
    if (!context || !name) return nullptr;
    const RuleVariable* v = Find(context, name);
    return v ? v->value : nullptr;
}

BOOL ClearRuleVariables(RuleContext* context) {
    if (!context) return 1;
    FreeRuleVariables(context->variables);
    // The freed list must be detached, or the next search would walk freed records.
    context->variables = nullptr;
    return 1;
}
