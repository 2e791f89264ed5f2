// The setup archive against outside judges: members written exactly as the format's table says
// (checked by a parser written from it), read back by lhasa, liblhasa's archive reader and jlha
// with the 62-byte prefix cut off; and archives made by jlha (level 1 with extension headers,
// -lh5- and -lh0-) behind a prefix, listed and extracted by ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_file_list.h"
#include "tests/setupkit/tstk_test_support.h"

extern "C" {
#include <lha_reader.h>
}

namespace {

using lzhtest::Bytes;
using lzhtest::Quote;
using lzhtest::RunCommand;
using tstktest::Member;

// Fixture whose SetUp packs inputs_ with our own writer and leaves the result in two places:
// archive_ with its prefix for the format parser, and plain.lzh in the scratch directory for the
// outside tools. The last test takes the opposite direction and makes its own archive with jlha.
class ArchiveTools : public tstktest::ToolkitTest {
protected:
    void SetUp() override {
        // With ".txt" the name comes to 226 + 4 = 230 characters, so its header size is 25 + 230 =
        // 255, the most that the one-byte size field can hold.
        const std::string longName(230 - 4, 'n');
        inputs_ = {
            {"empty.dat", Bytes{}},
            {"one.dat", Bytes{'x'}},
            {"noise.bin", lzhtest::RandomBytes(70000, 5)},
            {"prose.txt", lzhtest::PseudoText(120000, 6)},
            {"run.dat", lzhtest::Run(1 << 20, 'a')},
            {"sub\\x", lzhtest::PseudoText(3000, 7)},
            {longName + ".txt", lzhtest::PseudoText(500, 8)},
        };
        MakeSource(inputs_);
        std::vector<std::string> names;
        for (const auto& [name, data] : inputs_) names.push_back(name);
        ASSERT_TRUE(Add("C:\\OUT\\SETUP.000", names)) << LastKey();
        archive_ = files_.Read("C:\\OUT\\SETUP.000");
        // Guards the step past the prefix below, which would run off the end of a shorter archive.
        ASSERT_GT(archive_.size(), 62u);
        plain_ = Bytes(archive_.begin() + 62, archive_.end());
        // The outside tools need a real file on the host, so the stream goes to the scratch
        // directory rather than through files_.
        ASSERT_TRUE(lzhtest::WriteFile(scratch_.File("plain.lzh"), plain_));
    }

    // Kept as a list, not a map: members are compared with inputs by index, so this order must be
    // the order in which SetUp adds them.
    std::vector<std::pair<std::string, Bytes>> inputs_;
    Bytes archive_;
    Bytes plain_;
    lzhtest::ScratchDir scratch_;
};

TEST_F(ArchiveTools, MembersAreWrittenAsTheFormatSays) {
    tstktest::Volume volume;
    std::string error;
    ASSERT_TRUE(tstktest::ParseVolume(archive_, volume, error)) << error;
    EXPECT_EQ(volume.type, 0x432587BAu);
    EXPECT_EQ(volume.version, 0x00010000u);
    EXPECT_EQ(volume.creator, "TOLVANE Setup Toolkit");
    EXPECT_EQ(volume.number, 0);
    EXPECT_EQ(volume.firstHeader, 0u);
    // An archive that was never split carries no flags; the volumes of a split set carry 3, and
    // the last one 1.
    EXPECT_EQ(volume.flags, 0);
    std::vector<Member> members;
    ASSERT_TRUE(tstktest::ParseMembers(volume.body, members, error)) << error;
    ASSERT_EQ(members.size(), inputs_.size());
    const DWORD time = static_cast<DWORD>(kSummerTime);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const Bytes& input = inputs_[i].second;
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.name, inputs_[i].first);
        // For example sub\x has 5 characters and a header size of 30.
        EXPECT_EQ(m.headerSize, 25 + static_cast<int>(m.name.size()));
        EXPECT_EQ(m.level, 1);
        EXPECT_EQ(m.os, 0x20);
        EXPECT_EQ(m.time, time);
        EXPECT_EQ(m.plain, input.size());
        EXPECT_EQ(m.crc, tstktest::Crc16(input));
        // Random bytes do not shrink and inputs of 0 or 1 byte have nothing to gain, so those are
        // expected stored; every other input must be compressed.
        const bool compresses = inputs_[i].first != "noise.bin" && input.size() > 1;
        EXPECT_EQ(m.method, compresses ? "-lh5-" : "-lh0-");
        if (m.method == "-lh0-") {
            EXPECT_EQ(m.packed, m.plain);
            EXPECT_EQ(m.data, input);
        } else {
            // Strictly less: a member that gains nothing from compression has to be stored
            // instead.
            EXPECT_LT(m.packed, m.plain);
        }
    }
}

