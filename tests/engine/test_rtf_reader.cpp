// Tests of the RTF reader: opening (tables, marker style and font), the control-word dispatch and
// the format flags as tables, source ranges, tables, long paragraphs, errors, the small fixtures
// of older and simpler writers, the marked copy and the flat call layer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/engine_api.h"
#include "platform/kernel/profile.h"
#include "tests/engine/test_reader_fixture.h"

namespace {

// Binary mode keeps line ends and bytes above 0x7F as they are on disk, which the offset checks
// depend on. A name that cannot be opened gives an empty string here, and the test then fails at
// its Open, because an empty text has no document to parse. Names are relative to the rtf
// directory, so one may climb out of it with "../".
std::string Fixture(const char* name) {
    std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/rtf/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Neither table offers what the markers need, so both numbers are new ones: \f0 is taken and the
// marker font becomes 1, and the empty style sheet gives marker style 1. The "missing" and "added"
// fields tell that the definitions are not in the source. A paragraph without \s is still called
// "Normal", although the sheet does not define that name.
TEST_F(ReaderTest, MinimalDocumentGivesOneParagraphThenEnd) {
    ASSERT_TRUE(
        Open("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}}{\\stylesheet}\n"
             "\\pard Hello\\par}"))
        << Error();
    ASSERT_TRUE(ReadAll());
    ASSERT_EQ(paragraphs_.size(), 1u);
    EXPECT_EQ(paragraphs_[0]->text, "Hello");
    EXPECT_EQ(paragraphs_[0]->endKind, kEndPar);
    EXPECT_EQ(paragraphs_[0]->styleName, "Normal");
    EXPECT_EQ(document_->markerFont, 1);
    EXPECT_EQ(document_->markerFontMissing, 1);
    EXPECT_EQ(document_->markerStyle, 1);
    EXPECT_EQ(document_->markerStyleAdded, 1);
    EXPECT_EQ(paragraphs_[0]->documentName, "_DOC.RTF");
}

// The one blank after a control word belongs to the word. The body has seven characters outside
// its control words, and two of them are such delimiters, which leaves the five of "a b c". The
// blanks typed before \b and \b0 are text and carry the format in force at that point, so the
// second blank is bold.
TEST_F(ReaderTest, BlankAfterControlWordIsNotText) {
    Paragraph* p = Only("a \\b b \\b0 c");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, "a b c");
    ASSERT_EQ(p->length, 5u);
    const WORD expected[] = {0, 0, 1, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->formats[i], expected[i]) << i;
}

TEST_F(ReaderTest, ControlWordDispatch) {
    struct Case {
        const char* body;
        // The expected text is in bytes of the document's code page. Where a hex escape is
        // followed by a letter that is also a hex digit, the literal is split, as in "\xe9" "E",
        // because the escape would otherwise take in the E.
        const char* text;
    } cases[] = {
        {"\\bullet x", "*x"},
        {"\\emdash\\endash x", "--x"},
        {"\\lquote\\rquote\\ldblquote\\rdblquote x", "''\"\"x"},
        {"a\\line b\\tab c", "a\nb\tc"},
        {"\\~\\_\\{\\}\\\\", " -{}\\"},
        {"\\'e9\\'45",
         "\xe9"
         "E"},
        {"\\'91\\'92\\'93\\'94\\'95\\'96\\'97", "''\"\"*--"},
        {"\\u8216'\\u8217'\\u8220\"\\u8221\"\\u8226?\\u8211-\\u8212-", "''\"\"*--"},
        {"caf\\u233?!", "caf\xe9!"},
        {"\\u8364?", "\x80"},
        {"\\u1049?x", "?x"},  // outside the code page: the fallback is the text
        {"\\uc2\\u8217\\'92\\'92x", "'x"},
        {"{\\uc0\\u233}x", "\xe9x"},
        {"\\'d0\\'d1", "\xd0\xd1"},
        {"\\cchs256\\'d0\\'d2\\'d4\\'a5", "-\"'*"},
        {"\\cchs256\\'d2\\cchs0\\'d2", "\"\xd2"},
        {"\\headery720 x", "x"},
        {"\\pagebb x", "x"},
        {"\\cellx200 x", "x"},
        {"{\\header skipped}x", "x"},
        {"{\\footerl skipped \\{ {nested}}x", "x"},
        {"{\\*\\unknown a\\}b{c}d}x", "x"},
        {"\\bin3 {}\\y", "y"},
        {"{\\*\\blob \\bin2 }}}x", "x"},
        {"\\plainword x", "x"},
        {"\\-\\:x", "x"},
        {"a\r\nb", "ab"},
    };
    // ExpectText closes the document after each row, so a character set or skip count left over
    // from one row cannot reach the next.
    for (const Case& c : cases) ExpectText(c.body, c.text);
}

TEST_F(ReaderTest, FormatFlags) {
    struct Case {
        const char* words;
        WORD flags;
    } cases[] = {
        {"\\b", CharacterFormat::Bold},
        {"\\b\\b0", 0},
        {"\\i", CharacterFormat::Italic},
        {"\\ul", CharacterFormat::Underline},
        {"\\ulw", CharacterFormat::Underline},
        {"\\uldb", CharacterFormat::DoubleUnderline},
        {"\\uld", CharacterFormat::DottedUnderline},
        {"\\ul\\uldb", CharacterFormat::DoubleUnderline},
        {"\\uldb\\ul0", 0},
        {"\\uldb\\ulnone", 0},
        {"\\v\\v0", 0},
        {"\\scaps", CharacterFormat::SmallCaps},
        {"\\caps", CharacterFormat::Caps},
        {"\\caps\\scaps", CharacterFormat::SmallCaps},
        {"\\strike", CharacterFormat::Strike},
        {"\\super", CharacterFormat::Superscript},
        {"\\super\\sub", CharacterFormat::Subscript},
        {"\\super\\nosupersub", 0},
        {"\\sub\\nosupersub", 0},
        {"\\outl", CharacterFormat::Outline},
        {"\\shad", CharacterFormat::Shadow},
        {"\\b\\i\\ul\\plain", 0},
        {"{\\b\\i}", 0},
        {"\\b{\\i}", CharacterFormat::Bold},
        {"\\bullet", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // The blank ends the last control word, but after a closing brace it is a character of
        // text, and \bullet adds a "*" of its own. The x is therefore not at a fixed index, and
        // the checks look at the last character.
        Paragraph* p = Only(std::string(c.words) + " x");
        if (p) {
            // Capitals are applied to the text itself while the flag is kept as well, so the x
            // arrives as X. Small capitals do the same unless the profile setting, tested further
            // down, turns it off.
            ASSERT_EQ(p->text.back(),
                      c.flags & (CharacterFormat::Caps | CharacterFormat::SmallCaps) ? 'X' : 'x');
            EXPECT_EQ(p->formats.back(), c.flags);
        }
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

// Hidden characters take no place in the text or in the arrays parallel to it. Index 1 is
// therefore the c, and its zero flags show that \v0 ended the hidden state.
TEST_F(ReaderTest, HiddenTextIsNotVisible) {
    Paragraph* p = Only("a\\v b\\v0 c");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, "ac");
    EXPECT_EQ(p->formats[1], 0);
}

// A body may start without a \pard at the top level: inside a group, with plain text, with a
// formatted group or with an escaped byte. The \info group must not count as a start, or its title
// would become text. The second row has no \par either, so the end of the document's group closes
// its paragraph; the line breaks around the inner group are dropped while the blanks within it
// stay.
TEST_F(ReaderTest, BodyBeginsWhereWritersWithoutParagraphResetsBeginIt) {
    struct Case {
        const char* rtf;
        const char* first;
        WORD firstFlags;
        const char* second;
    } cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 A;}}\n{\\pard \\qc\\b Title\\par}\n{\\pard Body\\par}}", "Title",
         CharacterFormat::Bold, "Body"},
        {"{\\rtf1\\ansi\n{ le caf\\'e9 }\n}", " le caf\xe9 ", 0, nullptr},
        {"{\\rtf1{\\info{\\title T}}{\\b Bold} plain\\par}", "Bold plain", CharacterFormat::Bold,
         nullptr},
        {"{\\rtf1\\'e9t\\'e9\\par}", "\xe9t\xe9", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        ASSERT_TRUE(Open(c.rtf)) << Error();
        ASSERT_TRUE(ReadAll()) << Error();
        ASSERT_GE(paragraphs_.size(), 1u);
        EXPECT_EQ(paragraphs_[0]->text, c.first);
        EXPECT_EQ(paragraphs_[0]->formats[0], c.firstFlags);
        // A null second text means that nothing is checked beyond the first paragraph.
        if (c.second) {
            ASSERT_EQ(paragraphs_.size(), 2u);
            EXPECT_EQ(paragraphs_[1]->text, c.second);
            EXPECT_EQ(paragraphs_[1]->formats[0], 0);  // the first group's state ended with it
            EXPECT_EQ(paragraphs_[1]->alignment, kAlignLeft);
        }
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

// Each character knows the bytes it came from. In this body the a takes 1 byte at 0, \'e9 takes 4
// at 1, \bullet with its delimiting blank takes 8 at 5, and the b follows at 13. The lengths leave
// no gap, so the delimiter has to count with its control word.
TEST_F(ReaderTest, SourceRangesCoverTheBytesOfEachCharacter) {
    const std::string body = "a\\'e9\\bullet b";
    Paragraph* p = Only(body);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->text, "a\xe9*b");
    // Offsets count from the start of the file, not of the body. This prefix repeats what Only()
    // writes before a body when the header is empty, 17 bytes, and must change together with it.
    LONG bodyStart = static_cast<LONG>(std::string("{\\rtf1\\ansi\\pard ").size());
    EXPECT_EQ(p->sourceOffsets[0], bodyStart);
    EXPECT_EQ(p->sourceLengths[0], 1u);
    EXPECT_EQ(p->sourceOffsets[1], bodyStart + 1);
    EXPECT_EQ(p->sourceLengths[1], 4u);
    EXPECT_EQ(p->sourceOffsets[2], bodyStart + 5);
    EXPECT_EQ(p->sourceLengths[2], 8u);  // \bullet and its blank
    EXPECT_EQ(p->sourceOffsets[3], bodyStart + 13);
}

