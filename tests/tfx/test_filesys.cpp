// Tests of the file-system utilities on a sandbox tree with mixed-case names, read-only files and
// a symbolic link pointing outside the tree: file information, copies, moves, renames, touches,
// comparisons, directories (creation, removal, enumeration, tree copies), the special locations
// and the module test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/kernel/crt_misc.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/module.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/support/recording_handler.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

namespace {

namespace fs = std::filesystem;
using tfxtest::PushedHandler;

// Google Test builds a new fixture for each test, so every test starts with its own tree and an
// empty error record. Tests use DOS paths for the calls under test and host paths below
// sandbox_.Root() to check the result independently.
class FileSysTest : public testing::Test {
protected:
    // C:\TREE holds Mixed.Txt, READONLY.TXT (read-only), Sub\Deep.DAT and OUT, a link to a
    // directory outside the tree holding KEEP.TXT, and OUTFILE.TXT, a link to a file there.
    void SetUp() override {
        // The reset runs before and after each test, because one of them changes TEMP and the
        // environment would otherwise carry over to the next.
        ResetDosEnvironment();
        const std::string tree = sandbox_.Root() + "/TREE";
        fs::create_directories(tree + "/Sub");
        Write(tree + "/Mixed.Txt", "mixed");
        Write(tree + "/READONLY.TXT", "ro");
        ::chmod((tree + "/READONLY.TXT").c_str(), 0444);
        Write(tree + "/Sub/Deep.DAT", "deep");
        outside_ = sandbox_.Root() + "/OUTSIDE";
        fs::create_directories(outside_);
        Write(outside_ + "/KEEP.TXT", "keep");
        ::chmod((outside_ + "/KEEP.TXT").c_str(), 0444);
        // The links are asserted, not merely expected: without them the removal and tree copy
        // tests could pass without meeting a link at all.
        ASSERT_EQ(::symlink(outside_.c_str(), (tree + "/OUT").c_str()), 0);
        ASSERT_EQ(::symlink((outside_ + "/KEEP.TXT").c_str(), (tree + "/OUTFILE.TXT").c_str()), 0);
    }
    void TearDown() override { ResetDosEnvironment(); }

