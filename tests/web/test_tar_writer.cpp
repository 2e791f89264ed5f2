// Tests of the tar writer: the header fields and checksum, the directory entries, the data blocks
// and the end block, checked by a header reader of our own and read back by GNU tar, bsdtar and
// Python's tarfile (names, sizes, bytes and modification times to the odd second); refused names
// and failing writes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/web/web_test_support.h"
#include "web/tar_writer.h"

using webtest::Bytes;
using webtest::Quote;

namespace {

// One entry as our reader sees it.
struct Entry {
    // Where an 'L' entry came before this one, this is the full long name and not the cut one of
    // its own header.
    std::string name;
    // '5' for a folder and NUL for a file; 'L' entries are used up by the reader and do not appear
    // in its result.
    char type = 0;
    long long size = 0;
    long long mtime = 0;
    unsigned mode = 0;
    // Exactly size bytes, without the zeros that fill the last block.
    Bytes data;
};

// Skips leading blanks and stops at the first byte that is no octal digit, so the blank and NUL
// after the digits end the number. "   755 " gives 7*64 + 5*8 + 5 = 493; a field of blanks gives
// 0, without an error.
long long ParseOctal(const BYTE* p, int width) {
    long long v = 0;
    int i = 0;
    while (i < width && p[i] == ' ') ++i;
    for (; i < width && p[i] >= '0' && p[i] <= '7'; ++i) v = v * 8 + (p[i] - '0');
    return v;
}

// Reads the archive strictly: every header's checksum, data in whole blocks, exactly one zero end
// block at the very end. Fails the test on anything else.
std::vector<Entry> ReadArchive(const Bytes& archive) {
    std::vector<Entry> entries;
    // Carries a name from an 'L' entry over to the header that follows it; empty when none is
    // waiting.
    std::string longName;
    std::size_t at = 0;
    EXPECT_EQ(archive.size() % kTarBlockSize, 0u);
    // A tail shorter than a block ends the loop, and so counts as a missing end block below.
    while (at + kTarBlockSize <= archive.size()) {
        const BYTE* h = archive.data() + at;
        bool zero = true;
        for (int i = 0; i < kTarBlockSize; ++i) zero = zero && h[i] == 0;
        if (zero) {
            EXPECT_EQ(at + kTarBlockSize, archive.size()) << "the end block is not the last block";
            return entries;
        }
        // The sum is taken over a copy whose own checksum field, bytes 148 to 155, is blanked,
        // because the stored value was computed that way.
        BYTE copy[kTarBlockSize];
        std::memcpy(copy, h, kTarBlockSize);
        std::memset(copy + 148, ' ', 8);
        long long sum = 0;
        for (BYTE b : copy) sum += b;
        EXPECT_EQ(ParseOctal(h + 148, 8), sum) << "checksum at " << at;
        // The field closes with a NUL and then a blank, the reverse of the order that TarOctal
        // leaves.
        EXPECT_EQ(h[154], 0);
        EXPECT_EQ(h[155], ' ');
        Entry e;
        // A name of 100 bytes fills its field and has no NUL after it, so the length must be
        // bounded here.
        e.name.assign(reinterpret_cast<const char*>(h),
                      strnlen(reinterpret_cast<const char*>(h), 100));
        e.mode = static_cast<unsigned>(ParseOctal(h + 100, 8));
        e.size = ParseOctal(h + 124, 12);
        e.mtime = ParseOctal(h + 136, 12);
        e.type = static_cast<char>(h[156]);
        at += kTarBlockSize;
        // Rounds up to whole blocks: 0 bytes take none, 512 take one, and 513 take (513 + 511) /
        // 512 = 2.
        const std::size_t blocks =
            static_cast<std::size_t>((e.size + kTarBlockSize - 1) / kTarBlockSize);
        // Tested before the data is copied, since a wrong size would otherwise send the iterators
        // past the end of the archive.
        if (at + blocks * kTarBlockSize > archive.size()) {
            ADD_FAILURE() << "data of " << e.name << " runs past the end";
            return entries;
        }
        e.data.assign(archive.begin() + static_cast<long>(at),
                      archive.begin() + static_cast<long>(at + static_cast<std::size_t>(e.size)));
        // From the end of the data to the block boundary: 511 zero bytes after 513 bytes of data,
        // none after 512.
        for (std::size_t i = at + static_cast<std::size_t>(e.size); i < at + blocks * kTarBlockSize;
             ++i) {
            EXPECT_EQ(archive[i], 0) << "padding of " << e.name;
        }
        at += blocks * kTarBlockSize;
        if (e.type == 'L') {
            longName.assign(e.data.begin(), e.data.end());
            // Cuts the name at its first NUL, so a terminator stored with the data does not become
            // part of it.
            longName = longName.c_str();
            continue;
        }
        if (!longName.empty()) {
            // The short header must still hold the first 100 bytes of the long name, which is what
            // a reader that ignores 'L' entries would show.
            EXPECT_EQ(e.name, longName.substr(0, 100));
            e.name = longName;
            // Without this the next entry would be given the same long name.
            longName.clear();
        }
        entries.push_back(e);
    }
    ADD_FAILURE() << "no end block";
    return entries;
}

// The same size and seed give the same bytes, so tests build the expected data anew instead of
// keeping it. The arithmetic wraps as unsigned, and each byte comes from bits 16 to 23 because the
// low bits of such a generator repeat after a short cycle.
Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<BYTE>(x >> 16);
    }
    return b;
}

