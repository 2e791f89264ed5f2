// Tests of the node-table reader of compiled text files and of the compiler stand-in's writer:
// the independent fixture reads back with its names, values and groups, and the writer writes
// its bytes from the same nodes; the Part's edge cases and the mends (an entry past the count, a
// group count larger than the file).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text_file_node_reader.h"
#include "platform/libs/qvcmp/qvcmp.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/index_support/index_fixtures.h"

namespace {

using idxtest::Fixtures;
using idxtest::Unhex;

struct Node {
    std::string name;
    DWORD value, second;
    LONG group;
    std::string groupName;
};

// The group and its name live outside the loop and go back into each call, so whatever ReadEntry
// leaves alone carries over from the entry before. The start value 12345 would show up in the
// result if the group were never written.
std::vector<Node> ReadAll(LPCSTR path) {
    CTextFileNodeReader reader;
    CFileException error;
    EXPECT_TRUE(reader.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error));
    std::vector<Node> out;
    LONG group = 12345;
    std::string groupName;
    for (LONG i = 0; i < reader.GetCount(); ++i) {
        Node n;
        reader.ReadEntry(i, &n.name, &n.value, &n.second, &group, &groupName);
        n.group = group;
        n.groupName = groupName;
        out.push_back(n);
    }
    return out;
}

class TextFileTest : public testing::Test {
protected:
    qvtest::SandboxDrives sandbox_;
};

// The writer's output is compared with the fixture, and the reader is then given the fixture
// rather than that output. A mistake shared by writer and reader can therefore not cancel out. The
// comparison is in hex so that a difference can be read in the failure message.
TEST_F(TextFileTest, TheFixtureReadsBackAndTheWriterWritesItsBytes) {
    const idxtest::Section& s = Fixtures::Get()["nodes.qvt"];
    std::vector<QvcmpTextNode> nodes;
    for (const auto& line : s.Lines("node"))
        nodes.push_back({Unhex(line[0]), static_cast<DWORD>(std::stoul(line[1])),
                         static_cast<DWORD>(std::stoul(line[2])),
                         static_cast<BYTE>(std::stoul(line[3])), Unhex(line[4])});
    ASSERT_TRUE(QvcmpWriteTextFile("C:\\OUT.QVT", nodes, {0, 2}));
    EXPECT_EQ(idxtest::Hex(idxtest::ReadHostFile(sandbox_.Host("C:\\OUT.QVT"))),
              idxtest::Hex(Fixtures::Get().Bytes("nodes.qvt")));

    idxtest::WriteHostFile(sandbox_.Host("C:\\FIX.QVT"), Fixtures::Get().Bytes("nodes.qvt"));
    const std::vector<Node> read = ReadAll("C:\\FIX.QVT");
    const auto lines = s.Lines("node");
    // An ASSERT, because the loop uses one index for both lists.
    ASSERT_EQ(read.size(), lines.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, Unhex(lines[i][0]));
        EXPECT_EQ(read[i].value, std::stoul(lines[i][1]));
        EXPECT_EQ(read[i].second, std::stoul(lines[i][2]));
        // The last column is the expected group. It is not handed to the writer, which gets the
        // list {0, 2} instead, so the reader has to work it out from the file.
        EXPECT_EQ(read[i].group, std::stol(lines[i][5]));
    }
    EXPECT_EQ(read[1].groupName, "Introduction");
    EXPECT_EQ(read[3].groupName, "Details");
    // Refused input: a node without a name, and then the good nodes with the group list {1, 0}.
    EXPECT_FALSE(QvcmpWriteTextFile("C:\\BAD.QVT", {{"", 0, 0, 0, ""}}, {}));
    EXPECT_FALSE(QvcmpWriteTextFile("C:\\BAD.QVT", nodes, {1, 0}));
}

// The second node reports "One", the name of the first node, as its group name; the "x" given with
// that first node does not appear.
TEST_F(TextFileTest, WithoutGroupsEveryNodeIsInGroupZero) {
    ASSERT_TRUE(QvcmpWriteTextFile("C:\\N.QVT", {{"One", 1, 2, 0, "x"}, {"Two", 3, 4, 0, ""}}, {}));
    const std::vector<Node> read = ReadAll("C:\\N.QVT");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].group, 0);
    EXPECT_EQ(read[1].group, 0);
    EXPECT_EQ(read[1].groupName, "One");
}