TEST_F(ReaderTest, PointSizeFontColourAndLayout) {
    Paragraph* p = Only(
        "\\s3\\qc\\fi-120\\li720\\ri360\\sb100\\sa200\\tqr\\tx500\\tx900"
        "\\f2\\fs21\\cf5 x",
        "{\\stylesheet{\\s3 Heading 3;}}");
    ASSERT_NE(p, nullptr);
    // \fs counts half points and the reader keeps whole ones, rounding down: 21 / 2 gives 10.
    EXPECT_EQ(p->pointSizes[0], 10);
    EXPECT_EQ(p->fonts[0], 2);
    EXPECT_EQ(p->colours[0], 5);
    EXPECT_EQ(p->styleName, "Heading 3");
    EXPECT_EQ(p->alignment, kAlignCentred);
    EXPECT_EQ(p->firstIndent, -120);
    EXPECT_EQ(p->leftIndent, 720);
    EXPECT_EQ(p->rightIndent, 360);
    EXPECT_EQ(p->spaceBefore, 100);
    EXPECT_EQ(p->spaceAfter, 200);
    ASSERT_EQ(p->tabs.size(), 2u);
    // \tqr applies to the next \tx alone: the stop at 500 gets kind 1, and the one at 900 is back
    // to kind 0.
    EXPECT_EQ(p->tabs[0].kind, 1);
    EXPECT_EQ(p->tabs[0].position, 500);
    EXPECT_EQ(p->tabs[1].kind, 0);
}

