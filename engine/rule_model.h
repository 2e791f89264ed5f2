// The rule model: the in-memory form of both rule files. A structure rule set is a list of levels,
// each with rules, each rule with a chain of paragraph patterns; a hotword rule set is a list of
// hotword definitions. The rule files build and write it, the experts read it, and the editors
// change it only through the operations below, one family per list. Every record and every string
// is owned by the model and lives on the C heap: setters and inserters copy what they are given
// and free what they replace. Lists are singly linked through the first field of each record; a
// list is its first record (null = empty). Positions count from 0; an insertion past the end
// appends, a deletion or swap past the end does nothing. Level numbers always equal positions.
#pragma once

#include "engine/context/rule_context.h"
#include "engine/context/string_list.h"
#include "engine/format_filter.h"
#include "platform/core/wintypes.h"

// Alignment mask bits: 1 shifted left by the paragraph's alignment code.
constexpr WORD kAlignLeftBit = 0x02;
constexpr WORD kAlignRightBit = 0x04;
constexpr WORD kAlignJustifyBit = 0x08;
constexpr WORD kAlignCentreBit = 0x10;

// Link kinds of a structure rule.
constexpr WORD kLinkFlip = 0;
constexpr WORD kLinkJump = 1;
constexpr WORD kLinkPopup = 2;
constexpr WORD kLinkFloating = 3;

// One paragraph condition of a structure rule.
struct RulePattern {
    RulePattern* next;
    char* text;       // rule-language pattern; null = no text condition
    char* styleName;  // null = no style condition
    StringListNode* nearExclusionRules;
    StringListNode* inclusionRules;
    StringListNode* exclusionRules;
    WORD alignMask;     // the paragraph must have one of these alignments; 0 = any
    WORD notAlignMask;  // the paragraph must have none of these
    FormatFilter format;
};

struct StructureRule {
    StructureRule* next;
    StringListNode* nodeInclusions;
    StringListNode* nodeExclusions;
    RulePattern* patterns;  // pattern i tests the i-th paragraph from the current one
    WORD linkKind;
    char* nodeIdTemplate;
    char* hotwordIdTemplate;
    char* publicNameTemplate;
    char* exportNameTemplate;
    WORD isolated;
    WORD view;
    RuleVariable* variables;
};

struct StructureLevel {
    StructureLevel* next;
    char* name;
    StructureRule* rules;
    WORD levelNumber;  // position in the list, 0 for the outermost level
};

struct HotwordDefinition {
    HotwordDefinition* next;
    char* searchPattern;
    char* idTemplate;
    WORD alignMask;
    WORD notAlignMask;
    LONG proximity;  // 0 = no proximity rule
    FormatFilter format;
    StringListNode* styleInclusions;
    StringListNode* styleExclusions;
    StringListNode* nearExclusionRules;
    StringListNode* inclusionRules;
    StringListNode* exclusionRules;
    StringListNode* nodeInclusions;
    StringListNode* nodeExclusions;
    RuleVariable* variables;
    WORD matchWhole;
    WORD markWhole;
    WORD matchCase;
    DWORD lastHitDocument;  // run-time state of the hotword expert; not edited, not saved
    DWORD lastHitPosition;
};

// Record constructors and destructors for the readers. The New* functions answer a zeroed record
// (null when memory runs out); the Free* functions free a record with everything it owns (not
// its successors), and the FreeAll* functions a whole list.
RulePattern* NewRulePattern();
StructureRule* NewStructureRule();
StructureLevel* NewStructureLevel();
HotwordDefinition* NewHotwordDefinition();
void FreeRulePattern(RulePattern* pattern);
void FreeStructureRule(StructureRule* rule);
void FreeStructureLevel(StructureLevel* level);
void FreeHotwordDefinition(HotwordDefinition* definition);
void FreeAllStructureLevels(StructureLevel* levels);
void FreeAllHotwordDefinitions(HotwordDefinition* definitions);
// Frees a value list (the point sizes of a format filter).
void FreeValueList(PointSize* sizes);
void FreeRuleVariables(RuleVariable* variables);
// A C-heap copy of text, null for null (or when memory runs out).
char* CopyRuleString(LPCSTR text);
// Frees *field and stores a copy of text there (null for null).
void ReplaceRuleString(char** field, LPCSTR text);
// A new variable holding copies of name and value, in front of list; the list unchanged when
// memory runs out.
RuleVariable* PushRuleVariable(RuleVariable* list, LPCSTR name, LPCSTR value);
// A new value (a point size) in front of list; the list unchanged when memory runs out.
PointSize* PushValue(PointSize* list, LONG value);

// Levels. The functions on the level list take its first level and return the new first level.
int CountLevels(const StructureLevel* first);
StructureLevel* GetLevel(StructureLevel* first, int n);
StructureLevel* InsertLevel(StructureLevel* first, int n, LPCSTR name, StructureLevel** inserted);
StructureLevel* DeleteLevel(StructureLevel* first, int n);
StructureLevel* SwapLevels(StructureLevel* first, int i, int j);
LPCSTR GetLevelName(const StructureLevel* level);
void SetLevelName(StructureLevel* level, LPCSTR name);

// Rules of a level.
int CountRules(const StructureLevel* level);
StructureRule* GetRule(StructureLevel* level, int n);
void InsertRule(StructureLevel* level, int n, LPCSTR nodeIdTemplate, LPCSTR hotwordIdTemplate,
                LPCSTR publicNameTemplate, LPCSTR exportNameTemplate, StructureRule** inserted);
