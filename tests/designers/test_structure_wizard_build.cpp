// The Structure Wizard's rule file and index template: the node id templates (a table), the file
// of the defaults against a fixture written by hand from the rule-file format and read back, the
// markers applyrules makes with it on a real document, and the failures that must leave an
// existing file as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designers/structure_wizard_build.h"
#include "engine/context/rule_context.h"
#include "engine/rule_model.h"
#include "engine/source_document.h"
#include "engine/structure_rules.h"
#include "foundation/index_file.h"
#include "foundation/problem.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox.h"

namespace fs = std::filesystem;

namespace {

// Checks the functions that write the wizard's rule file and index template, without opening the
// wizard itself. The rule file is tested in three ways: its bytes against a fixture, its node id
// templates after reading it back, and the markers found in a document that the separate
// applyrules program has marked with it. One rule context per test serves the writing, the reading
// and the freeing of rules. Functions under test take DOS paths, while streams, directory listings
// and the shell command need the host path that Host gives for the same file.
std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const std::vector<std::string> kHeadings = {"heading 1", "heading 2", "heading 3"};

class StructureWizardBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = CreateRuleContext();
        ASSERT_NE(context_, nullptr);
        ASSERT_EQ(_dos_mkdir("C:\\PROJ"), 0u);
    }
    void TearDown() override { DestroyRuleContext(context_); }
    std::string Host(LPCSTR dos) { return sandbox_.Drives().Host(dos); }

    // As a member it outlives TearDown, so the sandbox is still there when the context is
    // destroyed.
    qvtest::Sandbox sandbox_;
    RuleContext* context_ = nullptr;
};

