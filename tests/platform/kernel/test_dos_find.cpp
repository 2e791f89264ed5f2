// Tests of directory searches: DOS wildcard rules, attribute masks, "." and "..", the fields of
// each entry, names above 0x7F, and the errors that end a search.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;

// Files are laid out through the host under the root of C:, then searched for by DOS pattern. A
// search is a chain of calls on one find_t block: the first call starts it and fills in an entry,
// each further call replaces that entry, and an error ends it. Names runs the chain to its end and
// gathers the names, so most tests compare whole lists, order included. Attributes and times are
// set through the DOS file calls, which ties the search results to what those calls store.
class DosFind : public ::testing::Test {
protected:
    // The path is a host path relative to the root of C:, with forward slashes and its case kept,
    // so a test controls the exact spelling that a search has to return.
    void Touch(const std::string& rel, const std::string& content = "") {
        std::string host = sb_.Root() + "/" + rel;
        fs::create_directories(fs::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << content;
    }
    // Every name a search returns, in order; the error that started it when there was none.
    std::vector<std::string> Names(const char* pattern, unsigned attrib,
                                   unsigned* error = nullptr) {
        std::vector<std::string> names;
        find_t f{};
        unsigned err = _dos_findfirst(pattern, attrib, &f);
        if (error) *error = err;
        while (err == 0) {
            names.push_back(f.name);
            err = _dos_findnext(&f);
        }
        // A finished search goes on answering 18, and so does a block whose first call failed,
        // because the loop is then skipped and this line still runs.
        EXPECT_EQ(_dos_findnext(&f), 18u);
        return names;
    }
    // Dropping the order lets the wildcard table list its names freely; sorting is checked by the
    // tests that compare vectors.
    static std::set<std::string> Set(const std::vector<std::string>& v) {
        return {v.begin(), v.end()};
    }
    qvtest::SandboxDrives sb_;
};

TEST_F(DosFind, WildcardsFollowDosRules) {
    const char* files[] = {"W/README", "W/readme.txt", "W/a.b.txt",       "W/Guide.QVJ",
                           "W/x.tx",   "W/.profile",   "W/LONGNAME.HTML", "W/ab"};
    for (const char* f : files) Touch(f);
    using S = std::set<std::string>;
    const S all = {"README", "readme.txt", "a.b.txt",       "Guide.QVJ",
                   "x.tx",   ".profile",   "LONGNAME.HTML", "ab"};
    struct {
        const char* pattern;
        S expected;
    } cases[] = {
        {"*.*", all},
        {"*", all},
        {"*.TXT", {"readme.txt", "a.b.txt"}},
        {"*.", {"README", "ab"}},
        {"????????.???", {"README", "readme.txt", "Guide.QVJ", "x.tx", "ab"}},
        {"x.tx?", {"x.tx"}},
        {"x.t?", {"x.tx"}},
        {"x.?", {}},
        {"x.???", {"x.tx"}},
        {"README.TXT", {"readme.txt"}},
        {"readme", {"README"}},
        {"a?", {"ab"}},
        {"a??", {"ab"}},
        {"?b", {"ab"}},
        {"guide.*", {"Guide.QVJ"}},
        {"*.qvj", {"Guide.QVJ"}},
        {"*e*", {"README", "readme.txt", "Guide.QVJ", ".profile", "LONGNAME.HTML"}},
        {"*.b.*", {"a.b.txt"}},
        {"LONG*.HTM", {}},
        {"?", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string pattern = std::string("C:\\W\\") + c.pattern;
        unsigned err = 0;
        EXPECT_EQ(Set(Names(pattern.c_str(), _A_NORMAL, &err)), c.expected);
        if (c.expected.empty()) {
            // A pattern with wildcards that finds nothing gives 18, as if the list had run out; a
            // plain name gives 2, file not found.
            EXPECT_EQ(err, std::strpbrk(c.pattern, "*?") ? 18u : 2u);
        }
    }
}

TEST_F(DosFind, AttributeMaskAddsHiddenSystemAndDirectories) {
    Touch("Sub/plain.txt");
    Touch("Sub/ro.txt");
    fs::create_directories(sb_.Root() + "/Sub/Inner");
    ASSERT_EQ(_dos_setfileattr("C:\\SUB\\RO.TXT", _A_RDONLY), 0u);
    Touch("Sub/hid.txt");
    Touch("Sub/sys.txt");
    Touch("Sub/probe");
    // Hidden and system need extended attributes on the host. Without them those two files stay
    // ordinary and show up in every search for files, hence the second column of expected names.
    bool xattrs = setxattr((sb_.Root() + "/Sub/probe").c_str(), "user.x", "1", 1, 0) == 0;
    fs::remove(sb_.Root() + "/Sub/probe");
    if (xattrs) {
        ASSERT_EQ(_dos_setfileattr("C:\\SUB\\HID.TXT", _A_HIDDEN), 0u);
        ASSERT_EQ(_dos_setfileattr("C:\\SUB\\SYS.TXT", _A_SYSTEM | _A_ARCH), 0u);
    }
    using V = std::vector<std::string>;
    // The mask adds kinds to the ordinary files and does not filter: ro.txt appears under a normal
    // mask, and a directory search still returns files. An entry with the system bit needs that
    // bit in the mask; asking for archive does not bring in sys.txt. Names come sorted without
    // regard to case, so Inner falls between hid.txt and plain.txt. A search for volume labels
    // finds nothing.
    struct {
        unsigned mask;
        V withXattrs;
        V without;
    } cases[] = {
        {_A_NORMAL, {"plain.txt", "ro.txt"}, {"hid.txt", "plain.txt", "ro.txt", "sys.txt"}},
        {_A_RDONLY | _A_ARCH,
         {"plain.txt", "ro.txt"},
         {"hid.txt", "plain.txt", "ro.txt", "sys.txt"}},
        {_A_SUBDIR,
         {".", "..", "Inner", "plain.txt", "ro.txt"},
         {".", "..", "hid.txt", "Inner", "plain.txt", "ro.txt", "sys.txt"}},
        {_A_HIDDEN,
         {"hid.txt", "plain.txt", "ro.txt"},
         {"hid.txt", "plain.txt", "ro.txt", "sys.txt"}},
        {_A_SYSTEM,
         {"plain.txt", "ro.txt", "sys.txt"},
         {"hid.txt", "plain.txt", "ro.txt", "sys.txt"}},
        {_A_HIDDEN | _A_SYSTEM | _A_SUBDIR,
         {".", "..", "hid.txt", "Inner", "plain.txt", "ro.txt", "sys.txt"},
         {".", "..", "hid.txt", "Inner", "plain.txt", "ro.txt", "sys.txt"}},
        {_A_VOLID, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(Names("C:\\SUB\\*.*", c.mask), xattrs ? c.withXattrs : c.without);
    }
    if (xattrs) {
        unsigned err = 0;
        // Naming a hidden file exactly does not get round the mask: it is reported as not found
        // until the mask includes hidden.
        EXPECT_TRUE(Names("C:\\SUB\\HID.TXT", _A_NORMAL, &err).empty());
        EXPECT_EQ(err, 2u);
        EXPECT_EQ(Names("C:\\SUB\\HID.TXT", _A_HIDDEN), V{"hid.txt"});
    }
}

TEST_F(DosFind, RootsHaveNoDotEntries) {
    Touch("top.txt");
    // D: is the same host directory as C:\WINDOWS, yet the dot entries appear only when it is
    // reached through C:. They depend on being a drive's root, not on the directory.
    sb_.MapDrive('D', "c/WINDOWS");
    std::vector<std::string> root = Names("C:\\*.*", _A_SUBDIR);
    EXPECT_EQ(root, (std::vector<std::string>{"TEMP", "top.txt", "WINDOWS"}));
    EXPECT_EQ(Names("D:\\*.*", _A_SUBDIR), std::vector<std::string>{"SYSTEM"});
    EXPECT_EQ(Names("C:\\WINDOWS\\*", _A_SUBDIR), (std::vector<std::string>{".", "..", "SYSTEM"}));
}

TEST_F(DosFind, EntriesCarryAttributesSizeAndTime) {
    Touch("Data/Report.doc", std::string(1234, 'r'));
    fs::create_directories(sb_.Root() + "/Data/Dir");
    ASSERT_EQ(_dos_setfileattr("C:\\DATA\\REPORT.DOC", _A_RDONLY), 0u);
    int h = -1;
    // The file is already read-only, so it is opened with mode 0 for reading; setting its time
    // through that handle works all the same.
    ASSERT_EQ(_dos_open("C:\\DATA\\REPORT.DOC", 0, &h), 0u);
    unsigned date = 0, time = 0;
    ASSERT_EQ(_dos_setftime(h, (20u << 9) | (7u << 5) | 4u, (13u << 11) | (5u << 5) | 10u), 0u);
    // The search is compared with what this call returns, so both must pack the file's time in the
    // same way.
    ASSERT_EQ(_dos_getftime(h, &date, &time), 0u);
    _dos_close(h);

    find_t f{};
    // Forward slashes, a small drive letter and mixed case are accepted in the pattern, while the
    // entry returns the name as it is stored.
    ASSERT_EQ(_dos_findfirst("c:/data/report.DOC", _A_NORMAL, &f), 0u);
    EXPECT_STREQ(f.name, "Report.doc");
    EXPECT_EQ(f.size, 1234);
    EXPECT_EQ(f.attrib, _A_RDONLY);
    EXPECT_EQ(f.wr_date, date);
    EXPECT_EQ(f.wr_time, time);
    EXPECT_EQ(_dos_findnext(&f), 18u);
    ASSERT_EQ(_dos_findfirst("C:\\DATA\\DIR", _A_SUBDIR, &f), 0u);
    EXPECT_EQ(f.attrib, _A_SUBDIR);
    // Directories report a size of 0, whatever size the host gives them.
    EXPECT_EQ(f.size, 0);
}

TEST_F(DosFind, NamesAreWindows1252AndUnnameableOnesAreSkipped) {
    // The host name is UTF-8, where the accented letter takes the two bytes C3 A9; the search
    // returns it as the single byte E9. The second name has no form in that code page and is left
    // out without ending the search.
    Touch("Int/caf\xC3\xA9.txt");
    Touch("Int/\xE4\xB8\xAD.txt");
    Touch("Int/plain.txt");
    EXPECT_EQ(Names("C:\\INT\\*.*", _A_NORMAL),
              (std::vector<std::string>{"caf\xE9.txt", "plain.txt"}));
    // C9 is the capital of E9, so ignoring case must work beyond ASCII letters as well.
    EXPECT_EQ(Names("C:\\INT\\CAF\xC9.*", _A_NORMAL), std::vector<std::string>{"caf\xE9.txt"});
}

TEST_F(DosFind, ErrorsAndClosing) {
    Touch("E/one.txt");
    Touch("E/two.txt");
    find_t f{};
    EXPECT_EQ(_dos_findfirst("C:\\NOWHERE\\*.*", _A_NORMAL, &f), 3u);
    // A file used as a directory in the path gives 3, the same as a directory that does not exist.
    // An unmapped drive gives 3 here too, where opening a file on one gives 15.
    EXPECT_EQ(_dos_findfirst("C:\\E\\ONE.TXT\\*.*", _A_NORMAL, &f), 3u);
    EXPECT_EQ(_dos_findfirst("Q:\\*.*", _A_NORMAL, &f), 3u);
    EXPECT_EQ(_dos_findfirst("C:\\E\\*.DOC", _A_NORMAL, &f), 18u);
    EXPECT_EQ(_dos_findfirst("C:\\E\\THREE.TXT", _A_NORMAL, &f), 2u);
    ASSERT_EQ(_dos_findfirst("C:\\E\\*.TXT", _A_NORMAL, &f), 0u);
    EXPECT_STREQ(f.name, "one.txt");
    EXPECT_EQ(_dos_findclose(&f), 0u);
    // Closing ends the search although two.txt had not been returned yet.
    EXPECT_EQ(_dos_findnext(&f), 18u);
    // A search restarted on the same block begins again.
    ASSERT_EQ(_dos_findfirst("C:\\E\\*.TXT", _A_NORMAL, &f), 0u);
    // The earlier search on this block was not finished or closed; the new pattern takes over, and
    // one.txt does not turn up in it.
    ASSERT_EQ(_dos_findfirst("C:\\E\\T*.TXT", _A_NORMAL, &f), 0u);
    EXPECT_STREQ(f.name, "two.txt");
    EXPECT_EQ(_dos_findnext(&f), 18u);
    // Relative patterns use the current directory.
    ASSERT_EQ(_dos_chdir("C:\\E"), 0u);
    EXPECT_EQ(Names("*.txt", _A_NORMAL), (std::vector<std::string>{"one.txt", "two.txt"}));
    // A drive letter without a backslash is relative to that drive's current directory. The star
    // also runs across the dot, so o* finds one.txt.
    EXPECT_EQ(Names("C:o*", _A_NORMAL), std::vector<std::string>{"one.txt"});
}

}  // namespace