    static void Write(const std::string& host, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // a following chmod or file call. An existing file is overwritten.
        std::ofstream(host, std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as an empty string, so comparing with nonempty contents
    // also checks that the file exists.
    static std::string Read(const std::string& host) {
        std::ifstream in(host, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists the errors in the order they were raised. Nothing clears the record during a test, so
    // an expected list must include the errors of earlier calls too.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& r : errors_.handler.raised) keys.push_back(r.key);
        return keys;
    }

    qvtest::SandboxDrives sandbox_;
    PushedHandler errors_;
    std::string outside_;
};

// The names differ in case from those on the host and must still be found. Patterns such as
// "MIXED.TX?" must fail although a file would match them.
TEST_F(FileSysTest, FileInfoLooksUpNamesWithoutCaseAndNoWildcards) {
    CFileStatus status;
    ASSERT_TRUE(TfxGetFileInfo("C:\\tree\\MIXED.TXT", &status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute & _A_SUBDIR, 0);
    ASSERT_TRUE(TfxGetFileInfo("C:\\TREE\\readonly.txt", &status));
    EXPECT_NE(status.m_attribute & _A_RDONLY, 0);
    ASSERT_TRUE(TfxGetFileInfo("C:\\TREE\\SUB", &status));
    EXPECT_NE(status.m_attribute & _A_SUBDIR, 0);
    EXPECT_FALSE(TfxGetFileInfo("C:\\TREE\\*.TXT", &status));
    EXPECT_FALSE(TfxGetFileInfo("C:\\TREE\\MIXED.TX?", &status));
    EXPECT_FALSE(TfxGetFileInfo("C:\\TREE\\NONE.TXT", &status));
    // A failed lookup returns FALSE without raising an error, so callers can use it to test
    // whether a file exists.
    EXPECT_TRUE(errors_.handler.raised.empty());
}

TEST_F(FileSysTest, CopyOfAReadOnlyFileKeepsItsTimeAndAttribute) {
    CFileStatus source;
    ASSERT_TRUE(TfxGetFileInfo("C:\\TREE\\READONLY.TXT", &source));
    ASSERT_TRUE(TfxCopyFile("C:\\TREE\\READONLY.TXT", "C:\\COPY.TXT"));
    CFileStatus copy;
    ASSERT_TRUE(TfxGetFileInfo("C:\\COPY.TXT", &copy));
    // The time must equal the source's, not the moment of copying.
    EXPECT_EQ(copy.m_mtime, source.m_mtime);
    EXPECT_NE(copy.m_attribute & _A_RDONLY, 0);
    EXPECT_EQ(Read(sandbox_.Root() + "/COPY.TXT"), "ro");
    EXPECT_FALSE(TfxCopyFile("C:\\TREE\\NONE.TXT", "C:\\X.TXT"));
    // A missing source must not leave an empty target behind.
    EXPECT_FALSE(TfxGetFileInfo("C:\\X.TXT", &copy));
}

TEST_F(FileSysTest, RenameRefusesAnExistingTargetAndNamesIt) {
    // The target is given in lower case but exists as READONLY.TXT, so the check for an existing
    // target must ignore case as well.
    EXPECT_FALSE(TfxRenameFile("C:\\TREE\\MIXED.TXT", "C:\\TREE\\readonly.txt"));
    ASSERT_EQ(errors_.handler.raised.size(), 1u);
    EXPECT_EQ(errors_.handler.raised[0].key, "ERR_TFXFILEACCESSDENIED");
    EXPECT_EQ(errors_.handler.raised[0].a1, "C:\\TREE\\readonly.txt");
    EXPECT_EQ(Read(sandbox_.Root() + "/TREE/READONLY.TXT"), "ro");
    EXPECT_FALSE(TfxRenameFile("C:\\TREE\\NONE.TXT", "C:\\TREE\\NEW.TXT"));
    // The error names the file that caused the failure: the target in the first refusal, the
    // source in this one.
    EXPECT_EQ(errors_.handler.raised[1].a1, "C:\\TREE\\NONE.TXT");
    EXPECT_TRUE(TfxRenameFile("C:\\TREE\\MIXED.TXT", "C:\\TREE\\RENAMED.TXT"));
    EXPECT_TRUE(TfxMoveFile("C:\\TREE\\RENAMED.TXT", "C:\\MOVED.TXT"));
    EXPECT_FALSE(fs::exists(sandbox_.Root() + "/TREE/RENAMED.TXT"));
    EXPECT_EQ(Read(sandbox_.Root() + "/MOVED.TXT"), "mixed");
}

TEST_F(FileSysTest, TouchAndCompare) {
    CFileStatus old;
    ASSERT_TRUE(TfxGetFileInfo("C:\\TREE\\MIXED.TXT", &old));
    // Setting the file back to 1995 lets the touched time be strictly later without waiting for
    // the clock to move on.
    old.m_mtime = CTime(1995, 5, 5, 5, 5, 6);
    ASSERT_TRUE(TfxSetFileInfo("C:\\TREE\\MIXED.TXT", &old));
    ASSERT_TRUE(TfxTouchFile("C:\\TREE\\MIXED.TXT"));
    CFileStatus now;
    ASSERT_TRUE(TfxGetFileInfo("C:\\TREE\\MIXED.TXT", &now));
    EXPECT_GT(now.m_mtime, old.m_mtime);
    EXPECT_FALSE(TfxTouchFile("C:\\TREE\\NONE.TXT"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"ERR_TFXFILENOTFOUND"}));

    Write(sandbox_.Root() + "/E1", "");
    Write(sandbox_.Root() + "/E2", "");
    Write(sandbox_.Root() + "/A", "abc");
    Write(sandbox_.Root() + "/B", "abd");
    Write(sandbox_.Root() + "/LONG", "abcd");
    // The comparison is not symmetric. A second file that is longer than the first, or missing,
    // makes the call return FALSE, while a first file that is longer returns TRUE. In each of
    // these cases the difference flag is TRUE, so the flag is the part to rely on.
    const struct {
        const char *first, *second;
        BOOL result, different;
    } cases[] = {{"C:\\E1", "C:\\E2", TRUE, FALSE},  {"C:\\A", "C:\\A", TRUE, FALSE},
                 {"C:\\A", "C:\\B", TRUE, TRUE},     {"C:\\LONG", "C:\\A", TRUE, TRUE},
                 {"C:\\A", "C:\\LONG", FALSE, TRUE}, {"C:\\A", "C:\\NONE", FALSE, TRUE}};
    for (const auto& c : cases) {
        // The value 7 is neither TRUE nor FALSE, so a call that leaves the flag unwritten, even
        // when it fails, is caught.
        BOOL different = 7;
        EXPECT_EQ(TfxCompareFiles(c.first, c.second, &different), c.result) << c.first << c.second;
        EXPECT_EQ(different, c.different) << c.first << c.second;
    }
}

TEST_F(FileSysTest, SetPathCreatesMissingLevelsAndRefusesAFile) {
    CTfxDirectory dir;
    // Both B and C are missing, so the parent level has to be made before the last one.
    EXPECT_TRUE(dir.SetPath("C:\\TREE\\B\\C", TFX_DIR_CREATE | TFX_DIR_PARENTS));
    EXPECT_TRUE(fs::is_directory(sandbox_.Root() + "/TREE/B/C"));
    EXPECT_TRUE(dir.SetPath("C:\\tree\\sub", 0));
    EXPECT_TRUE(dir.SetPath("C:\\", 0));  // a root is a directory though no entry describes it
    EXPECT_FALSE(dir.SetPath("C:\\TREE\\NEW", 0));
    EXPECT_FALSE(dir.SetPath("", TFX_DIR_CREATE));
    // A file of that name: creating the directory fails, it is not reported as done.
    EXPECT_FALSE(dir.SetPath("C:\\TREE\\MIXED.TXT", TFX_DIR_CREATE));
    EXPECT_FALSE(dir.SetPath("C:\\TREE\\MIXED.TXT\\X", TFX_DIR_CREATE | TFX_DIR_PARENTS));
    // The four refused calls account for the four keys; the successful ones raise nothing.
    EXPECT_EQ(Keys(),
              (std::vector<std::string>{"ERR_TFXFILEBADPATH", "ERR_TFXFILEBADPATH",
                                        "ERR_TFXFILEDIRORFILEEXIST", "ERR_TFXFILEDIRORFILEEXIST"}));
}

TEST_F(FileSysTest, EnumerationListsLowerCaseNamesWithoutDots) {
    CTfxDirectory dir;
    ASSERT_TRUE(dir.SetPath("C:\\TREE", 0));
    std::set<std::string> names;
    BOOL found = FALSE;
    CFileStatus status;
    std::string name;
    // The return value says whether the call worked, and found says whether an entry was
    // delivered. The end of the list is therefore a successful call with found set to FALSE, which
    // the loop relies on.
    ASSERT_TRUE(dir.GetFirst(nullptr, TRUE, &found, &status, &name));
    while (found) {
        names.insert(name);
        ASSERT_TRUE(dir.GetNext(&found, &status, &name));
    }
    // A set is used so that the test does not depend on the order of entries. Links are listed
    // like ordinary entries, and names come back in lower case although the host has "Mixed.Txt"
    // and "Sub".
    EXPECT_EQ(names,
              (std::set<std::string>{"mixed.txt", "readonly.txt", "sub", "out", "outfile.txt"}));
    EXPECT_FALSE(dir.GetNext(&found, &status, &name));  // the enumeration has ended
    EXPECT_EQ(Keys(), (std::vector<std::string>{"ERR_TFXFILEMUSTGETFIRST"}));
    CTfxDirectory empty;
    ASSERT_TRUE(empty.SetPath("C:\\TREE\\EMPTY", TFX_DIR_CREATE));
    // An empty directory is not an error: the first call succeeds and reports nothing found.
    ASSERT_TRUE(empty.GetFirst(nullptr, TRUE, &found, &status, &name));
    EXPECT_FALSE(found);
}

TEST_F(FileSysTest, RemoveWithContentsNeverFollowsALinkOut) {
    CTfxDirectory dir;
    ASSERT_TRUE(dir.SetPath("C:\\TREE", 0));
    EXPECT_FALSE(dir.Remove(FALSE));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"ERR_TFXFILEDIRNOTEMPTY"}));
    // The tree contains a read-only file and two links, none of which may stop the removal.
    EXPECT_TRUE(dir.Remove(TRUE));
    EXPECT_FALSE(fs::exists(sandbox_.Root() + "/TREE"));
    EXPECT_EQ(Read(outside_ + "/KEEP.TXT"), "keep");
    struct stat st;
    ASSERT_EQ(::stat((outside_ + "/KEEP.TXT").c_str(), &st), 0);
    // On POSIX systems chmod follows a symbolic link, so clearing the read-only bit through
    // OUTFILE.TXT would show here as a write bit on KEEP.TXT.
    EXPECT_EQ(st.st_mode & 0222, 0u);  // the target kept its read-only bit
}

TEST_F(FileSysTest, RemovingTheCurrentDirectoryIsRefused) {
    CTfxDirectory dir;
    ASSERT_TRUE(dir.SetPath("C:\\TREE\\EMPTY", TFX_DIR_CREATE));
    // The directory is empty, so being the current one is the only thing that stands against its
    // removal. Asking for the contents to be removed as well does not override that.
    ASSERT_EQ(_dos_chdir("C:\\TREE\\EMPTY"), 0u);
    EXPECT_FALSE(dir.Remove(TRUE));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"ERR_TFXFILEREMOVECURRENT"}));
    // Leaves the directory so that the fixture does not end with the current directory inside the
    // tree.
    _dos_chdir("C:\\");
}

