// Tests of the DOS namespace: case-insensitive resolution of DOS paths into a sandboxed host
// tree, drive and share mappings, the QV_DRIVES setting, the default per-user C: root, full paths
// and the mapping of host paths back to DOS paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/kernel/dos_namespace.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;

// Parent directories come first because an ofstream does not create them. An existing file is cut
// back to the single byte "x".
void Touch(const std::string& host) {
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host) << "x";
}

// Sets an environment variable for one scope and restores it afterwards.
class EnvVar {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // string literals. A null value unsets the variable for the scope.
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before the change, since the pointer from getenv
        // may no longer hold it after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Objects of one scope are destroyed in reverse order, so two of them may hold the same
    // variable: the later one puts back the earlier one's value, and the earlier one then puts
    // back the original.
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set, which differs from being set to an empty string and is
    // restored by unsetenv.
    std::optional<std::string> old_;
};

class DosNamespace : public ::testing::Test {
protected:
    void SetUp() override {
        // The host directory behind C:. Other mapped directories lie beside it, which is why
        // several tests build their host paths from its parent.
        root_ = sb_.Root();
        Touch(root_ + "/Books/Guide.QVJ");
        Touch(root_ + "/Mixed/Sub/Deep.txt");
        // These two names differ only in case, so the fixture needs a case-sensitive host file
        // system; otherwise both would be one file and the ambiguous lookups would succeed.
        Touch(root_ + "/Dup.txt");
        Touch(root_ + "/DUP.TXT");
        // The same ambiguity in a middle component: with both directories holding x, C:\twin\x
        // must fail with 3 (path not found), while an ambiguous last component gives 2 (file not
        // found).
        fs::create_directories(root_ + "/Twin/x");
        fs::create_directories(root_ + "/TWIN/x");
        // The bytes C3 A9 are the UTF-8 form of é, which is E9 in Windows-1252 with C9 as its
        // capital.
        Touch(root_ + "/caf\xC3\xA9.txt");
    }
    qvtest::SandboxDrives sb_;
    std::string root_;
};

struct ResolveCase {
    const char* dos;
    dosns::Resolve mode;
    // DOS error codes: 0 success, 2 file not found, 3 path not found, 5 access denied, 15 invalid
    // drive.
    WORD error;
    const char* host;  // relative to C:'s root when error is 0
};

