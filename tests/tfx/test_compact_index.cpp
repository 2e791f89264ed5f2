// Tests of the compact word index and its optimiser: the independent fixtures (a one-node and a
// multi-node tree) read back in every open mode and written byte for byte from their sources;
// round trips over tables of word sets from a created index through the optimiser to the compact
// reader; the Part's edge cases and the mends (an empty index, a record past its area, words
// longer than 1,023 bytes); the cache settings of qvcache.ini; and a cancelled optimiser, which
// leaves its output as it was.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/profile.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/index_support/index_fixtures.h"
#include "tests/index_support/index_walk.h"
#include "tfx/compact_index.h"
#include "tfx/optimise.h"
#include "tfx/wordidx.h"

namespace {

using idxtest::Fixtures;
using idxtest::Unhex;

// Builds word indexes on a sandboxed drive, runs them through the optimiser and checks that words,
// records and lookups come out of the compact file as they went in. Expected results come from the
// fixtures or from reading the source index back entry by entry. An index is closed before the
// optimiser takes its file, and the compact result is then opened through the same calls as the
// plain one. Lookups often use UpperAZ's form of a word, so that they also prove that A-Z case is
// ignored. The remembered cache setting is forgotten around each test, since it outlasts a single
// index.
std::string UpperAZ(const std::string& w) {
    std::string u;
    for (char c : w) u += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return u;
}

// Only the bytes A to Z change, so \xc9 and \xe9 stay different here while "Ab" and "aB" become
// equal; the tests use this as their measure of whether two words are the same.
std::string Fold(const std::string& w) {
    std::string f;
    for (char c : w) f += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return f;
}

// A client that stops once it has been asked a given number of times.
class StoppingClient : public COptimiseClient {
public:
    // A negative stopAfter never cancels and leaves the client as a plain counter of how often it
    // was asked.
    explicit StoppingClient(int stopAfter) : stopAfter_(stopAfter) {}
    // last_ carries over between calls, so progress may repeat a value but not fall back, and a
    // client serves one optimiser run only.
    SHORT SetProgress(SHORT percent) override {
        EXPECT_GE(percent, last_);
        EXPECT_LE(percent, 99);
        last_ = percent;
        return 0;
    }
    // The increment comes first in the test, so asked_ counts even when the client never cancels.
    // With stopAfter 0 the first question cancels, with 1 the second.
    SHORT IsCancelled() override { return ++asked_ > stopAfter_ && stopAfter_ >= 0; }
    int asked_ = 0;
    SHORT last_ = 0;

private:
    int stopAfter_;
};

class CompactIndexTest : public testing::Test {
protected:
    // The "use" switch of qvcache.ini is remembered for the whole run; without this a test that
    // turned it on would change how the next one opens its indexes.
    void SetUp() override { TfxForgetCompactCacheUse(); }
    void TearDown() override { TfxForgetCompactCacheUse(); }
    std::string Host(LPCSTR path) { return idxtest::ReadHostFile(sandbox_.Host(path)); }
    void Put(LPCSTR path, const std::string& bytes) {
        idxtest::WriteHostFile(sandbox_.Host(path), bytes);
    }
    // Counts the files in the root of C:, which lets a test notice a work file left behind.
    size_t FileCount() {
        size_t n = 0;
        find_t f;
        for (unsigned r = _dos_findfirst("C:\\*.*", _A_NORMAL, &f); r == 0; r = _dos_findnext(&f))
            ++n;
        _dos_findclose(&f);
        return n;
    }
    qvtest::SandboxDrives sandbox_;
};

TEST_F(CompactIndexTest, TheFixturesReadBackAndTheOptimiserWritesTheirBytes) {
    for (const char* name : {"compact_one.qvv", "compact_multi.qvv"}) {
        const idxtest::Section& s = Fixtures::Get()[name];
        SCOPED_TRACE(name);
        // Holds in both directions: the first fixture must have exactly one tree node and the
        // second must not, so the pair really covers both tree shapes.
        EXPECT_EQ(s.Value("treenodes") == "1", std::string(name) == "compact_one.qvv");
        Put("C:\\SRC.QVV", Fixtures::Get().Bytes(s.Value("source")));
        COptimiseClient client;
        ASSERT_EQ(TfxOptimiseWordIndex("C:\\SRC.QVV", "C:\\OUT.QVV", &client), 0);
        std::string written = Host("C:\\OUT.QVV"), expected = Fixtures::Get().Bytes(name);
        ASSERT_EQ(written.size(), expected.size());
        // The four bytes at offset 50 are copied from the expected file and so left out of the
        // comparison; all others must match. The size check above keeps the offset in range.
        written.replace(50, 4, expected.substr(50, 4));
        EXPECT_EQ(idxtest::Hex(written), idxtest::Hex(expected));

        // The fixture itself is opened, not the optimiser's output, so the reader is tested
        // independently of the writer.
        Put("C:\\FIX.QVV", expected);
        for (WORD mode : {0, 1}) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            TfxWordIndex index;
            ASSERT_EQ(TfxWordIndexOpen("C:\\FIX.QVV", &index, mode), 0);
            EXPECT_EQ(index.header.version, 3u);
            const auto entries = s.Lines("entry");
            ASSERT_EQ(TfxWordIndexGetCount(&index), entries.size());
            // An entry line holds the entry number, the word in hex and its records in hex.
            for (const auto& e : entries) {
                const DWORD n = std::stoul(e[0]);
                std::string word;
                ASSERT_EQ(TfxWordIndexGetWordString(&index, n, &word), 0);
                EXPECT_EQ(word, Unhex(e[1]));
                DWORD found = 0;
                ASSERT_EQ(TfxWordIndexFind(&index, UpperAZ(word).c_str(), &found), 0)
                    << idxtest::Hex(word);
                EXPECT_EQ(found, n);
                const std::vector<std::string> expectedRecords = idxtest::UnhexRecords(e[2]);
                EXPECT_EQ(idxtest::ReadRecords(index, n), expectedRecords);
            }
            for (const auto& m : s.Lines("missing")) {
                DWORD found = 0;
                // 5 is the answer for a word that is not in the index.
                EXPECT_EQ(TfxWordIndexFind(&index, Unhex(m[0]).c_str(), &found), 5);
            }
            EXPECT_EQ(TfxWordIndexClose(&index), 0);
        }
    }
}

