// Tests of the run time's file calls on DOS paths: streams over DOS handles, sharing, the path
// calls with the DOS run time's errno values, and _locking with and without retries.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/crt.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/testing/virtual_clock.h"

namespace {

namespace fs = std::filesystem;

// Exercises the run time's file calls on C: paths that a sandbox maps to a host directory. The
// tests plant files and read results on the host side, so what the DOS calls did is judged without
// relying on those same calls. Every fixture test gets its own sandbox, while the steps inside a
// test build on each other. Failures are read from errno, which a successful call need not reset,
// so tests often clear it first.
class DosCrt : public ::testing::Test {
protected:
    // The path is relative to the sandbox root, with forward slashes. The temporary stream closes
    // at the end of the statement, so the file is complete on return.
    void Make(const std::string& rel, const std::string& content) {
        std::ofstream(sb_.Root() + "/" + rel, std::ios::binary) << content;
    }
    // Binary mode keeps line ends as they were written. A file that can't be opened also gives an
    // empty string.
    std::string Content(const std::string& rel) {
        std::ifstream in(sb_.Root() + "/" + rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    qvtest::SandboxDrives sb_;
};

TEST_F(DosCrt, StreamModesCreateTruncateAndAppend) {
    FILE* f = crt::fopen("C:\\TEMP\\Out.txt", "wb");
    ASSERT_NE(f, nullptr);
    fputs("first", f);
    EXPECT_EQ(crt::fclose(f), 0);
    EXPECT_EQ(Content("TEMP/Out.txt"), "first");

    // The other spelling must reach the same file: had it made a second one, the content under the
    // first name would still be "first".
    f = crt::fopen("C:\\temp\\OUT.TXT", "a");
    ASSERT_NE(f, nullptr);
    fputs("+more", f);
    crt::fclose(f);
    EXPECT_EQ(Content("TEMP/Out.txt"), "first+more");

    f = crt::fopen("C:\\TEMP\\OUT.TXT", "r+b");
    ASSERT_NE(f, nullptr);
    char buf[6] = {};
    ASSERT_EQ(fread(buf, 1, 5, f), 5u);
    EXPECT_STREQ(buf, "first");
    // C requires a repositioning between reading and writing on an update stream, so this seek is
    // needed even apart from going back to the start.
    fseek(f, 0, SEEK_SET);
    fputs("FIRST", f);
    EXPECT_EQ(ftell(f), 5);
    crt::fclose(f);
    // "r+b" neither truncates nor appends: five bytes are replaced and the rest stays.
    EXPECT_EQ(Content("TEMP/Out.txt"), "FIRST+more");

    f = crt::fopen("C:\\TEMP\\OUT.TXT", "wt");
    ASSERT_NE(f, nullptr);
    crt::fclose(f);
    EXPECT_EQ(Content("TEMP/Out.txt"), "");
}

TEST_F(DosCrt, FailedOpensSetDosErrno) {
    Make("RO.TXT", "x");
    // The attribute is set after the content is written, since it bars later writing.
    ASSERT_EQ(_dos_setfileattr("C:\\RO.TXT", _A_RDONLY), 0u);
    // The modes "x" and "rw" are refused as malformed, so they give EINVAL and not the EACCES of a
    // read-only file. Opening a directory gives EACCES even for reading.
    struct {
        const char* path;
        const char* mode;
        int err;
    } cases[] = {
        {"C:\\MISSING.TXT", "r", crt::DOS_ENOENT}, {"C:\\NODIR\\X.TXT", "w", crt::DOS_ENOENT},
        {"C:\\RO.TXT", "w", crt::DOS_EACCES},      {"C:\\RO.TXT", "r+", crt::DOS_EACCES},
        {"C:\\WINDOWS", "r", crt::DOS_EACCES},     {"C:\\RO.TXT", "x", crt::DOS_EINVAL},
        {"C:\\RO.TXT", "rw", crt::DOS_EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.mode);
        // Cleared so that the error of the previous case can't pass for this one's.
        errno = 0;
        EXPECT_EQ(crt::fopen(c.path, c.mode), nullptr);
        EXPECT_EQ(errno, c.err);
    }
    FILE* f = crt::fopen("C:\\RO.TXT", "rb");
    ASSERT_NE(f, nullptr);
    crt::fclose(f);
}

TEST_F(DosCrt, SharedOpenConflictsGiveEacces) {
    Make("S.DAT", "s");
    FILE* a = crt::_fsopen("C:\\S.DAT", "r+b", crt::_SH_DENYRW);
    ASSERT_NE(a, nullptr);
    errno = 0;
    EXPECT_EQ(crt::fopen("C:\\S.DAT", "rb"), nullptr);
    EXPECT_EQ(errno, crt::DOS_EACCES);
    // DOS error 32 is a sharing violation. errno folds it into EACCES, while _doserrno keeps the
    // exact number.
    EXPECT_EQ(crt::_doserrno, 32);
    crt::fclose(a);
    // Closing the first stream lifts its sharing lock, so the same open now succeeds.
    FILE* b = crt::fopen("C:\\S.DAT", "rb");
    EXPECT_NE(b, nullptr);
    crt::fclose(b);
}

TEST_F(DosCrt, StreamOnAHandleOwnsTheHandle) {
    Make("H.DAT", "handle data");
    int h = -1;
    ASSERT_EQ(_dos_open("C:\\H.DAT", _O_RDONLY | SH_DENYWR, &h), 0u);
    errno = 0;
    // The handle was opened for reading only, so a stream for updating is refused. The refusal
    // leaves the handle open, as the next call shows.
    EXPECT_EQ(crt::_fdopen(h, "r+"), nullptr);
    EXPECT_EQ(errno, crt::DOS_EINVAL);
    FILE* f = crt::_fdopen(h, "rb");
    ASSERT_NE(f, nullptr);
    char buf[7] = {};
    ASSERT_EQ(fread(buf, 1, 6, f), 6u);
    EXPECT_STREQ(buf, "handle");
    EXPECT_EQ(crt::fclose(f), 0);
    // Error 6 is an invalid handle: fclose has already closed the handle under the stream.
    EXPECT_EQ(_dos_close(h), 6u);
    int other = -1;
    // Opening for writing also shows that the handle's deny-write sharing has gone.
    EXPECT_EQ(_dos_open("C:\\H.DAT", _O_RDWR | SH_DENYNO, &other), 0u);
    // The new handle may have been given the same number as h, so it is closed before h is tried
    // as a closed handle.
    _dos_close(other);
    EXPECT_EQ(crt::_fdopen(h, "rb"), nullptr);
    EXPECT_EQ(errno, crt::DOS_EBADF);
}

TEST_F(DosCrt, PathCallsReturnDosErrno) {
    Make("A.TXT", "a");
    Make("B.TXT", "b");
    ASSERT_EQ(_dos_setfileattr("C:\\B.TXT", _A_RDONLY), 0u);
    // The cases run in order on one disk, and later ones need earlier ones: NEW must be made
    // before it can be the current directory, and A.TXT moves into it before being removed there.
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct {
        const char* what;
        int (*call)();
        int err;  // 0 when the call succeeds
    } cases[] = {
        {"rename onto existing", [] { return crt::rename("C:\\A.TXT", "C:\\B.TXT"); },
         crt::DOS_EACCES},
        {"rename missing", [] { return crt::rename("C:\\NO.TXT", "C:\\C.TXT"); }, crt::DOS_ENOENT},
        {"remove read-only", [] { return crt::remove("C:\\B.TXT"); }, crt::DOS_EACCES},
        {"remove missing", [] { return crt::remove("C:\\NO.TXT"); }, crt::DOS_ENOENT},
        {"mkdir existing", [] { return crt::_mkdir("C:\\windows"); }, crt::DOS_EACCES},
        {"mkdir missing parent", [] { return crt::_mkdir("C:\\NO\\NEW"); }, crt::DOS_ENOENT},
        {"rmdir non-empty", [] { return crt::_rmdir("C:\\WINDOWS"); }, crt::DOS_EACCES},
        {"chdir missing", [] { return crt::_chdir("C:\\NO"); }, crt::DOS_ENOENT},
        {"access missing", [] { return crt::_access("C:\\NO.TXT", crt::_A_EXIST); },
         crt::DOS_ENOENT},
        {"access read-only for writing", [] { return crt::_access("C:\\B.TXT", crt::_A_WRITE); },
         crt::DOS_EACCES},
        {"access bad mode", [] { return crt::_access("C:\\A.TXT", 1); }, crt::DOS_EINVAL},
        {"access read-only for reading", [] { return crt::_access("C:\\b.txt", crt::_A_READ); }, 0},
        {"mkdir", [] { return crt::_mkdir("C:\\NEW"); }, 0},
        {"chdir", [] { return crt::_chdir("C:\\NEW"); }, 0},
        {"rmdir current", [] { return crt::_rmdir("C:\\NEW"); }, crt::DOS_EACCES},
        {"rename", [] { return crt::rename("C:\\A.TXT", "C:\\NEW\\A2.TXT"); }, 0},
        {"remove", [] { return crt::remove("C:\\NEW\\A2.TXT"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        EXPECT_EQ(c.call(), c.err ? -1 : 0);
        if (c.err) {
            EXPECT_EQ(errno, c.err);
        }
    }
    // The refused rename and remove must have left B.TXT as it was.
    EXPECT_EQ(Content("B.TXT"), "b");
    EXPECT_FALSE(fs::exists(sb_.Root() + "/A.TXT"));
}

TEST_F(DosCrt, GetcwdFillsOrAllocates) {
    ASSERT_EQ(crt::_chdir("C:\\WINDOWS\\system"), 0);
    char buf[32];
    ASSERT_EQ(crt::_getcwd(buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\system");
    errno = 0;
    char small[8];
    // The path has 17 characters and needs 18 bytes with its NUL, so 8 bytes give ERANGE.
    EXPECT_EQ(crt::_getcwd(small, sizeof small), nullptr);
    EXPECT_EQ(errno, crt::DOS_ERANGE);
    char* owned = crt::_getcwd(nullptr, 0);
    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned, "C:\\WINDOWS\\system");
    // With a null buffer the run time allocates one, and the caller must free it.
    std::free(owned);
}

TEST_F(DosCrt, DupAndLockingFromTheCurrentPosition) {
    Make("L.DAT", std::string(64, 'l'));
    int a = -1, b = -1;
    // Two separate opens of one file, both denying nothing, so that only the region locks can make
    // them conflict.
    ASSERT_EQ(_dos_open("C:\\L.DAT", _O_RDWR | SH_DENYNO, &a), 0u);
    ASSERT_EQ(_dos_open("C:\\L.DAT", _O_RDWR | SH_DENYNO, &b), 0u);
    int d = crt::_dup(a);
    // DOS keeps handles 0 to 4 for the standard devices, so a new one is at least 5.
    ASSERT_GE(d, 5);
    EXPECT_EQ(crt::_dup(200), -1);
    EXPECT_EQ(errno, crt::DOS_EBADF);

    long pos;
    ASSERT_EQ(_dos_seek(a, 8, DOS_SEEK_SET, &pos), 0u);
    // Locks bytes 8 to 15, from the current position on. The seek by 0 below shows that locking
    // doesn't move that position.
    ASSERT_EQ(crt::_locking(a, crt::_LK_NBLCK, 8), 0);
    ASSERT_EQ(_dos_seek(a, 0, DOS_SEEK_CUR, &pos), 0u);
    EXPECT_EQ(pos, 8);
    // Byte 12 lies inside the region locked through the other handle.
    ASSERT_EQ(_dos_seek(b, 12, DOS_SEEK_SET, &pos), 0u);
    EXPECT_EQ(crt::_locking(b, crt::_LK_NBLCK, 1), -1);
    EXPECT_EQ(errno, crt::DOS_EACCES);
    {
        // A waiting lock tries ten times, a second apart, then gives up with EDEADLOCK.
        qvtest::VirtualClock clock(1000);
        EXPECT_EQ(crt::_locking(b, crt::_LK_LOCK, 1), -1);
        EXPECT_EQ(errno, crt::DOS_EDEADLOCK);
        // Ten tries have nine waits between them, hence 9000 ms, which the virtual clock passes
        // without real waiting.
        EXPECT_EQ(clock.Now(), 1000u + 9000u);
    }
    // A handle can't release a region that another one locked.
    EXPECT_EQ(crt::_locking(b, crt::_LK_UNLCK, 1), -1);
    EXPECT_EQ(errno, crt::DOS_EACCES);
    EXPECT_EQ(crt::_locking(a, crt::_LK_UNLCK, 8), 0);
    // The position of b is still 12, and with the other lock released the same request now
    // succeeds.
    EXPECT_EQ(crt::_locking(b, crt::_LK_RLCK, 1), 0);
    EXPECT_EQ(crt::_locking(b, 9, 1), -1);
    EXPECT_EQ(errno, crt::DOS_EINVAL);
    _dos_close(a);
    _dos_close(b);
    _dos_close(d);
}

TEST(DosErrno, DosErrorsMapToTheRunTimesNumbers) {
    // Several DOS errors share one errno: 16, 32 and 33 join 5 as EACCES. Numbers 1 and 12 show
    // the EINVAL result for errors without a closer match.
    struct {
        unsigned dos;
        int err;
    } cases[] = {
        {0, 0},
        {2, crt::DOS_ENOENT},
        {3, crt::DOS_ENOENT},
        {4, crt::DOS_EMFILE},
        {5, crt::DOS_EACCES},
        {6, crt::DOS_EBADF},
        {8, crt::DOS_ENOMEM},
        {16, crt::DOS_EACCES},
        {17, crt::DOS_EXDEV},
        {18, crt::DOS_ENOENT},
        {32, crt::DOS_EACCES},
        {33, crt::DOS_EACCES},
        {80, crt::DOS_EEXIST},
        {1, crt::DOS_EINVAL},
        {12, crt::DOS_EINVAL},
    };
    for (const auto& c : cases) EXPECT_EQ(crt::ErrnoFromDosError(c.dos), c.err) << c.dos;
    EXPECT_EQ(crt::DOS_EDEADLOCK, 36);
}

TEST_F(DosCrt, FstatGivesTheTimeToTheSecondTheSizeAndTheKind) {
    std::ofstream(sb_.Host("C:\\ODD.TXT")) << "12345";
    // 2021-03-04 05:06:07 UTC: an odd second, which a DOS packed time cannot hold.
    const auto odd =
        std::chrono::sys_seconds(std::chrono::sys_days(std::chrono::year(2021) / 3 / 4)) +
        std::chrono::hours(5) + std::chrono::minutes(6) + std::chrono::seconds(7);
    // Set after the content is written, because writing would change the time again.
    std::filesystem::last_write_time(sb_.Host("C:\\ODD.TXT"),
                                     std::chrono::file_clock::from_sys(odd));
    const struct {
        unsigned mode;
        unsigned short access;
    } cases[] = {{_O_RDONLY, crt::_S_IREAD}, {_O_RDWR, crt::_S_IREAD | crt::_S_IWRITE}};
    for (const auto& c : cases) {
        int h = -1;
        ASSERT_EQ(_dos_open("C:\\ODD.TXT", c.mode, &h), 0u);
        crt::_stat status{};
        ASSERT_EQ(crt::_fstat(h, &status), 0);
        // DOS packed times count in steps of two seconds and would give 6 or 8 here, so the 7
        // shows that the host's time is used.
        EXPECT_EQ(status.mtime, odd.time_since_epoch().count());
        EXPECT_EQ(status.size, 5);
        // The access bits follow the mode the handle was opened with: the same file reports read
        // alone first, then read and write.
        EXPECT_EQ(status.mode, crt::_S_IFREG | c.access);
        _dos_close(h);
    }
    crt::_stat status{};
    EXPECT_EQ(crt::_fstat(200, &status), -1);
    EXPECT_EQ(errno, crt::DOS_EBADF);
}

}  // namespace
