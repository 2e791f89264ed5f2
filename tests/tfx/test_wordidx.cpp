// Tests of the word index: the independent fixtures (versions 1 and 2, variable and fixed
// records) read back in every open mode, and written byte for byte (apart from the header time)
// from the adds that made them; the Part's edge cases; and the work file: a target stays as it
// was until the index is closed, also when the process dies, and a read-only or busy target is
// refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/index_support/index_fixtures.h"
#include "tests/index_support/index_walk.h"
#include "tfx/wordidx.h"

namespace {

using idxtest::Fixtures;
using idxtest::Unhex;

constexpr WORD kModes[] = {0, TFX_WORDIDX_MEMORY_TABLES, TFX_WORDIDX_CHANGE};

// Every record of an entry, through modes 0 and 1.

class WordIndexTest : public testing::Test {
protected:
    // This reads the file on the host, past the DOS sharing rules, so a test can look at a target
    // while an index still holds it.
    std::string Host(LPCSTR path) { return idxtest::ReadHostFile(sandbox_.Host(path)); }
    void Put(LPCSTR path, const std::string& bytes) {
        idxtest::WriteHostFile(sandbox_.Host(path), bytes);
    }
    // The directory's file names.
    std::vector<std::string> Files() {
        // The names are lower-cased before they are returned, so tests compare with "t.qvv"
        // although they open "C:\\T.QVV".
        std::vector<std::string> names;
        find_t f;
        for (unsigned r = _dos_findfirst("C:\\*.*", _A_NORMAL, &f); r == 0; r = _dos_findnext(&f))
            names.push_back(AnsiLowerString(f.name));
        _dos_findclose(&f);
        return names;
    }
    // GoogleTest builds a new fixture object for each test, so files put here by one test are not
    // seen by the next.
    qvtest::SandboxDrives sandbox_;
};

TEST_F(WordIndexTest, TheFixturesReadBackInEveryOpenMode) {
    for (const char* name : {"wordindex_v2.qvv", "wordindex_v1.qvv", "wordindex_fixed.qvv"}) {
        const idxtest::Section& s = Fixtures::Get()[name];
        for (WORD mode : kModes) {
            SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
            // The file is put afresh for each mode, so a change made in one mode could not pass
            // unnoticed into the next.
            Put("C:\\FIX.QVV", Fixtures::Get().Bytes(name));
            TfxWordIndex index;
            ASSERT_EQ(TfxWordIndexOpen("C:\\FIX.QVV", &index, mode), 0);
            const auto entries = s.Lines("entry");
            ASSERT_EQ(TfxWordIndexGetCount(&index), entries.size());
            EXPECT_EQ(index.header.version, std::stoul(s.Value("version")));
            for (const auto& e : entries) {
                const DWORD n = std::stoul(e[0]);
                const std::string word = Unhex(e[1]);
                std::string stored;
                // Entry numbers run from 0 to the count less one. Reading a word by its number and
                // then finding that word must lead back to the same number, which ties the stored
                // order to the search order.
                ASSERT_EQ(TfxWordIndexGetWordString(&index, n, &stored), 0);
                EXPECT_EQ(stored, word);
                DWORD found = 0;
                ASSERT_EQ(TfxWordIndexFind(&index, word.c_str(), &found), 0) << idxtest::Hex(word);
                EXPECT_EQ(found, n);
                const std::vector<std::string> expected = idxtest::UnhexRecords(e[2]);
                EXPECT_EQ(idxtest::ReadRecords(index, n), expected) << idxtest::Hex(word);
            }
            // A search that fails returns 5 and still sets a position, the place where the word
            // would go. That place may equal the count, for a word that sorts after the last
            // entry.
            for (const auto& m : s.Lines("missing")) {
                DWORD position = 0;
                EXPECT_EQ(TfxWordIndexFind(&index, Unhex(m[0]).c_str(), &position), 5)
                    << idxtest::Hex(Unhex(m[0]));
                EXPECT_LE(position, entries.size());
            }
            EXPECT_EQ(TfxWordIndexClose(&index), 0);
            // The comparison takes in the header time as well, so closing an index opened for
            // change but not altered must not rewrite even that.
            EXPECT_EQ(Host("C:\\FIX.QVV"), Fixtures::Get().Bytes(name))
                << "reading changed nothing";
        }
    }
}

TEST_F(WordIndexTest, TheWriterWritesTheFixturesBytesFromTheirAdds) {
    for (const char* name : {"wordindex_v2.qvv", "wordindex_fixed.qvv"}) {
        SCOPED_TRACE(name);
        const idxtest::Section& s = Fixtures::Get()[name];
        const std::string size = s.Value("recordsize");
        TfxWordIndex index;
        // The last argument is either the flag for variable records or the fixed record size
        // itself, as a number.
        ASSERT_EQ(TfxWordIndexCreate("C:\\OUT.QVV", &index, Unhex(s.Value("creator")).c_str(),
                                     size == "variable" ? TFX_WORDIDX_VARIABLE : std::stoul(size)),
                  0);
        for (const auto& add : s.Lines("add")) {
            // Each record's bytes in a block of their own size, so that reading past them shows.
            const std::string data = Unhex(add[1]);
            std::unique_ptr<char[]> exact(new char[data.size() + 1]);
            std::memcpy(exact.get(), data.data(), data.size());
            ASSERT_EQ(TfxWordIndexAdd(&index, Unhex(add[0]).c_str(), exact.get(),
                                      static_cast<DWORD>(data.size())),
                      0);
        }
        ASSERT_EQ(TfxWordIndexClose(&index), 0);
        std::string written = Host("C:\\OUT.QVV"), expected = Fixtures::Get().Bytes(name);
        ASSERT_EQ(written.size(), expected.size());
        // Bytes 50 to 53 hold the header time, which differs from run to run, so the expected
        // bytes are put over them. The sizes are compared first, so the bytes that follow still
        // line up.
        written.replace(50, 4, expected.substr(50, 4));
        // Comparing as hex makes a mismatch readable in the test's output.
        EXPECT_EQ(idxtest::Hex(written), idxtest::Hex(expected));
    }
}

TEST_F(WordIndexTest, AnEmptyIndex) {
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexCreate("C:\\EMPTY.QVV", &index, "x", TFX_WORDIDX_VARIABLE), 0);
    // Starting at 99 shows that the failed search really writes the position: in an empty index it
    // has to become 0.
    DWORD position = 99;
    EXPECT_EQ(TfxWordIndexFind(&index, "word", &position), 5);
    EXPECT_EQ(position, 0u);
    char word[8];
    // An entry number past the end gives 6, unlike the 5 for a word that is not found.
    EXPECT_EQ(TfxWordIndexGetWord(&index, 0, word, sizeof word), 6);
    ASSERT_EQ(TfxWordIndexClose(&index), 0);
    EXPECT_EQ(Host("C:\\EMPTY.QVV").size(), 70u) << "a created index is written even unchanged";
    for (WORD mode : kModes) {
        ASSERT_EQ(TfxWordIndexOpen("C:\\EMPTY.QVV", &index, mode), 0);
        EXPECT_EQ(TfxWordIndexFind(&index, "word", &position), 5) << "mode " << mode;
        EXPECT_EQ(position, 0u);
        EXPECT_EQ(TfxWordIndexClose(&index), 0);
    }
    // The structure stays usable after a close: it can be opened again, as the loop does, and a
    // second close reports 1.
    EXPECT_EQ(TfxWordIndexClose(&index), 1) << "closing a closed index";
}

