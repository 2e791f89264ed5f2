// Tests of the .qvx writer and the expansion of placeholders from export lists: the store the
// writer lays out; the Part's edge cases (a missing export list, depths that jump, a filter) and
// the mends (export names without directories or drive, trimming of control bytes only, over-long
// lines, the depth limit, changes that cannot be written); and the round trip from the structure
// expert's export list (written by applyrules) through the expansion and the .cdx writer to the
// index interface, which gives the same indexes from both kinds of file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "foundation/cdx_writer.h"
#include "foundation/index_file.h"
#include "foundation/index_tables.h"
#include "foundation/store_access.h"
#include "platform/afx/afx_file.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/tvstr/tvstr.h"
#include "platform/testing/sandbox.h"
#include "platform/user/window.h"
#include "tests/foundation/index_test_store.h"
#include "tests/index_support/index_fixtures.h"
#include "tfx/page_reader.h"
#include "tfx/prefix_tree.h"

namespace {

constexpr char kStore[] = "C:\\PROJ\\GUIDE.QVX";
constexpr char kExport[] = "C:\\PROJ\\EXPORT";

// Every value of a key of one table of the store at kStore.
std::vector<std::string> Values(const std::string& table, const std::string& key) {
    std::vector<std::string> out;
    // A store that does not open, a missing table and a missing key all give an empty list, so a
    // test that expects no values should also check something that is there. The handle is
    // destroyed on both paths but closed only after a successful opening.
    const HSTORE store = STORECREATE();
    if (STOREOPENEX(store, kStore, STORE_MODE_READ)) {
        const HSTORETABLE t = STOREGETTABLEHANDLE(store, table.c_str());
        std::string value;
        for (DWORD i = 0; t && StoreGetValue(store, t, key, i, &value); ++i) out.push_back(value);
        STORECLOSE(store);
    }
    STOREDESTROY(store);
    return out;
}

using Strings = std::vector<std::string>;

// Each test gets its own drives and rule context. C:\PROJ is made before its EXPORT directory
// because _dos_mkdir makes one level at a time. The store lies in C:\PROJ and the .qvi export
// lists in EXPORT.
class IndexTablesTest : public testing::Test {
protected:
    void SetUp() override {
        _dos_mkdir("C:\\PROJ");
        _dos_mkdir(kExport);
        context_ = CreateRuleContext();
    }
    void TearDown() override { DestroyRuleContext(context_); }
    std::string Host(LPCSTR path) { return idxtest::ReadHostFile(sandbox_.Drives().Host(path)); }
    void Put(LPCSTR path, const std::string& bytes) {
        idxtest::WriteHostFile(sandbox_.Drives().Host(path), bytes);
    }
    // A store of one index whose top level holds an entry, the placeholders and an entry.
    void WriteStore(const Strings& documents) {
        IndexWriter* writer = IndexWriterCreate();
        IndexWriterIndex* index = IndexWriterAddIndex(writer, "Contents");
        IndexWriterAddEntry(index, 0, "Before", "N_BEFORE");
        for (const std::string& d : documents)
            IndexWriterAddEntry(index, 0, (std::string("*:\\\\") + d).c_str(), nullptr);
        IndexWriterAddEntry(index, 0, "After", nullptr);
        ASSERT_TRUE(IndexWriterSave(writer, kStore));
    }
    size_t FileCount(LPCSTR pattern) {
        size_t n = 0;
        find_t f;
        for (unsigned r = _dos_findfirst(pattern, _A_NORMAL, &f); r == 0; r = _dos_findnext(&f))
            ++n;
        _dos_findclose(&f);
        return n;
    }
    qvtest::Sandbox sandbox_;
    RuleContext* context_ = nullptr;
};

// Entry numbers start at 1 in each index, and the second argument of IndexWriterAddEntry is the
// parent's number, 0 for the top level. The children of entry n are the values of the key n in
// five digits, each value being the child's number and its text. "Next Node" and "Next Table" hold
// the first free number: three entries give 00004, two indexes give 002.
TEST_F(IndexTablesTest, TheWriterLaysOutTheStore) {
    IndexWriter* writer = IndexWriterCreate();
    IndexWriterIndex* contents = IndexWriterAddIndex(writer, "Contents");
    IndexWriterIndex* terms = IndexWriterAddIndex(writer, "Terms");
    IndexWriterAddPair(contents, "Type", "Contents");
    IndexWriterAddPair(contents, "Sort Listbox", "false");
    EXPECT_EQ(IndexWriterAddEntry(contents, 0, "One", "N1"), 1);
    EXPECT_EQ(IndexWriterAddEntry(contents, 1, "*:\\\\C:\\DOCS\\A.RTF", nullptr), 2);
    EXPECT_EQ(IndexWriterAddEntry(contents, 1, "*:\\\\C:\\DOCS\\B.RTF", ""), 3);
    EXPECT_EQ(IndexWriterAddEntry(terms, 0, "Term", "N2"), 1);
    ASSERT_TRUE(IndexWriterSave(writer, kStore));
    EXPECT_EQ(Values("Header Table", "Next Table"), Strings{"002"});
    EXPECT_EQ(Values("Header Table", "Index Tables"), (Strings{"000Contents", "001Terms"}));
    EXPECT_EQ(Values("000", "Next Node"), Strings{"00004"});
    EXPECT_EQ(Values("000", "Type"), Strings{"Contents"});
    EXPECT_EQ(Values("000", "00000"), Strings{"00001One"});
    EXPECT_EQ(Values("000", "00001"),
              (Strings{"00002*:\\\\C:\\DOCS\\A.RTF", "00003*:\\\\C:\\DOCS\\B.RTF"}));
    EXPECT_EQ(Values("000", "00001N"), Strings{"N1"});
    EXPECT_TRUE(Values("000", "00003N").empty()) << "an empty target is not recorded";
    // Both placeholders lie under entry 1, and that parent is still listed once.
    EXPECT_EQ(Values("000", "StructureOptimisation"), Strings{"00001"}) << "each key once";
    EXPECT_EQ(Values("001", "00001N"), Strings{"N2"});
    EXPECT_EQ(Values("001", "Next Node"), Strings{"00002"});
}

TEST_F(IndexTablesTest, PlaceholdersBecomeTheirExportLists) {
    WriteStore({"C:\\DOCS\\A.RTF", "C:\\DOCS\\MISSING.DOC", "C:\\DOCS\\B.DOC"});
    // The first field is the depth. Depth 2 opens the list and goes under the placeholder's parent
    // as 00006, depth 3 becomes its child 00007, and depth 1 returns to the placeholder's parent
    // as 00008. The empty last line adds nothing, so the next free number is 9.
    Put("C:\\PROJ\\EXPORT\\A.qvi",
        "2\t2\tDeep first\tN_A1\r\n3\t3\tIts child\t\r\n1\t1\tBack up\tN_A3\r\n\r\n");
    Put("C:\\PROJ\\EXPORT\\B.QVI", "0\t0\tB top\tN_B\r\n");
    // The filter names another directory, extension and case than the placeholder C:\DOCS\A.RTF
    // and still selects it, so the base name alone decides.
    ASSERT_TRUE(LoadIndexTablesForFile(context_, kStore, "C:\\ELSEWHERE\\a.doc", kExport));
    // Only A's placeholder went; the missing document's stays, and so does B's.
    EXPECT_EQ(Values("000", "00000"), (Strings{"00001Before", "00006Deep first", "00008Back up",
                                               "00003*:\\\\C:\\DOCS\\MISSING.DOC",
                                               "00004*:\\\\C:\\DOCS\\B.DOC", "00005After"}))
        << "a depth-2 first line and a depth-1 line go under the placeholder's parent";
    EXPECT_EQ(Values("000", "00006"), Strings{"00007Its child"});
    EXPECT_EQ(Values("000", "00006N"), Strings{"N_A1"});
    EXPECT_TRUE(Values("000", "00007N").empty());
    EXPECT_EQ(Values("000", "Next Node"), Strings{"00009"});

    // Without a filter, the remaining placeholders are settled: B's becomes 00009 and the one
    // without a list goes. The numbers of removed placeholders are not used again, so the new
    // entries stand in the right place but have higher numbers than "After".
    ASSERT_TRUE(LoadAllIndexTables(context_, kStore, kExport));
    EXPECT_EQ(Values("000", "00000"), (Strings{"00001Before", "00006Deep first", "00008Back up",
                                               "00009B top", "00005After"}))
        << "a placeholder without an export list is dropped and numbering goes on";
    EXPECT_EQ(Values("000", "00009N"), Strings{"N_B"});
    EXPECT_EQ(Values("000", "Next Node"), Strings{"00010"});
}

TEST_F(IndexTablesTest, ExportListNamesStayInTheExportDirectory) {
    // Directories, a drive with a relative path, forward slashes and a server path are all cut
    // down to the last name, and only the last extension goes: X.Y.RTF looks for X.Y.qvi.
    WriteStore({"C:\\DOCS\\..\\..\\EVIL.RTF", "D:SUB/NAME.DOC", "\\\\SERVER\\SHARE\\X.Y.RTF"});
    Put("C:\\PROJ\\EXPORT\\EVIL.qvi", "0\t0\tEvil\t\r\n");
    Put("C:\\PROJ\\EXPORT\\NAME.qvi", "0\t0\tName\t\r\n");
    Put("C:\\PROJ\\EXPORT\\X.Y.qvi", "0\t0\tDotted\t\r\n");
    // Has another text than the list of the same name in EXPORT, so following the directories to
    // this file would show as "Outside".
    Put("C:\\PROJ\\EVIL.qvi", "0\t0\tOutside\t\r\n");
    ASSERT_TRUE(LoadAllIndexTables(context_, kStore, kExport));
    EXPECT_EQ(Values("000", "00000"),
              (Strings{"00001Before", "00006Evil", "00007Name", "00008Dotted", "00005After"}));
}

TEST_F(IndexTablesTest, LinesAreTrimmedOfControlBytesOnlyAndCutAt4096Bytes) {
    WriteStore({"C:\\DOCS\\T.RTF"});
    // Bytes from 0x80 up are text and stay, even at the end of a field, where 0xA0 must not be
    // taken for a blank. The four lines try this before a target, at the end of a line without a
    // target, with an over-long text, and with a target made of control bytes alone, which is
    // trimmed to nothing and not recorded.
    std::string list = "0\t0\tCaf\xe9\xa0\tN1\r\n";
    list += "0\t0\tEnds in \xe9\r\n";
    list += "0\t0\t" + std::string(5000, 'x') + "\tNOT A TARGET\r\n";
    list += "0\t0\tLast\t\x01\x1f\r\n";
    Put("C:\\PROJ\\EXPORT\\T.qvi", list);
    ASSERT_TRUE(LoadAllIndexTables(context_, kStore, kExport));
    const Strings top = Values("000", "00000");
    // "Before", the four lines and "After". The 908 further x's and the target of the long line
    // must be skipped up to its end.
    ASSERT_EQ(top.size(), 6u) << "the rest of the long line is no entry of its own";
    EXPECT_EQ(top[1], "00004Caf\xe9\xa0");
    EXPECT_EQ(Values("000", "00004N"), Strings{"N1"});
    EXPECT_EQ(top[2], "00005Ends in \xe9");
    // The limit counts the whole line: the two fields "0" and their tabs take 4 bytes, which
    // leaves 4096 - 4 = 4092 for the text. The target lies past the cut, so the entry has none.
    EXPECT_EQ(top[3], "00006" + std::string(4092, 'x'));
    EXPECT_TRUE(Values("000", "00006N").empty());
    EXPECT_EQ(top[4], "00007Last");
    EXPECT_TRUE(Values("000", "00007N").empty());
}

TEST_F(IndexTablesTest, DeeperLinesThan128KeysGoUnderTheTopKey) {
    WriteStore({"C:\\DOCS\\D.RTF"});
    std::string list;
    // Each line is one deeper than the line before, which gives a single chain for as long as the
    // stack has room.
    for (int d = 1; d <= 200; ++d)
        list += std::to_string(d) + "\t0\tDepth " + std::to_string(d) + "\t\r\n";
    Put("C:\\PROJ\\EXPORT\\D.qvi", list);
    ASSERT_TRUE(LoadAllIndexTables(context_, kStore, kExport));
    // Walk the chain of only children down from the top level.
    std::string key = "00000";
    int levels = 0;
    Strings values;
    // The top level has three values, so this loop ends before its first step; the walk that
    // counts the chain starts at top[1] below.
    while (!(values = Values("000", key)).empty() && values.size() == 1 && levels < 300) {
        key = values[0].substr(0, 5);
        ++levels;
    }
    EXPECT_EQ(levels, 0) << "the top level holds more than the chain";
    const Strings top = Values("000", "00000");
    ASSERT_EQ(top.size(), 3u);
    key = top[1].substr(0, 5);
    // Starts at the first line's entry as level 1 and goes down while there is exactly one child.
    // At level 126 it meets the 200 - 126 = 74 lines that found no room and stops.
    for (levels = 1; (values = Values("000", key)).size() == 1; ++levels)
        key = values[0].substr(0, 5);
    // The stack holds the parent (at depth 0 and again for the first line) and 126 entries;
    // the lines past them all go under the last.
    EXPECT_EQ(levels, 126);
    EXPECT_EQ(values.size(), 200u - 126);
}

TEST_F(IndexTablesTest, StoresThatCannotBeOpenedOrWrittenAnswerFalse) {
    EXPECT_FALSE(LoadAllIndexTables(context_, "C:\\PROJ\\NONE.QVX", kExport));
    EXPECT_STREQ(GetRuleErrorText(context_, nullptr, 0), "Can't open the index file.");
    EXPECT_EQ(GetRuleErrorCode(context_), 128);

    // A store without a header table stays as it is.
    const HSTORE store = STORECREATE();
    ASSERT_TRUE(STORENEW(store));
    STORERECORDSTRING(store, STORECREATETABLE(store, "000", 10), "00000", "00001x");
    ASSERT_TRUE(STORESAVE(store, kStore));
    STORECLOSE(store);
    STOREDESTROY(store);
    const std::string headerless = Host(kStore);
    EXPECT_TRUE(LoadAllIndexTables(context_, kStore, kExport));
    EXPECT_EQ(Host(kStore), headerless);

    // Another program takes the store while the expansion handles a message: the changes
    // cannot be written, and the store stays as it was.
    WriteStore({"C:\\DOCS\\A.RTF"});
    Put("C:\\PROJ\\EXPORT\\A.qvi", "0\t0\tA\t\r\n");
    const std::string before = Host(kStore);
    // Static because a lambda used as a window procedure cannot capture anything. It stays -1
    // until the file is opened, which the test checks later.
    static int holder = -1;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // Opens the store so that others may read but not write it: the expansion can go on
        // reading and fails when it saves.
        if (msg == WM_USER + 1) _dos_open(kStore, _O_RDONLY | SH_DENYWR, &holder);
        return DefWindowProc(hwnd, msg, w, l);
    };
    wc.lpszClassName = "QvStoreTaker";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND taker =
        CreateWindow("QvStoreTaker", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Posted, not sent, so the window gets the message only when the expansion itself handles
    // messages. Sending it would take the store before the call.
    ASSERT_TRUE(PostMessage(taker, WM_USER + 1, 0, 0));
    EXPECT_FALSE(LoadAllIndexTables(context_, kStore, kExport));
    EXPECT_STREQ(GetRuleErrorText(context_, nullptr, 0), "Can't write the index file.");
    ASSERT_NE(holder, -1) << "the message was handled during the expansion";
    _dos_close(holder);
    EXPECT_EQ(Host(kStore), before);
    // The store alone: EXPORT is a directory and is not counted.
    EXPECT_EQ(FileCount("C:\\PROJ\\*.*"), 1u) << "no work file";
    DestroyWindow(taker);
}

// The structure expert's export list, through the expansion and the .cdx writer, reads back the
// same from both kinds of file, and every cleaned text is found in its level's tree.
TEST_F(IndexTablesTest, AnExportListFromTheStructureExpertReadsTheSameFromBothKinds) {
    _dos_mkdir("C:\\DOCS");
    const std::string sample = std::string(QV_TEST_DATA_DIR) + "/corpus/lo-styles-headings.rtf";
    const std::string rules = std::string(QV_TEST_DATA_DIR) + "/rules/headings.qvd";
    // applyrules is a program of the host and needs a host path. It leaves the export list beside
    // its output under the same base name, which is how the ORCHARD.DOC placeholders find
    // orchard.qvi.
    const std::string out = sandbox_.Drives().Host("C:\\PROJ\\EXPORT") + "/orchard.rtf";
    const std::string command = std::string(QV_APPLYRULES) + " --structure '" + rules + "' '" +
                                sample + "' '" + out + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string list = Host("C:\\PROJ\\EXPORT\\orchard.qvi");
    ASSERT_NE(list.find("Choosing a site"), std::string::npos);

    IndexWriter* writer = IndexWriterCreate();
    IndexWriterIndex* index = IndexWriterAddIndex(writer, "Contents");
    IndexWriterAddPair(index, "Type", "Contents");
    IndexWriterAddPair(index, "Dialog Title", "The \\Borchard\\b");
    const LONG intro = IndexWriterAddEntry(index, 0, "\\BIntroduction\\b0 ", "N_INTRO");
    // The same list is expanded twice, once under the introduction and once at the top level, so
    // its entries must come out right at two depths.
    IndexWriterAddEntry(index, intro, "*:\\\\C:\\DOCS\\ORCHARD.DOC", nullptr);
    IndexWriterAddEntry(index, 0, "*:\\\\C:\\DOCS\\ORCHARD.DOC", nullptr);
    IndexWriterAddEntry(index, 0, "Afterword", "N_END");
    ASSERT_TRUE(IndexWriterSave(writer, kStore));
    // The expansion changes the store in place, and the .cdx is written from it afterwards. In the
    // other order the .cdx would still hold the placeholders and the two walks would differ.
    ASSERT_TRUE(LoadAllIndexTables(context_, kStore, kExport));
    ASSERT_TRUE(WriteLibraryIndexFile("C:\\PROJ\\GUIDE.QVB", nullptr, kStore, "C:\\PROJ\\GUIDE.CDX",
                                      nullptr, nullptr));

    IndexFile* qvx = IndexOpen(kStore);
    IndexFile* cdx = IndexOpen("C:\\PROJ\\GUIDE.CDX");
    ASSERT_NE(qvx, nullptr);
    ASSERT_NE(cdx, nullptr);
    const auto fromQvx = idxtest::WalkIndexes(qvx);
    const auto fromCdx = idxtest::WalkIndexes(cdx);
    ASSERT_EQ(fromQvx.size(), 1u);
    ASSERT_EQ(fromCdx.size(), 1u);
    EXPECT_EQ(fromCdx[0].name, "Contents");
    // Compared without sorting, so the order and depth must agree as well as the texts and
    // targets.
    EXPECT_EQ(fromCdx[0].entries, fromQvx[0].entries);
    // The export list's ten nodes, twice, and the two entries of the store.
    EXPECT_EQ(fromCdx[0].entries.size(), 22u);
    const auto glossary = std::find_if(fromCdx[0].entries.begin(), fromCdx[0].entries.end(),
                                       [](const auto& e) { return e.text == "Glossary"; });
    ASSERT_NE(glossary, fromCdx[0].entries.end());
    EXPECT_EQ(glossary->targets, "Glossary");
    for (IndexFile* f : {qvx, cdx}) {
        ASSERT_TRUE(IndexSelect(f, 0));
        char value[64];
        ASSERT_TRUE(IndexGetProperty(f, "Dialog Title", value, sizeof value));
        // Property values keep their formatting codes in both kinds of file; only the texts of
        // entries are cleaned.
        EXPECT_STREQ(value, "The \\Borchard\\b");
    }
    IndexClose(qvx);
    IndexClose(cdx);

    // The levels come from the .cdx walk because a .qvx has no trees to search.
    const size_t searched = idxtest::ExpectTextsInTrees("C:\\PROJ\\GUIDE.CDX", fromCdx[0].levels);
    EXPECT_GE(searched, 10u);
}

TEST_F(IndexTablesTest, AnExpandedCopyIsOutOfDateWhenItsSourcesAreNewer) {
    EXPECT_TRUE(IndexTablesOutOfDate(kStore, kExport)) << "both missing";
    WriteStore({});
    EXPECT_TRUE(IndexTablesOutOfDate(kStore, kExport)) << "no copy";
    // The copy has the store's file name and lies in the export directory, beside the lists.
    Put("C:\\PROJ\\EXPORT\\GUIDE.QVX", Host(kStore));
    const auto stamp = [&](LPCSTR path, int seconds) {
        CFileStatus status;
        ASSERT_TRUE(CFile::GetStatus(path, status));
        // Fixed times, a base plus some seconds, make the result independent of the clock. A file
        // just written by Put has the current time, so each one is stamped before it is compared.
        status.m_mtime = CTime(static_cast<crt::time_t>(1000000000 + seconds));
        CFile::SetStatus(path, status);
    };
    stamp(kStore, 0);
    stamp("C:\\PROJ\\EXPORT\\GUIDE.QVX", 10);
    EXPECT_FALSE(IndexTablesOutOfDate(kStore, kExport));
    Put("C:\\PROJ\\EXPORT\\A.qvi", "0\t0\tA\t\r\n");
    // The list at 5 lies between the index at 0 and the copy at 10, so the copy is still good. At
    // 20 the list is newer than the copy; then the list goes back to 5 and the index to 30, so
    // that each source is tried alone.
    stamp("C:\\PROJ\\EXPORT\\A.qvi", 5);
    EXPECT_FALSE(IndexTablesOutOfDate(kStore, kExport));
    stamp("C:\\PROJ\\EXPORT\\A.qvi", 20);
    EXPECT_TRUE(IndexTablesOutOfDate(kStore, kExport)) << "an export list is newer";
    stamp("C:\\PROJ\\EXPORT\\A.qvi", 5);
    stamp(kStore, 30);
    EXPECT_TRUE(IndexTablesOutOfDate(kStore, kExport)) << "the index is newer";
}

// A code takes one following blank with it: "\I  two" keeps the second. A 0 belongs to \B, \b and
// the like but not to \T, so "\T0x" leaves "0x". A backslash before a character that is no code
// goes and the character stays, as in "\*", and one at the end of the text is dropped.
TEST(CleanIndexText, FormattingCodesGoWithOneBlankAfterThem) {
    const struct {
        const char *text, *clean;
    } cases[] = {
        {"\\BBold\\b0 text", "Boldtext"},
        {"\\B0 x\\i y", "xy"},
        {"\\T Tab\\t", "Tab"},
        {"a\\\\b\\*c", "a\\b*c"},
        {"end\\", "end"},
        {"\\I  two", " two"},
        {"\\T0x", "0x"},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanIndexText(c.text), c.clean) << c.text;
}

}  // namespace
