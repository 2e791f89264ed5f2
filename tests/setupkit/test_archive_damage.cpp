// Damaged and hostile archives: every header field spoilt in turn, truncation at every byte of a
// small archive, a flipped data byte, and member names that would reach outside the directory
// extracted into. Each gives a clear error (TSTKT_ERRARCINVALID with the archive's path, or the
// standard header's errors), leaves no work file, and leaves an existing target either as it was
// or, for a member read whole before the damage, replaced by its right content.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/core/codepage.h"
#include "platform/user/lparam_ptr.h"
#include "setupkit/tstk_archive.h"
#include "tests/setupkit/tstk_test_support.h"

namespace {

using lzhtest::Bytes;

constexpr DWORD kTime = 1751371200;

class ArchiveDamage : public tstktest::ToolkitTest {
protected:
    void SetUp() override {
        prose_ = lzhtest::PseudoText(6000, 21);
        MakeSource({{"A.TXT", prose_}, {"B.BIN", Bytes{1, 2, 3, 4, 5}}});
        ASSERT_TRUE(Add("C:\\ARC\\GOOD.000", {"A.TXT", "B.BIN"})) << LastKey();
        good_ = files_.Read("C:\\ARC\\GOOD.000");
    }
    // Extracts the archive into C:\OUT, where both targets exist with old content first.
    bool Extract(const Bytes& archive) {
        files_.Write("C:\\OUT\\A.TXT", std::string("old a"));
        files_.Write("C:\\OUT\\B.BIN", std::string("old b"));
        files_.Write("C:\\ARC\\BAD.000", archive);
        CTstkArchive reader("C:\\ARC\\BAD.000", nullptr, nullptr, FALSE);
        return reader.ExtractTo("C:\\OUT") != FALSE;
    }
    // After a failure: the targets are old or right, nothing else is in C:\OUT.
    void CheckLeftAlone(const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(files_.List("C:\\OUT"), (std::vector<std::string>{"A.TXT", "B.BIN"}));
        const Bytes a = files_.Read("C:\\OUT\\A.TXT");
        EXPECT_TRUE(a == Bytes({'o', 'l', 'd', ' ', 'a'}) || a == prose_);
        const Bytes b = files_.Read("C:\\OUT\\B.BIN");
        EXPECT_TRUE(b == Bytes({'o', 'l', 'd', ' ', 'b'}) || b == Bytes({1, 2, 3, 4, 5}));
    }
    void ExpectInvalid(const std::string& what) {
        ASSERT_NE(LastRaised(), nullptr) << what;
        EXPECT_EQ(LastRaised()->key, "TSTKT_ERRARCINVALID") << what;
        EXPECT_EQ(LastRaised()->a1, "C:\\ARC\\BAD.000") << what;
        CheckLeftAlone(what);
    }

    Bytes prose_;
    Bytes good_;
};

// Offsets in the archive file: the first member's header begins at 62, its header bytes at 64.
TEST_F(ArchiveDamage, EveryHeaderFieldOutOfItsBoundsIsRefused) {
    const std::size_t at = 62;
    const int n = good_[at + 21];
    const std::size_t size = good_[at];
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        bool fixSum;
    } cases[] = {
        {"header sum", [](Bytes& b) { b[at + 1] ^= 0x55; }, false},
        {"S below 25", [](Bytes& b) { b[at] = 24; }, true},
        {"name past S - 25", [n](Bytes& b) { b[at + 21] = static_cast<BYTE>(n + 1); }, true},
        {"level 0", [](Bytes& b) { b[at + 20] = 0; }, true},
        {"level 2", [](Bytes& b) { b[at + 20] = 2; }, true},
        {"unknown method", [](Bytes& b) { b[at + 5] = '7'; }, true},
        {"extension header of 2 bytes", [size](Bytes& b) { b[at + size] = 2; }, true},
        {"extension header past the data",
         [size](Bytes& b) {
             b[at + size] = 0xFF;
             b[at + size + 1] = 0xFF;
         },
         true},
        {"CRC", [n](Bytes& b) { b[at + 22 + static_cast<std::size_t>(n)] ^= 1; }, true},
        {"packed size past the archive", [](Bytes& b) { b[at + 10] = 0x40; }, true},
        {"plain size beyond the stream", [](Bytes& b) { b[at + 13] = 0x10; }, true},
        {"plain size short of the stream", [](Bytes& b) { b[at + 11] -= 1; }, true},
    };
    for (const Case& c : cases) {
        Bytes bad = good_;
        c.spoil(bad);
        if (c.fixSum) tstktest::FixSum(bad, at);
        EXPECT_FALSE(Extract(bad)) << c.what;
        ExpectInvalid(c.what);
    }
    // The stored member: unequal sizes, and a missing end byte.
    const std::size_t second =
        tstktest::HeaderOffsets(Bytes(good_.begin() + 62, good_.end()))[1] + 62;
    Bytes unequal = good_;
    unequal[second + 11] = 4;
    tstktest::FixSum(unequal, second);
    EXPECT_FALSE(Extract(unequal));
    ExpectInvalid("stored sizes differ");
    Bytes noEnd(good_.begin(), good_.end() - 1);
    EXPECT_FALSE(Extract(noEnd));
    ExpectInvalid("no end byte");
}