TEST_F(WordIndexTest, ChainsCaseAndTheEditsOfAnIndex) {
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexCreate("C:\\E.QVV", &index, "x", TFX_WORDIDX_VARIABLE), 0);
    DWORD entry = 0;
    // Adding a word this way gives it an entry but no record, so asking for its first record
    // returns 5, as at the end of a chain.
    ASSERT_EQ(TfxWordIndexFindOrAdd(&index, "Bare", &entry), 0);
    EXPECT_EQ(TfxWordIndexRead(&index, entry, nullptr, nullptr, TFX_WORDIDX_FIRST), 5);
    ASSERT_EQ(TfxWordIndexAdd(&index, "word", "1", 1), 0);
    ASSERT_EQ(TfxWordIndexAdd(&index, "WORD", "22", 2), 0);
    // The first bytes, 0xc9 and 0xe9, are the two cases of one letter in the Windows Western code
    // page. Only A-Z are folded, so these are two words, and with "Bare" and the shared "word" the
    // count is 4.
    ASSERT_EQ(TfxWordIndexAdd(&index, "\xc9t\xe9", "3", 1), 0);
    ASSERT_EQ(TfxWordIndexAdd(&index, "\xe9t\xe9", "4", 1), 0);
    EXPECT_EQ(TfxWordIndexGetCount(&index), 4u) << "A-Z case alone makes no new word";
    ASSERT_EQ(TfxWordIndexFind(&index, "Word", &entry), 0);
    // Both adds went to one entry, and its records come back in the order they were added.
    EXPECT_EQ(idxtest::ReadRecords(index, entry), (std::vector<std::string>{"1", "22"}));
    LPBYTE data = nullptr;
    DWORD length = 0;
    // A read with data pointers hands out a block that must go back through TfxWordIndexFreeData.
    // The length comes separately, so the string is built from both and does not rely on a
    // terminator.
    ASSERT_EQ(TfxWordIndexRead(&index, entry, &data, &length, TFX_WORDIDX_LAST), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "22");
    TfxWordIndexFreeData(&index, data);
    // The index keeps its place in the chain between reads: the read of the last record set it, so
    // the next one finds nothing. Null pointers move along the chain without fetching data.
    EXPECT_EQ(TfxWordIndexRead(&index, entry, nullptr, nullptr, TFX_WORDIDX_NEXT), 5)
        << "after the last record";
    EXPECT_EQ(TfxWordIndexFreeData(&index, nullptr), 4);
    // Three bytes hold two letters and the terminator, so "word" is cut to "wo" and the call still
    // returns 0. The lower case shows that the later add of "WORD" left the stored spelling alone.
    char cut[3];
    ASSERT_EQ(TfxWordIndexGetWord(&index, entry, cut, sizeof cut), 0);
    EXPECT_STREQ(cut, "wo");
    ASSERT_EQ(TfxWordIndexClose(&index), 0);

    ASSERT_EQ(TfxWordIndexOpen("C:\\E.QVV", &index, TFX_WORDIDX_CHANGE), 0);
    const size_t before = Host("C:\\E.QVV").size();
    EXPECT_EQ(TfxWordIndexDelete(&index, "missing"), 5);
    ASSERT_EQ(TfxWordIndexDelete(&index, "WORD"), 0);
    // The deleted word's records "1" and "22" must not come back with the new entry.
    ASSERT_EQ(TfxWordIndexFindOrAdd(&index, "word", &entry), 0);
    EXPECT_EQ(TfxWordIndexRead(&index, entry, nullptr, nullptr, TFX_WORDIDX_FIRST), 5)
        << "a re-added word has an empty chain";
    ASSERT_EQ(TfxWordIndexClose(&index), 0);
    // The index holds the same four words as before and fewer records, so the file can only have
    // grown because the deleted word's space is still in it.
    EXPECT_GT(Host("C:\\E.QVV").size(), before) << "nothing is reclaimed";
}