// DOS packed date and time of 2021-03-04 05:06:08 plus `step` minutes.
void DosTime(unsigned step, unsigned* date, unsigned* time) {
    *date = (41u << 9) | (3u << 5) | 4u;
    *time = (5u << 11) | ((6u + step) << 5) | 4u;
}

// Gives each test its own drives, a folder for sources and an open, empty archive. A test adds
// entries through archive_, usually ends them with TarEnd, and then calls CloseAndRead to see the
// bytes.
class TarWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(_dos_mkdir("C:\\SRC"), 0u);
        ASSERT_EQ(_dos_mkdir("C:\\OUT"), 0u);
        ASSERT_EQ(_dos_creat(archivePath_, _A_NORMAL, &archive_), 0u);
    }
    void TearDown() override {
        // CloseAndRead leaves -1 here, so the handle is not closed twice.
        if (archive_ >= 0) _dos_close(archive_);
    }

    // Writes a source file with the given bytes and a DOS time `step` minutes past the base.
    std::string Source(const std::string& name, const Bytes& data, unsigned step = 0) {
        const std::string path = "C:\\SRC\\" + name;
        int h = -1;
        EXPECT_EQ(_dos_creat(path.c_str(), _A_NORMAL, &h), 0u);
        unsigned written = 0;
        // For an empty file, creating it is enough.
        if (!data.empty()) {
            EXPECT_EQ(_dos_write(h, data.data(), static_cast<unsigned>(data.size()), &written), 0u);
        }
        unsigned date, time;
        DosTime(step, &date, &time);
        // Set after the data is written, as a later write would move the time again, and before
        // the close, as the call needs the open handle.
        EXPECT_EQ(_dos_setftime(h, date, time), 0u);
        _dos_close(h);
        return path;
    }

    // Ends the use of the archive: after this archive_ is -1, and a test that wants to write more
    // must open it again.
    Bytes CloseAndRead() {
        _dos_close(archive_);
        archive_ = -1;
        Bytes data;
        EXPECT_TRUE(webtest::ReadHostFile(drives_.Host(archivePath_), data));
        return data;
    }

    qvtest::SandboxDrives drives_;
    const char* archivePath_ = "C:\\OUT\\project.tar";
    int archive_ = -1;
};

// A field of width w holds w - 2 digits padded with blanks on the left, then a blank and a NUL.
// The cases include numbers that fill the digits completely: 0777777 has six for width 8, and
// 0xFFFFFFFF has eleven for width 13.
TEST(TarOctal, WritesRightAlignedDigitsBlankAndNul) {
    struct Case {
        DWORD number;
        int width;
        const char* expected;  // width bytes
    } cases[] = {
        {0755, 8, "   755 \0"},
        {0644, 8, "   644 \0"},
        {0, 8, "     0 \0"},
        {0777777, 8, "777777 \0"},
        {0, 13, "          0 \0"},
        {513, 13, "       1001 \0"},
        {0xFFFFFFFFu, 13, "37777777777 \0"},
    };
    for (const Case& c : cases) {
        char field[16];
        // Filled with a mark so that a write beyond the width shows; the widest case, 13, still
        // leaves marked bytes after it.
        std::memset(field, 'x', sizeof field);
        TarOctal(c.number, c.width, field);
        // Both strings are built with an explicit length because the NUL at the end of the field
        // is part of what is compared.
        EXPECT_EQ(std::string(field, static_cast<std::size_t>(c.width)),
                  std::string(c.expected, static_cast<std::size_t>(c.width)))
            << c.number;
        EXPECT_EQ(field[c.width], 'x') << "wrote past the field";
    }
}

