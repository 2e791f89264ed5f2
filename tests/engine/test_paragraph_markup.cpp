// Tests of the markup in hidden text: each marker kind in its generated and author forms, quoted
// names with doubled quotes and curly quotes, several markers in one run, HTML tags, backgrounds
// and frame sets, hotword tags, and the enclosing nodes and document names markers make.
#include <gtest/gtest.h>

#include "engine/engine_api.h"
#include "tests/engine/test_reader_fixture.h"

namespace {

// A paragraph that holds nothing but a hidden marker still comes out of the reader as a paragraph,
// with length 0, since hidden text is not counted. The marker opens its node at its own paragraph,
// so that paragraph already lists Intro as an enclosing node.
TEST_F(ReaderTest, GeneratedStartMarkerParagraph) {
    const std::string prefix = "{\\rtf1\\pard ";
    const std::string marker = "<START \"Intro\">";
    ASSERT_TRUE(Open(prefix + "\\v " + marker + "\\par}"));
    ASSERT_TRUE(ReadAll());
    ASSERT_EQ(paragraphs_.size(), 1u);
    Paragraph* p = paragraphs_[0];
    EXPECT_EQ(p->length, 0u);
    ASSERT_EQ(p->markers.size(), 1u);
    const Marker& m = p->markers[0];
    EXPECT_EQ(m.name, "Intro");
    EXPECT_EQ(m.generated, 1);
    // START has no flag of its own: it is the marker with neither the view nor the end flag set.
    EXPECT_EQ(m.view | m.end, 0);
    // The 3 skips the control word \v and its delimiting space. With a 12-character prefix the
    // marker starts at offset 15, and as it is 15 characters long the \par range starts at 30.
    LONG textAt = static_cast<LONG>(prefix.size() + 3);
    ASSERT_EQ(m.ranges.size(), 2u);
    EXPECT_EQ(m.ranges[0].offset, textAt);
    EXPECT_EQ(m.ranges[0].length, marker.size());
    EXPECT_EQ(m.ranges[1].offset, textAt + static_cast<LONG>(marker.size()));  // the \par
    // The range covers the four characters of \par only, leaving out the brace that closes the
    // document.
    EXPECT_EQ(m.ranges[1].length, 4u);
    EXPECT_EQ(ApiGetParagraphMarkerKind(p), 1);
    EXPECT_STREQ(ApiGetParagraphMarkerName(p), "Intro");
    ASSERT_EQ(ApiCountEnclosingNodes(p), 1);
    EXPECT_STREQ(ApiGetEnclosingNode(p, 0), "Intro");
    // An index past the last enclosing node gives a null pointer, not an empty string.
    EXPECT_EQ(ApiGetEnclosingNode(p, 1), nullptr);
}

// The case of the keyword decides the generated flag: START, END and VIEW in capitals give 1, the
// lower-case forms 0. The name is taken from between the quotes, so the word isolated before it is
// passed over, a doubled quote stands for one quote, and a name with no closing quote runs to the
// end of the hidden text. Curly quotes delimit a name whether written as control words, as hex
// bytes or as Unicode characters with a fallback byte.
TEST_F(ReaderTest, MarkerKindsAndForms) {
    struct Case {
        const char* run;
        WORD kind;  // 1 START, 2 END, 3 VIEW
        const char* name;
        WORD generated;
    } cases[] = {
        {"<start \"Intro\">", 1, "Intro", 0},
        {"<START \"Intro\">", 1, "Intro", 1},
        {"<start isolated \"Tide Times\">", 1, "Tide Times", 0},
        {"<end \"Harbour\">", 2, "Harbour", 0},
        {"<END \"Harbour\">", 2, "Harbour", 1},
        {"<view \"Part2\">", 3, "Part2", 0},
        {"<VIEW \"Part2\">", 3, "Part2", 1},
        {"<start \"The \"\"Anchor\"\" Inn\">", 1, "The \"Anchor\" Inn", 0},
        {"<start \\ldblquote Curly\\rdblquote >", 1, "Curly", 0},
        {"<start \\u8220\\'93Curly\\u8221\\'94>", 1, "Curly", 0},
        {"<start \\'93Curly\\'94>", 1, "Curly", 0},
        {"<start \"Caf\\'e9 \\'c5\">", 1, "Caf\xe9 \xc5", 0},
        {"<start \"Unclosed", 1, "Unclosed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        Paragraph* p = Only(std::string("{\\v ") + c.run + "}visible\\par ");
        if (p) {
            EXPECT_EQ(p->text, "visible");
            EXPECT_EQ(ApiGetParagraphMarkerKind(p), c.kind);
            ASSERT_EQ(p->markers.size(), 1u);
            EXPECT_EQ(p->markers[0].name, c.name);
            EXPECT_EQ(p->markers[0].generated, c.generated);
        }
        // Each case opens a document of its own, so the last one is closed and the pointer cleared
        // before the next. The paragraph belongs to the reading just ended and is not used after
        // this. A failed ASSERT above returns from the whole test, skipping this close and the
        // remaining cases.
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

// Nodes stay open across paragraphs until an END or VIEW marker closes them. Paragraphs 0, 1, 3, 5
// and 7 hold only a marker, and the visible ones are 2, 4, 6 and 8, which makes the nine counted
// below.
TEST_F(ReaderTest, OpenNodesAndViewsCarryOverParagraphs) {
    ASSERT_TRUE(
        Open("{\\rtf1\\pard {\\v <start \"A\">\\par}"
             "{\\v <start \"B\">\\par}one\\par{\\v <end \"b\">\\par}two\\par"
             "{\\v <view \"Part2\">\\par}three\\par{\\v <start \"C\">\\par}four\\par}"));
    ASSERT_TRUE(ReadAll()) << Error();
    ASSERT_EQ(paragraphs_.size(), 9u);
    Paragraph* one = paragraphs_[2];
    ASSERT_EQ(ApiCountEnclosingNodes(one), 2);
    EXPECT_STREQ(ApiGetEnclosingNode(one, 0), "B");  // innermost first
    EXPECT_STREQ(ApiGetEnclosingNode(one, 1), "A");
    // The END marker names b in lower case and still closes B, so names match without regard to
    // case. A stays open, which leaves one node.
    EXPECT_EQ(ApiCountEnclosingNodes(paragraphs_[3]), 1);  // the END paragraph is outside B
    EXPECT_EQ(ApiCountEnclosingNodes(paragraphs_[4]), 1);
    // Until a VIEW marker is met, paragraphs carry this default document name.
    EXPECT_STREQ(ApiGetParagraphDocumentName(paragraphs_[4]), "_DOC.RTF");
    EXPECT_STREQ(ApiGetParagraphDocumentName(paragraphs_[5]), "Part2");
    // A has no END marker, yet it is no longer open here: VIEW closes the open nodes as it starts
    // a new document name, from its own paragraph on.
    EXPECT_EQ(ApiCountEnclosingNodes(paragraphs_[5]), 0);
    EXPECT_STREQ(ApiGetParagraphDocumentName(paragraphs_[6]), "Part2");
    EXPECT_EQ(ApiCountEnclosingNodes(paragraphs_[6]), 0);
    EXPECT_STREQ(ApiGetEnclosingNode(paragraphs_[8], 0), "C");
}

TEST_F(ReaderTest, SeveralMarkersInOneHiddenRunAreSplitApart) {
    // This repeats the text that stands before the first marker once Only has wrapped the body, so
    // its size, 21, is the offset of that marker. The two must stay in step.
    const std::string prefix = "{\\rtf1\\ansi\\pard {\\v ";
    Paragraph* p = Only("{\\v <end \"A\"> <start \"B\"><html \"<hr>\">}x");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->markers.size(), 2u);
    EXPECT_EQ(p->markers[0].name, "B");  // the last found first
    EXPECT_EQ(p->markers[0].end, 0);
    EXPECT_EQ(p->markers[1].name, "A");
    EXPECT_EQ(p->markers[1].end, 1);
    ASSERT_EQ(p->htmlTags.size(), 1u);
    EXPECT_EQ(p->htmlTags[0].text, "<hr>");
    // Each marker's range is its own text: removing one leaves the other.
    const SourceRange& a = p->markers[1].ranges[0];
    const SourceRange& b = p->markers[0].ranges[0];
    EXPECT_EQ(a.offset, static_cast<LONG>(prefix.size()));
    EXPECT_EQ(a.length, std::string("<end \"A\">").size());
    // The space between the markers belongs to neither range: the first covers 21 to 29, and the
    // second starts at 31.
    EXPECT_EQ(b.offset, static_cast<LONG>(prefix.size() + std::string("<end \"A\"> ").size()));
    EXPECT_EQ(b.length, std::string("<start \"B\">").size());
}

TEST_F(ReaderTest, HtmlBackgroundAndFrames) {
    Paragraph* p = Only(
        "ab{\\v <html \"<b>\">}c{\\v <bkgd \"paper.gif\">}"
        "{\\v <frames cols=\"20%,*\" name=\"x\">}");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, "abc");
    ASSERT_EQ(p->htmlTags.size(), 1u);
    // The position counts visible characters only, so the tag falls after "ab" and before "c", at
    // 2.
    EXPECT_EQ(p->htmlTags[0].position, 2);
    ASSERT_TRUE(p->background.has_value());
    EXPECT_EQ(*p->background, "paper.gif");
    EXPECT_FALSE(p->backgroundRanges.empty());
    ASSERT_TRUE(p->frames.has_value());
    // The frames text is kept whole, with its attribute names and quotes, while the background
    // above is only the name inside the quotes.
    EXPECT_EQ(*p->frames, "cols=\"20%,*\" name=\"x\"");
}

// A hotword is made only when a hidden tag is followed by double-underlined text, which gives its
// start and length; the tag gives the id. In "see Fish Market." the phrase starts at 4 and is 11
// long. The tag before plain text makes no hotword, and a START marker in the same hidden run does
// not get in the way.
TEST_F(ReaderTest, HotwordTags) {
    struct Case {
        const char* body;
        const char* text;
        int hotwords;
        LONG start, length;
        const char* id;
        WORD generated;
    } cases[] = {
        {"{\\v <hotword \"h1\">}{\\uldb Index} page", "Index page", 1, 0, 5, "h1", 0},
        {"see {\\v <HOTWORD \"Fish Market\">}{\\uldb Fish Market}.", "see Fish Market.", 1, 4, 11,
         "Fish Market", 1},
        {"{\\v <hotword \"Nowhere\">}plain", "plain", 0, 0, 0, "", 0},
        {"{\\v <hotword \"The \"\"Anchor\"\" Inn\">}{\\uldb\\b Inn}", "Inn", 1, 0, 3,
         "The \"Anchor\" Inn", 0},
        {"{\\v <hotword \"Caf\\'e9\">}{\\uldb x}", "x", 1, 0, 1, "Caf\xe9", 0},
        {"{\\v <hotword \\u8220\\'93Curly\\u8221\\'94>}{\\uldb y}", "y", 1, 0, 1, "Curly", 0},
        {"{\\v <start \"N\"><hotword \"h\">}{\\uldb z}", "z", 1, 0, 1, "h", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Paragraph* p = Only(c.body);
        if (p) {
            EXPECT_EQ(p->text, c.text);
            ASSERT_EQ(p->hotwords.size(), static_cast<size_t>(c.hotwords));
            // With no hotword expected the list is empty, so element 0 must not be touched.
            if (c.hotwords) {
                EXPECT_EQ(p->hotwords[0].start, c.start);
                EXPECT_EQ(p->hotwords[0].length, c.length);
                EXPECT_EQ(p->hotwords[0].id, c.id);
                EXPECT_EQ(p->hotwords[0].generated, c.generated);
                EXPECT_FALSE(p->hotwords[0].ranges.empty());
            }
        }
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

TEST_F(ReaderTest, UnderlineEndsBeforeFollowingTextSoNoFalseHotword) {
    Paragraph* p = Only("{\\v <hotword \"a\">}\\uldb word\\ulnone  more");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->hotwords.size(), 1u);
    EXPECT_EQ(p->hotwords[0].length, 4);
}

}  // namespace
