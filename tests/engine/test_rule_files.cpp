// Tests of the hyperlink and structure rule files: reading the fixtures that use every keyword,
// writing them back and reading again, the syntax-error box and its line, the list order, and the
// safe replacement of the file on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/hotword_rules.h"
#include "engine/structure_rules.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/testing/scripted_user.h"

namespace {

// Text is put in quotes so that a null pointer, an empty string and the word none stay three
// different things in a comparison.
std::string Str(LPCSTR text) {
    return text ? "\"" + std::string(text) + "\"" : "none";
}

// Entries come out from the head of the list, so the text shows the order in memory, which is the
// reverse of the order in the file.
std::string DescribeList(const StringListNode* list) {
    std::string out = "[";
    for (; list; list = list->next) out += Str(list->text) + (list->next ? "," : "");
    return out + "]";
}

std::string DescribeVariables(const RuleVariable* variable) {
    std::string out = "{";
    for (; variable; variable = variable->next)
        out += Str(variable->name) + "=" + Str(variable->value) + ";";
    return out + "}";
}

// Each size is followed by a comma, the last one too, and flags are printed in decimal. A filter
// with sizes 32 and 28 and flags 0x1FEF reads "sizes(32,28,) req=8175 forb=0".
std::string DescribeFormat(const FormatFilter& filter) {
    std::ostringstream out;
    out << "sizes(";
    for (const PointSize* size = filter.pointSizes; size; size = size->next)
        out << size->value << ",";
    out << ") req=" << filter.requiredFlags << " forb=" << filter.forbiddenFlags;
    return out.str();
}

// Every saved field of a model, so that two models compare by their text.
std::string Describe(const HotwordDefinition* definition) {
    // A field left out here can be lost in a round trip without a test noticing, so a new field of
    // the definition belongs in this text as well. The three switches are printed as adjoining
    // digits.
    std::ostringstream out;
    for (; definition; definition = definition->next) {
        out << "def " << Str(definition->searchPattern) << " id " << Str(definition->idTemplate)
            << " align " << definition->alignMask << "/" << definition->notAlignMask << " prox "
            << definition->proximity << " " << DescribeFormat(definition->format) << " styles+"
            << DescribeList(definition->styleInclusions) << " styles-"
            << DescribeList(definition->styleExclusions) << " near"
            << DescribeList(definition->nearExclusionRules) << " incl"
            << DescribeList(definition->inclusionRules) << " excl"
            << DescribeList(definition->exclusionRules) << " nodes+"
            << DescribeList(definition->nodeInclusions) << " nodes-"
            << DescribeList(definition->nodeExclusions) << " vars"
            << DescribeVariables(definition->variables) << " switches " << definition->matchWhole
            << definition->markWhole << definition->matchCase << "\n";
    }
    return out.str();
}

// Levels, their rules and the patterns of each rule are walked in list order, one line each,
// indented by depth. A pattern that moved to another rule would therefore change the text, as
// would a change of order.
std::string Describe(const StructureLevel* level) {
    std::ostringstream out;
    for (; level; level = level->next) {
        out << "level " << level->levelNumber << " " << Str(level->name) << "\n";
        for (const StructureRule* rule = level->rules; rule; rule = rule->next) {
            out << " rule " << Str(rule->nodeIdTemplate) << " " << Str(rule->hotwordIdTemplate)
                << " " << Str(rule->publicNameTemplate) << " " << Str(rule->exportNameTemplate)
                << " link " << rule->linkKind << " isolated " << rule->isolated << " view "
                << rule->view << " nodes+" << DescribeList(rule->nodeInclusions) << " nodes-"
                << DescribeList(rule->nodeExclusions) << " vars"
                << DescribeVariables(rule->variables) << "\n";
            for (const RulePattern* p = rule->patterns; p; p = p->next) {
                out << "  pattern " << Str(p->styleName) << " " << Str(p->text) << " align "
                    << p->alignMask << "/" << p->notAlignMask << " incl"
                    << DescribeList(p->inclusionRules) << " excl" << DescribeList(p->exclusionRules)
                    << " near" << DescribeList(p->nearExclusionRules) << " "
                    << DescribeFormat(p->format) << "\n";
            }
        }
    }
    return out.str();
}

// The members' order matters: the drives and the scripted user are declared before the context, so
// both exist when CreateRuleContext runs, and the destructor body destroys the context while they
// are still there.
class RuleFiles : public ::testing::Test {
protected:
    RuleFiles() : context_(CreateRuleContext()) {}
    ~RuleFiles() override { DestroyRuleContext(context_); }

