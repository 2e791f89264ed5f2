// Tests of the file-name classes: splitting DOS and network paths into parts, the drive rules of
// each class, replacing parts and rebuilding, appending and rebasing, depth and components, and
// validity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tfx/file_name.h"

namespace {

// Each row holds a path and what CTfxFileName must make of it. The text columns may be empty but
// not null, because the test reads drive[0] and builds std::string objects from them. A new row
// must also satisfy the joined checks: drive plus dir is the directory path, and name plus ext is
// the file name.
struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    // In this table a row is valid when a complete drive letter or share was split off. A bare
    // server with its backslash still fills the drive column but stays invalid.
    bool valid;
    // Relative depends on the directory part, not on the drive: "C:" alone is relative because its
    // directory is empty, while "\ROOTED.TXT" is not, although it has no drive.
    bool relative;
    bool root;
    // Depth counts the directory levels plus the name and leaves out the drive or share.
    // "C:\TOOLS\X.EXE" gives 2. A doubled backslash adds an empty level, so "\\A" followed by
    // "B.TXT" gives 3.
    int depth;
};

// The rows fix the less obvious splits. A trailing backslash does not make the last level a
// directory, so "C:\TOOLS\" yields the name TOOLS. The extension starts at the last dot of the
// name, so "A.B.C" yields "A.B" and ".C", while the dot in "DIR.X" is left in the directory.
const SplitCase kSplitCases[] = {
    {"C:\\TOOLS\\X.EXE", "C:", "\\TOOLS", "X", ".EXE", true, false, false, 2},
    {"C:\\X.EXE", "C:", "\\", "X", ".EXE", true, false, false, 1},
    {"C:\\TOOLS\\", "C:", "\\", "TOOLS", "", true, false, false, 1},
    {"\\\\SRV\\DOCS\\A\\B.DOC", "\\\\SRV\\DOCS", "\\A", "B", ".DOC", true, false, false, 2},
    {"\\\\SRV\\DOCS", "\\\\SRV\\DOCS", "", "", "", true, true, false, 0},
    {"DATA\\F.TXT", "", "DATA", "F", ".TXT", false, true, false, 2},
    {"C:\\", "C:", "\\", "", "", true, false, true, 0},
    {"C:", "C:", "", "", "", true, true, false, 0},
    {"d:\\a\\b\\c.txt", "d:", "\\a\\b", "c", ".txt", true, false, false, 3},
    {"A.B.C", "", "", "A.B", ".C", false, true, false, 1},
    {"C:\\DIR.X\\NOEXT", "C:", "\\DIR.X", "NOEXT", "", true, false, false, 2},
    {"\\ROOTED.TXT", "", "\\", "ROOTED", ".TXT", false, false, false, 1},
    // Two backslashes in a row after the drive: not a DOS path, not a share either.
    {"C:\\\\A\\B.TXT", "", "\\\\A", "B", ".TXT", false, false, false, 3},
    // A share without a path, and a server without a share.
    {"\\\\SRV\\", "\\\\SRV\\", "", "", "", false, true, false, 0},
    {"", "", "", "", "", false, true, false, 0},
};

class TfxFileNameSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(TfxFileNameSplit, SplitsIntoPartsAndKeepsThePathAsGiven) {
    const SplitCase& c = GetParam();
    CTfxFileName f(c.path);
    EXPECT_EQ(f.GetDrive(), c.drive);
    EXPECT_EQ(f.GetDir(), c.dir);
    EXPECT_EQ(f.GetName(), c.name);
    EXPECT_EQ(f.GetExtension(), c.ext);
    // The flags are compared with TRUE and FALSE themselves, so a nonzero result other than TRUE
    // would fail.
    EXPECT_EQ(f.IsValid(), c.valid ? TRUE : FALSE);
    EXPECT_EQ(f.IsRelative(), c.relative ? TRUE : FALSE);
    EXPECT_EQ(f.IsRoot(), c.root ? TRUE : FALSE);
    EXPECT_EQ(f.GetDepth(), c.depth);
    EXPECT_EQ(f.HasDrivePart(), c.drive[0] ? TRUE : FALSE);
    // These two joins do not prove that the path can be rebuilt from its parts: "C:\TOOLS\" gives
    // "C:\" and "TOOLS", which lack the final backslash that GetFullPath must still return.
    EXPECT_EQ(f.GetDirPath(), std::string(c.drive) + c.dir);
    EXPECT_EQ(f.GetFileName(), std::string(c.name) + c.ext);
    EXPECT_EQ(f.GetFullPath(), c.path);  // nothing was replaced: the path stays as given
}

