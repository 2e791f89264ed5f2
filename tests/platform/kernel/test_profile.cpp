// Tests of the profile functions: lookups and lists with Windows' trimming and cutting, writes
// checked against the exact bytes of the file, file names and failures, writes that would not read
// back refused, files that are no regular files, the growth of each call with the file, and the
// program INI.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/profile.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/testing/work_bounds.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Each test gets its own fixture object and so its own sandbox drives. Put and Get go to the host
// file directly, past the profile functions, so a test can set up and check exact bytes.
class Profile : public ::testing::Test {
protected:
    qvtest::SandboxDrives drives;

    std::string HostOf(const char* dos) const { return drives.Host(dos); }

    // Replaces the whole file. Binary mode keeps the line ends as given, and the temporary stream
    // closes at the end of the statement, so the next profile call sees all the bytes.
    void Put(const char* dos, const std::string& bytes) const {
        std::ofstream(HostOf(dos), std::ios::binary) << bytes;
    }
    std::optional<std::string> Get(const char* dos) const {
        std::ifstream in(HostOf(dos), std::ios::binary);
        // A missing file gives nullopt and an empty one an empty string, so tests can tell "not
        // created" from "created empty".
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

const char kIni[] = "C:\\WINDOWS\\TEST.INI";

// Back appears twice in [Colors] and once more under "[ colors ]", which is the same name once
// blanks and case are ignored. Only the first, Blue, may be found. The line before any header
// belongs to no section, not even to one named "".
const std::string kReadFile =
    "Stray=before any section\r\n"
    "[Colors]\r\n"
    "Back = Blue \r\n"
    "; Hidden=comment\r\n"
    "Fore=\"  Red  \"\r\n"
    "Q='x'\r\n"
    "Mixed=\"a'\r\n"
    "Empty=\r\n"
    "no equals sign\r\n"
    "back=second\r\n"
    "[ colors ]\r\n"
    "Back=Green\r\n"
    "[Other]\r\n"
    "Key = 1 = 2\r\n"
    "[\xC9t\xE9]\r\n"
    "Cl\xE9=\xE0 \xC0\r\n";

struct ReadCase {
    const char* name;
    // A null section asks for the section names, whatever the key says. A section with a null key
    // asks for that section's keys.
    const char* section;
    const char* key;
    const char* defaultValue;
    int size;
    std::string expected;  // the buffer up to and with its final NUL (lists: both NULs)
    // The length without the final NUL. In a list the NUL after each name counts and only the
    // extra closing one does not: Back, Fore, Q, Mixed and Empty give 5 + 5 + 2 + 6 + 6 = 24.
    int result;
};

TEST_F(Profile, ReadsValuesListsAndDefaultsAsWindows) {
    // A value is cut to size - 1 characters: size 3 leaves "Bl" and a NUL, result 2. A list is cut
    // to size - 2, leaving room for both NULs: size 8 leaves "Back", NUL, "F", result 6. The s
    // suffix keeps the embedded NULs, at which a std::string built from a plain literal would end.
    const ReadCase cases[] = {
        {"blanks trimmed, case ignored", "colors", "BACK", "d", 64, "Blue\0"s, 4},
        {"quotes removed, inner blanks kept", "Colors", "Fore", "d", 64, "  Red  \0"s, 7},
        {"single quotes", "Colors", "q", "d", 64, "x\0"s, 1},
        {"unmatched quotes kept", "Colors", "Mixed", "d", 64, "\"a'\0"s, 3},
        {"empty value is not the default", "Colors", "Empty", "d", 64, "\0"s, 0},
        {"comment is no key", "Colors", "; Hidden", "d", 64, "d\0"s, 1},
        {"line without = is no key", "Colors", "no equals sign", "d", 64, "d\0"s, 1},
        {"key before any section unseen", "", "Stray", "d", 64, "d\0"s, 1},
        {"value after the first =", "Other", "Key", "d", 64, "1 = 2\0"s, 5},
        {"missing key: trailing blanks of default cut", "Colors", "None", "dflt  ", 64, "dflt\0"s,
         4},
        {"missing section, null default", "Nowhere", "Back", nullptr, 64, "\0"s, 0},
        {"code page case folding", "\xE9T\xC9", "CL\xC9", "d", 64, "\xE0 \xC0\0"s, 3},
        {"value cut to the buffer", "Colors", "Back", "d", 3, "Bl\0"s, 2},
        {"default cut to the buffer", "Colors", "None", "default", 4, "def\0"s, 3},
        {"one-byte buffer", "Colors", "Back", "d", 1, "\0"s, 0},
        {"keys of the first section", "COLORS", nullptr, "d", 64,
         "Back\0Fore\0Q\0Mixed\0Empty\0\0"s, 24},
        {"key list cut", "Colors", nullptr, "d", 8, "Back\0F\0\0"s, 6},
        {"keys of a missing section", "Nowhere", nullptr, "d", 64, "\0\0"s, 0},
        {"section names, each once", nullptr, nullptr, "d", 64, "Colors\0Other\0\xC9t\xE9\0\0"s,
         17},
        {"section list cut", nullptr, "ignored", "d", 10, "Colors\0O\0\0"s, 8},
    };
    Put(kIni, kReadFile);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Longer than the largest size in the table, 64, so at least 16 untouched X's must remain
        // behind the part the call may write.
        std::string buffer(80, 'X');
        const int result =
            GetPrivateProfileString(c.section, c.key, c.defaultValue, buffer.data(), c.size, kIni);
        EXPECT_EQ(result, c.result);
        // Compares up to the expected terminator only. What lies between it and the given size is
        // left open.
        EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected);
        EXPECT_EQ(buffer.substr(static_cast<size_t>(c.size)), std::string(80 - c.size, 'X'))
            << "wrote past the buffer";
    }
}