TEST_F(FileSysTest, TreeCopyKeepsFilesAndSkipsLinksOut) {
    CTfxDirectory dir;
    ASSERT_TRUE(dir.SetPath("C:\\TREE", 0));
    // None of the target's levels exists yet, so the copy has to create them all.
    ASSERT_TRUE(dir.CopyTree("C:\\COPY\\OF\\TREE"));
    const std::string copy = sandbox_.Root() + "/COPY/OF/TREE";
    // The copies have lower-case names, unlike their sources, which matters on a host file system
    // that distinguishes case.
    EXPECT_EQ(Read(copy + "/mixed.txt"), "mixed");
    EXPECT_EQ(Read(copy + "/sub/deep.dat"), "deep");
    CFileStatus status;
    ASSERT_TRUE(TfxGetFileInfo("C:\\COPY\\OF\\TREE\\READONLY.TXT", &status));
    EXPECT_NE(status.m_attribute & _A_RDONLY, 0);
    EXPECT_FALSE(fs::exists(copy + "/out"));
    EXPECT_FALSE(fs::exists(copy + "/outfile.txt"));
    // Copying into a directory below the source could keep finding its own output. It must be
    // refused before anything is created, as the next check shows.
    EXPECT_FALSE(dir.CopyTree("C:\\TREE\\SUB\\INNER"));  // into itself
    EXPECT_FALSE(fs::exists(sandbox_.Root() + "/TREE/Sub/INNER"));
}

