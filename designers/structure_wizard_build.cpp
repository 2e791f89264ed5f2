// The Structure Wizard's rule file and index template (see structure_wizard_build.h), through the
// rule model and the index writer.
#include "designers/structure_wizard_build.h"

#include <algorithm>

#include "engine/rule_model.h"
#include "engine/structure_rules.h"
#include "foundation/index_tables.h"
#include "foundation/problem.h"
#include "tfx/file_name.h"

namespace {

constexpr UINT kProblemNoMemory = 2001;
constexpr UINT kProblemFileAccess = 2128;

// Text that a template reproduces literally: "\", "{" and "}" written as "\x".
std::string TemplateLiteral(const std::string& text) {
    // Escapes character by character, so "a{b" becomes "a\{b" and the brace is not taken for the
    // start of a variable.
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    return out;
}

// Level n (from 1) with its one rule; FALSE when memory ran out.
BOOL AddWizardLevel(StructureLevel** levels, int n, const std::string& style,
                    const std::string& nodeId) {
    // The number is used in two forms: "Level 2" with a space names the level, while "Level2"
    // names the variable. The second must match what StructureWizardNodeIdTemplate writes in
    // braces, or the ids of lower levels would refer to a variable that does not exist.
    const std::string number = std::to_string(n);
    StructureLevel* level = nullptr;
    *levels = InsertLevel(*levels, n - 1, ("Level " + number).c_str(), &level);
    // Each insert reports failure through its out pointer, which stays null. Whatever was built by
    // then remains linked in the caller's list, and the caller frees it.
    if (!level) return FALSE;
    StructureRule* rule = nullptr;
    InsertRule(level, 0, nodeId.c_str(), nullptr, nullptr, "\\1", &rule);
    if (!rule) return FALSE;
    RulePattern* pattern = nullptr;
    // The parentheses capture the paragraph's text as group 1, which the node id and the variable
    // below both use as "\1".
    InsertPattern(rule, 0, "(?@)", style.c_str(), 0, 0, 0, 0, &pattern);
    if (!pattern) return FALSE;
    RuleVariable* variable = nullptr;
    InsertRuleVariable(rule, 0, ("Level" + number).c_str(), "\\1", &variable);
    return variable != nullptr;
}

}  // namespace

std::string StructureWizardNodeIdTemplate(int n, int higherLevels, const std::string& separator) {
    const std::string sep = TemplateLiteral(separator);
    std::string id;
    // A level cannot name more levels than lie above it: level 2 with 3 higher levels names just
    // one and gives "{Level1}", the separator and "\1". Naming starts from the top, so level 3
    // with 1 higher level and "." gives "{Level1}.\1", leaving out level 2.
    const int named = std::min(n - 1, higherLevels);
    for (int i = 1; i <= named; ++i) id += (i > 1 ? sep : "") + "{Level" + std::to_string(i) + "}";
    if (higherLevels != 0 && n != 1) id += sep;
    return id + "\\1";
}

BOOL WriteStructureWizardRules(RuleContext* context, LPCSTR path,
                               const std::vector<std::string>& styles, BOOL allHigherLevels,
                               int higherLevels, const std::string& separator) {
    StructureLevel* levels = nullptr;
    BOOL ok = TRUE;
    // Levels are added in ascending order, so each one goes in at position n - 1, the end of the
    // list. The first failure ends the loop, and nothing is written from a partial list.
    for (int n = 1; ok && n <= static_cast<int>(styles.size()); ++n) {
        // With all higher levels wanted, the count grows with the level, 0 for level 1 and 3 for
        // level 4, and the fixed count is ignored.
        const int higher = allHigherLevels ? n - 1 : higherLevels;
        ok = AddWizardLevel(&levels, n, styles[n - 1],
                            StructureWizardNodeIdTemplate(n, higher, separator));
    }
    if (!ok)
        SetProblem(kProblemNoMemory);
    else if (!WriteStructureRules(context, path, levels)) {
        SetProblem(kProblemFileAccess, path);
        ok = FALSE;
    }
    // Reached on success and on both failures, so a partly built list is released too.
    FreeStructureRules(context, levels);
    return ok;
}

BOOL WriteStructureWizardIndex(LPCSTR path, LPCSTR indexName,
                               const std::vector<std::string>& files) {
    IndexWriter* writer = IndexWriterCreate();
    if (!writer) {
        SetProblem(kProblemNoMemory);
        return FALSE;
    }
    if (IndexWriterIndex* index = IndexWriterAddIndex(writer, indexName)) {
        IndexWriterAddPair(index, "Type", "ANY_LEVEL_INDEX");
        IndexWriterAddPair(index, "Dialog Title", "Table of Contents");
        IndexWriterAddPair(index, "Size - Vertical", "80");
        IndexWriterAddPair(index, "Size - Horizontal", "60");
        IndexWriterAddPair(index, "Retain State", "True");
        for (const std::string& file : files) {
            // Only the file name goes into the entry, without its directory: "docs\intro.rtf"
            // becomes "*:\\intro.rtf", with two backslashes in the text itself. Documents of the
            // same name in different directories therefore get equal entries.
            CTfxFileName name(file);
            IndexWriterAddEntry(index, 0, ("*:\\\\" + name.GetFileName()).c_str(), nullptr);
        }
    }
    // Everything before this only filled the writer; the file at path is written here, and the
    // path goes into the problem record on failure.
    if (!IndexWriterSave(writer, path)) {
        SetProblem(kProblemFileAccess, path);
        return FALSE;
    }
    return TRUE;
}
