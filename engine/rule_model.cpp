// The rule model's records and their list operations. All list families share the same position
// rules (insert past the end appends; delete or swap past the end does nothing), implemented once
// by the templates below over any record whose first field is its successor.
#include "engine/rule_model.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// Uses calloc so that a new record starts with null strings, empty lists and zero numbers, which
// lets the setters and free functions work on it at once. No constructor runs, so T has to stay a
// plain record, and it must be released with std::free rather than delete.
template <typename T>
T* NewZeroed() {
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// Walks the whole list, so the cost grows with its length; a null list counts as 0.
template <typename T>
int CountList(const T* list) {
    int count = 0;
    for (; list; list = list->next) ++count;
    return count;
}

// Counts n down while stepping along the list. A negative n, an empty list and an n at or past the
// end all give null, so callers must test the answer before using it.
template <typename T>
T* NthRecord(T* list, int n) {
    if (n < 0) return nullptr;
    for (; list && n > 0; --n) list = list->next;
    return list;
}

// Links record in at position n of *head.
template <typename T>
void LinkAt(T** head, int n, T* record) {
    // A negative position is treated as 0, and an empty list takes the record as its head whatever
    // n is.
    if (n <= 0 || !*head) {
        record->next = *head;
        *head = record;
        return;
    }
    T* before = *head;
    // Stops at the record that will precede the new one, or at the last record when n is too
    // large. With A, B, C and n = 2, one step reaches B and the record lands between B and C; with
    // n = 9 the walk ends at C and the record is appended.
    for (int step = 1; step < n && before->next; ++step) before = before->next;
    record->next = before->next;
    before->next = record;
}

// Unlinks record n of *head and answers it, or null past the end.
template <typename T>
T* UnlinkAt(T** head, int n) {
    if (n < 0 || !*head) return nullptr;
    if (n == 0) {
        T* record = *head;
        *head = record->next;
        // Clearing the successor means the detached record no longer points into the list it left.
        // Ownership passes to the caller, which here frees it.
        record->next = nullptr;
        return record;
    }
    T* before = NthRecord(*head, n - 1);
    // When n equals the number of records, before is the last one and has no successor, so there
    // is nothing to unlink.
    if (!before || !before->next) return nullptr;
    T* record = before->next;
    before->next = record->next;
    record->next = nullptr;
    return record;
}

// Exchanges records i and j by relinking them.
template <typename T>
void SwapAt(T** head, int i, int j) {
    if (i == j || i < 0 || j < 0) return;
    // With i below j, j is at least 1, so record j always has a predecessor to look up below, and
    // the adjacent case has to be tested in one direction only.
    if (i > j) std::swap(i, j);
    T* a = NthRecord(*head, i);
    T* b = NthRecord(*head, j);
    // Both records are found before any link changes, so a position past the end leaves the list
    // untouched.
    if (!a || !b) return;
    // Record 0 has no predecessor; the link that leads to it is the caller's head pointer itself,
    // so a swap at the front also updates the head.
    T** linkA = i == 0 ? head : &NthRecord(*head, i - 1)->next;
    T** linkB = &NthRecord(*head, j - 1)->next;
    // Neighbours need their own path: here linkB is the address of a->next, and the general
    // exchange below would make a point to itself.
    if (a->next == b) {
        a->next = b->next;
        b->next = a;
        *linkA = b;
        return;
    }
    // The general case trades the two successors, then the two incoming links. Swapping 0 and 2 in
    // A, B, C, D gives A the successor D and C the successor B, then points B at A and the head at
    // C, for C, B, A, D.
    T* afterA = a->next;
    a->next = b->next;
    b->next = afterA;
    *linkB = a;
    *linkA = b;
}

// Gives each level its zero-based position as its number. The numbers are stored rather than
// computed on demand, so every operation that changes the order of levels has to call this
// afterwards.
void RenumberLevels(StructureLevel* level) {
    for (WORD number = 0; level; level = level->next, ++number) level->levelNumber = number;
}

// Lets callers of the getters pass null for outputs they don't want. T is deduced from both
// arguments, so string getters name LPCSTR explicitly: their fields are char* while the outputs
// are LPCSTR*, and deduction would fail on the mismatch.
template <typename T>
void SetIfGiven(T* out, T value) {
    if (out) *out = value;
}

// A position with no record answers 0 and also writes 0 to value16, so a caller that must tell a
// missing entry from a stored 0 has to check the count first. The 16-bit output keeps just the low
// half of the value: 70000 would arrive there as 4464.
LONG PointSizeAt(const PointSize* sizes, int n, SHORT* value16) {
    const PointSize* size = NthRecord(sizes, n);
    LONG value = size ? size->value : 0;
    SetIfGiven(value16, static_cast<SHORT>(value));
    return value;
}

// Takes a 16-bit value, while PushValue accepts a full LONG for the same kind of record. If the
// allocation fails the list stays as it was.
void InsertPointSizeAt(PointSize** sizes, int n, SHORT value) {
    auto* size = NewZeroed<PointSize>();
    if (!size) return;
    size->value = value;
    LinkAt(sizes, n, size);
}

// Past the end UnlinkAt answers null, which std::free accepts, so no test is needed.
void DeletePointSizeAt(PointSize** sizes, int n) {
    std::free(UnlinkAt(sizes, n));
}

// Stores its own copies of both strings, so the caller keeps ownership of what it passed. Answers
// the linked record, or null with the list unchanged when the record can't be allocated.
RuleVariable* InsertVariableAt(RuleVariable** variables, int n, LPCSTR name, LPCSTR value) {
    auto* variable = NewZeroed<RuleVariable>();
    if (!variable) return nullptr;
    variable->name = CopyRuleString(name);
    variable->value = CopyRuleString(value);
    LinkAt(variables, n, variable);
    return variable;
}

// The null test matters because the delete functions pass on UnlinkAt's null for a position past
// the end. The successor is ignored, so the variable must already be unlinked or its successor
// saved.
void FreeVariable(RuleVariable* variable) {
    if (!variable) return;
    std::free(variable->name);
    std::free(variable->value);
    std::free(variable);
}

// The filter is embedded in its owner, so just its point-size list is freed here, not the filter
// itself. The pointer is cleared so that the filter is left with an empty list.
void FreeFormatFilter(FormatFilter& filter) {
    FreeValueList(filter.pointSizes);
    filter.pointSizes = nullptr;
}

// Sets several string fields at once: every copy is made before any old string is freed, since
// a caller may hand one field's own string to another field.
void ReplaceRuleStrings(std::initializer_list<std::pair<char**, LPCSTR>> fields) {
    // Room for 8 fields, with no check on the count; the largest call in use passes four. Enlarge
    // this before handing over more than 8.
    char* copies[8];
    std::size_t count = 0;
    // An exchange such as SetVariableFields(variable, variable->value, variable->name) works
    // because both copies exist before either old string goes.
    for (const auto& field : fields) copies[count++] = CopyRuleString(field.second);
    count = 0;
    // Walks the fields in the same order as the copying loop, so the restarted count pairs each
    // copy with its own field.
    for (const auto& field : fields) {
        std::free(*field.first);
        *field.first = copies[count++];
    }
}

}  // namespace