TEST_F(Profile, ReadsIntegersAsTheSixteenBitFunction) {
    struct IntCase {
        const char* value;  // null: the key is missing
        int expected;
    };
    // Parsing stops at the first character that is no digit, so "0x10" gives 0 and "12abc" gives
    // 12. Results wrap to a signed 16-bit value: 65535 becomes -1 and 70000 becomes 4464. An empty
    // or non-numeric value gives 0; the default of -7 is for a missing key only.
    const IntCase cases[] = {
        {"42", 42},     {" 17 ", 17}, {"-5", -5},  {"12abc", 12}, {"abc", 0},
        {"\"33\"", 33}, {"", 0},      {"0x10", 0}, {"65535", -1}, {"70000", 70000 - 65536},
        {nullptr, -7},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        Put(kIni, c.value ? "[N]\r\nv=" + std::string(c.value) + "\r\n" : "[N]\r\n");
        EXPECT_EQ(GetPrivateProfileInt("n", "V", -7, kIni), c.expected);
    }
}

TEST_F(Profile, MissingFileGivesDefaultsAndEmptyLists) {
    char buffer[16] = "XXXXXXXXXXXXXXX";
    EXPECT_EQ(
        GetPrivateProfileString("S", "K", "none", buffer, sizeof buffer, "C:\\NOWHERE\\X.INI"), 4);
    EXPECT_STREQ(buffer, "none");
    // kIni has not been created in this test's sandbox. A list request does not fall back to the
    // default "none" but gives an empty list.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "none", buffer, sizeof buffer, kIni), 0);
    // The buffer still held "none" from the first call, so both zeros must come from the list
    // call: an empty list ends in two NULs.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '\0');
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 9, kIni), 9);
}

// A null value deletes the key, and a null key deletes the whole section.
struct Write {
    const char* section;
    const char* key;
    const char* value;
};

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::vector<Write> writes;
    // The exact bytes expected after all the writes; nullopt means that no file may exist.
    std::optional<std::string> after;
};