    void WriteHost(LPCSTR dosPath, const std::string& content) {
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // disk before the engine opens the file.
        std::ofstream(drives_.Host(dosPath), std::ios::binary) << content;
    }
    std::string ReadHost(LPCSTR dosPath) {
        std::ifstream in(drives_.Host(dosPath), std::ios::binary);
        // Bytes are read unchanged, line ends included. A file that does not exist gives an empty
        // string, not an error.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void CopyFixture(LPCSTR name, LPCSTR dosPath) {
        // Tests work on a copy, so writing rules back cannot touch the shared fixture. The copy
        // throws when the target already exists.
        std::filesystem::copy_file(std::string(QV_TEST_DATA_DIR) + "/rules/" + name,
                                   drives_.Host(dosPath));
    }
    std::vector<std::string> HostFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(drives_.Root()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        return names;
    }
    std::string ErrorText() { return GetRuleErrorText(context_, nullptr, 0); }

    qvtest::SandboxDrives drives_;
    qvtest::ScriptedUser user_;
    RuleContext* context_;
};

// Every line gets its CR LF, the last one too. An empty string at the end of the list therefore
// stands for an empty line at the end of the file, as the writers leave one.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines) out += std::string(line) + "\r\n";
    return out;
}

// ---- hyperlink rule files

TEST_F(RuleFiles, Hotword_FixtureReadsEveryKeyword) {
    CopyFixture("all_keywords.qvh", "C:\\ALL.QVH");
    HotwordDefinition* defs = nullptr;
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\ALL.QVH", &defs));
    ASSERT_EQ(CountHotwordDefinitions(defs), 2);
    const HotwordDefinition* d = defs;
    // Literal backslashes are part of the rule: the file holds a single one before the 1.
    EXPECT_STREQ(d->searchPattern, "^w(see )\\1");
    EXPECT_STREQ(d->idTemplate, "SEE_{Topic}_\\1");
    EXPECT_EQ(d->proximity, 120);
    // Lists hold the reverse of the file order; keyword-like and empty lines are entries.
    EXPECT_EQ(DescribeList(d->styleInclusions), "[\"\",\"[EndRule]\",\"Heading 1\"]");
    EXPECT_EQ(DescribeList(d->inclusionRules), "[\"Chapter\",\"^#^#\"]");
    EXPECT_EQ(DescribeList(d->nodeInclusions), "[\"NODE_B\",\"NODE_A\"]");
    EXPECT_EQ(DescribeVariables(d->variables), "{\"Book\"=\"GUIDE\";\"Topic\"=\"\\1\";}");
    // 8175 is 0x1FEF, the same set that the second definition forbids: each flag except 0x10.
    EXPECT_EQ(DescribeFormat(d->format), "sizes(-1,24,20,) req=8175 forb=0");
    EXPECT_EQ(d->alignMask, 0x1E);
    EXPECT_EQ(d->notAlignMask, 0);
    // The three switches are added up, so a sum of 3 needs all of them on.
    EXPECT_EQ(d->matchWhole + d->markWhole + d->matchCase, 3);
    const HotwordDefinition* e = d->next;
    // An id line that is empty in the file is stored as a null pointer, not as an empty string.
    EXPECT_EQ(e->idTemplate, nullptr);
    EXPECT_EQ(e->notAlignMask, 0x1E);
    EXPECT_EQ(e->format.forbiddenFlags, 0x1FEF);  // every flag but hidden
    EXPECT_EQ(e->format.requiredFlags, 0);
    FreeHotwordRules(context_, defs);
}

