// Tests of the rule context: a new context, the error code and text in both read forms, the cut
// at 1023 characters, and destruction that checks the signature.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/context/rule_context.h"

namespace {

// The tests take a context through its life: made by CreateRuleContext, given an error, read back
// and given up through DestroyRuleContext. Two signature words mark a real context, and
// destruction answers FALSE without freeing when they do not match. The error text can be copied
// into the caller's buffer or read in place through a pointer into the context, which is valid
// only until the context is destroyed.
TEST(RuleContext, NewContextHasSignatureCodeZeroAndEmptyText) {
    RuleContext* context = CreateRuleContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(IsRuleContext(context));
    EXPECT_EQ(context->signature1, 0x3247);
    EXPECT_EQ(context->signature2, 0x6587);
    EXPECT_EQ(GetRuleErrorCode(context), 0);
    EXPECT_STREQ(GetRuleErrorText(context, nullptr, 0), "");
    EXPECT_EQ(context->variables, nullptr);
    EXPECT_EQ(context->captureCount, 0);
    EXPECT_TRUE(DestroyRuleContext(context));
}

TEST(RuleContext, ErrorReadsBackThroughBufferAndPointer) {
    RuleContext* context = CreateRuleContext();
    ASSERT_NE(context, nullptr);
    SetRuleError(context, kRuleErrorCode, "Expert cancelled");
    EXPECT_EQ(GetRuleErrorCode(context), 128);
    char buffer[64];
    EXPECT_EQ(GetRuleErrorText(context, buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "Expert cancelled");
    // Without a buffer the result points at the context's own text, so the next SetRuleError
    // changes what own shows; the "other" check below relies on that.
    LPSTR own = GetRuleErrorText(context, nullptr, 0);
    EXPECT_EQ(own, context->errorText);
    EXPECT_STREQ(own, "Expert cancelled");

    // Seven bytes hold the six letters of "Expert" and the NUL.
    char small[7];
    GetRuleErrorText(context, small, sizeof small);
    EXPECT_STREQ(small, "Expert");  // at most max-1 characters and a NUL

    SetRuleError(context, 7, "other");
    EXPECT_EQ(GetRuleErrorCode(context), 7);  // the code is stored as given
    EXPECT_STREQ(own, "other");
    DestroyRuleContext(context);
}

TEST(RuleContext, LongTextsAreCutTo1023Characters) {
    RuleContext* context = CreateRuleContext();
    ASSERT_NE(context, nullptr);
    // 1022 and 1023 characters are kept whole, 1024 loses one, and 5000 is far over the limit.
    for (std::size_t length : {1022u, 1023u, 1024u, 5000u}) {
        std::string text(length, 'x');
        // A different first letter shows that the start of the text is kept and the end is cut.
        text[0] = 'a';
        SetRuleError(context, kRuleErrorCode, text.c_str());
        EXPECT_EQ(std::string(GetRuleErrorText(context, nullptr, 0)), text.substr(0, 1023))
            << length;
    }
    DestroyRuleContext(context);
}

TEST(RuleContext, DestroyRefusesWhatIsNotAContext) {
    EXPECT_FALSE(DestroyRuleContext(nullptr));
    EXPECT_FALSE(IsRuleContext(nullptr));
    struct {
        WORD first, second;
    } cases[] = {{0, 0}, {12870, 25991}, {12871, 25990}, {25991, 12871}};
    // 12871 and 25991 are the two signatures in decimal. The cases have both zero, each one off by
    // one in turn, and the right values swapped, so both words must match in their own place.
    for (const auto& c : cases) {
        RuleContext fake{};  // on the stack: freeing it would crash the test
        fake.signature1 = c.first;
        fake.signature2 = c.second;
        EXPECT_FALSE(IsRuleContext(&fake)) << c.first << " " << c.second;
        EXPECT_FALSE(DestroyRuleContext(&fake));
    }
}

char* HeapCopy(const char* s) {
    auto* copy = static_cast<char*>(std::malloc(std::strlen(s) + 1));
    std::strcpy(copy, s);
    return copy;
}

TEST(RuleContext, DestroyFreesTheVariables) {
    RuleContext* context = CreateRuleContext();
    ASSERT_NE(context, nullptr);
    for (const char* name : {"one", "two", "three"}) {
        // The node, its name and its value are separate malloc blocks, so destruction has nine
        // blocks to release for the three variables.
        auto* variable = static_cast<RuleVariable*>(std::malloc(sizeof(RuleVariable)));
        variable->name = HeapCopy(name);
        variable->value = HeapCopy("value");
        // Each variable goes in front, giving three, two, one. The list ends in null because a new
        // context starts with no variables.
        variable->next = context->variables;
        context->variables = variable;
    }
    EXPECT_TRUE(DestroyRuleContext(context));  // the leak checker sees anything left behind
}

}  // namespace
