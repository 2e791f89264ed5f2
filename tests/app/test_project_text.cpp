// Project text: the tokenizer as a table of inputs and their tokens with line numbers, the
// quoting read back on seeded random values, the writer against golden files written by hand
// from PROJECT_TEXT.md, the fixed point of export and import (and the table of what a cycle
// normalises), the import's recovery from bad sections, link statements in replace and add
// mode, and Export through its work file on a full disk.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/import_tokenizer.h"
#include "app/project_text_export.h"
#include "app/project_text_import.h"
#include "app/qv_doc.h"
#include "platform/testing/sandbox_drives.h"
#include "publish/entries/viewer_entries.h"

namespace {

// The section name under which the project's entries are kept; Add and List below both pass it
// with the entry's key.
constexpr char kProject[] = "__PROJECT__";

// --- The tokenizer -------------------------------------------------------------------------------

// Every token of text as "code:text@line", the truncated ones marked with a '!'.
std::string Tokens(const std::string& text, int size = 256) {
    ImportTokenizer t;
    t.ImportTokenizerOpen(std::make_unique<MemoryByteSource>(text), IsProjectTextPunctuation);
    std::string out;
    std::vector<char> buffer(size);
    for (int i = 0; i < 40; ++i) {
        BOOL truncated = FALSE;
        const int r = t.ImportTokenizerNext(buffer.data(), size, &truncated);
        if (!out.empty()) out += " ";
        out += std::to_string(r) + ":" + buffer.data() + (truncated ? "!" : "") + "@" +
               std::to_string(t.ImportTokenizerLine());
        // A negative code ends the list, be it the end of the input (-3) or an error. The
        // exception is a line end inside a string (-6), after which reading goes on with the next
        // line.
        if (r < 0 && r != kTokenLineInString) break;
        if (r == kTokenLineInString) {
            // The next round adds its own separator, so two spaces follow a -6 token, as in
            // "-6:open@1  0:x@2". The expected texts in the table count on both.
            out += " ";  // the line end is read next
        }
    }
    return out;
}

// A single hyphen belongs to a word while two start a note running to the end of the line. CR, LF
// and CR LF each count as one line. In a string \n reads as CR LF but \x0a as a bare LF, and an \x
// without hex digits loses only its backslash, so \xZ1 gives xZ1. An overlong token is cut and its
// rest skipped, so the x after 300 w's is the next token.
TEST(ImportTokenizerTest, TokensAndLinesOfATableOfInputs) {
    const std::string longWord(300, 'w');
    struct Case {
        std::string input, tokens;
    } cases[] = {
        {"word--note\r\nnext", "0:word@1 0:next@2 -3:@2"},
        {"-x a-b -", "0:-x@1 0:a-b@1 0:-@1 -3:@1"},
        {"\"a\"\"b\\\\c\\nd\"", "1:a\"b\\c\r\nd@1 -3:@1"},
        {"a\"q\"", "0:a@1 1:q@1 -3:@1"},
        {"a,b.", "0:a@1 0:,@1 0:b@1 0:.@1 -3:@1"},
        {"\"open\r\nx", "-6:open@1  0:x@2 -3:@2"},
        {"\"open\nx", "-6:open@1  0:x@2 -3:@2"},
        {"-- one\r\n\r\nthree", "0:three@3 -3:@3"},
        {"a\nb\nc", "0:a@1 0:b@2 0:c@3 -3:@3"},
        {"a\rb\rc", "0:a@1 0:b@2 0:c@3 -3:@3"},
        {"a\r\nb\r\nc", "0:a@1 0:b@2 0:c@3 -3:@3"},
        {"a -- the end", "0:a@1 -3:@1"},
        {"-- note\nb", "0:b@2 -3:@2"},
        {"\"x\\x41\\x0a\\xZ1\\x\"", "1:xA\nxZ1x@1 -3:@1"},
        {"\"\\x00\"", "-7:@1"},
        {"\"a\tb\"", "-1:a@1"},
        {"\"a\x01\"", "-7:a@1"},
        {"ab\x01", "-5:ab@1"},
        {"\"abc", "-4:abc@1"},
        {"\"end\"", "1:end@1 -3:@1"},
        {"\"ends\\", "1:ends@1 -3:@1"},
        {longWord + " x", "0:" + longWord.substr(0, 255) + "!@1 0:x@1 -3:@1"},
        {"\"" + longWord + "\" x", "1:" + longWord.substr(0, 255) + "!@1 0:x@1 -3:@1"},
    };
    // The comparison takes codes, texts, cut marks and lines in one string, so a token too many or
    // too few shows up as well as a wrong one.
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.input), c.tokens) << c.input;
}