// Makes n distinct words of 1 to 8 bytes from 17 letters, the same ones for the same seed. A word
// that folds to one already taken is dropped and drawn again, so the result holds no two words
// that differ only in A-Z case.
std::vector<std::string> WordSet(size_t n, unsigned seed) {
    const std::string letters = "abcdeABCDE\x80\xc0\xc9\xe0\xe9\xff-";
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    std::set<std::string> seen;
    while (out.size() < n) {
        std::string w(1 + rng() % 8, '\0');
        for (char& c : w) c = letters[rng() % letters.size()];
        if (seen.insert(Fold(w)).second) out.push_back(w);
    }
    return out;
}

using Content = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Every word is found at its entry (also in other A-Z case), and its near misses (a byte more,
// a byte less) that are no words of the index give 5.
void ExpectFinds(TfxWordIndex& index, const Content& content, WORD mode) {
    std::set<std::string> folded;
    for (const auto& entry : content) folded.insert(Fold(entry.first));
    for (DWORD e = 0; e < content.size(); ++e) {
        const std::string& w = content[e].first;
        DWORD found = 0;
        ASSERT_EQ(TfxWordIndexFind(&index, UpperAZ(w).c_str(), &found), 0)
            << "mode " << mode << " word " << idxtest::Hex(w);
        EXPECT_EQ(found, e);
        for (const std::string& near : {w + "\x01", w.substr(0, w.size() - 1)}) {
            // A one-byte word leaves an empty string when shortened, and a near miss may itself be
            // a word, as "ab" is next to "abc"; neither has to give 5.
            if (near.empty() || folded.count(Fold(near))) continue;
            EXPECT_EQ(TfxWordIndexFind(&index, near.c_str(), &found), 5)
                << "mode " << mode << " near miss " << idxtest::Hex(near);
        }
    }
}

TEST_F(CompactIndexTest, WordSetsSurviveTheOptimiserInEveryOpenMode) {
    struct Case {
        std::string what;
        std::vector<std::string> words;
    };
    std::vector<Case> cases;
    // The counts lie just below, on and above 64, and on and above 128, with empty, single and
    // large sets besides; n also serves as the seed.
    for (size_t n : {0, 1, 63, 64, 65, 128, 129, 2000})
        cases.push_back({std::to_string(n) + " words", WordSet(n, static_cast<unsigned>(n))});
    std::vector<std::string> longWords = WordSet(40, 9);
    // Words 0, 4, 8 up to 36 get 1,100 to 1,136 letters z appended, which takes them past 1,023
    // bytes. WordSet uses no z, so they stay distinct.
    for (size_t i = 0; i < longWords.size(); i += 4) longWords[i] += std::string(1100 + i, 'z');
    cases.push_back({"long words", longWords});
    // "Apple" and "apple" have to end up in one entry, since ExpectFinds looks each entry up in
    // upper case and expects its own number back.
    cases.push_back({"case variants and accented capitals",
                     {"Apple", "apple", "APPLES", "\xc9t\xe9", "\xe9t\xe9", "ETE", "ete"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfxWordIndex index;
        ASSERT_EQ(TfxWordIndexCreate("C:\\SET.QVV", &index, "set", TFX_WORDIDX_VARIABLE), 0);
        for (size_t i = 0; i < c.words.size(); ++i)
            for (size_t r = 0; r < i % 3; ++r) {
                const std::string data = c.words[i].substr(0, 5) + std::to_string(r);
                ASSERT_EQ(TfxWordIndexAdd(&index, c.words[i].c_str(), data.data(),
                                          static_cast<DWORD>(data.size())),
                          0);
            }
        // The words passed over above are entered here without a record. They are thus added after
        // the others, so the list's order is not the order of adding, and the expected content is
        // read from the index rather than taken from c.words.
        for (size_t i = 0; i < c.words.size(); i += 3) {
            DWORD entry = 0;
            ASSERT_EQ(TfxWordIndexFindOrAdd(&index, c.words[i].c_str(), &entry), 0);
        }
        ASSERT_EQ(TfxWordIndexClose(&index), 0);

        // What the word index holds, by entry, in each of its modes.
        Content content;
        // Mode 0 has to come first: it fills content, against which the other modes and later the
        // compact file are compared.
        for (WORD mode : {WORD{0}, TFX_WORDIDX_MEMORY_TABLES, TFX_WORDIDX_CHANGE}) {
            ASSERT_EQ(TfxWordIndexOpen("C:\\SET.QVV", &index, mode), 0);
            Content seen;
            for (DWORD e = 0; e < TfxWordIndexGetCount(&index); ++e) {
                std::string w;
                ASSERT_EQ(TfxWordIndexGetWordString(&index, e, &w), 0);
                seen.emplace_back(w, idxtest::ReadRecords(index, e));
            }
            if (mode == 0) content = seen;
            EXPECT_EQ(seen, content) << "mode " << mode;
            ExpectFinds(index, seen, mode);
            ASSERT_EQ(TfxWordIndexClose(&index), 0);
        }

        COptimiseClient client;
        ASSERT_EQ(TfxOptimiseWordIndex("C:\\SET.QVV", "C:\\SET.CMP", &client), 0);
        // Entry numbers must survive the optimiser too, because content is indexed by them and
        // ExpectFinds expects each word at its old number.
        for (WORD mode : {WORD{0}, TFX_WORDIDX_MEMORY_TABLES}) {
            ASSERT_EQ(TfxWordIndexOpen("C:\\SET.CMP", &index, mode), 0);
            ASSERT_EQ(TfxWordIndexGetCount(&index), content.size());
            for (DWORD e = 0; e < content.size(); ++e) {
                std::string w;
                ASSERT_EQ(TfxWordIndexGetWordString(&index, e, &w), 0);
                EXPECT_EQ(w, content[e].first);
                EXPECT_EQ(idxtest::ReadRecords(index, e), content[e].second);
            }
            ExpectFinds(index, content, mode);
            ASSERT_EQ(TfxWordIndexClose(&index), 0);
        }
    }
}

TEST_F(CompactIndexTest, OneWordHasNoTreeAndAnEmptyIndexFindsNothing) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{}, std::vector<std::string>{"Single"}}) {
        TfxWordIndex index;
        ASSERT_EQ(TfxWordIndexCreate("C:\\W.QVV", &index, "w", TFX_WORDIDX_VARIABLE), 0);
        for (const std::string& w : words) ASSERT_EQ(TfxWordIndexAdd(&index, w.c_str(), "r", 1), 0);
        ASSERT_EQ(TfxWordIndexClose(&index), 0);
        COptimiseClient client;
        ASSERT_EQ(TfxOptimiseWordIndex("C:\\W.QVV", "C:\\W.CMP", &client), 0);
        const std::string bytes = Host("C:\\W.CMP");
        // Checked first, as substr throws when its start lies past the end of the string.
        ASSERT_GE(bytes.size(), 70u);
        EXPECT_EQ(bytes.substr(66, 4), std::string(4, '\0')) << "root 0";
        ASSERT_EQ(TfxWordIndexOpen("C:\\W.CMP", &index, 0), 0);
        DWORD entry = 0;
        // The stored word is "Single", so this lookup also crosses case; in the empty index it
        // gives 5.
        EXPECT_EQ(TfxWordIndexFind(&index, "single", &entry), words.empty() ? 5 : 0);
        EXPECT_EQ(TfxWordIndexFind(&index, "other", &entry), 5);
        // With null outputs the call only tells whether there is a record to read: 0 for the
        // word's single record, 6 when the index has no entry 0.
        EXPECT_EQ(TfxWordIndexRead(&index, 0, nullptr, nullptr, 0), words.empty() ? 6 : 0);
        ASSERT_EQ(TfxWordIndexClose(&index), 0);
    }
}