TEST_F(Profile, WritesChangeTheFileAsWindows) {
    // Deleting a key removes each copy of it in that section and leaves other sections alone.
    // Deleting a section removes each section of that name with the comments inside it. In
    // "several writes build a file", T is appended after a blank line; deleting T leaves that line
    // behind, which is why the result ends in an extra line break.
    const WriteCase cases[] = {
        {"new file", std::nullopt, {{"S", "K", "V"}}, "[S]\r\nK=V\r\n"},
        {"value replaced, key spelled as given",
         "[S]\r\nKey = old \r\n",
         {{"s", "KEY", "new"}},
         "[S]\r\nKEY=new\r\n"},
        {"key added after the section's last key",
         "[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n",
         {{"a", "z", "3"}},
         "[A]\r\nx=1\r\nz=3\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
        {"key added to a section without keys",
         "[A]\r\n[B]\r\n",
         {{"A", "x", "1"}},
         "[A]\r\nx=1\r\n[B]\r\n"},
        {"section appended after a blank line",
         "[A]\r\nx=1",
         {{"B", "y", "2"}},
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"section appended after an existing blank line",
         "[A]\r\nx=1\r\n\r\n",
         {{"B", "y", "2"}},
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"null value deletes the key, comments kept",
         "[A]\r\nx=1\r\n;keep=me\r\ny=2\r\nX=dup\r\n[B]\r\nx=3\r\n",
         {{"A", "x", nullptr}},
         "[A]\r\n;keep=me\r\ny=2\r\n[B]\r\nx=3\r\n"},
        {"deleting the last key keeps the section",
         "[A]\r\nx=1\r\n",
         {{"A", "X", nullptr}},
         "[A]\r\n"},
        {"null key deletes the section",
         "; head\r\n[A]\r\nx=1\r\n; in A\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n",
         {{"a", nullptr, nullptr}},
         "; head\r\n[B]\r\ny=2\r\n"},
        {"LF lines become CR LF, unknown lines kept",
         "junk line\n[A]\nx=1\n\xE9\xE8 odd\n",
         {{"A", "x", "2"}},
         "junk line\r\n[A]\r\nx=2\r\n\xE9\xE8 odd\r\n"},
        {"Windows-1252 bytes written unconverted",
         std::nullopt,
         {{"\xC9t\xE9", "Cl\xE9", "\xE0\xFF"}},
         "[\xC9t\xE9]\r\nCl\xE9=\xE0\xFF\r\n"},
        {"value written as given", std::nullopt, {{"S", "K", " \"q\" "}}, "[S]\r\nK= \"q\" \r\n"},
        {"several writes build a file",
         std::nullopt,
         {{"S", "a", "1"},
          {"T", "b", "2"},
          {"S", "c", "3"},
          {"T", nullptr, nullptr},
          {"S", "a", nullptr}},
         "[S]\r\nc=3\r\n\r\n"},
        {"deleting from a missing file creates none",
         std::nullopt,
         {{"S", "K", nullptr}, {"S", nullptr, nullptr}},
         std::nullopt},
        {"nothing to delete leaves the bytes alone",
         "[S]\nK=1\n",
         {{"S", "other", nullptr}, {"T", nullptr, nullptr}},
         "[S]\nK=1\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Removes what the previous case left, so a case without a "before" starts with no file.
        // The error code overload keeps a failure from throwing.
        fs::remove(HostOf(kIni), ec);
        if (c.before) Put(kIni, *c.before);
        // The writes run in order on the same file. Each must report TRUE, even a delete that
        // finds nothing to delete.
        for (const Write& w : c.writes)
            EXPECT_EQ(WritePrivateProfileString(w.section, w.key, w.value, kIni), TRUE);
        EXPECT_EQ(Get(kIni), c.after);
    }
}

TEST_F(Profile, WrittenValuesReadBack) {
    ASSERT_TRUE(WritePrivateProfileString("Main Window Pos", "Left", "-12", kIni));
    ASSERT_TRUE(WritePrivateProfileString("Main Window Pos", "Title", "A \xE9 B", kIni));
    char buffer[32];
    // Read back in another case than written, to show that section and key are matched without
    // regard to case.
    EXPECT_EQ(GetPrivateProfileInt("MAIN WINDOW POS", "left", 0, kIni), -12);
    // Five bytes, because the accented letter is a single byte in the Windows code page.
    EXPECT_EQ(GetPrivateProfileString("main window pos", "TITLE", "", buffer, sizeof buffer, kIni),
              5);
    EXPECT_STREQ(buffer, "A \xE9 B");
}

TEST_F(Profile, BareNameMeansTheWindowsDirectoryAndNamesIgnoreCase) {
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "bare", "Bare.ini"));
    EXPECT_EQ(Get("C:\\WINDOWS\\Bare.ini"), "[S]\r\nK=bare\r\n");
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", buffer, sizeof buffer, "c:\\windows\\BARE.INI"),
              4);
    EXPECT_STREQ(buffer, "bare");
    // A different spelling must land in the file that exists already, not create a second one
    // beside it.
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "again", "BARE.INI"));
    EXPECT_EQ(Get("C:\\WINDOWS\\Bare.ini"), "[S]\r\nK=again\r\n")
        << "the existing file is rewritten";

    // Created first because a write does not make missing directories; it fails instead.
    fs::create_directory(drives.Root() + "/DATA");
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "full", "C:\\DATA\\PROJ.INI"));
    EXPECT_EQ(Get("C:\\DATA\\PROJ.INI"), "[S]\r\nK=full\r\n");
}