TEST(ImportTokenizerTest, PushBackReadsTheSameTokenAgainWithItsLine) {
    ImportTokenizer t;
    t.ImportTokenizerOpen(std::make_unique<MemoryByteSource>("a\r\n-- c\r\n\"b\" c"), nullptr);
    char buffer[16];
    BOOL truncated;
    ASSERT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenWord);
    ASSERT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenString);
    EXPECT_EQ(t.ImportTokenizerLine(), 3u);
    t.ImportTokenizerPushBack();
    // Only one token can be put back: the second call changes nothing, and the next read gives "b"
    // again, not "a". Meanwhile the line is that of the token before, 1.
    t.ImportTokenizerPushBack();
    EXPECT_EQ(t.ImportTokenizerLine(), 1u);
    ASSERT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenString);
    EXPECT_STREQ(buffer, "b");
    ASSERT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenWord);
    EXPECT_STREQ(buffer, "c");
}

// The kind of token, not its text, tells a keyword from a name. A quoted "LINK_END" arrives as a
// string, so a node or hotword may bear that name without ending the section.
TEST(ImportTokenizerTest, KeywordsInQuotesStayNames) {
    ImportTokenizer t;
    t.ImportTokenizerOpen(std::make_unique<MemoryByteSource>("node \"node\" \"LINK_END\""),
                          nullptr);
    char buffer[16];
    BOOL truncated;
    EXPECT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenWord);
    EXPECT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenString);
    EXPECT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenString);
    // The lookup takes either case and whole words only: NODE and web have codes, while nodes,
    // which merely begins with a keyword, gives -1.
    EXPECT_EQ(LinkKeywordCode("NODE"), 3);
    EXPECT_EQ(LinkKeywordCode("web"), 15);
    EXPECT_EQ(LinkKeywordCode("nodes"), -1);
}

TEST(ImportTokenizerTest, EveryQuotedValueReadsBackExactly) {
    // The fixed seed makes each run draw the same 500 values, so a failure can be repeated. Values
    // have 0 to 39 bytes, well within the buffer of 256, so none is cut.
    std::mt19937 random(21);
    for (int round = 0; round < 500; ++round) {
        std::string value(random() % 40, ' ');
        for (char& c : value) {
            // Bytes 1 to 255, with the special ones often.
            const char special[] = {'"', '\\', '\r', '\n', '\t', 'x', 'n', '-', ','};
            // Two draws in three take a special character, which makes neighbours such as a
            // backslash before a quote or a lone CR or LF frequent. Byte 0 is left out because the
            // value is read back as a C string, which would end there.
            c = random() % 3 ? special[random() % sizeof special]
                             : static_cast<char>(1 + random() % 255);
        }
        // The word follows the closing quote with no space between. Were a quote inside the value
        // taken for the end, or the closing one for part of the value, the next token would not be
        // "next".
        const std::string text = QuoteProjectText(value) + "next";
        ImportTokenizer t;
        t.ImportTokenizerOpen(std::make_unique<MemoryByteSource>(text), nullptr);
        char buffer[256];
        BOOL truncated;
        ASSERT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenString) << text;
        ASSERT_EQ(std::string(buffer), value) << text;
        ASSERT_EQ(t.ImportTokenizerNext(buffer, sizeof buffer, &truncated), kTokenWord);
        ASSERT_STREQ(buffer, "next") << text;
    }
}

// --- A project without the program --------------------------------------------------------------

class TextDoc : public CQvDoc {
public:
    // The project counts as open without a file having been loaded. The destructor clears the flag
    // before the base class destructor runs, so that one finds no open project.
    TextDoc() { m_bProjectOpen = TRUE; }
    ~TextDoc() override { m_bProjectOpen = FALSE; }
    QVLNKHANDLE H() { return GetLinkHandle(); }
    // ASSERT_TRUE returns only from Add itself; a failed entry marks the test as failed, but the
    // caller goes on with the next one.
    void Add(LPCSTR key, LPCSTR value) { ASSERT_TRUE(QVLNKADDENTRY(H(), kProject, key, value)); }
    // The entries come in the order in which they are stored, and the tests compare whole lists,
    // so they check order and duplicates too.
    std::vector<std::string> List(LPCSTR key) {
        std::vector<std::string> values;
        m_link.GetEntries(kProject, key, values);
        return values;
    }
};

std::string Frame(const char* name, short target, short position, short sizing, short size) {
    CViewerFrame f;
    f.m_name = name;
    f.m_target = target;
    f.m_position = position;
    f.m_sizing = sizing;
    f.m_size = size;
    std::string entry;
    return CViewerFrame::Format(entry, f);
}

