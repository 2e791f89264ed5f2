// Global atoms of a process alone: counted string atoms without case, integer atoms that stand
// for themselves, and the limits of names.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/atoms.h"

namespace {

class AtomTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLocalAtomTable(); }
    void TearDown() override { ResetLocalAtomTable(); }
    static std::string NameOf(ATOM a) {
        char buffer[300];
        UINT n = GlobalGetAtomName(a, buffer, sizeof buffer);
        return std::string(buffer, n);
    }
};

TEST_F(AtomTest, StringAtomsAreCountedAndFoundWithoutCase) {
    ATOM a = GlobalAddAtom("WWW_OpenURL");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtom("www_openurl"), a);
    EXPECT_EQ(GlobalFindAtom("WWW_OPENURL"), a);
    EXPECT_EQ(NameOf(a), "WWW_OpenURL");  // the first spelling is kept
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("WWW_OpenURL"), a);  // one reference left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("WWW_OpenURL"), 0);
    EXPECT_EQ(GlobalDeleteAtom(a), a);  // gone: not deleted again
    EXPECT_EQ(NameOf(a), "");
    EXPECT_NE(GlobalAddAtom("Other"), 0);
}

TEST_F(AtomTest, IntegerAtomsAndBadNames) {
    struct Case {
        LPCSTR name;
        ATOM atom;
    } cases[] = {
        {"#123", 123}, {MAKEINTATOM(77), 77}, {"#49151", 0xBFFF},
        {"#49152", 0},  // beyond the integer range
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalAddAtom(c.name), c.atom);
        EXPECT_EQ(GlobalFindAtom(c.name), c.atom);
    }
    EXPECT_EQ(NameOf(123), "#123");
    EXPECT_EQ(GlobalDeleteAtom(123), 0);
    EXPECT_EQ(GlobalAddAtom(std::string(256, 'x').c_str()), 0);
    EXPECT_NE(GlobalAddAtom(std::string(255, 'x').c_str()), 0);
    // A short buffer gets what fits, NUL-terminated.
    ATOM a = GlobalAddAtom("Longish");
    char small[4];
    EXPECT_EQ(GlobalGetAtomName(a, small, sizeof small), 3u);
    EXPECT_STREQ(small, "Lon");
}

TEST_F(AtomTest, ReferencesCountEveryAddOfEveryAtom) {
    EXPECT_EQ(GlobalAtomReferences(), 0u);
    ATOM a = GlobalAddAtom("qvidxedt");
    GlobalAddAtom("QVIDXEDT");
    ATOM b = GlobalAddAtom("system");
    EXPECT_EQ(GlobalAtomReferences(), 3u);
    GlobalAddAtom(MAKEINTATOM(7));  // integer atoms are never stored
    EXPECT_EQ(GlobalAtomReferences(), 3u);
    GlobalDeleteAtom(a);
    GlobalDeleteAtom(b);
    EXPECT_EQ(GlobalAtomReferences(), 1u);
    GlobalDeleteAtom(a);
    EXPECT_EQ(GlobalAtomReferences(), 0u);
}

}  // namespace