TEST_F(ArchiveTools, LhasaAndJlhaTestAndExtractEveryMember) {
    struct Tool {
        std::string test, extract;
    } tools[] = {{Quote(tstktest::LhasaTool()) + " tq", Quote(tstktest::LhasaTool()) + " xq"},
                 {Quote(tstktest::JlhaTool()) + " tq", Quote(tstktest::JlhaTool()) + " xq"}};
    // Gives each tool its own directory, x0 then x1, so files left by the first cannot pass for
    // the second's output.
    int round = 0;
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.test);
        EXPECT_EQ(
            RunCommand(tool.test + " " + Quote(scratch_.File("plain.lzh")) + " >/dev/null 2>&1"), 0)
            << "is the tool installed? scripts/setup.sh";
        const std::string out = scratch_.File("x" + std::to_string(round++));
        std::filesystem::create_directory(out);
        // The tools extract into the current directory, hence the cd in the same shell command.
        EXPECT_EQ(RunCommand("cd " + Quote(out) + " && " + tool.extract + " " +
                             Quote(scratch_.File("plain.lzh")) + " >/dev/null 2>&1"),
                  0);
        for (const auto& [name, data] : inputs_) {
            // The tools do not know OS byte 0x20: sub\x may come out as one file of that name.
            std::string slashed = name;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            Bytes got;
            ASSERT_TRUE(lzhtest::ReadFile(out + "/" + name, got) ||
                        lzhtest::ReadFile(out + "/" + slashed, got))
                << name;
            EXPECT_TRUE(got == data) << name;
        }
    }
}

TEST_F(ArchiveTools, LiblhasaReadsEveryMemberWithItsNameMethodSizesAndCrc) {
    std::string path = scratch_.File("plain.lzh");
    LHAInputStream* stream = lha_input_stream_from(path.data());
    ASSERT_NE(stream, nullptr);
    LHAReader* reader = lha_reader_new(stream);
    ASSERT_NE(reader, nullptr);
    std::size_t i = 0;
    while (LHAFileHeader* header = lha_reader_next_file(reader)) {
        // Stops an archive with surplus members before inputs_ is indexed past its end.
        ASSERT_LT(i, inputs_.size());
        const auto& [name, data] = inputs_[i++];
        SCOPED_TRACE(name);
        // The library splits a name into directory and file parts, and either may be null; sub\x
        // comes back as "sub/" and "x".
        const std::string full = std::string(header->path ? header->path : "") +
                                 (header->filename ? header->filename : "");
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        EXPECT_EQ(full, slashed);
        EXPECT_EQ(header->header_level, 1);
        EXPECT_EQ(header->length, data.size());
        EXPECT_EQ(header->crc, tstktest::Crc16(data));
        EXPECT_EQ(std::string(header->compress_method),
                  data.size() > 1 && name != "noise.bin" ? "-lh5-" : "-lh0-");
        // One byte of room beyond the expected size lets a member that decodes too long show up as
        // a mismatch, and gives the empty member a real buffer. Once the buffer is full the next
        // read asks for 0 bytes, which ends the loop.
        Bytes got(data.size() + 1);
        std::size_t n = 0;
        while (std::size_t r = lha_reader_read(reader, got.data() + n, got.size() - n)) n += r;
        got.resize(n);
        EXPECT_TRUE(got == data);
    }
    // The loop also ends when the library fails on a header, so the count shows whether every
    // member was reached.
    EXPECT_EQ(i, inputs_.size());
    // The reader goes first because it still refers to the stream.
    lha_reader_free(reader);
    lha_input_stream_free(stream);
}

