// The library run time's stand-in as the index files use it: the file layer (reading with
// writers denied, seeks from DOS origins, short reads at the end) and the per-library node data
// (the index carrying node ranges, flags through a handle, details, unknown libraries and nodes).
#include <gtest/gtest.h>

#include <fstream>

#include "platform/kernel/dosfile.h"
#include "platform/libs/qvlib/qvlib.h"
#include "platform/testing/sandbox_drives.h"

namespace {

TEST(QvlibFiles, ReadsWithWritersDeniedAndSeeksFromDosOrigins) {
    qvtest::SandboxDrives sandbox;
    // The temporary stream closes here, before the library opens the file.
    std::ofstream(sandbox.Host("C:\\F.BIN"), std::ios::binary) << "0123456789";
    EXPECT_EQ(_QVOPEN("C:\\NONE.BIN"), -1);
    const int h = _QVOPEN("C:\\F.BIN");
    ASSERT_NE(h, -1);
    int writer = -1;
    // This open denies nothing itself, so the refusal can only come from the handle h still holds.
    EXPECT_NE(_dos_open("C:\\F.BIN", _O_RDWR | SH_DENYNO, &writer), 0u) << "writers are denied";
    EXPECT_EQ(_QVSEEK(h, 0, 2), 10) << "the length";
    EXPECT_EQ(_QVSEEK(h, 7, 0), 7);
    char buffer[8] = {};
    const DWORD reads = QvlibFileReadCount();
    // Seven of the ten bytes lie before the position, so a request for eight returns three. The
    // zeroed buffer ends the text.
    EXPECT_EQ(_QVREAD(h, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "789");
    // A short read still counts as one read.
    EXPECT_EQ(QvlibFileReadCount(), reads + 1);
    // The read left the position at 10, so two back from the current position is 8.
    EXPECT_EQ(_QVSEEK(h, -2, 1), 8);
    EXPECT_EQ(_QVSEEK(h, 0, 3), -1);
    EXPECT_EQ(_QVCLOSE(h), 0);
    EXPECT_EQ(_QVCLOSE(h), -1);
}

TEST(QvlibNodes, AnswersFromTheLibrarysTable) {
    qvtest::SandboxDrives sandbox;
    QvlibNode revised{"N_One", QVLIB_NODE_REVISED, true, {1, 2, 3, 4}};
    QvlibNode plain{"N_Two", 0, false, {}};
    QvlibSetLibraryNodes("C:\\LIB\\Guide.qvb", "Contents", {revised, plain});
    // Room for five characters and the terminator, so "Contents" comes back as "Conte".
    char name[6];
    EXPECT_TRUE(QVLIBORDINAL71("c:\\lib\\GUIDE.QVB", QVLIB_QUERY_RANGE_INDEX, name, sizeof name));
    EXPECT_STREQ(name, "Conte") << "cut to the buffer";
    // A query number the function does not know fails, whereas an unknown library below succeeds
    // with an empty text.
    EXPECT_FALSE(QVLIBORDINAL71("C:\\LIB\\GUIDE.QVB", 23, name, sizeof name));
    EXPECT_TRUE(QVLIBORDINAL71("C:\\OTHER.QVB", QVLIB_QUERY_RANGE_INDEX, name, sizeof name));
    EXPECT_STREQ(name, "") << "a library without node data carries no ranges";
    // Zero stands for no handle: the library has no node data.
    EXPECT_EQ(QVLIBORDINAL88("C:\\OTHER.QVB", 0), 0u);
    const DWORD h = QVLIBORDINAL88("C:\\LIB\\GUIDE.QVB", 0);
    ASSERT_NE(h, 0u);
    WORD flags = 0;
    EXPECT_TRUE(QVLIBNODEFILEGETFLAGS(h, "n_one", &flags));
    EXPECT_EQ(flags, QVLIB_NODE_REVISED);
    EXPECT_FALSE(QVLIBNODEFILEGETFLAGS(h, "N_Three", &flags));
    DWORD details[4] = {};
    EXPECT_TRUE(QVLIBGETNODEDETAILS("C:\\LIB\\GUIDE.QVB", "N_ONE", details));
    EXPECT_EQ(details[3], 4u);
    // N_Two exists, but its entry was set up without details, so this fails like an unknown node.
    EXPECT_FALSE(QVLIBGETNODEDETAILS("C:\\LIB\\GUIDE.QVB", "N_Two", details));
    EXPECT_TRUE(QVLIBORDINAL89(h));
    EXPECT_FALSE(QVLIBNODEFILEGETFLAGS(h, "N_One", &flags)) << "a released handle";
    // Empties the table set above, so that a library known before now answers like an unknown one.
    QvlibClearLibraryNodes();
    EXPECT_FALSE(QVLIBGETNODEDETAILS("C:\\LIB\\GUIDE.QVB", "N_ONE", details));
}

}  // namespace
