// Reading and writing structure rule files. Levels, rules and patterns keep the file order; the
// entries of lists and the variables are put in front of those read before them, as in the
// hyperlink rule file. The end of the file inside a rule or a pattern ends that rule quietly; the
// level around it then reports the missing details.
#include "engine/structure_rules.h"

#include <string>

#include "engine/hotword_rules.h"
#include "engine/rule_file_reader.h"

namespace {

// The reader searches this table by name and stores the kind. The writer goes the other way and
// uses the kind as the index, so entry order matters: kind 2 must find "[Popup]" in the third
// place.
struct LinkKeyword {
    LPCSTR name;
    WORD kind;
};

// Indexed by link kind for writing.
constexpr LinkKeyword kLinkKeywords[] = {
    {"[Flip]", kLinkFlip},
    {"[Jump]", kLinkJump},
    {"[Popup]", kLinkPopup},
    {"[Floating]", kLinkFloating},
};

// The keywords and lists after a pattern's two lines, up to "[EndPattern]" or the end of the file.
void ReadPatternDetails(RuleFileReader* file, RulePattern* pattern) {
    char line[kRuleLineBufferSize];
    while (ReadRuleLine(file, line) && !IsRuleKeyword(line, "[EndPattern]")) {
        // Each mask holds one bit per alignment. PassesPattern tests bit 1 << alignment, so
        // alignment 2 is looked up as 4; an alignMask of 0 accepts every alignment.
        if (ReadAlignKeyword(line, &pattern->alignMask, &pattern->notAlignMask)) continue;
        // The three lists end with "[EndRule]", the keyword that also ends a whole rule; which one
        // it means depends on the reader that is running when the line comes.
        if (IsRuleKeyword(line, "[InclusionRules]"))
            ReadRuleList(file, "[EndRule]", &pattern->inclusionRules);
        else if (IsRuleKeyword(line, "[ExclusionRules]"))
            ReadRuleList(file, "[EndRule]", &pattern->exclusionRules);
        else if (IsRuleKeyword(line, "[NearExclusionRules]"))
            ReadRuleList(file, "[EndRule]", &pattern->nearExclusionRules);
        else
            ReadFormatKeyword(file, line, &pattern->format);
    }
}

// Appends one pattern to the rule. Order carries meaning: PassesPatternChain tests the first
// pattern on the paragraph itself and the third on the one two places further on, so the new
// pattern has to go to the tail.
BOOL ReadPattern(RuleFileReader* file, StructureRule* rule) {
    char style[kRuleLineBufferSize];
    char text[kRuleLineBufferSize];
    if (!ReadRuleLine(file, style))
        return ShowRuleSyntaxError(file, "Expecting pattern style name");
    if (!ReadRuleLine(file, text)) return ShowRuleSyntaxError(file, "Expecting pattern");
    RulePattern* pattern = NewRulePattern();
    if (!pattern) return FALSE;
    // The two lines are read by position, so a blank one must be present but stores nothing.
    // PassesPattern then leaves out the style or text test.
    if (*style) pattern->styleName = CopyRuleString(style);
    if (*text) pattern->text = CopyRuleString(text);
    RulePattern** end = &rule->patterns;
    while (*end) end = &(*end)->next;
    *end = pattern;
    ReadPatternDetails(file, pattern);
    return TRUE;
}

// After "[Rule]": the four templates and the blocks up to "[EndRule]" or the end of the file.
BOOL ReadRuleBody(RuleFileReader* file, StructureRule* rule) {
    static constexpr LPCSTR kTemplateErrors[] = {
        "Expecting node id pattern", "Expecting hotword id pattern",
        "Expecting public node name pattern", "Expecting export name pattern"};
    // Must stay in step with kTemplateErrors and with the order in which WriteRule writes the
    // lines: at i = 2 the public name is read, before the export name.
    char* StructureRule::*const kTemplates[] = {
        &StructureRule::nodeIdTemplate, &StructureRule::hotwordIdTemplate,
        &StructureRule::publicNameTemplate, &StructureRule::exportNameTemplate};
    char line[kRuleLineBufferSize];
    for (int i = 0; i < 4; ++i) {
        if (!ReadRuleLine(file, line)) return ShowRuleSyntaxError(file, kTemplateErrors[i]);
        // A blank line keeps its place in the file without setting a template; ExpandField later
        // turns a null template into empty text.
        if (*line) rule->*kTemplates[i] = CopyRuleString(line);
    }
    while (ReadRuleLine(file, line) && !IsRuleKeyword(line, "[EndRule]")) {
        if (IsRuleKeyword(line, "[Pattern]")) {
            if (!ReadPattern(file, rule)) return FALSE;
        } else if (IsRuleKeyword(line, "[Variable]")) {
            if (!ReadRuleVariable(file, &rule->variables)) return FALSE;
        } else if (IsRuleKeyword(line, "[NodeInclusion]")) {
            ReadRuleList(file, "[EndNode]", &rule->nodeInclusions);
        } else if (IsRuleKeyword(line, "[NodeExclusion]")) {
            ReadRuleList(file, "[EndNode]", &rule->nodeExclusions);
        } else if (IsRuleKeyword(line, "[View]")) {
            // View and isolated stay separate switches here; ApplyStructureLevel is where a view
            // rule also counts as isolated.
            rule->view = 1;
        } else if (IsRuleKeyword(line, "[Isolated]")) {
            rule->isolated = 1;
        } else {
            // A line that matches no link keyword changes nothing. When several match, the last
            // one holds: "[Jump]" followed by "[Popup]" leaves kLinkPopup.
            for (const LinkKeyword& keyword : kLinkKeywords)
                if (IsRuleKeyword(line, keyword.name)) rule->linkKind = keyword.kind;
        }
    }
    return TRUE;
}

// After "[Level]": the name and the rules up to "[EndLevel]".
BOOL ReadLevelBody(RuleFileReader* file, StructureLevel* level) {
    char line[kRuleLineBufferSize];
    if (!ReadRuleLine(file, line))
        return ShowRuleSyntaxError(file, "Expecting level name for definition");
    level->name = CopyRuleString(line);
    // Points at the link to fill next, so rules are appended in file order. ApplyStructureLevel
    // stops at the first rule that fires, which makes this order their priority.
    StructureRule** end = &level->rules;
    for (;;) {
        // Only "[EndLevel]" ends a level successfully, so a file that stops inside a rule fails
        // here, after ReadRuleBody has returned TRUE.
        if (!ReadRuleLine(file, line))
            return ShowRuleSyntaxError(file, "Expecting definition details");
        if (IsRuleKeyword(line, "[EndLevel]")) return TRUE;
        if (!IsRuleKeyword(line, "[Rule]")) continue;
        StructureRule* rule = NewStructureRule();
        if (!rule) return FALSE;
        // The rule joins the level only once its body has been read. Until then nothing else
        // points to it, so a failure has to free it here.
        if (!ReadRuleBody(file, rule)) {
            FreeStructureRule(rule);
            return FALSE;
        }
        *end = rule;
        end = &rule->next;
    }
}

BOOL ReadLevels(RuleFileReader* file, StructureLevel** head) {
    StructureLevel** end = head;
    char line[kRuleLineBufferSize];
    // Running out of lines between levels is the normal end. Lines outside a level are skipped,
    // including the blank one WriteStructureRules puts after each.
    while (ReadRuleLine(file, line)) {
        if (!IsRuleKeyword(line, "[Level]")) continue;
        StructureLevel* level = NewStructureLevel();
        if (!level) return FALSE;
        *end = level;
        end = &level->next;
        // The level is already linked, so after a failure the caller can free it, with the rules
        // read so far, through head.
        if (!ReadLevelBody(file, level)) return FALSE;
    }
    return TRUE;
}

// Style and text must directly follow "[Pattern]", because ReadPattern takes them by position; the
// lines after them are recognised by keyword.
void WritePattern(std::string* out, const RulePattern* pattern) {
    WriteRuleLine(out, "[Pattern]");
    WriteRuleLine(out, pattern->styleName);
    WriteRuleLine(out, pattern->text);
    WriteAlignKeywords(out, pattern->alignMask, pattern->notAlignMask);
    WriteRuleList(out, "[InclusionRules]", pattern->inclusionRules, "[EndRule]");
    WriteRuleList(out, "[ExclusionRules]", pattern->exclusionRules, "[EndRule]");
    WriteRuleList(out, "[NearExclusionRules]", pattern->nearExclusionRules, "[EndRule]");
    WriteFormatFilter(out, pattern->format);
    WriteRuleLine(out, "[EndPattern]");
}

void WriteRule(std::string* out, const StructureRule* rule) {
    WriteRuleLine(out, "[Rule]");
    WriteRuleLine(out, rule->nodeIdTemplate);
    WriteRuleLine(out, rule->hotwordIdTemplate);
    WriteRuleLine(out, rule->publicNameTemplate);
    WriteRuleLine(out, rule->exportNameTemplate);
    for (const RulePattern* pattern = rule->patterns; pattern; pattern = pattern->next)
        WritePattern(out, pattern);
    WriteRuleVariables(out, rule->variables);
    WriteRuleList(out, "[NodeInclusion]", rule->nodeInclusions, "[EndNode]");
    WriteRuleList(out, "[NodeExclusion]", rule->nodeExclusions, "[EndNode]");
    // A kind without a keyword would read back as flip, so it is saved as flip.
    WORD kind = rule->linkKind <= kLinkFloating ? rule->linkKind : kLinkFlip;
    WriteRuleLine(out, kLinkKeywords[kind].name);
    if (rule->view) WriteRuleLine(out, "[View]");
    if (rule->isolated) WriteRuleLine(out, "[Isolated]");
    WriteRuleLine(out, "[EndRule]");
}

}  // namespace