// jlha's level-1 archives carry extension headers; behind the prefix ours lists and extracts them
// with their CRCs checked.
TEST_F(ArchiveTools, OursExtractsJlhaArchives) {
    const std::string dir = scratch_.File("jlha");
    std::filesystem::create_directory(dir);
    std::map<std::string, Bytes> inputs = {{"prose.txt", lzhtest::PseudoText(40000, 9)},
                                           {"noise.bin", lzhtest::RandomBytes(5000, 10)},
                                           {"empty.dat", Bytes{}}};
    for (const auto& [name, data] : inputs) ASSERT_TRUE(lzhtest::WriteFile(dir + "/" + name, data));
    // Run from inside the directory so that the members are stored under bare names, which the
    // extraction check below relies on.
    ASSERT_EQ(RunCommand("cd " + Quote(dir) + " && " + Quote(tstktest::JlhaTool()) +
                         " a1q j.lzh prose.txt noise.bin empty.dat >/dev/null 2>&1"),
              0);
    Bytes lzh;
    ASSERT_TRUE(lzhtest::ReadFile(dir + "/j.lzh", lzh));
    // jlha may leave off the end byte; the format ends with one.
    if (lzh.empty() || lzh.back() != 0) lzh.push_back(0);
    Bytes archive = tstktest::ArchivePrefix();
    archive.insert(archive.end(), lzh.begin(), lzh.end());
    files_.Write("C:\\IN\\JLHA.000", archive);

    std::set<std::string> methods;
    {
        CTstkArchive list("C:\\IN\\JLHA.000", nullptr, nullptr, FALSE);
        ASSERT_TRUE(list.Open("C:\\IN\\JLHA.000", 0x20));
        BOOL failed = FALSE;
        while (list.ReadMemberHeader(TSTK_OP_LIST, &failed)) {
            methods.insert(list.GetMethod());
            // The last two bytes of a level-1 header give the size of the extension header that
            // follows; both zero would mean there is none.
            const BYTE* h = list.GetHeaderBytes();
            EXPECT_NE(h[list.GetHeaderSize() - 2] | h[list.GetHeaderSize() - 1], 0)
                << "an extension header follows";
            // Each header must be followed by a skip or a read of its data, or the next header
            // would be looked for inside this member.
            ASSERT_TRUE(list.SkipMemberData()) << LastKey();
        }
        // ReadMemberHeader answers false both at the end byte and on damage; only this flag tells
        // the two apart.
        EXPECT_FALSE(failed) << LastKey();
    }
    // Both methods must have occurred, so the extraction below covers stored and compressed
    // members alike.
    EXPECT_EQ(methods, (std::set<std::string>{"-lh0-", "-lh5-"}));

    tstktest::Owner owner;
    CTstkArchive reader("C:\\IN\\JLHA.000", tstktest::Owner::Callback, &owner, FALSE);
    ASSERT_TRUE(reader.ExtractTo("C:\\JOUT")) << LastKey();
    for (const auto& [name, data] : inputs)
        EXPECT_TRUE(files_.Read("C:\\JOUT\\" + name) == data) << name;
    // The empty member counts too: it is announced and finished like the others.
    EXPECT_EQ(owner.Count(TSTK_ARC_MEMBER), 3);
    EXPECT_EQ(owner.Count(TSTK_ARC_MEMBERDONE), 3);
    EXPECT_EQ(files_.List("C:\\JOUT").size(), 3u);  // no work files left
}

}  // namespace
