// Tests of the expert runners on corpus documents with small rule files: the structure pass finds
// the headings' nodes (markers read back, export list, node and link logs with CR LF ends), the
// hyperlink pass marks glossary terms without writing markers, removal and adoption of markup,
// the build's two passes applied twice giving the same copy, cancelling, the empty body and the
// level limit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_api.h"
#include "engine/expert_runners.h"
#include "engine/hotword_rules.h"
#include "engine/rule_variables.h"
#include "engine/structure_rules.h"
#include "platform/testing/sandbox_drives.h"

namespace {

// Reads in binary mode, so the CR LF ends the log checks depend on arrive unchanged. A file that
// cannot be opened gives an empty string, the same as an empty file, so checks that a text is
// absent need a companion check that the text can be there at all.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// QV_TEST_DATA_DIR is a string supplied by the build. The corpus lies outside the sandbox, so
// tests read a document here and hand its bytes to Put before the engine can open it under a DOS
// path.
std::string CorpusFile(const char* name) {
    return ReadHostFile(std::string(QV_TEST_DATA_DIR) + "/corpus/" + name);
}

// A file's lines, each of which must end with CR LF.
std::vector<std::string> CrLfLines(const std::string& text) {
    // Splits at CR LF without adding an empty element after the last line: "a\r\nb\r\n" gives a
    // (start moves to 3) and b (start moves to 6, the size, which ends the loop). Empty text gives
    // an empty list.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF: " << text.substr(start);
        // Takes the rest of the text as the last line once the failure is recorded. Left at npos,
        // end + 2 would wrap round to 1 and the loop would begin again near the front of the text
        // instead of ending.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare line feed in: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// The record the callbacks below write to. A test passes its address as the data argument of a
// pass, and the callbacks cast that pointer back, so anything else handed over there would be
// misread. A default one records without stopping anything.
struct Calls {
    std::vector<std::string> nodes, links;
    std::vector<DWORD> positions;
    DWORD size = 0;
    int cancelAt = 0;            // the progress call (from 1) that answers 0; 0 never
    std::size_t stopAtNode = 0;  // the node callback call (from 1) that answers 0; 0 never
};

// Adds the node before comparing, so the call that answers 0 is itself in the list: stopAtNode 2
// leaves two entries. The size is at least 1 at the comparison, which is why 0 cannot match.
WORD OnNode(LPCSTR nodeId, LPCSTR publicName, LPVOID data) {
    auto* calls = static_cast<Calls*>(data);
    calls->nodes.push_back(std::string(nodeId) + "|" + publicName);
    return calls->nodes.size() == calls->stopAtNode ? 0 : 1;
}
WORD OnLink(WORD kind, LPCSTR hotwordId, LPCSTR nodeId, LPVOID data) {
    static_cast<Calls*>(data)->links.push_back(std::to_string(kind) + "|" + hotwordId + "|" +
                                               nodeId);
    return 1;
}
// Counts its calls by the length of positions and, like OnNode, records the call that cancels. The
// size is overwritten at each call, so the last one reported remains.
WORD OnProgress(DWORD position, DWORD size, LPVOID data) {
    auto* calls = static_cast<Calls*>(data);
    calls->positions.push_back(position);
    calls->size = size;
    return static_cast<int>(calls->positions.size()) == calls->cancelAt ? 0 : 1;
}

class ExpertRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { context_ = CreateRuleContext(); }
    // The rules are freed before the context because both free functions are still given it. A
    // test that loads or builds only one kind of rules leaves the other pointer null, and that
    // null is passed here too.
    void TearDown() override {
        FreeStructureRules(context_, levels_);
        FreeHotwordRules(context_, definitions_);
        DestroyRuleContext(context_);
    }

    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // the engine can open it straight afterwards. An existing file is truncated, which lets the
    // loops below use C:\DOC.RTF again for the next document.
    void Put(LPCSTR dosPath, const std::string& bytes) {
        std::ofstream(drives_.Host(dosPath), std::ios::binary) << bytes;
    }
    std::string Get(LPCSTR dosPath) { return ReadHostFile(drives_.Host(dosPath)); }
    std::string Error() { return GetRuleErrorText(context_, nullptr, 0); }

    // Copies rule files into the sandbox under fixed names and reads them into levels_ and
    // definitions_, which TearDown frees. A null name skips that kind and leaves its pointer as it
    // was.
    void LoadRules(const char* structureFile, const char* hyperlinkFile) {
        if (structureFile) {
            Put("C:\\RULES.QVD",
                ReadHostFile(std::string(QV_TEST_DATA_DIR) + "/rules/" + structureFile));
            ASSERT_TRUE(ReadStructureRules(context_, "C:\\RULES.QVD", &levels_)) << Error();
        }
        if (hyperlinkFile) {
            Put("C:\\RULES.QVH",
                ReadHostFile(std::string(QV_TEST_DATA_DIR) + "/rules/" + hyperlinkFile));
            ASSERT_TRUE(ReadHotwordRules(context_, "C:\\RULES.QVH", &definitions_)) << Error();
        }
    }

    // The markup the reader finds in a document, in document order: "START name" (generated)
    // or "start name" (the author's), likewise END and VIEW, and "HOTWORD id=text"; withText
    // adds "|text" for each paragraph without markers.
    std::vector<std::string> Markup(LPCSTR dosPath, bool withText = false) {
        std::vector<std::string> out;
        SourceDocument* d = OpenSourceDocument(context_, dosPath, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
        // The error text becomes the single entry of the list, so a comparison with the expected
        // markup fails and shows the reason in its message.
        if (!d) return {"unreadable: " + Error()};
        Paragraph* p = nullptr;
        while (ReadParagraph(d, &p) && p) {
            // Walks the markers of a paragraph from the back, which puts them in document order in
            // the result. The expected lists, with an inner END ahead of the outer one, depend on
            // this direction.
            for (auto m = p->markers.rbegin(); m != p->markers.rend(); ++m) {
                std::string kind = m->view ? "view" : m->end ? "end" : "start";
                // The case of the kind word carries who made the marker. The removal and adoption
                // tests sort the entries by their first letter alone, so the author's kinds must
                // stay in lower case and the generated ones in capitals.
                if (m->generated) kind = kind == "view" ? "VIEW" : kind == "end" ? "END" : "START";
                out.push_back(kind + " " + m->name);
            }
            if (withText && p->markers.empty()) out.push_back("|" + p->text);
            for (const Hotword& h : p->hotwords)
                out.push_back(std::string(h.generated ? "HOTWORD " : "hotword ") + h.id + "=" +
                              p->text.substr(static_cast<std::size_t>(h.start),
                                             static_cast<std::size_t>(h.length)));
            // The paragraph goes back to the document after its markers, text and hotwords have
            // been copied into strings, so nothing in the list refers to it once the next one is
            // read.
            ReleaseParagraph(d, p);
        }
        CloseSourceDocument(d, FALSE);
        return out;
    }
    // The visible text of every paragraph, one a line.
    std::string Text(LPCSTR dosPath) {
        std::string out;
        SourceDocument* d = OpenSourceDocument(context_, dosPath, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
        if (!d) return "unreadable";
        Paragraph* p = nullptr;
        while (ReadParagraph(d, &p) && p) {
            // Marker paragraphs are left out. A marked copy has more paragraphs than its source,
            // and leaving them out is what allows the two texts to be compared for equality.
            if (p->markers.empty()) out += p->text + "\n";
            ReleaseParagraph(d, p);
        }
        CloseSourceDocument(d, FALSE);
        return out;
    }

    // The build's two passes: hyperlink rules into C:\STAGE.RTF, then structure rules (no
    // hotword definitions) from there into out, with the export list and logs beside it.
    BOOL Build(LPCSTR in, LPCSTR out, WORD removeGenerated, Calls* calls) {
        // The second pass runs only if the first succeeds. Both get the same removeGenerated,
        // while the callbacks and calls go to the structure pass alone, so calls holds nothing
        // from the hyperlink pass. The stage file, list and logs have fixed names, so a test that
        // builds twice must read the first results before the second run.
        return ApplyHyperlinkRules(context_, in, "C:\\STAGE.RTF", definitions_, levels_,
                                   removeGenerated, 0, nullptr, nullptr, nullptr, nullptr) &&
               ApplyStructureRules(context_, "C:\\STAGE.RTF", out, "C:\\OUT.QVI", "C:\\NODES.LOG",
                                   "C:\\LINKS.LOG", nullptr, levels_, 0, 0, removeGenerated, 0,
                                   OnNode, OnLink, nullptr, nullptr, nullptr, calls);
    }

    // gtest makes a new fixture object for every test, so these members start over each time. The
    // rule pointers start as null, which the passes and TearDown are given when a test loads no
    // rules of that kind.
    qvtest::SandboxDrives drives_;
    RuleContext* context_ = nullptr;
    StructureLevel* levels_ = nullptr;
    HotwordDefinition* definitions_ = nullptr;
};

// ---- The structure pass ----

// The headings of lo-styles-headings.rtf in order, with the level each belongs to.
struct Heading {
    const char* text;
    int level;
};
// Level 0 is the outermost. The expected export list, logs and callback calls are computed from
// this table, and its size, ten, is also the number of adopted START markers expected further
// down, so it must change together with the corpus document and the rule file.
const Heading kHeadings[] = {
    {"Planning the orchard", 0},
    {"Choosing a site", 1},
    {"Soil and drainage", 2},
    {"A simple drainage test", 3},
    {"Shelter from the wind", 2},
    {"Choosing the trees", 1},
    {"Pruning", 0},
    {"Winter pruning", 1},
    {"Summer pruning", 1},
    {"Glossary", 0},
};

// The nesting can be followed at "Shelter from the wind", level 2: it ends the open nodes of level
// 3 and 2, "A simple drainage test" and then "Soil and drainage", but leaves "Choosing a site" of
// level 1 open. That one ends when "Choosing the trees", also level 1, begins.
TEST_F(ExpertRunnerTest, StructurePass_MarksTheHeadingsNodesAndWritesTheListAndLogs) {
    LoadRules("headings.qvd", nullptr);
    Put("C:\\DOC.RTF", CorpusFile("lo-styles-headings.rtf"));
    Calls calls;
    ASSERT_TRUE(ApplyStructureRules(context_, "C:\\DOC.RTF", "C:\\OUT.RTF", "C:\\OUT.QVI",
                                    "C:\\NODES.LOG", "C:\\LINKS.LOG", nullptr, levels_, 0, 0, 0, 0,
                                    OnNode, OnLink, nullptr, nullptr, nullptr, &calls))
        << Error();

    // Each node ends before the next node of its level or an outer one, newest first; the last
    // one still open at the end gets its END at the end of the body.
    const std::vector<std::string> markers = {"START Planning the orchard",
                                              "START Choosing a site",
                                              "START Soil and drainage",
                                              "START A simple drainage test",
                                              "END A simple drainage test",
                                              "END Soil and drainage",
                                              "START Shelter from the wind",
                                              "END Shelter from the wind",
                                              "END Choosing a site",
                                              "START Choosing the trees",
                                              "END Choosing the trees",
                                              "END Planning the orchard",
                                              "START Pruning",
                                              "START Winter pruning",
                                              "END Winter pruning",
                                              "START Summer pruning",
                                              "END Summer pruning",
                                              "END Pruning",
                                              "START Glossary",
                                              "END Glossary"};
    EXPECT_EQ(Markup("C:\\OUT.RTF"), markers);
    EXPECT_EQ(Text("C:\\OUT.RTF"), Text("C:\\DOC.RTF"));

    // Indexed by level, while the callback receives a number. (level + 1) % 4 maps one to the
    // other: level 0 is jump and 1, level 1 popup and 2, level 2 floating and 3, level 3 flip and
    // 0.
    const char* kinds[] = {"jump", "popup", "floating", "flip"};
    std::vector<std::string> exports, nodes, links, nodeCalls, linkCalls;
    int number = 0;
    for (const Heading& h : kHeadings) {
        const std::string name = h.text;
        // The number runs on through all headings and does not start again within a level: "Soil
        // and drainage" is "3. Soil and drainage" and "Summer pruning" is "9. Summer pruning".
        const std::string publicName = std::to_string(++number) + ". " + name;
        // Both number columns hold the level and both text columns the name, because with these
        // rules a node's id is its heading text. "Choosing a site" gives 1, 1 and its name twice,
        // with tabs between.
        exports.push_back(std::to_string(h.level) + "\t" + std::to_string(h.level) + "\t" + name +
                          "\t" + name);
        // The last column is yes for level 2 alone, so "Soil and drainage" and "Shelter from the
        // wind" have yes and the other eight headings no.
        nodes.push_back("\"" + name + "\",\"" + publicName + "\"," + (h.level == 2 ? "yes" : "no"));
        links.push_back(std::string("link ") + kinds[h.level] + " \"see " + name + "\" to \"" +
                        name + "\".");
        nodeCalls.push_back(name + "|" + publicName);
        linkCalls.push_back(std::to_string((h.level + 1) % 4) + "|see " + name + "|" + name);
    }
    EXPECT_EQ(CrLfLines(Get("C:\\OUT.QVI")), exports);
    EXPECT_EQ(CrLfLines(Get("C:\\NODES.LOG")), nodes);
    EXPECT_EQ(CrLfLines(Get("C:\\LINKS.LOG")), links);
    EXPECT_EQ(calls.nodes, nodeCalls);
    EXPECT_EQ(calls.links, linkCalls);
}

// A VIEW marker of the author's that stays ends every node open in front of it; one that the
// switches remove ends nothing, and the next heading of the outer level closes the nodes.
TEST_F(ExpertRunnerTest, StructurePass_AViewThatStaysClosesTheOpenNodesBeforeIt) {
    LoadRules("headings.qvd", nullptr);
    // The view marker is written in \cf4. The colour table begins with an empty entry 0, so 4 is
    // (0,0,255), the author's colour, and the reader reports the marker as "view" and not "VIEW".
    // Its paragraph also uses the marker style s3; the headings use s1 and s2, which the level
    // rules look for.
    Put("C:\\DOC.RTF",
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}\n"
        "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green0\\blue128;\\red128\\green128\\blue0;"
        "\\red0\\green0\\blue255;}\n"
        "{\\stylesheet{\\s0 Normal;}{\\s1 Heading 1;}{\\s2 Heading 2;}"
        "{\\s3\\f1\\fs16\\v\\cf2 zQVMarkerStyle;}}\n"
        "\\pard\\plain\\s1 One\\par\n\\pard\\plain\\s2 One A\\par\n\\pard\\plain Text\\par\n"
        "{\\pard\\plain\\s3\\f1\\fs16\\v\\cf4 <view \"Notes\">\\par}\n"
        "\\pard\\plain Notes text\\par\n\\pard\\plain\\s1 Two\\par\n\\pard\\plain More\\par\n}\n");
    struct Case {
        WORD removeAuthorMarkers;
        std::vector<std::string> markup;
    };
    const Case cases[] = {
        {0,
         {"START One", "|One", "START One A", "|One A", "|Text", "END One A", "END One",
          "view Notes", "|Notes text", "START Two", "|Two", "|More", "END Two"}},
        {1,
         {"START One", "|One", "START One A", "|One A", "|Text", "|Notes text", "END One A",
          "END One", "START Two", "|Two", "|More", "END Two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removeAuthorMarkers);
        ASSERT_TRUE(ApplyStructureRules(context_, "C:\\DOC.RTF", "C:\\OUT.RTF", nullptr, nullptr,
                                        nullptr, nullptr, levels_, 0, 0, 0, c.removeAuthorMarkers,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
            << Error();
        // The paragraph texts are included because the difference lies in where the ENDs fall
        // around them. With the view kept, both nodes end after "Text" and before the view; with
        // it cut, "Notes text" still belongs to "One A" and the ENDs come after it, in front of
        // "Two".
        EXPECT_EQ(Markup("C:\\OUT.RTF", true), c.markup);
    }
}

TEST_F(ExpertRunnerTest, StructurePass_StopsWhenTheNodeCallbackAnswersZero) {
    LoadRules("headings.qvd", nullptr);
    const std::string source = CorpusFile("lo-styles-headings.rtf");
    Put("C:\\DOC.RTF", source);
    Calls calls;
    // The second node is refused, so the pass has to fail with exactly two nodes recorded, the
    // refused one included.
    calls.stopAtNode = 2;
    EXPECT_FALSE(ApplyStructureRules(context_, "C:\\DOC.RTF", "C:\\OUT.RTF", nullptr, nullptr,
                                     nullptr, nullptr, levels_, 0, 0, 0, 0, OnNode, OnLink, nullptr,
                                     nullptr, nullptr, &calls));
    EXPECT_EQ(calls.nodes.size(), 2u);
    // One link at most: the first heading's call may have come before the stop, but the refused
    // node must not get one.
    EXPECT_TRUE(calls.links.size() <= 1u);
    // Compared inside EXPECT_TRUE, so a failure prints the condition and not two whole documents.
    EXPECT_TRUE(Get("C:\\DOC.RTF") == source);
    EXPECT_EQ(Get("C:\\OUT.RTF").find("End of the handbook"), std::string::npos);
}

TEST_F(ExpertRunnerTest, StructurePass_RefusesMoreThan32LevelsBeforeReading) {
    // n runs from 0 to 32 and makes 33 levels, one more than allowed. InsertLevel returns the head
    // of the list, which has to be stored back in levels_ for the next call and for TearDown to
    // free.
    for (int n = 0; n < 33; ++n) levels_ = InsertLevel(levels_, n, "Level", nullptr);
    Put("C:\\DOC.RTF", CorpusFile("lo-styles-headings.rtf"));
    EXPECT_FALSE(ApplyStructureRules(context_, "C:\\DOC.RTF", "C:\\OUT.RTF", "C:\\OUT.QVI", nullptr,
                                     nullptr, nullptr, levels_, 0, 0, 0, 0, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr));
    // A cancelled pass gives 128 as well, so the code alone does not tell the two apart; the text
    // has to be checked with it.
    EXPECT_EQ(GetRuleErrorCode(context_), 128);
    EXPECT_EQ(Error(), kErrorTooManyLevels);
    // The refusal must come before the output is opened, so the file must not exist at all. The
    // hyperlink pass below gets the same levels, with no definitions, and has to refuse them in
    // the same way.
    EXPECT_FALSE(std::ifstream(drives_.Host("C:\\OUT.RTF")).good());
    EXPECT_FALSE(ApplyHyperlinkRules(context_, "C:\\DOC.RTF", "C:\\OUT.RTF", nullptr, levels_, 0, 0,
                                     nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(std::ifstream(drives_.Host("C:\\OUT.RTF")).good());
}

// ---- The hyperlink pass ----

TEST_F(ExpertRunnerTest, HyperlinkPass_MarksGlossaryTermsWithTheNodesOfTheStructureRules) {
    // In the expected entries the part before "=" is the id from the rules and the part after it
    // is the text as the paragraph has it, so ORCHARD and orchard both carry the id Orchard. The
    // list holds no START or END, which is how the test shows that this pass writes no markers.
    LoadRules("headings.qvd", "glossary.qvh");
    Put("C:\\DOC.RTF", CorpusFile("lo-styles-headings.rtf"));
    Calls calls;
    ASSERT_TRUE(ApplyHyperlinkRules(context_, "C:\\DOC.RTF", "C:\\OUT.RTF", definitions_, levels_,
                                    0, 0, nullptr, nullptr, OnProgress, &calls))
        << Error();
    // No markers: the levels only tell the definitions which node a paragraph is in, so timber
    // is marked only under Pruning. Orchard is marked at most once in 600 characters, and
    // rootstock not in its own glossary entry.
    const std::vector<std::string> expected = {
        "HOTWORD Orchard=ORCHARD", "HOTWORD Orchard=orchard",     "HOTWORD Orchard=orchard",
        "HOTWORD Orchard=orchard", "HOTWORD Rootstock=rootstock", "HOTWORD Timber=timber",
        "HOTWORD Orchard=orchard", "HOTWORD Timber=timber"};
    EXPECT_EQ(Markup("C:\\OUT.RTF"), expected);
    EXPECT_EQ(Text("C:\\OUT.RTF"), Text("C:\\DOC.RTF"));
}

// A rule variable that refers to itself doubles at every hit; its value stops at the text
// limit, in a hyperlink rule file and in a structure rule file alike.
TEST_F(ExpertRunnerTest, BothPasses_ASelfReferringVariableStopsAtTheTextLimit) {
    // A hit turns a value of length n into 2n + 1: 1, 3, 7, 15 and so on up to 1,023 at the tenth.
    // The eleventh would need 2,047. With one hit in each of the 24 paragraphs, fourteen more come
    // after the value is full, enough to show that it neither grows nor is lost.
    std::string body;
    for (int i = 0; i < 24; ++i) body += "\\pard word p" + std::to_string(i) + "\\par\n";
    Put("C:\\DOC.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n" + body + "}");
    Put("C:\\RULES.QVH",
        "[Definition]\r\nword\r\nW{X}\r\n[Variable]\r\nX\r\na{X}{X}\r\n[EndVariable]\r\n"
        "[EndDefinition]\r\n");
    Put("C:\\RULES.QVD",
        "[Level]\r\nL\r\n[Rule]\r\n\\1\r\n\r\n\r\n\r\n[Pattern]\r\n\r\n(?@)\r\n"
        "[EndPattern]\r\n[Variable]\r\nX\r\na{X}{X}\r\n[EndVariable]\r\n[EndRule]\r\n"
        "[EndLevel]\r\n");
    ASSERT_TRUE(ReadHotwordRules(context_, "C:\\RULES.QVH", &definitions_)) << Error();
    ASSERT_TRUE(ReadStructureRules(context_, "C:\\RULES.QVD", &levels_)) << Error();
    // The value stops at 1,023 characters (2^10 - 1 after the tenth hit) and stays there.
    auto value = [&] { return std::string(FindContextVariable(context_, "X")); };

    ASSERT_TRUE(ApplyHyperlinkRules(context_, "C:\\DOC.RTF", "C:\\OUT.RTF", definitions_, nullptr,
                                    0, 0, nullptr, nullptr, nullptr, nullptr))
        << Error();
    // Must come before value() is called, because a std::string cannot be made from a null
    // pointer. The same check stands before the first use after the structure pass.
    ASSERT_NE(FindContextVariable(context_, "X"), nullptr);
    EXPECT_EQ(value().size(), 1023u) << "the hyperlink pass";
    EXPECT_EQ(value().find_first_not_of('a'), std::string::npos);
    std::vector<std::string> markup = Markup("C:\\OUT.RTF");
    ASSERT_EQ(markup.size(), 24u);
    // The id has a shorter limit than the variable: although X holds 1,023 characters by then, the
    // id stops at 255, the W and 254 times a.
    EXPECT_EQ(markup.back(), "HOTWORD W" + std::string(254, 'a') + "=word");

    ASSERT_TRUE(ApplyStructureRules(context_, "C:\\DOC.RTF", "C:\\OUT2.RTF", "C:\\OUT2.QVI",
                                    nullptr, nullptr, nullptr, levels_, 0, 0, 0, 0, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr))
        << Error();
    ASSERT_NE(FindContextVariable(context_, "X"), nullptr);
    EXPECT_EQ(value().size(), 1023u) << "the structure pass";
    EXPECT_EQ(value().find_first_not_of('a'), std::string::npos);
}

// ---- The build's passes ----

TEST_F(ExpertRunnerTest, BuildPasses_AppliedAgainToTheMarkedCopyGiveTheSameCopy) {
    LoadRules("headings.qvd", "glossary.qvh");
    Put("C:\\DOC.RTF", CorpusFile("lo-styles-headings.rtf"));
    Calls first, second;
    // removeGenerated is 1 in both runs. In the second it has the markup of the first cut while
    // the rules mark the text afresh; without it the marked copy would be read with its old
    // generated markup still in place.
    ASSERT_TRUE(Build("C:\\DOC.RTF", "C:\\ONCE.RTF", 1, &first)) << Error();
    // Read before the second build, which writes to the same list file.
    const std::string qvi = Get("C:\\OUT.QVI");
    ASSERT_TRUE(Build("C:\\ONCE.RTF", "C:\\TWICE.RTF", 1, &second)) << Error();
    EXPECT_TRUE(Get("C:\\TWICE.RTF") == Get("C:\\ONCE.RTF"));
    // The export list is appended to: the second run adds the same lines again.
    EXPECT_EQ(Get("C:\\OUT.QVI"), qvi + qvi);
    EXPECT_EQ(second.nodes, first.nodes);
    EXPECT_EQ(second.links, first.links);
}

// ---- Removing and adopting markup ----

struct RemoveCase {
    // The name becomes part of the test's name, so gtest accepts only letters, digits and
    // underscores in it.
    const char* name;
    // These follow the parameter order of RemoveMarkup, but the four results below are in another
    // order: author's hotwords, author's markers, generated hotwords, generated markers. The first
    // switch therefore goes with the third result, the second with the first, the third with the
    // fourth and the fourth with the second.
    WORD generatedHotwords, authorHotwords, generatedMarkers, authorMarkers;
    bool authorHotwordsStay, authorMarkersStay, generatedHotwordsStay, generatedMarkersStay;
};

class RemoveMarkupTest : public ExpertRunnerTest,
                         public ::testing::WithParamInterface<RemoveCase> {};

// The author's markup of lo-markers-author.rtf and the generated markup the build adds, each
// kept or cut by its own switch; the text never changes.
TEST_P(RemoveMarkupTest, CutsExactlyTheKindsWhoseSwitchIsOn) {
    const RemoveCase& c = GetParam();
    LoadRules("headings.qvd", "glossary.qvh");
    Put("C:\\DOC.RTF", CorpusFile("lo-markers-author.rtf"));
    Calls calls;
    // Built with removeGenerated 0, so the marked copy holds the author's markup and the generated
    // markup side by side, which is what the switches are to separate.
    ASSERT_TRUE(Build("C:\\DOC.RTF", "C:\\MARKED.RTF", 0, &calls)) << Error();
    const std::vector<std::string> before = Markup("C:\\MARKED.RTF");
    ASSERT_TRUE(RemoveMarkup(context_, "C:\\MARKED.RTF", "C:\\OUT.RTF", c.generatedHotwords,
                             c.authorHotwords, c.generatedMarkers, c.authorMarkers, nullptr,
                             nullptr))
        << Error();
    std::vector<std::string> expected;
    int kinds[4] = {};
    for (const std::string& item : before) {
        const bool hotword = item.rfind("HOTWORD", 0) == 0 || item.rfind("hotword", 0) == 0;
        const bool generated = item[0] >= 'A' && item[0] <= 'Z';
        // Slots 0 and 1 count generated and author's hotwords, 2 and 3 generated and author's
        // markers. "view Notes" is neither a hotword nor generated, so it goes to 2 + 1 = 3.
        ++kinds[(hotword ? 0 : 2) + (generated ? 0 : 1)];
        const bool stays = hotword ? (generated ? c.generatedHotwordsStay : c.authorHotwordsStay)
                                   : (generated ? c.generatedMarkersStay : c.authorMarkersStay);
        if (stays) expected.push_back(item);
    }
    // Guards the test against passing for nothing: if the document had no markup of some kind, the
    // switch for that kind would have nothing to cut and its case would prove nothing.
    for (int kind : kinds) ASSERT_GT(kind, 0) << "the document lacks a kind of markup";
    EXPECT_EQ(Markup("C:\\OUT.RTF"), expected);
    EXPECT_EQ(Text("C:\\OUT.RTF"), Text("C:\\DOC.RTF"));
}

// Four cases turn on one switch alone, so a switch that cut another kind as well would show up.
// "Everything" expects an empty list, and "Nothing" expects all the markup back, which checks that
// the copying itself loses none.
INSTANTIATE_TEST_SUITE_P(
    Switches, RemoveMarkupTest,
    ::testing::Values(RemoveCase{"Everything", 1, 1, 1, 1, false, false, false, false},
                      RemoveCase{"GeneratedHotwords", 1, 0, 0, 0, true, true, false, true},
                      RemoveCase{"AuthorHotwords", 0, 1, 0, 0, false, true, true, true},
                      RemoveCase{"GeneratedMarkers", 0, 0, 1, 0, true, true, true, false},
                      RemoveCase{"AuthorMarkers", 0, 0, 0, 1, true, false, true, true},
                      RemoveCase{"Nothing", 0, 0, 0, 0, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Generated markup becomes the author's, kind by kind; the author's own markup stays as it was.
TEST_F(ExpertRunnerTest, AdoptGeneratedMarkup_GivesTheSameMarkupInTheAuthorsForm) {
    LoadRules("headings.qvd", "glossary.qvh");
    for (const char* name : {"lo-styles-headings.rtf", "lo-markers-author.rtf"}) {
        SCOPED_TRACE(name);
        Put("C:\\DOC.RTF", CorpusFile(name));
        Calls calls;
        ASSERT_TRUE(Build("C:\\DOC.RTF", "C:\\MARKED.RTF", 0, &calls)) << Error();
        const std::vector<std::string> marked = Markup("C:\\MARKED.RTF");
        ASSERT_FALSE(marked.empty());

        struct Case {
            WORD hotwords, markers;
        };
        for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
            SCOPED_TRACE(testing::Message()
                         << "hotwords " << c.hotwords << " markers " << c.markers);
            ASSERT_TRUE(AdoptGeneratedMarkup(context_, "C:\\MARKED.RTF", "C:\\OUT.RTF", c.hotwords,
                                             c.markers, nullptr, nullptr))
                << Error();
            std::vector<std::string> expected;
            // Taken by value, since the entry is rewritten for this case while marked has to serve
            // the next one unchanged.
            for (std::string item : marked) {
                const bool generated = item[0] >= 'A' && item[0] <= 'Z';
                const bool hotword = item.rfind("HOTWORD", 0) == 0;
                // The author's entries fail the first condition and are expected exactly as they
                // were. Among the generated ones, hotwords and markers each follow their own
                // switch, so with Case{0, 1} a HOTWORD stays in capitals while START becomes
                // start.
                if (generated && (hotword ? c.hotwords : c.markers)) {
                    // Only the kind word is changed, up to the first space: "START Pruning"
                    // becomes "start Pruning" and the name keeps its capital. The word consists of
                    // capital letters alone, which the subtraction needs.
                    for (std::size_t i = 0; i < item.find(' '); ++i)
                        item[i] = static_cast<char>(item[i] - 'A' + 'a');
                }
                expected.push_back(item);
            }
            EXPECT_EQ(Markup("C:\\OUT.RTF"), expected);
            EXPECT_EQ(Text("C:\\OUT.RTF"), Text("C:\\DOC.RTF"));
        }
    }

    // The headings document had no markup of the author's: every author's START now in it was
    // adopted, and is written in the author's colour, (0,0,255).
    Put("C:\\DOC.RTF", CorpusFile("lo-styles-headings.rtf"));
    // The loop left the other document's results in these files, so the headings document is
    // marked again before its adopted copy is examined.
    Calls calls;
    ASSERT_TRUE(Build("C:\\DOC.RTF", "C:\\MARKED.RTF", 0, &calls)) << Error();
    ASSERT_TRUE(
        AdoptGeneratedMarkup(context_, "C:\\MARKED.RTF", "C:\\OUT.RTF", 1, 1, nullptr, nullptr));
    const std::string adoptedCopy = Get("C:\\OUT.RTF");
    // Opened just to learn which entry of the copy's colour table is the author's colour. The
    // number depends on the table, so the text to search for is made from it and not fixed.
    SourceDocument* d = OpenSourceDocument(context_, "C:\\OUT.RTF", nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    const std::string colour = "\\cf" + std::to_string(d->authorColour) + " <";
    CloseSourceDocument(d, FALSE);
    std::size_t adopted = 0;
    for (std::size_t at = adoptedCopy.find(" <start \""); at != std::string::npos;
         at = adoptedCopy.find(" <start \"", at + 1)) {
        ++adopted;
        // at is the space before "<", so at + 2 is just past it, and going back by the length of
        // colour reaches the backslash. With colour number 4 the text is "\cf4 <", six characters,
        // and the comparison starts at at - 4.
        EXPECT_EQ(adoptedCopy.compare(at + 2 - colour.size(), colour.size(), colour), 0)
            << adoptedCopy.substr(at - 40, 60);
    }
    EXPECT_EQ(adopted, std::size(kHeadings));
}

// ---- Cancelling, the empty body ----

enum class Pass { Structure, Hyperlink, Remove, Adopt };

// Gives the four passes one shape so the tests below can run on any of them. Removal of generated
// markup is on throughout, and in the Remove pass the author's is cut as well. Calls is reached
// through OnProgress alone; the node and link callbacks are null, so its lists of nodes and links
// stay empty.
BOOL RunPass(Pass pass, RuleContext* context, LPCSTR in, LPCSTR out, StructureLevel* levels,
             HotwordDefinition* definitions, Calls* calls) {
    switch (pass) {
        case Pass::Structure:
            return ApplyStructureRules(context, in, out, nullptr, nullptr, nullptr, definitions,
                                       levels, 1, 0, 1, 0, nullptr, nullptr, nullptr, nullptr,
                                       OnProgress, calls);
        case Pass::Hyperlink:
            return ApplyHyperlinkRules(context, in, out, definitions, levels, 1, 0, nullptr,
                                       nullptr, OnProgress, calls);
        case Pass::Remove:
            return RemoveMarkup(context, in, out, 1, 1, 1, 1, OnProgress, calls);
        case Pass::Adopt:
            return AdoptGeneratedMarkup(context, in, out, 1, 1, OnProgress, calls);
    }
    // Reached only by a value outside the enumeration, since every enumerator returns inside the
    // switch.
    return 0;
}

class EveryPassTest : public ExpertRunnerTest, public ::testing::WithParamInterface<Pass> {};

TEST_P(EveryPassTest, ProgressAnsweringZeroCancelsAndLeavesTheSourceAlone) {
    LoadRules("headings.qvd", "glossary.qvh");
    const std::string source = CorpusFile("lo-markers-author.rtf");
    Put("C:\\DOC.RTF", source);

    Calls whole;
    ASSERT_TRUE(RunPass(GetParam(), context_, "C:\\DOC.RTF", "C:\\WHOLE.RTF", levels_, definitions_,
                        &whole))
        << Error();
    // After every paragraph but the last, with the position after the next one read.
    ASSERT_GT(whole.positions.size(), 20u);
    const char* const kLastText = "A tide with a large range, soon after a new or full moon.";
    // Proves that the last text does reach a complete copy, so that its absence from a cancelled
    // copy means something.
    ASSERT_NE(Get("C:\\WHOLE.RTF").find(kLastText), std::string::npos);
    EXPECT_EQ(whole.size, source.size());
    for (std::size_t i = 1; i < whole.positions.size(); ++i)
        EXPECT_GT(whole.positions[i], whole.positions[i - 1]);
    EXPECT_LE(whole.positions.back(), whole.size);

    for (int cancelAt : {1, 20}) {
        SCOPED_TRACE(cancelAt);
        Calls cancelled;
        cancelled.cancelAt = cancelAt;
        EXPECT_FALSE(RunPass(GetParam(), context_, "C:\\DOC.RTF", "C:\\OUT.RTF", levels_,
                             definitions_, &cancelled));
        EXPECT_EQ(GetRuleErrorCode(context_), 128);
        EXPECT_EQ(Error(), kErrorExpertCancelled);
        // Exactly cancelAt calls: once the answer is 0 the pass must not ask again.
        EXPECT_EQ(cancelled.positions.size(), static_cast<std::size_t>(cancelAt));
        EXPECT_TRUE(Get("C:\\DOC.RTF") == source);
        // The copy stops short: the rest of the source is not copied.
        const std::string copy = Get("C:\\OUT.RTF");
        EXPECT_LT(copy.size(), Get("C:\\WHOLE.RTF").size());
        EXPECT_EQ(copy.find(kLastText), std::string::npos);
    }
}

TEST_P(EveryPassTest, EmptyBodyGivesACopyEqualToTheSource) {
    LoadRules("headings.qvd", "glossary.qvh");
    std::string empty = CorpusFile("lo-empty.rtf");
    // The search text is six characters and five are erased, the control word and the space after
    // it, so the closing brace of the document stays.
    const std::size_t lastPar = empty.rfind("\\par }");
    ASSERT_NE(lastPar, std::string::npos);
    empty.erase(lastPar, 5);  // its only paragraph, empty, is now no paragraph at all
    // Two ways to have no paragraph: a full document with its header and styles from the corpus,
    // and a minimal one whose body holds nothing but \pard\plain.
    for (const std::string& source :
         {empty,
          std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}\n\\pard\\plain}\n")}) {
        Put("C:\\DOC.RTF", source);
        Calls calls;
        ASSERT_TRUE(RunPass(GetParam(), context_, "C:\\DOC.RTF", "C:\\OUT.RTF", levels_,
                            definitions_, &calls))
            << Error();
        // Byte for byte, so a pass with nothing to mark must not add anything to the header
        // either, such as a style or a colour.
        EXPECT_TRUE(Get("C:\\OUT.RTF") == source) << Get("C:\\OUT.RTF").size() << " bytes";
        EXPECT_TRUE(calls.positions.empty());
    }
}

std::string PassName(const ::testing::TestParamInfo<Pass>& info) {
    // Indexed by the value of the enumerator, so the names must stay in the order in which Pass
    // declares them.
    static const char* const names[] = {"Structure", "Hyperlink", "Remove", "Adopt"};
    return names[static_cast<int>(info.param)];
}
INSTANTIATE_TEST_SUITE_P(Passes, EveryPassTest,
                         ::testing::Values(Pass::Structure, Pass::Hyperlink, Pass::Remove,
                                           Pass::Adopt),
                         PassName);

// ---- The flat entry points of the structure expert ----

TEST_F(ExpertRunnerTest, FlatWriteEntriesDoNothingWithoutADocument) {
    // Without a document the write entries answer 0, and the arguments are otherwise ordinary, so
    // the null document is the one reason to refuse.
    EXPECT_FALSE(ApiWriteExportEntry(nullptr, 0, 0, "Name", "Id"));
    EXPECT_FALSE(ApiWriteNodeEntry(nullptr, "Id", "Name", 0, 0));
    EXPECT_FALSE(ApiWriteLinkEntry(nullptr, 1, "Hot", "Id"));

    Put("C:\\DOC.RTF", CorpusFile("lo-markers-author.rtf"));
    Calls calls;
    // OnNode and OnLink have different parameter lists but are handed over as one callback type.
    // Calling a function through the wrong type is undefined, so each has to be converted back to
    // its own type before the call, and swapping the two here would not be caught by the compiler.
    SourceDocument* d =
        ApiOpenSourceDocument(context_, "C:\\DOC.RTF", nullptr, "C:\\OUT.QVI", "C:\\NODES.LOG",
                              "C:\\LINKS.LOG", reinterpret_cast<SourceDocumentCallback>(OnNode),
                              reinterpret_cast<SourceDocumentCallback>(OnLink), &calls);
    ASSERT_NE(d, nullptr) << Error();
    Paragraph* first = nullptr;
    ASSERT_TRUE(ApiReadParagraph(d, &first));
    ASSERT_NE(first, nullptr);
    // The first paragraph is the marker paragraph "Intro"; two paragraphs without markers on is
    // the first paragraph of body text.
    Paragraph* following = ApiGetFollowingParagraph(first, 2);
    ASSERT_NE(following, nullptr);
    EXPECT_EQ(following->text.rfind("Welcome to Harbour Town", 0), 0u) << following->text;
    EXPECT_TRUE(ApiWriteExportEntry(d, 1, 2, "Export", "Id"));
    // The final 1 is what gives yes in the log; the 0 before it does not appear in the line. The
    // entry also reaches OnNode, so one call produces both a log line and a callback.
    EXPECT_TRUE(ApiWriteNodeEntry(d, "Id", "Name", 0, 1));
    // Kind 2 is written as the word popup in the log, while the callback gets the number itself.
    EXPECT_TRUE(ApiWriteLinkEntry(d, 2, "Hot", "Id"));
    // Closed before the three files are read, so the comparison does not depend on when the engine
    // flushes what it has written.
    EXPECT_TRUE(ApiCloseSourceDocument(d));
    EXPECT_EQ(Get("C:\\OUT.QVI"), "1\t2\tExport\tId\r\n");
    EXPECT_EQ(Get("C:\\NODES.LOG"), "\"Id\",\"Name\",yes\r\n");
    EXPECT_EQ(Get("C:\\LINKS.LOG"), "link popup \"Hot\" to \"Id\".\r\n");
    EXPECT_EQ(calls.nodes, std::vector<std::string>{"Id|Name"});
    EXPECT_EQ(calls.links, std::vector<std::string>{"2|Hot|Id"});
}

}  // namespace