TEST_F(Profile, WritesLeaveNoTemporaryFilesAndKeepTheMode) {
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "1", kIni));
    // A newly created file gets mode 0644.
    EXPECT_EQ(fs::status(HostOf(kIni)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    // Narrowed to 0600, so that a rewrite falling back to the mode of a new file would show up
    // below.
    fs::permissions(HostOf(kIni), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "2", kIni));
    EXPECT_EQ(fs::status(HostOf(kIni)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> names;
    // Directories are skipped, as the sandbox may hold some of its own. Among regular files only
    // the profile may remain; a leftover temporary file would appear as a second name.
    for (const auto& e : fs::directory_iterator(drives.Root() + "/WINDOWS"))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"TEST.INI"});
}

TEST_F(Profile, WritesThatCannotReachTheDiskFail) {
    Put(kIni, "[S]\r\nK=1\r\n");
    // Mode 0440 takes away the owner's right to write. The refusal must leave the old bytes in
    // place.
    fs::permissions(HostOf(kIni), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(WritePrivateProfileString("S", "K", "2", kIni), FALSE) << "read-only file";
    EXPECT_EQ(Get(kIni), "[S]\r\nK=1\r\n");
    // Writing is allowed again, so the later failures on this file come from their arguments and
    // not from its mode.
    fs::permissions(HostOf(kIni), fs::perms::owner_write, fs::perm_options::add);

    EXPECT_EQ(WritePrivateProfileString("S", "K", "2", "C:\\NOWHERE\\X.INI"), FALSE)
        << "missing directory";
    EXPECT_EQ(WritePrivateProfileString("S", "K", "2", "Q:\\X.INI"), FALSE) << "unmapped drive";
    fs::create_directory(HostOf("C:\\WINDOWS\\DIR.INI"));
    EXPECT_EQ(WritePrivateProfileString("S", "K", "2", "DIR.INI"), FALSE)
        << "a directory of that name";
    // Without a section a key has nowhere to go. With all three arguments null the call is a flush
    // request, which succeeds and leaves the file unchanged.
    EXPECT_EQ(WritePrivateProfileString(nullptr, "K", "2", kIni), FALSE) << "no section";
    EXPECT_EQ(WritePrivateProfileString(nullptr, nullptr, nullptr, kIni), TRUE) << "flush only";
    EXPECT_EQ(Get(kIni), "[S]\r\nK=1\r\n");
}

TEST_F(Profile, WritesThatWouldNotReadBackAreRefused) {
    const std::string before = "[s]\r\na=1\r\n";
    // Each row would read back as something else. A line break starts a new line; a key beginning
    // with [, even after blanks, looks like a header; a key beginning with ; looks like a comment.
    // A key "b=c" with value 1 would be read as key b with value "c=1". Section names take neither
    // ] nor a line break.
    const Write refused[] = {
        {"s", "a", "1\r\n[evil]\r\nb=2"},
        {"s", "a", "1\nb=2"},
        {"s", "a", "1\rb=2"},
        {"s", "[evil]", "1"},
        {"s", "  [evil", "1"},
        {"s", "b=c", "1"},
        {"s", "b\r\nc", "1"},
        {"s", ";b", "1"},
        {"t]x", "b", "1"},
        {"t\r\n[evil]", "b", "1"},
    };
    for (const Write& w : refused) {
        // Builds a std::string from each field, so the rows of this table must not contain null
        // pointers.
        SCOPED_TRACE(std::string(w.section) + "|" + w.key + "|" + w.value);
        // Written afresh for each row, so one failing row cannot spoil the next.
        Put(kIni, before);
        EXPECT_EQ(WritePrivateProfileString(w.section, w.key, w.value, kIni), FALSE);
        EXPECT_EQ(Get(kIni), before);
    }
    char buffer[32];
    // The section that the refused values tried to smuggle in must not exist, so the default comes
    // back with its length of 4.
    EXPECT_EQ(GetPrivateProfileString("evil", "b", "none", buffer, sizeof buffer, kIni), 4);
    // Keys and values of paths, names and numbers still go in, and deleting needs no check.
    ASSERT_TRUE(WritePrivateProfileString("s", "Last Project", "C:\\BOOKS\\A=B;C.QVJ", kIni));
    // The = and ; inside a value do no harm: a line is split at its first =, and only a line
    // starting with ; is a comment. The path comes back whole, 18 characters.
    EXPECT_EQ(GetPrivateProfileString("S", "last project", "", buffer, sizeof buffer, kIni), 18);
    EXPECT_STREQ(buffer, "C:\\BOOKS\\A=B;C.QVJ");
    // No stored key can have this name, so there is nothing to delete and the call still succeeds.
    EXPECT_TRUE(WritePrivateProfileString("s", "b=c", nullptr, kIni));
}

TEST_F(Profile, EveryNameThatCanBeReadCanBeWritten) {
    // The longest names the host takes: the temporary file beside them must not be longer.
    const std::string name = "C:\\WINDOWS\\" + std::string(251, 'L') + ".INI";
    ASSERT_EQ(name.size() - 11, 255u);
    Put(name.c_str(), "[S]\r\nK=old\r\n");
    char buffer[8];
    // Reading comes first, to prove that the name is usable before the write is judged.
    ASSERT_EQ(GetPrivateProfileString("S", "K", "", buffer, sizeof buffer, name.c_str()), 3);
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "new", name.c_str()));
    EXPECT_EQ(Get(name.c_str()), "[S]\r\nK=new\r\n");
}

