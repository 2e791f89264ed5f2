// Tests of the rule model's list families: positions past the end, swaps, level numbering, the
// ownership of strings and the width of point sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rule_model.h"

namespace {

// Walks the next links from the given head, so a null head gives an empty vector. A level without
// a name is listed as "", which makes null and empty names look alike here.
std::vector<std::string> LevelNames(const StructureLevel* level) {
    std::vector<std::string> names;
    for (; level; level = level->next) names.push_back(level->name ? level->name : "");
    return names;
}

std::vector<int> LevelNumbers(const StructureLevel* level) {
    std::vector<int> numbers;
    for (; level; level = level->next) numbers.push_back(level->levelNumber);
    return numbers;
}

// Position 99 lies past the end on each pass, so the names are appended in order as A, B, C with
// numbers 0, 1, 2. The head is reassigned each time because InsertLevel returns it, and the first
// call starts from null. The caller frees the list.
StructureLevel* ThreeLevels() {
    StructureLevel* levels = nullptr;
    for (const char* name : {"A", "B", "C"}) levels = InsertLevel(levels, 99, name, nullptr);
    return levels;
}

TEST(RuleModel, InsertPastTheEndAppendsAndDeletePastTheEndDoesNothing) {
    StructureLevel* levels = InsertLevel(nullptr, 0, "A", nullptr);
    levels = InsertLevel(levels, 1, "B", nullptr);
    StructureLevel* inserted = nullptr;
    // Position 5 in a list of two appends, so the new level lands at index 2, and the out pointer
    // has to match what GetLevel finds there.
    levels = InsertLevel(levels, 5, "C", &inserted);
    EXPECT_EQ(LevelNames(levels), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(inserted, GetLevel(levels, 2));
    levels = DeleteLevel(levels, 5);
    EXPECT_EQ(CountLevels(levels), 3);
    // Deleting the head makes B the first level, so the returned pointer must replace the old one.
    // The remaining levels are renumbered from 1, 2 to 0, 1.
    levels = DeleteLevel(levels, 0);
    EXPECT_EQ(LevelNames(levels), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(LevelNumbers(levels), (std::vector<int>{0, 1}));
    // With two levels left, index 2 is the first one past the end; it and a negative index both
    // give null.
    EXPECT_EQ(GetLevel(levels, 2), nullptr);
    EXPECT_EQ(GetLevel(levels, -1), nullptr);
    FreeAllStructureLevels(levels);
}

// A pair of positions to swap in a list that starts as A, B, C, and the names expected afterwards.
// The level and rule tests share it.
struct SwapCase {
    int i, j;
    std::vector<std::string> order;
};

TEST(RuleModel, SwapLevelsRenumbersByPosition) {
    // Covers both argument orders, neighbours at either end, a level swapped with itself, and
    // index 3, which is just past the end and leaves the list as it was.
    const SwapCase cases[] = {
        {0, 2, {"C", "B", "A"}}, {2, 0, {"C", "B", "A"}}, {0, 1, {"B", "A", "C"}},
        {1, 2, {"A", "C", "B"}}, {1, 1, {"A", "B", "C"}}, {0, 3, {"A", "B", "C"}},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "<->" << c.j);
        // The result is a head pointer because a swap can move the first level: after 0<->2 the
        // list starts at C.
        StructureLevel* levels = SwapLevels(ThreeLevels(), c.i, c.j);
        EXPECT_EQ(LevelNames(levels), c.order);
        // Numbers stay with the positions and don't travel with the levels, so after 0<->2 level C
        // carries 0 and A carries 2.
        EXPECT_EQ(LevelNumbers(levels), (std::vector<int>{0, 1, 2}));
        FreeAllStructureLevels(levels);
    }
}

TEST(RuleModel, SwapRulesExchangesRecords) {
    const SwapCase cases[] = {
        {0, 2, {"C", "B", "A"}}, {1, 0, {"B", "A", "C"}}, {2, 1, {"A", "C", "B"}},
        {2, 2, {"A", "B", "C"}}, {4, 0, {"A", "B", "C"}},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "<->" << c.j);
        StructureLevel* level = InsertLevel(nullptr, 0, "L", nullptr);
        for (const char* id : {"A", "B", "C"})
            InsertRule(level, 9, id, nullptr, nullptr, nullptr, nullptr);
        // The rules are reached through their level, so the level pointer stays usable after the
        // swap and there is no new head to take. Position 4 is out of range and leaves the order
        // alone.
        SwapRules(level, c.i, c.j);
        std::vector<std::string> order;
        for (int n = 0; n < CountRules(level); ++n)
            order.push_back(GetRule(level, n)->nodeIdTemplate);
        EXPECT_EQ(order, c.order);
        FreeAllStructureLevels(level);
    }
}

TEST(RuleModel, LevelInsertedInTheMiddleTakesItsPositionAsNumber) {
    StructureLevel* inserted = nullptr;
    // X takes position 1, which pushes B from 1 to 2 and C from 2 to 3.
    StructureLevel* levels = InsertLevel(ThreeLevels(), 1, "X", &inserted);
    EXPECT_EQ(LevelNames(levels), (std::vector<std::string>{"A", "X", "B", "C"}));
    EXPECT_EQ(LevelNumbers(levels), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(inserted->levelNumber, 1);
    FreeAllStructureLevels(levels);
}

TEST(RuleModel, RulesDefaultToFlipAndGetPastTheEndGivesNone) {
    StructureLevel* level = InsertLevel(nullptr, 0, "L", nullptr);
    StructureRule* rule = nullptr;
    InsertRule(level, 0, "node", nullptr, "public", "export", &rule);
    ASSERT_NE(rule, nullptr);
    // The outputs start at values the getter shouldn't return, so a zero or null found later shows
    // that it really wrote them. This is why hotword starts as "x" while the others start as null.
    WORD kind = 9, isolated = 9, view = 9;
    LPCSTR node = nullptr, hotword = "x", publicName = nullptr, exportName = nullptr;
    GetRuleFields(rule, &kind, &node, &hotword, &publicName, &exportName, &isolated, &view);
    EXPECT_EQ(kind, kLinkFlip);
    EXPECT_EQ(isolated, 0);
    EXPECT_EQ(view, 0);
    EXPECT_STREQ(node, "node");
    EXPECT_EQ(hotword, nullptr);  // a missing string stays missing
    EXPECT_STREQ(exportName, "export");
    EXPECT_EQ(GetRule(level, 1), nullptr);
    // Only index 0 exists, so deleting index 3 leaves the count at 1.
    DeleteRule(level, 3);
    EXPECT_EQ(CountRules(level), 1);
    DeleteRule(level, 0);
    EXPECT_EQ(CountRules(level), 0);
    FreeAllStructureLevels(level);
}

TEST(RuleModel, SettersCopyTheirStrings) {
    StructureLevel* level = InsertLevel(nullptr, 0, "L", nullptr);
    std::string buffer = "first";
    SetLevelName(level, buffer.c_str());
    // The new text has the same length and can reuse the buffer's storage, so a level that had
    // kept the caller's pointer would now read "other".
    buffer = "other";
    EXPECT_STREQ(GetLevelName(level), "first");
    // Setting a record's own string again is safe.
    SetLevelName(level, GetLevelName(level));
    EXPECT_STREQ(GetLevelName(level), "first");
    SetLevelName(level, nullptr);
    EXPECT_EQ(GetLevelName(level), nullptr);

    StructureRule* rule = nullptr;
    InsertRule(level, 0, "a", "b", "c", "d", &rule);
    // The rule's own strings are passed back crossed over: "d" goes in as the node id and "a" as
    // the export name. The setter has to copy both before it releases either, or one would be read
    // after being freed.
    SetRuleFields(rule, kLinkPopup, rule->exportNameTemplate, nullptr, "p", rule->nodeIdTemplate, 1,
                  1);
    EXPECT_STREQ(rule->nodeIdTemplate, "d");
    EXPECT_EQ(rule->hotwordIdTemplate, nullptr);
    EXPECT_STREQ(rule->exportNameTemplate, "a");
    EXPECT_EQ(rule->linkKind, kLinkPopup);

    RuleVariable* variable = nullptr;
    // The buffer still holds "other" here; changing it afterwards shows that the variable keeps
    // its own copy of the name.
    InsertRuleVariable(rule, 0, buffer.c_str(), "v", &variable);
    buffer = "changed";
    LPCSTR name = nullptr, value = nullptr;
    GetVariableFields(variable, &name, &value);
    EXPECT_STREQ(name, "other");
    SetVariableFields(variable, "n2", nullptr);
    EXPECT_STREQ(variable->name, "n2");
    EXPECT_EQ(variable->value, nullptr);
    FreeAllStructureLevels(level);
}

TEST(RuleModel, PointSizesAreThirtyTwoBitWithASixteenBitCopy) {
    StructureLevel* level = InsertLevel(nullptr, 0, "L", nullptr);
    StructureRule* rule = nullptr;
    InsertRule(level, 0, nullptr, nullptr, nullptr, nullptr, &rule);
    RulePattern* pattern = nullptr;
    // The four masks all differ, so the getter check at the end would reveal any two that were
    // stored or returned in each other's place.
    InsertPattern(rule, 0, "^#", "Heading", 0x02, 0x10, 0x0001, 0x0004, &pattern);
    InsertPatternPointSize(pattern, 0, -1);
    // Position 7 is past the end, so 24 is appended at index 1.
    InsertPatternPointSize(pattern, 7, 24);
    EXPECT_EQ(CountPatternPointSizes(pattern), 2);
    SHORT value16 = 5;
    // The negative size has to keep its sign both in the returned value and in the 16-bit copy.
    EXPECT_EQ(GetPatternPointSize(pattern, 0, &value16), -1);
    EXPECT_EQ(value16, -1);
    EXPECT_EQ(GetPatternPointSize(pattern, 1, &value16), 24);
    // Past the end the result is 0, and the copy is cleared too instead of keeping the 24 from the
    // call before.
    EXPECT_EQ(GetPatternPointSize(pattern, 2, &value16), 0);
    EXPECT_EQ(value16, 0);
    DeletePatternPointSize(pattern, 0);
    // Deleting index 0 moves 24 down into its place. The pointer for the 16-bit copy is optional
    // and may be null.
    EXPECT_EQ(GetPatternPointSize(pattern, 0, nullptr), 24);

    LPCSTR text = nullptr, style = nullptr;
    WORD align = 0, notAlign = 0, required = 0, forbidden = 0;
    GetPatternFields(pattern, &text, &style, &align, &notAlign, &required, &forbidden);
    EXPECT_STREQ(text, "^#");
    EXPECT_STREQ(style, "Heading");
    EXPECT_EQ(align, 0x02);
    EXPECT_EQ(notAlign, 0x10);
    EXPECT_EQ(required, 0x0001);
    EXPECT_EQ(forbidden, 0x0004);
    FreeAllStructureLevels(level);
}

TEST(RuleModel, StringListFamiliesFollowListPositions) {
    HotwordDefinition* defs =
        InsertHotwordDefinition(nullptr, 0, "p", "id", 0, 0, 0, 0, 0, nullptr);
    using Insert = void (*)(HotwordDefinition*, int, LPCSTR);
    using Count = int (*)(const HotwordDefinition*);
    using Get = LPCSTR (*)(const HotwordDefinition*, int);
    using Delete = void (*)(HotwordDefinition*, int);
    // One list family's four operations as function pointers of common types, so the same steps
    // can run on each list. The name only labels failures.
    struct Family {
        const char* name;
        Insert insert;
        Count count;
        Get get;
        Delete remove;
    };
    const Family families[] = {
        {"style+", InsertDefinitionStyleInclusion, CountDefinitionStyleInclusions,
         GetDefinitionStyleInclusion, DeleteDefinitionStyleInclusion},
        {"style-", InsertDefinitionStyleExclusion, CountDefinitionStyleExclusions,
         GetDefinitionStyleExclusion, DeleteDefinitionStyleExclusion},
        {"near", InsertDefinitionNearExclusionRule, CountDefinitionNearExclusionRules,
         GetDefinitionNearExclusionRule, DeleteDefinitionNearExclusionRule},
        {"incl", InsertDefinitionInclusionRule, CountDefinitionInclusionRules,
         GetDefinitionInclusionRule, DeleteDefinitionInclusionRule},
        {"excl", InsertDefinitionExclusionRule, CountDefinitionExclusionRules,
         GetDefinitionExclusionRule, DeleteDefinitionExclusionRule},
        {"node+", InsertDefinitionNodeInclusion, CountDefinitionNodeInclusions,
         GetDefinitionNodeInclusion, DeleteDefinitionNodeInclusion},
        {"node-", InsertDefinitionNodeExclusion, CountDefinitionNodeExclusions,
         GetDefinitionNodeExclusion, DeleteDefinitionNodeExclusion},
    };
    // All families work on the same definition, and each pass leaves two entries behind in its
    // list.
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        f.insert(defs, 0, "B");
        // Inserting at 0 again puts A in front of B, and position 5 then appends C, giving A, B,
        // C.
        f.insert(defs, 0, "A");
        f.insert(defs, 5, "C");
        // A family that wrote into a list used by an earlier pass would find the two entries left
        // there and count 5 instead of 3.
        ASSERT_EQ(f.count(defs), 3);
        EXPECT_STREQ(f.get(defs, 0), "A");
        EXPECT_STREQ(f.get(defs, 2), "C");
        EXPECT_EQ(f.get(defs, 3), nullptr);
        f.remove(defs, 5);
        EXPECT_EQ(f.count(defs), 3);
        // Removes B from the middle, so C moves from index 2 to index 1.
        f.remove(defs, 1);
        EXPECT_STREQ(f.get(defs, 1), "C");
    }
    // Each family changed its own list only.
    EXPECT_EQ(CountStringList(defs->styleInclusions), 2);
    EXPECT_EQ(CountStringList(defs->nodeExclusions), 2);
    defs = DeleteHotwordDefinition(defs, 0);  // frees every list with it
    // The list held a single definition, so the new head is null and nothing remains to be freed.
    EXPECT_EQ(defs, nullptr);
}

TEST(RuleModel, HotwordDefinitionFieldsAndSwitches) {
    HotwordDefinition* first = nullptr;
    HotwordDefinition* defs =
        InsertHotwordDefinition(nullptr, 0, "b", nullptr, 0, 0, 0, 0, 0, nullptr);
    // Inserting at 0 makes "a" the new head and moves "b" to index 1, so the returned head equals
    // the out pointer.
    defs = InsertHotwordDefinition(defs, 0, "a", "id", 0x10, 0x02, -3, 0x0001, 0x0080, &first);
    EXPECT_EQ(defs, first);
    EXPECT_EQ(CountHotwordDefinitions(defs), 2);
    WORD whole = 9, mark = 9, matchCase = 9, align = 0, notAlign = 0, req = 0, forb = 0;
    LONG proximity = 0;
    LPCSTR pattern = nullptr, id = nullptr;
    GetHotwordDefinitionFields(first, &pattern, &id, &align, &notAlign, &proximity, &req, &forb,
                               &whole, &mark, &matchCase);
    EXPECT_STREQ(pattern, "a");
    EXPECT_EQ(proximity, -3);
    // The switches are unsigned, so their sum is zero only if each one is zero. They started at 9,
    // and the insert call takes no values for them.
    EXPECT_EQ(whole + mark + matchCase, 0);
    // The id and pattern from the getter go back in swapped places, so each field has to take the
    // other's text. The proximity of 70000 doesn't fit in 16 bits and would come back as 4464 if
    // it were cut to that width.
    SetHotwordDefinitionFields(first, id, pattern, align, notAlign, 70000, req, forb, 1, 0, 1);
    EXPECT_STREQ(first->searchPattern, "id");
    EXPECT_STREQ(first->idTemplate, "a");
    EXPECT_EQ(first->proximity, 70000);
    EXPECT_EQ(first->matchWhole, 1);
    EXPECT_EQ(first->markWhole, 0);
    InsertDefinitionPointSize(first, 0, -1);
    EXPECT_EQ(GetDefinitionPointSize(first, 0, nullptr), -1);
    EXPECT_EQ(CountDefinitionPointSizes(first), 1);
    InsertDefinitionVariable(first, 0, "n", "v", nullptr);
    EXPECT_EQ(CountDefinitionVariables(first), 1);
    DeleteDefinitionVariable(first, 0);
    EXPECT_EQ(GetDefinitionVariable(first, 0), nullptr);
    // Index 3 is past the end of two definitions, so both remain and the head is still the one to
    // free.
    defs = DeleteHotwordDefinition(defs, 3);
    EXPECT_EQ(CountHotwordDefinitions(defs), 2);
    FreeAllHotwordDefinitions(defs);
}

}  // namespace
