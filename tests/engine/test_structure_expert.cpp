// Tests of the structure expert: a table of small rule sets run over small documents the way the
// runners do, checked by the markers queued on each paragraph and the lines of the export list,
// node log and link log; the approve, node and link callbacks; the paragraph look-ahead; the
// export-depth limit; closing nodes at a view and at the end; and the marker listing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_api.h"
#include "engine/rule_model.h"
#include "engine/rule_variables.h"
#include "engine/structure_expert.h"
#include "engine/writer.h"
#include "tests/engine/test_reader_fixture.h"

namespace {

// Leaves the outer group open; Body closes it. The style sheet names \s1 "heading 1", which the
// case with a style condition needs in order to match its titles.
const std::string kHeader =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}"
    "{\\stylesheet{\\fs20 Normal;}{\\s1\\fs28 heading 1;}}\n";

// Builds one document from paragraph strings. A string that begins with a backslash is used as it
// stands, so it must bring its own \pard\plain; any other gets that prefix, so "Intro" becomes
// "\pard\plain Intro\par". A string that begins with a brace, such as "{\b Bo}ld rest", gets the
// prefix too.
std::string Body(const std::vector<std::string>& paragraphs) {
    std::string rtf = kHeader;
    for (const std::string& p : paragraphs)
        rtf += p.rfind("\\", 0) == 0 ? p + "\\par\n" : "\\pard\\plain " + p + "\\par\n";
    return rtf + "}";
}

// One rule, appended to its level. Null templates are left out.
struct RuleRow {
    // The cases fill the leading fields by position, so their order is part of the table: a new
    // field belongs at the end, or each positional row changes its meaning.
    int level;
    const char* pattern;
    const char* nodeId;
    const char* exportName = nullptr;
    const char* publicName = nullptr;
    const char* hotwordId = nullptr;
    WORD linkKind = kLinkJump;
    WORD isolated = 0;
    WORD view = 0;
    const char* style = nullptr;
    const char* secondPattern = nullptr;  // a condition on the following paragraph
    // Ids that must be open around the paragraph before the rule may fire; nodeExclusion is the
    // opposite. The cases expect the document's own name to count as well, and letter case not to
    // matter.
    const char* nodeInclusion = nullptr;
    const char* nodeExclusion = nullptr;
    WORD alignMask = 0;
    WORD requiredFlags = 0;
    // Patterns tested on the text around the match. Captures come from the inclusion that matched:
    // with "(*) Nope" and "(*) (#)" on "Item 7", only the second fits, and "\1-\2" becomes
    // "Item-7".
    std::vector<const char*> inclusions = {};
    std::vector<const char*> exclusions = {};
    std::vector<const char*> nearExclusions = {};
};

// Owns the linked list of levels built from the rows and frees it at the end of its scope, so it
// must outlive each Run that uses first().
class Levels {
public:
    explicit Levels(const std::vector<RuleRow>& rows) {
        for (const RuleRow& row : rows) {
            // Adds levels until the row's index exists, named by their position. A first row for
            // level 2 would create L0, L1 and L2. The index 99 lies beyond the levels used here
            // and so appends.
            while (CountLevels(first_) <= row.level)
                first_ = InsertLevel(first_, 99,
                                     ("L" + std::to_string(CountLevels(first_))).c_str(), nullptr);
            StructureLevel* level = GetLevel(first_, row.level);
            StructureRule* rule = nullptr;
            InsertRule(level, 99, row.nodeId, row.hotwordId, row.publicName, row.exportName, &rule);
            // InsertRule takes only the strings. The link kind and the isolated and view flags are
            // set here, with the same strings passed once more.
            SetRuleFields(rule, row.linkKind, row.nodeId, row.hotwordId, row.publicName,
                          row.exportName, row.isolated, row.view);
            RulePattern* pattern = nullptr;
            // Pattern 0 is the condition on the paragraph itself. The context lists below hang on
            // this pattern, while the node filters hang on the rule.
            InsertPattern(rule, 0, row.pattern, row.style, row.alignMask, 0, row.requiredFlags, 0,
                          &pattern);
            for (const char* r : row.inclusions) InsertPatternInclusionRule(pattern, 99, r);
            for (const char* r : row.exclusions) InsertPatternExclusionRule(pattern, 99, r);
            for (const char* r : row.nearExclusions) InsertPatternNearExclusionRule(pattern, 99, r);
            // Goes in at index 1, behind the pattern above, because the position decides which
            // paragraph is tested: 0 the candidate, 1 the one after it.
            if (row.secondPattern)
                InsertPattern(rule, 1, row.secondPattern, nullptr, 0, 0, 0, 0, nullptr);
            if (row.nodeInclusion) InsertRuleNodeInclusion(rule, 0, row.nodeInclusion);
            if (row.nodeExclusion) InsertRuleNodeExclusion(rule, 0, row.nodeExclusion);
        }
    }
    ~Levels() { FreeAllStructureLevels(first_); }
    StructureLevel* first() { return first_; }

private:
    StructureLevel* first_ = nullptr;
};