// The header starts with pattern bytes in the checksum field too, so the test fails if the old
// contents of the field are counted.
TEST(TarChecksum, IsTheSumWithTheFieldAsBlanks) {
    BYTE header[kTarBlockSize] = {};
    const Bytes fill = Pattern(kTarBlockSize, 3);
    std::memcpy(header, fill.data(), kTarBlockSize);
    TarChecksum(header);
    // The eight bytes of the field count as blanks, 8 * 32 = 256. The largest possible sum, 504 *
    // 255 + 256 = 128776, is 373410 in octal and fits the six digits.
    long long sum = 8 * ' ';
    for (int i = 0; i < kTarBlockSize; ++i) {
        if (i < 148 || i >= 156) sum += fill[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(ParseOctal(header + 148, 6), sum);
    EXPECT_EQ(header[148 + 6], 0);
    EXPECT_EQ(header[148 + 7], ' ');
    for (int i = 148; i < 154; ++i)
        EXPECT_TRUE(header[i] == ' ' || (header[i] >= '0' && header[i] <= '7'));
}

// The third add names the same folders in lower case: it brings no new folder entries, yet its own
// name keeps the case it was given. The fourth has no folder and so adds a file entry alone, which
// makes six entries in all.
TEST_F(TarWriterTest, FolderEntriesPrecedeTheFileOnceEachWithoutRegardToCase) {
    const std::string a = Source("a.htm", Pattern(10, 1));
    const std::string b = Source("b.htm", Pattern(20, 2));
    const std::string c = Source("c.htm", Pattern(30, 3));
    ASSERT_EQ(TarAddFile(archive_, a.c_str(), "A\\B", "a.htm"), 1);
    ASSERT_EQ(TarAddFile(archive_, b.c_str(), "A\\B", "b.htm"), 1);
    ASSERT_EQ(TarAddFile(archive_, c.c_str(), "a\\b", "c.htm"), 1);
    ASSERT_EQ(TarAddFile(archive_, c.c_str(), "", "top.htm"), 1);
    ASSERT_EQ(TarEnd(archive_), 1);
    const auto entries = ReadArchive(CloseAndRead());
    struct Expect {
        const char* name;
        char type;
        unsigned mode;
        long long size;
    } expected[] = {{"A", '5', 0755, 0},           {"A/B", '5', 0755, 0},
                    {"A/B/a.htm", '\0', 0644, 10}, {"A/B/b.htm", '\0', 0644, 20},
                    {"a/b/c.htm", '\0', 0644, 30}, {"top.htm", '\0', 0644, 30}};
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(entries[i].mode, expected[i].mode) << expected[i].name;
        EXPECT_EQ(entries[i].size, expected[i].size) << expected[i].name;
    }
    EXPECT_EQ(entries[4].data, Pattern(30, 3));
}

// The writer remembers between calls which folders it has written. If TarEnd did not drop them,
// the second archive would hold a.htm without the entry for X, one entry instead of two.
TEST_F(TarWriterTest, TarEndForgetsTheFoldersOfTheArchive) {
    const std::string a = Source("a.htm", Pattern(10, 1));
    ASSERT_EQ(TarAddFile(archive_, a.c_str(), "X", "a.htm"), 1);
    ASSERT_EQ(TarEnd(archive_), 1);
    _dos_close(archive_);
    // Creating the file again empties it, so what is read below comes from the second round alone.
    ASSERT_EQ(_dos_creat(archivePath_, _A_NORMAL, &archive_), 0u);
    ASSERT_EQ(TarAddFile(archive_, a.c_str(), "X", "a.htm"), 1);
    ASSERT_EQ(TarEnd(archive_), 1);
    const auto entries = ReadArchive(CloseAndRead());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "X");
    EXPECT_EQ(entries[0].type, '5');
}