TEST_F(RuleFiles, Hotword_WriteThenReadGivesTheSameModel) {
    CopyFixture("all_keywords.qvh", "C:\\ALL.QVH");
    HotwordDefinition* first = nullptr;
    HotwordDefinition* second = nullptr;
    HotwordDefinition* third = nullptr;
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\ALL.QVH", &first));
    ASSERT_TRUE(WriteHotwordRules(context_, "C:\\OUT.QVH", first));
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\OUT.QVH", &second));
    // Each read reverses the lists once: two round trips give the first model back.
    ASSERT_TRUE(WriteHotwordRules(context_, "C:\\OUT.QVH", second));
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\OUT.QVH", &third));
    EXPECT_EQ(Describe(third), Describe(first));
    // This guards the test itself: if the fixture had no list with two different entries,
    // reversing would change nothing and the comparison above would prove little.
    EXPECT_NE(Describe(second), Describe(first));
    // And the writer writes the model as it is: rewriting the second model gives its own file.
    std::string file = ReadHost("C:\\OUT.QVH");
    // The third model is written first so that the second has a file with other contents to
    // replace. The result must match the earlier output byte for byte.
    ASSERT_TRUE(WriteHotwordRules(context_, "C:\\AGAIN.QVH", third));
    ASSERT_TRUE(WriteHotwordRules(context_, "C:\\AGAIN.QVH", second));
    EXPECT_EQ(ReadHost("C:\\AGAIN.QVH"), file);
    FreeHotwordRules(context_, first);
    FreeHotwordRules(context_, second);
    FreeHotwordRules(context_, third);
}

// An empty id line is legal: it is read as no id and must come back as an empty line, because the
// id is recognised by its place after the pattern. Without that line, "[EndDefinition]" would be
// taken as the id. The writer also puts an empty line after each definition.
TEST_F(RuleFiles, Hotword_MinimalDefinitionIsWrittenAsItsLinesAndAnEmptyLine) {
    WriteHost("C:\\MIN.QVH", Lines({"[Definition]", "pattern", "", "[EndDefinition]"}));
    HotwordDefinition* defs = nullptr;
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\MIN.QVH", &defs));
    ASSERT_TRUE(WriteHotwordRules(context_, "C:\\MIN.QVH", defs));
    EXPECT_EQ(ReadHost("C:\\MIN.QVH"),
              Lines({"[Definition]", "pattern", "", "[EndDefinition]", ""}));
    FreeHotwordRules(context_, defs);
}

// The reader puts each entry at the head of the list, so A then B becomes B, A in memory, and the
// writer goes through the list from its head. One read and write thus turns the order in the file
// round.
TEST_F(RuleFiles, Hotword_StyleEntriesAreWrittenBackReversed) {
    WriteHost("C:\\S.QVH", Lines({"[Definition]", "p", "id", "[StyleInclusion]", "A", "B",
                                  "[EndStyle]", "[EndDefinition]"}));
    HotwordDefinition* defs = nullptr;
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\S.QVH", &defs));
    ASSERT_TRUE(WriteHotwordRules(context_, "C:\\S.QVH", defs));
    EXPECT_EQ(ReadHost("C:\\S.QVH"), Lines({"[Definition]", "p", "id", "[StyleInclusion]", "B", "A",
                                            "[EndStyle]", "[EndDefinition]", ""}));
    FreeHotwordRules(context_, defs);
}

// Shared by two tests: the keyword test leaves the proximity at 0 and does not check it, and the
// proximity test leaves the flags at 0.
struct KeywordCase {
    const char* line;
    WORD required;
    LONG proximity;
};

// Trailing tabs are ignored, but a leading blank makes the line unknown. An unknown line among the
// details is passed over without an error, so " [Bold]" and "[Hidden]" still give a definition,
// just one that requires no flag.
TEST_F(RuleFiles, Hotword_KeywordsIgnoreCaseButNotLeadingBlanks) {
    const KeywordCase cases[] = {
        {"[Bold]", 0x0001, 0},     {"[bOLD]", 0x0001, 0},          {" [Bold]", 0, 0},
        {"[Bold]\t\t", 0x0001, 0}, {"[STRIKETHROUGH]", 0x0080, 0}, {"[SubScript]", 0x0200, 0},
        {"[Hidden]", 0, 0},
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.line);
        WriteHost("C:\\K.QVH", Lines({"[Definition]", "p", "id", c.line, "[EndDefinition]"}));
        HotwordDefinition* defs = nullptr;
        ASSERT_TRUE(ReadHotwordRules(context_, "C:\\K.QVH", &defs));
        ASSERT_NE(defs, nullptr);
        EXPECT_EQ(defs->format.requiredFlags, c.required);
        FreeHotwordRules(context_, defs);
    }
}