// Null stays null, while an empty string becomes a one-byte allocation, so the two remain distinct
// in the model. A failed allocation also answers null. The result belongs to the caller and is
// released with std::free.
char* CopyRuleString(LPCSTR text) {
    if (!text) return nullptr;
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

// A null text clears the field. Any pointer obtained earlier from the field is dead after this
// call.
void ReplaceRuleString(char** field, LPCSTR text) {
    // Copy first: text may be the string being replaced.
    char* copy = CopyRuleString(text);
    std::free(*field);
    *field = copy;
}

// Works on the local copy of the head, which LinkAt changes, so the caller must store the answer
// as its new head. Pushing a, b, c leaves the list as c, b, a. If allocation fails, the old head
// comes back unchanged.
RuleVariable* PushRuleVariable(RuleVariable* list, LPCSTR name, LPCSTR value) {
    InsertVariableAt(&list, 0, name, value);
    return list;
}

// Puts the value at the front, so the list ends up in reverse order of the calls. The old list is
// returned when allocation fails, which keeps the caller from losing it.
PointSize* PushValue(PointSize* list, LONG value) {
    auto* size = NewZeroed<PointSize>();
    if (!size) return list;
    size->value = value;
    size->next = list;
    return size;
}

RulePattern* NewRulePattern() {
    return NewZeroed<RulePattern>();
}
StructureRule* NewStructureRule() {
    return NewZeroed<StructureRule>();
}
StructureLevel* NewStructureLevel() {
    return NewZeroed<StructureLevel>();
}
HotwordDefinition* NewHotwordDefinition() {
    return NewZeroed<HotwordDefinition>();
}

// Reads the successor before freeing, since the record can't be touched afterwards; the other
// list-freeing loops follow the same order.
void FreeValueList(PointSize* sizes) {
    while (sizes) {
        PointSize* next = sizes->next;
        std::free(sizes);
        sizes = next;
    }
}

void FreeRuleVariables(RuleVariable* variables) {
    while (variables) {
        RuleVariable* next = variables->next;
        FreeVariable(variables);
        variables = next;
    }
}

// Frees one pattern with everything it owns, but not its successors; unlink it or save its next
// pointer first. Null is accepted, as DeletePattern needs for a position past the end.
void FreeRulePattern(RulePattern* pattern) {
    if (!pattern) return;
    std::free(pattern->text);
    std::free(pattern->styleName);
    FreeStringList(pattern->nearExclusionRules);
    FreeStringList(pattern->inclusionRules);
    FreeStringList(pattern->exclusionRules);
    FreeFormatFilter(pattern->format);
    std::free(pattern);
}

// Frees one rule and all its patterns, string lists, templates and variables. The rules after it
// in the level are left alone. A new owned field in StructureRule must be released here too.
void FreeStructureRule(StructureRule* rule) {
    if (!rule) return;
    FreeStringList(rule->nodeInclusions);
    FreeStringList(rule->nodeExclusions);
    // The rule's own head pointer serves as the cursor, so it is null when the loop ends.
    while (rule->patterns) {
        RulePattern* next = rule->patterns->next;
        FreeRulePattern(rule->patterns);
        rule->patterns = next;
    }
    std::free(rule->nodeIdTemplate);
    std::free(rule->hotwordIdTemplate);
    std::free(rule->publicNameTemplate);
    std::free(rule->exportNameTemplate);
    FreeRuleVariables(rule->variables);
    std::free(rule);
}

// Frees a single level together with all its rules. Remaining levels are neither freed nor
// renumbered; DeleteLevel does the renumbering.
void FreeStructureLevel(StructureLevel* level) {
    if (!level) return;
    std::free(level->name);
    while (level->rules) {
        StructureRule* next = level->rules->next;
        FreeStructureRule(level->rules);
        level->rules = next;
    }
    std::free(level);
}

// Releases what one definition owns, then the definition. As with the other record types,
// successors are untouched and null does nothing.
void FreeHotwordDefinition(HotwordDefinition* definition) {
    if (!definition) return;
    std::free(definition->searchPattern);
    std::free(definition->idTemplate);
    FreeFormatFilter(definition->format);
    FreeStringList(definition->styleInclusions);
    FreeStringList(definition->styleExclusions);
    FreeStringList(definition->nearExclusionRules);
    FreeStringList(definition->inclusionRules);
    FreeStringList(definition->exclusionRules);
    FreeStringList(definition->nodeInclusions);
    FreeStringList(definition->nodeExclusions);
    FreeRuleVariables(definition->variables);
    std::free(definition);
}

// Frees the whole chain from the given head. The caller's head pointer still holds the old address
// afterwards and must be reset.
void FreeAllStructureLevels(StructureLevel* levels) {
    while (levels) {
        StructureLevel* next = levels->next;
        FreeStructureLevel(levels);
        levels = next;
    }
}

void FreeAllHotwordDefinitions(HotwordDefinition* definitions) {
    while (definitions) {
        HotwordDefinition* next = definitions->next;
        FreeHotwordDefinition(definitions);
        definitions = next;
    }
}

// Levels.

int CountLevels(const StructureLevel* first) {
    return CountList(first);
}

StructureLevel* GetLevel(StructureLevel* first, int n) {
    return NthRecord(first, n);
}

// The head is passed by value, so the caller must keep the returned one: an insertion at 0 makes
// the new level the head. On a failed allocation the list is returned as it was and inserted
// receives null. The new level has no rules until InsertRule adds them.
StructureLevel* InsertLevel(StructureLevel* first, int n, LPCSTR name, StructureLevel** inserted) {
    StructureLevel* level = NewStructureLevel();
    SetIfGiven(inserted, level);
    if (!level) return first;
    level->name = CopyRuleString(name);
    LinkAt(&first, n, level);
    // Levels behind the new one have moved up by one, so their stored numbers are renewed.
    RenumberLevels(first);
    return first;
}

// Returns the head to keep, which changes when n is 0 and is null once the last level is gone. A
// position outside the list frees nothing.
StructureLevel* DeleteLevel(StructureLevel* first, int n) {
    FreeStructureLevel(UnlinkAt(&first, n));
    RenumberLevels(first);
    return first;
}

// The numbers belong to positions, not records: after swapping 0 and 2, the level that was 2
// carries number 0. The returned head differs from the old one when either position is 0.
StructureLevel* SwapLevels(StructureLevel* first, int i, int j) {
    SwapAt(&first, i, j);
    RenumberLevels(first);
    return first;
}

// Hands out the level's own string, valid until the name is set again or the level is freed. The
// level must not be null, so a result of GetLevel needs testing first.
LPCSTR GetLevelName(const StructureLevel* level) {
    return level->name;
}

void SetLevelName(StructureLevel* level, LPCSTR name) {
    ReplaceRuleString(&level->name, name);
}

// Rules.

int CountRules(const StructureLevel* level) {
    return CountList(level->rules);
}

StructureRule* GetRule(StructureLevel* level, int n) {
    return NthRecord(level->rules, n);
}

// The list head lives in the level, so nothing has to be returned, unlike InsertLevel. The
// templates are copied, while linkKind, isolated and view stay 0 until SetRuleFields sets them.
void InsertRule(StructureLevel* level, int n, LPCSTR nodeIdTemplate, LPCSTR hotwordIdTemplate,
                LPCSTR publicNameTemplate, LPCSTR exportNameTemplate, StructureRule** inserted) {
    StructureRule* rule = NewStructureRule();
    SetIfGiven(inserted, rule);
    if (!rule) return;
    rule->nodeIdTemplate = CopyRuleString(nodeIdTemplate);
    rule->hotwordIdTemplate = CopyRuleString(hotwordIdTemplate);
    rule->publicNameTemplate = CopyRuleString(publicNameTemplate);
    rule->exportNameTemplate = CopyRuleString(exportNameTemplate);
    LinkAt(&level->rules, n, rule);
}

void DeleteRule(StructureLevel* level, int n) {
    FreeStructureRule(UnlinkAt(&level->rules, n));
}

void SwapRules(StructureLevel* level, int i, int j) {
    SwapAt(&level->rules, i, j);
}

// The strings are lent, not copied: they stay valid until SetRuleFields replaces them or the rule
// is freed.
void GetRuleFields(const StructureRule* rule, WORD* linkKind, LPCSTR* nodeIdTemplate,
                   LPCSTR* hotwordIdTemplate, LPCSTR* publicNameTemplate,
                   LPCSTR* exportNameTemplate, WORD* isolated, WORD* view) {
    SetIfGiven(linkKind, rule->linkKind);
    SetIfGiven<LPCSTR>(nodeIdTemplate, rule->nodeIdTemplate);
    SetIfGiven<LPCSTR>(hotwordIdTemplate, rule->hotwordIdTemplate);
    SetIfGiven<LPCSTR>(publicNameTemplate, rule->publicNameTemplate);
    SetIfGiven<LPCSTR>(exportNameTemplate, rule->exportNameTemplate);
    SetIfGiven(isolated, rule->isolated);
    SetIfGiven(view, rule->view);
}

// Overwrites all seven fields, and a null template clears its field. To change one, read the
// others with GetRuleFields and pass them back; that is allowed because the strings are copied
// before the old ones are freed.
void SetRuleFields(StructureRule* rule, WORD linkKind, LPCSTR nodeIdTemplate,
                   LPCSTR hotwordIdTemplate, LPCSTR publicNameTemplate, LPCSTR exportNameTemplate,
                   WORD isolated, WORD view) {
    rule->linkKind = linkKind;
    ReplaceRuleStrings({{&rule->nodeIdTemplate, nodeIdTemplate},
                        {&rule->hotwordIdTemplate, hotwordIdTemplate},
                        {&rule->publicNameTemplate, publicNameTemplate},
                        {&rule->exportNameTemplate, exportNameTemplate}});
    rule->isolated = isolated;
    rule->view = view;
}

// Patterns.

int CountPatterns(const StructureRule* rule) {
    return CountList(rule->patterns);
}

RulePattern* GetPattern(StructureRule* rule, int n) {
    return NthRecord(rule->patterns, n);
}

void InsertPattern(StructureRule* rule, int n, LPCSTR text, LPCSTR styleName, WORD alignMask,
                   WORD notAlignMask, WORD requiredFlags, WORD forbiddenFlags,
                   RulePattern** inserted) {
    RulePattern* pattern = NewRulePattern();
    SetIfGiven(inserted, pattern);
    if (!pattern) return;
    // A zeroed pattern has null strings, so the ordinary setter can fill it: freeing the old
    // values does nothing. The point sizes and the three rule lists start empty and are filled
    // through their own functions.
    SetPatternFields(pattern, text, styleName, alignMask, notAlignMask, requiredFlags,
                     forbiddenFlags);
    LinkAt(&rule->patterns, n, pattern);
}

void DeletePattern(StructureRule* rule, int n) {
    FreeRulePattern(UnlinkAt(&rule->patterns, n));
}

void GetPatternFields(const RulePattern* pattern, LPCSTR* text, LPCSTR* styleName, WORD* alignMask,
                      WORD* notAlignMask, WORD* requiredFlags, WORD* forbiddenFlags) {
    SetIfGiven<LPCSTR>(text, pattern->text);
    SetIfGiven<LPCSTR>(styleName, pattern->styleName);
    SetIfGiven(alignMask, pattern->alignMask);
    SetIfGiven(notAlignMask, pattern->notAlignMask);
    SetIfGiven(requiredFlags, pattern->format.requiredFlags);
    SetIfGiven(forbiddenFlags, pattern->format.forbiddenFlags);
}

// Replaces the text, style name, masks and flags, and leaves the point sizes and string lists as
// they are.
void SetPatternFields(RulePattern* pattern, LPCSTR text, LPCSTR styleName, WORD alignMask,
                      WORD notAlignMask, WORD requiredFlags, WORD forbiddenFlags) {
    ReplaceRuleStrings({{&pattern->text, text}, {&pattern->styleName, styleName}});
    pattern->alignMask = alignMask;
    pattern->notAlignMask = notAlignMask;
    pattern->format.requiredFlags = requiredFlags;
    pattern->format.forbiddenFlags = forbiddenFlags;
}

LONG CountPatternPointSizes(const RulePattern* pattern) {
    return CountList(pattern->format.pointSizes);
}
// Answers 0 for a position past the end; value16 may be null when the returned LONG is enough.
LONG GetPatternPointSize(const RulePattern* pattern, int n, SHORT* value16) {
    return PointSizeAt(pattern->format.pointSizes, n, value16);
}
void InsertPatternPointSize(RulePattern* pattern, int n, SHORT value) {
    InsertPointSizeAt(&pattern->format.pointSizes, n, value);
}
void DeletePatternPointSize(RulePattern* pattern, int n) {
    DeletePointSizeAt(&pattern->format.pointSizes, n);
}

// String lists.

#define QV_RULE_STRING_LIST_FAMILY(Owner, Name, field)              \
    int Count##Name##s(const Owner* owner) {                        \
        return CountStringList(owner->field);                       \
    }                                                               \
    LPCSTR Get##Name(const Owner* owner, int n) {                   \
        return GetStringListItem(owner->field, n);                  \
    }                                                               \
    void Insert##Name(Owner* owner, int n, LPCSTR text) {           \
        owner->field = InsertStringListItem(owner->field, n, text); \
    }                                                               \
    void Delete##Name(Owner* owner, int n) {                        \
        owner->field = DeleteStringListItem(owner->field, n);       \
    }