TEST_F(TarWriterTest, DataTakesWholeBlocksAndOneZeroBlockEndsTheArchive) {
    // Sizes on both sides of the block boundaries, where rounding goes wrong first.
    const std::size_t sizes[] = {0, 1, 511, 512, 513, 1024, 5000};
    std::size_t expectedLength = 0;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string path = Source(name, Pattern(sizes[i], static_cast<unsigned>(i)));
        ASSERT_EQ(TarAddFile(archive_, path.c_str(), "", name.c_str()), 1) << sizes[i];
        // One header block plus the data rounded up. The seven files take 7 + 17 = 24 blocks,
        // 12288 bytes, and the end block brings the archive to 12800.
        expectedLength += kTarBlockSize * (1 + (sizes[i] + kTarBlockSize - 1) / kTarBlockSize);
    }
    ASSERT_EQ(TarEnd(archive_), 1);
    const Bytes archive = CloseAndRead();
    EXPECT_EQ(archive.size(), expectedLength + kTarBlockSize);
    const auto entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), std::size(sizes));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].data, Pattern(sizes[i], static_cast<unsigned>(i))) << sizes[i];
    }
}

// Refused are a ".." component with either slash, a leading slash, a drive letter and an empty
// file name, whether in the folder or in the name. Some cases pair a good folder with a bad name,
// so both must be judged before the folder's entry is written.
TEST_F(TarWriterTest, RefusedNamesWriteNothing) {
    const std::string a = Source("a.htm", Pattern(10, 1));
    struct Case {
        const char* folder;
        const char* name;
    } refused[] = {
        {"", "..\\a.htm"},  {"..", "a.htm"},    {"A\\..\\..", "a.htm"},
        {"A", "..\\a.htm"}, {"\\ABS", "a.htm"}, {"", "/etc/passwd"},
        {"C:\\X", "a.htm"}, {"", "C:a.htm"},    {"A/../B", "a.htm"},
        {"", ".."},         {"A", ""},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(TarAddFile(archive_, a.c_str(), c.folder, c.name), 0)
            << c.folder << " " << c.name;
    }
    // In the calls of this file the last argument is the length of the folder name.
    EXPECT_EQ(TarAddDirectory(archive_, "..\\UP", 5), 0);
    EXPECT_EQ(TarAddDirectory(archive_, "\\ROOT", 5), 0);
    // TarEnd was not called, so not even an end block may be there.
    EXPECT_TRUE(CloseAndRead().empty());
}

// Two dots are refused as a whole component, not as part of a longer one. The first of the three
// entries is the folder a..b.
TEST_F(TarWriterTest, NamesWithDotsInsideAComponentAreKept) {
    const std::string a = Source("a.htm", Pattern(10, 1));
    ASSERT_EQ(TarAddFile(archive_, a.c_str(), "a..b", "..x.htm"), 1);
    ASSERT_EQ(TarAddFile(archive_, a.c_str(), "", "x..htm"), 1);
    ASSERT_EQ(TarEnd(archive_), 1);
    const auto entries = ReadArchive(CloseAndRead());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "a..b/..x.htm");
    EXPECT_EQ(entries[2].name, "x..htm");
}

// The folder A is new to the archive, so an entry for it left behind would show here as well.
TEST_F(TarWriterTest, MissingSourceAnswersZeroAndWritesNothing) {
    EXPECT_EQ(TarAddFile(archive_, "C:\\SRC\\NONE.HTM", "A", "none.htm"), 0);
    EXPECT_TRUE(CloseAndRead().empty());
}

// The disk is full: the archive may not grow at all (a device such as /dev/full is no file the
// layer opens).
TEST_F(TarWriterTest, WriteToAFullDiskFails) {
    // Maps a drive onto the host's device folder to show that opening a device there answers DOS
    // error 5, access denied; the cap below stands in for the full disk.
    dosns::SetDriveRoot('F', "/dev");
    int device = -1;
    EXPECT_EQ(_dos_open("F:\\full", _O_WRONLY, &device), 5u);
    // Written before the cap is set, because the limit holds for every file this process writes.
    const std::string a = Source("a.htm", Pattern(600, 1));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process; when it is ignored, the write returns an
    // error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = old;
    // Lowers the soft limit and leaves the hard one, so the old value can be put back without
    // privileges.
    full.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    // The results are kept and checked after the limit is restored, so that the test's own output
    // is not capped too.
    const BOOL directory = TarAddDirectory(archive_, "A", 1);
    const BOOL file = TarAddFile(archive_, a.c_str(), "A", "a.htm");
    const BOOL end = TarEnd(archive_);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(directory, 0);
    EXPECT_EQ(file, 0);
    EXPECT_EQ(end, 0);
}