TEST_F(FileSysTest, SpecialLocationsAreLowerCase) {
    EXPECT_EQ(TfxGetWindowsDir(), "c:\\windows");
    EXPECT_EQ(TfxGetSystemDir(), "c:\\windows\\system");
    ASSERT_TRUE(SetDosEnvironmentVariable("TEMP", "C:\\TMP\\"));
    // The value of TEMP is put in lower case but otherwise used as given, including its trailing
    // backslash. With the variable gone, the Windows directory takes its place.
    EXPECT_EQ(TfxGetTempDir(), "c:\\tmp\\");
    ASSERT_TRUE(SetDosEnvironmentVariable("TEMP", nullptr));
    EXPECT_EQ(TfxGetTempDir(), "c:\\windows");
    // The drive name goes the other way and is put in upper case.
    EXPECT_EQ(CTfxDriveName("c:\\books\\a.qvj").GetDrive(), "C:");
}

// A bare name matches the last part of a registered path, while a name with a directory must match
// the whole path. "D:\OTHER\QVLNK.DLL" is therefore not loaded although its file name is. Case is
// ignored in both forms.
TEST_F(FileSysTest, ModulesAreFoundByNameOrWholePath) {
    RegisterLoadedModule("C:\\WINDOWS\\SYSTEM\\QVLNK.DLL");
    EXPECT_TRUE(TfxIsModuleLoaded("qvlnk.dll"));
    EXPECT_TRUE(TfxIsModuleLoaded("c:\\windows\\system\\QVLNK.DLL"));
    EXPECT_FALSE(TfxIsModuleLoaded("D:\\OTHER\\QVLNK.DLL"));
    UnregisterLoadedModule("C:\\WINDOWS\\SYSTEM\\QVLNK.DLL");
    EXPECT_FALSE(TfxIsModuleLoaded("qvlnk.dll"));
}