TEST_F(Profile, APipeOrDeviceIsNoProfileAndNothingWaits) {
    const std::string fifo = HostOf("C:\\WINDOWS\\PIPE.INI");
    // Nothing ever opens the other end, so a plain blocking open for reading would wait for good.
    // Mode 0600 gives the owner access, so permissions are not the reason for a refusal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* name : {"PIPE.INI", "Z:\\dev\\null"}) {
        SCOPED_TRACE(name);
        // In a child, so that a call that waits on the pipe fails the test instead of hanging it.
        EXPECT_TRUE(qvtest::EndsWithin(20, [name] {
            char buffer[8];
            // Reads must behave as for a missing file: the default with its length of 4, and an
            // empty list. The write must fail. The exit code carries the verdict, because a failed
            // expectation in a child process would not be seen by the parent.
            if (GetPrivateProfileString("S", "K", "dflt", buffer, sizeof buffer, name) != 4 ||
                GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, name) != 0 ||
                WritePrivateProfileString("S", "K", "V", name) != FALSE)
                ::_exit(1);
        }));
    }
    struct stat st;
    // Looks at the directory entry itself: the refused write must not have put a regular file in
    // the pipe's place.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Each call parses the file once and walks it once, whatever the number of keys or sections:
// ten times the file takes about ten times as long.
TEST_F(Profile, CallsGrowLinearlyWithTheFile) {
    // n keys Key0, Key1 ... or, numbered false, n times the key Same.
    auto keys = [](int n, bool numbered) {
        // With numbered false the same key repeats n times, which makes a single delete remove n
        // lines.
        std::string bytes = "[Big]\r\n";
        for (int i = 0; i < n; ++i)
            bytes += (numbered ? "Key" + std::to_string(i) : "Same") + "=v\r\n";
        return bytes;
    };
    const struct {
        const char* what;
        // Builds the file contents for a given n. The call beside it is the profile function whose
        // growth is of interest.
        std::function<std::string(int)> file;
        std::function<void()> call;
    } cases[] = {
        {"listing the keys", [&](int n) { return keys(n, true); },
         [] {
             // Large enough that the list is not cut: 20000 keys up to Key19999 need at most 9
             // bytes each with their NUL, under 180000 of the 1048576 bytes. Being static, it is
             // allocated on the first call only.
             static std::vector<char> buffer(1 << 20);
             GetPrivateProfileString("big", nullptr, "", buffer.data(),
                                     static_cast<int>(buffer.size()), kIni);
         }},
        {"listing the sections",
         [](int n) {
             std::string bytes;
             // The names are all different, so a check for repeats that searched the names found
             // so far would take time growing with the square of n.
             for (int i = 0; i < n; ++i) bytes += "[S" + std::to_string(i) + "]\r\n";
             return bytes;
         },
         [] {
             static std::vector<char> buffer(1 << 20);
             GetPrivateProfileString(nullptr, nullptr, "", buffer.data(),
                                     static_cast<int>(buffer.size()), kIni);
         }},
        {"deleting a key that appears n times", [&](int n) { return keys(n, false); },
         [] { WritePrivateProfileString("Big", "Same", nullptr, kIni); }},
        {"deleting a section that appears n times",
         [](int n) {
             std::string bytes;
             // The section comes back n times, so one delete has n separate pieces to remove.
             for (int i = 0; i < n; ++i) bytes += "[Same]\r\nk=v\r\n";
             return bytes;
         },
         [] { WritePrivateProfileString("Same", nullptr, nullptr, kIni); }},
        {"adding a key to a section of n keys", [&](int n) { return keys(n, true); },
         [] { WritePrivateProfileString("Big", "New", "1", kIni); }},
    };
    for (const auto& c : cases) {
        // The lambda writes the file for n and returns the call without running it, so preparing
        // the file is not part of that call. The deleting and adding calls change the file, which
        // is why each n starts from a newly written one.
        const double growth = qvtest::TenfoldGrowth(2000, [&](int n) {
            Put(kIni, c.file(n));
            return c.call;
        });
        EXPECT_LT(growth, qvtest::kNearLinearGrowth) << c.what;
    }
}