TEST_F(TarWriterTest, ReadOnlyArchiveFails) {
    _dos_close(archive_);
    // The archive exists from SetUp; its new handle goes into archive_, so TearDown closes it.
    ASSERT_EQ(_dos_open(archivePath_, _O_RDONLY, &archive_), 0u);
    const std::string a = Source("a.htm", Pattern(600, 1));
    EXPECT_EQ(TarAddFile(archive_, a.c_str(), "", "a.htm"), 0);
    EXPECT_EQ(TarEnd(archive_), 0);
}

// With the archive's size capped, an add that runs out of room fails, and the archive is cut back
// to the entries before it, so that it still reads.
TEST_F(TarWriterTest, AddThatRunsOutOfRoomCutsTheArchiveBack) {
    const std::string small = Source("small.htm", Pattern(100, 1));
    const std::string big = Source("big.htm", Pattern(3000, 2));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old;
    // Room for 2048 bytes. The first add takes three blocks: folder D, the header and one data
    // block. In the second, the entry for E fits the fourth block but the file does not. Cutting
    // back to 1536 bytes removes E as well and leaves just enough for the end block.
    capped.rlim_cur = 4 * kTarBlockSize;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    const BOOL first = TarAddFile(archive_, small.c_str(), "D", "small.htm");
    const BOOL second = TarAddFile(archive_, big.c_str(), "E", "big.htm");
    const BOOL end = TarEnd(archive_);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // This succeeds only because the failed add gave its block back.
    EXPECT_EQ(end, 1);
    const auto entries = ReadArchive(CloseAndRead());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "D/small.htm");
}

// The outside tools -------------------------------------------------------------------------------

struct Member {
    std::string folder;  // in the archive, DOS form
    std::string name;
    std::size_t size;
};

// 7 + 60 + 1 + 50 = 118 characters, so the deepest folder's own entry is past the 100 bytes of the
// name field too.
const std::string kLongFolder = "LEVEL1\\" + std::string(60, 'f') + "\\" + std::string(50, 'g');

// Must stay below kLongFolder: both are built at run time in the order they are written, and the
// last member copies that string.
const Member kMembers[] = {
    {"", "index.htm", 700},
    {"", "empty.htm", 0},
    {"PICS", "gif0001.gif", 512},
    {"PICS", "gif0002.gif", 1024},
    {"PICS\\DEEP\\DEEPER", "page.htm", 513},
    {"", std::string(100, 'n'), 3},                       // fills the name field exactly
    {"", std::string(101, 'm'), 4},                       // one past it
    {kLongFolder, std::string(120, 'p') + ".htm", 2000},  // folder and name both long
};