// The alphabet runs through the text so that a lost, repeated or swapped piece shows in the
// comparison. With one source byte per character, the last offset must lie exactly 8,999 after the
// first, so the source positions have to run on unbroken as well.
TEST_F(ReaderTest, LongParagraphIsKeptWhole) {
    std::string text;
    for (int i = 0; i < 9000; ++i) text += static_cast<char>('a' + i % 26);
    Paragraph* p = Only(text + "\\par ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->length, 9000u);
    EXPECT_EQ(p->text, text);
    EXPECT_EQ(p->sourceOffsets[8999] - p->sourceOffsets[0], 8999);
}

// Cells are numbered from 1 within their row. Both share one start position, the end of the
// paragraph before the table, so the range of either cell takes in the row definition from \trowd
// on.
TEST_F(ReaderTest, TableRowGivesOneParagraphPerCellWithTheRowStart) {
    ASSERT_TRUE(
        Open("{\\rtf1\\pard before\\par\n"
             "\\trowd\\clbrdrl\\clbrdrb\\clshdng2000\\cellx1000\\cellx2000"
             "\\pard\\intbl a\\cell b\\cell\\row\\pard after\\par}"));
    ASSERT_TRUE(ReadAll()) << Error();
    ASSERT_EQ(paragraphs_.size(), 4u);
    Paragraph* a = paragraphs_[1];
    Paragraph* b = paragraphs_[2];
    EXPECT_EQ(a->text, "a");
    EXPECT_EQ(a->endKind, kEndCell);
    EXPECT_EQ(a->inTable, 1);
    EXPECT_EQ(a->cellIndex, 1);
    EXPECT_EQ(b->cellIndex, 2);
    EXPECT_EQ(a->startPosition, paragraphs_[0]->endPosition);
    EXPECT_EQ(b->startPosition, a->startPosition);
    ASSERT_EQ(a->cellCount, 2);
    EXPECT_EQ(a->cells[0].rightBoundary, 1000);
    // The two border words set one bit each, and the bits add up in a single field.
    EXPECT_EQ(a->cells[0].borders, 1 | 8);
    // \clshdng counts hundredths of a percent, so 2000 becomes 20. Each \cellx closes the
    // definition of its cell, which is why the next cell starts afresh and has -1, the value for
    // no shading given.
    EXPECT_EQ(a->cells[0].shading, 20);
    EXPECT_EQ(a->cells[1].shading, -1);
    EXPECT_EQ(paragraphs_[3]->inTable, 0);
    EXPECT_EQ(paragraphs_[3]->text, "after");
}

// A nested table as current writers save it: the inner cells' text is read, and the
// \nonesttables fallback meant for readers without nested tables is not.
TEST_F(ReaderTest, NestedTableCellsAreReadAndTheirFallbackSkipped) {
    ASSERT_TRUE(
        Open("{\\rtf1\\pard\\intbl outer\\cell "
             "\\pard\\intbl\\itap2 inner one\\nestcell inner two\\nestcell"
             "{\\*\\nesttableprops\\trowd\\cellx500\\cellx1000\\nestrow}"
             "{\\nonesttables\\par FALLBACK TEXT}"
             "\\pard\\intbl\\itap1 \\cell\\trowd\\cellx1000\\cellx2000\\row"
             "\\pard after\\par}"));
    ASSERT_TRUE(ReadAll()) << Error();
    // Joining the paragraphs with a bar leaves open how the nested cells are divided into
    // paragraphs, yet each phrase must still lie whole within one of them, since a bar would split
    // it.
    std::string all;
    for (Paragraph* p : paragraphs_) all += p->text + "|";
    EXPECT_NE(all.find("inner one"), std::string::npos) << all;
    EXPECT_NE(all.find("inner two"), std::string::npos) << all;
    EXPECT_NE(all.find("outer"), std::string::npos) << all;
    EXPECT_NE(all.find("after"), std::string::npos) << all;
    EXPECT_EQ(all.find("FALLBACK"), std::string::npos) << all;
}

// With the setting at 0, \scaps text stays as typed, while \caps is still turned into capitals.
// The profile is written before Only() opens the document, so the value is in place for opening
// and for reading.
TEST_F(ReaderTest, SmallCapitalsFollowTheProfileSetting) {
    WritePrivateProfileString("StructureExpert", "SmallCapsToUpperCase", "0", "qvauthor.ini");
    Paragraph* p = Only("{\\scaps small} {\\caps big}");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, "small BIG");
}

