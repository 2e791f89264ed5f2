// Tests of the registration database: keys and values made, read and enumerated through handles
// and sub-key paths, the file they live in (its format, atomic rewrites, reading back a file
// written by another process), recursive deletion, and the error codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/shell/registry.h"
#include "platform/testing/sandbox_drives.h"

namespace {

namespace fs = std::filesystem;

// Google Test builds a new fixture for each test, so each one works with its own sandbox_ object.
// The helpers reach the registry file directly on the host, past the registry calls under test.
class RegistryTest : public testing::Test {
protected:
    std::string FileHost() const { return sandbox_.Host(shellreg::FilePath().c_str()); }
    // Reads in binary so that line ends are compared byte for byte. A file that cannot be opened
    // gives empty text.
    std::string FileText() const {
        std::ifstream in(FileHost(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces the whole file without the registry calls knowing, as another process would. The
    // temporary stream closes at the end of the statement, so the text is on disk before the next
    // call.
    void WriteFile(const std::string& text) const {
        std::ofstream(FileHost(), std::ios::binary | std::ios::trunc) << text;
    }
    // The value of a key, or "<error N>".
    static std::string Query(HKEY key, LPCSTR subKey) {
        char buffer[300] = {};
        LONG size = sizeof buffer;
        const LONG e = RegQueryValue(key, subKey, buffer, &size);
        // An existing key without a value gives empty text and a missing one gives "<error 2>", so
        // a test can tell the two apart.
        return e == ERROR_SUCCESS ? std::string(buffer) : "<error " + std::to_string(e) + ">";
    }
    // Asks for index 0, 1, 2 and so on until a call does not succeed. Any error ends the list, so
    // a failure at index 0 looks like a key without sub-keys.
    static std::vector<std::string> SubKeys(HKEY key) {
        std::vector<std::string> names;
        char name[64];
        for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i)
            names.emplace_back(name);
        return names;
    }

    qvtest::SandboxDrives sandbox_;
};

TEST_F(RegistryTest, KeysAndValuesRoundTripThroughTheFile) {
    HKEY doc = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Quorvel.Project", &doc), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValue(doc, nullptr, REG_SZ, "Quorvel Project", 0), ERROR_SUCCESS);
    // The keys "shell" and "shell\open" do not exist yet; setting the value makes them on the way,
    // and they show up in the file with empty values.
    EXPECT_EQ(RegSetValue(doc, "shell\\open\\command", REG_SZ, "C:\\QV\\QVAUTHOR.EXE %1", 0),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".qvj", REG_SZ, "Quorvel.Project", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValue(doc, "odd", REG_SZ, "a=b%c\nd", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(doc), ERROR_SUCCESS);

    // The file lists a key before its sub-keys and finishes one subtree before the next, so "odd"
    // stands before ".qvj" although it was made later. '%', '=' and the newline are escaped as
    // %25, %3D and %0A, which turns "%1" into "%251" and keeps each key on one line.
    EXPECT_EQ(FileText(),
              "QVREG 1\n"
              "Quorvel.Project=Quorvel Project\n"
              "Quorvel.Project\\shell=\n"
              "Quorvel.Project\\shell\\open=\n"
              "Quorvel.Project\\shell\\open\\command=C:\\QV\\QVAUTHOR.EXE %251\n"
              "Quorvel.Project\\odd=a%3Db%25c%0Ad\n"
              ".qvj=Quorvel.Project\n");

    HKEY open = 0;
    // Names are matched without regard to case, while the enumeration below still gives them as
    // first written.
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "QUORVEL.PROJECT\\Shell\\OPEN", &open), ERROR_SUCCESS);
    EXPECT_EQ(Query(open, "command"), "C:\\QV\\QVAUTHOR.EXE %1");
    EXPECT_EQ(Query(open, nullptr), "") << "a key without a value answers empty text";
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "quorvel.project\\ODD"), "a=b%c\nd");
    // A single leading backslash in a path is accepted and skipped.
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "\\.QVJ"), "Quorvel.Project");
    EXPECT_EQ(SubKeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{"Quorvel.Project", ".qvj"}));
    HKEY project = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "quorvel.project", &project), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(project), (std::vector<std::string>{"shell", "odd"}))
        << "made order, case kept";
    EXPECT_EQ(RegCloseKey(project), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(open), ERROR_BADKEY) << "closed twice";

    // Looks through the folder that holds the registry file: after several rewrites there must be
    // one REG.DAT and no temporary file left over.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(fs::path(FileHost()).parent_path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(std::count(left.begin(), left.end(), "REG.DAT"), 1);
    for (const auto& name : left) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(RegistryTest, AFileWrittenElsewhereIsReadBackOnTheNextCall) {
    HKEY key = 0;
    // The handle is opened before the file is replaced, so the query through it below cannot be
    // answered from contents read earlier.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Word.Document\\CurVer", &key), ERROR_SUCCESS);
    // This text differs from what the registry writes itself: lines end in CR LF,
    // "Word.Document.6" and its middle keys have no lines of their own, and the dot is escaped as
    // %2E although it need not be. Reading must cope with all three.
    WriteFile(
        "QVREG 1\r\nWord.Document=\r\nWord.Document\\CurVer=Word.Document.6\r\n"
        "Word.Document.6\\protocol\\StdFileEditing\\server=C:\\WINWORD\\WINWORD%2EEXE\r\n");
    EXPECT_EQ(Query(key, nullptr), "Word.Document.6") << "the open handle sees the new file";
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Word.Document.6\\protocol\\StdFileEditing\\server"),
              "C:\\WINWORD\\WINWORD.EXE")
        << "missing parents are made while reading";
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeleteRemovesTheWholeSubtree) {
    HKEY a = 0, deep = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "A", &a), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKey(a, "B\\C", &deep), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(deep, nullptr, REG_SZ, "deep", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Keep", REG_SZ, "kept", 0), ERROR_SUCCESS);

    // The key still has sub-keys, and one call removes them too; the lower-case name also finds
    // "A".
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "a"), ERROR_SUCCESS);
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "A\\B\\C"), "<error 2>");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "A"), "<error 2>");
    EXPECT_EQ(Query(deep, nullptr), "<error 2>") << "a handle to a deleted key";
    EXPECT_EQ(RegSetValue(deep, nullptr, REG_SZ, "x", 0), ERROR_BADKEY) << "not made again";
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Keep"), "kept");
    EXPECT_EQ(FileText(), "QVREG 1\nKeep=kept\n");
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "A"), ERROR_BADKEY);
    // Without a sub-key name the call would mean the root itself, which is refused with a code of
    // its own.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(a);
    RegCloseKey(deep);
}