// The name as the tools show it: folder and name joined, with forward slashes. Without a folder no
// separator is put in front, so the name stays relative.
std::string ArchiveName(const Member& m) {
    std::string s = m.folder.empty() ? m.name : m.folder + "\\" + m.name;
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

// Builds one archive of all the members for each test and closes it, then leaves the tools to read
// it through host_. Contents follow from a member's index, and mtimes_ holds the times in the same
// order.
class TarToolsTest : public TarWriterTest {
protected:
    void SetUp() override {
        TarWriterTest::SetUp();
        for (std::size_t i = 0; i < std::size(kMembers); ++i) {
            // The source has a short name of its own, so the long names are put to the test in the
            // archive and not in the DOS file calls. The index also moves the time by a minute per
            // member, so times given to the wrong entry would show.
            const std::string path = Source(
                "s" + std::to_string(i), Pattern(kMembers[i].size, 10 + static_cast<unsigned>(i)),
                static_cast<unsigned>(i));
            // An odd second (05:06:07 and on), which a DOS packed time cannot hold.
            const std::string host = drives_.Host(path.c_str());
            ASSERT_TRUE(webtest::SetHostMtime(host, webtest::HostMtime(host) - 1));
            // Read back from the host, so the later comparison uses the time the file really had
            // when it was added.
            mtimes_.push_back(webtest::HostMtime(host));
            ASSERT_EQ(mtimes_.back() % 2, 1);
            ASSERT_EQ(TarAddFile(archive_, path.c_str(), kMembers[i].folder.c_str(),
                                 kMembers[i].name.c_str()),
                      1)
                << kMembers[i].name;
        }
        ASSERT_EQ(TarEnd(archive_), 1);
        // The bytes are not needed here; the call is made to close the archive before a tool opens
        // it.
        CloseAndRead();
        host_ = drives_.Host(archivePath_);
    }

    // Every member extracted under dir with its bytes and modification time.
    void ExpectExtracted(const std::string& dir, const char* tool) {
        for (std::size_t i = 0; i < std::size(kMembers); ++i) {
            const std::string file = dir + "/" + ArchiveName(kMembers[i]);
            Bytes data;
            ASSERT_TRUE(webtest::ReadHostFile(file, data)) << tool << ": " << file;
            EXPECT_EQ(data, Pattern(kMembers[i].size, 10 + static_cast<unsigned>(i)))
                << tool << ": " << file;
            EXPECT_EQ(webtest::HostMtime(file), mtimes_[i]) << tool << ": " << file;
        }
    }

    void ExpectListed(const std::string& listing, const char* tool) {
        for (const Member& m : kMembers) {
            // The line break after the name makes a listing fail if it cuts the end of a long
            // name.
            EXPECT_NE(listing.find(ArchiveName(m) + "\n"), std::string::npos)
                << tool << " lacks " << ArchiveName(m);
        }
        EXPECT_NE(listing.find("PICS/DEEP/DEEPER"), std::string::npos) << tool;
    }

    std::vector<long long> mtimes_;
    std::string host_;
};

TEST_F(TarToolsTest, GnuTarListsAndExtracts) {
    std::string listing;
    ASSERT_EQ(webtest::Capture(std::string(QV_GNU_TAR_TOOL) + " --full-time -tvf " + Quote(host_),
                               listing),
              0);
    ExpectListed(listing, "tar -tv");
    // Sizes in the verbose listing: permissions, owner, size, date, time, name.
    std::istringstream lines(listing);
    std::string line;
    int files = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string perms, owner, date, time, name;
        long long size = -1;
        // Splitting at blanks works because no member has a blank in its name.
        fields >> perms >> owner >> size >> date >> time >> name;
        for (const Member& m : kMembers) {
            if (name == ArchiveName(m)) {
                EXPECT_EQ(perms, "-rw-r--r--") << name;
                EXPECT_EQ(size, static_cast<long long>(m.size)) << name;
                ++files;
            }
        }
    }
    // Without the count, a listing in another layout would match no member and the checks inside
    // the loop would pass unrun.
    EXPECT_EQ(files, static_cast<int>(std::size(kMembers)));
    webtest::ScratchDir out;
    ASSERT_EQ(webtest::RunCommand(std::string(QV_GNU_TAR_TOOL) + " -xf " + Quote(host_) + " -C " +
                                  Quote(out.path())),
              0);
    ExpectExtracted(out.path(), "tar");
}

TEST_F(TarToolsTest, BsdtarListsAndExtracts) {
    std::string listing;
    ASSERT_EQ(webtest::Capture(std::string(QV_BSDTAR_TOOL) + " -tf " + Quote(host_), listing), 0);
    ExpectListed(listing, "bsdtar -t");
    webtest::ScratchDir out;
    ASSERT_EQ(webtest::RunCommand(std::string(QV_BSDTAR_TOOL) + " -xf " + Quote(host_) + " -C " +
                                  Quote(out.path())),
              0);
    ExpectExtracted(out.path(), "bsdtar");
}

TEST_F(TarToolsTest, PythonTarfileListsAndExtracts) {
    webtest::ScratchDir out;
    // Prints kind, size, time and name before extracting; an entry that is neither folder nor file
    // is marked with a question mark, which the test looks for below.
    const std::string script =
        "import sys, tarfile\n"
        "t = tarfile.open(sys.argv[1])\n"
        "for m in t.getmembers(): print('%s %d %d %s' % ('d' if m.isdir() else 'f' if m.isreg() "
        "else '?', m.size, m.mtime, m.name))\n"
        "t.extractall(sys.argv[2])\n";
    std::string listing;
    ASSERT_EQ(webtest::Capture(std::string(QV_PYTHON_TOOL) + " -c " + Quote(script) + " " +
                                   Quote(host_) + " " + Quote(out.path()),
                               listing),
              0);
    ExpectListed(listing, "tarfile");
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        // The whole line is compared, so kind, size, the odd second and the full name must be
        // right together, as in "f 700", the time and "index.htm".
        const std::string line = "f " + std::to_string(kMembers[i].size) + " " +
                                 std::to_string(mtimes_[i]) + " " + ArchiveName(kMembers[i]) + "\n";
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    }
    EXPECT_NE(listing.find("d 0 "), std::string::npos) << "no directory entries";
    EXPECT_EQ(listing.find("? "), std::string::npos) << listing;
    ExpectExtracted(out.path(), "tarfile");
}

}  // namespace
