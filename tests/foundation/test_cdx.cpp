// Tests of the .cdx writer and the index interface: the independent fixture read through the
// interface (names, properties, entries, targets, every cleaned text found in its level's tree)
// and written byte for byte from its store and library data; the same store read as a .qvx;
// progress and cancel; the mends (a store that cannot be read, texts cut to their length fields,
// a refused target); the Part's edge cases of the interface; and the page cache counted through
// the file layer's reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cdx_writer.h"
#include "foundation/index_file.h"
#include "foundation/problem.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/profile.h"
#include "platform/libs/qvlib/qvlib.h"
#include "platform/libs/tvstr/tvstr.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/foundation/index_test_store.h"
#include "tests/index_support/index_fixtures.h"
#include "tfx/page_reader.h"
#include "tfx/prefix_tree.h"
#include "tfx/tfx_error.h"

namespace {

using idxtest::Fixtures;
using idxtest::Unhex;

constexpr char kLibrary[] = "C:\\LIB\\GUIDE.QVB";
constexpr char kStore[] = "C:\\LIB\\GUIDE.QVX";
constexpr char kCdx[] = "C:\\LIB\\GUIDE.CDX";
constexpr char kIni[] = "C:\\LIB\\GUIDE.INI";

// Records each report and cancels after stopAt accepted ones. The call is counted before the
// comparison, so stopAt 0 refuses the first call, stopAt 1 the second, and a run that obeys ends
// with stopAt + 1 calls. The default is the largest size_t, which no run reaches.
struct Progress {
    std::vector<std::pair<DWORD, DWORD>> calls;
    size_t stopAt = static_cast<size_t>(-1);
    static BOOL Report(DWORD done, DWORD total, LPVOID context) {
        auto* self = static_cast<Progress*>(context);
        self->calls.emplace_back(done, total);
        return self->calls.size() <= self->stopAt;
    }
};

// The library nodes and theProblem are global state that outlives a test, so SetUp clears both and
// TearDown drops the nodes again. Without this a test could see the nodes or the problem code of
// the one before it.
class CdxTest : public testing::Test {
protected:
    void SetUp() override {
        _dos_mkdir("C:\\LIB");
        QvlibClearLibraryNodes();
        theProblem = CProblem();
    }
    void TearDown() override { QvlibClearLibraryNodes(); }
    std::string Host(LPCSTR path) { return idxtest::ReadHostFile(sandbox_.Host(path)); }
    void Put(LPCSTR path, const std::string& bytes) {
        idxtest::WriteHostFile(sandbox_.Host(path), bytes);
    }
    // Sets up the three inputs of the writer: the store, the library's nodes and the INI. The
    // byte-for-byte test depends on IndexRevisionMarks being 1 here, since a run without the INI
    // gives other flag bytes.
    void WriteFixtureStore() {
        const idxtest::Section& s = Fixtures::Get()["library.cdx"];
        ASSERT_TRUE(idxtest::WriteStore(kStore, idxtest::ManifestStore(s)));
        idxtest::SetManifestLibrary(kLibrary, s);
        WritePrivateProfileString("Publish Files", "IndexRevisionMarks", "1", kIni);
    }
    // Counts the plain files of the directory; _A_NORMAL leaves out subdirectories and hidden
    // files. The tests use it to notice a work file left behind.
    size_t FileCount() {
        size_t n = 0;
        find_t f;
        for (unsigned r = _dos_findfirst("C:\\LIB\\*.*", _A_NORMAL, &f); r == 0;
             r = _dos_findnext(&f))
            ++n;
        _dos_findclose(&f);
        return n;
    }
    qvtest::SandboxDrives sandbox_;
};

// The fixture's indexes as its manifest gives them.
std::vector<idxtest::WalkedIndex> ExpectedIndexes() {
    const idxtest::Section& s = Fixtures::Get()["library.cdx"];
    std::vector<idxtest::WalkedIndex> out;
    // The "index" lines come first because each "cdxentry" line is put into out by its index
    // number. Its fields are that number, the depth, the text in hex and the targets as
    // comma-separated hex, with "-" for none; the targets are decoded one by one and joined by ","
    // as in WalkedEntry. The levels stay empty, so only names and entries can be compared with
    // this result.
    for (const auto& line : s.Lines("index")) out.push_back({Unhex(line[1]), {}, {}});
    for (const auto& line : s.Lines("cdxentry")) {
        std::string targets;
        if (line[3] != "-")
            for (const std::string& t : idxtest::Split(line[3], ','))
                targets += (targets.empty() ? "" : ",") + Unhex(t);
        out[std::stoul(line[0])].entries.push_back({std::stoi(line[1]), Unhex(line[2]), targets});
    }
    return out;
}

TEST_F(CdxTest, TheFixtureReadsBackThroughTheIndexInterface) {
    Put(kCdx, Fixtures::Get().Bytes("library.cdx"));
    IndexFile* file = IndexOpen(kCdx);
    ASSERT_NE(file, nullptr) << IndexGetLastErrorText();
    const auto walked = idxtest::WalkIndexes(file);
    const auto expected = ExpectedIndexes();
    ASSERT_EQ(walked.size(), expected.size());
    for (size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].name, expected[i].name);
        EXPECT_EQ(walked[i].entries, expected[i].entries) << "index " << i;
    }
    for (const auto& p : Fixtures::Get()["library.cdx"].Lines("property")) {
        ASSERT_TRUE(IndexSelect(file, std::stoul(p[0])));
        char value[256];
        ASSERT_TRUE(IndexGetProperty(file, Unhex(p[1]).c_str(), value, sizeof value));
        EXPECT_EQ(value, Unhex(p[2]));
        const std::string upper = AnsiUpperString(Unhex(p[1]));
        EXPECT_TRUE(IndexGetProperty(file, upper.c_str(), value, sizeof value)) << "A-Z case";
        const std::string value2 = Unhex(p[2]);
        // The buffer is as long as the value and has no room for the closing zero. A .cdx refuses
        // that, where a .qvx cuts the value to fit.
        EXPECT_FALSE(
            IndexGetProperty(file, Unhex(p[1]).c_str(), value, static_cast<WORD>(value2.size())))
            << "a value not shorter than the buffer";
    }
    EXPECT_FALSE(IndexGetProperty(file, "Missing", nullptr, 0));
    EXPECT_FALSE(IndexSelect(file, 2));
    EXPECT_STREQ(IndexGetLastErrorText(), "Index doesn't exist");
    IndexClose(file);

    // The page reader also finds an index's slot by name, A-Z case ignored.
    CTfxPageReader byName;
    ASSERT_EQ(byName.OpenIndexFile(kCdx), TFX_PAGE_OK);
    // Starts at a number that is no slot of the fixture, so the 1 below can only come from
    // FindIndex. FindIndex answers 0 when it finds the name, and the whole name must match:
    // "Keyword" does not find "Keywords".
    DWORD n = 9;
    EXPECT_EQ(byName.FindIndex("KEYWORDS", &n, nullptr), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_NE(byName.FindIndex("Keyword", &n, nullptr), 0);

    // Every cleaned text is found in its level's tree with its number.
    for (const auto& index : walked) idxtest::ExpectTextsInTrees(kCdx, index.levels);
}