TEST_F(RegistryTest, BadArgumentsAndMissingKeysGiveErrorCodes) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "X", REG_SZ, "v", 0), ERROR_SUCCESS);
    HKEY key = 0;
    LONG size = 10;
    char buffer[10];
    struct Case {
        const char* label;
        LONG result;
        LONG expected;
    };
    // The calls run here, in row order, while the table is being filled; the loop below only
    // compares the results. Index 1 is the first one past the end because "X" is the single
    // top-level key, and "X\\Y" fails for the empty name between its two backslashes.
    const Case cases[] = {
        {"open missing", RegOpenKey(HKEY_CLASSES_ROOT, "Y", &key), ERROR_BADKEY},
        {"open missing below", RegOpenKey(HKEY_CLASSES_ROOT, "X\\Y", &key), ERROR_BADKEY},
        {"empty name inside", RegCreateKey(HKEY_CLASSES_ROOT, "X\\\\Y", &key),
         ERROR_INVALID_PARAMETER},
        {"no result", RegCreateKey(HKEY_CLASSES_ROOT, "X", nullptr), ERROR_INVALID_PARAMETER},
        {"not text", RegSetValue(HKEY_CLASSES_ROOT, "X", 3, "v", 0), ERROR_INVALID_PARAMETER},
        {"no value", RegSetValue(HKEY_CLASSES_ROOT, "X", REG_SZ, nullptr, 0),
         ERROR_INVALID_PARAMETER},
        {"unknown handle", RegQueryValue(0x7777, nullptr, buffer, &size), ERROR_BADKEY},
        {"enumerate past the end", RegEnumKey(HKEY_CLASSES_ROOT, 1, buffer, sizeof buffer),
         ERROR_BADKEY},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.label;
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Y"), "<error 2>");
    EXPECT_EQ(FileText(), "QVREG 1\nX=v\n") << "nothing failed changed the file";
}

TEST_F(RegistryTest, QueryCutsToTheBufferAndReportsTheSizeNeeded) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "K", REG_SZ, "abcdef", 0), ERROR_SUCCESS);
    // With no buffer the call only measures: six characters and the ending zero make 7.
    LONG size = 0;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "K", nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7);
    // The filler would show a missing terminator: three copied characters without a zero would
    // read "abcXXXX".
    char buffer[8] = "XXXXXXX";
    // Room for 4 bytes takes "abc" and the zero. The call still succeeds and reports 4, not the 7
    // needed, so success does not mean that the value is complete.
    size = 4;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "K", buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(size, 4);
    char name[3];
    EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "K");
}

TEST_F(RegistryTest, AFileThatIsNotARegistryIsReportedAndLeftAlone) {
    const std::string foreign = "REGEDIT\nHKEY_CLASSES_ROOT\\.txt = txtfile\n";
    WriteFile(foreign);
    HKEY key = 0;
    // Changing calls must fail as well, because a rewrite would destroy a file that belongs to
    // something else.
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "New", &key), ERROR_BADDB);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "New", REG_SZ, "v", 0), ERROR_BADDB);
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, ".txt"), "<error 1>");
    // The header is right this time, but "%es" is not a valid escape since 's' is no hex digit; a
    // damaged line makes the query fail with the same code.
    WriteFile("QVREG 1\nbad%escape=x\n");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "bad"), "<error 1>");
    // Puts the foreign text back, since the damaged one replaced it. The delete must report the
    // bad file and not the missing key "x".
    WriteFile(foreign);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "x"), ERROR_BADDB);
    EXPECT_EQ(FileText(), foreign);
}

}  // namespace
