// Tests of pictures, objects, fields and notes: picture and object bytes in global memory with a
// placeholder spanning the group, pictures that are not kept, SYMBOL and ASK fields, footnotes
// and annotations with their note marks.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/memory.h"
#include "tests/engine/test_reader_fixture.h"

namespace {

// Copies size bytes out of a global memory block, which is locked only for the copy. The size must
// not exceed the block. A null block gives an empty vector, so a picture without data fails the
// comparison instead of crashing the test.
std::vector<BYTE> Bytes(HGLOBAL block, DWORD size) {
    std::vector<BYTE> out(size);
    if (!block) return {};
    const void* data = GlobalLock(block);
    std::memcpy(out.data(), data, size);
    GlobalUnlock(block);
    return out;
}

// The hex digits are split by a space and a line break, which the reader must skip, and the digits
// inside the nested blipuid group must not be taken as picture data. That leaves 14 digits, or 7
// bytes.
TEST_F(ReaderTest, MetafilePictureGivesItsBytesAndAPlaceholderOverTheGroup) {
    const std::string prefix = "{\\rtf1\\ansi\\pard a";
    const std::string group =
        "{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 "
        "{\\*\\blipuid 00112233}0100090000 03ff\r\n}";
    Paragraph* p = Only("a" + group + "b");
    ASSERT_NE(p, nullptr);
    // The literal is split because b is a hex digit: written in one piece, the escape would run on
    // as \x80b.
    ASSERT_EQ(p->text,
              "a\x80"
              "b");
    ASSERT_EQ(p->pictures.size(), 1u);
    const Picture& pic = p->pictures[0];
    EXPECT_EQ(pic.position, 1);
    EXPECT_EQ(pic.width, 100);
    EXPECT_EQ(pic.height, 50);
    EXPECT_EQ(pic.goalWidth, 1500);
    EXPECT_EQ(pic.goalHeight, 750);
    // The group gives no scale, so 100 percent is the default.
    EXPECT_EQ(pic.scaleX, 100);
    EXPECT_EQ(pic.scaleY, 100);
    EXPECT_TRUE(pic.className.empty());
    // A Windows metafile header: type 1, header size 9 words, version 0x0300.
    std::vector<BYTE> expected = {0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0xff};
    EXPECT_EQ(pic.metafileSize, expected.size());
    EXPECT_EQ(GlobalSize(pic.metafileData), expected.size());
    EXPECT_EQ(Bytes(pic.metafileData, pic.metafileSize), expected);
    // The placeholder stands for the whole group in the source, from its opening brace at offset
    // 18, just after the "a", to its closing brace.
    EXPECT_EQ(p->sourceOffsets[1], static_cast<LONG>(prefix.size()));
    EXPECT_EQ(p->sourceLengths[1], group.size());
    EXPECT_EQ(p->formats[2], 0);  // the group's state ended with it
}

TEST_F(ReaderTest, BinaryMetafileDataIsTaken) {
    // The four bytes after \bin4 and its space are raw data: 01, a closing brace, an opening brace
    // and a backslash. They must be taken by count, since read as RTF the second byte would
    // already end the group. The brace added after them is the real end.
    Paragraph* p = Only(std::string("{\\pict\\wmetafile8\\bin4 ") + "\x01\x7d\x7b\\" + "}x");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->pictures.size(), 1u);
    EXPECT_EQ(Bytes(p->pictures[0].metafileData, p->pictures[0].metafileSize),
              (std::vector<BYTE>{0x01, '}', '{', '\\'}));
    EXPECT_EQ(p->text, "\x80x");
}

// PNG pictures and pictures in hidden text leave neither data nor a placeholder. In the last case
// the PNG alternative is dropped but the metafile in the nonshppict group is kept, so exactly one
// placeholder appears.
TEST_F(ReaderTest, PicturesThatAreNotKept) {
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"{\\pict\\pngblip 89504e47}x", "x"},
        {"{\\v {\\pict\\wmetafile8 0102}}x", "x"},
        {"{\\pict\\pngblip\\b 8950}x", "x"},  // its state ends with the group
        {"{\\*\\shppict{\\pict\\pngblip 8950}}{\\nonshppict{\\pict\\wmetafile8 0102}}x", "\x80x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Paragraph* p = Only(c.body);
        if (p) {
            EXPECT_EQ(p->text, c.text);
            // The last character is the x after the group, which must not inherit hidden or bold
            // from inside it.
            EXPECT_EQ(p->formats.back(), 0);
        }
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

TEST_F(ReaderTest, PictureDataGrowsPastSixtyFourKilobytes) {
    std::string hex;
    // Each turn adds two hex digits for one byte, so 200000 digits give 100000 bytes, well over
    // 65536.
    for (int i = 0; i < 100000; ++i) hex += "a5";
    Paragraph* p = Only("{\\pict\\wmetafile8 " + hex + "}");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->pictures.size(), 1u);
    EXPECT_EQ(p->pictures[0].metafileSize, 100000u);
    // The placeholder's source length counts the digits and also the braces and control words
    // around them.
    EXPECT_GT(p->sourceLengths[0], 200000u);
}

