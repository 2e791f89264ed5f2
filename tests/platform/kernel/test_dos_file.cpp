// Tests of the DOS file services on handles and paths: transfers, lengths, access and share
// modes (within one process and across two), range locks, attributes and packed times, the DOS
// semantics of the path calls, the kinds of file that open, and drives as roots that links do
// not lead out of.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/kernel/crt.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;

// Each test puts files in place through ordinary host calls, drives the DOS calls on them by DOS
// path or handle, then looks at the host again to see what really changed. The DOS calls return 0
// or a DOS error number, and several tests also check the errno set beside it. Paths are often
// given in another case than the file was made with, so lookup that ignores case is exercised
// throughout. Tests share nothing: googletest builds a new fixture, and with it a new sandbox, for
// each one. Handles, share modes and locks outlive a single call, so the order of opens and closes
// within a test matters.
class DosFile : public ::testing::Test {
protected:
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the test goes on to open it by its DOS path.
    void Make(const std::string& dos, const std::string& content) {
        std::string host = sb_.Host(dos.c_str());
        fs::create_directories(fs::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << content;
    }
    // A file that cannot be opened also reads as "", so an expected empty string does not by
    // itself prove that the file exists.
    std::string Content(const std::string& dos) {
        std::ifstream in(sb_.Host(dos.c_str()), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Support for user attributes depends on the file system under the sandbox, so it is tried on
    // a scratch file in the same root instead of being assumed from the platform.
    bool XattrSupported() {
        std::string probe = sb_.Root() + "/probe";
        std::ofstream(probe) << "";
        bool ok = setxattr(probe.c_str(), "user.test", "1", 1, 0) == 0;
        fs::remove(probe);
        return ok;
    }
    qvtest::SandboxDrives sb_;
};

TEST_F(DosFile, WritesReadsAndSeeks) {
    int h = -1;
    ASSERT_EQ(_dos_creat("C:\\TEMP\\Data.bin", _A_NORMAL, &h), 0u);
    // DOS reserves handles 0 to 4 for the standard devices, so the first one given to a file is 5
    // or higher.
    EXPECT_GE(h, 5);
    unsigned n = 0;
    ASSERT_EQ(_dos_write(h, "hello world", 11, &n), 0u);
    EXPECT_EQ(n, 11u);
    long pos = -1;
    // Five back from the end of 11 bytes is offset 6, where "world" begins.
    ASSERT_EQ(_dos_seek(h, -5, DOS_SEEK_END, &pos), 0u);
    EXPECT_EQ(pos, 6);
    char buf[16] = {};
    // A request for 16 bytes with 5 left succeeds and reports 5. The buffer started zeroed, so the
    // text is terminated for the string comparison.
    ASSERT_EQ(_dos_read(h, buf, sizeof buf, &n), 0u);
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");
    // Reading at the end of the file is a success with a count of 0, not an error.
    ASSERT_EQ(_dos_read(h, buf, sizeof buf, &n), 0u);
    EXPECT_EQ(n, 0u);
    // The position is 11 after the reads, so moving back 20 would land at -9; the call fails with
    // 25 instead of stopping at 0.
    EXPECT_EQ(_dos_seek(h, -20, DOS_SEEK_CUR, &pos), 25u);
    EXPECT_EQ(errno, crt::DOS_EINVAL);
    EXPECT_EQ(_dos_commit(h), 0u);
    EXPECT_EQ(_dos_close(h), 0u);
    EXPECT_EQ(Content("C:\\TEMP\\DATA.BIN"), "hello world");
    // Once closed, the number is no longer a valid handle: a second close and a read both give 6.
    EXPECT_EQ(_dos_close(h), 6u);
    EXPECT_EQ(errno, crt::DOS_EBADF);
    EXPECT_EQ(_dos_read(h, buf, 1, &n), 6u);
}

TEST_F(DosFile, ZeroByteWriteSetsTheLengthAtThePosition) {
    Make("C:\\LEN.BIN", "0123456789");
    int h = -1;
    ASSERT_EQ(_dos_open("C:\\len.bin", _O_RDWR, &h), 0u);
    long pos;
    // The count starts at a value no empty write could report, so a 0 afterwards shows that the
    // call stored it.
    unsigned n = 99;
    ASSERT_EQ(_dos_seek(h, 4, DOS_SEEK_SET, &pos), 0u);
    // Writing nothing at offset 4 cuts the ten bytes to four. The same write at offset 20 below
    // grows the file to 20 bytes, so the call works in both directions.
    ASSERT_EQ(_dos_write(h, "", 0, &n), 0u);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(fs::file_size(sb_.Host("C:\\LEN.BIN")), 4u);
    ASSERT_EQ(_dos_seek(h, 20, DOS_SEEK_SET, &pos), 0u);
    ASSERT_EQ(_dos_write(h, "", 0, &n), 0u);
    EXPECT_EQ(fs::file_size(sb_.Host("C:\\LEN.BIN")), 20u);
    _dos_close(h);
    EXPECT_EQ(Content("C:\\LEN.BIN").substr(0, 4), "0123");
}

TEST_F(DosFile, OpenReportsDosErrors) {
    Make("C:\\HERE.TXT", "x");
    // A missing name in an existing directory is 2 and a missing directory is 3, yet both set the
    // same errno; only the return value tells them apart. The two bad mode values name a file that
    // does exist, so their 12 comes from the mode alone.
    struct {
        const char* path;
        unsigned mode;
        unsigned error;
        int err;
    } cases[] = {
        {"C:\\MISSING.TXT", _O_RDONLY, 2, crt::DOS_ENOENT},
        {"C:\\NODIR\\HERE.TXT", _O_RDONLY, 3, crt::DOS_ENOENT},
        {"C:\\WINDOWS", _O_RDONLY, 5, crt::DOS_EACCES},
        {"C:\\HERE.TXT", 3, 12, crt::DOS_EINVAL},
        {"C:\\HERE.TXT", 0x50, 12, crt::DOS_EINVAL},
        {"Q:\\HERE.TXT", _O_RDONLY, 15, crt::DOS_ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starting from 77 shows that a failed open overwrites the caller's handle with -1 and
        // does not leave the old value behind.
        int h = 77;
        EXPECT_EQ(_dos_open(c.path, c.mode, &h), c.error);
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(h, -1);
    }
}

TEST_F(DosFile, HandlesHonourTheirAccess) {
    Make("C:\\A.TXT", "abc");
    int r = -1, w = -1;
    // Both opens deny nothing, so they can coexist and the refusals below come from each handle's
    // own access, not from sharing.
    ASSERT_EQ(_dos_open("C:\\A.TXT", _O_RDONLY | SH_DENYNO, &r), 0u);
    ASSERT_EQ(_dos_open("C:\\A.TXT", _O_WRONLY | SH_DENYNO, &w), 0u);
    char c;
    unsigned n;
    EXPECT_EQ(_dos_write(r, "x", 1, &n), 5u);
    // An empty write sets the length, so it needs write access too. With the position of this
    // handle at 0, letting it through would empty the file, which the last check would show.
    EXPECT_EQ(_dos_write(r, "", 0, &n), 5u);
    EXPECT_EQ(_dos_read(w, &c, 1, &n), 5u);
    EXPECT_EQ(_dos_read(r, &c, 1, &n), 0u);
    EXPECT_EQ(c, 'a');
    _dos_close(r);
    _dos_close(w);
    EXPECT_EQ(Content("C:\\A.TXT"), "abc");
}

TEST_F(DosFile, ReadAccessOpensTheHostFileForReadingOnly) {
    Make("C:\\R.TXT", "r");
    int h = -1;
    ASSERT_EQ(_dos_open("C:\\R.TXT", _O_RDONLY | SH_DENYWR, &h), 0u);
    // Looking at the host descriptor itself shows that read access is passed down to the host, and
    // that the descriptor is left in blocking mode.
    const int fd = dosfile_internal::HostFd(h);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    // The share mode still holds against a second open that wants to write.
    int w = -1;
    EXPECT_EQ(_dos_open("C:\\R.TXT", _O_RDWR | SH_DENYNO, &w), 32u);
    _dos_close(h);
}

TEST_F(DosFile, OnlyRegularFilesOpenAndNothingWaits) {
    // A pipe with no writer, a device and a directory: each is refused before it is opened
    // (a pipe opened for reading, or read once opened, would wait for ever).
    const std::string fifo = sb_.Root() + "/PIPE.RTF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Z: stands for the whole host tree, which makes a host device reachable by a DOS path.
    const std::string devNull = "Z:\\dev\\null";
    for (const std::string& path :
         {std::string("C:\\PIPE.RTF"), devNull, std::string("C:\\WINDOWS")}) {
        SCOPED_TRACE(path);
        int h = 77;
        // Every access mode is tried, since a host open of a pipe behaves differently for reading,
        // writing and both. The answer must be 5 each time, with the handle set to -1.
        for (unsigned mode : {unsigned(_O_RDONLY), unsigned(_O_WRONLY), unsigned(_O_RDWR)}) {
            EXPECT_EQ(_dos_open(path.c_str(), mode, &h), 5u);
            EXPECT_EQ(h, -1);
        }
        EXPECT_EQ(_dos_creat(path.c_str(), _A_NORMAL, &h), 5u);
        EXPECT_EQ(crt::fopen(path.c_str(), "rb"), nullptr);
        EXPECT_EQ(crt::fopen(path.c_str(), "ab"), nullptr);
    }
    struct stat st;
    // The check uses lstat so that it sees the entry itself: a create that had replaced the pipe
    // with a regular file would show here.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays as it was";
}

TEST_F(DosFile, LinksNeverLeadOutOfADrive) {
    // D: is <sandbox>/d; <sandbox>/outside lies beside it. Links inside D: lead out (a directory,
    // a file, a dangling link to a new name) and within (a directory of D: itself).
    sb_.MapDrive('D', "d");
    // The root of C: is one directory inside the sandbox, so its parent is where the directories d
    // and outside are placed side by side.
    const std::string base = fs::path(sb_.Root()).parent_path().string();
    const std::string d = base + "/d", outside = base + "/outside";
    fs::create_directories(outside + "/empty");
    std::ofstream(outside + "/secret.txt") << "secret";
    fs::create_directories(d + "/inner");
    std::ofstream(d + "/inner/keep.txt") << "keep";
    std::ofstream(d + "/mine.txt") << "mine";
    // A relative link target is resolved from the directory holding the link, so this leads from d
    // to its neighbour. The file links use absolute targets, which covers both forms.
    fs::create_directory_symlink("../outside", d + "/linkdir");
    fs::create_symlink(outside + "/secret.txt", d + "/filelink");
    fs::create_symlink(outside + "/new.txt", d + "/dangling");
    fs::create_directory_symlink("inner", d + "/inlink");

    int h = -1;
    find_t find{};
    // The calls are held in std::function because the lambdas capture the local handle and search
    // block, which a plain function pointer cannot do.
    const struct {
        const char* what;
        std::function<unsigned()> call;
    } cases[] = {
        {"open through a directory link",
         [&] { return _dos_open("D:\\LINKDIR\\SECRET.TXT", 0, &h); }},
        {"open a file link", [&] { return _dos_open("D:\\filelink", _O_RDONLY, &h); }},
        {"create through a directory link",
         [&] { return _dos_creat("D:\\LINKDIR\\NEW.TXT", _A_NORMAL, &h); }},
        {"create through a dangling link",
         [&] { return _dos_creat("D:\\DANGLING", _A_NORMAL, &h); }},
        {"mkdir", [&] { return _dos_mkdir("D:\\LINKDIR\\SUB"); }},
        {"rmdir", [&] { return _dos_rmdir("D:\\LINKDIR\\EMPTY"); }},
        {"rename out of", [&] { return _dos_rename("D:\\LINKDIR\\SECRET.TXT", "D:\\TAKEN.TXT"); }},
        {"rename into", [&] { return _dos_rename("D:\\MINE.TXT", "D:\\LINKDIR\\MINE.TXT"); }},
        {"unlink", [&] { return _dos_unlink("D:\\LINKDIR\\SECRET.TXT"); }},
        {"chdir", [&] { return _dos_chdir("D:\\LINKDIR"); }},
        {"find", [&] { return _dos_findfirst("D:\\LINKDIR\\*.*", _A_SUBDIR, &find); }},
        {"attributes",
         [&] {
             unsigned attrib = 0;
             return _dos_getfileattr("D:\\LINKDIR\\SECRET.TXT", &attrib);
         }},
    };
    // Each call would have something to act on if the link were followed: the secret file exists,
    // the directory to remove is empty and the new names are free. The 5 therefore comes from the
    // link leading out, not from a missing or busy target.
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), 5u) << c.what;
        EXPECT_EQ(errno, crt::DOS_EACCES) << c.what;
    }
    // An error code alone does not show that nothing happened, so the outside directory is checked
    // for damage, new entries and removals, and the file meant to be moved must still be in D:.
    std::string secret;
    std::ifstream(outside + "/secret.txt") >> secret;
    EXPECT_EQ(secret, "secret");
    EXPECT_FALSE(fs::exists(outside + "/NEW.TXT"));
    EXPECT_FALSE(fs::exists(outside + "/new.txt"));
    EXPECT_FALSE(fs::exists(outside + "/SUB"));
    EXPECT_TRUE(fs::exists(outside + "/empty"));
    EXPECT_TRUE(fs::exists(d + "/mine.txt"));

    // A link that stays inside its drive keeps working, and Z: (the whole host) has no outside.
    ASSERT_EQ(_dos_open("D:\\INLINK\\KEEP.TXT", _O_RDONLY, &h), 0u);
    _dos_close(h);
    ASSERT_EQ(_dos_chdir("D:\\INLINK"), 0u);
    // This goes through the very link that D: refuses, so the refusal depends on the drive used
    // and not on the link. The host part keeps its forward slashes, which the path calls accept.
    const std::string viaZ = "Z:" + d + "/linkdir/secret.txt";
    ASSERT_EQ(_dos_open(viaZ.c_str(), _O_RDONLY, &h), 0u);
    _dos_close(h);
}

TEST_F(DosFile, ReadOnlyFilesRefuseWritingAndDeletion) {
    Make("C:\\RO.TXT", "keep");
    ASSERT_EQ(_dos_setfileattr("C:\\ro.txt", _A_RDONLY), 0u);
    unsigned attrib = 0;
    ASSERT_EQ(_dos_getfileattr("C:\\RO.TXT", &attrib), 0u);
    EXPECT_EQ(attrib & _A_RDONLY, unsigned(_A_RDONLY));
    struct stat st;
    ASSERT_EQ(stat(sb_.Host("C:\\RO.TXT").c_str(), &st), 0);
    // The read-only attribute is kept as the absence of all three host write bits, owner, group
    // and others.
    EXPECT_EQ(st.st_mode & 0222, 0u);

    int h = -1;
    EXPECT_EQ(_dos_open("C:\\RO.TXT", _O_RDWR, &h), 5u);
    EXPECT_EQ(_dos_open("C:\\RO.TXT", _O_WRONLY, &h), 5u);
    EXPECT_EQ(_dos_creat("C:\\RO.TXT", _A_NORMAL, &h), 5u);
    // On a POSIX host, deleting depends on the directory's permissions and not on the file's, so
    // the DOS call has to check the attribute itself to refuse.
    EXPECT_EQ(_dos_unlink("C:\\RO.TXT"), 5u);
    // The refused create must fail before it truncates; otherwise the file would be empty here.
    EXPECT_EQ(Content("C:\\RO.TXT"), "keep");
    ASSERT_EQ(_dos_open("C:\\RO.TXT", _O_RDONLY, &h), 0u);
    _dos_close(h);

    ASSERT_EQ(_dos_setfileattr("C:\\RO.TXT", _A_NORMAL), 0u);
    ASSERT_EQ(_dos_getfileattr("C:\\RO.TXT", &attrib), 0u);
    // Comparing the whole value, not just one bit, shows that clearing read-only leaves no other
    // attribute set.
    EXPECT_EQ(attrib, unsigned(_A_NORMAL));
    EXPECT_EQ(_dos_unlink("C:\\RO.TXT"), 0u);
    EXPECT_FALSE(fs::exists(sb_.Host("C:\\RO.TXT")));
}

// The attribute given at creation applies to later opens, not to the handle being returned, so a
// program can fill a file that it creates read-only.
TEST_F(DosFile, CreatingReadOnlyGivesAWritableHandle) {
    int h = -1;
    ASSERT_EQ(_dos_creat("C:\\NEWRO.TXT", _A_RDONLY, &h), 0u);
    unsigned n;
    EXPECT_EQ(_dos_write(h, "abc", 3, &n), 0u);
    _dos_close(h);
    unsigned attrib = 0;
    ASSERT_EQ(_dos_getfileattr("C:\\NEWRO.TXT", &attrib), 0u);
    EXPECT_EQ(attrib, unsigned(_A_RDONLY));
    EXPECT_EQ(Content("C:\\NEWRO.TXT"), "abc");
}

TEST_F(DosFile, HiddenSystemAndArchiveLiveInExtendedAttributes) {
    if (!XattrSupported()) GTEST_SKIP() << "no user extended attributes on this file system";
    Make("C:\\H.TXT", "");
    // The sets are applied in turn to one file, so each must replace the one before. Hidden with
    // read-only has to drop system and archive, and the final normal has to clear everything.
    const unsigned sets[] = {_A_HIDDEN, _A_SYSTEM | _A_ARCH, _A_HIDDEN | _A_RDONLY, _A_NORMAL};
    for (unsigned want : sets) {
        SCOPED_TRACE(want);
        ASSERT_EQ(_dos_setfileattr("C:\\H.TXT", want), 0u);
        unsigned got = 99;
        ASSERT_EQ(_dos_getfileattr("C:\\h.txt", &got), 0u);
        EXPECT_EQ(got, want);
    }
    unsigned attrib = 0;
    ASSERT_EQ(_dos_getfileattr("C:\\WINDOWS", &attrib), 0u);
    EXPECT_EQ(attrib, unsigned(_A_SUBDIR));
    // Whether an entry is a directory is not something the caller can set, so asking for it on a
    // file is refused with 5.
    EXPECT_EQ(_dos_setfileattr("C:\\H.TXT", _A_SUBDIR), 5u);
    EXPECT_EQ(_dos_setfileattr("C:\\MISSING.TXT", _A_HIDDEN), 2u);
}

TEST_F(DosFile, CreatTruncatesAndCreatNewRefusesAnythingThere) {
    Make("C:\\TEMP\\Old.tmp", "old data");
    int h = -1;
    // The name differs in case from the file made above, so the existing file is found and
    // emptied; no second one is created beside it.
    ASSERT_EQ(_dos_creat("C:\\TEMP\\OLD.TMP", _A_NORMAL, &h), 0u);
    _dos_close(h);
    EXPECT_EQ(Content("C:\\TEMP\\Old.tmp"), "");

    // The link targets lie inside C:, so the refusals below are due to the names being taken and
    // not to the rule about links that leave a drive.
    std::string target = sb_.Root() + "/target.txt";
    std::ofstream(target) << "target";
    fs::create_symlink(target, sb_.Root() + "/TEMP/link.tmp");
    fs::create_symlink(sb_.Root() + "/nowhere.txt", sb_.Root() + "/TEMP/dangling.tmp");
    const char* taken[] = {"C:\\TEMP\\OLD.TMP", "C:\\TEMP\\old.tmp", "C:\\TEMP\\LINK.TMP",
                           "C:\\TEMP\\DANGLING.TMP"};
    for (const char* path : taken) {
        SCOPED_TRACE(path);
        // A dangling link counts as taken although its target does not exist. Creating through it
        // would have made nowhere.txt, which is checked afterwards.
        EXPECT_EQ(_dos_creatnew(path, _A_NORMAL, &h), 80u);
        EXPECT_EQ(errno, crt::DOS_EEXIST);
    }
    EXPECT_FALSE(fs::exists(sb_.Root() + "/nowhere.txt"));
    std::ifstream in(target);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "target");

