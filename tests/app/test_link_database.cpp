// Tests of the application's link-database holder: typed entry lists and failures recorded in
// the problem record from the library's last error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/link_database.h"
#include "foundation/problem.h"

namespace {

using Strings = std::vector<std::string>;

TEST(LinkDatabase, EntriesRoundTripInOrder) {
    CLinkDatabase db;
    ASSERT_NE(db.GetHandle(), 0u);
    ASSERT_TRUE(db.SetEntries("Files", "__TEXTFILES__", {"B.RTF", "A.RTF", "B.RTF"}));
    Strings values;
    ASSERT_TRUE(db.GetEntries("files", "__textfiles__", values));
    EXPECT_EQ(values, (Strings{"B.RTF", "A.RTF", "B.RTF"}));
    ASSERT_TRUE(db.SetEntries("Files", "__TEXTFILES__", {"C.RTF"}));
    ASSERT_TRUE(db.GetEntries("Files", "__TEXTFILES__", values));
    EXPECT_EQ(values, Strings{"C.RTF"});
}

TEST(LinkDatabase, FailuresSetTheProblemFromTheLibrary) {
    CLinkDatabase db;
    theProblem = CProblem();
    Strings values{"stale"};
    EXPECT_FALSE(db.GetEntries(nullptr, "key", values));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(GetProblemCode(), QVLNK_ERR_ARGUMENT);
    std::string text;
    QVLNKLASTERRORMSG(db.GetHandle(), text);
    EXPECT_EQ(GetProblemText(), text);
    EXPECT_FALSE(text.empty());
}

TEST(LinkDatabase, EachObjectHasItsOwnHandle) {
    CLinkDatabase a, b;
    EXPECT_NE(a.GetHandle(), b.GetHandle());
    QVLNKHANDLE gone;
    {
        CLinkDatabase c;
        gone = c.GetHandle();
    }
    EXPECT_EQ(QVLNKNUMNODES(gone), -1) << "the handle ends with the object";
}

}  // namespace