TEST_F(FileSysTest, FileVersionOfAFileWithoutVersionInformation) {
    // Starting from 1 shows that both outputs are really written. A file without version
    // information counts as success with zeros, so only the return value tells it from a missing
    // file.
    DWORD high = 1, low = 1;
    EXPECT_TRUE(TfxGetFileVersion("C:\\TREE\\MIXED.TXT", &high, &low));
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 0u);
    high = low = 1;
    EXPECT_FALSE(TfxGetFileVersion("C:\\TREE\\NONE.EXE", &high, &low));
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"ERR_TFXFILENOTFOUND"}));
}

TEST_F(FileSysTest, UniqueFilesAreMadeInTheDirectoryAsGiven) {
    std::string path;
    ASSERT_TRUE(TfxCreateUniqueFile("~newfile", "C:\\TREE\\", &path));
    EXPECT_EQ(path.substr(0, 12), "C:\\TREE\\~new");
    // The prefix is cut to "~new", and four characters and ".tmp" follow: 8 + 4 + 4 + 4 makes 20.
    // The digits vary, so only the length is compared.
    EXPECT_EQ(path.size(), std::string("C:\\TREE\\~new3A0F.tmp").size());
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    CFileStatus status;
    ASSERT_TRUE(TfxGetFileInfo(path.c_str(), &status));
    // The file is created, not just named, so the name is already taken when the call returns.
    EXPECT_EQ(status.m_size, 0);
    ASSERT_TRUE(TfxMakeTempFile(nullptr, &path));
    EXPECT_EQ(path.substr(0, 12), "c:\\temp\\~tfx");  // the per-user C:\TEMP
}

// The same seed gives the same names: a directory planted at the first is left alone, a file at
// the second too, and the third is made.
TEST_F(FileSysTest, UniqueDirectoriesSkipWhatStandsAtTheirNames) {
    std::string first, second, made;
    crt::srand(7);
    ASSERT_TRUE(TfxCreateUniqueDirectory("tvsetup", "C:\\TREE", &first));
    ASSERT_TRUE(TfxCreateUniqueFile("tvsetup", "C:\\TREE", &second));
    // Restarting the sequence makes the next call try the names already used by first and second,
    // so it must pass over a directory and then a file.
    crt::srand(7);
    ASSERT_TRUE(TfxCreateUniqueDirectory("tvsetup", "C:\\TREE", &made));
    EXPECT_EQ(made.substr(0, 11), "C:\\TREE\\tvs");
    EXPECT_NE(made, first);
    EXPECT_NE(made, second);
    CFileStatus status;
    ASSERT_TRUE(TfxGetFileInfo(made.c_str(), &status));
    EXPECT_NE(status.m_attribute & CFile::directory, 0);
    ASSERT_TRUE(TfxGetFileInfo(second.c_str(), &status));
    EXPECT_EQ(status.m_attribute & CFile::directory, 0) << "the file is still a file";
    // Passing over a taken name is part of normal work and raises no error.
    EXPECT_TRUE(Keys().empty());
}

TEST_F(FileSysTest, TemporaryFileObjectsDeleteThemselves) {
    // The name is kept outside the inner block so that the file can be looked up after the holder
    // has been destroyed.
    std::string name;
    {
        CTfxTempFileHolder holder;
        name = holder.GetFile().GetName();
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(TfxGetFileInfo(name.c_str(), nullptr));
        for (LONG v : {7, -2, 0x12345678}) EXPECT_TRUE(holder.Append(v));
        EXPECT_EQ(holder.GetCount(), 3u);
        // Each value takes four bytes, so three make 12. ReadAt counts in values, not bytes: index
        // 1 is -2, and index 3 equals the count and fails.
        EXPECT_EQ(holder.GetFile().GetLength(), 12u);
        LONG value = 0;
        EXPECT_TRUE(holder.ReadAt(1, &value));
        EXPECT_EQ(value, -2);
        EXPECT_FALSE(holder.ReadAt(3, &value));
        CTfxTempFile other;
        other.Write("xy", 2);
        EXPECT_TRUE(TfxAppendFileContents(&holder.GetFile(), &other));
        // Two raw bytes were added to the 12, so the length is no longer a multiple of the value
        // size.
        EXPECT_EQ(holder.GetFile().GetLength(), 14u);
    }
    // The file must be gone once the block ends. A null status pointer is accepted when only
    // existence matters.
    EXPECT_FALSE(TfxGetFileInfo(name.c_str(), nullptr));
}

}  // namespace