INSTANTIATE_TEST_SUITE_P(Paths, TfxFileNameSplit, testing::ValuesIn(kSplitCases));

// Gives the same kinds of path to the narrower classes. A prefix that a class does not take as its
// drive is either dropped, as the base class does with "C:", or stays in the directory, as the DOS
// class does with a share.
TEST(TfxFileName, SingleClassesSplitOnlyTheirOwnKindOfDrive) {
    CBaseFileName base("C:\\A\\B.TXT");
    EXPECT_EQ(base.GetDrive(), "");  // the drive prefix is not used
    EXPECT_EQ(base.GetDir(), "\\A");
    EXPECT_EQ(base.GetName(), "B");

    CDOSFileName dos("\\\\SRV\\DOCS\\A.DOC");
    EXPECT_EQ(dos.GetDrive(), "");
    EXPECT_EQ(dos.GetDir(), "\\\\SRV\\DOCS");
    EXPECT_FALSE(dos.IsValid());

    // An ordinary directory loses its last backslash, as "\A" does above. Here the directory
    // consists of backslashes alone, and cutting one would turn it into a plain root.
    CDOSFileName twoBackslashes("\\\\F.TXT");
    EXPECT_EQ(twoBackslashes.GetDir(), "\\\\");  // exactly two backslashes keep the second

    CUNCFileName unc("\\\\SRV\\DOCS\\A.DOC");
    EXPECT_EQ(unc.GetDrive(), "\\\\SRV\\DOCS");
    EXPECT_EQ(unc.GetDir(), "\\");
    // The server keeps its two leading backslashes and the share has none, so the drive is the
    // server, one backslash and the share.
    EXPECT_EQ(unc.GetServer(), "\\\\SRV");
    EXPECT_EQ(unc.GetShare(), "DOCS");
    EXPECT_TRUE(unc.IsValid());

    CUNCFileName notShare("C:\\A.DOC");
    EXPECT_EQ(notShare.GetDrive(), "");
    EXPECT_FALSE(notShare.IsValid());
}

// Reusing an object gives different results by class. After SetPath("B.TXT") the DOS class still
// holds "C:" from its constructor, while CTfxFileName has cleared it, so code that switches
// between the two classes can change which drive a path lands on.
TEST(TfxFileName, DriveLetterClassKeepsItsDriveWhenANewPathHasNone) {
    CDOSFileName dos("C:\\A.TXT");
    dos.SetPath("B.TXT");
    EXPECT_EQ(dos.GetDrive(), "C:");
    CTfxFileName tfx("C:\\A.TXT");
    tfx.SetPath("B.TXT");
    EXPECT_EQ(tfx.GetDrive(), "");
}

TEST(TfxFileName, ClassNames) {
    EXPECT_STREQ(CBaseFileName().GetClassName(), "CBaseFileName");
    EXPECT_STREQ(CDOSFileName().GetClassName(), "CDOSFileName");
    EXPECT_STREQ(CUNCFileName().GetClassName(), "CUNCFileName");
    CTfxFileName tfx;
    // The call goes through a base reference, so it passes only if GetClassName is dispatched on
    // the object's real class.
    CBaseFileName& asBase = tfx;
    EXPECT_STREQ(asBase.GetClassName(), "CTfxFileName");
}

struct HasDriveCase {
    const char* drive;
    bool dos, unc;
};