// The number is cut to 16 bits and read as signed: 40000 - 65536 gives -25536, while 300 and -5
// fit and stay as they are.
TEST_F(RuleFiles, Hotword_ProximityKeepsSixteenSignedBits) {
    const KeywordCase cases[] = {{"40000", 0, 40000 - 65536}, {"-5", 0, -5}, {"300", 0, 300}};
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.line);
        WriteHost("C:\\P.QVH",
                  Lines({"[Definition]", "p", "id", "[Proximity]", c.line, "[EndDefinition]"}));
        HotwordDefinition* defs = nullptr;
        ASSERT_TRUE(ReadHotwordRules(context_, "C:\\P.QVH", &defs));
        EXPECT_EQ(defs->proximity, c.proximity);
        FreeHotwordRules(context_, defs);
    }
}

// Lines outside a definition are skipped, even a stray "[EndDefinition]", so a file without
// "[Definition]" is a valid file with no rules.
TEST_F(RuleFiles, Hotword_FileWithoutDefinitionsIsAnEmptyList) {
    for (const std::string& content : {std::string(), Lines({"text", "[EndDefinition]"})}) {
        WriteHost("C:\\E.QVH", content);
        // A pointer that is not null, and is not followed, shows that the reader stores the empty
        // list itself and does not just leave the variable alone.
        HotwordDefinition* defs = reinterpret_cast<HotwordDefinition*>(this);
        ASSERT_TRUE(ReadHotwordRules(context_, "C:\\E.QVH", &defs));
        EXPECT_EQ(defs, nullptr);
    }
}

// A file that cannot be opened is reported through the context alone. The message box is for
// syntax errors, where there is a line to name; both cases leave the same text in the context.
TEST_F(RuleFiles, Hotword_MissingFileFailsWithoutABox) {
    HotwordDefinition* defs = nullptr;
    EXPECT_FALSE(ReadHotwordRules(context_, "C:\\NONE.QVH", &defs));
    EXPECT_EQ(defs, nullptr);
    EXPECT_EQ(GetRuleErrorCode(context_), kRuleErrorCode);
    EXPECT_EQ(ErrorText(), "Unable to read hotword rules");
    EXPECT_TRUE(user_.Asked().empty());
}

// The message is expected as the caption of the box and the line as its text. The name becomes
// part of the test's name, so it must be unique within its suite and made of letters, digits or
// underscores.
struct SyntaxCase {
    const char* name;
    std::string content;
    const char* message;
    const char* lineText;
};

// GoogleTest finds this function through the namespace of SyntaxCase, so it has to stay beside the
// type. Without it, a failing case would be shown as the raw bytes of the struct.
void PrintTo(const SyntaxCase& c, std::ostream* out) {
    *out << c.name;
}