TEST_F(Profile, ProgramProfileDefaultsToWinIniAndCanBeNamed) {
    ASSERT_TRUE(WriteProfileString("Windows", "Beep", "yes"));
    EXPECT_EQ(Get("C:\\WINDOWS\\WIN.INI"), "[Windows]\r\nBeep=yes\r\n");

    // From here on the functions without a file argument use this file in the Windows directory in
    // place of WIN.INI.
    SetProgramProfileName("qvauthor.ini");
    ASSERT_TRUE(WriteProfileString("Projects", "Count", "3"));
    char buffer[8];
    EXPECT_EQ(GetProfileString("PROJECTS", "count", "", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "3");
    EXPECT_EQ(GetProfileInt("Projects", "Count", 0), 3);
    // The file exists but has no such key, so the default is returned.
    EXPECT_EQ(GetProfileInt("Projects", "Missing", 11), 11);
    EXPECT_EQ(Get("C:\\WINDOWS\\qvauthor.ini"), "[Projects]\r\nCount=3\r\n");
    // The name outlives the single call, so null puts WIN.INI back before other tests run.
    SetProgramProfileName(nullptr);
    // The count of 3 went to the other file only. WIN.INI has no [Projects] section, so the
    // default 0 comes back.
    EXPECT_EQ(GetProfileInt("Projects", "Count", 0), 0) << "back to WIN.INI";
}

}  // namespace