// The DOS rule wants a letter first and a second character, but that character need not be a
// colon, so "CD" passes and "1:" does not. The share rule wants a nonempty server and a nonempty
// share, and refuses a server that looks like a drive letter.
const HasDriveCase kHasDriveCases[] = {
    {"C:", true, false},
    {"c:", true, false},
    {"CD", true, false},
    {"1:", false, false},
    {"C", false, false},
    {"", false, false},
    {"\\\\SRV\\DOCS", false, true},
    {"\\\\S\\D", false, true},
    {"\\\\SRV\\", false, false},
    {"\\\\\\DOCS", false, false},
    {"\\\\C:\\D", false, false},
    {"\\\\AB", false, false},
    {"SRV\\DOCS", false, false},
};

TEST(TfxFileName, HasDriveFollowsEachClassRule) {
    for (const HasDriveCase& c : kHasDriveCases) {
        SCOPED_TRACE(c.drive);
        CBaseFileName base;
        CDOSFileName dos;
        CUNCFileName unc;
        CTfxFileName tfx;
        // The base class's SetDrive stores the text as given, so each rule sees the same drive.
        base.CBaseFileName::SetDrive(c.drive);
        dos.CBaseFileName::SetDrive(c.drive);
        unc.CBaseFileName::SetDrive(c.drive);
        tfx.CBaseFileName::SetDrive(c.drive);
        // The base class accepts whatever was stored, even the empty string.
        EXPECT_TRUE(base.HasDrive());
        EXPECT_EQ(dos.HasDrive(), c.dos ? TRUE : FALSE);
        EXPECT_EQ(unc.HasDrive(), c.unc ? TRUE : FALSE);
        // The combined class accepts a drive if either of the two narrower rules does.
        EXPECT_EQ(tfx.HasDrive(), (c.dos || c.unc) ? TRUE : FALSE);
    }
}

struct SetDriveCase {
    const char* text;
    const char* base;
    const char* dos;
    const char* tfx;
};

// The DOS class keeps at most two characters and adds a colon to a single one: "d" becomes "d:",
// "e:\x" becomes "e:", and a share is cut down to "\\". CTfxFileName does the same for letters but
// keeps a share whole. Empty text stays empty and gets no colon.
const SetDriveCase kSetDriveCases[] = {
    {"d", "d", "d:", "d:"},   {"e:\\x", "e:\\x", "e:", "e:"},
    {"F:", "F:", "F:", "F:"}, {"\\\\SRV\\SHARE", "\\\\SRV\\SHARE", "\\\\", "\\\\SRV\\SHARE"},
    {"", "", "", ""},
};

TEST(TfxFileName, SetDriveNormalisesDriveLettersAndKeepsSharesWhole) {
    for (const SetDriveCase& c : kSetDriveCases) {
        SCOPED_TRACE(c.text);
        CBaseFileName base("\\A.TXT");
        CDOSFileName dos("\\A.TXT");
        CTfxFileName tfx("\\A.TXT");
        base.SetDrive(c.text);
        dos.SetDrive(c.text);
        tfx.SetDrive(c.text);
        EXPECT_EQ(base.GetDrive(), c.base);
        EXPECT_EQ(dos.GetDrive(), c.dos);
        EXPECT_EQ(tfx.GetDrive(), c.tfx);
        EXPECT_EQ(tfx.GetFullPath(), std::string(c.tfx) + "\\A.TXT");
    }
}

// Empty text is a real value for SetPath and clears the drive too, unlike SetExtension, which
// ignores it.
TEST(TfxFileName, SetPathWithEmptyPathEmptiesEveryPart) {
    CTfxFileName f("C:\\DIR\\F.TXT");
    f.SetPath("");
    EXPECT_EQ(f.GetDrive(), "");
    EXPECT_EQ(f.GetDir(), "");
    EXPECT_EQ(f.GetName(), "");
    EXPECT_EQ(f.GetExtension(), "");
    EXPECT_EQ(f.GetFullPath(), "");
    EXPECT_FALSE(f.IsValid());
}