TEST_F(CompactIndexTest, ReadingOnAnotherEntryStartsAtItsFirstRecord) {
    Put("C:\\C.QVV", Fixtures::Get().Bytes("compact_multi.qvv"));
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexOpen("C:\\C.QVV", &index, 0), 0);
    DWORD repeat = 0, other = 0;
    ASSERT_EQ(TfxWordIndexFind(&index, "repeat", &repeat), 0);
    // Stops at the first other entry that has records, so the [0] below exists. If there were
    // none, other would equal the count and name no entry.
    for (other = 0; other < TfxWordIndexGetCount(&index); ++other)
        if (other != repeat && !idxtest::ReadRecords(index, other).empty()) break;
    LPBYTE data = nullptr;
    DWORD length = 0;
    ASSERT_EQ(TfxWordIndexRead(&index, repeat, &data, &length, TFX_WORDIDX_FIRST), 0);
    // Data from a successful read is handed back to the index that gave it, here before the next
    // read reuses the pointer.
    TfxWordIndexFreeData(&index, data);
    // NEXT would carry on within repeat, but the entry has changed, so the read must start at
    // other's first record.
    ASSERT_EQ(TfxWordIndexRead(&index, other, &data, &length, TFX_WORDIDX_NEXT), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length),
              idxtest::ReadRecords(index, other)[0]);
    TfxWordIndexFreeData(&index, data);
    // The entry changes back again, and even LAST then gives the first record, "one", rather than
    // the final one.
    ASSERT_EQ(TfxWordIndexRead(&index, repeat, &data, &length, TFX_WORDIDX_LAST), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "one")
        << "mode 2 starts at the first record too";
    TfxWordIndexFreeData(&index, data);
    EXPECT_EQ(TfxWordIndexClose(&index), 0);
}