// Writes the queue as letter and name, in queue order. The kind is an index into "SEV" less one,
// so it must be 1, 2 or 3: kind 2 with the name "C1" gives "E:C1".
std::string Markers(const Paragraph* p) {
    std::string out;
    for (const NewMarker& m : p->queuedMarkers)
        out += std::string(out.empty() ? "" : " ") + "SEV"[m.kind - 1] + ":" + m.name;
    return out;
}

class StructureTest : public ReaderTest {
protected:
    // Reads in binary mode, so that the \r\n line ends the tests expect are kept. A file that does
    // not exist reads as an empty string.
    std::string HostText(LPCSTR dosPath) {
        std::ifstream in(drives_.Host(dosPath), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs the levels over the document like the structure pass, with the three outputs and both
    // callbacks. One line per paragraph: its text, then the markers queued in front of it.
    std::string Run(const std::string& rtf, StructureLevel* levels, LPCSTR markedCopy = nullptr) {
        WriteFile("C:\\DOC.RTF", rtf);
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // cast at the open call needs. State therefore travels through the data pointer, which is
        // this fixture.
        auto node = +[](LPCSTR id, LPCSTR name, LPVOID data) -> WORD {
            auto* self = static_cast<StructureTest*>(data);
            self->calls_ += std::string("node ") + id + "=" + name + ";";
            return self->nodeAnswer_;
        };
        auto link = +[](WORD kind, LPCSTR hotword, LPCSTR id, LPVOID data) -> WORD {
            auto* self = static_cast<StructureTest*>(data);
            self->calls_ += "link " + std::to_string(kind) + " " + hotword + ">" + id + ";";
            return self->linkAnswer_;
        };
        // The node and link callbacks share one parameter type and are told apart only by
        // position, node first. Swapping them would call each with the other's arguments.
        SourceDocument* d =
            OpenSourceDocument(context_, "C:\\DOC.RTF", markedCopy, "C:\\OUT.QVI", "C:\\NODES.LOG",
                               "C:\\LINKS.LOG", reinterpret_cast<SourceDocumentCallback>(node),
                               reinterpret_cast<SourceDocumentCallback>(link), this);
        EXPECT_NE(d, nullptr) << Error();
        if (!d) return "";
        // The context outlives a single run, so whatever variables the run before it left are
        // cleared before the first paragraph is matched.
        ClearRuleVariables(context_);
        std::string out;
        results_.clear();
        Paragraph* p = nullptr;
        EXPECT_TRUE(ReadParagraph(d, &p));
        while (p) {
            // A view that is already in the source ends the nodes open in front of it. This comes
            // before the levels are applied, so the END markers it queues stand ahead of new ones,
            // and rules see the shortened stack.
            if (!p->markers.empty() && p->markers.front().view) CloseNodesBeforeView(d, p, 1);
            BOOL ok = 1;
            // Levels run from the outermost inwards, because a deeper node nests in one just
            // opened by a level above. A zero result skips the remaining levels of this paragraph
            // only; the outer loop goes on to the next paragraph.
            for (StructureLevel* level = levels; level && ok; level = level->next)
                ok = ApplyStructureLevel(d, p, level, 1, approve_, this);
            results_.push_back(ok);
            // Text and queue are copied before the release below, after which p is no longer used.
            out += p->text + ":" + Markers(p) + "\n";
            // A rule with a second pattern may already have read the next paragraph, which then
            // hangs on p->next and is taken from there. Only when there is none is the document
            // read on; at its end that read succeeds and leaves null, which ends the loop.
            Paragraph* next = p->next;
            EXPECT_TRUE(ReleaseParagraph(d, p));
            if (!next) {
                EXPECT_TRUE(ReadParagraph(d, &next));
            }
            p = next;
        }
        // The order matters: the buffered paragraphs go out first, then the END markers of the
        // nodes still open, so that these land behind the last text. Only then may the document be
        // closed.
        EXPECT_TRUE(FlushFirstParagraph(d));
        EXPECT_TRUE(CloseOpenNodesAtEnd(d, 1));
        EXPECT_TRUE(d->nodeStack.empty());
        EXPECT_TRUE(CloseSourceDocument(d, TRUE));
        return out;
    }

    // Null means no approval step, so each candidate goes through. Tests set it before they call
    // Run.
    StructureApproveCallback approve_ = nullptr;
    std::string calls_;
    // What the two callbacks return: 1 lets the pass go on, 0 makes ApplyStructureLevel fail for
    // the paragraph.
    WORD nodeAnswer_ = 1, linkAnswer_ = 1;
    // One entry for each paragraph of the last run, zero where a level stopped the pass.
    std::vector<BOOL> results_;
};

struct Case {
    const char* name;
    std::vector<RuleRow> rules;
    std::vector<std::string> body;
    // One line for each paragraph, marker paragraphs included. "Section 2:E:S1 S:S2" means that an
    // END for S1 and then a START for S2 stand in front of the text "Section 2".
    const char* markers;
    // Each line holds the nesting depth, the level index, the export name and the id. They differ
    // when a level is skipped: a level 2 node opened directly inside a level 0 node gives
    // "1\t2\tc5\tC5".
    const char* exportList = nullptr;  // null: not checked
    // Each line holds the quoted id, the quoted public name and "no", "yes" for an isolated node
    // or "view". Quotes inside a name are doubled.
    const char* nodeLog = nullptr;
    // One sentence for each link, naming its kind, the hotword and the target id, with the same
    // doubling of quotes.
    const char* linkLog = nullptr;
};

// AutoNumber advances for a matching rule even if its template does not use it or its id is
// already open. In the case with "Same", the first paragraph takes 1, the second takes 2 for the
// skipped rule and 3 for the next one, hence N3. Rules turned away by a context or node filter
// take no number: "Skip me" leaves 2 for "Skip it". An empty id opens nothing but still closes its
// level and deeper ones. A view gets no END when the next node opens.
const Case kCases[] = {
    {"FirstMatchingRuleWins",
     {{0, "Intro", "A", "ExpA"}, {0, "Intro", "B", "ExpB"}},
     {"Intro"},
     "Intro:S:A\n",
     "0\t0\tExpA\tA\r\n"},
    {"LevelOneNodeNestsInLevelZero",
     {{0, "Chapter", "C", "C"}, {1, "Chapter", "S", "S"}},
     {"Chapter one", "Body"},
     "Chapter one:S:C S:S\nBody:\n",
     "0\t0\tC\tC\r\n1\t1\tS\tS\r\n"},
    {"DeeperNodesCloseNewestFirst",
     {{0, "Chapter (#)", "C\\1"}, {1, "Section (#)", "S\\1"}},
     {"Chapter 1", "Section 1", "Section 2", "Chapter 2"},
     "Chapter 1:S:C1\nSection 1:S:S1\nSection 2:E:S1 S:S2\nChapter 2:E:S2 E:C1 S:C2\n"},
    {"OpenIdSkipsTheRuleButAutoNumberAdvances",
     {{0, "Chapter", "Same"}, {0, "Chapter", "N{AutoNumber}"}},
     {"Chapter", "Chapter"},
     "Chapter:S:Same\nChapter:E:Same S:N3\n"},
    {"EmptyIdOnlyClosesItsLevelAndDeeper",
     {{0, "Chapter", "C"}, {1, "Section", "S"}, {1, "End", ""}},
     {"Chapter", "Section", "End", "Text"},
     "Chapter:S:C\nSection:S:S\nEnd:E:S\nText:\n"},
    {"IdOfAnEnclosingAuthorNodeIsSkipped",
     {{0, "Chapter", "Old"}, {0, "Chapter", "New"}},
     {"\\pard\\plain{\\v <start \"Old\">}", "Chapter"},
     ":\nChapter:S:New\n"},
    {"ChainSkipsMarkerParagraphsAndTestsTheNext",
     {{.level = 0, .pattern = "", .nodeId = "H-\\1", .style = "heading 1", .secondPattern = "(#)"}},
     {"\\pard\\plain\\s1 Title A", "\\pard\\plain{\\v <end \"Zed\">}", "12 apples",
      "\\pard\\plain\\s1 Title B", "no digits"},
     "Title A:S:H-12\n:\n12 apples:\nTitle B:\nno digits:\n"},
    {"ExportDepthsFollowTheLevels",
     {{0, "A", "A{AutoNumber}", "a{AutoNumber}"},
      {1, "B", "B{AutoNumber}", "b{AutoNumber}"},
      {2, "C", "C{AutoNumber}", "c{AutoNumber}"}},
     {"A", "B", "B", "A", "C"},
     "A:S:A1\nB:S:B2\nB:E:B2 S:B3\nA:E:B3 E:A1 S:A4\nC:S:C5\n",
     "0\t0\ta1\tA1\r\n1\t1\tb2\tB2\r\n1\t1\tb3\tB3\r\n0\t0\ta4\tA4\r\n1\t2\tc5\tC5\r\n"},
    {"LogsQuoteAndMarkTheKindOfRule",
     {{0, "Plain", "P", nullptr, "Say \"hi\"", "hw\"1", kLinkPopup},
      {0, "Iso", "I", nullptr, "Alone", "h2", kLinkFloating, 1},
      {0, "Vw", "V", nullptr, "Seen", "h3", kLinkFlip, 0, 1},
      {0, "Jmp", "J", nullptr, "Jump\\9", "h4", kLinkJump}},
     {"Plain", "Iso", "Vw", "Jmp"},
     "Plain:S:P\nIso:E:P S:I\nVw:E:I V:V\nJmp:S:J\n",
     "",
     "\"P\",\"Say \"\"hi\"\"\",no\r\n\"I\",\"Alone\",yes\r\n\"V\",\"Seen\",view\r\n"
     "\"J\",\"Jump\",no\r\n",
     "link popup \"hw\"\"1\" to \"P\".\r\nlink floating \"h2\" to \"I\".\r\n"
     "link flip \"h3\" to \"V\".\r\nlink jump \"h4\" to \"J\".\r\n"},
    {"TabsAndControlCodesNeverReachTheExportList",
     {{0, "One", "X\t\tY", "A\tB"}, {0, "Two (\?\?)", "\\1\t\t\tZ", "{Missing}E\t\t\001F"}},
     {"One", "Two w\\'e9"},
     "One:S:X\t\tY\nTwo w\xe9:E:X\t\tY S:w\xe9 Z\n",
     "0\t0\tA B\tX Y\r\n0\t0\tE F\tw\xe9 Z\r\n"},
    {"NodeInclusionNeedsAnOpenNode",
     {{0, "Chapter (#)", "C\\1"},
      {.level = 1, .pattern = "Note", .nodeId = "N{AutoNumber}", .nodeInclusion = "c2"}},
     {"Chapter 1", "Note", "Chapter 2", "Note"},
     "Chapter 1:S:C1\nNote:\nChapter 2:E:C1 S:C2\nNote:S:N3\n"},
    {"ContextRulesKeepOnlyTheMatchingInclusionsCaptures",
     {{.level = 0, .pattern = "Item", .nodeId = "\\1-\\2", .inclusions = {"(*) Nope", "(*) (#)"}},
      {.level = 0,
       .pattern = "Skip",
       .nodeId = "K{AutoNumber}",
       .exclusions = {"Skip (me)"},
       .nearExclusions = {"bad"}}},
     {"Item 7", "Skip me", "Skip it", "Skip it bad"},
     "Item 7:S:Item-7\nSkip me:\nSkip it:E:Item-7 S:K2\nSkip it bad:\n"},
    {"FormatRunAndAlignmentConditions",
     {{.level = 0, .pattern = "(*)", .nodeId = "B-\\1", .requiredFlags = CharacterFormat::Bold},
      {.level = 0, .pattern = "(*)", .nodeId = "C-\\1", .alignMask = kAlignCentreBit},
      {.level = 0, .pattern = "^w", .nodeId = "W", .requiredFlags = CharacterFormat::Italic}},
     {"{\\b Bo}ld rest", "\\pard\\plain\\qc Centred", "Left"},
     "Bold rest:S:B-Bo\nCentred:E:B-Bo S:C-Centred\nLeft:\n"},
    {"DocumentNameInForceCountsForNodeFilters",
     {{.level = 0, .pattern = "Note", .nodeId = "X", .nodeExclusion = "_DOC.rtf"},
      {.level = 0, .pattern = "Note", .nodeId = "N", .nodeInclusion = "_doc.rtf"}},
     {"Note"},
     "Note:S:N\n"},
};

class StructureCases : public StructureTest, public ::testing::WithParamInterface<Case> {};

TEST_P(StructureCases, MarkersAndOutputs) {
    const Case& c = GetParam();
    Levels levels(c.rules);
    // The output files are compared only after Run returns, because closing the document is what
    // completes them.
    EXPECT_EQ(Run(Body(c.body), levels.first()), c.markers);
    if (c.exportList) {
        EXPECT_EQ(HostText("C:\\OUT.QVI"), c.exportList);
    }
    if (c.nodeLog) {
        EXPECT_EQ(HostText("C:\\NODES.LOG"), c.nodeLog);
    }
    if (c.linkLog) {
        EXPECT_EQ(HostText("C:\\LINKS.LOG"), c.linkLog);
    }
    // A rule that is skipped, or a paragraph that nothing matches, still counts as success; only a
    // stopped pass gives zero.
    for (BOOL ok : results_) EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(Structure, StructureCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the same levels twice in one context. If the counter lived on in the rules or the context,
// the second run would begin at Chapter4.
TEST_F(StructureTest, AutoNumberRestartsInEveryDocument) {
    Levels levels({{0, "Chapter", "Chapter{AutoNumber}"}});
    const std::string doc = Body({"Chapter", "Chapter", "Chapter"});
    const char* expected =
        "Chapter:S:Chapter1\nChapter:E:Chapter1 S:Chapter2\n"
        "Chapter:E:Chapter2 S:Chapter3\n";
    EXPECT_EQ(Run(doc, levels.first()), expected);
    EXPECT_EQ(Run(doc, levels.first()), expected);
}

TEST_F(StructureTest, ApproveCallbackSeesTheCandidateAndCanVeto) {
    // Static because the approve callback is a captureless lambda and its data argument is not
    // used here. It is cleared for the case that the test is repeated in one process.
    static std::string seen;
    seen.clear();
    approve_ = [](Paragraph* p, NodeCandidate* c, LPVOID) -> WORD {
        // The printed order is hotword, public name, export name, the reverse of the row's order,
        // so "h\1", "p\1" and "e\1" show up as "hhere,phere,ehere".
        seen += std::string(c->levelName) + "," + c->nodeId + "," + c->hotwordId + "," +
                c->publicName + "," + c->exportName + "," + std::to_string(c->linkKind) + "," +
                std::to_string(c->view) + std::to_string(c->isolated) + "," + p->text + ";";
        // Zero for "First" turns down that candidate only. The next rule of the same level is then
        // tried, and becomes the node.
        return std::string(c->nodeId) != "First";
    };
    Levels levels({{0, "Text (*)", "First", "e\\1", "p\\1", "h\\1", kLinkPopup},
                   {0, "Text", "Second", nullptr, nullptr, nullptr, kLinkFlip, 0, 1}});
    EXPECT_EQ(Run(Body({"Text here"}), levels.first()), "Text here:V:Second\n");
    // The second rule sets view but not isolated, yet both flags arrive as 1: a view counts as
    // isolated by the time the callback sees it.
    EXPECT_EQ(seen, "L0,First,hhere,phere,ehere,2,00,Text here;L0,Second,,,,0,11,Text here;");
}

TEST_F(StructureTest, NodeOrLinkCallbackAnsweringZeroStopsThePass) {
    Levels levels({{0, "Text", "N", nullptr, "Public", "Hot"}});
    struct {
        WORD node, link;
        const char* calls;
    } cases[] = {{0, 1, "node N=Public;"}, {1, 0, "node N=Public;link 1 Hot>N;"}};
    // The node callback runs before the link callback. When it answers zero no link is reported,
    // and when the link callback does so, the node has already been reported.
    for (const auto& c : cases) {
        nodeAnswer_ = c.node;
        linkAnswer_ = c.link;
        calls_.clear();
        Run(Body({"Text"}), levels.first());
        EXPECT_EQ(calls_, c.calls);
        EXPECT_EQ(results_, std::vector<BOOL>{0});
    }
}

TEST_F(StructureTest, OpenNodesCloseAtTheEndAndBeforeAKeptView) {
    Levels levels({{0, "Chapter", "C"},
                   {0, "View", "V", nullptr, nullptr, nullptr, kLinkJump, 0, 1},
                   {1, "Section", "S"}});
    // The author's view in the source closes C and S in front of it; the generated view V stays
    // open to the end and gets no END paragraph, the S inside it does.
    const std::string doc = Body(
        {"Chapter", "Section", "\\pard\\plain{\\v <view \"Own\">}Own view", "View", "Section"});
    EXPECT_EQ(Run(doc, levels.first(), "C:\\MARKED.RTF"),
              "Chapter:S:C\nSection:S:S\nOwn view:E:S E:C\nView:V:V\nSection:S:S\n");
    std::string marked = HostText("C:\\MARKED.RTF");
    int ends = 0;
    for (size_t at = marked.find("<END"); at != std::string::npos; at = marked.find("<END", at + 1))
        ++ends;
    // Two come from the author's view, which closes S and C, and one from the S that is still open
    // inside V at the end. V itself adds none.
    EXPECT_EQ(ends, 3);
    size_t last = marked.rfind("<END");
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(marked.rfind("Section"), last);
    // The name follows "<END " directly, which is five characters long, so the last END must
    // belong to S.
    EXPECT_EQ(marked.find("\"S\"", last), last + 5);
    ASSERT_TRUE(ListDocumentMarkers(context_, "C:\\MARKED.RTF", "C:\\LIST.TXT")) << Error();
    // Reading the marked copy back gives the same nesting. Each view starts again at depth 0, and
    // the last S lies at depth 1 inside V.
    EXPECT_EQ(HostText("C:\\LIST.TXT"),
              "0\t0\tC\tC\r\n1\t1\tS\tS\r\n0\t0\tOwn\tOwn\r\n0\t0\tV\tV\r\n1\t1\tS\tS\r\n");
}

TEST_F(StructureTest, ListDocumentMarkersFollowsTheNesting) {
    WriteFile("C:\\M.RTF",
              Body({"\\pard\\plain{\\v <end \"stray\">}", "\\pard\\plain{\\v <start \"a\">}",
                    "\\pard\\plain{\\v <START \"b\">}", "x", "\\pard\\plain{\\v <end \"b\">}",
                    "\\pard\\plain{\\v <end \"a\">}", "\\pard\\plain{\\v <view \"v\">}",
                    "\\pard\\plain{\\v <start \"c\">}"}));
    ASSERT_TRUE(ListDocumentMarkers(context_, "C:\\M.RTF", "C:\\LIST.TXT")) << Error();
    // The stray end opens and closes nothing. The view after the closed nodes is at depth 0, and
    // since it stays open, the start behind it is at depth 1. Keywords are accepted in either
    // letter case.
    EXPECT_EQ(HostText("C:\\LIST.TXT"), "0\t0\ta\ta\r\n1\t1\tb\tb\r\n0\t0\tv\tv\r\n1\t1\tc\tc\r\n");
    EXPECT_FALSE(ListDocumentMarkers(context_, "C:\\NONE.RTF", "C:\\LIST2.TXT"));
    EXPECT_EQ(Error(), kErrorCantOpenSource);
}

TEST_F(StructureTest, MoreThan32LevelsAreRefusedAndNeverOverrunTheDepthStack) {
    std::vector<RuleRow> rows;
    // One rule on each level, 0 to 33, all matching the same paragraph, so one paragraph opens 34
    // nested nodes.
    for (int i = 0; i < 34; ++i) rows.push_back({i, "Deep", "D{AutoNumber}", "E{AutoNumber}"});
    Levels levels(rows);
    EXPECT_FALSE(CheckStructureLevelCount(context_, levels.first()));
    EXPECT_EQ(GetRuleErrorCode(context_), kRuleErrorCode);
    EXPECT_EQ(Error(), kErrorTooManyLevels);
    // Counting starts at the level passed in. From level 2 there are 34 - 2 = 32 left, exactly the
    // limit.
    EXPECT_TRUE(CheckStructureLevelCount(context_, GetLevel(levels.first(), 2)));  // 32 left

    // Applied anyway, the deepest levels share the last slot.
    Run(Body({"Deep"}), levels.first());
    std::istringstream lines(HostText("C:\\OUT.QVI"));
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_EQ(all.size(), 34u);
    // Lines were written with \r\n and getline removes only the \n, so the \r is still there. From
    // here on the depth stays at 31 while the level index goes on to 33.
    EXPECT_EQ(all[31], "31\t31\tE32\tD32\r");
    EXPECT_EQ(all[32], "31\t32\tE33\tD33\r");
    EXPECT_EQ(all[33], "31\t33\tE34\tD34\r");
}

TEST_F(StructureTest, GetFollowingParagraphSkipsMarkersAndReadsAhead) {
    ASSERT_TRUE(Open(Body({"one", "\\pard\\plain{\\v <end \"x\">}", "two", "three"})));
    Paragraph* first = nullptr;
    ASSERT_TRUE(ApiReadParagraph(document_, &first));
    ASSERT_NE(first, nullptr);
    // Zero or a negative distance gives the paragraph itself.
    EXPECT_EQ(GetFollowingParagraph(first, 0), first);
    EXPECT_EQ(GetFollowingParagraph(first, -3), first);
    // The distance counts text paragraphs only, so 2 passes the marker paragraph and "two". The
    // farthest one is asked for first, which forces the reading ahead; distance 1 is then answered
    // from what was read.
    Paragraph* three = GetFollowingParagraph(first, 2);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->text, "three");
    EXPECT_EQ(GetFollowingParagraph(first, 1)->text, "two");
    EXPECT_EQ(GetFollowingParagraph(first, 3), nullptr);
    // The paragraphs read ahead are handed out in order, none twice.
    const char* order[] = {"", "two", "three"};
    for (const char* text : order) {
        Paragraph* p = nullptr;
        ASSERT_TRUE(ApiReadParagraph(document_, &p));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->text, text);
    }
    // Starts as a non-null pointer, so that the check below proves the read itself sets null at
    // the end of the document.
    Paragraph* end = first;
    EXPECT_TRUE(ApiReadParagraph(document_, &end));
    EXPECT_EQ(end, nullptr);
}

TEST_F(StructureTest, ApplyStructureLevelsAppliesEveryLevelWithMarkers) {
    Levels levels({{0, "Top", "T"}, {1, "Top", "U"}});
    // A null paragraph is accepted and counts as success, with nothing applied.
    EXPECT_TRUE(ApplyStructureLevels(nullptr, levels.first(), nullptr, nullptr));
    ASSERT_TRUE(Open(Body({"Top"})));
    Paragraph* p = nullptr;
    ASSERT_TRUE(ReadParagraph(document_, &p));
    EXPECT_TRUE(ApplyStructureLevels(p, levels.first(), nullptr, nullptr));
    EXPECT_EQ(Markers(p), "S:T S:U");
    // T stays open while the next level is applied, so U lands above it on the stack.
    ASSERT_EQ(document_->nodeStack.size(), 2u);
    EXPECT_EQ(document_->nodeStack.back().level, 1);
}

// An export list that cannot be written (a full disk) makes the close fail with a message; the
// lines lost are never reported as a success.
TEST_F(StructureTest, ALostExportLineMakesTheCloseFail) {
    WriteFile("C:\\DOC.RTF", Body({"Top"}));
    SourceDocument* d = OpenSourceDocument(context_, "C:\\DOC.RTF", nullptr, "C:\\DOC.QVI", nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr) << Error();
    // The disk is full: no file of this process may grow (a device such as /dev/full is no
    // file the layer opens).
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit full = saved;
    full.rlim_cur = 0;
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
    // limit fails with an error instead.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the saved value can be
    // set again afterwards.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    WriteExportEntry(d, 0, 0, "Top", "T");
    // The close must run while the limit is in force. Its result is kept and checked only after
    // limit and signal are restored, so that the test's own output is not held back.
    const BOOL closed = CloseSourceDocument(d, FALSE);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Error(), kErrorWritingLogs);
}

}  // namespace