TEST(TfxFileName, SetExtensionAddsTheDotOnceAndIgnoresEmptyText) {
    for (const char* ext : {"txt", ".txt"}) {
        CTfxFileName f("C:\\A\\B.DOC");
        f.SetExtension(ext);
        EXPECT_EQ(f.GetExtension(), ".txt");
        EXPECT_EQ(f.GetFullPath(), "C:\\A\\B.txt");
    }
    // Because empty text changes nothing, SetExtension("") cannot be used to remove an extension.
    CTfxFileName f("C:\\A\\B.DOC");
    f.SetExtension("");
    EXPECT_EQ(f.GetExtension(), ".DOC");
}

TEST(TfxFileName, ReplacedPartsRebuildTheFullPath) {
    CTfxFileName f("C:\\A\\B.DOC");
    f.SetName("NEW");
    // Only the last part of the text is used. The drive and directory in it are dropped, and the
    // name NEW set just before is replaced along with the extension.
    f.SetFileName("X:\\IGNORED\\OTHER.RTF");
    EXPECT_EQ(f.GetName(), "OTHER");
    EXPECT_EQ(f.GetExtension(), ".RTF");
    EXPECT_EQ(f.GetFullPath(), "C:\\A\\OTHER.RTF");

    f.SetDir("\\OUT\\");  // as given: no trailing-backslash rule
    EXPECT_EQ(f.GetDir(), "\\OUT\\");
    // The directory already ends in a backslash, so the rebuild must not add a second one before
    // the name.
    EXPECT_EQ(f.GetFullPath(), "C:\\OUT\\OTHER.RTF");

    f.SetDrive("z");
    f.SetName("");
    EXPECT_EQ(f.GetFullPath(), "z:\\OUT\\");  // no name: the extension is not written either
}