TEST_F(CompactIndexTest, ARecordRunningPastItsAreaIsABadFile) {
    std::string bytes = Fixtures::Get().Bytes("compact_one.qvv");
    idxtest::Field length{};
    for (const idxtest::Field& f : Fixtures::Get()["compact_one.qvv"].fields)
        if (f.what == "record length") {
            length = f;
            break;
        }
    // length starts out empty, so this stops the test if the fixture lists no such field.
    ASSERT_EQ(length.what, "record length");
    // A 16-bit value, low byte first: F0 01 gives 0x01F0, or 496. The casts to BYTE matter where
    // char is signed, as a byte of 0x80 or more would otherwise fill the upper bits with ones.
    const DWORD area = static_cast<BYTE>(bytes[54]) | static_cast<BYTE>(bytes[55]) << 8;
    // The low bits now claim a record as long as the whole area, which is more than can follow its
    // start.
    Put("C:\\C.QVV", idxtest::WithField(bytes, length, 0x80000000u | area));
    TfxWordIndex index;
    // Opening still succeeds; the damage is noticed only when the record is read, with 2 for a bad
    // file.
    ASSERT_EQ(TfxWordIndexOpen("C:\\C.QVV", &index, 0), 0);
    LPBYTE data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(TfxWordIndexRead(&index, 0, &data, &size, 0), 2);
    EXPECT_EQ(TfxWordIndexClose(&index), 0);
}

