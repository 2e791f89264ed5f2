// Tests of the one-step replace: the new content under the old name with its attributes and
// permissions, and every refusal leaving both files as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/kernel/crt.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;

// The helpers are public because the prepare functions in the refusal test call them through a
// DosReplace reference, which protected access would not allow.
class DosReplace : public ::testing::Test {
public:
    void Make(const std::string& dos, const std::string& content) {
        std::string host = sb_.Host(dos.c_str());
        fs::create_directories(fs::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, so existence needs a separate check.
    std::string Content(const std::string& dos) {
        std::ifstream in(sb_.Host(dos.c_str()), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Exists(const std::string& dos) { return fs::exists(sb_.Host(dos.c_str())); }
    qvtest::SandboxDrives sb_;
};

TEST_F(DosReplace, PutsTheWorkFileUnderTheTargetsNameWithItsAttributesAndMode) {
    Make("C:\\DATA\\Index.QVV", "old");
    Make("C:\\DATA\\INDEX.0~", "new content");
    // Taken before the replace, so that the later checks look at this exact host name and its
    // case.
    std::string host = sb_.Host("C:\\DATA\\Index.QVV");
    // With the common umask of 022 a new file gets 0644, so 0640 afterwards shows that the mode
    // came from the old target.
    ASSERT_EQ(::chmod(host.c_str(), 0640), 0);
    // Some host file systems refuse user extended attributes. This probe finds out, and the DOS
    // attribute steps are left out there.
    bool xattrs = ::setxattr(host.c_str(), "user.probe", "1", 1, 0) == 0;
    if (xattrs) {
        ASSERT_EQ(_dos_setfileattr("C:\\DATA\\INDEX.QVV", _A_HIDDEN | _A_ARCH), 0u);
    }

    ASSERT_EQ(ReplaceFile("C:\\DATA\\INDEX.0~", "c:\\data\\INDEX.qvv"), 0u);

    EXPECT_FALSE(Exists("C:\\DATA\\INDEX.0~"));
    EXPECT_TRUE(fs::exists(host)) << "the existing name keeps its case";
    EXPECT_EQ(Content("C:\\DATA\\INDEX.QVV"), "new content");
    struct stat st;
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (xattrs) {
        unsigned attrib = 0;
        ASSERT_EQ(_dos_getfileattr("C:\\DATA\\INDEX.QVV", &attrib), 0u);
        EXPECT_EQ(attrib, unsigned(_A_HIDDEN | _A_ARCH));
    }
}

TEST_F(DosReplace, AMissingTargetIsCreated) {
    Make("C:\\DATA\\NEW.0~", "fresh");
    ASSERT_EQ(ReplaceFile("C:\\DATA\\NEW.0~", "C:\\DATA\\New.qvv"), 0u);
    EXPECT_EQ(Content("C:\\DATA\\New.qvv"), "fresh");
    EXPECT_FALSE(Exists("C:\\DATA\\NEW.0~"));
}

TEST_F(DosReplace, RefusalsLeaveBothFilesAsTheyWere) {
    struct Case {
        const char* what;
        unsigned expected;
        std::function<void(DosReplace&)> prepare;
        const char* target;
    };
    // Codes 5 and 3 are access denied and path not found. Making a file below SUB is what turns
    // SUB into a directory.
    const Case cases[] = {
        {"read-only target", 5u,
         [](DosReplace&) { ASSERT_EQ(_dos_setfileattr("C:\\D\\T.QVV", _A_RDONLY), 0u); },
         "C:\\D\\T.QVV"},
        {"a directory as target", 5u, [](DosReplace& t) { t.Make("C:\\D\\SUB\\X", "x"); },
         "C:\\D\\SUB"},
        {"the work file as its own target", 5u, [](DosReplace&) {}, "C:\\D\\W.0~"},
        {"a missing directory", 3u, [](DosReplace&) {}, "C:\\NONE\\T.QVV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written anew for each case, before prepare changes anything.
        Make("C:\\D\\T.QVV", "old");
        Make("C:\\D\\W.0~", "new");
        c.prepare(*this);
        EXPECT_EQ(ReplaceFile("C:\\D\\W.0~", c.target), c.expected);
        EXPECT_EQ(Content("C:\\D\\T.QVV"), "old");
        EXPECT_EQ(Content("C:\\D\\W.0~"), "new");
        // Takes off the read-only attribute set by the first case, so it does not carry over into
        // the next.
        _dos_setfileattr("C:\\D\\T.QVV", _A_NORMAL);
    }
}

TEST_F(DosReplace, ATargetHeldWithWritersDeniedIsBusy) {
    Make("C:\\D\\T.QVV", "old");
    Make("C:\\D\\W.0~", "new");
    int h = -1;
    // The open handle denies writing to others, so the replace must fail with 32, a sharing
    // violation, until the handle is closed.
    ASSERT_EQ(_dos_open("C:\\D\\T.QVV", _O_RDONLY | SH_DENYWR, &h), 0u);
    EXPECT_EQ(ReplaceFile("C:\\D\\W.0~", "C:\\D\\T.QVV"), 32u);
    // Checked before another call can change errno.
    EXPECT_EQ(errno, crt::ErrnoFromDosError(32));
    _dos_close(h);
    EXPECT_EQ(Content("C:\\D\\T.QVV"), "old");
    // The same call now succeeds, which shows that the refusal came from the handle and that the
    // work file survived it.
    EXPECT_EQ(ReplaceFile("C:\\D\\W.0~", "C:\\D\\T.QVV"), 0u);
    EXPECT_EQ(Content("C:\\D\\T.QVV"), "new");
}

TEST_F(DosReplace, AMissingWorkFileIsNotFound) {
    Make("C:\\D\\T.QVV", "old");
    // Code 2 is file not found; the target must not be touched when there is nothing to put in its
    // place.
    EXPECT_EQ(ReplaceFile("C:\\D\\GONE.0~", "C:\\D\\T.QVV"), 2u);
    EXPECT_EQ(Content("C:\\D\\T.QVV"), "old");
}

}  // namespace
