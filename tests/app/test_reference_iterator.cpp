// Tests of the reference-link iterator over a real link database: every node of the link in
// category order, the end that stays the end, and a failed read that throws with the problem set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/link_database.h"
#include "app/reference_iterator.h"
#include "foundation/problem.h"
#include "platform/afx/afx_exception.h"

namespace {

using Strings = std::vector<std::string>;

Strings Walk(CReferenceIterator& it, int extraCalls = 0) {
    Strings nodes;
    while (it.Next()) {
        std::string node;
        it.GetNode(node);
        nodes.push_back(node);
    }
    for (int i = 0; i < extraCalls; ++i) EXPECT_FALSE(it.Next()) << "after the end, call " << i;
    return nodes;
}

class ReferenceIteratorTest : public ::testing::Test {
protected:
    void Add(int kind, const char* source, const char* category, const char* node) {
        ASSERT_TRUE(QVLNKADDREFERENCELINK(db_.GetHandle(), kind, source, category, node));
    }
    CLinkDatabase db_;
};

TEST_F(ReferenceIteratorTest, WalksEveryNodeCategoryAfterCategoryThenStaysAtTheEnd) {
    Add(0, "Engines", "A", "P");
    Add(0, "Engines", "A", "Q");
    Add(0, "Engines", "C", "R");
    Add(0, "Other", "A", "X");    // another source's link is not walked
    Add(1, "Engines", "B", "Y");  // nor a node's of the same name
    CReferenceIterator hotword(db_.GetHandle(), 0, "engines");
    EXPECT_EQ(Walk(hotword, 3), (Strings{"P", "Q", "R"}));
    CReferenceIterator node(db_.GetHandle(), 1, "Engines");
    EXPECT_EQ(Walk(node, 1), Strings{"Y"});
}

TEST_F(ReferenceIteratorTest, ALinkWithoutCategoriesEndsAtOnce) {
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(db_.GetHandle(), QVLNK_LINK_JUMP, "Plain", "P", 0));
    for (const char* source : {"Plain", "Unknown"}) {
        CReferenceIterator it(db_.GetHandle(), 0, source);
        EXPECT_EQ(Walk(it, 2), Strings{}) << source;
    }
}

// The problem is the library's own error, set before the throw.
void ExpectThrowsWithLibraryProblem(QVLNKHANDLE handle, const std::function<void()>& step) {
    theProblem = CProblem();
    EXPECT_THROW(step(), CUserException);
    EXPECT_NE(GetProblemCode(), 0);
    std::string text;
    QVLNKLASTERRORMSG(handle, text);
    EXPECT_EQ(GetProblemText(), text);
}

TEST_F(ReferenceIteratorTest, AFailedReadThrowsWithTheProblemSet) {
    // The count cannot be read: a kind of source that does not exist.
    ExpectThrowsWithLibraryProblem(db_.GetHandle(),
                                   [&] { CReferenceIterator it(db_.GetHandle(), 7, "Engines"); });
    // A category removed while the walk is under way: its index is past the end now.
    Add(0, "Engines", "A", "P");
    Add(0, "Engines", "B", "Q");
    CReferenceIterator it(db_.GetHandle(), 0, "Engines");
    ASSERT_TRUE(it.Next());
    ASSERT_TRUE(QVLNKREMOVEREFERENCELINK(db_.GetHandle(), 0, "Engines", "B", nullptr));
    ExpectThrowsWithLibraryProblem(db_.GetHandle(), [&] { it.Next(); });
    EXPECT_EQ(GetProblemCode(), QVLNK_ERR_RANGE);
}

}  // namespace
