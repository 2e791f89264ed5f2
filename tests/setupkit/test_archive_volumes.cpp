// Split archives: volumes of 1086 and 20000 bytes whose own headers a parser written from the
// format's table checks (volume numbers, flags, the first header that begins in each), the
// volumes' bodies joined into one LHA stream that lhasa tests, and reading back across them:
// members ending exactly at a volume's end, headers cut by a volume's end, members longer than a
// volume, a wrong disk, and the empty archive.
#include <gtest/gtest.h>

#include <algorithm>

#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_file_list.h"
#include "tests/setupkit/tstk_test_support.h"

namespace {

using lzhtest::Bytes;
using tstktest::Owner;

class ArchiveVolumes : public tstktest::ToolkitTest {
protected:
    // Packs the names into C:\OUT\SETUP.STK and splits it into volumes of size bytes named
    // C:\OUT\SETUP.000, .001, ...; answers the volumes' files.
    std::vector<Bytes> Split(const std::vector<std::string>& names, DWORD size) {
        EXPECT_TRUE(Add("C:\\OUT\\SETUP.STK", names)) << LastKey();
        Owner owner;
        owner.volumeSize = size;
        CTstkArchive stk("C:\\OUT\\SETUP.STK", Owner::Callback, &owner, FALSE);
        EXPECT_TRUE(stk.SplitIntoVolumes()) << LastKey();
        std::vector<Bytes> volumes;
        for (WORD n = 0;; ++n) {
            const std::string path = CTstkArchive::VolumeName("C:\\OUT\\SETUP.000", n);
            if (!files_.Exists(path)) break;
            volumes.push_back(files_.Read(path));
        }
        // The owner was asked for every volume in order, with the names of the archive split.
        for (std::size_t n = 0; n < volumes.size(); ++n) {
            const auto e = std::find_if(
                owner.events.begin(), owner.events.end(),
                [&](const tstktest::Event& ev) { return ev.event == TSTK_ARC_NEWVOLUME + n; });
            EXPECT_NE(e, owner.events.end()) << n;
            if (e == owner.events.end()) continue;
            EXPECT_EQ(e->text,
                      CTstkArchive::VolumeName("C:\\OUT\\SETUP.STK", static_cast<WORD>(n)));
        }
        return volumes;
    }

    // Every volume's own header against the joined stream: number n, split flag, continuation
    // on all but the last, the first header (or the end byte) that begins in it, and every volume
    // but the last exactly full.
    Bytes CheckVolumes(const std::vector<Bytes>& volumes, DWORD size) {
        Bytes joined;
        std::vector<std::size_t> starts;
        std::vector<tstktest::Volume> parsed(volumes.size());
        for (std::size_t n = 0; n < volumes.size(); ++n) {
            std::string error;
            EXPECT_TRUE(tstktest::ParseVolume(volumes[n], parsed[n], error)) << error;
            starts.push_back(joined.size());
            joined.insert(joined.end(), parsed[n].body.begin(), parsed[n].body.end());
        }
        const std::vector<std::size_t> headers = tstktest::HeaderOffsets(joined);
        for (std::size_t n = 0; n < volumes.size(); ++n) {
            SCOPED_TRACE("volume " + std::to_string(n));
            const bool last = n + 1 == volumes.size();
            EXPECT_EQ(parsed[n].number, n);
            EXPECT_EQ(parsed[n].flags, last ? 1 : 3);
            if (!last) {
                EXPECT_EQ(volumes[n].size(), size);
            }
            EXPECT_LE(volumes[n].size(), size);
            const std::size_t end = starts[n] + parsed[n].body.size();
            auto h = std::find_if(headers.begin(), headers.end(),
                                  [&](std::size_t at) { return at >= starts[n] && at < end; });
            const DWORD expected =
                h == headers.end() ? 0xFFFFFFFF : static_cast<DWORD>(*h - starts[n]);
            EXPECT_EQ(parsed[n].firstHeader, expected);
        }
        return joined;
    }

