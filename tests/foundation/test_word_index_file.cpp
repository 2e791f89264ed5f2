// Tests of the word-index wrapper: a missing word or the end of a chain is handed back, not a
// failure; a failure sets the problem with the path; closing twice is harmless.
#include <gtest/gtest.h>

#include <string>

#include "foundation/problem.h"
#include "foundation/word_index_file.h"
#include "platform/testing/sandbox_drives.h"
#include "tests/index_support/index_fixtures.h"

namespace {

class WordIndexFileTest : public testing::Test {
protected:
    // The problem is a global that outlives a test, so each test starts from a blank one;
    // otherwise the check for code 0 could see a failure left by an earlier test.
    void SetUp() override { theProblem = CProblem(); }
    qvtest::SandboxDrives sandbox_;
};

TEST_F(WordIndexFileTest, AMissingWordAndTheEndOfAChainAreHandedBack) {
    CWordIndexFile file;
    ASSERT_TRUE(file.Create("C:\\W.QVV", "wrapper", TFX_WORDIDX_VARIABLE));
    ASSERT_TRUE(file.Add("beta", "b", 1));
    // The 9 is there to be overwritten: only then does the later check for 0 prove that Find wrote
    // the position.
    DWORD entry = 9;
    WORD result = 0;
    // TRUE means the lookup itself worked; result 5 is what says the word is absent. "alpha" sorts
    // before the only word, "beta", hence position 0.
    EXPECT_TRUE(file.Find("alpha", &entry, &result));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(entry, 0u) << "the insertion position";
    // The word was added as "beta", so this also shows that lookup ignores case.
    ASSERT_TRUE(file.Find("BETA", &entry, &result));
    EXPECT_EQ(result, 0);
    LPBYTE data = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(file.ReadData(entry, &data, &length, TFX_WORDIDX_FIRST, &result));
    EXPECT_TRUE(file.FreeData(data));
    // The word was added with a single piece of data, so the step after the first one runs off the
    // chain.
    EXPECT_TRUE(file.ReadData(entry, nullptr, nullptr, TFX_WORDIDX_NEXT, &result));
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(file.Delete("gamma", &result));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(GetProblemCode(), 0) << "no problem for any of them";
    EXPECT_EQ(file.GetCount(), 1u);
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close()) << "closing twice does nothing";
}

TEST_F(WordIndexFileTest, AFailureSetsTheProblemNamingTheFile) {
    idxtest::WriteHostFile(sandbox_.Host("C:\\NOTES.TXT"),
                           "a text file that is no word index, long enough for a header..");
    CWordIndexFile file;
    EXPECT_FALSE(file.Open("C:\\NOTES.TXT", 0));
    EXPECT_EQ(file.GetLastResult(), 2);
    EXPECT_EQ(GetProblemCode(), 2128);
    EXPECT_NE(std::string(GetProblemText()).find("C:\\NOTES.TXT"), std::string::npos)
        << GetProblemText();
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Create("C:\\W.QVV", "wrapper", TFX_WORDIDX_VARIABLE));
    char word[8];
    // The new index is empty, so there is no entry 3. Unlike a word not found, this counts as a
    // failure and sets a problem.
    EXPECT_FALSE(file.GetWord(3, word, sizeof word));
    EXPECT_EQ(file.GetLastResult(), 6);
    EXPECT_EQ(GetProblemCode(), 2000);
}

}  // namespace
