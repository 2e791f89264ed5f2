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

// A database whose adds fail from the nth on, as the library fails them (its last error set).
class FailingDatabase : public CLinkDatabase {
public:
    mutable int addsLeft = 1000;

protected:
    BOOL AddEntry(LPCSTR section, LPCSTR key, LPCSTR value) const override {
        if (addsLeft-- > 0) return CLinkDatabase::AddEntry(section, key, value);
        return QVLNKADDENTRY(GetHandle(), section, key, nullptr);
    }
};

// An add that fails midway fails the whole replacement: the old list is back, in its order.
TEST(LinkDatabase, AFailedReplacementLeavesTheOldValues) {
    FailingDatabase db;
    ASSERT_TRUE(db.SetEntries("__PROJECT__", "PictureFiles", {"c:\\p\\b.bmp", "c:\\p\\a.bmp"}));
    theProblem = CProblem();
    db.addsLeft = 1;
    EXPECT_FALSE(db.SetEntries("__PROJECT__", "PictureFiles", {"c:\\q\\a.bmp", "c:\\q\\c.bmp"}));
    EXPECT_EQ(GetProblemCode(), QVLNK_ERR_ARGUMENT) << "the problem is the add's";
    db.addsLeft = 1000;
    Strings values;
    ASSERT_TRUE(db.GetEntries("__PROJECT__", "PictureFiles", values));
    EXPECT_EQ(values, (Strings{"c:\\p\\b.bmp", "c:\\p\\a.bmp"}));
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