TEST_F(CdxTest, TheWriterWritesTheFixtureFromItsStoreAndLibrary) {
    WriteFixtureStore();
    Progress progress;
    ASSERT_TRUE(WriteLibraryIndexFile(kLibrary, kIni, kStore, kCdx, Progress::Report, &progress));
    std::string written = Host(kCdx), expected = Fixtures::Get().Bytes("library.cdx");
    ASSERT_EQ(written.size(), expected.size());
    // Bytes 50 to 53 are taken over from the fixture and so are not compared; every other byte
    // must match. The sizes are compared first because the replacement relies on both strings
    // reaching that far.
    written.replace(50, 4, expected.substr(50, 4));
    EXPECT_EQ(idxtest::Hex(written), idxtest::Hex(expected));
    ASSERT_FALSE(progress.calls.empty());
    DWORD last = 0;
    for (const auto& [done, total] : progress.calls) {
        // The total stays 2 * 256 = 512 in every call. The first report is 0, later ones may
        // repeat a value but not go back, and none reaches 512, so a caller cannot wait for done
        // == total as the sign of the end.
        EXPECT_EQ(total, 2u * 256);
        EXPECT_GE(done, last);
        EXPECT_LT(done, total);
        last = done;
    }
    EXPECT_EQ(progress.calls.front().first, 0u);
    EXPECT_EQ(FileCount(), 3u) << "the store, the INI and the .cdx, no work file";

    // Without an INI the revised marks are off: the flag bytes differ, nothing else.
    ASSERT_TRUE(WriteLibraryIndexFile(kLibrary, nullptr, kStore, kCdx, nullptr, nullptr));
    written = Host(kCdx);
    ASSERT_EQ(written.size(), expected.size());
    size_t differing = 0;
    // Adds 1 for each differing byte, starting after the four bytes left out above. At least one
    // and at most 12 may differ; the equal sizes keep the index in range.
    for (size_t i = 54; i < expected.size(); ++i) differing += written[i] != expected[i];
    EXPECT_GT(differing, 0u);
    EXPECT_LE(differing, 12u);
}