// Entries are stored in table order, not under their \f number: index 1 is \f3 and index 3 is \f7.
// The nested \panose and \falt groups add nothing to the name around them. As the table has Arial,
// the marker font is its number, 9, and no definition has to be added.
TEST_F(ReaderTest, FontTableSkipsNestedGroupsAndKeepsEscapedBytes) {
    ASSERT_TRUE(
        Open("{\\rtf1{\\fonttbl{\\f0\\froman{\\*\\panose 02020603050405020304}Times New "
             "Roman;}{\\f3\\froman Liberation Serif{\\*\\falt Times New Roman};}"
             "{\\f4 Courier New;}{\\f7\\fswiss \\'c5rial;}{\\f9\\fswiss Arial;}}"
             "\\pard x\\par}"));
    ASSERT_EQ(document_->fonts.size(), 5u);
    EXPECT_EQ(document_->fonts[0].name, "Times New Roman");
    EXPECT_EQ(document_->fonts[0].family, 1);
    EXPECT_EQ(document_->fonts[1].name, "Liberation Serif");
    EXPECT_EQ(document_->fonts[2].family, 3);  // Courier without a family
    EXPECT_EQ(document_->fonts[3].name, "\xc5rial");
    EXPECT_EQ(document_->markerFont, 9);
    EXPECT_EQ(document_->markerFontMissing, 0);
}