// Each line defines four functions for one list; this one gives CountPatternNearExclusionRules,
// GetPatternNearExclusionRule, InsertPatternNearExclusionRule and DeletePatternNearExclusionRule.
// Insert and Delete store the returned list back in the owner's field, as the head may change. A
// new string list needs a line here and a release in its owner's free function.
QV_RULE_STRING_LIST_FAMILY(RulePattern, PatternNearExclusionRule, nearExclusionRules)
QV_RULE_STRING_LIST_FAMILY(RulePattern, PatternInclusionRule, inclusionRules)
QV_RULE_STRING_LIST_FAMILY(RulePattern, PatternExclusionRule, exclusionRules)
QV_RULE_STRING_LIST_FAMILY(StructureRule, RuleNodeInclusion, nodeInclusions)
QV_RULE_STRING_LIST_FAMILY(StructureRule, RuleNodeExclusion, nodeExclusions)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionStyleInclusion, styleInclusions)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionStyleExclusion, styleExclusions)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionNearExclusionRule, nearExclusionRules)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionInclusionRule, inclusionRules)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionExclusionRule, exclusionRules)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionNodeInclusion, nodeInclusions)
QV_RULE_STRING_LIST_FAMILY(HotwordDefinition, DefinitionNodeExclusion, nodeExclusions)
#undef QV_RULE_STRING_LIST_FAMILY