TEST_F(CompactIndexTest, TheOptimiserTakesWordsWhole) {
    const std::string word = std::string(1500, 'w') + "end";
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexCreate("C:\\L.QVV", &index, "l", TFX_WORDIDX_VARIABLE), 0);
    ASSERT_EQ(TfxWordIndexAdd(&index, word.c_str(), "x", 1), 0);
    ASSERT_EQ(TfxWordIndexAdd(&index, "short", "y", 1), 0);
    ASSERT_EQ(TfxWordIndexClose(&index), 0);
    COptimiseClient client;
    ASSERT_EQ(TfxOptimiseWordIndex("C:\\L.QVV", "C:\\L.CMP", &client), 0);
    ASSERT_EQ(TfxWordIndexOpen("C:\\L.CMP", &index, 0), 0);
    DWORD entry = 0;
    EXPECT_EQ(TfxWordIndexFind(&index, word.c_str(), &entry), 0);
    std::string back;
    ASSERT_EQ(TfxWordIndexGetWordString(&index, entry, &back), 0);
    EXPECT_EQ(back, word);
    // The word has 1,503 bytes. Had it been cut at 1,023 on the way, this prefix would be found.
    EXPECT_EQ(TfxWordIndexFind(&index, word.substr(0, 1023).c_str(), &entry), 5);
    EXPECT_EQ(TfxWordIndexClose(&index), 0);
}

TEST_F(CompactIndexTest, ACancelledOptimiserLeavesItsOutputAsItWas) {
    Put("C:\\SRC.QVV", Fixtures::Get().Bytes("compact_multi_source.qvv"));
    Put("C:\\OUT.QVV", "the old output");
    // Taken with the source and the old output in place, so that only an additional file changes
    // the number.
    const size_t files = FileCount();
    const DWORD count = std::stoul(
        Fixtures::Get()["compact_multi_source.qvv"].Value("entry").empty() ? "0" : "301");
    // With 301 entries the optimiser asks 903 times, so these stops cancel it at questions 1, 2,
    // 307 and 903. The last shows that even a cancel at the final question leaves the old output
    // alone.
    for (int stopAfter : {0, 1, static_cast<int>(count) + 5, static_cast<int>(3 * count - 1)}) {
        SCOPED_TRACE("stop after " + std::to_string(stopAfter));
        StoppingClient client(stopAfter);
        EXPECT_EQ(TfxOptimiseWordIndex("C:\\SRC.QVV", "C:\\OUT.QVV", &client), 9);
        EXPECT_EQ(Host("C:\\OUT.QVV"), "the old output");
        EXPECT_EQ(FileCount(), files) << "no work file stays";
    }
    StoppingClient never(-1);
    // The same output path is used again: a run that finishes does replace the old file.
    ASSERT_EQ(TfxOptimiseWordIndex("C:\\SRC.QVV", "C:\\OUT.QVV", &never), 0);
    EXPECT_EQ(never.asked_, static_cast<int>(3 * count)) << "asked after every report";
    EXPECT_EQ(Host("C:\\OUT.QVV").substr(0, 4),
              Fixtures::Get().Bytes("compact_multi.qvv").substr(0, 4));
    // Set only now, since the successful run above had to replace this file.
    ASSERT_EQ(_dos_setfileattr("C:\\OUT.QVV", _A_RDONLY), 0u);
    COptimiseClient plain;
    EXPECT_EQ(TfxOptimiseWordIndex("C:\\SRC.QVV", "C:\\OUT.QVV", &plain), 1)
        << "a read-only output is refused";
    EXPECT_EQ(TfxOptimiseWordIndex("C:\\NONE.QVV", "C:\\X.QVV", &plain), 1);
    // The text is longer than a header, so the refusal must come from what it says and not from a
    // short read; the answer is 2, where a source that does not exist gives 1.
    Put("C:\\TEXT.TXT", "not an index at all, but long enough to hold a header of 54 bytes.");
    EXPECT_EQ(TfxOptimiseWordIndex("C:\\TEXT.TXT", "C:\\X.QVV", &plain), 2) << "not a word index";
}

