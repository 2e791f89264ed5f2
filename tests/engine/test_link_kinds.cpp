// The mapping of the rule files' link kinds onto the link database's hotword link types.
#include <gtest/gtest.h>

#include "engine/link_kinds.h"
#include "engine/rule_model.h"

namespace {

TEST(LinkKinds, RuleKindsMapOntoTheLinkDatabasesTypes) {
    struct Case {
        WORD rule;
        BYTE type;
        WORD isolated;
    };
    // The database numbers jump 1, flip 2, popup 3 and floating 6.
    const Case cases[] = {
        {kLinkFlip, 2, 0}, {kLinkJump, 1, 0}, {kLinkPopup, 3, 1}, {kLinkFloating, 6, 0}, {7, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const LinkDatabaseLink link = MapRuleLinkKind(c.rule);
        EXPECT_EQ(link.type, c.type);
        EXPECT_EQ(link.isolated, c.isolated);
    }
}

}  // namespace
