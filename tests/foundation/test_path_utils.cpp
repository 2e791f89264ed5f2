// Tests of the program's own path and file utilities on a sandbox drive: path splitting, the
// temporary directory, backslashes, time stamps and the newer-file test, the block-wise copy and
// its failures, directory creation (a file of that name is a failure) and renewing a time stamp.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/path_utils.h"
#include "foundation/problem.h"
#include "platform/afx/afx_file.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "platform/testing/sandbox_drives.h"
#include "tfx/tfx_error.h"

namespace {

namespace fs = std::filesystem;

// One input path and the parts expected from it. The rows below are filled by position, so a new
// field has to go at the end or every row must change.
struct PathCase {
    const char* path;
    const char *drive, *directory, *name, *extension, *nameExtension;
};

// The expected parts are in upper case, whatever the input. Both slashes separate, and the
// directory runs up to and including the last one. The extension starts at the last dot after it
// and keeps that dot: "d:name.tar.gz" gives "NAME.TAR" and ".GZ", while the dot in "c:\dir.ext\"
// belongs to the directory. A network path has no drive; its server and share are part of the
// directory.
const PathCase kPathCases[] = {
    {"c:\\docs\\file.doc", "C:", "\\DOCS\\", "FILE", ".DOC", "FILE.DOC"},
    {"file", "", "", "FILE", "", "FILE"},
    {"d:name.tar.gz", "D:", "", "NAME.TAR", ".GZ", "NAME.TAR.GZ"},
    {"\\\\srv\\share\\a.b", "", "\\\\SRV\\SHARE\\", "A", ".B", "A.B"},
    {"c:/mixed/sep\\x.", "C:", "/MIXED/SEP\\", "X", ".", "X."},
    {"c:\\dir.ext\\", "C:", "\\DIR.EXT\\", "", "", ""},
    {"c:\\caf\xe9.txt", "C:", "\\", "CAF\xe9", ".TXT", "CAF\xe9.TXT"},  // ASCII letters only
    {"", "", "", "", "", ""},
};

TEST(QvPath, SplitsByTheDosRules) {
    for (const PathCase& c : kPathCases) {
        // The five checks below do not print the input, so the trace names the row that failed.
        SCOPED_TRACE(c.path);
        CQvPath path(c.path);
        EXPECT_STREQ(path.GetDrive(), c.drive);
        EXPECT_STREQ(path.GetDirectory(), c.directory);
        EXPECT_STREQ(path.GetName(), c.name);
        EXPECT_STREQ(path.GetExtension(), c.extension);
        EXPECT_STREQ(path.m_nameExtension, c.nameExtension);
    }
}

// The input has 3 + 300 = 303 characters, of which 259 are kept: "C:\" and 256 letters. The name
// has a tighter limit of its own, 255, so it is one letter shorter than what m_path still holds.
TEST(QvPath, LongPathsAreCutTo259Characters) {
    const std::string longPath = "C:\\" + std::string(300, 'a');
    CQvPath path(longPath.c_str());
    EXPECT_EQ(std::string(path.m_path), "C:\\" + std::string(256, 'A'));
    EXPECT_EQ(std::string(path.GetName()), std::string(255, 'A'));
}

// Both overloads run through the same table and have to agree. An empty text becomes a lone
// backslash, and a closing forward slash does not count as one: "a/" becomes "a/\".
TEST(AddBackslash, AppendsOnlyWhenMissing) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", "\\"}, {"C:\\TMP", "C:\\TMP\\"}, {"C:\\", "C:\\"}, {"a/", "a/\\"}};
    for (const auto& c : cases) {
        std::string s = c.in;
        AddBackslash(s);
        EXPECT_EQ(s, c.out);
        char buffer[16];
        lstrcpyn(buffer, c.in, sizeof buffer);
        EXPECT_TRUE(AddBackslash(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, c.out);
    }
    // Three letters and the terminator fill all four bytes, so a backslash would need a fifth. The
    // call has to report this and leave the text as it was, not cut it.
    char full[4] = "abc";
    EXPECT_FALSE(AddBackslash(full, sizeof full)) << "no room for the backslash";
    EXPECT_STREQ(full, "abc");
}

// TEMP has to be set before the first call, since the value read then is kept: the later change to
// C:\ELSEWHERE does not show in the second answer.
TEST(TempDirectory, IsReadOnceWithATrailingBackslash) {
    qvtest::SandboxDrives drives;
    ASSERT_TRUE(SetDosEnvironmentVariable("TEMP", "C:\\TMP"));
    EXPECT_STREQ(GetTempDirectory(), "C:\\TMP\\");
    ASSERT_TRUE(SetDosEnvironmentVariable("TEMP", "C:\\ELSEWHERE"));
    EXPECT_STREQ(GetTempDirectory(), "C:\\TMP\\");
    ResetDosEnvironment();
}

// Gives each test its own sandbox and an error handler of its own. The members are built in the
// order written and destroyed in reverse, so the scope ends while the handler it points to still
// exists.
class FileUtils : public ::testing::Test {
protected:
    // theProblem is global and outlives a test. Without the reset, a code left by an earlier test
    // would break the checks for code 0.
    void SetUp() override { theProblem = CProblem(); }
    // Writes through the host path and so does not depend on the functions under test. Binary mode
    // keeps line ends as given, and the temporary stream closes at the end of the statement, so
    // the file is complete when the next line runs.
    void Put(const char* dos, const std::string& bytes) const {
        std::ofstream(drives.Host(dos), std::ios::binary) << bytes;
    }
    // A file that cannot be opened also reads as an empty string, so a comparison with "" does not
    // show that the file exists.
    std::string Bytes(const char* dos) const {
        std::ifstream in(drives.Host(dos), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Takes seconds since 1970, the unit GetFileTimeStamp returns. The file clock may count from
    // another epoch, hence the conversion from system time.
    void SetTime(const char* dos, long seconds) const {
        fs::last_write_time(drives.Host(dos),
                            fs::file_time_type::clock::from_sys(
                                std::chrono::sys_seconds(std::chrono::seconds(seconds))));
    }
    qvtest::SandboxDrives drives;
    CTfxError handler;
    CTfxErrorScope scope{&handler};
};

TEST_F(FileUtils, TimeStampsAndTheNewerTest) {
    Put("C:\\OLD.TXT", "o");
    Put("C:\\NEW.TXT", "n");
    SetTime("C:\\OLD.TXT", 1000000000);
    SetTime("C:\\NEW.TXT", 1000000600);
    EXPECT_EQ(GetFileTimeStamp("c:\\old.txt"), 1000000000);
    EXPECT_EQ(GetFileTimeStamp("C:\\NONE.TXT"), 0);
    EXPECT_EQ(GetProblemCode(), 0) << "the unchecked form sets no problem";
    EXPECT_EQ(GetFileTimeStampChecked("C:\\NONE.TXT"), -1);
    EXPECT_EQ(GetProblemCode(), 2129);

    // Equal times do not count as newer. A missing second file makes the first one newer, which
    // fits the stamp of 0 that a missing file gets.
    const struct {
        const char *first, *second;
        BOOL newer;
    } cases[] = {
        {"C:\\NEW.TXT", "C:\\OLD.TXT", TRUE},
        {"C:\\OLD.TXT", "C:\\NEW.TXT", FALSE},
        {"C:\\OLD.TXT", "C:\\OLD.TXT", FALSE},
        {"C:\\OLD.TXT", "C:\\NONE.TXT", TRUE},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFileNewer(c.first, c.second), c.newer) << c.first;

    // The checked call above left 2129 in the record. Unless it is cleared, the check below would
    // pass even if IsFileNewer set nothing.
    theProblem = CProblem();
    // A missing first file also answers TRUE, so the result alone does not tell it from a newer
    // one; the problem record does.
    EXPECT_TRUE(IsFileNewer("C:\\NONE.TXT", "C:\\OLD.TXT"));
    EXPECT_EQ(GetProblemCode(), 2129);
    EXPECT_NE(std::string(GetProblemText()).find("C:\\NONE.TXT"), std::string::npos);
}

TEST_F(FileUtils, CopyGivesTheSameBytesTimeAndAttributes) {
    std::string content;
    // As 251 is prime, the pattern repeats after 251 bytes (0, 7, 14 and so on) and does not line
    // up with blocks sized in powers of two. A block that is lost, doubled or swapped therefore
    // changes the content.
    for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7 % 251);
    Put("C:\\SRC.BIN", content);
    SetTime("C:\\SRC.BIN", 1200000000);
    // Comes after the content and the time are in place, as a read-only file may refuse both
    // changes.
    ASSERT_EQ(_dos_setfileattr("C:\\SRC.BIN", _A_RDONLY), 0u);
    ASSERT_TRUE(CopyFileBlockwise("C:\\SRC.BIN", "C:\\DST.BIN")) << GetProblemText();
    EXPECT_EQ(Bytes("C:\\DST.BIN"), content);
    EXPECT_EQ(GetFileTimeStamp("C:\\DST.BIN"), 1200000000);
    unsigned attrib = 0;
    ASSERT_EQ(_dos_getfileattr("C:\\DST.BIN", &attrib), 0u);
    EXPECT_TRUE(attrib & _A_RDONLY);
}

TEST_F(FileUtils, CopyFailuresNameTheFileWorkedOn) {
    Put("C:\\SRC.TXT", "data");
    // The first row fails on the source, the second on the destination, and the text must name the
    // one concerned, in upper case.
    const struct {
        const char *source, *destination;
        SHORT code;
        const char* named;
    } cases[] = {
        {"C:\\missing.txt", "C:\\OUT.TXT", 2129, "C:\\MISSING.TXT"},
        {"C:\\SRC.TXT", "C:\\NODIR\\out.txt", 2130, "C:\\NODIR\\OUT.TXT"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CopyFileBlockwise(c.source, c.destination));
        EXPECT_EQ(GetProblemCode(), c.code) << c.source;
        EXPECT_NE(std::string(GetProblemText()).find(c.named), std::string::npos)
            << GetProblemText();
    }
    // The first row had a valid destination, so a missing source must not leave an empty file
    // there.
    EXPECT_FALSE(fs::exists(drives.Host("C:\\OUT.TXT")));
}

TEST_F(FileUtils, MakeDirectory) {
    ASSERT_EQ(_dos_mkdir("C:\\HAVE"), 0u);
    Put("C:\\AFILE", "x");
    // A directory that exists already is a success, with or without a closing backslash. One level
    // is made at a time: with C:\MISSING absent, C:\MISSING\SUB fails with 2130.
    const struct {
        const char* path;
        BOOL ok;
        SHORT code;  // 0: no problem set
        bool isDirectoryAfter;
    } cases[] = {
        {"C:\\", TRUE, 0, true},
        {"C:\\NEW", TRUE, 0, true},
        {"C:\\Trail\\", TRUE, 0, true},
        {"c:\\have", TRUE, 0, true},
        {"C:\\AFILE", FALSE, 2132, false},
        {"C:\\AFILE\\", FALSE, 2132, false},
        {"C:\\MISSING\\SUB", FALSE, 2130, false},
    };
    for (const auto& c : cases) {
        theProblem = CProblem();
        EXPECT_EQ(MakeDirectory(c.path), c.ok) << c.path;
        EXPECT_EQ(GetProblemCode(), c.code) << c.path;
        unsigned attrib = 0;
        // For a path that does not exist the attribute call fails and the flag is false, which is
        // what the row with the missing parent expects.
        bool isDirectory = _dos_getfileattr(c.path, &attrib) == 0 && (attrib & _A_SUBDIR);
        if (std::string(c.path) != "C:\\") {
            EXPECT_EQ(isDirectory, c.isDirectoryAfter) << c.path;
        }
    }
    EXPECT_EQ(Bytes("C:\\AFILE"), "x");
}

TEST_F(FileUtils, TouchRenewsTheTimeAndKeepsTheContent) {
    Put("C:\\T.TXT", "payload");
    Put("C:\\EMPTY.TXT", "");
    SetTime("C:\\T.TXT", 1000000000);
    SetTime("C:\\EMPTY.TXT", 1000000000);
    TouchFile("C:\\T.TXT");
    EXPECT_GT(GetFileTimeStamp("C:\\T.TXT"), 1000000000);
    EXPECT_EQ(Bytes("C:\\T.TXT"), "payload");
    TouchFile("C:\\EMPTY.TXT");
    // An empty file keeps its old stamp and no error is raised, so a caller cannot tell from
    // TfxHasError that nothing was renewed.
    EXPECT_EQ(GetFileTimeStamp("C:\\EMPTY.TXT"), 1000000000);
    EXPECT_EQ(Bytes("C:\\EMPTY.TXT"), "");
    // Must stand before the call on the missing file, which raises an error.
    EXPECT_FALSE(TfxHasError());
    TouchFile("C:\\NONE.TXT");
    EXPECT_TRUE(TfxHasError()) << "a failure is raised by key";
}

}  // namespace