TEST(StructureWizardTemplates, NodeIdsNameTheHigherLevelsLiterally) {
    // The second number is an upper limit, counted from the top level down: level 4 with 2 higher
    // names Level1 and Level2, not Level3, and level 1 has nothing above it, so it gets neither
    // prefix nor separator. Backslashes and braces in the separator are escaped to stay literal:
    // "{}" becomes "\{\}", and a single backslash becomes two in front of "\1".
    const struct {
        int level, higher;
        const char* separator;
        const char* expected;
    } cases[] = {
        {1, 2, " - ", "\\1"},
        {2, 2, " - ", "{Level1} - \\1"},
        {3, 2, " - ", "{Level1} - {Level2} - \\1"},
        {4, 2, " - ", "{Level1} - {Level2} - \\1"},
        {3, 0, " - ", "\\1"},
        {1, 0, ":", "\\1"},
        {4, 3, ",", "{Level1},{Level2},{Level3},\\1"},
        {2, 1, "\\", "{Level1}\\\\\\1"},
        {2, 1, "{}", "{Level1}\\{\\}\\1"},
        {3, 2, "", "{Level1}{Level2}\\1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StructureWizardNodeIdTemplate(c.level, c.higher, c.separator), c.expected)
            << "level " << c.level << ", " << c.higher << " higher, separator '" << c.separator
            << "'";
}

TEST_F(StructureWizardBuildTest, TheDefaultsGiveTheFixtureAndReadBack) {
    ASSERT_TRUE(
        WriteStructureWizardRules(context_, "C:\\PROJ\\guide.qvd", kHeadings, FALSE, 2, " - "));
    // Both files are read in binary mode, so line endings count in the comparison too.
    EXPECT_EQ(ReadHost(Host("C:\\PROJ\\guide.qvd")),
              ReadHost(std::string(QV_TEST_DATA_DIR) + "/designers/wizard-defaults.qvd"));
    StructureLevel* levels = nullptr;
    ASSERT_TRUE(ReadStructureRules(context_, "C:\\PROJ\\guide.qvd", &levels));
    std::vector<std::string> ids;
    // A level without rules adds an empty string instead of being skipped, so the ids keep their
    // places and the comparison shows which level lacks a rule.
    for (StructureLevel* level = levels; level; level = level->next)
        ids.push_back(level->rules ? level->rules->nodeIdTemplate : "");
    EXPECT_EQ(ids,
              (std::vector<std::string>{"\\1", "{Level1} - \\1", "{Level1} - {Level2} - \\1"}));
    // The list belongs to the caller after reading. The ids were copied into strings, and the
    // check above does not end the test when it fails, so this line is still reached.
    FreeStructureRules(context_, levels);
}

// The START markers applyrules writes into a copy of the document, in document order.
std::vector<std::string> StartMarkers(RuleContext* context, LPCSTR path) {
    std::vector<std::string> names;
    SourceDocument* document = OpenSourceDocument(context, path, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line leaves with an empty list.
    EXPECT_NE(document, nullptr) << GetRuleErrorText(context, nullptr, 0);
    if (!document) return names;
    Paragraph* paragraph = nullptr;
    // Reading stops on a failure or when no paragraph is given. Only generated markers that are
    // neither end nor view markers count, so those the document already had are left out.
    while (ReadParagraph(document, &paragraph) && paragraph) {
        // The paragraph's list holds the last marker first.
        for (auto it = paragraph->markers.rbegin(); it != paragraph->markers.rend(); ++it)
            if (it->generated && !it->end && !it->view) names.push_back(it->name);
        // Each paragraph is given back before the next is read; the names have been copied by
        // then.
        ReleaseParagraph(document, paragraph);
    }
    CloseSourceDocument(document, FALSE);
    return names;
}

TEST_F(StructureWizardBuildTest, AppliedRulesNameTheNodesAfterTheHeadings) {
    const struct {
        const char* what;
        // When set, the level count no longer limits the prefix: the second case passes 0 higher
        // levels, yet "Soil and drainage" still carries both headings above it.
        BOOL all;
        int higher;
        const char* separator;
        std::vector<std::string> nodes;
    } cases[] = {
        {"the defaults",
         FALSE,
         2,
         " - ",
         {"Planning the orchard", "Planning the orchard - Choosing a site",
          "Planning the orchard - Choosing a site - Soil and drainage",
          "Planning the orchard - Choosing a site - Shelter from the wind",
          "Planning the orchard - Choosing the trees", "Pruning", "Pruning - Winter pruning",
          "Pruning - Summer pruning", "Glossary"}},
        {"a backslash kept literally",
         TRUE,
         0,
         "\\",
         {"Planning the orchard", "Planning the orchard\\Choosing a site",
          "Planning the orchard\\Choosing a site\\Soil and drainage",
          "Planning the orchard\\Choosing a site\\Shelter from the wind",
          "Planning the orchard\\Choosing the trees", "Pruning", "Pruning\\Winter pruning",
          "Pruning\\Summer pruning", "Glossary"}},
    };
    const std::string document = std::string(QV_TEST_DATA_DIR) + "/corpus/lo-styles-headings.rtf";
    for (const auto& c : cases) {
        // Every round writes to the same path, so the second one also shows that a writable rule
        // file is replaced.
        ASSERT_TRUE(WriteStructureWizardRules(context_, "C:\\PROJ\\guide.qvd", kHeadings, c.all,
                                              c.higher, c.separator))
            << c.what;
        // The program is started through the shell, so the paths are host paths, in single quotes
        // to keep the shell from splitting or expanding them.
        const std::string command = std::string(QV_APPLYRULES) + " --structure '" +
                                    Host("C:\\PROJ\\guide.qvd") + "' '" + document + "' '" +
                                    Host("C:\\PROJ\\marked.rtf") + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.what;
        EXPECT_EQ(StartMarkers(context_, "C:\\PROJ\\marked.rtf"), c.nodes) << c.what;
    }
}

TEST_F(StructureWizardBuildTest, AFailedWriteLeavesTheExistingFiles) {
    const std::string rules = "[Level]\r\nOld\r\n[EndLevel]\r\n";
    std::ofstream(Host("C:\\PROJ\\guide.qvd"), std::ios::binary) << rules;
    // The read-only attribute is what makes the write fail; it can be set only once the old
    // content is in place.
    ASSERT_EQ(_dos_setfileattr("C:\\PROJ\\guide.qvd", _A_RDONLY), 0u);
    EXPECT_FALSE(
        WriteStructureWizardRules(context_, "C:\\PROJ\\guide.qvd", kHeadings, FALSE, 2, " - "));
    EXPECT_EQ(GetProblemCode(), 2128);
    EXPECT_NE(std::string(GetProblemText()).find("C:\\PROJ\\guide.qvd"), std::string::npos)
        << GetProblemText();
    EXPECT_EQ(ReadHost(Host("C:\\PROJ\\guide.qvd")), rules);

    // This first write must succeed, to leave a real index file to protect. The second call passes
    // another title and document, so even a partial overwrite would change the bytes compared
    // below.
    ASSERT_TRUE(WriteStructureWizardIndex("C:\\PROJ\\guide.qvx", "Old", {"C:\\DOCS\\A.RTF"}));
    const std::string index = ReadHost(Host("C:\\PROJ\\guide.qvx"));
    ASSERT_EQ(_dos_setfileattr("C:\\PROJ\\guide.qvx", _A_RDONLY), 0u);
    EXPECT_FALSE(WriteStructureWizardIndex("C:\\PROJ\\guide.qvx", "New", {"C:\\DOCS\\B.RTF"}));
    EXPECT_EQ(GetProblemCode(), 2128);
    EXPECT_EQ(ReadHost(Host("C:\\PROJ\\guide.qvx")), index);
    // The two entries are guide.qvd and guide.qvx; a temporary file left by either failed write
    // would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("C:\\PROJ")), fs::directory_iterator()), 2)
        << "no work file is left";
}

}  // namespace