TEST_F(WordIndexTest, AVersion1FileSortsHighBytesFirst) {
    const idxtest::Section& s = Fixtures::Get()["wordindex_v1.qvv"];
    const auto entries = s.Lines("entry");
    // This checks the fixture before relying on it: its first word must start with a high byte.
    // The cast is needed because a plain char may be signed and would then be below 0x80 for every
    // value.
    ASSERT_GE(static_cast<BYTE>(Unhex(entries.front()[1])[0]), 0x80);
    Put("C:\\V1.QVV", Fixtures::Get().Bytes("wordindex_v1.qvv"));
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexOpen("C:\\V1.QVV", &index, TFX_WORDIDX_CHANGE), 0);
    DWORD position = 0;
    ASSERT_EQ(TfxWordIndexFind(&index, "\xf0new", &position), 5);
    // As a signed char 0xf0 is -16, below 'a' at 97, so the new word belongs among the first
    // entries and not after the letters.
    EXPECT_LT(position, 5u) << "a high byte sorts before the letters in version 1";
    ASSERT_EQ(TfxWordIndexAdd(&index, "\xf0new", "n", 1), 0);
    ASSERT_EQ(TfxWordIndexClose(&index), 0);
    // Reopening shows that the change kept the file at version 1 and put the word where a version
    // 1 search looks for it, with A-Z case still ignored.
    ASSERT_EQ(TfxWordIndexOpen("C:\\V1.QVV", &index, 0), 0);
    EXPECT_EQ(index.header.version, 1u);
    EXPECT_EQ(TfxWordIndexFind(&index, "\xf0NEW", &position), 0);
    EXPECT_EQ(TfxWordIndexClose(&index), 0);
}