// One record of each kind, with values holding '"', '\', CR LF, TAB and bytes 0x80 to 0xFF.
void FillFixture(TextDoc& d) {
    d.Add("__LIBRARY_TITLE__", "The \"Q\" Guide");
    d.Add("__LIBRARY_ABOUTTEXT__", "a\"b\\c\r\nd\te");
    d.Add("__LIBRARY_HEADERNODE__", "n1");
    // A hex escape in C++ takes every hex digit that follows it. The space after \xe9 ends that
    // one; likewise a field after \x01 in the entries below must not begin with a digit or a
    // letter from a to f.
    d.Add("__LIBRARY_VERSION__", "Caf\xe9 \xa9\x80\xff");
    d.Add("WindowsOutput", "2");
    d.Add("MacOutput", "0");
    d.Add("WebOutput", "1");
    for (const char* f : {"C:\\PROJ\\guide.doc", "C:\\PROJ\\intro.rtf"}) d.Add("__TEXTFILES__", f);
    d.Add("__STRUCTFILES__", "C:\\PROJ\\guide.qvd");
    d.Add("__HYPERLINKFILES__", "C:\\PROJ\\a.qvh");
    d.Add("__HYPERLINKFILES__", "C:\\PROJ\\b.qvh");
    // The fields of an access button are parted by byte 1: caption, message, kind letter and then
    // what the kind needs. An empty field keeps its separator, as in the Run button, which has no
    // message.
    d.Add("__ACCESSNODES__", "Contents\x01Show contents\x01T\x01toc");
    d.Add("__ACCESSNODES__", "Run\x01\x01M\x01Go()");
    d.Add("__ACCESSNODES__", "Find\x01Search the \"index\"\x01I\x01\x01Main");
    d.Add("DefaultViewFrames", Frame("main", 1, 0, 1, 200).c_str());
    d.Add("DefaultViewFrames", Frame("ban\"ner", 3, 2, 0, 80).c_str());
    d.Add("ViewerFrames", Frame("side", 1, 1, 2, 150).c_str());
    // The empty entry is a separator in the browse path, the one that the text writes as
    // "<SEPARATOR>".
    for (const char* b : {"n1", "", "n2"}) d.Add("BrowsePath", b);
    d.SetStructureRuleFile("C:\\PROJ\\guide.doc", "C:\\PROJ\\guide.qvd");
    d.AddHyperlinkRuleFile("C:\\PROJ\\guide.doc", "C:\\PROJ\\a.qvh");
    d.AddHyperlinkRuleFile("C:\\PROJ\\guide.doc", "C:\\PROJ\\b.qvh");
    const QVLNKHANDLE h = d.H();
    // The flags 1, 3 and 0 differ just in the two lowest bits, the part of a node's flags that its
    // line in the text carries.
    ASSERT_TRUE(QVLNKADDNODE(h, "n1", "Intro", 1));
    ASSERT_TRUE(QVLNKADDNODE(h, "n2", "Tab\there", 3));
    ASSERT_TRUE(QVLNKADDNODE(h, "n3", "x\\y", 0));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_JUMP, "Hot", "n1", 1));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_FLIP, "Flip", "n1", 0));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_POPUP, "Pop", "n2", 1));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_MACRO, "Mac", "Go()", 0));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_FLOATING, "Float", "n3", 0));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(h, QVLNK_LINK_WEB, "Web", "http://x/", 0));
    // Two nodes share the category C1 and a second category follows, so the writer has to build
    // both a list of nodes and a list of categories in one statement. H becomes the seventh
    // hotword, after the six above; the link from node n1 adds none.
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, QVLNK_KIND_HOTWORD, "H", "C1", "n2"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, QVLNK_KIND_HOTWORD, "H", "C1", "n3"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, QVLNK_KIND_HOTWORD, "H", "C2", "n1"));
    ASSERT_TRUE(QVLNKADDREFERENCELINK(h, QVLNK_KIND_NODE, "n1", "Fwd", "n2"));
}

// The third argument of WriteProjectText chooses the settings alone. The result starts as FALSE,
// so a kind without a case here would fail the check instead of passing with an empty text.
std::string Export(TextDoc& d, ProjectTextKind kind) {
    ProjectTextFile out;
    BOOL ok = FALSE;
    switch (kind) {
        case ProjectTextKind::Full:
            ok = WriteProjectText(out, &d, FALSE);
            break;
        case ProjectTextKind::Settings:
            ok = WriteProjectText(out, &d, TRUE);
            break;
        case ProjectTextKind::LinkRules:
            ok = WriteLinkStatements(out, d.H());
            break;
        case ProjectTextKind::NodeList:
            ok = WriteNodeLines(out, d.H());
            break;
    }
    EXPECT_TRUE(ok);
    return out.Text();
}

