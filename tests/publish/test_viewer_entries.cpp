// The entry strings of viewer frames and access-bar buttons: Format and Parse of each record as a
// table of entries and the records they give.
#include <gtest/gtest.h>

#include "publish/entries/viewer_entries.h"

namespace {

// Format may also change the record it is given, so each case checks m_size after the call as well
// as the text.
TEST(ViewerFrameTest, FormatNormalisesTheSizeAndParseStopsAtAMissingSeparator) {
    struct Case {
        // In these rows sizing 0 turns a size of 250 into -1, and sizing 1 turns 0 into -1 but
        // keeps 60.
        short sizing, size;
        // The literals are split after \x01 because a hex escape takes in every hex digit that
        // follows: joined to the 3 it would be the single character 0x13.
        const char* entry;
        short sizeAfter;
    } formats[] = {
        {0, 250,
         "B\x01"
         "3\x01"
         "2\x01"
         "0\x01-1",
         -1},
        {1, 0,
         "B\x01"
         "3\x01"
         "2\x01"
         "1\x01-1",
         -1},
        {1, 60,
         "B\x01"
         "3\x01"
         "2\x01"
         "1\x01"
         "60",
         60},
    };
    for (const Case& c : formats) {
        CViewerFrame f;
        f.m_name = "B";
        f.m_target = 3;
        f.m_position = 2;
        f.m_sizing = c.sizing;
        f.m_size = c.size;
        std::string entry;
        EXPECT_EQ(CViewerFrame::Format(entry, f), c.entry);
        EXPECT_EQ(f.m_size, c.sizeAfter);
    }

    struct ParseCase {
        // A number before the last field counts only once its separator is found, so "2" straight
        // after the name leaves the target alone. The size needs no separator, text after it is
        // ignored, and "x1" reads as 0.
        const char* entry;
        const char* name;
        short target, position, sizing, size;
    } parses[] = {
        {"Top\x01"
         "3\x01"
         "2\x01"
         "0\x01-1",
         "Top", 3, 2, 0, -1},
        {"no separator", "<blank>", 9, 9, 9, 9},
        {"N\x01"
         "2",
         "N", 9, 9, 9, 9},
        {"N\x01"
         "2\x01"
         "x1\x01"
         "1",
         "N", 2, 0, 9, 9},
        {"N\x01"
         "+1\x01"
         "1\x01"
         "2\x01"
         "77\x01"
         "8",
         "N", 1, 1, 2, 77},
    };
    for (const ParseCase& c : parses) {
        CViewerFrame f;
        // No entry contains a 9, so a 9 afterwards marks a field Parse did not touch. The name is
        // left as constructed, which is where "<blank>" comes from.
        f.m_target = f.m_position = f.m_sizing = f.m_size = 9;
        CViewerFrame::Parse(c.entry, f);
        EXPECT_EQ(f.m_name, c.name) << c.entry;
        EXPECT_EQ(f.m_target, c.target) << c.entry;
        EXPECT_EQ(f.m_position, c.position) << c.entry;
        EXPECT_EQ(f.m_sizing, c.sizing) << c.entry;
        EXPECT_EQ(f.m_size, c.size) << c.entry;
    }
}

TEST(AccessNodeTest, FormatAndParseOfEachKind) {
    CAccessNode macro;
    macro.m_caption = "Run";
    macro.m_kind = kAccessMacro;
    macro.m_macro = "Go";
    std::string entry;
    // The empty status keeps its separator, so the kind letter stays the third field.
    EXPECT_EQ(CAccessNode::Format(entry, macro), std::string("Run\x01\x01M\x01Go"));
    CAccessNode index;
    index.m_caption = "C";
    index.m_status = "m";
    index.m_kind = kAccessIndex;
    index.m_indexName = "Main";
    EXPECT_EQ(CAccessNode::Format(entry, index), std::string("C\x01m\x01I\x01\x01Main"));
    CAccessNode none;
    // A node without a kind adds nothing, and the string's earlier text must survive.
    entry = "kept";
    EXPECT_EQ(CAccessNode::Format(entry, none), "kept");

    struct Case {
        const char* entry;
        // The kind letter is matched by case: "t" gives 0 and its TOC is dropped. A lone caption
        // is kept, unlike a frame's lone name.
        short kind;
        const char *caption, *status, *nodeId, *macro, *index, *indexName;
    } cases[] = {
        {"Contents\x01Table of contents\x01T\x01TOC", kAccessText, "Contents", "Table of contents",
         "TOC", "", "", ""},
        {"c\x01m\x01t\x01TOC", 0, "c", "m", "", "", "", ""},
        {"c\x01m\x01I\x01x", kAccessIndex, "c", "m", "", "", "x", ""},
        {"c\x01m\x01M\x01Go", kAccessMacro, "c", "m", "", "Go", "", ""},
        {"c", 0, "c", "", "", "", "", ""},
        {"", 0, "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        CAccessNode n;
        CAccessNode::Parse(c.entry, n);
        EXPECT_EQ(n.m_kind, c.kind) << c.entry;
        EXPECT_EQ(n.m_caption, c.caption) << c.entry;
        EXPECT_EQ(n.m_status, c.status) << c.entry;
        EXPECT_EQ(n.m_nodeId, c.nodeId) << c.entry;
        EXPECT_EQ(n.m_macro, c.macro) << c.entry;
        EXPECT_EQ(n.m_index, c.index) << c.entry;
        EXPECT_EQ(n.m_indexName, c.indexName) << c.entry;
    }
}

}  // namespace