TEST_F(DosNamespace, ResolvesComponentsWithoutCase) {
    using dosns::Resolve;
    // Create forgives only a missing last component: C:\BOOKS\New.QVJ resolves and keeps the
    // spelling given for the new name, while C:\NOPE\New.QVJ still gives 3. The parent is matched
    // without case, so BOOKS becomes Books on the host.
    const ResolveCase cases[] = {
        {"C:\\Books\\Guide.QVJ", Resolve::Existing, 0, "/Books/Guide.QVJ"},
        {"C:\\BOOKS\\GUIDE.QVJ", Resolve::Existing, 0, "/Books/Guide.QVJ"},
        {"c:\\books\\guide.qvj", Resolve::Existing, 0, "/Books/Guide.QVJ"},
        {"C:/books/guide.qvj", Resolve::Existing, 0, "/Books/Guide.QVJ"},
        {"C:\\MIXED\\SUB\\DEEP.TXT", Resolve::Existing, 0, "/Mixed/Sub/Deep.txt"},
        {"C:\\BOOKS\\..\\MIXED\\.\\sub", Resolve::Existing, 0, "/Mixed/Sub"},
        {"C:\\", Resolve::Existing, 0, ""},
        // An exact match wins over case-folded ones; with none, two folded matches are no match.
        {"C:\\Dup.txt", Resolve::Existing, 0, "/Dup.txt"},
        {"C:\\DUP.TXT", Resolve::Existing, 0, "/DUP.TXT"},
        {"C:\\dup.txt", Resolve::Existing, 2, nullptr},
        {"C:\\dup.txt", Resolve::Create, 2, nullptr},
        {"C:\\twin\\x", Resolve::Existing, 3, nullptr},
        {"C:\\Twin\\X", Resolve::Existing, 0, "/Twin/x"},
        // Missing components.
        {"C:\\NOPE\\GUIDE.QVJ", Resolve::Existing, 3, nullptr},
        {"C:\\BOOKS\\NOPE.QVJ", Resolve::Existing, 2, nullptr},
        {"C:\\BOOKS\\GUIDE.QVJ\\X", Resolve::Existing, 3, nullptr},
        {"C:\\BOOKS\\New.QVJ", Resolve::Create, 0, "/Books/New.QVJ"},
        {"C:\\NOPE\\New.QVJ", Resolve::Create, 3, nullptr},
        // Bytes above 0x7F: Windows-1252 on the DOS side, UTF-8 on the host, folded by the code
        // page.
        {"C:\\CAF\xC9.TXT", Resolve::Existing, 0, "/caf\xC3\xA9.txt"},
        {"C:\\books\\R\xE9sum\xE9.txt", Resolve::Create, 0, "/Books/R\xC3\xA9sum\xC3\xA9.txt"},
        // Names the host is not given, and drives that are not mapped.
        {"C:\\BOOKS\\A*B", Resolve::Create, 5, nullptr},
        {"C:\\BOOKS\\A|B", Resolve::Create, 5, nullptr},
        {"Q:\\X", Resolve::Existing, 15, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        // A marker value, so that a failing call which writes to its output is noticed.
        std::string host = "unchanged";
        EXPECT_EQ(dosns::ToHost(c.dos, c.mode, host), c.error);
        // The failing rows have a null host, which must not be appended to a string.
        if (c.error == 0) {
            EXPECT_EQ(host, root_ + c.host);
        } else {
            EXPECT_EQ(host, "unchanged");
        }
    }
}

TEST_F(DosNamespace, RelativePathsUseTheDrivesCurrentDirectory) {
    ASSERT_EQ(dosns::SetCurrentDir("C:\\books"), 0);
    // A name without a leading backslash starts at the current directory, with or without the
    // drive letter; a leading backslash starts at the drive's root. The empty path is the current
    // directory itself.
    struct {
        const char* dos;
        const char* host;
    } cases[] = {
        {"GUIDE.QVJ", "/Books/Guide.QVJ"},
        {"C:guide.qvj", "/Books/Guide.QVJ"},
        {"..\\MIXED\\SUB", "/Mixed/Sub"},
        {"\\MIXED", "/Mixed"},
        {"", "/Books"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        std::string host;
        ASSERT_EQ(dosns::ToHost(c.dos, dosns::Resolve::Existing, host), 0);
        EXPECT_EQ(host, root_ + c.host);
    }
}

TEST_F(DosNamespace, DrivesAndSharesMapToTheirDirectories) {
    sb_.MapDrive('D', "d");
    sb_.MapShare("\\\\SRV\\Docs", "docs");
    std::string base = fs::path(root_).parent_path().string();
    Touch(base + "/d/File.txt");
    Touch(base + "/docs/Report.doc");
    // Z: stands for the host's root, so an absolute host path becomes a DOS path by putting Z: in
    // front and turning the slashes. With a root of /tmp/s/c this gives
    // Z:\tmp\s\c\Books\guide.qvj, whose last part must still be found as Guide.QVJ.
    std::string zPath = "Z:" + root_ + "/Books/guide.qvj";
    for (auto& ch : zPath)
        if (ch == '/') ch = '\\';
    // An unknown server or share gives 3, whereas an unmapped drive letter gives 15.
    struct {
        std::string dos;
        WORD error;
        std::string host;
    } cases[] = {
        {"D:\\FILE.TXT", 0, base + "/d/File.txt"},
        {"d:file.txt", 0, base + "/d/File.txt"},
        {"D:\\", 0, base + "/d"},
        {"\\\\srv\\docs\\REPORT.DOC", 0, base + "/docs/Report.doc"},
        {"//SRV/DOCS/report.doc", 0, base + "/docs/Report.doc"},
        {"\\\\SRV\\DOCS", 0, base + "/docs"},
        {"\\\\SRV\\OTHER\\X", 3, ""},
        {"\\\\OTHER\\DOCS\\REPORT.DOC", 3, ""},
        {zPath, 0, root_ + "/Books/Guide.QVJ"},
        {"E:\\FILE.TXT", 15, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        std::string host;
        EXPECT_EQ(dosns::ToHost(c.dos.c_str(), dosns::Resolve::Existing, host), c.error);
        if (c.error == 0) {
            EXPECT_EQ(host, c.host);
        }
    }
    // The directory and file stay on the host; only the mapping goes, and D: then answers like a
    // letter that was never mapped.
    dosns::RemoveDriveRoot('D');
    std::string host;
    EXPECT_EQ(dosns::ToHost("D:\\FILE.TXT", dosns::Resolve::Existing, host), 15);
}

TEST_F(DosNamespace, HostPathsMapBackThroughTheLongestRoot) {
    std::string base = fs::path(root_).parent_path().string();
    // D: is placed inside C:'s tree, so Guide.QVJ could be named through C:, D: or Z:. The longest
    // root, D:, must win, while /Mixed still goes to C: and /etc only to Z:.
    sb_.MapDrive('D', "c/Books");
    sb_.MapShare("\\\\SRV\\Docs", "docs");
    struct {
        std::string host;
        bool ok;
        std::string dos;
    } cases[] = {
        {root_ + "/Mixed/Sub/Deep.txt", true, "C:\\Mixed\\Sub\\Deep.txt"},
        {root_, true, "C:\\"},
        {root_ + "/", true, "C:\\"},
        {root_ + "/Books/Guide.QVJ", true, "D:\\Guide.QVJ"},
        {base + "/docs/a/b.txt", true, "\\\\SRV\\Docs\\a\\b.txt"},
        {root_ + "/caf\xC3\xA9.txt", true, "C:\\caf\xE9.txt"},
        {"/etc/passwd", true, "Z:\\etc\\passwd"},
        {root_ + "/x/../Dup.txt", true, "C:\\Dup.txt"},
        {root_ + "/\xE4\xB8\xAD.txt", false, ""},  // no Windows-1252 name for it
        {"relative/path", false, ""},
        // A host name holding what a DOS name cannot hold is no DOS name, never another path.
        {root_ + "/x\\in.rtf", false, ""},
        {root_ + "/a:b/c.txt", false, ""},
        {root_ + "/what?.txt", false, ""},
        {root_ + "/all*.txt", false, ""},
        {root_ + "/pipe|name", false, ""},
        {root_ + "/tab\tname", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        std::string dos = "unchanged";
        EXPECT_EQ(dosns::ToDos(c.host, dos), c.ok ? TRUE : FALSE);
        // A refused path must leave the output as it was.
        EXPECT_EQ(dos, c.ok ? c.dos : "unchanged");
    }
    // Z: covers the whole host tree, so without it a path outside the other roots has no DOS name.
    dosns::RemoveDriveRoot('Z');
    std::string dos;
    EXPECT_FALSE(dosns::ToDos("/etc/passwd", dos));
}

TEST_F(DosNamespace, FullPathAppliesDriveAndDirectoryAndFoldsDots) {
    sb_.MapDrive('D', "d");
    ASSERT_EQ(dosns::SetCurrentDir("C:\\BOOKS"), 0);
    // The work is done on the text: a and b need not exist, and the case given is kept. Extra ".."
    // steps stop at the root, and for a share the root is \\SERVER\SHARE, so \\SRV\DOCS\..\.. ends
    // at \\SRV\DOCS\. "C:" alone means that drive's current directory.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"GUIDE.QVJ", "C:\\BOOKS\\GUIDE.QVJ"},
        {"a/b", "C:\\BOOKS\\a\\b"},
        {"..\\x", "C:\\x"},
        {"..\\..\\..", "C:\\"},
        {"\\A\\B\\..\\C", "C:\\A\\C"},
        {"C:\\A\\", "C:\\A"},
        {"C:\\A\\.\\", "C:\\A"},
        {"C:", "C:\\BOOKS"},
        {"D:x", "D:\\x"},
        {"\\\\SRV\\DOCS\\A\\..\\B", "\\\\SRV\\DOCS\\B"},
        {"\\\\SRV\\DOCS\\..\\..", "\\\\SRV\\DOCS\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(dosns::FullPath(c.in), c.out) << c.in;
}

TEST_F(DosNamespace, CurrentDirectoriesAreKeptPerDrive) {
    sb_.MapDrive('D', "d");
    fs::create_directories(fs::path(root_).parent_path() / "d" / "Work");
    EXPECT_EQ(dosns::SetCurrentDir("C:\\MIXED\\SUB"), 0);
    // The host directory is Work, but the directory is reported back in the spelling given here.
    // Setting a directory on D: does not make D: the current drive, as the check for 'C' below
    // shows.
    EXPECT_EQ(dosns::SetCurrentDir("D:\\work"), 0);
    std::string c, d;
    EXPECT_EQ(dosns::GetCurrentDir('C', c), 0);
    EXPECT_EQ(dosns::GetCurrentDir('d', d), 0);
    EXPECT_EQ(c, "C:\\MIXED\\SUB");
    EXPECT_EQ(d, "D:\\work");
    EXPECT_EQ(dosns::GetCurrentDrive(), 'C');
    // A missing directory and a plain file both give 3. None of these refused calls may disturb
    // the stored directory, which is read again at the end.
    EXPECT_EQ(dosns::SetCurrentDir("C:\\NOPE"), 3);
    EXPECT_EQ(dosns::SetCurrentDir("C:\\BOOKS\\GUIDE.QVJ"), 3);
    EXPECT_EQ(dosns::SetCurrentDir("Q:\\"), 15);
    EXPECT_EQ(dosns::SetCurrentDrive('Q'), 15);
    EXPECT_EQ(dosns::SetCurrentDrive('d'), 0);
    EXPECT_EQ(dosns::GetCurrentDrive(), 'D');
    EXPECT_EQ(dosns::FullPath("x"), "D:\\work\\x");
    EXPECT_EQ(dosns::GetCurrentDir('C', c), 0);
    EXPECT_EQ(c, "C:\\MIXED\\SUB");
}

TEST_F(DosNamespace, DriveSettingAddsAndChangesMappings) {
    std::string base = fs::path(root_).parent_path().string();
    fs::create_directories(base + "/d");
    fs::create_directories(base + "/docs");
    Touch(base + "/c2/Only.txt");
    // Entries are separated by semicolons, and a drive may be written with or without its colon.
    // The relative path for F and the empty one for G must leave those letters unmapped, and the
    // entry for C replaces its root.
    std::string setting = "D=" + base + "/d;E:=" + base + "/docs;\\\\SRV\\DOCS=" + base +
                          "/docs;F=relative;G=;C=" + base + "/c2";
    // Must be in place before the mappings are reset, so that those used afterwards come from it.
    EnvVar drives("QV_DRIVES", setting.c_str());
    dosns::ResetMappings();
    EXPECT_TRUE(dosns::IsDriveMapped('D'));
    EXPECT_TRUE(dosns::IsDriveMapped('E'));
    EXPECT_TRUE(dosns::IsDriveMapped('Z'));
    EXPECT_FALSE(dosns::IsDriveMapped('F'));
    EXPECT_FALSE(dosns::IsDriveMapped('G'));
    std::string host;
    EXPECT_EQ(dosns::ToHost("\\\\srv\\docs", dosns::Resolve::Existing, host), 0);
    EXPECT_EQ(host, base + "/docs");
    // Only c2 holds this file, so finding it shows that C: has moved there.
    EXPECT_EQ(dosns::ToHost("C:\\ONLY.TXT", dosns::Resolve::Existing, host), 0);
    EXPECT_EQ(host, base + "/c2/Only.txt");
}

TEST_F(DosNamespace, DefaultDriveIsAPrivatePerUserRootMadeOnFirstUse) {
    std::string base = fs::path(root_).parent_path().string();
    std::string expected = base + "/xdg/qvauthor/drive_c";
    // Points the default root into the sandbox, keeping the test out of the real user's data
    // directory.
    EnvVar xdg("XDG_DATA_HOME", (base + "/xdg").c_str());
    EnvVar drives("QV_DRIVES", nullptr);
    dosns::ResetMappings();
    // Resetting alone must create nothing; the first lookup below makes the tree.
    EXPECT_FALSE(fs::exists(expected));
    std::string host;
    ASSERT_EQ(dosns::ToHost("C:\\windows\\system", dosns::Resolve::Existing, host), 0);
    EXPECT_EQ(host, expected + "/WINDOWS/SYSTEM");
    EXPECT_TRUE(fs::is_directory(expected + "/TEMP"));
    struct stat st;
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    // The mask drops the file type bits. Only the owner may enter, and the same is required of the
    // directory above.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((base + "/xdg/qvauthor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EnvVar home("HOME", (base + "/home").c_str());
    EnvVar noXdg("XDG_DATA_HOME", nullptr);
    // With XDG_DATA_HOME unset the root falls back to .local/share under HOME. Asking for the root
    // also creates the tree, without a path lookup.
    EXPECT_EQ(dosns::DefaultUserRoot(), base + "/home/.local/share/qvauthor/drive_c");
    EXPECT_TRUE(fs::is_directory(base + "/home/.local/share/qvauthor/drive_c/WINDOWS/SYSTEM"));
}

}  // namespace