std::string ReadData(const std::string& name) {
    // Binary mode keeps CR LF as it is on each platform. A file that can't be opened gives an
    // empty string and no error, which is why the golden test first asserts that the text is not
    // empty.
    std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/project_text/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads text as a project file (replace answered by `replace`) into d; the log.
std::string Import(TextDoc& d, const std::string& text, BOOL replace = TRUE,
                   BOOL* result = nullptr) {
    // The session works on the link handle of d, while ReadProjectFile also gets the document
    // itself. The log is returned as a copy, so it outlives the session.
    ImportSession s(d.H());
    s.OpenText(text, "t.pjt");
    const BOOL ok = s.ReadProjectFile(&d, replace);
    if (result) *result = ok;
    return s.ImportLog();
}

// The same document is written in all four forms. Comparing bytes with files kept apart from the
// code catches a change that writer and reader make together, which a cycle of export and import
// would let pass.
TEST(ProjectTextTest, TheFixtureIsWrittenAsTheGoldenFiles) {
    TextDoc d;
    FillFixture(d);
    struct Case {
        ProjectTextKind kind;
        const char* golden;
    } cases[] = {
        {ProjectTextKind::Full, "fixture.pjt"},
        {ProjectTextKind::Settings, "fixture.pjs"},
        {ProjectTextKind::LinkRules, "fixture.lr"},
        {ProjectTextKind::NodeList, "fixture.nde"},
    };
    for (const Case& c : cases) {
        const std::string golden = ReadData(c.golden);
        ASSERT_FALSE(golden.empty()) << c.golden;
        EXPECT_EQ(Export(d, c.kind), golden) << c.golden;
    }
    EXPECT_EQ(ProjectTextKindOf("C:\\A.B\\x.PJS"), ProjectTextKind::Settings);
    // Only a dot in the file name starts an extension. Here the .LR belongs to the directory, so
    // the name has none and gets the full form; the case of the letters does not matter.
    EXPECT_EQ(ProjectTextKindOf("C:\\A.LR\\x"), ProjectTextKind::Full);
    EXPECT_EQ(ProjectTextKindOf("x.Nde"), ProjectTextKind::NodeList);
}

TEST(ProjectTextTest, AnEmptyProjectWritesEverySectionAndSetting) {
    TextDoc d;
    const std::string text = Export(d, ProjectTextKind::Full);
    // Position 0 means that nothing comes before the settings. The next check pins their end:
    // WebOutput is the last one, and a blank line parts the section from FILES.
    EXPECT_EQ(text.find("SETTINGS_START\r\nAuthorVersion \"\"\r\n"), 0u);
    EXPECT_NE(text.find("\r\nWebOutput \"\"\r\nSETTINGS_END\r\n\r\nFILES_START"),
              std::string::npos);
    for (const char* s : {"FILES", "ACCESS", "DEFAULTFRAMES", "VIEWERFRAMES", "BROWSEPATH",
                          "STRUCTUREMAPPINGS", "HYPERLINKMAPPINGS", "NODE", "LINK"})
        EXPECT_NE(text.find(std::string("\r\n") + s + "_START\r\n" + s + "_END\r\n\r\n"),
                  std::string::npos)
            << s;
    EXPECT_NE(text.find("\r\nAboutText \"\"\r\n"), std::string::npos);
}

TEST(ProjectTextTest, ExportImportExportGivesTheSameBytes) {
    TextDoc a;
    FillFixture(a);
    const std::string t1 = Export(a, ProjectTextKind::Full);
    TextDoc b;
    BOOL ok = FALSE;
    // An empty log matters as much as the equal bytes: a line the reader objected to could
    // otherwise go unnoticed if the writer happened to fill the gap.
    EXPECT_EQ(Import(b, t1, TRUE, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Export(b, ProjectTextKind::Full), t1);
}

// What one cycle normalises; a second cycle then changes nothing.
TEST(ProjectTextTest, TheLossyCasesAndTheirNormalForms) {
    const std::string longName(300, 'L');
    struct Case {
        const char* what;
        std::function<void(TextDoc&)> fill;
        std::function<void(TextDoc&)> check;
    } cases[] = {
        {"AuthorVersion is not read back", [](TextDoc& d) { d.Add("AuthorVersion", "4.00.01"); },
         [](TextDoc& d) { EXPECT_TRUE(d.List("AuthorVersion").empty()); }},
        {"only a setting's first entry",
         [](TextDoc& d) {
             d.Add("__LIBRARY_TITLE__", "one");
             d.Add("__LIBRARY_TITLE__", "two");
         },
         [](TextDoc& d) {
             // A setting has one line in the text, so of the entries "one" and "two" the first is
             // kept.
             EXPECT_EQ(d.List("__LIBRARY_TITLE__"), std::vector<std::string>{"one"});
         }},
        {"a setting cut at 4095 bytes",
         [](TextDoc& d) { d.Add("__LIBRARY_ABOUTTEXT__", std::string(5000, 'a').c_str()); },
         [](TextDoc& d) { EXPECT_EQ(d.List("__LIBRARY_ABOUTTEXT__")[0].size(), 4095u); }},
        {"node flags but bits 1 and 2 of a new node",
         [](TextDoc& d) { QVLNKADDNODE(d.H(), "n", "N", 0x0212); },
         [](TextDoc& d) {
             WORD flags = 0;
             QVLNKGETNODEINFO(d.H(), "n", nullptr, 0, &flags);
             // 0x0212 is 0x0200, 0x10 and 2 without 1. All of it is gone: the high bits have no
             // word in a node line, and 2 alone, without 1, comes back as 0.
             EXPECT_EQ(flags, 0);
         }},
        {"popup and link flags become isolated",
         [](TextDoc& d) {
             QVLNKADDHOTWORDLINK(d.H(), QVLNK_LINK_POPUP, "p", "t", 2);
             QVLNKADDHOTWORDLINK(d.H(), QVLNK_LINK_JUMP, "j", "t", 4);
         },
         [](TextDoc& d) {
             std::string target;
             WORD flags = 0;
             QVLNKGETHOTWORDLINKINFO(d.H(), "p", target, &flags);
             // The flags 2 and 4 both come back as 1, because the statement can say only whether a
             // target is isolated.
             EXPECT_EQ(flags, 1);
             QVLNKGETHOTWORDLINKINFO(d.H(), "j", target, &flags);
             EXPECT_EQ(flags, 1);
         }},
        {"library frames get target 1, unknown values the reader's words",
         [](TextDoc& d) {
             d.Add("ViewerFrames", Frame("v", 3, 2, 1, 10).c_str());
             d.Add("DefaultViewFrames", Frame("d", 7, 9, 5, 10).c_str());
         },
         [](TextDoc& d) {
             EXPECT_EQ(d.List("ViewerFrames")[0], Frame("v", 1, 2, 1, 10));
             // 7, 9 and 5 are outside the known values and come back as 3, 2 and 1. These are the
             // same numbers that the reader gives for words it does not know, as the test of the
             // frame words shows.
             EXPECT_EQ(d.List("DefaultViewFrames")[0], Frame("d", 3, 2, 1, 10));
         }},
        {"type-0 hotwords are not written",
         [](TextDoc& d) { QVLNKADDHOTWORDLINK(d.H(), 0, "bare", nullptr, 0); },
         [](TextDoc& d) { EXPECT_EQ(QVLNKNUMHOTWORDS(d.H()), 0); }},
        {"files of hidden and user categories are not written",
         [](TextDoc& d) {
             d.Add("__BAGGAGEFILES__", "C:\\PROJ\\x.bin");
             d.AddUserCategory("Scripts", 0);
             // The new category is the last one, so its index is the count less 1. That holds only
             // while no other category is added in between.
             d.AddCategoryExtension(d.GetCategoryCount() - 1, ".js");
             d.Add(d.GetCategoryKey(d.GetCategoryCount() - 1), "C:\\PROJ\\a.js");
         },
         [](TextDoc& d) {
             EXPECT_TRUE(d.List("__BAGGAGEFILES__").empty());
             // The category belongs to project a alone. Its file is missing from the text, so b
             // must not gain an entry under that key either.
             EXPECT_TRUE(d.List("__USER16__").empty()) << "the empty project has no such category";
         }},
        {"an access button of no kind becomes an empty line",
         [](TextDoc& d) { d.Add("__ACCESSNODES__", "c\x01m\x01Q\x01x"); },
         [](TextDoc& d) { EXPECT_TRUE(d.List("__ACCESSNODES__").empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextDoc a;
        c.fill(a);
        const std::string t1 = Export(a, ProjectTextKind::Full);
        TextDoc b;
        Import(b, t1);
        c.check(b);
        const std::string t2 = Export(b, ProjectTextKind::Full);
        TextDoc e;
        Import(e, t2);
        EXPECT_EQ(Export(e, ProjectTextKind::Full), t2);
    }
}

TEST(ProjectTextTest, ANameOver255CharactersIsCutWithTheWarning) {
    TextDoc d;
    const std::string text =
        "BROWSEPATH_START\r\n\"" + std::string(300, 'b') + "\"\r\nBROWSEPATH_END\r\n";
    // The name is cut but still used: the warning goes to the log with the 255 characters that
    // were kept, and the same 255 become the browse entry.
    EXPECT_EQ(Import(d, text),
              "Warning: string too long on line 2: " + std::string(255, 'b') + "\r\n");
    EXPECT_EQ(d.List("BrowsePath"), std::vector<std::string>{std::string(255, 'b')});
}

// The words are taken in either case. Unknown ones fall back to target 3, position 2 and sizing 1.
// A size is read from its leading digits, so 250px gives 250; x has none and gives -1, as does
// 99999999999.
TEST(ProjectTextTest, FrameWordsAndSizesAsTheReaderTakesThem) {
    TextDoc d;
    EXPECT_EQ(Import(d,
                     "DEFAULTFRAMES_START\r\n"
                     "\"a\",web,BOTTOM,fixed,250px\r\n"
                     "\"b\",Other,Middle,Odd,x\r\n"
                     "\"c\",Quorvel,Left,Auto,99999999999\r\n"
                     "DEFAULTFRAMES_END\r\n"),
              "");
    EXPECT_EQ(d.List("DefaultViewFrames"),
              (std::vector<std::string>{Frame("a", 2, 3, 2, 250), Frame("b", 3, 2, 1, -1),
                                        Frame("c", 1, 0, 0, -1)}));
    EXPECT_EQ(Import(d, "VIEWERFRAMES_START\r\n\"v\",Web,Left,Fixed\r\nVIEWERFRAMES_END\r\n"),
              "Expecting , on line 3\r\n");
    EXPECT_EQ(Import(d, "VIEWERFRAMES_START\r\n\"v\",Web,Left,Fixed,\"9\"\r\n"),
              "Expecting number at end of line 2\r\n");
    EXPECT_EQ(Import(d, "VIEWERFRAMES_START\r\n\"v\",Web,Left,Fixed,32767000\r\nVIEWERFRAMES_END"),
              "");
    // The two failed imports above stored nothing, so the list holds just the frame of the last
    // one. Its size of 32767000 ends up as 32767, the largest value of a short.
    EXPECT_EQ(d.List("ViewerFrames"), std::vector<std::string>{Frame("v", 1, 0, 2, 32767)});
}

// --- Recovery ------------------------------------------------------------------------------------

TEST(ProjectTextTest, BadSectionsAreLoggedAndLeftAsTheyWereTheGoodOnesApplied) {
    TextDoc d;
    d.Add("BrowsePath", "old");
    d.Add("__ACCESSNODES__", "Old\x01\x01M\x01Go");
    d.Add("__LIBRARY_TITLE__", "Old title");
    QVLNKADDNODE(d.H(), "keep", "Kept", 0x0204);
    const std::string text =
        "SETTINGS_START\r\n"
        "Title \"New title\"\r\n"
        "Titel \"x\"\r\n"
        "SETTINGS_END\r\n"
        "\r\n"
        "ACCESS_START\r\n"
        "Text,\"A\",\"B\"\r\n"
        "ACCESS_END\r\n"
        "BROWSEPATH_START\r\n"
        "\"n1\"\r\n"
        "\"<SEPARATOR>\"\r\n"
        "BROWSEPATH_END\r\n"
        "NODE_START\r\n"
        "\"keep\",\"Kept too\",yes\r\n"
        "\"n9\",\"Nine\",Yes\r\n"
        "NODE_END\r\n"
        "LINK_START\r\n"
        "link jump \"h\" to \"keep\".\r\n"
        "LINK_END\r\n";
    BOOL ok = TRUE;
    EXPECT_EQ(Import(d, text, TRUE, &ok),
              "Unexpected token Titel on line 3. Expecting SETTINGS_END.\r\n"
              "Recovering from line 6\r\n"
              "Expecting , on line 8\r\n"
              "Recovering from line 9\r\n"
              "Expecting yes, no or view at end of line 15\r\n"
              "Recovering from line 17\r\n");
    // One bad section is enough for the result FALSE, even though the browse path and the links
    // were applied.
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.List("__LIBRARY_TITLE__"), std::vector<std::string>{"Old title"});
    EXPECT_EQ(d.List("__ACCESSNODES__").size(), 1u);
    EXPECT_EQ(d.List("BrowsePath"), (std::vector<std::string>{"n1", ""}));
    std::string name;
    WORD flags = 0;
    ASSERT_TRUE(QVLNKGETNODEINFO(d.H(), "keep", name, &flags));
    EXPECT_EQ(name, "Kept too");
    EXPECT_EQ(flags, 0x0205) << "the word sets bits 1 and 2, the others stay";
    // The words of a node line must be in lower case: "Yes" is refused and n9 is not added. A
    // negative position means that there is no such node.
    EXPECT_LT(QVLNKNODEPOS(d.H(), "n9"), 0);
    EXPECT_EQ(QVLNKGETHOTWORDLINKTYPE(d.H(), "h"), QVLNK_LINK_JUMP);
}

// With the answer No, the sections that replace target settings are read past without being
// applied, and without a message. The browse path keeps "mine", and the mappings leave no rule.
TEST(ProjectTextTest, AnswerNoReadsOnlyFilesNodesAndLinks) {
    TextDoc a;
    FillFixture(a);
    const std::string text = Export(a, ProjectTextKind::Full);
    TextDoc b;
    b.Add("BrowsePath", "mine");
    EXPECT_EQ(Import(b, text, FALSE), "");
    EXPECT_EQ(b.List("BrowsePath"), std::vector<std::string>{"mine"});
    EXPECT_TRUE(b.List("__LIBRARY_TITLE__").empty());
    EXPECT_TRUE(b.List("__ACCESSNODES__").empty());
    EXPECT_EQ(b.List("__TEXTFILES__").size(), 2u);
    EXPECT_EQ(QVLNKNUMNODES(b.H()), 3);
    // The six single hotword links and H, which has reference links, make seven.
    EXPECT_EQ(QVLNKNUMHOTWORDS(b.H()), 7);
    EXPECT_EQ(b.GetHyperlinkRuleCount("guide.doc"), 0);
}

TEST(ProjectTextTest, ASectionCutOffByTheEndOfTheFileSaysWhatItExpected) {
    TextDoc d;
    d.Add("BrowsePath", "old");
    EXPECT_EQ(Import(d, "BROWSEPATH_START\r\n\"a\"\r\n"), "Expecting BROWSEPATH_END on line 3\r\n");
    EXPECT_EQ(d.List("BrowsePath"), std::vector<std::string>{"old"});
    EXPECT_EQ(Import(d, "Nonsense\r\nBROWSEPATH_START\r\nBROWSEPATH_END\r\n"),
              "Unknown token on line 1\r\nRecovering from line 2\r\n");
    // An empty section is a valid one: it replaces the list by nothing, so "old" is gone now.
    EXPECT_TRUE(d.List("BrowsePath").empty());
}

// guide.doc and guide.rtf share the title guide and so one set of rules. "A.qvh" is the same file
// as "a.qvh" in another case. The second import finds both files already there, so the count stays
// at 2.
TEST(ProjectTextTest, HyperlinkMappingsAddEachTitleOnceAcrossDocumentsOfOneTitle) {
    const std::string text =
        "FILES_START\r\n\"C:\\\\P\\\\a.qvh\"\r\n\"C:\\\\P\\\\b.qvh\"\r\nFILES_END\r\n"
        "HYPERLINKMAPPINGS_START\r\n\"guide.doc\"=\"a.qvh\",\"b.qvh\"\r\n"
        "\"guide.rtf\"=\"A.qvh\"\r\nHYPERLINKMAPPINGS_END\r\n";
    TextDoc b;
    EXPECT_EQ(Import(b, text), "");
    EXPECT_EQ(Import(b, text), "");
    EXPECT_EQ(b.GetHyperlinkRuleCount("C:\\PROJ\\guide.doc"), 2);
}

TEST(ProjectTextTest, NodeListFilesLineByLine) {
    struct Case {
        const char* input;
        BOOL ok;
        const char* log;
        LONG nodes;
    } cases[] = {
        {"\"a\",\"A\",yes\r\n\"b\",\"B\",view", TRUE, "", 2},
        {"\"a\",\"A\",yes\r\n\"b\",\"B\",Yes\r\n\"c\",\"C\",no", FALSE,
         "Expecting yes, no or view at end of line 2\r\n", 1},
        {"word", FALSE, "Expecting string on line 1\r\n", 0},
        {"\"a\" \"A\",no", FALSE, "Expecting , on line 1\r\n", 0},
        {"\"\",\"A\",no", FALSE, "Empty node ID on line 1\r\n", 0},
        {"", TRUE, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TextDoc d;
        ImportSession s(d.H());
        s.OpenText(c.input, "t.nde");
        EXPECT_EQ(s.ReadNodeLines(FALSE), c.ok);
        EXPECT_EQ(s.ImportLog(), c.log);
        EXPECT_EQ(QVLNKNUMNODES(d.H()), c.nodes);
    }
}

// --- Link statements -----------------------------------------------------------------------------

// The links of h as statements.
std::string Links(QVLNKHANDLE h) {
    ProjectTextFile out;
    WriteLinkStatements(out, h);
    return out.Text();
}

TEST(LinkStatementsTest, StatementsInReplaceAndAddMode) {
    // This is the link that each case starts with. A statement for H replaces it in replace mode
    // and joins it in add mode, and a statement with an error must leave it as it is.
    const std::string before = "link references \"H\" to category \"Old\" containing \"x\".\r\n";
    struct Case {
        const char* input;
        BOOL addMode;
        BOOL ok;
        const char* log;
        const char* links;  // afterwards, before included unless replaced
    } cases[] = {
        {"link jump Hot to node Target.", FALSE, TRUE, "", "link jump \"Hot\" to \"Target\".\r\n"},
        {"LINK POPUP \"p\" TO \"t\".", FALSE, TRUE, "", "link popup \"p\" to isolated \"t\".\r\n"},
        {"link web \"w\" to isolated \"http://a.b/\".", FALSE, TRUE, "",
         "link web \"w\" to isolated \"http://a.b/\".\r\n"},
        {"link references \"H\" to category \"C1\" containing \"A\",\"B\", category \"C2\" "
         "containing node \"D\".",
         FALSE, TRUE, "",
         "link references \"H\" to category \"C1\" containing \"A\",\"B\", category \"C2\" "
         "containing \"D\".\r\n"},
        {"link references \"H\" to category \"New\" containing \"y\".", TRUE, TRUE, "",
         "link references \"H\" to category \"Old\" containing \"x\", category \"New\" "
         "containing \"y\".\r\n"},
        {"link references \"H\" ot category \"New\" containing \"y\".", FALSE, FALSE,
         "Error in link rules on line 1\r\n", nullptr},
        {"link references \"H\" to category \"New\" containing \"y\",.", FALSE, FALSE,
         "Error in link rules on line 1\r\n", nullptr},
        {"link references \"H\" to category \"New\" containing .", FALSE, FALSE,
         "Error in link rules on line 1\r\n", nullptr},
        {"link jump \"\" to \"t\".", FALSE, FALSE, "Error in link rules on line 1\r\n", nullptr},
        {"link jump \"a\" to \"b\"\r\nlink", FALSE, FALSE, "Error in link rules on line 2\r\n",
         nullptr},
        {"link jump \"a\" to \"b\".\r\n\r\nlink category", FALSE, FALSE,
         "Error in link rules on line 3\r\n", "link jump \"a\" to \"b\".\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TextDoc d;
        QVLNKADDREFERENCELINK(d.H(), QVLNK_KIND_HOTWORD, "H", "Old", "x");
        ImportSession s(d.H());
        s.OpenText(c.input, "t.lr");
        EXPECT_EQ(s.ReadLinkStatements(FALSE, c.addMode), c.ok);
        EXPECT_EQ(s.ImportLog(), c.log);
        std::string expected = c.links ? c.links : "";
        // If the expected text speaks of H, it is all that the project holds and must match
        // exactly. Otherwise the old link of H is there too, and both are searched for separately.
        const bool replacesH = c.links && std::string(c.links).find("\"H\"") != std::string::npos;
        if (!replacesH) {
            // H keeps its old link; the statements sort by hotword.
            const std::string all = Links(d.H());
            EXPECT_NE(all.find(before), std::string::npos) << all;
            if (c.links) {
                EXPECT_NE(all.find(c.links), std::string::npos) << all;
            }
        } else {
            EXPECT_EQ(Links(d.H()), expected);
        }
    }
}

TEST(LinkStatementsTest, ABackCategoryLinksEachNodeBackToTheSource) {
    TextDoc d;
    ImportSession s(d.H());
    s.OpenText("link node A in category Back to category Fwd containing B, C.", "t.lr");
    EXPECT_TRUE(s.ReadLinkStatements(FALSE, FALSE));
    // One statement creates links both ways: A leads to B and C through Fwd, and each of the two
    // leads back to A through Back.
    EXPECT_EQ(QVLNKNUMREFERENCENODES(d.H(), QVLNK_KIND_NODE, "A", "Fwd"), 2);
    for (const char* node : {"B", "C"}) {
        std::string back;
        EXPECT_TRUE(QVLNKGETREFERENCENODE(d.H(), QVLNK_KIND_NODE, node, "Back", 0, back));
        EXPECT_EQ(back, "A");
    }
}

// --- Export through the work file ---------------------------------------------------------------

TEST(ExportTest, AFullDiskLeavesTheEarlierFileAsItWas) {
    qvtest::SandboxDrives drives;
    const std::string dir = drives.Host("C:\\");
    { std::ofstream(dir + "/out.pjt", std::ios::binary) << "earlier"; }
    TextDoc d;
    FillFixture(d);
    // The fixture's text is longer than 100 bytes, so the disk fills in the middle of writing. Had
    // the export written straight into OUT.PJT, "earlier" would be lost by then.
    drives.FailWritesAfter('C', 100);
    EXPECT_FALSE(ExportProjectTextFile("C:\\OUT.PJT", &d));
    // The value -1 lifts the limit. The second export must then succeed, so whatever the failed
    // one left behind does not stand in its way.
    drives.FailWritesAfter('C', -1);
    std::ifstream in(dir + "/out.pjt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "earlier");
    EXPECT_TRUE(ExportProjectTextFile("C:\\OUT.PJT", &d));
    std::ifstream again(dir + "/out.pjt", std::ios::binary);
    std::stringstream t;
    t << again.rdbuf();
    EXPECT_EQ(t.str(), ReadData("fixture.pjt"));
}

}  // namespace
