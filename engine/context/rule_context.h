// The rule context: every run of the rule engine is tied to one. Its creator passes it first to
// every engine call and reads the reason from it after a failure (engine calls answer 1 or 0; a
// failure leaves its message here with code 128). It also carries the rule variables and the
// capture groups of the pattern matcher, which live exactly as long as the context. A library of
// its own, so that lower code can report through a context without the rest of the engine.
#pragma once

#include "platform/core/wintypes.h"

// One rule variable. The node, its name and its value are each a block from the C heap
// (malloc), owned by the node; DestroyRuleContext frees them with free.
struct RuleVariable {
    RuleVariable* next;
    char* name;
    char* value;
};

constexpr WORD kRuleContextSignature1 = 12871;  // 0x3247
constexpr WORD kRuleContextSignature2 = 25991;  // 0x6587
constexpr WORD kRuleErrorCode = 128;            // the code of every engine failure
constexpr int kRuleErrorTextSize = 1024;        // 1023 characters and the NUL
constexpr int kRuleCaptureSlots = 10;

struct RuleContext {
    WORD signature1;
    WORD signature2;
    char errorText[kRuleErrorTextSize];
    WORD errorCode;
    RuleVariable* variables;
    WORD captureCount;                       // groups filled by the last successful match
    LPCSTR captureStart[kRuleCaptureSlots];  // into the matched text; \n uses entry n-1
    DWORD captureLength[kRuleCaptureSlots];
};

// A new, zero-filled context with its signature set; null when memory is exhausted.
RuleContext* CreateRuleContext();
// Frees the context with its variables and answers 1; a null pointer or a block without the
// signature answers 0 and frees nothing.
BOOL DestroyRuleContext(RuleContext* context);
// 1 when pointer is not null and begins with the two signature words.
BOOL IsRuleContext(const void* pointer);

WORD GetRuleErrorCode(const RuleContext* context);
// With a buffer: copies the text (at most maxLength-1 characters and a NUL) and returns the
// buffer. Without one: the context's own text, valid until the next failure or until the
// context is destroyed.
LPSTR GetRuleErrorText(RuleContext* context, LPSTR buffer, int maxLength);
// Stores the code and the text, cut to 1023 characters. The context must be valid.
void SetRuleError(RuleContext* context, WORD code, LPCSTR text);