TEST_F(CdxTest, TheStoreReadAsAQvxGivesTheSameIndexes) {
    WriteFixtureStore();
    IndexFile* file = IndexOpen(kStore);
    ASSERT_NE(file, nullptr) << IndexGetLastErrorText();
    auto walked = idxtest::WalkIndexes(file);
    auto expected = ExpectedIndexes();
    ASSERT_EQ(walked.size(), expected.size());
    for (size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].name, expected[i].name);
        // A sorted level is in store order in the .qvx.
        std::sort(walked[i].entries.begin(), walked[i].entries.end());
        std::sort(expected[i].entries.begin(), expected[i].entries.end());
        EXPECT_EQ(walked[i].entries, expected[i].entries);
    }
    ASSERT_TRUE(IndexSelect(file, 0));
    char value[256];
    // A buffer of 8 holds seven characters and the closing zero, which gives "Guide c".
    ASSERT_TRUE(IndexGetProperty(file, "Dialog Title", value, 8));
    EXPECT_STREQ(value, "Guide c") << "a .qvx value is cut to the buffer";
    DWORD count = 0, tree = 0;
    ASSERT_TRUE(IndexGetCounts(file, &count, &tree));
    EXPECT_EQ(count, 3u);
    // A .qvx answers this value in place of a tree, so a caller must not take it for a place in
    // the file.
    EXPECT_EQ(tree, 0xFFFFFFFFu);
    IndexClose(file);
}

TEST_F(CdxTest, ACancelledWriterLeavesTheTargetAsItWas) {
    WriteFixtureStore();
    Put(kCdx, "the old index");
    // Cancels at the first, second and sixth report. The call count shows that the writer reports
    // nothing more once refused. The three files are the store, the INI and the old target, so a
    // forgotten work file would make four.
    for (size_t stopAt : {0, 1, 5}) {
        Progress progress;
        progress.stopAt = stopAt;
        EXPECT_FALSE(
            WriteLibraryIndexFile(kLibrary, kIni, kStore, kCdx, Progress::Report, &progress));
        EXPECT_EQ(progress.calls.size(), stopAt + 1);
        EXPECT_EQ(Host(kCdx), "the old index");
        EXPECT_EQ(FileCount(), 3u) << "no work file";
        EXPECT_EQ(GetProblemCode(), 0) << "a cancel sets no problem";
    }
}