// Variables.

int CountRuleVariables(const StructureRule* rule) {
    return CountList(rule->variables);
}
RuleVariable* GetRuleVariable(StructureRule* rule, int n) {
    return NthRecord(rule->variables, n);
}
void InsertRuleVariable(StructureRule* rule, int n, LPCSTR name, LPCSTR value,
                        RuleVariable** inserted) {
    // The insertion is an argument, so it happens even when inserted is null; only the report of
    // the new record is optional.
    SetIfGiven(inserted, InsertVariableAt(&rule->variables, n, name, value));
}
void DeleteRuleVariable(StructureRule* rule, int n) {
    FreeVariable(UnlinkAt(&rule->variables, n));
}

int CountDefinitionVariables(const HotwordDefinition* definition) {
    return CountList(definition->variables);
}
RuleVariable* GetDefinitionVariable(HotwordDefinition* definition, int n) {
    return NthRecord(definition->variables, n);
}
void InsertDefinitionVariable(HotwordDefinition* definition, int n, LPCSTR name, LPCSTR value,
                              RuleVariable** inserted) {
    SetIfGiven(inserted, InsertVariableAt(&definition->variables, n, name, value));
}
void DeleteDefinitionVariable(HotwordDefinition* definition, int n) {
    FreeVariable(UnlinkAt(&definition->variables, n));
}

