// The rule context of rule_context.h: creation, the signature check, destruction with the
// variables it owns, and the error code and text.
#include "engine/context/rule_context.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/codepage.h"

// Makes, checks and frees the context that carries an engine run's error and variables.
// Zero-filled memory is already a valid start: no variables, empty error text, code 0. The two
// signature words are set last and are what DestroyRuleContext tests before it frees anything.
RuleContext* CreateRuleContext() {
    auto* context = static_cast<RuleContext*>(std::calloc(1, sizeof(RuleContext)));
    if (!context) return nullptr;
    context->signature1 = kRuleContextSignature1;
    context->signature2 = kRuleContextSignature2;
    return context;
}

BOOL IsRuleContext(const void* pointer) {
    if (!pointer) return FALSE;
    WORD words[2];
    // Reads just the first four bytes, which must be readable whatever the pointer refers to.
    std::memcpy(words, pointer, sizeof(words));
    return (words[0] == kRuleContextSignature1 && words[1] == kRuleContextSignature2) ? TRUE
                                                                                      : FALSE;
}

BOOL DestroyRuleContext(RuleContext* context) {
    if (!IsRuleContext(context)) return FALSE;
    RuleVariable* variable = context->variables;
    while (variable) {
        // Read before the node is freed, as the link lies inside it.
        RuleVariable* next = variable->next;
        std::free(variable->name);
        std::free(variable->value);
        std::free(variable);
        variable = next;
    }
    std::free(context);
    return TRUE;
}

WORD GetRuleErrorCode(const RuleContext* context) {
    return context->errorCode;
}

LPSTR GetRuleErrorText(RuleContext* context, LPSTR buffer, int maxLength) {
    // maxLength plays no part here.
    if (!buffer) return context->errorText;
    lstrcpyn(buffer, context->errorText, maxLength);
    return buffer;
}

void SetRuleError(RuleContext* context, WORD code, LPCSTR text) {
    // Null text clears the message, while the code is still stored.
    lstrcpyn(context->errorText, text ? text : "", kRuleErrorTextSize);
    context->errorCode = code;
}