// Unlike SetDir, SetDirectory takes a drive as well and drops a trailing backslash, except for a
// root. Text without a drive clears the old one: "REL\SUB" on "C:\A\F.TXT" leaves no "C:".
TEST(TfxFileName, SetDirectorySplitsDriveAndDirectoryAndKeepsTheName) {
    struct {
        const char* text;
        const char* drive;
        const char* dir;
        const char* full;
    } cases[] = {
        {"D:\\OUT\\", "D:", "\\OUT", "D:\\OUT\\F.TXT"},
        {"D:\\OUT", "D:", "\\OUT", "D:\\OUT\\F.TXT"},
        {"E:\\", "E:", "\\", "E:\\F.TXT"},
        {"\\\\SRV\\DOCS\\X", "\\\\SRV\\DOCS", "\\X", "\\\\SRV\\DOCS\\X\\F.TXT"},
        {"REL\\SUB", "", "REL\\SUB", "REL\\SUB\\F.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CTfxFileName f("C:\\A\\F.TXT");
        f.SetDirectory(c.text);
        EXPECT_EQ(f.GetDrive(), c.drive);
        EXPECT_EQ(f.GetDir(), c.dir);
        EXPECT_EQ(f.GetFileName(), "F.TXT");
        EXPECT_EQ(f.GetFullPath(), c.full);
    }
}

// Exactly one backslash joins the two texts, whether or not either side brings one. An empty start
// still gets it, so "" and "F.TXT" make the rooted "\F.TXT", while empty text adds nothing.
TEST(TfxFileName, AppendTreatsThePathAsADirectory) {
    struct {
        const char* start;
        const char* text;
        const char* full;
    } cases[] = {
        {"C:\\A", "SUB\\F.TXT", "C:\\A\\SUB\\F.TXT"},
        {"C:\\", "\\F.TXT", "C:\\F.TXT"},
        {"", "F.TXT", "\\F.TXT"},
        {"C:\\A", "", "C:\\A"},
        {"DATA", "F.TXT", "DATA\\F.TXT"},
        {"\\\\SRV\\DOCS", "X\\Y.DOC", "\\\\SRV\\DOCS\\X\\Y.DOC"},
        {"C:\\A\\B.TXT", "C", "C:\\A\\B.TXT\\C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.text);
        CTfxFileName f(c.start);
        f.Append(c.text);
        EXPECT_EQ(f.GetFullPath(), c.full);
        // Splitting the expected path afresh checks that Append also updates the parts: after
        // adding "C" to "C:\A\B.TXT", "B.TXT" must have moved from the name into the directory.
        CTfxFileName again(c.full);
        EXPECT_EQ(f.GetDrive(), again.GetDrive());
        EXPECT_EQ(f.GetDir(), again.GetDir());
        EXPECT_EQ(f.GetName(), again.GetName());
    }
}

TEST(TfxFileName, AppendUsesPartsReplacedBefore) {
    CTfxFileName f("C:\\A\\B.TXT");
    f.SetExtension("DOC");
    f.Append("X");
    EXPECT_EQ(f.GetFullPath(), "C:\\A\\B.DOC\\X");
}

// A leading backslash does not protect a path from being rebased: the relative and the rooted form
// give the same result, and the base supplies the drive.
TEST(TfxFileName, RebasePutsTheBaseInFront) {
    for (const char* path : {"SUB\\F.TXT", "\\SUB\\F.TXT"}) {
        CTfxFileName f(path);
        f.Rebase("C:\\BASE");
        EXPECT_EQ(f.GetFullPath(), "C:\\BASE\\SUB\\F.TXT");
        EXPECT_EQ(f.GetDrive(), "C:");
    }
}

TEST(TfxFileName, ComponentsCountFromAfterTheLeadingBackslash) {
    struct {
        const char* path;
        int depth;
        std::vector<std::string> components;
    } cases[] = {
        {"C:\\A\\B\\C.TXT", 3, {"A", "B", "C.TXT"}},
        {"C:\\", 0, {}},
        {"A\\B", 2, {"A", "B"}},
        {"\\\\SRV\\DOCS\\X", 1, {"X"}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CTfxFileName f(c.path);
        EXPECT_EQ(f.GetDepth(), c.depth);
        for (std::size_t i = 0; i < c.components.size(); ++i) {
            EXPECT_EQ(f.GetComponent(static_cast<int>(i)), c.components[i]);
        }
        // The index one past the end, a larger one and a negative one all yield an empty string,
        // so a caller can't tell them apart from an empty component.
        EXPECT_EQ(f.GetComponent(static_cast<int>(c.components.size())), "");
        EXPECT_EQ(f.GetComponent(5), "");
        EXPECT_EQ(f.GetComponent(-1), "");
    }
}

TEST(TfxFileName, ReadingAComponentLeavesChangedPartsAlone) {
    CTfxFileName f("C:\\A\\B.TXT");
    f.SetName("X");
    // The component comes from the path as changed, with index 0 being "A" and index 1 the new
    // name plus the old extension.
    EXPECT_EQ(f.GetComponent(1), "X.TXT");
    EXPECT_EQ(f.GetName(), "X");
    EXPECT_EQ(f.GetDir(), "\\A");
    EXPECT_EQ(f.GetFullPath(), "C:\\A\\X.TXT");
}

TEST(TfxFileName, EmptyAndAssignment) {
    CTfxFileName a("C:\\A\\B.TXT");
    CTfxFileName b;
    b = a;
    a.SetName("CHANGED");
    // The assigned object holds its own copy, so changing the source afterwards must not show in
    // it.
    EXPECT_EQ(b.GetFullPath(), "C:\\A\\B.TXT");
    EXPECT_EQ(a.GetFullPath(), "C:\\A\\CHANGED.TXT");
    a.Empty();
    EXPECT_EQ(a.GetFullPath(), "");
    EXPECT_EQ(a.GetDrive(), "");
    EXPECT_EQ(a.GetDepth(), 0);
}

// Each part is 301 or 300 characters long and is cut without an error. The directory's 259
// characters include its leading backslash and the extension's 255 include the dot, while the name
// keeps 255 letters.
TEST(TfxFileName, OverlongPartsAreCutToThePathFunctionsLimits) {
    std::string name(300, 'N');
    std::string ext = "." + std::string(300, 'E');
    std::string dir = "\\" + std::string(300, 'D');
    CTfxFileName f("C:" + dir + "\\" + name + ext);
    EXPECT_EQ(f.GetDir().size(), 259u);
    EXPECT_EQ(f.GetName(), std::string(255, 'N'));
    EXPECT_EQ(f.GetExtension().size(), 255u);
}

}  // namespace