TEST_F(WordIndexTest, ATargetStaysAsItWasUntilTheIndexIsClosed) {
    Put("C:\\T.QVV", Fixtures::Get().Bytes("wordindex_v2.qvv"));
    const std::string original = Host("C:\\T.QVV");
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexOpen("C:\\T.QVV", &index, TFX_WORDIDX_CHANGE), 0);
    ASSERT_EQ(TfxWordIndexAdd(&index, "fresh", "f", 1), 0);
    EXPECT_EQ(Host("C:\\T.QVV"), original);
    int other = -1;
    // SH_DENYNO asks for no exclusion of its own, so the refusal can only come from the way the
    // index holds the target.
    EXPECT_NE(_dos_open("C:\\T.QVV", _O_RDONLY | SH_DENYNO, &other), 0u)
        << "the target is held with others denied";
    ASSERT_EQ(TfxWordIndexClose(&index), 0);
    EXPECT_NE(Host("C:\\T.QVV"), original);
    EXPECT_EQ(Files(), std::vector<std::string>{"t.qvv"}) << "no work file stays";

    // An unchanged index leaves the file as it was and no work file.
    const std::string changed = Host("C:\\T.QVV");
    ASSERT_EQ(TfxWordIndexOpen("C:\\T.QVV", &index, TFX_WORDIDX_CHANGE), 0);
    ASSERT_EQ(TfxWordIndexClose(&index), 0);
    EXPECT_EQ(Host("C:\\T.QVV"), changed);
    EXPECT_EQ(Files().size(), 1u);

    ASSERT_EQ(TfxWordIndexCreate("C:\\T.QVV", &index, "new", TFX_WORDIDX_VARIABLE), 0);
    ASSERT_EQ(TfxWordIndexAdd(&index, "w", "", 0), 0);
    EXPECT_EQ(Host("C:\\T.QVV"), changed) << "a created index replaces its target at close";
    ASSERT_EQ(TfxWordIndexClose(&index), 0);
    // One word with an empty record makes 92 bytes, 22 more than the 70 of an index without words.
    EXPECT_EQ(Host("C:\\T.QVV").size(), 70u + 8 + 2 + 12);
}

TEST_F(WordIndexTest, AReadOnlyOrBusyTargetIsRefused) {
    Put("C:\\T.QVV", Fixtures::Get().Bytes("wordindex_v2.qvv"));
    TfxWordIndex index;
    ASSERT_EQ(_dos_setfileattr("C:\\T.QVV", _A_RDONLY), 0u);
    EXPECT_EQ(TfxWordIndexOpen("C:\\T.QVV", &index, TFX_WORDIDX_CHANGE), 1);
    EXPECT_EQ(TfxWordIndexCreate("C:\\T.QVV", &index, "x", TFX_WORDIDX_VARIABLE), 1);
    EXPECT_EQ(TfxWordIndexOpen("C:\\T.QVV", &index, 0), 0) << "reading a read-only file is fine";
    EXPECT_EQ(TfxWordIndexClose(&index), 0);
    // The attribute is cleared first, so that the refusals below come from the other open handle
    // alone.
    ASSERT_EQ(_dos_setfileattr("C:\\T.QVV", _A_NORMAL), 0u);
    int holder = -1;
    // The holder denies writing only. That is enough to refuse both opening for change and
    // creating, since each needs to write the target.
    ASSERT_EQ(_dos_open("C:\\T.QVV", _O_RDONLY | SH_DENYWR, &holder), 0u);
    EXPECT_EQ(TfxWordIndexOpen("C:\\T.QVV", &index, TFX_WORDIDX_CHANGE), 1);
    EXPECT_EQ(TfxWordIndexCreate("C:\\T.QVV", &index, "x", TFX_WORDIDX_VARIABLE), 1);
    _dos_close(holder);
    EXPECT_EQ(Host("C:\\T.QVV"), Fixtures::Get().Bytes("wordindex_v2.qvv"));
    EXPECT_EQ(Files().size(), 1u) << "a refusal leaves no work file";
    EXPECT_EQ(TfxWordIndexOpen("C:\\NONE.QVV", &index, 0), 1);
    // Opening for change does not make a missing file; that is left to TfxWordIndexCreate.
    EXPECT_EQ(TfxWordIndexOpen("C:\\NONE.QVV", &index, TFX_WORDIDX_CHANGE), 1);
}