    ASSERT_EQ(_dos_creatnew("C:\\TEMP\\~New1A2B.tmp", _A_NORMAL, &h), 0u);
    _dos_close(h);
    EXPECT_TRUE(fs::exists(sb_.Root() + "/TEMP/~New1A2B.tmp"));
}

// Two open modes tried in order on one file, and the error the second open must give: 0 when they
// can share, 32 when they cannot.
struct ShareCase {
    unsigned first;
    unsigned second;
    unsigned error;
};

TEST_F(DosFile, ShareModesDecideWhetherASecondOpenSucceeds) {
    Make("C:\\SHARED.DAT", "data");
    // Two opens conflict when either one denies an access that the other uses, so order does not
    // excuse a clash. A first open for writing that denies nothing still blocks a second that
    // denies writing, while a first open for reading lets that same denial through, as it does not
    // write.
    const ShareCase cases[] = {
        {_O_RDWR | SH_DENYRW, _O_RDONLY | SH_DENYNO, 32},
        {_O_RDONLY | SH_DENYRW, _O_RDONLY | SH_DENYNO, 32},
        {_O_RDONLY | SH_DENYNO, _O_RDONLY | SH_DENYRW, 32},
        {_O_RDONLY | SH_DENYWR, _O_RDONLY | SH_DENYWR, 0},
        {_O_RDONLY | SH_DENYWR, _O_WRONLY | SH_DENYNO, 32},
        {_O_WRONLY | SH_DENYNO, _O_RDONLY | SH_DENYWR, 32},
        {_O_RDONLY | SH_DENYNO, _O_RDWR | SH_DENYWR, 0},
        {_O_RDONLY | SH_DENYRD, _O_RDONLY | SH_DENYNO, 32},
        {_O_RDONLY | SH_DENYRD, _O_WRONLY | SH_DENYNO, 0},
        {_O_RDWR | SH_DENYNO, _O_RDWR | SH_DENYNO, 0},
        {_O_RDWR | SH_COMPAT, _O_RDWR | SH_COMPAT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        int a = -1, b = -1;
        ASSERT_EQ(_dos_open("C:\\SHARED.DAT", c.first, &a), 0u);
        // The second open spells the name in another case, so the sharing rules must follow the
        // file and not the text of the path.
        EXPECT_EQ(_dos_open("C:\\shared.dat", c.second, &b), c.error);
        // After a refusal the first handle is closed and the same second mode tried again. Success
        // then shows that the first open alone was in the way and that closing ended its claim.
        if (c.error == 32) {
            EXPECT_EQ(errno, crt::DOS_EACCES);
            ASSERT_EQ(_dos_close(a), 0u);
            EXPECT_EQ(_dos_open("C:\\shared.dat", c.second, &b), 0u);
            _dos_close(b);
        } else {
            _dos_close(b);
            _dos_close(a);
        }
    }
    int a = -1, b = -1;
    ASSERT_EQ(_dos_open("C:\\SHARED.DAT", _O_RDONLY | SH_DENYWR, &a), 0u);
    // Creating over an existing file needs write access, so it meets the same share check, and it
    // must be refused before the contents are cut.
    EXPECT_EQ(_dos_creat("C:\\SHARED.DAT", _A_NORMAL, &b), 32u);
    _dos_close(a);
    EXPECT_EQ(Content("C:\\SHARED.DAT"), "data");
}

TEST_F(DosFile, AnExclusiveOpenInAnotherProcessGivesASharingViolation) {
    Make("C:\\BOOK.QVJ", "data");
    // One pipe carries the child's result to the parent and the other tells the child when to
    // finish, so the parent's opens fall while the child surely holds the file.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors or exit handlers in its copy of
    // the test process. It does not close the handle, so the end of the process is what gives up
    // its claim.
    if (child == 0) {
        int h = -1;
        char c = _dos_open("C:\\BOOK.QVJ", _O_RDWR | SH_DENYRW, &h) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    // This read blocks until the child has tried its open, and 'y' confirms that the file is held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    int h = -1;
    EXPECT_EQ(_dos_open("C:\\book.qvj", _O_RDONLY | SH_DENYNO, &h), 32u);
    EXPECT_EQ(_dos_open("C:\\book.qvj", _O_RDONLY | SH_COMPAT, &h), 32u);
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    // Waiting for the child to end comes before the last open; without it the file might still be
    // held when that open is tried.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(_dos_open("C:\\book.qvj", _O_RDONLY | SH_DENYNO, &h), 0u);
    _dos_close(h);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(DosFile, RangeLocksExcludeOtherHandles) {
    Make("C:\\LOCK.DAT", std::string(100, 'x'));
    int a = -1, b = -1;
    ASSERT_EQ(_dos_open("C:\\LOCK.DAT", _O_RDWR | SH_DENYNO, &a), 0u);
    ASSERT_EQ(_dos_open("C:\\LOCK.DAT", _O_RDONLY | SH_DENYNO, &b), 0u);
    // The steps build on each other. While a holds bytes 10 to 14, b is refused 12 to 13 but may
    // take 15 to 19, as adjoining ranges do not overlap. Locking byte 14 again fails even for a,
    // its owner. Unlocking needs the exact range and the owning handle: a with length 4 and b with
    // length 5 both get 33. A lock of length 0 succeeds.
    struct {
        int handle;
        long offset, length;
        bool lock;
        unsigned error;
    } steps[] = {
        {a, 10, 5, true, 0},  {b, 12, 2, true, 33},  {b, 15, 5, true, 0},   {a, 19, 1, true, 33},
        {a, 14, 1, true, 33}, {a, 10, 4, false, 33}, {b, 10, 5, false, 33}, {a, 10, 5, false, 0},
        {b, 12, 2, true, 0},  {a, 0, 0, true, 0},    {a, 13, 1, true, 33},  {b, 12, 2, false, 0},
        {a, 13, 1, true, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.handle == a ? "a " : "b ") << s.offset << "+"
                                        << s.length << (s.lock ? " lock" : " unlock"));
        EXPECT_EQ(_dos_lock(s.handle, s.offset, s.length, s.lock), s.error);
    }
    // A duplicate shares its original's locks.
    int d = -1;
    ASSERT_EQ(_dos_dup(b, &d), 0u);
    // At this point b holds bytes 15 to 19, so the duplicate collides with them like any
    // overlapping request, yet it can release them.
    EXPECT_EQ(_dos_lock(d, 15, 1, true), 33u);
    EXPECT_EQ(_dos_lock(d, 15, 5, false), 0u);
    EXPECT_EQ(_dos_lock(a, 15, 5, true), 0u);
    _dos_close(a);
    // The handle a took this range just above and did not unlock it, so success here shows that
    // closing a handle drops its locks.
    EXPECT_EQ(_dos_lock(b, 15, 5, true), 0u);
    _dos_close(b);
    _dos_close(d);
}

TEST_F(DosFile, DuplicateSharesThePosition) {
    Make("C:\\DUP.DAT", "abcdef");
    int a = -1, d = -1;
    ASSERT_EQ(_dos_open("C:\\DUP.DAT", _O_RDONLY, &a), 0u);
    ASSERT_EQ(_dos_dup(a, &d), 0u);
    EXPECT_NE(a, d);
    char buf[3] = {};
    unsigned n;
    ASSERT_EQ(_dos_read(a, buf, 2, &n), 0u);
    long pos;
    // Moving by 0 from the current place just reports the position: 2, left by the read through
    // the other handle.
    ASSERT_EQ(_dos_seek(d, 0, DOS_SEEK_CUR, &pos), 0u);
    EXPECT_EQ(pos, 2);
    _dos_close(a);
    // Closing the original leaves the duplicate open at the same position, so the next two bytes
    // are "cd". The old number itself is invalid and cannot be duplicated again.
    ASSERT_EQ(_dos_read(d, buf, 2, &n), 0u);
    EXPECT_STREQ(buf, "cd");
    _dos_close(d);
    EXPECT_EQ(_dos_dup(a, &d), 6u);
}

TEST_F(DosFile, PackedTimesRoundTripInLocalTime) {
    Make("C:\\T.DAT", "t");
    int h = -1;
    ASSERT_EQ(_dos_open("C:\\T.DAT", _O_RDONLY, &h), 0u);
    // The seconds are all even because the packed form counts in steps of two; an odd second could
    // not come back unchanged.
    struct {
        int year, month, day, hour, minute, second;
    } times[] = {{1980, 1, 1, 0, 0, 0}, {1999, 12, 31, 23, 59, 58}, {2024, 2, 29, 12, 30, 14}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.year);
        // The date holds years since 1980, month and day: 29 February 2024 is 44 << 9 | 2 << 5 |
        // 29 = 22621. The time holds hours, minutes and half the seconds: 12:30:14 is 12 << 11 |
        // 30 << 5 | 7 = 25543.
        unsigned date = ((t.year - 1980) << 9) | (t.month << 5) | t.day;
        unsigned time = (t.hour << 11) | (t.minute << 5) | (t.second / 2);
        ASSERT_EQ(_dos_setftime(h, date, time), 0u);
        unsigned d = 0, tm = 0;
        ASSERT_EQ(_dos_getftime(h, &d, &tm), 0u);
        EXPECT_EQ(d, date);
        EXPECT_EQ(tm, time);
        std::tm local{};
        local.tm_year = t.year - 1900;
        local.tm_mon = t.month - 1;
        local.tm_mday = t.day;
        local.tm_hour = t.hour;
        local.tm_min = t.minute;
        local.tm_sec = t.second;
        // A negative value lets mktime work out whether daylight saving applies on that date, so
        // the comparison holds in any time zone.
        local.tm_isdst = -1;
        struct stat st;
        ASSERT_EQ(stat(sb_.Host("C:\\T.DAT").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, mktime(&local));
    }
    // Host times before 1980 read as the first DOS date.
    timespec old[2] = {{0, UTIME_OMIT}, {86400, 0}};
    // Access time is left alone and the modification time becomes one day after the epoch, which
    // is before 1980 in every time zone. The handle is still open, so the read that follows must
    // take the time from the file and not from what was last set.
    ASSERT_EQ(utimensat(AT_FDCWD, sb_.Host("C:\\T.DAT").c_str(), old, 0), 0);
    unsigned d = 0, tm = 0;
    ASSERT_EQ(_dos_getftime(h, &d, &tm), 0u);
    EXPECT_EQ(d, (1u << 5) | 1u);
    EXPECT_EQ(tm, 0u);
    _dos_close(h);
}

TEST_F(DosFile, DirectoryCallsKeepDosSemantics) {
    Make("C:\\BOOKS\\Guide.QVJ", "g");
    // The errors depend on the call: a missing name is 3 for rmdir but 2 for unlink. Each entry
    // fails, so the directory and its file remain as they were for the steps after the table.
    struct {
        const char* what;
        unsigned (*call)();
        unsigned error;
    } cases[] = {
        {"mkdir existing, other case", [] { return _dos_mkdir("C:\\books"); }, 5},
        {"mkdir over a file", [] { return _dos_mkdir("C:\\BOOKS\\GUIDE.QVJ"); }, 5},
        {"mkdir missing parent", [] { return _dos_mkdir("C:\\NONE\\NEW"); }, 3},
        {"rmdir non-empty", [] { return _dos_rmdir("C:\\BOOKS"); }, 5},
        {"rmdir missing", [] { return _dos_rmdir("C:\\NONE"); }, 3},
        {"rmdir a file", [] { return _dos_rmdir("C:\\BOOKS\\GUIDE.QVJ"); }, 3},
        {"rmdir a root", [] { return _dos_rmdir("C:\\"); }, 5},
        {"unlink a directory", [] { return _dos_unlink("C:\\BOOKS"); }, 5},
        {"unlink missing", [] { return _dos_unlink("C:\\BOOKS\\NONE.QVJ"); }, 2},
        {"chdir to a file", [] { return _dos_chdir("C:\\BOOKS\\GUIDE.QVJ"); }, 3},
        {"chdir unmapped", [] { return _dos_chdir("Q:\\"); }, 15},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.error) << c.what;

    ASSERT_EQ(_dos_mkdir("C:\\BOOKS\\New"), 0u);
    EXPECT_TRUE(fs::is_directory(sb_.Root() + "/BOOKS/New"));
    ASSERT_EQ(_dos_chdir("C:\\books\\new"), 0u);
    // The directory is empty, so being current is the one thing that stops its removal, with 16.
    // Once the current directory moves to the root, the same call succeeds.
    EXPECT_EQ(_dos_rmdir("C:\\BOOKS\\NEW"), 16u);
    EXPECT_EQ(errno, crt::DOS_EACCES);
    ASSERT_EQ(_dos_chdir("C:\\"), 0u);
    EXPECT_EQ(_dos_rmdir("C:\\BOOKS\\NEW"), 0u);
    EXPECT_FALSE(fs::exists(sb_.Root() + "/BOOKS/New"));
}

TEST_F(DosFile, RenameNeverReplacesAnExistingFile) {
    Make("C:\\A.TXT", "a");
    Make("C:\\B.TXT", "b");
    // The target exists under another case and still counts as taken. A POSIX rename would
    // silently replace a file of that name, so the DOS call has to look first.
    EXPECT_EQ(_dos_rename("C:\\A.TXT", "C:\\b.txt"), 5u);
    EXPECT_EQ(Content("C:\\B.TXT"), "b");
    EXPECT_EQ(_dos_rename("C:\\NONE.TXT", "C:\\C.TXT"), 2u);
    // A missing source is 2, while a missing directory for the new name is 3.
    EXPECT_EQ(_dos_rename("C:\\A.TXT", "C:\\NODIR\\C.TXT"), 3u);
    // A change of case alone renames; a new name keeps the case it is given.
    ASSERT_EQ(_dos_rename("C:\\a.txt", "C:\\a.TXT"), 0u);
    EXPECT_TRUE(fs::exists(sb_.Root() + "/a.TXT"));
    // The old spelling must be gone; on a host that tells case apart, a copy or a second entry
    // would leave it behind.
    EXPECT_FALSE(fs::exists(sb_.Root() + "/A.TXT"));
    ASSERT_EQ(_dos_rename("C:\\A.TXT", "C:\\WINDOWS\\Moved.Txt"), 0u);
    EXPECT_EQ(Content("C:\\WINDOWS\\Moved.Txt"), "a");
    EXPECT_TRUE(fs::exists(sb_.Root() + "/WINDOWS/Moved.Txt"));
}

TEST_F(DosFile, CurrentDriveAndDirectories) {
    sb_.MapDrive('D', "d");
    unsigned drive = 0, count = 0;
    EXPECT_EQ(_dos_getdrive(&drive), 0u);
    // Drives are numbered from 1 for A:, so C: is 3 and D: is 4.
    EXPECT_EQ(drive, 3u);
    ASSERT_EQ(_dos_chdir("C:\\windows\\SYSTEM"), 0u);
    std::string cwd;
    ASSERT_EQ(_dos_getcwd(0, cwd), 0u);
    // The current directory is reported as the caller spelled it, not in the case of the host
    // directory.
    EXPECT_EQ(cwd, "C:\\windows\\SYSTEM");
    ASSERT_EQ(_dos_setdrive(4, &count), 0u);
    EXPECT_EQ(count, 26u);
    EXPECT_EQ(_dos_getdrive(&drive), 0u);
    EXPECT_EQ(drive, 4u);
    ASSERT_EQ(_dos_getcwd(0, cwd), 0u);
    // Each drive keeps its own current directory: D: starts at its root while C: still remembers
    // the earlier one. Drive 0 means the current drive, and a letter is taken in either case.
    EXPECT_EQ(cwd, "D:\\");
    ASSERT_EQ(_dos_getcwd('c', cwd), 0u);
    EXPECT_EQ(cwd, "C:\\windows\\SYSTEM");
    // Drive 17 is Q:, which is not mapped. The failed change must leave D: current, as the last
    // check confirms.
    EXPECT_EQ(_dos_setdrive(17, &count), 15u);
    EXPECT_EQ(_dos_getcwd('Q', cwd), 15u);
    EXPECT_EQ(_dos_getdrive(&drive), 0u);
    EXPECT_EQ(drive, 4u);
}

}  // namespace