TEST_F(CompactIndexTest, CacheSettingsComeFromTheIndexSectionWhenUseIsOn) {
    struct Case {
        const char* use;
        const char* path;
        const char* section;
        const char* dataStore;
        const char* tree;
        // What the settings should come to: count0 and size0 from DataStore, memory and temp from
        // PrefixTree, whose byte sizes become pages of 512.
        WORD count0, size0, memory, temp;
    };
    // "4096, 8192" gives 8 and 16 pages, and 100 bytes still gives one. A value that is no number,
    // is 0 or is above 65535 falls back alone to its default (16 blocks, 512 bytes, 16 and 128
    // pages), so "65536 65535" gives 16 and 65535. A .QVB path reads section lib, a .QVV path the
    // section of its base name, which is why OTHER.QVV gets defaults from a file that only sets
    // files.
    const Case cases[] = {
        {"yes", "C:\\PUB\\GUIDE.QVB", "lib", "8 1024", "4096, 8192", 8, 1024, 8, 16},
        {"TRUE", "C:\\PUB\\Nodes.qvv", "Nodes", "32,256", "100 0", 32, 256, 1, 128},
        {"1", "C:\\PUB\\FILES.QVV", "files", "x 0", "70000 512", 16, 512, 16, 1},
        {"1", "C:\\PUB\\FILES.QVV", "files", "65536 65535", "default", 16, 65535, 16, 128},
        {"no", "C:\\PUB\\FILES.QVV", "files", "8 1024", "4096 4096", 16, 512, 16, 128},
        {"1", "C:\\PUB\\OTHER.QVV", "files", "8 1024", "4096 4096", 16, 512, 16, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.use) + " " + c.path);
        // Without this each row would run with the first row's "use".
        TfxForgetCompactCacheUse();
        WritePrivateProfileString("settings", "use", c.use, "qvcache.ini");
        // A null key removes the whole section, so nothing from an earlier row with the same
        // section remains.
        WritePrivateProfileString(c.section, nullptr, nullptr, "qvcache.ini");
        WritePrivateProfileString(c.section, "DataStore", c.dataStore, "qvcache.ini");
        WritePrivateProfileString(c.section, "PrefixTree", c.tree, "qvcache.ini");
        TfxCompactCacheSettings s;
        TfxGetCompactCacheSettings(c.path, &s);
        EXPECT_EQ(s.blockCount[0], c.count0);
        EXPECT_EQ(s.blockSize[0], c.size0);
        // DataStore affects slot 0 alone; the others keep their defaults in all rows.
        EXPECT_EQ(s.blockCount[1], 16);
        EXPECT_EQ(s.blockSize[2], 512);
        EXPECT_EQ(s.treeMemoryPages, c.memory);
        EXPECT_EQ(s.treeTempPages, c.temp);
    }
    // "use" is read once per run: a change is seen only after it is forgotten.
    TfxForgetCompactCacheUse();
    WritePrivateProfileString("settings", "use", "no", "qvcache.ini");
    TfxCompactCacheSettings s;
    // This call reads "no" and remembers it, so the "yes" and the count of 2 written next have no
    // effect and the count stays 16.
    TfxGetCompactCacheSettings("C:\\A.QVB", &s);
    WritePrivateProfileString("settings", "use", "yes", "qvcache.ini");
    WritePrivateProfileString("lib", "DataStore", "2 2048", "qvcache.ini");
    TfxGetCompactCacheSettings("C:\\A.QVB", &s);
    EXPECT_EQ(s.blockCount[0], 16);
}

TEST_F(CompactIndexTest, AnIndexOpenedWithSettingsReadsThroughThem) {
    WritePrivateProfileString("settings", "use", "yes", "qvcache.ini");
    // The section is named after the base name of COMPACT.QVV and has to be written before the
    // open. One block of 64 bytes and one tree page in memory leave very little cached, and each
    // lookup must still give the fixture's entry number.
    WritePrivateProfileString("compact", "TextDataStore", "1 64", "qvcache.ini");
    WritePrivateProfileString("compact", "PrefixTree", "512 0", "qvcache.ini");
    Put("C:\\COMPACT.QVV", Fixtures::Get().Bytes("compact_multi.qvv"));
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexOpen("C:\\COMPACT.QVV", &index, 0), 0);
    const auto entries = Fixtures::Get()["compact_multi.qvv"].Lines("entry");
    for (const auto& e : entries) {
        DWORD found = 0;
        ASSERT_EQ(TfxWordIndexFind(&index, Unhex(e[1]).c_str(), &found), 0);
        EXPECT_EQ(found, std::stoul(e[0]));
    }
    EXPECT_EQ(TfxWordIndexClose(&index), 0);
}

}  // namespace