// The new number lies above those of all style kinds, since they share one numbering: \ts20 is the
// highest, which gives 21. Counting the \s entries alone would give 3.
TEST_F(ReaderTest, MarkerStyleNumberCollidesWithNoStyleOfAnyKind) {
    ASSERT_TRUE(
        Open("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s2 Caf\\'e9;}{\\*\\cs15 Emphasis;}"
             "{\\*\\ts20\\tsrowd Table Grid;}{\\*\\ds9 Section;}}"
             "\\pard\\s2 x\\par\\pard\\s15 y\\par}"));
    ASSERT_TRUE(ReadAll());
    EXPECT_EQ(document_->markerStyle, 21);
    EXPECT_EQ(document_->markerStyleAdded, 1);
    ASSERT_EQ(paragraphs_.size(), 2u);
    EXPECT_EQ(paragraphs_[0]->styleName, "Caf\xe9");
    EXPECT_EQ(paragraphs_[1]->styleName, "Normal");  // a character style is no paragraph style
}

// Colour numbers count from the empty entry before the first semicolon, which is 0. Blue occurs as
// 1 and as 4, and the first match is taken. The style is found although its name differs in case
// from the one the reader adds itself.
TEST_F(ReaderTest, ExistingMarkerStyleAndColoursAreFound) {
    ASSERT_TRUE(
        Open("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;\\red128\\green0\\blue128;"
             "\\red128\\green128\\blue0;\\red0\\green0\\blue255;}"
             "{\\stylesheet{\\s7 zqvmarkerstyle;}}\\pard x\\par}"));
    EXPECT_EQ(document_->markerStyle, 7);
    EXPECT_EQ(document_->markerStyleAdded, 0);
    EXPECT_EQ(document_->authorColour, 1);
    EXPECT_EQ(document_->generatedMarkerColour, 2);
    EXPECT_EQ(document_->generatedHotwordColour, 3);
}