TEST_F(CdxTest, FailuresSetAProblemAndLeaveTheTarget) {
    Put(kCdx, "the old index");
    EXPECT_FALSE(
        WriteLibraryIndexFile(kLibrary, kIni, "C:\\LIB\\NONE.QVX", kCdx, nullptr, nullptr));
    EXPECT_EQ(GetProblemCode(), STORE_ERR_NOFILE);
    EXPECT_STREQ(GetProblemText(), "File Doesn't Exist");
    Put(kStore, "not a store at all");
    EXPECT_FALSE(WriteLibraryIndexFile(kLibrary, kIni, kStore, kCdx, nullptr, nullptr));
    EXPECT_STREQ(GetProblemText(), "No Database");
    // Replaces the broken store with a good one, so that the read-only target is the only thing
    // left to fail.
    WriteFixtureStore();
    ASSERT_EQ(_dos_setfileattr(kCdx, _A_RDONLY), 0u);
    // Clears the problem of the run before, so the code checked below must come from this run.
    theProblem = CProblem();
    EXPECT_FALSE(WriteLibraryIndexFile(kLibrary, kIni, kStore, kCdx, nullptr, nullptr));
    EXPECT_EQ(GetProblemCode(), 2128);
    EXPECT_NE(std::string(GetProblemText()).find("GUIDE.CDX"), std::string::npos)
        << GetProblemText();
    ASSERT_EQ(_dos_setfileattr(kCdx, _A_NORMAL), 0u);
    EXPECT_EQ(Host(kCdx), "the old index");
}

TEST_F(CdxTest, NamesValuesTextsAndTargetsAreCutToTheirLengthFields) {
    const std::string longName(300, 'n'), longValue(400, 'v'), longText(70000, 't'),
        longTarget(66000, 'g');
    // In the store, "000Long" is a table number of three digits and the index's name, "00001"
    // before the text is the entry's number, and the key "00001N" holds that entry's target.
    ASSERT_TRUE(idxtest::WriteStore(kStore, {{"Header Table", "Index Tables", "000Long"},
                                             {"000", longName.substr(0, 127), longValue},
                                             {"000", "00000", "00001" + longText},
                                             {"000", "00001N", longTarget}}));
    ASSERT_TRUE(WriteLibraryIndexFile(kLibrary, nullptr, kStore, kCdx, nullptr, nullptr));
    CTfxPageReader reader;
    ASSERT_EQ(reader.OpenIndexFile(kCdx), TFX_PAGE_OK);
    TfxCdxSlot slot;
    ASSERT_EQ(reader.GetIndex(0, nullptr, &slot), 0);
    BYTE nameLength = 0, valueLength = 0;
    // The property starts with four bytes that are skipped here, then a length byte, the 127 bytes
    // of the name and the length byte of the value, hence 5 + 127 below. Wrapping instead of
    // cutting would give 400 - 256 = 144 for the value.
    ASSERT_EQ(reader.Read(slot.properties + 4, &nameLength, 1), 0);
    EXPECT_EQ(nameLength, 127);
    ASSERT_EQ(reader.Read(slot.properties + 5 + 127, &valueLength, 1), 0);
    EXPECT_EQ(valueLength, 255) << "a value longer than its u8 is cut, not wrapped";
    WORD textLength = 0, targetLength = 0;
    // These lengths are 16 bits wide: wrapped, 70000 would read as 4464 and 66000 as 464. The
    // target's length lies behind the entry's 6 leading bytes, the 0xFFFF bytes of cut text and 8
    // more, so the second read also proves that exactly 0xFFFF text bytes were written.
    ASSERT_EQ(reader.ReadU16(slot.topFirst + 4, &textLength), 0);
    EXPECT_EQ(textLength, 0xFFFF);
    ASSERT_EQ(reader.ReadU16(slot.topFirst + 6 + 0xFFFF + 4 + 4, &targetLength), 0);
    EXPECT_EQ(targetLength, 0xFFFF);
}