class HotwordSyntax : public RuleFiles, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(HotwordSyntax, ShowsTheBoxWithTheLineAndFails) {
    const SyntaxCase& c = GetParam();
    WriteHost("C:\\BAD.QVH", c.content);
    // The answer has to be scripted before the read, because the box comes up while
    // ReadHotwordRules is still running.
    user_.ExpectBox(c.lineText, IDOK);
    HotwordDefinition* defs = nullptr;
    EXPECT_FALSE(ReadHotwordRules(context_, "C:\\BAD.QVH", &defs));
    // A failed read hands out nothing, not even the definitions that were complete before the
    // error, as in the case with the error in the second definition.
    EXPECT_EQ(defs, nullptr);
    ASSERT_EQ(user_.Asked().size(), 1u);
    EXPECT_EQ(user_.Asked()[0].caption, c.message);
    EXPECT_EQ(user_.Asked()[0].text, c.lineText);
    EXPECT_EQ(user_.Asked()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(ErrorText(), "Unable to read hotword rules");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotwordSyntax,
    ::testing::Values(
        SyntaxCase{"NoPattern", Lines({"x", "y", "[Definition]"}),
                   "Expecting markup string for definition", "Line 3"},
        SyntaxCase{"NoId", Lines({"[Definition]", "p"}), "Expecting hotword id for definition",
                   "Line 2"},
        SyntaxCase{"NoDetails", Lines({"[Definition]", "p", "id"}), "Expecting definition details",
                   "Line 3"},
        SyntaxCase{"NoEnd", Lines({"[Definition]", "p", "id", "[MatchCase]"}),
                   "Expecting definition details", "Line 4"},
        SyntaxCase{"ListRunsToTheEnd",
                   Lines({"[Definition]", "p", "id", "[NodeInclusion]", "A", "[EndDefinition]"}),
                   "Expecting definition details", "Line 6"},
        SyntaxCase{"NoProximity", Lines({"[Definition]", "p", "id", "[Proximity]"}),
                   "Expecting proximity setting details", "Line 4"},
        SyntaxCase{"NoVariableName", Lines({"[Definition]", "p", "id", "[Variable]"}),
                   "Expecting variable name", "Line 4"},
        SyntaxCase{"NoVariableValue", Lines({"[Definition]", "p", "id", "[Variable]", "n"}),
                   "Expecting variable value", "Line 5"},
        SyntaxCase{"WrongVariableEnd",
                   Lines({"[Definition]", "p", "id", "[Variable]", "n", "v", "[EndRule]",
                          "[EndDefinition]"}),
                   "Expecting variable end", "Line 7"},
        SyntaxCase{"ErrorInSecondDefinition",
                   Lines({"[Definition]", "p", "id", "[EndDefinition]", "[Definition]", "q"}),
                   "Expecting hotword id for definition", "Line 6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuleFiles, Hotword_LongLinesAreReadAsSeveralLines) {
    // One reading step takes at most kRuleLineMax characters. The two extra letters are left for
    // the next step and arrive as a line of their own, which is why this file needs no separate id
    // line.
    std::string longPattern(kRuleLineMax, 'a');
    WriteHost("C:\\L.QVH",
              Lines({"[Definition]", (longPattern + "bc").c_str(), "[EndDefinition]"}));
    HotwordDefinition* defs = nullptr;
    // The rest of the long line becomes the id line, and the definition still ends.
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\L.QVH", &defs));
    EXPECT_EQ(std::string(defs->searchPattern), longPattern);
    EXPECT_STREQ(defs->idTemplate, "bc");
    FreeHotwordRules(context_, defs);

    // At exactly the maximum length the line end is still unread when the buffer is full. It must
    // be taken with the line; left over, it would count as an empty line and become the id.
    WriteHost("C:\\L.QVH", Lines({"[Definition]", longPattern.c_str(), "id", "[EndDefinition]"}));
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\L.QVH", &defs));
    EXPECT_STREQ(defs->idTemplate, "id");  // exactly the longest line is one line
    FreeHotwordRules(context_, defs);
}

// ---- safe replacement on disk

TEST_F(RuleFiles, Write_ReplacesTheOldFileAndLeavesNoWorkFiles) {
    // The old text is longer than the new one, so a file written over in place without being cut
    // would show its tail in the comparison.
    WriteHost("C:\\R.QVH", "old contents that are longer than the new ones\r\n");
    HotwordDefinition* defs =
        InsertHotwordDefinition(nullptr, 0, "p", "id", 0, 0, 0, 0, 0, nullptr);
    // The path is given in lower case on purpose: it must reach the existing R.QVH and not create
    // a second file beside it, which the listing below would show.
    ASSERT_TRUE(WriteHotwordRules(context_, "c:\\r.qvh", defs));
    EXPECT_EQ(ReadHost("C:\\R.QVH"), Lines({"[Definition]", "p", "id", "[EndDefinition]", ""}));
    std::vector<std::string> files = HostFiles();
    EXPECT_EQ(files, std::vector<std::string>{"R.QVH"});
    FreeHotwordRules(context_, defs);
}

// A refused write returns FALSE, leaves the old bytes alone and removes whatever it may have
// created, so the directory still holds one file. Unlike a failed read, it sets no error in the
// context; the caller has the return value alone to go by.
TEST_F(RuleFiles, Write_FailsAndKeepsAReadOnlyFile) {
    WriteHost("C:\\RO.QVD", "keep\r\n");
    ASSERT_EQ(_dos_setfileattr("C:\\RO.QVD", _A_RDONLY), 0u);
    StructureLevel* levels = InsertLevel(nullptr, 0, "L", nullptr);
    EXPECT_FALSE(WriteStructureRules(context_, "C:\\RO.QVD", levels));
    EXPECT_EQ(ReadHost("C:\\RO.QVD"), "keep\r\n");
    EXPECT_EQ(HostFiles().size(), 1u);
    EXPECT_EQ(GetRuleErrorCode(context_), 0);
    _dos_setfileattr("C:\\RO.QVD", _A_NORMAL);
    FreeStructureRules(context_, levels);
}

// Both writers fail when the directory is missing, and neither creates it on the way.
TEST_F(RuleFiles, Write_FailsInAMissingDirectory) {
    StructureLevel* levels = InsertLevel(nullptr, 0, "L", nullptr);
    EXPECT_FALSE(WriteStructureRules(context_, "C:\\NODIR\\X.QVD", levels));
    HotwordDefinition* defs =
        InsertHotwordDefinition(nullptr, 0, "p", "id", 0, 0, 0, 0, 0, nullptr);
    EXPECT_FALSE(WriteHotwordRules(context_, "C:\\NODIR\\X.QVH", defs));
    EXPECT_FALSE(std::filesystem::exists(drives_.Host("C:\\NODIR")));
    FreeStructureRules(context_, levels);
    FreeHotwordRules(context_, defs);
}

// ---- structure rule files

TEST_F(RuleFiles, Structure_FixtureReadsEveryKeyword) {
    CopyFixture("all_keywords.qvd", "C:\\ALL.QVD");
    StructureLevel* levels = nullptr;
    ASSERT_TRUE(ReadStructureRules(context_, "C:\\ALL.QVD", &levels));
    ASSERT_EQ(CountLevels(levels), 2);
    // Level numbers come from the position in the file, counted from 0.
    EXPECT_EQ(levels->levelNumber, 0);
    EXPECT_EQ(levels->next->levelNumber, 1);
    EXPECT_STREQ(levels->next->name, "");  // an empty name is kept
    // Counts the rules of the level it is given, not of the whole list: the second level has rules
    // of its own, which are checked further down.
    ASSERT_EQ(CountRules(levels), 2);
    const StructureRule* rule = levels->rules;
    EXPECT_STREQ(rule->exportNameTemplate, "chapter\\1");
    EXPECT_EQ(rule->linkKind, kLinkJump);
    EXPECT_EQ(rule->view, 1);
    EXPECT_EQ(rule->isolated, 1);
    EXPECT_EQ(DescribeList(rule->nodeInclusions), "[\"PART\",\"BOOK\"]");
    EXPECT_EQ(DescribeVariables(rule->variables), "{\"Series\"=\"Guides\";\"Part\"=\"One\";}");
    ASSERT_EQ(CountPatterns(rule), 2);
    const RulePattern* p = rule->patterns;
    EXPECT_STREQ(p->styleName, "Heading 1");
    EXPECT_STREQ(p->text, "Chapter ^(^#^)");
    EXPECT_EQ(p->alignMask, 0x1E);
    EXPECT_EQ(p->notAlignMask, 0x1E);
    EXPECT_EQ(DescribeList(p->exclusionRules), "[\"Obsolete\",\"Draft\"]");
    EXPECT_EQ(DescribeFormat(p->format), "sizes(32,28,) req=8175 forb=0");
    // An empty style line means no style and is stored as null. A level's name differs in this:
    // there an empty line stays an empty string.
    EXPECT_EQ(p->next->styleName, nullptr);
    EXPECT_EQ(p->next->format.forbiddenFlags, 0x1FEF);
    const StructureRule* second = rule->next;
    EXPECT_EQ(second->linkKind, kLinkPopup);
    EXPECT_EQ(second->hotwordIdTemplate, nullptr);
    EXPECT_EQ(second->isolated, 0);
    EXPECT_EQ(levels->next->rules->linkKind, kLinkFloating);
    EXPECT_EQ(levels->next->rules->next->linkKind, kLinkFlip);
    FreeStructureRules(context_, levels);
}

// The lists within rules and patterns turn round with each read, so the third model, two trips
// after the first, must equal it again.
TEST_F(RuleFiles, Structure_WriteThenReadGivesTheSameModel) {
    CopyFixture("all_keywords.qvd", "C:\\ALL.QVD");
    StructureLevel* first = nullptr;
    StructureLevel* second = nullptr;
    StructureLevel* third = nullptr;
    ASSERT_TRUE(ReadStructureRules(context_, "C:\\ALL.QVD", &first));
    ASSERT_TRUE(WriteStructureRules(context_, "C:\\OUT.QVD", first));
    ASSERT_TRUE(ReadStructureRules(context_, "C:\\OUT.QVD", &second));
    ASSERT_TRUE(WriteStructureRules(context_, "C:\\OUT.QVD", second));
    ASSERT_TRUE(ReadStructureRules(context_, "C:\\OUT.QVD", &third));
    EXPECT_EQ(Describe(third), Describe(first));
    // Levels, rules and patterns keep their order on every trip; only the lists turn.
    EXPECT_EQ(GetRule(second, 0)->patterns->styleName, std::string("Heading 1"));
    // The first model has PART before BOOK, as the fixture test shows; after one trip the two have
    // changed places.
    EXPECT_EQ(DescribeList(GetRule(second, 0)->nodeInclusions), "[\"BOOK\",\"PART\"]");
    FreeStructureRules(context_, first);
    FreeStructureRules(context_, second);
    FreeStructureRules(context_, third);
}

// No path at all is a rule set without rules and succeeds, whereas a path that names a missing
// file fails. The pointer starts out as something other than null to show that the empty list is
// really stored.
TEST_F(RuleFiles, Structure_MissingPathIsAnEmptyListWithoutTheDisk) {
    for (LPCSTR path : {static_cast<LPCSTR>(nullptr), ""}) {
        StructureLevel* levels = reinterpret_cast<StructureLevel*>(this);
        EXPECT_TRUE(ReadStructureRules(context_, path, &levels));
        EXPECT_EQ(levels, nullptr);
    }
    StructureLevel* levels = nullptr;
    EXPECT_FALSE(ReadStructureRules(context_, "C:\\NONE.QVD", &levels));
    EXPECT_EQ(ErrorText(), "Unable to read structure rules");
    EXPECT_TRUE(user_.Asked().empty());
}

// A rule without a link keyword is valid and is written out as "[Flip]", so the file gains a line
// on its first trip. The isolated switch adds its keyword when it is on and leaves no trace when
// it is off.
TEST_F(RuleFiles, Structure_RuleWithoutLinkKeywordIsWrittenAsFlipAndIsolatedOnlyWhenOn) {
    WriteHost("C:\\F.QVD",
              Lines({"[Level]", "L", "[Rule]", "n", "h", "p", "e", "[EndRule]", "[EndLevel]"}));
    StructureLevel* levels = nullptr;
    ASSERT_TRUE(ReadStructureRules(context_, "C:\\F.QVD", &levels));
    EXPECT_EQ(levels->rules->isolated, 0);
    ASSERT_TRUE(WriteStructureRules(context_, "C:\\F.QVD", levels));
    EXPECT_EQ(ReadHost("C:\\F.QVD"), Lines({"[Level]", "L", "[Rule]", "n", "h", "p", "e", "[Flip]",
                                            "[EndRule]", "[EndLevel]", ""}));
    // The model is changed in memory and written again. The search covers the neighbouring lines
    // too, which fixes the place of the keyword: after the link kind and before the end of the
    // rule.
    levels->rules->isolated = 1;
    ASSERT_TRUE(WriteStructureRules(context_, "C:\\F.QVD", levels));
    EXPECT_NE(ReadHost("C:\\F.QVD").find("[Flip]\r\n[Isolated]\r\n[EndRule]\r\n"),
              std::string::npos);
    FreeStructureRules(context_, levels);
}

TEST_F(RuleFiles, Structure_PatternsKeepOrderAndVariablesTurn) {
    // The four empty lines after "[Rule]" are the node id, the hotword id, the public name and the
    // export name. They are told apart by position, so none may be left out, even when empty.
    WriteHost("C:\\O.QVD", Lines({"[Level]",
                                  "L",
                                  "[Rule]",
                                  "",
                                  "",
                                  "",
                                  "",
                                  "[Pattern]",
                                  "S1",
                                  "P1",
                                  "[EndPattern]",
                                  "[Pattern]",
                                  "S2",
                                  "P2",
                                  "[EndPattern]",
                                  "[Variable]",
                                  "a",
                                  "1",
                                  "[EndVariable]",
                                  "[Variable]",
                                  "b",
                                  "2",
                                  "[EndVariable]",
                                  "[EndRule]",
                                  "[EndLevel]"}));
    StructureLevel* levels = nullptr;
    ASSERT_TRUE(ReadStructureRules(context_, "C:\\O.QVD", &levels));
    StructureRule* rule = GetRule(levels, 0);
    // Patterns are added at the end and keep the order of the file. Variables are put at the head
    // like the list entries, so b, the later one, comes first.
    EXPECT_STREQ(GetPattern(rule, 0)->text, "P1");
    EXPECT_STREQ(GetPattern(rule, 1)->text, "P2");
    EXPECT_STREQ(GetRuleVariable(rule, 0)->name, "b");
    EXPECT_STREQ(GetRuleVariable(rule, 1)->name, "a");
    // An empty template line is stored as null.
    EXPECT_EQ(rule->nodeIdTemplate, nullptr);
    FreeStructureRules(context_, levels);
}

class StructureSyntax : public RuleFiles, public ::testing::WithParamInterface<SyntaxCase> {};

// Follows the same path as the hotword test: the box is scripted, the read fails, one box has been
// shown, and the list stays null even when an earlier level was complete.
TEST_P(StructureSyntax, ShowsTheBoxWithTheLineAndFails) {
    const SyntaxCase& c = GetParam();
    WriteHost("C:\\BAD.QVD", c.content);
    user_.ExpectBox(c.lineText, IDOK);
    StructureLevel* levels = nullptr;
    EXPECT_FALSE(ReadStructureRules(context_, "C:\\BAD.QVD", &levels));
    EXPECT_EQ(levels, nullptr);
    ASSERT_EQ(user_.Asked().size(), 1u);
    EXPECT_EQ(user_.Asked()[0].caption, c.message);
    EXPECT_EQ(user_.Asked()[0].text, c.lineText);
    EXPECT_EQ(ErrorText(), "Unable to read structure rules");
    EXPECT_EQ(GetRuleErrorCode(context_), kRuleErrorCode);
}

// Line numbers follow the same rule as for hotword files. A file that ends inside a rule leaves
// both the rule and its level open, yet one box is shown, for the innermost part. Unknown lines
// such as "junk" are passed over, so the error is the missing end and not that line. The four
// lines after "[Rule]" each have their own message, which tells how many of them were found.
INSTANTIATE_TEST_SUITE_P(
    Cases, StructureSyntax,
    ::testing::Values(
        SyntaxCase{"NoLevelName", Lines({"[Level]"}), "Expecting level name for definition",
                   "Line 1"},
        SyntaxCase{"NoLevelEnd", Lines({"[Level]", "L", "junk"}), "Expecting definition details",
                   "Line 3"},
        SyntaxCase{"RuleAndLevelUnended",
                   Lines({"[Level]", "L", "[Rule]", "n", "h", "p", "e", "[Jump]"}),
                   "Expecting definition details", "Line 8"},
        SyntaxCase{
            "PatternUnended",
            Lines({"[Level]", "L", "[Rule]", "n", "h", "p", "e", "[Pattern]", "s", "t", "[Bold]"}),
            "Expecting definition details", "Line 11"},
        SyntaxCase{"NoNodeId", Lines({"[Level]", "L", "[Rule]"}), "Expecting node id pattern",
                   "Line 3"},
        SyntaxCase{"NoHotwordId", Lines({"[Level]", "L", "[Rule]", "n"}),
                   "Expecting hotword id pattern", "Line 4"},
        SyntaxCase{"NoPublicName", Lines({"[Level]", "L", "[Rule]", "n", "h"}),
                   "Expecting public node name pattern", "Line 5"},
        SyntaxCase{"NoExportName", Lines({"[Level]", "L", "[Rule]", "n", "h", "p"}),
                   "Expecting export name pattern", "Line 6"},
        SyntaxCase{"NoPatternStyle",
                   Lines({"[Level]", "L", "[Rule]", "n", "h", "p", "e", "[Pattern]"}),
                   "Expecting pattern style name", "Line 8"},
        SyntaxCase{"NoPatternText",
                   Lines({"[Level]", "L", "[Rule]", "n", "h", "p", "e", "[Pattern]", "s"}),
                   "Expecting pattern", "Line 9"},
        SyntaxCase{"WrongVariableEnd",
                   Lines({"[Level]", "L", "[Rule]", "n", "h", "p", "e", "[Variable]", "a", "b",
                          "[EndRule]", "[EndLevel]"}),
                   "Expecting variable end", "Line 11"},
        SyntaxCase{"ErrorInSecondLevel", Lines({"[Level]", "A", "[EndLevel]", "[Level]"}),
                   "Expecting level name for definition", "Line 4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