// Both strings still belong to the variable and are dead once SetVariableFields replaces them.
void GetVariableFields(const RuleVariable* variable, LPCSTR* name, LPCSTR* value) {
    SetIfGiven<LPCSTR>(name, variable->name);
    SetIfGiven<LPCSTR>(value, variable->value);
}

void SetVariableFields(RuleVariable* variable, LPCSTR name, LPCSTR value) {
    ReplaceRuleStrings({{&variable->name, name}, {&variable->value, value}});
}

// Hotword definitions.

int CountHotwordDefinitions(const HotwordDefinition* first) {
    return CountList(first);
}

HotwordDefinition* GetHotwordDefinition(HotwordDefinition* first, int n) {
    return NthRecord(first, n);
}

// As with levels, the caller must store the returned head. Failure returns the old head and sets
// inserted to null.
HotwordDefinition* InsertHotwordDefinition(HotwordDefinition* first, int n, LPCSTR searchPattern,
                                           LPCSTR idTemplate, WORD alignMask, WORD notAlignMask,
                                           LONG proximity, WORD requiredFlags, WORD forbiddenFlags,
                                           HotwordDefinition** inserted) {
    HotwordDefinition* definition = NewHotwordDefinition();
    SetIfGiven(inserted, definition);
    if (!definition) return first;
    // The three trailing zeros are matchWhole, markWhole and matchCase, which this function has no
    // parameters for. Turning one on takes a later SetHotwordDefinitionFields call, which must
    // repeat the other values as well.
    SetHotwordDefinitionFields(definition, searchPattern, idTemplate, alignMask, notAlignMask,
                               proximity, requiredFlags, forbiddenFlags, 0, 0, 0);
    LinkAt(&first, n, definition);
    return first;
}