TEST_F(ArchiveDamage, TruncationAtEveryByteAndAFlippedDataByteAreRefused) {
    ASSERT_TRUE(Extract(good_)) << LastKey();  // the undamaged archive extracts
    for (std::size_t cut = 0; cut < good_.size(); ++cut) {
        const std::string what = "cut at " + std::to_string(cut);
        EXPECT_FALSE(
            Extract(Bytes(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(cut))))
            << what;
        ASSERT_NE(LastRaised(), nullptr);
        const std::string key = LastRaised()->key;
        if (cut < 54)
            EXPECT_EQ(key, "ERR_TFXSTDHDRINVALID") << what;
        else
            EXPECT_EQ(key, "TSTKT_ERRARCINVALID") << what;
        CheckLeftAlone(what);
    }
    const std::size_t dataAt = 62 + 2 + good_[62] + 40;
    for (int bit = 0; bit < 8; ++bit) {
        Bytes flipped = good_;
        flipped[dataAt] ^= static_cast<BYTE>(1 << bit);
        EXPECT_FALSE(Extract(flipped)) << bit;
        ExpectInvalid("flipped bit " + std::to_string(bit));
    }
}

// Names that could reach outside the directory extracted into never reach the owner, and nothing
// is written outside it.
TEST_F(ArchiveDamage, HostileMemberNamesAreRefusedBeforeTheOwnerSeesThem) {
    const char* const names[] = {"..\\x", "\\x",    "C:x", "a\\..\\..\\x", "a/../x",
                                 "",      "a\\\\x", "/x",  "a\\"};
    for (const char* name : names) {
        Bytes archive = tstktest::ArchivePrefix();
        const Bytes member = tstktest::StoredMember(name, Bytes{'e', 'v', 'i', 'l'}, kTime);
        archive.insert(archive.end(), member.begin(), member.end());
        archive.push_back(0);
        files_.Write("C:\\ARC\\BAD.000", archive);
        tstktest::Owner owner;
        CTstkArchive reader("C:\\ARC\\BAD.000", tstktest::Owner::Callback, &owner, FALSE);
        EXPECT_FALSE(reader.ExtractTo("C:\\OUT\\DEEP\\ER")) << name;
        EXPECT_EQ(owner.Count(TSTK_ARC_MEMBER), 0) << name;
        EXPECT_EQ(LastKey(), "TSTKT_ERRARCINVALID") << name;
    }
    // Nothing was written anywhere but the archive itself and the sources.
    for (const std::string& f : files_.List("C:\\"))
        EXPECT_TRUE(f.rfind("ARC/", 0) == 0 || f.rfind("SRC/", 0) == 0) << f;
    // A name of the owner's choosing stands.
    Bytes archive = tstktest::ArchivePrefix();
    const Bytes member = tstktest::StoredMember("plain.txt", Bytes{'o', 'k'}, kTime);
    archive.insert(archive.end(), member.begin(), member.end());
    archive.push_back(0);
    files_.Write("C:\\ARC\\OK.000", archive);
    tstktest::Owner owner;
    owner.answer = [](DWORD event, DWORD parameter) -> DWORD {
        if ((event & 0xFFFF0000) == TSTK_ARC_MEMBER)
            lstrcpyn(LParamToPtr<TstkFileRecord>(static_cast<LPARAM>(parameter))->path,
                     "C:\\ELSEWHERE\\MOVED.TXT", kTstkPathBuffer);
        return 1;
    };
    CTstkArchive reader("C:\\ARC\\OK.000", tstktest::Owner::Callback, &owner, FALSE);
    EXPECT_TRUE(reader.ExtractTo("C:\\OUT")) << LastKey();
    EXPECT_TRUE(files_.Read("C:\\ELSEWHERE\\MOVED.TXT") == Bytes({'o', 'k'}));
}

}  // namespace