// All or nothing: the caller's list stays null unless the whole file was read. An absent or empty
// path counts as success with no levels.
BOOL ReadStructureRules(RuleContext* context, LPCSTR path, StructureLevel** levels) {
    *levels = nullptr;
    if (!path || !*path) return TRUE;
    RuleFileReader file;
    StructureLevel* head = nullptr;
    if (!OpenRuleFile(path, &file) || !ReadLevels(&file, &head)) {
        FreeAllStructureLevels(head);
        SetRuleError(context, kRuleErrorCode, "Unable to read structure rules");
        return FALSE;
    }
    // Level numbers are not in the file; they follow from the order, starting at 0.
    // ApplyStructureLevel closes open nodes whose number is equal or higher, so a new node of
    // level 1 closes those of levels 1 and 2 and leaves level 0 open.
    WORD number = 0;
    for (StructureLevel* level = head; level; level = level->next) level->levelNumber = number++;
    *levels = head;
    return TRUE;
}

// Builds the complete text in memory first and hands it to ReplaceRuleFile in one call, whose
// result is the answer.
BOOL WriteStructureRules(RuleContext*, LPCSTR path, const StructureLevel* levels) {
    std::string out;
    for (const StructureLevel* level = levels; level; level = level->next) {
        WriteRuleLine(&out, "[Level]");
        WriteRuleLine(&out, level->name);
        for (const StructureRule* rule = level->rules; rule; rule = rule->next)
            WriteRule(&out, rule);
        WriteRuleLine(&out, "[EndLevel]");
        WriteRuleLine(&out, "");
    }
    return ReplaceRuleFile(path, out);
}

// Takes the head that ReadStructureRules stored and releases the whole chain, so no pointer to a
// level, rule or level name may be used afterwards.
void FreeStructureRules(RuleContext*, StructureLevel* levels) {
    FreeAllStructureLevels(levels);
}
