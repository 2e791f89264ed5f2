// The project model's pieces that stand on their own: the file-category table and its lookup,
// stored paths moved with a project (as a table of values before and after), the companion INI's
// name, the editor's command line (judged by the layer's own splitting of it), the time
// comparison of the out-of-date tests and the rule-file assignments of source documents.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/edit_command.h"
#include "app/file_category.h"
#include "app/link_database.h"
#include "app/out_of_date.h"
#include "app/project_paths.h"
#include "app/rule_assignments.h"
#include "platform/kernel/launch.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/support/recording_handler.h"
#include "tfx/tfx_filesys.h"

namespace {

using Strings = std::vector<std::string>;

// Checks the table as built first and adds user categories only afterwards, because the counts and
// positions expected earlier hold for the built-in entries alone.
TEST(FileCategories, TheBuiltInTableAndItsLookup) {
    CFileCategoryTable t;
    ASSERT_EQ(t.GetCount(), kBuiltInCategories);
    // A category with an excluded flag is passed over and one without the required flag does not
    // count; the first remaining match in table order wins. For .qvx that is 1 with nothing
    // excluded, but 8 once filter groups are left out. A leading "*" and the case of the extension
    // make no difference, and an empty, null or unknown extension gives -1.
    struct Case {
        const char* extension;
        DWORD exclude, require;
        int found;
    } cases[] = {
        {".avi", kCategoryFilterGroup, 0, 11},  // "Multimedia Files" is a filter group
        {".avi", 0, 0, 3},
        {"*.DOC", kCategoryFilterGroup, 0, 0},
        {".rtf", kCategoryFilterGroup, kCategoryCompiled, 0},
        {".qvx", kCategoryFilterGroup, 0, 8},
        {".qvx", 0, 0, 1},
        {".wav", kCategoryFilterGroup, kCategoryIndexed, -1},
        {".qvp", 0, 0, 4},
        {".xyz", 0, 0, -1},
        {"", 0, 0, -1},
        {nullptr, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Find(c.extension, c.exclude, c.require), c.found)
            << (c.extension ? c.extension : "(null)");
    EXPECT_EQ(t.FindDocumentCategory(), 0);
    EXPECT_STREQ(t.GetName(2), "Graphics");
    EXPECT_STREQ(t.GetKey(0), "__TEXTFILES__");
    EXPECT_EQ(t.GetKey(1), nullptr) << "a filter group has no list";
    EXPECT_EQ(t.GetBitmap(1), 0);
    EXPECT_EQ(t.GetBitmap(7), 227);
    EXPECT_EQ(t.GetFlags(0), 0x70000u);
    EXPECT_EQ(t.GetExtensionCount(2), 13);
    // The index is zero-based and null marks the end: category 12 has its last extension at 1, so
    // 2 gives null.
    EXPECT_STREQ(t.GetExtension(12, 1), ".rmi");
    EXPECT_EQ(t.GetExtension(12, 2), nullptr);
    EXPECT_EQ(t.GetExtensionCount(14), 0);
    // The values just outside the table at either end. Each getter answers null or 0 and
    // AddExtension refuses, so a caller may pass on a failed lookup's -1.
    for (int bad : {-1, kBuiltInCategories}) {
        EXPECT_EQ(t.GetName(bad), nullptr);
        EXPECT_EQ(t.GetFlags(bad), 0u);
        EXPECT_EQ(t.GetKey(bad), nullptr);
        EXPECT_FALSE(t.AddExtension(bad, ".x"));
    }

    ASSERT_TRUE(t.AddUser("Scripts", kCategoryHidden));
    ASSERT_TRUE(t.AddUser("More", 0));
    EXPECT_EQ(t.GetCount(), 17);
    // The number in the key is the position counted from one, so index 15 gives 16. A user
    // category's key therefore depends on the order in which the categories are added.
    EXPECT_STREQ(t.GetKey(15), "__USER16__");
    EXPECT_STREQ(t.GetKey(16), "__USER17__");
    EXPECT_EQ(t.GetBitmap(15), kDefaultCategoryBitmap);
    ASSERT_TRUE(t.AddExtension(15, ".js"));
    // The hidden flag does not keep a category out of the lookup; only the flags named in the call
    // do.
    EXPECT_EQ(t.Find(".JS", kCategoryFilterGroup, 0), 15);
}

TEST(Relocation, ValuesInTheOldDirectoryMoveWithWhatIsBelowIt) {
    // A value moves only if the old directory matches as whole path components, in any case.
    // c:\proj2\x begins with c:\proj, but the next character is "2" and not a backslash, so it
    // stays. What follows the directory keeps its own spelling: C:\PROJ\Sub\A.DOC becomes
    // d:\new\Sub\A.DOC. The Windows-1252 row shows that letters beyond ASCII are matched without
    // regard to case too.
    struct Case {
        const char* what;
        const char* value;
        const char* oldDir;
        const char* expected;  // null: left alone
    } cases[] = {
        {"deeper", "c:\\proj\\sub\\a.doc", "c:\\proj\\", "d:\\new\\sub\\a.doc"},
        {"in the directory", "c:\\proj\\a.doc", "c:\\proj\\", "d:\\new\\a.doc"},
        {"equal", "c:\\proj\\", "c:\\proj\\", "d:\\new\\"},
        {"equal without its backslash", "c:\\proj", "c:\\proj\\", "d:\\new"},
        {"a sibling with a common prefix", "c:\\proj2\\x", "c:\\proj\\", nullptr},
        {"a sibling, directory stored without its backslash", "c:\\proj2\\x", "c:\\proj", nullptr},
        {"below, directory stored without its backslash", "c:\\proj\\x", "c:\\proj", "d:\\new\\x"},
        {"outside", "e:\\other\\a.doc", "c:\\proj\\", nullptr},
        {"a relative name", "a.doc", "c:\\proj\\", nullptr},
        {"another case", "C:\\PROJ\\Sub\\A.DOC", "c:\\proj\\", "d:\\new\\Sub\\A.DOC"},
        {"Windows-1252 case", "c:\\pr\xD6j\\a.doc", "C:\\PR\xF6J\\", "d:\\new\\a.doc"},
        {"a publish path in a subdirectory", "c:\\proj\\icons\\app.ico", "c:\\proj\\",
         "d:\\new\\icons\\app.ico"},
        {"shorter than the directory", "c:\\pro", "c:\\proj\\", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* newDir : {"d:\\new\\", "d:\\new"}) {
            // A marker that shows the output is not written to when the value is left alone.
            std::string out = "untouched";
            EXPECT_EQ(RelocateProjectPath(c.value, c.oldDir, newDir, &out), c.expected != nullptr);
            EXPECT_EQ(out, c.expected ? c.expected : "untouched");
        }
    }
}

TEST(ProjectPaths, CompanionIniAndRelativeDirectory) {
    // Directory and name come from different arguments: the directory keeps its case, while the
    // title is put in upper case and given the new extension.
    EXPECT_EQ(CompanionIniPath("C:\\Mixed Case\\Dir\\", "C:\\Mixed Case\\Dir\\my Book.qvj"),
              "C:\\Mixed Case\\Dir\\MY BOOK.INI");
    // The project file's own directory is ignored, and a missing backslash is supplied when the
    // parts are joined.
    EXPECT_EQ(CompanionIniPath("C:\\Mixed Case\\Dir", "D:\\else\\Book.QVJ"),
              "C:\\Mixed Case\\Dir\\BOOK.INI");
    EXPECT_EQ(RelativeDirectory("c:\\Proj\\Sub\\Deep\\a.doc", "C:\\PROJ\\"), "Sub\\Deep");
    // A file directly in the project directory has an empty relative directory, so empty does not
    // mean failure.
    EXPECT_EQ(RelativeDirectory("c:\\Proj\\a.doc", "C:\\PROJ"), "");
    // Outside the project the whole directory comes back; Proj2 is not taken for something below
    // PROJ.
    EXPECT_EQ(RelativeDirectory("c:\\Proj2\\a.doc", "C:\\PROJ\\"), "c:\\Proj2");
    // Only the last extension is cut off, so a dot inside the title survives.
    EXPECT_EQ(PathTitle("C:\\A Dir\\Book.One.qvj"), "Book.One");
    EXPECT_EQ(PathFileName("C:\\A Dir\\Rules.QVD"), "Rules.QVD");
}

// Each filled command, split as the layer splits a command line, must give the path back as one
// word.
TEST(EditCommand, PathsStayOneWordAndAQuoteIsRefused) {
    struct Case {
        const char* command;
        const char* file;
        const char* projectDir;
        const char* expected;  // null: refused
        Strings words;
    } cases[] = {
        {"qvcwded.exe %1",
         "c:\\my books\\w.qvc",
         "c:\\p",
         "qvcwded.exe \"c:\\my books\\w.qvc\"",
         {"qvcwded.exe", "c:\\my books\\w.qvc"}},
        {"qvcwded.exe \"%1\"",
         "c:\\my books\\w.qvc",
         "c:\\p",
         "qvcwded.exe \"c:\\my books\\w.qvc\"",
         {"qvcwded.exe", "c:\\my books\\w.qvc"}},
        {"ed.exe %1",
         "c:\\plain\\w.qvc",
         "c:\\p",
         "ed.exe c:\\plain\\w.qvc",
         {"ed.exe", "c:\\plain\\w.qvc"}},
        {"ed.exe /p %2 %1",
         "c:\\a b\\w.qvm",
         "c:\\a b",
         "ed.exe /p \"c:\\a b\" \"c:\\a b\\w.qvm\"",
         {"ed.exe", "/p", "c:\\a b", "c:\\a b\\w.qvm"}},
        {"ed.exe \"%2\" %1",
         "w.qvm",
         "c:\\a b\\",
         "ed.exe \"c:\\a b\\\\\" w.qvm",
         {"ed.exe", "c:\\a b\\", "w.qvm"}},
        {"ed.exe", "c:\\a b\\w.qvm", "c:\\p", "ed.exe", {"ed.exe"}},
        {"ed.exe %1", "c:\\a\"b\\w.qvm", "c:\\p", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string command = c.command;
        // Filling %2 succeeds when the command has no %2, so the rows with only %1 still reach the
        // second call. The first refusal ends the chain.
        const BOOL filled = FillCommandPlaceholder(command, "%2", c.projectDir) &&
                            FillCommandPlaceholder(command, "%1", c.file);
        EXPECT_EQ(filled, c.expected != nullptr);
        if (!c.expected) {
            EXPECT_EQ(command, c.command) << "nothing was put in";
            continue;
        }
        EXPECT_EQ(command, c.expected);
        EXPECT_EQ(launch::SplitCommandLine(command.c_str()), c.words);
    }
}

class OutOfDate : public testing::Test {
protected:
    // The stream is a temporary, closed at the end of its statement, so the file is finished
    // before its time is set. The status is read first and only the modification time is changed,
    // so the other fields go back as they were.
    void Make(const char* dos, time_t time) {
        std::ofstream(drives_.Host(dos)) << "x";
        CFileStatus s;
        ASSERT_TRUE(TfxGetFileInfo(dos, &s));
        s.m_mtime = CTime(time);
        ASSERT_TRUE(TfxSetFileInfo(dos, &s));
    }
    qvtest::SandboxDrives drives_;
    // Collects the problems raised during the test, so they can be counted and their arguments
    // compared.
    tfxtest::PushedHandler errors_;
};

TEST_F(OutOfDate, LaterIsStrictAndAMissingFileIsReported) {
    // File times are DOS times, to two seconds: the nearest later one is two seconds on.
    const LONG reference = 800000000;
    Make("C:\\Doc.rtf", reference);
    Make("C:\\Newer.rtf", reference + 2);
    Make("C:\\Older.rtf", reference - 100);
    Make("C:\\Rules.qvd", reference + 6);
    // The files are looked at in order, and the first one that decides ends the search. With Doc,
    // Gone and Rules the equal Doc decides nothing, the missing Gone gives FALSE with a report,
    // and the later Rules is never reached. With Newer before Gone the answer is TRUE and nothing
    // is reported.
    struct Case {
        Strings files;
        BOOL later;
        const char* missing;
    } cases[] = {
        {{"C:\\Newer.rtf"}, TRUE, nullptr},
        {{"C:\\Doc.rtf"}, FALSE, nullptr},  // equal is not later
        {{"C:\\Older.rtf"}, FALSE, nullptr},
        {{"C:\\Doc.rtf", "C:\\Rules.qvd"}, TRUE, nullptr},  // a newer rule file
        {{"C:\\Doc.rtf", "C:\\Gone.qvh", "C:\\Rules.qvd"}, FALSE, "C:\\Gone.qvh"},
        {{"C:\\Gone.rtf"}, FALSE, "C:\\Gone.rtf"},
        {{"C:\\Newer.rtf", "C:\\Gone.qvh"}, TRUE, nullptr},  // decided before the missing one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.back());
        // The handler keeps what earlier cases raised, so it is emptied before each one.
        errors_.handler.raised.clear();
        EXPECT_EQ(IsAnyFileLater(c.files, reference), c.later);
        if (!c.missing) {
            EXPECT_TRUE(errors_.handler.raised.empty());
            continue;
        }
        ASSERT_EQ(errors_.handler.raised.size(), 1u);
        EXPECT_EQ(errors_.handler.raised[0].key, "ERR_TFXFILENOTFOUND");
        EXPECT_EQ(errors_.handler.raised[0].a1, c.missing);
    }
    EXPECT_TRUE(IsAnyFileLater({"C:\\Older.rtf"}, 0)) << "a reference of 0: everything changed";
}

TEST(RuleAssignments, StructureAndHyperlinkRulesByDocumentTitle) {
    // Declared before the assignments object, which works on its handle, so that the database is
    // destroyed last.
    CLinkDatabase db;
    CRuleAssignments a(db.GetHandle());
    // The lists of the project's rule files. The database holds only names, and these lists turn a
    // name back into a full path.
    const Strings structFiles{"c:\\Proj\\Rules\\Book.qvd", "c:\\Proj\\Other.qvd"};
    const Strings linkFiles{"c:\\Proj\\Links.qvh", "c:\\Proj\\More\\Glossary.qvh"};
    const char* doc = "c:\\Proj\\Text\\Chapter1.doc";

    EXPECT_EQ(a.GetStructureRuleFile(doc, structFiles), "");
    // Only the file name of the rule is kept. It is stored with a leading "1", which the getter
    // takes off again, and it is matched without regard to case: x:\elsewhere\BOOK.QVD is answered
    // as c:\Proj\Rules\Book.qvd.
    a.SetStructureRuleFile(doc, "x:\\elsewhere\\BOOK.QVD");
    std::string stored;
    ASSERT_TRUE(QVLNKGETENTRY(db.GetHandle(), "__STRUCTRULEMAP__", "Chapter1", 0, stored));
    EXPECT_EQ(stored, "1BOOK.QVD");
    EXPECT_EQ(a.GetStructureRuleFile(doc, structFiles), "c:\\Proj\\Rules\\Book.qvd");
    EXPECT_EQ(a.GetStructureRuleFile("d:\\other\\CHAPTER1.RTF", {}), "BOOK.QVD")
        << "the key is the title; no list entry gives the bare name";
    a.SetStructureRuleFile(doc, "");
    EXPECT_EQ(a.GetStructureRuleFile(doc, structFiles), "") << "an empty rule file only clears";
    a.SetStructureRuleFile(doc, "Other.qvd");
    a.SetStructureRuleFile("c:\\Proj\\Chapter2.doc", "Book.qvd");
    // Both documents are passed, but only an assignment to this rule file is cleared: Chapter1 had
    // Other.qvd and loses it, Chapter2 keeps Book.qvd.
    a.RemoveStructureRuleFile("c:\\Proj\\Other.qvd", {doc, "c:\\Proj\\Chapter2.doc"});
    EXPECT_EQ(a.GetStructureRuleFile(doc, structFiles), "");
    EXPECT_EQ(a.GetStructureRuleFile("c:\\Proj\\Chapter2.doc", structFiles),
              "c:\\Proj\\Rules\\Book.qvd");

    // Hyperlink rules form an ordered list for each document, and duplicates are kept, so five
    // calls give five entries. They are compared by title: "links.qvh" and "LINKS" both lead to
    // Links.qvh, while Gone, which is in no list, comes back as its bare title.
    for (const char* rule :
         {"Links.qvh", "c:\\old\\Glossary.QVH", "links.qvh", "Gone.qvh", "LINKS"})
        a.AddHyperlinkRuleFile(doc, rule);
    EXPECT_EQ(a.GetHyperlinkRuleCount(doc), 5);
    Strings got;
    // Runs one step past the last entry on purpose: index 5 of five entries gives an empty string.
    for (int n = 0; n <= 5; ++n) got.push_back(a.GetHyperlinkRuleFile(doc, n, linkFiles));
    EXPECT_EQ(got, (Strings{"c:\\Proj\\Links.qvh", "c:\\Proj\\More\\Glossary.qvh",
                            "c:\\Proj\\Links.qvh", "Gone", "c:\\Proj\\Links.qvh", ""}));
    // Every equal title goes, however often it was entered.
    a.RemoveHyperlinkRuleFile("c:\\Proj\\Links.qvh", {doc});
    got.clear();
    for (int n = 0; n < a.GetHyperlinkRuleCount(doc); ++n)
        got.push_back(a.GetHyperlinkRuleFile(doc, n, linkFiles));
    EXPECT_EQ(got, (Strings{"c:\\Proj\\More\\Glossary.qvh", "Gone"}));
    a.ClearHyperlinkRuleFiles(doc);
    EXPECT_EQ(a.GetHyperlinkRuleCount(doc), 0);
}

}  // namespace