// Keep the returned head, since deleting position 0 frees the record the old one points to.
// Definitions carry no stored number, so nothing is renumbered.
HotwordDefinition* DeleteHotwordDefinition(HotwordDefinition* first, int n) {
    FreeHotwordDefinition(UnlinkAt(&first, n));
    return first;
}

void GetHotwordDefinitionFields(const HotwordDefinition* definition, LPCSTR* searchPattern,
                                LPCSTR* idTemplate, WORD* alignMask, WORD* notAlignMask,
                                LONG* proximity, WORD* requiredFlags, WORD* forbiddenFlags,
                                WORD* matchWhole, WORD* markWhole, WORD* matchCase) {
    SetIfGiven<LPCSTR>(searchPattern, definition->searchPattern);
    SetIfGiven<LPCSTR>(idTemplate, definition->idTemplate);
    SetIfGiven(alignMask, definition->alignMask);
    SetIfGiven(notAlignMask, definition->notAlignMask);
    SetIfGiven(proximity, definition->proximity);
    SetIfGiven(requiredFlags, definition->format.requiredFlags);
    SetIfGiven(forbiddenFlags, definition->format.forbiddenFlags);
    SetIfGiven(matchWhole, definition->matchWhole);
    SetIfGiven(markWhole, definition->markWhole);
    SetIfGiven(matchCase, definition->matchCase);
}