TEST_F(TextFileTest, GetCountReadsOnlyTheHeaderAndTheCount) {
    ASSERT_TRUE(QvcmpWriteTextFile("C:\\N.QVT", {{"One", 1, 2, 0, ""}}, {0}));
    std::string bytes = idxtest::ReadHostFile(sandbox_.Host("C:\\N.QVT"));
    // With one group, the file ends in a 4-byte count and one 4-byte entry, together the 8 bytes
    // removed here.
    bytes.resize(bytes.size() - 8);  // the group array is gone
    idxtest::WriteHostFile(sandbox_.Host("C:\\N.QVT"), bytes);
    CTextFileNodeReader reader;
    ASSERT_TRUE(reader.Open("C:\\N.QVT", CFile::modeRead, nullptr));
    // Opening and counting still work on the shortened file. The missing array is noticed when the
    // first entry is read, so a damaged file can pass Open and errors must be expected from
    // ReadEntry as well.
    EXPECT_EQ(reader.GetCount(), 1);
    std::string name, group;
    LONG index = -1;
    EXPECT_THROW(reader.ReadEntry(0, &name, nullptr, nullptr, &index, &group), CFileException);
}

TEST_F(TextFileTest, AnEntryPastTheCountAndAnOversizedGroupArrayRaiseEndOfFile) {
    ASSERT_TRUE(QvcmpWriteTextFile("C:\\N.QVT", {{"One", 1, 2, 0, ""}}, {}));
    CTextFileNodeReader reader;
    ASSERT_TRUE(reader.Open("C:\\N.QVT", CFile::modeRead, nullptr));
    std::string name, group;
    LONG index = -1;
    // A good read first, which shows that the file is sound and that the error below comes from
    // the index. With a count of 1, index 1 is the first one past the end.
    reader.ReadEntry(0, &name, nullptr, nullptr, &index, &group);
    try {
        reader.ReadEntry(1, &name, nullptr, nullptr, &index, &group);
        ADD_FAILURE() << "an entry past the count was read";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::endOfFile);
    }
    // The same reader is opened again below on changed bytes, so nothing remembered about the
    // groups may survive from the first file.
    reader.Close();

    std::string bytes = idxtest::ReadHostFile(sandbox_.Host("C:\\N.QVT"));
    // Written without groups, the file ends with the group count alone, so the last four bytes are
    // that count.
    const size_t groups = bytes.size() - 4;
    // Little-endian 0x3FFFFFFF, or 1073741823 groups. At four bytes each that makes 4294967292,
    // which a signed 32-bit size would take for -4, so a plain "too large" test on such a size
    // would miss it.
    bytes.replace(groups, 4, std::string("\xff\xff\xff\x3f", 4));
    idxtest::WriteHostFile(sandbox_.Host("C:\\N.QVT"), bytes);
    ASSERT_TRUE(reader.Open("C:\\N.QVT", CFile::modeRead, nullptr));
    try {
        reader.ReadEntry(0, &name, nullptr, nullptr, &index, &group);
        ADD_FAILURE() << "a group count beyond the file was taken";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::endOfFile);
    }
    // Open reports a missing file through its result and the error object, whereas ReadEntry
    // throws.
    CFileException error;
    EXPECT_FALSE(reader.Open("C:\\NONE.QVT", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
}

TEST_F(TextFileTest, ANameRecordOffsetAtOrPastTheEndRaisesEndOfFile) {
    // Read as little-endian these are 0x7FFFFFFF, 0xFFFFFFFE and 0xFFFFFFFF. The first lies far
    // past the end; the other two are -2 and -1 when taken as signed, so a check against the upper
    // end alone would let them through.
    for (const char* offset : {"\xff\xff\xff\x7f", "\xfe\xff\xff\xff", "\xff\xff\xff\xff"}) {
        ASSERT_TRUE(QvcmpWriteTextFile("C:\\N.QVT", {{"One", 1, 2, 0, ""}}, {}));
        std::string bytes = idxtest::ReadHostFile(sandbox_.Host("C:\\N.QVT"));
        // Joins the first three bytes, lowest first, into the position of the table: 10 01 00 in
        // hex would give 272. The casts matter because a plain char can be negative, and a byte
        // such as 0x90 would then spoil the sum.
        const auto table = static_cast<unsigned char>(bytes[0]) |
                           static_cast<unsigned char>(bytes[1]) << 8 |
                           static_cast<unsigned char>(bytes[2]) << 16;
        // Overwrites just the first entry's name record offset, so the count and the rest of the
        // file stay valid and Open still succeeds.
        bytes.replace(table + 4, 4, std::string(offset, 4));
        idxtest::WriteHostFile(sandbox_.Host("C:\\N.QVT"), bytes);
        CTextFileNodeReader reader;
        ASSERT_TRUE(reader.Open("C:\\N.QVT", CFile::modeRead, nullptr));
        std::string name, group;
        LONG index = -1;
        try {
            reader.ReadEntry(0, &name, nullptr, nullptr, &index, &group);
            ADD_FAILURE() << "a name record beyond the file was read";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::endOfFile);
        }
    }
}

}  // namespace