TEST_F(ReaderTest, ObjectGivesClassDataAndResultPicture) {
    const std::string group =
        "{\\object\\objemb{\\*\\objclass Excel.Sheet.8}\\objw100{\\*\\objdata 0105 0000}"
        "{\\result{\\pict\\wmetafile8 0100}}}";
    Paragraph* p = Only("x" + group + "y");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->text, "x\x80y");
    // The object data and its result picture share one entry and one placeholder; the picture
    // inside the result adds none of its own.
    ASSERT_EQ(p->pictures.size(), 1u);
    const Picture& pic = p->pictures[0];
    EXPECT_EQ(pic.className, "Excel.Sheet.8");
    EXPECT_EQ(Bytes(pic.objectData, pic.objectSize), (std::vector<BYTE>{0x01, 0x05, 0x00, 0x00}));
    EXPECT_EQ(Bytes(pic.metafileData, pic.metafileSize), (std::vector<BYTE>{0x01, 0x00}));
    EXPECT_EQ(p->sourceLengths[1], group.size());
}

// SYMBOL puts the same "*" in place of the field whether its result is "x" or empty. ASK leaves no
// text at all, even with a result, and also when its instruction sits in a nested group. Other
// fields show their result, as PAGE shows 3.
TEST_F(ReaderTest, Fields) {
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt x}}y", "*xy"},
        {"{\\field{\\*\\fldinst  SYMBOL 183}{\\fldrslt }}y", "*y"},
        {"{\\field{\\*\\fldinst {ASK name \"Your name?\"}}{\\fldrslt Bob}}y", "y"},
        {"{\\field{\\*\\fldinst  ASK name}{\\fldrslt Bob}}y", "y"},
        {"{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}y", "3y"},
        {"{\\field{\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}", "link"},
    };
    for (const Case& c : cases) ExpectText(c.body, c.text);
}

// Note text stays in the paragraph, with one mark where it starts and one of kind 0 where it ends.
// Kind 1 opens a footnote and kind 2 an annotation. In "abnotec" the note starts at 2 and ends at
// 6. Two adjoining footnotes share position 2, with the end of the first listed before the start
// of the second. Hidden text inside a note does not move its end.
TEST_F(ReaderTest, FootnoteAndAnnotationMarks) {
    struct Case {
        const char* body;
        const char* text;
        std::vector<NoteMark> notes;
    } cases[] = {
        {"ab{\\footnote note}c", "abnotec", {{1, 2, 1, 1}, {0, 6, 1, 1}}},
        {"a{\\*\\footnote n}{\\footnote m}",
         "anm",
         {{1, 1, 1, 1}, {0, 2, 1, 1}, {1, 2, 2, 1}, {0, 3, 2, 1}}},
        {"a{\\*\\atnid X}{\\*\\annotation say}b", "asayb", {{2, 1, 1, 1}, {0, 4, 1, 1}}},
        {"a{\\footnote {\\v hidden}n}", "an", {{1, 1, 1, 1}, {0, 2, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Paragraph* p = Only(c.body);
        if (p) {
            EXPECT_EQ(p->text, c.text);
            // The sizes must agree before the loop, which indexes both lists with the same i.
            ASSERT_EQ(p->notes.size(), c.notes.size());
            for (size_t i = 0; i < c.notes.size(); ++i) {
                EXPECT_EQ(p->notes[i].kind, c.notes[i].kind) << i;
                EXPECT_EQ(p->notes[i].position, c.notes[i].position) << i;
                EXPECT_EQ(p->notes[i].number, c.notes[i].number) << i;
                // The expected value is fixed at 1 for each mark and is not read from the table.
                EXPECT_EQ(p->notes[i].translated, 1) << i;
            }
        }
        CloseSourceDocument(document_, FALSE);
        document_ = nullptr;
    }
}

}  // namespace