void DeleteRule(StructureLevel* level, int n);
void SwapRules(StructureLevel* level, int i, int j);
// The strings handed out are the model's own; null out parameters are skipped.
void GetRuleFields(const StructureRule* rule, WORD* linkKind, LPCSTR* nodeIdTemplate,
                   LPCSTR* hotwordIdTemplate, LPCSTR* publicNameTemplate,
                   LPCSTR* exportNameTemplate, WORD* isolated, WORD* view);
void SetRuleFields(StructureRule* rule, WORD linkKind, LPCSTR nodeIdTemplate,
                   LPCSTR hotwordIdTemplate, LPCSTR publicNameTemplate, LPCSTR exportNameTemplate,
                   WORD isolated, WORD view);

// Patterns of a rule.
int CountPatterns(const StructureRule* rule);
RulePattern* GetPattern(StructureRule* rule, int n);
void InsertPattern(StructureRule* rule, int n, LPCSTR text, LPCSTR styleName, WORD alignMask,
                   WORD notAlignMask, WORD requiredFlags, WORD forbiddenFlags,
                   RulePattern** inserted);
void DeletePattern(StructureRule* rule, int n);
void GetPatternFields(const RulePattern* pattern, LPCSTR* text, LPCSTR* styleName, WORD* alignMask,
                      WORD* notAlignMask, WORD* requiredFlags, WORD* forbiddenFlags);
void SetPatternFields(RulePattern* pattern, LPCSTR text, LPCSTR styleName, WORD alignMask,
                      WORD notAlignMask, WORD requiredFlags, WORD forbiddenFlags);

// Point sizes of a pattern. The getter answers the value (0 past the end) and also stores it,
// cut to 16 bits, in *value16 when given.
LONG CountPatternPointSizes(const RulePattern* pattern);
LONG GetPatternPointSize(const RulePattern* pattern, int n, SHORT* value16);
void InsertPatternPointSize(RulePattern* pattern, int n, SHORT value);
void DeletePatternPointSize(RulePattern* pattern, int n);

// String lists of patterns, rules and definitions: (owner, n) for count, get and delete.
#define QV_RULE_STRING_LIST_FAMILY(Owner, Name)          \
    int Count##Name##s(const Owner* owner);              \
    LPCSTR Get##Name(const Owner* owner, int n);         \
    void Insert##Name(Owner* owner, int n, LPCSTR text); \
    void Delete##Name(Owner* owner, int n);

QV_RULE_STRING_LIST_FAMILY(RulePattern, PatternNearExclusionRule)
QV_RULE_STRING_LIST_FAMILY(RulePattern, PatternInclusionRule)
QV_RULE_STRING_LIST_FAMILY(RulePattern, PatternExclusionRule)
QV_RULE_STRING_LIST_FAMILY(StructureRule, RuleNodeInclusion)
QV_RULE_STRING_LIST_FAMILY(StructureRule, RuleNodeExclusion)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionStyleInclusion)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionStyleExclusion)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionNearExclusionRule)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionInclusionRule)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionExclusionRule)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionNodeInclusion)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionNodeExclusion)
#undef QV_RULE_STRING_LIST_FAMILY

// Variables of a rule or a definition.
int CountRuleVariables(const StructureRule* rule);
RuleVariable* GetRuleVariable(StructureRule* rule, int n);
void InsertRuleVariable(StructureRule* rule, int n, LPCSTR name, LPCSTR value,
                        RuleVariable** inserted);
void DeleteRuleVariable(StructureRule* rule, int n);
int CountDefinitionVariables(const HotwordDefinition* definition);
RuleVariable* GetDefinitionVariable(HotwordDefinition* definition, int n);
void InsertDefinitionVariable(HotwordDefinition* definition, int n, LPCSTR name, LPCSTR value,
                              RuleVariable** inserted);
void DeleteDefinitionVariable(HotwordDefinition* definition, int n);
void GetVariableFields(const RuleVariable* variable, LPCSTR* name, LPCSTR* value);
void SetVariableFields(RuleVariable* variable, LPCSTR name, LPCSTR value);

// Hotword definitions. The functions on the list take its first definition and return the new
// first definition.
int CountHotwordDefinitions(const HotwordDefinition* first);
HotwordDefinition* GetHotwordDefinition(HotwordDefinition* first, int n);
HotwordDefinition* InsertHotwordDefinition(HotwordDefinition* first, int n, LPCSTR searchPattern,
                                           LPCSTR idTemplate, WORD alignMask, WORD notAlignMask,
                                           LONG proximity, WORD requiredFlags, WORD forbiddenFlags,
                                           HotwordDefinition** inserted);
HotwordDefinition* DeleteHotwordDefinition(HotwordDefinition* first, int n);
void GetHotwordDefinitionFields(const HotwordDefinition* definition, LPCSTR* searchPattern,
                                LPCSTR* idTemplate, WORD* alignMask, WORD* notAlignMask,
                                LONG* proximity, WORD* requiredFlags, WORD* forbiddenFlags,
                                WORD* matchWhole, WORD* markWhole, WORD* matchCase);
void SetHotwordDefinitionFields(HotwordDefinition* definition, LPCSTR searchPattern,
                                LPCSTR idTemplate, WORD alignMask, WORD notAlignMask,
                                LONG proximity, WORD requiredFlags, WORD forbiddenFlags,
                                WORD matchWhole, WORD markWhole, WORD matchCase);

// Point sizes of a definition.
LONG CountDefinitionPointSizes(const HotwordDefinition* definition);
LONG GetDefinitionPointSize(const HotwordDefinition* definition, int n, SHORT* value16);
void InsertDefinitionPointSize(HotwordDefinition* definition, int n, SHORT value);
void DeleteDefinitionPointSize(HotwordDefinition* definition, int n);