TEST_F(ReaderTest, FailuresAreReportedWithTheirMessages) {
    struct Case {
        const char* rtf;  // null: no file at all
        bool opens;
        const char* message;
    } cases[] = {
        {nullptr, false, "Couldn't open the source document."},
        // The header never ends: no body and no end of the document's group.
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}", false, "Error parsing the source document."},
        {"", false, "Error parsing the source document."},
        {"{\\rtf1\\pard Hello\\par Wor", true, "Unexpected end of file."},
        {"{\\rtf1\\pard {\\pict\\wmetafile8 0102", true, "Unexpected end of file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf ? c.rtf : "(none)");
        // The context keeps its last error, so it is cleared before each row; otherwise the
        // message of the row before could satisfy the checks.
        SetRuleError(context_, 0, "");
        if (c.rtf) {
            EXPECT_EQ(Open(c.rtf), c.opens);
        } else {
            // The helper Open() would first create its own file, so the missing path goes to the
            // engine directly.
            document_ = OpenSourceDocument(context_, "C:\\MISSING.RTF", nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
            EXPECT_EQ(document_, nullptr);
        }
        // A text cut off in the body opens normally and fails while its paragraphs are read; one
        // cut off in the header gives no document at all.
        if (document_) {
            EXPECT_FALSE(ReadAll());
        }
        EXPECT_EQ(GetRuleErrorCode(context_), kRuleErrorCode);
        EXPECT_EQ(Error(), c.message);
        if (document_) CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

TEST_F(ReaderTest, AHeaderWithoutParagraphsIsADocumentWithoutParagraphs) {
    // As writers save an empty document: the header, then the end of the document's group.
    std::string empty = Fixture("../corpus/lo-empty.rtf");
    // The body is cut out from its first \pard up to the last closing brace, which ends the
    // document's own group. What remains is a real header directly followed by that brace. The
    // brace makes the difference: the same kind of header without it is a parse error.
    const std::size_t body = empty.find("\\pgndec\\pard");
    ASSERT_NE(body, std::string::npos);
    empty.erase(body, empty.rfind('}') - body);
    for (const std::string& rtf :
         {empty, std::string("{\\rtf1{\\fonttbl{\\f0 Arial;}}}"), std::string("{\\rtf1}"),
          std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                      "{\\stylesheet{\\s0 Normal;}}\\paperw12240\\margl1800\r\n}\r\n")}) {
        SCOPED_TRACE(rtf.substr(0, 60));
        ASSERT_TRUE(Open(rtf)) << Error();
        EXPECT_TRUE(ReadAll()) << Error();
        EXPECT_TRUE(paragraphs_.empty());
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

// Damage at the end does not take back what came before it: the first call succeeds with a
// complete paragraph, and the failure comes with the second.
TEST_F(ReaderTest, TruncatedFixtureFailsAfterItsWholeParagraphs) {
    ASSERT_TRUE(Open(Fixture("truncated.rtf")));
    Paragraph* p = nullptr;
    ASSERT_TRUE(ReadParagraph(document_, &p));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, "The first paragraph is whole.");
    EXPECT_FALSE(ReadParagraph(document_, &p));
    EXPECT_EQ(Error(), "Unexpected end of file.");
}

TEST_F(ReaderTest, GroupsNestedPastTheBoundAreRefused) {
    // The document's own group counts: 9,999 groups inside it reach the bound of 10,000 levels.
    // At 65,536 a 16-bit depth would wrap and skip the rest of the document unread.
    const struct {
        int groups;
        bool reads;
    } cases[] = {{9999, true}, {10000, false}, {65536, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        // The header is sound in each case, so opening succeeds and a refusal comes from the
        // reading. In the case that reads, the second paragraph shows that the closing braces were
        // matched and the body went on after them.
        ASSERT_TRUE(Open("{\\rtf1\\pard " + std::string(c.groups, '{') + "deep" +
                         std::string(c.groups, '}') + "\\par after\\par}"));
        EXPECT_EQ(ReadAll(), c.reads);
        if (c.reads) {
            ASSERT_EQ(paragraphs_.size(), 2u);
            EXPECT_EQ(paragraphs_[0]->text, "deep");
            EXPECT_EQ(paragraphs_[1]->text, "after");
        } else {
            EXPECT_EQ(Error(), "Error parsing the source document.");
        }
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

TEST_F(ReaderTest, DeepNestingIsReadAndRestored) {
    ASSERT_TRUE(Open(Fixture("deep-nesting.rtf")));
    ASSERT_TRUE(ReadAll()) << Error();
    ASSERT_EQ(paragraphs_.size(), 2u);
    EXPECT_EQ(paragraphs_[0]->text, "deep");
    EXPECT_EQ(paragraphs_[0]->formats[0], CharacterFormat::Bold);
    EXPECT_EQ(paragraphs_[1]->text, "shallow");
    EXPECT_EQ(paragraphs_[1]->formats[0], 0);
}

TEST_F(ReaderTest, WordPadDocumentWithoutStyleSheetOrColourTable) {
    ASSERT_TRUE(Open(Fixture("wordpad.rtf")));
    ASSERT_TRUE(ReadAll()) << Error();
    ASSERT_EQ(paragraphs_.size(), 2u);
    EXPECT_EQ(paragraphs_[0]->text, "WordPad wrote this.");
    // Index 8 is the w of "wrote", after the seven letters of "WordPad" and a blank.
    EXPECT_EQ(paragraphs_[0]->formats[8], CharacterFormat::Bold);
    EXPECT_EQ(paragraphs_[0]->pointSizes[0], 11);
    EXPECT_EQ(paragraphs_[1]->text, "Second line \xe9t\xe9.");
    EXPECT_EQ(paragraphs_[0]->styleName, "Normal");
    // Otherwise this is the file offset at which the marker style is inserted; -1 stands for a
    // document without a style sheet.
    EXPECT_EQ(document_->styleSheetEnd, -1);
    EXPECT_EQ(document_->markerStyleAdded, 1);
    EXPECT_EQ(document_->markerFontMissing, 1);  // Calibri only
    EXPECT_EQ(document_->markerFont, 1);
    EXPECT_EQ(document_->authorColour, 1);
}

// The list text stays in the paragraph's text, and listTextEnd is the index of the first character
// after it: 2 for a bullet and a tab, 3 for "2." and a tab, 0 for a paragraph without list text.
TEST_F(ReaderTest, Word6ListTextEndsWhereTheItemTextBegins) {
    ASSERT_TRUE(Open(Fixture("word6-pntext.rtf")));
    ASSERT_TRUE(ReadAll()) << Error();
    ASSERT_EQ(paragraphs_.size(), 3u);
    EXPECT_EQ(paragraphs_[0]->text, "\xb7\tFirst item");
    EXPECT_EQ(paragraphs_[0]->listTextEnd, 2);
    EXPECT_EQ(paragraphs_[1]->text, "2.\tSecond item");
    EXPECT_EQ(paragraphs_[1]->listTextEnd, 3);
    EXPECT_EQ(paragraphs_[2]->text, "Plain text");
    EXPECT_EQ(paragraphs_[2]->listTextEnd, 0);
}

TEST_F(ReaderTest, ListTextOfCurrentWritersActsLikeWord6ListText) {
    Paragraph* p = Only("{\\listtext\\f1 a)\\tab}Item\\par ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, "a)\tItem");
    EXPECT_EQ(p->listTextEnd, 3);
}

TEST_F(ReaderTest, MarkedCopyWithoutEditsIsTheSourceWithTheMarkerDefinitions) {
    std::string rtf = Fixture("word6-pntext.rtf");
    ASSERT_TRUE(Open(rtf, "C:\\MARKED.RTF")) << Error();
    // Both go before their table's closing brace; the style sheet comes later in the file.
    std::string expected = rtf;
    // The later position is filled first. Inserting the font before it would push the style
    // sheet's end back by the length of the font entry, and its stored offset would no longer fit
    // the string.
    expected.insert(static_cast<size_t>(document_->styleSheetEnd),
                    "{\\s2\\f2\\fs16\\v\\cf1 zQVMarkerStyle;}");
    expected.insert(static_cast<size_t>(document_->fontTableEnd), "{\\f2\\fswiss Arial;}");
    Paragraph* p = nullptr;
    while (ReadParagraph(document_, &p) && p) ASSERT_TRUE(ReleaseParagraph(document_, p));
    EXPECT_TRUE(CloseSourceDocument(document_, TRUE));
    // The document is gone after the close; clearing the pointer keeps TearDown from closing it a
    // second time.
    document_ = nullptr;
    std::ifstream in(drives_.Host("C:\\MARKED.RTF"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), expected);
}

// The flat layer hands out paragraphs in order by its own count, whoever had them read. "two" has
// already been read through ReadParagraph, so the next flat call must return that same object;
// going straight to the reader would give "three" and lose one. Releasing the first paragraph must
// not upset the place where the layer goes on.
TEST_F(ReaderTest, FlatLayerHandsOutAParagraphReadAheadAfterItsPredecessorIsFreed) {
    ASSERT_TRUE(Open("{\\rtf1\\pard one\\par two\\par three\\par}"));
    Paragraph* first = nullptr;
    ASSERT_TRUE(ApiReadParagraph(document_, &first));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(ApiGetParagraphText(first), "one");
    Paragraph* ahead = nullptr;
    ASSERT_TRUE(ReadParagraph(document_, &ahead));       // a look ahead, as the experts do
    ASSERT_TRUE(ApiReleaseParagraph(document_, first));  // freed at once
    Paragraph* second = nullptr;
    ASSERT_TRUE(ApiReadParagraph(document_, &second));
    EXPECT_EQ(second, ahead);
    EXPECT_STREQ(ApiGetParagraphText(second), "two");
    Paragraph* third = nullptr;
    ASSERT_TRUE(ApiReadParagraph(document_, &third));
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(ApiGetParagraphText(third), "three");
    EXPECT_EQ(ApiGetParagraphLength(third), 5u);
    EXPECT_EQ(ApiGetParagraphAlignment(third), kAlignLeft);
    EXPECT_STREQ(ApiGetParagraphStyle(third), "Normal");
    EXPECT_EQ(ApiGetParagraphMarkerKind(third), 0);
    EXPECT_EQ(ApiGetParagraphMarkerName(third), nullptr);
    // Starting from a paragraph rather than null shows that the call itself stores the null that
    // marks the end.
    Paragraph* end = third;
    ASSERT_TRUE(ApiReadParagraph(document_, &end));
    EXPECT_EQ(end, nullptr);
}

TEST_F(ReaderTest, FlatLayerReportsAReadFailure) {
    ASSERT_TRUE(Open("{\\rtf1\\pard one\\par tw"));
    Paragraph* p = nullptr;
    ASSERT_TRUE(ApiReadParagraph(document_, &p));
    // The pointer still holds the first paragraph here, so the null checked next proves that a
    // failing call clears it. The return value is what separates a failure from the normal end,
    // which also gives null.
    EXPECT_FALSE(ApiReadParagraph(document_, &p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Error(), "Unexpected end of file.");
}

}  // namespace