TEST_F(WordIndexTest, AProcessThatDiesBeforeClosingLeavesTheTargetByteForByte) {
    Put("C:\\T.QVV", Fixtures::Get().Bytes("wordindex_v2.qvv"));
    const std::string original = Host("C:\\T.QVV");
    // Both rounds use the same target, so the second also needs the first child's hold on the file
    // to have ended with that process.
    for (bool create : {false, true}) {
        SCOPED_TRACE(create ? "created" : "opened for change");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TfxWordIndex index;
            const WORD r = create
                               ? TfxWordIndexCreate("C:\\T.QVV", &index, "x", TFX_WORDIDX_VARIABLE)
                               : TfxWordIndexOpen("C:\\T.QVV", &index, TFX_WORDIDX_CHANGE);
            for (int i = 0; r == 0 && i < 2000; ++i)
                TfxWordIndexAdd(&index, ("w" + std::to_string(i)).c_str(), "data", 4);
            // _exit runs no destructors, so nothing closes the index, and the child does not clean
            // up the sandbox it shares with the parent. Status 3 reports that the index never
            // opened; without it an untouched target would prove nothing.
            _exit(r == 0 ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Host("C:\\T.QVV"), original);
    }
}

TEST_F(WordIndexTest, TheFileHandleCanBeLetGoAndTakenAgain) {
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexCreate("C:\\R.QVV", &index, "r", TFX_WORDIDX_VARIABLE), 0);
    ASSERT_EQ(TfxWordIndexAdd(&index, "kept", "1", 1), 0);
    // Releasing gives up only the file handle. The word added before it stays in the index, and
    // after TfxWordIndexReacquire the adds go on from there.
    ASSERT_EQ(TfxWordIndexRelease(&index), 0);
    EXPECT_EQ(index.handle, -1);
    EXPECT_EQ(TfxWordIndexAdd(&index, "refused", "2", 1), 1) << "no handle, no change";
    ASSERT_EQ(TfxWordIndexReacquire(&index), 0);
    ASSERT_EQ(TfxWordIndexAdd(&index, "kept", "3", 1), 0);
    DWORD entry = 0;
    ASSERT_EQ(TfxWordIndexFind(&index, "kept", &entry), 0);
    // The records are checked twice, here in the open index and again after the file is closed and
    // reopened.
    EXPECT_EQ(idxtest::ReadRecords(index, entry), (std::vector<std::string>{"1", "3"}));
    ASSERT_EQ(TfxWordIndexRelease(&index), 0);
    ASSERT_EQ(TfxWordIndexClose(&index), 0) << "closing takes the handle again to write";
    ASSERT_EQ(TfxWordIndexOpen("C:\\R.QVV", &index, 0), 0);
    ASSERT_EQ(TfxWordIndexFind(&index, "KEPT", &entry), 0);
    EXPECT_EQ(idxtest::ReadRecords(index, entry), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(TfxWordIndexClose(&index), 0);
}

TEST_F(WordIndexTest, ChangesOfACompactIndexAreRefused) {
    Put("C:\\C.QVV", Fixtures::Get().Bytes("compact_one.qvv"));
    TfxWordIndex index;
    ASSERT_EQ(TfxWordIndexOpen("C:\\C.QVV", &index, 0), 0);
    DWORD entry = 0;
    // Code 2 marks a change the index's format does not allow, apart from the 1 given for a file
    // that cannot be had. The index itself still opens for reading and closes normally.
    EXPECT_EQ(TfxWordIndexAdd(&index, "new", "x", 1), 2);
    EXPECT_EQ(TfxWordIndexFindOrAdd(&index, "new", &entry), 2);
    EXPECT_EQ(TfxWordIndexDelete(&index, "alpha"), 2);
    EXPECT_EQ(TfxWordIndexClose(&index), 0);
    EXPECT_EQ(TfxWordIndexOpen("C:\\C.QVV", &index, TFX_WORDIDX_CHANGE), 2)
        << "opening a compact index for change";
}

}  // namespace