// Sets all the scalar fields and both strings at once, with null clearing a string. The point
// sizes, variables and string lists are not touched.
void SetHotwordDefinitionFields(HotwordDefinition* definition, LPCSTR searchPattern,
                                LPCSTR idTemplate, WORD alignMask, WORD notAlignMask,
                                LONG proximity, WORD requiredFlags, WORD forbiddenFlags,
                                WORD matchWhole, WORD markWhole, WORD matchCase) {
    ReplaceRuleStrings(
        {{&definition->searchPattern, searchPattern}, {&definition->idTemplate, idTemplate}});
    definition->alignMask = alignMask;
    definition->notAlignMask = notAlignMask;
    definition->proximity = proximity;
    definition->format.requiredFlags = requiredFlags;
    definition->format.forbiddenFlags = forbiddenFlags;
    definition->matchWhole = matchWhole;
    definition->markWhole = markWhole;
    definition->matchCase = matchCase;
}

LONG CountDefinitionPointSizes(const HotwordDefinition* definition) {
    return CountList(definition->format.pointSizes);
}
LONG GetDefinitionPointSize(const HotwordDefinition* definition, int n, SHORT* value16) {
    return PointSizeAt(definition->format.pointSizes, n, value16);
}
// Follows the shared position rules: 0 or less puts the size first, and a position past the end
// appends it.
void InsertDefinitionPointSize(HotwordDefinition* definition, int n, SHORT value) {
    InsertPointSizeAt(&definition->format.pointSizes, n, value);
}
void DeleteDefinitionPointSize(HotwordDefinition* definition, int n) {
    DeletePointSizeAt(&definition->format.pointSizes, n);
}