TEST_F(CdxTest, TheInterfaceKnowsFilesByExtensionAndChecksTheirVersion) {
    Put("C:\\LIB\\A.CDX", Fixtures::Get().Bytes("library.cdx"));
    IndexFile* file = IndexOpen("C:\\LIB\\A.CDX");
    ASSERT_NE(file, nullptr);
    // No index has been selected yet, so the call fails and still sets both results to 0; the 7s
    // show that it writes them.
    DWORD count = 7, tree = 7;
    EXPECT_FALSE(IndexGetCounts(file, &count, &tree));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(tree, 0u);
    IndexClose(file);
    // A.TXT does not exist either, yet the error is about the type: the extension is judged before
    // the file is opened.
    EXPECT_EQ(IndexOpen("C:\\LIB\\A.TXT"), nullptr);
    EXPECT_EQ(IndexGetLastError(), INDEX_ERR_FILETYPE);
    EXPECT_STREQ(IndexGetLastErrorText(), "Unknown Index File Type");
    std::string bytes = Fixtures::Get().Bytes("library.cdx");
    bytes[14] = 2;
    bytes[16] = 1;  // version 0x00010002
    Put("C:\\LIB\\B.cdx", bytes);
    // The version error, rather than the one for an unknown type, shows that the lower-case
    // extension is accepted.
    EXPECT_EQ(IndexOpen("C:\\LIB\\B.cdx"), nullptr);
    EXPECT_STREQ(IndexGetLastErrorText(), "Incompatible index file version");
    EXPECT_EQ(IndexOpen("C:\\LIB\\MISSING.CDX"), nullptr);
    EXPECT_STREQ(IndexGetLastErrorText(), "Can't open index file");
    EXPECT_EQ(IndexOpen("C:\\LIB\\MISSING.QVX"), nullptr);
    EXPECT_STREQ(IndexGetLastErrorText(), "File Doesn't Exist");
}

TEST_F(CdxTest, ThePageCacheTakesPagesFromItsTemporaryFileFromTheSecondRoundOn) {
    // A .cdx of an empty directory, padded to four pages.
    std::string bytes = Fixtures::Get().Bytes("library.cdx").substr(0, 54);
    // The length is given because the zero bytes would otherwise end the string after its first
    // byte.
    bytes += std::string("\x04\0\0\0\0\0\0\0", 8);
    bytes.resize(4 * 512, 'p');
    Put(kCdx, bytes);
    // The counts are written before OpenIndexFile, which takes them up: the second opening of the
    // same reader below works with the new ones.
    WritePrivateProfileString("IndexServer", "InternalCache", "1", "qvviewer.ini");
    WritePrivateProfileString("IndexServer", "ExternalCache", "4", "qvviewer.ini");
    CTfxPageReader reader;
    ASSERT_EQ(reader.OpenIndexFile(kCdx), TFX_PAGE_OK);
    std::vector<DWORD> reads;
    for (int round = 0; round < 3; ++round) {
        const DWORD before = QvlibFileReadCount();
        for (DWORD page = 0; page < 4; ++page) {
            char c = 0;
            ASSERT_EQ(reader.Read(page * 512 + 100, &c, 1), 0);
            EXPECT_EQ(c, page == 0 ? bytes[100] : 'p');
        }
        reads.push_back(QvlibFileReadCount() - before);
    }
    // Round one reads pages 1 to 3 from the .cdx. With one page kept in memory, the later rounds
    // can make no reads of it only because the external cache of four holds every page.
    EXPECT_EQ(reads, (std::vector<DWORD>{3, 0, 0})) << "the first page was read at opening";
    WritePrivateProfileString("IndexServer", "ExternalCache", "0", "qvviewer.ini");
    WritePrivateProfileString("IndexServer", "InternalCache", "-3", "qvviewer.ini");
    ASSERT_EQ(reader.OpenIndexFile(kCdx), TFX_PAGE_OK);
    const DWORD before = QvlibFileReadCount();
    for (int round = 0; round < 2; ++round)
        for (DWORD page : {1, 2}) {
            char c = 0;
            ASSERT_EQ(reader.Read(page * 512, &c, 1), 0);
        }
    EXPECT_EQ(QvlibFileReadCount() - before, 4u) << "a negative internal count keeps one page";
}

}  // namespace