    void CheckWithLhasa(const Bytes& joined) {
        lzhtest::ScratchDir dir;
        ASSERT_TRUE(lzhtest::WriteFile(dir.File("joined.lzh"), joined));
        EXPECT_EQ(lzhtest::RunCommand(lzhtest::Quote(tstktest::LhasaTool()) + " tq " +
                                      lzhtest::Quote(dir.File("joined.lzh")) + " >/dev/null 2>&1"),
                  0);
    }

    // Lists the split set by its headers, skipping every member's data across the volumes.
    std::vector<std::string> ListSet() {
        CTstkArchive reader("C:\\OUT\\SETUP.000", nullptr, nullptr, FALSE);
        std::vector<std::string> names;
        if (!reader.Open("C:\\OUT\\SETUP.000", 0x20) || !reader.SeekFirstHeader()) return names;
        BOOL failed = FALSE;
        while (reader.ReadMemberHeader(TSTK_OP_LIST, &failed)) {
            names.push_back(reader.GetMemberName());
            if (!reader.SkipMemberData()) return {"failed skip " + LastKey()};
        }
        if (failed) names.push_back("failed " + LastKey());
        return names;
    }
};

// Stored members sized so that with 1024 data bytes a volume: A ends exactly at volume 0's end;
// B's header begins volume 1; C's header is cut by volume 1's end and C's data fills volume 2
// whole; D follows in volume 3.
TEST_F(ArchiveVolumes, SmallestVolumesPlaceHeadersAsTheFormatSays) {
    MakeSource({{"A", lzhtest::RandomBytes(1024 - 28, 1)},
                {"B", lzhtest::RandomBytes(1024 - 28 - 10, 2)},
                {"C", lzhtest::RandomBytes(2100, 3)},
                {"D", lzhtest::PseudoText(900, 4)}});
    const std::vector<Bytes> volumes = Split({"A", "B", "C", "D"}, 1086);
    ASSERT_GE(volumes.size(), 4u);
    const Bytes joined = CheckVolumes(volumes, 1086);
    tstktest::Volume v1, v2;
    std::string error;
    ASSERT_TRUE(tstktest::ParseVolume(volumes[1], v1, error));
    ASSERT_TRUE(tstktest::ParseVolume(volumes[2], v2, error));
    EXPECT_EQ(v1.firstHeader, 0u);           // B right at the start
    EXPECT_EQ(v2.firstHeader, 0xFFFFFFFFu);  // only C's header's rest and data
    std::vector<tstktest::Member> members;
    ASSERT_TRUE(tstktest::ParseMembers(joined, members, error)) << error;
    ASSERT_EQ(members.size(), 4u);
    CheckWithLhasa(joined);
    EXPECT_EQ(ListSet(), (std::vector<std::string>{"A", "B", "C", "D"}));

    Owner owner;
    CTstkArchive reader("C:\\OUT\\SETUP.000", Owner::Callback, &owner, FALSE);
    ASSERT_TRUE(reader.ExtractTo("C:\\BACK")) << LastKey();
    for (const char* name : {"A", "B", "C", "D"})
        EXPECT_TRUE(files_.Read(std::string("C:\\BACK\\") + name) ==
                    files_.Read(std::string("C:\\SRC\\") + name))
            << name;
    // The reader asked for each later volume once, by its name beside the first.
    EXPECT_EQ(owner.Count(TSTK_ARC_NEXTVOLUME + 1), 1);
    EXPECT_EQ(owner.Count(TSTK_ARC_NEXTVOLUME + static_cast<DWORD>(volumes.size())), 0);
    for (const tstktest::Event& e : owner.events) {
        if ((e.event & 0xFFFF0000) == TSTK_ARC_NEXTVOLUME) {
            EXPECT_EQ(e.text, CTstkArchive::VolumeName("C:\\OUT\\SETUP.000",
                                                       static_cast<WORD>(e.event & 0xFFFF)));
        }
    }
}

TEST_F(ArchiveVolumes, LargerVolumesHoldCompressedMembersAcrossTheirEnds) {
    std::vector<std::pair<std::string, Bytes>> inputs;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        inputs.push_back({"f" + std::to_string(i), i % 3 ? lzhtest::PseudoText(9000 + 1000 * i, i)
                                                         : lzhtest::RandomBytes(7000, i)});
        names.push_back(inputs.back().first);
    }
    MakeSource(inputs);
    const std::vector<Bytes> volumes = Split(names, 20000);
    ASSERT_GE(volumes.size(), 3u);
    const Bytes joined = CheckVolumes(volumes, 20000);
    CheckWithLhasa(joined);
    EXPECT_EQ(ListSet(), names);
    CTstkArchive reader("C:\\OUT\\SETUP.000", nullptr, nullptr, FALSE);
    ASSERT_TRUE(reader.ExtractTo("C:\\BACK")) << LastKey();
    for (const auto& [name, data] : inputs) EXPECT_TRUE(files_.Read("C:\\BACK\\" + name) == data);
}