TEST_F(StructureTest, RuleVariablesKeepTheirExpansionUncleanedWhileNamesAreCleaned) {
    Levels levels({{0, "Text", "N", nullptr, "{V}"}});
    // {Missing} names no variable and expands to nothing. The tabs and the control character stay
    // in the stored value, while the public name built from it becomes "A B".
    InsertRuleVariable(levels.first()->rules, 0, "V", "{Missing}A\t\tB\001", nullptr);
    EXPECT_EQ(Run(Body({"Text"}), levels.first()), "Text:S:N\n");
    LPCSTR value = FindContextVariable(context_, "V");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "A\t\tB\001");
    EXPECT_EQ(calls_, "node N=A B;");
}

TEST_F(StructureTest, CandidateFieldsAreCutToTheirLimits) {
    static std::string seen;
    seen.clear();
    approve_ = [](Paragraph*, NodeCandidate* c, LPVOID) -> WORD {
        // Order of the lengths: id, hotword, public name, export name. The export name has the
        // larger limit, 1023.
        for (LPCSTR field : {c->nodeId, c->hotwordId, c->publicName, c->exportName})
            seen += std::to_string(std::strlen(field)) + " ";
        seen += ";";
        // Turns down every candidate, so both rules are seen for the one paragraph and no marker
        // is queued.
        return 0;
    };
    // {Missing} expands to nothing; it is there to send the string through expansion, which the
    // plain strings below do not need.
    const std::string built = "{Missing}" + std::string(300, 'a');
    const std::string builtLong = "{Missing}" + std::string(1100, 'e');
    const std::string plain(300, 'n'), plainLong(1100, 'p');
    Levels levels({{0, "Text", built.c_str(), builtLong.c_str(), built.c_str(), built.c_str()},
                   {0, "Text", plain.c_str(), plainLong.c_str(), plain.c_str(), plain.c_str()}});
    EXPECT_EQ(Run(Body({"Text"}), levels.first()), "Text:\n");
    // An id that expansion built is cut to 254, one copied as it stands to 255.
    EXPECT_EQ(seen, "254 254 254 1023 ;255 254 254 1023 ;");
}