// A read of more than the last volume holds returns what there is and opens nothing; a disk of
// another number offered for a volume is refused.
TEST_F(ArchiveVolumes, ReadsStopAtTheLastVolumeAndRefuseAWrongOne) {
    MakeSource({{"A", lzhtest::RandomBytes(5000, 9)}});
    const std::vector<Bytes> volumes = Split({"A"}, 1086);
    ASSERT_GE(volumes.size(), 5u);
    std::size_t total = 0;
    for (const Bytes& v : volumes) total += v.size() - 62;
    {
        Owner owner;
        CTstkArchive reader("C:\\OUT\\SETUP.000", Owner::Callback, &owner, FALSE);
        ASSERT_TRUE(reader.Open("C:\\OUT\\SETUP.000", 0x20));
        Bytes all(total + 500);
        UINT got = 0, n = 0;
        while ((n = reader.Read(all.data() + got, 4096)) > 0 && n != 0xFFFF) got += n;
        EXPECT_EQ(got, total);
        EXPECT_EQ(owner.Count(TSTK_ARC_NEXTVOLUME + static_cast<DWORD>(volumes.size())), 0);
        EXPECT_EQ(owner.events.size(), volumes.size() - 1);
    }
    files_.Write("C:\\OUT\\SETUP.002", volumes[3]);
    CTstkArchive reader("C:\\OUT\\SETUP.000", nullptr, nullptr, FALSE);
    EXPECT_FALSE(reader.ExtractTo("C:\\BACK"));
    ASSERT_NE(LastRaised(), nullptr);
    EXPECT_EQ(LastRaised()->key, "TSTKT_ERRARCINVALID");
    EXPECT_EQ(LastRaised()->a1, "C:\\OUT\\SETUP.002");
    EXPECT_FALSE(files_.Exists("C:\\BACK\\A"));
}

// An empty archive is its prefix and the end byte: 63 bytes, split or not, and both read back.
TEST_F(ArchiveVolumes, EmptyArchivesAreSixtyThreeBytesAndReadBack) {
    ASSERT_TRUE(Add("C:\\OUT\\SETUP.STK", {}));
    EXPECT_EQ(files_.Read("C:\\OUT\\SETUP.STK").size(), 63u);
    const std::vector<Bytes> volumes = Split({}, 1086);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].size(), 63u);
    CheckVolumes(volumes, 1086);  // the end byte counts as the volume's first header
    EXPECT_TRUE(ListSet().empty());
    CTstkArchive reader("C:\\OUT\\SETUP.000", nullptr, nullptr, FALSE);
    EXPECT_TRUE(reader.ExtractTo("C:\\BACK")) << LastKey();
}

}  // namespace
