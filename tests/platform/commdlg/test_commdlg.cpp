// The common dialogs answered by the scripted user: the checks the file dialog makes on the name
// picked (existence, replace prompt, default extension, buffer size, offsets), the colour and font
// round trips, cancelling, and the failure of an unscripted dialog.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/commdlg/commdlg.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/testing/scripted_user.h"

namespace {

// Queues answers in a scripted user, calls a dialog, then checks the return value,
// CommDlgExtendedError and what the caller's structure and buffers hold. The fixture gives each
// test its own drives and file buffers, and the colour and font tests build on it too. The file
// and font rules run as tables of cases through parameterised tests, while single behaviours have
// tests of their own. Answers have to be queued before the dialog is called, because the call uses
// them while it runs. One test does without the fixture and installs a user of its own.
class CommDlgTest : public ::testing::Test {
protected:
    // The cases count on A.RTF being the one file in C:\DOCS: names such as B.RTF, NEW.RTF and
    // NONE.RTF have to be missing. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(_dos_mkdir("C:\\DOCS"), 0u);
        int h = -1;
        ASSERT_EQ(_dos_creat("C:\\DOCS\\A.RTF", 0, &h), 0u);
        // Only the name has to exist, so the file is closed empty.
        _dos_close(h);
    }

    // The structure is returned by value but points into file_ and title_, so it is good only
    // while the fixture lives. Fields not set here stay zero: no default extension, initial
    // directory, title or hook.
    OPENFILENAME Ofn(DWORD flags) {
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        // Pairs of description and pattern, ended by an empty string; nFilterIndex counts the
        // pairs from 1, so 1 is the Text pair.
        ofn.lpstrFilter = "Text\0*.txt\0All\0*.*\0\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file_;
        ofn.nMaxFile = sizeof file_;
        ofn.lpstrFileTitle = title_;
        ofn.nMaxFileTitle = sizeof title_;
        ofn.Flags = flags | OFN_HIDEREADONLY;
        return ofn;
    }

    // Members are built in this order and destroyed in reverse, so the drives are there before the
    // user and outlast it.
    qvtest::SandboxDrives sandbox_;
    qvtest::ScriptedUser user_;
    char file_[128] = "";
    // Room for 15 characters and the terminator: VERYLONGNAME.TEXT, 17 characters long, comes back
    // as VERYLONGNAME.TE.
    char title_[16] = "";
};

// One row of the file dialog's table. Picks and boxes are queued in the order given, and a pick
// that the dialog refuses needs another pick or a nullptr after it, since the dialog asks again.
struct FileCase {
    const char* behaviour;
    bool save;
    DWORD flags;
    const char* defExt;
    const char* initialDir;
    std::vector<const char*> picks;                  // nullptr: cancel
    std::vector<std::pair<const char*, int>> boxes;  // text expected, answer
    DWORD maxFile;                                   // 0: the whole buffer
    BOOL result;
    DWORD error;
    const char* file;  // when result is TRUE
    // Positions in the full name, counted from 0. In C:\DOCS\A.RTF the A is at 8 and the R after
    // the dot at 10. With no dot the extension is the terminator's position, 14 for
    // C:\DOCS\README; with nothing after a final dot it is 0.
    UINT offset, extension;
    const char* fileTitle;
};

// Several rows differ from a neighbour in one thing, so keep them in step. In
// DefaultExtensionBeforeExistenceCheck the pick A has to become A.RTF before the file is looked
// for, or a warning with no scripted answer would come up. RelativeNameTakenInInitialDir finds
// A.RTF through a.rtf and keeps the spelling typed.
const FileCase kFileCases[] = {
    {"OpenExistingFile",
     false,
     OFN_FILEMUSTEXIST,
     nullptr,
     nullptr,
     {"C:\\DOCS\\A.RTF"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\A.RTF",
     8,
     10,
     "A.RTF"},
    {"MissingFileWarnsAndAsksAgain",
     false,
     OFN_FILEMUSTEXIST,
     nullptr,
     nullptr,
     {"C:\\DOCS\\NONE.RTF", "C:\\DOCS\\A.RTF"},
     {{"File not found", IDOK}},
     0,
     TRUE,
     0,
     "C:\\DOCS\\A.RTF",
     8,
     10,
     "A.RTF"},
    {"MissingFileAllowedWithoutFlag",
     false,
     0,
     nullptr,
     nullptr,
     {"C:\\DOCS\\NEW.RTF"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\NEW.RTF",
     8,
     12,
     "NEW.RTF"},
    {"MissingPathWarnsAndAsksAgain",
     true,
     OFN_PATHMUSTEXIST,
     nullptr,
     nullptr,
     {"C:\\NODIR\\X.TXT", "C:\\DOCS\\X.TXT"},
     {{"Path does not exist", IDOK}},
     0,
     TRUE,
     0,
     "C:\\DOCS\\X.TXT",
     8,
     10,
     "X.TXT"},
    {"MissingFileCancelledAfterWarning",
     false,
     OFN_FILEMUSTEXIST,
     nullptr,
     nullptr,
     {"C:\\DOCS\\NONE.RTF", nullptr},
     {{"File not found", IDOK}},
     0,
     FALSE,
     0,
     nullptr,
     0,
     0,
     nullptr},
    {"OverwriteAnsweredYes",
     true,
     OFN_OVERWRITEPROMPT,
     nullptr,
     nullptr,
     {"C:\\DOCS\\A.RTF"},
     {{"already exists", IDYES}},
     0,
     TRUE,
     0,
     "C:\\DOCS\\A.RTF",
     8,
     10,
     "A.RTF"},
    {"OverwriteAnsweredNoAsksAgain",
     true,
     OFN_OVERWRITEPROMPT,
     nullptr,
     nullptr,
     {"C:\\DOCS\\A.RTF", "C:\\DOCS\\B.RTF"},
     {{"already exists", IDNO}},
     0,
     TRUE,
     0,
     "C:\\DOCS\\B.RTF",
     8,
     10,
     "B.RTF"},
    {"NewFileSavedWithoutPrompt",
     true,
     OFN_OVERWRITEPROMPT,
     nullptr,
     nullptr,
     {"C:\\DOCS\\B.RTF"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\B.RTF",
     8,
     10,
     "B.RTF"},
    {"OpenNeverPromptsToOverwrite",
     false,
     OFN_OVERWRITEPROMPT,
     nullptr,
     nullptr,
     {"C:\\DOCS\\A.RTF"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\A.RTF",
     8,
     10,
     "A.RTF"},
    {"DefaultExtensionAdded",
     true,
     0,
     "txt",
     nullptr,
     {"C:\\DOCS\\REPORT"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\REPORT.txt",
     8,
     15,
     "REPORT.txt"},
    {"DefaultExtensionBeforeExistenceCheck",
     false,
     OFN_FILEMUSTEXIST,
     "RTF",
     nullptr,
     {"C:\\DOCS\\A"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\A.RTF",
     8,
     10,
     "A.RTF"},
    {"TypedExtensionKept",
     true,
     0,
     "txt",
     nullptr,
     {"C:\\DOCS\\REPORT.DOC"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\REPORT.DOC",
     8,
     15,
     "REPORT.DOC"},
    {"NoExtensionPointsAtEnd",
     true,
     0,
     nullptr,
     nullptr,
     {"C:\\DOCS\\README"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\README",
     8,
     14,
     "README"},
    {"TrailingDotGivesZeroExtension",
     true,
     0,
     nullptr,
     nullptr,
     {"C:\\DOCS\\README."},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\README.",
     8,
     0,
     "README."},
    {"RelativeNameTakenInInitialDir",
     false,
     OFN_FILEMUSTEXIST,
     nullptr,
     "C:\\DOCS",
     {"a.rtf"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\a.rtf",
     8,
     10,
     "a.rtf"},
    {"LongTitleTruncated",
     true,
     0,
     nullptr,
     nullptr,
     {"C:\\DOCS\\VERYLONGNAME.TEXT"},
     {},
     0,
     TRUE,
     0,
     "C:\\DOCS\\VERYLONGNAME.TEXT",
     8,
     21,
     "VERYLONGNAME.TE"},
    {"BufferTooSmall",
     false,
     OFN_FILEMUSTEXIST,
     nullptr,
     nullptr,
     {"C:\\DOCS\\A.RTF"},
     {},
     10,
     FALSE,
     FNERR_BUFFERTOOSMALL,
     nullptr,
     0,
     0,
     nullptr},
    {"Cancelled",
     false,
     OFN_FILEMUSTEXIST,
     nullptr,
     nullptr,
     {nullptr},
     {},
     0,
     FALSE,
     0,
     nullptr,
     0,
     0,
     nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase; without it a failing case would be printed as raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.behaviour;
}

// CommDlgTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class FileDialogTest : public CommDlgTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileDialogTest, ChecksThePickAndFillsTheStructure) {
    const FileCase& c = GetParam();
    for (const char* p : c.picks) p ? user_.PickFile(p) : user_.CancelPick();
    for (const auto& [text, answer] : c.boxes) user_.ExpectBox(text, answer);
    OPENFILENAME ofn = Ofn(c.flags);
    ofn.lpstrDefExt = c.defExt;
    ofn.lpstrInitialDir = c.initialDir;
    // Only the size told to the dialog shrinks; file_ keeps its 128 bytes.
    if (c.maxFile) ofn.nMaxFile = c.maxFile;
    BOOL ok = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    ASSERT_EQ(ok, c.result);
    // Cancelling also returns FALSE, but with error 0; the code is what tells it from a failure.
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    // Each pick answers one showing of the dialog, so a refused pick followed by a good one counts
    // two.
    EXPECT_EQ(user_.CommonDialogs().size(), c.picks.size());
    // On this error the first two bytes of the file buffer hold the size needed, here 13
    // characters and the terminator, 14, against the 10 offered. They are copied out because a
    // char buffer need not be aligned for a WORD.
    if (c.error == FNERR_BUFFERTOOSMALL) {
        WORD needed = 0;
        std::memcpy(&needed, file_, sizeof needed);
        EXPECT_EQ(needed, std::strlen("C:\\DOCS\\A.RTF") + 1);
    }
    // Rows that fail carry no expected name or offsets, so there is nothing more to compare.
    if (!c.result) return;
    EXPECT_STREQ(file_, c.file);
    EXPECT_EQ(ofn.nFileOffset, c.offset);
    EXPECT_EQ(ofn.nFileExtension, c.extension);
    EXPECT_STREQ(title_, c.fileTitle);
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

// The behaviour becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores, with no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, FileDialogTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.behaviour); });

// Nothing is queued in the user, and the empty dialog list at the end shows that each structure
// was refused before anyone was asked.
TEST_F(CommDlgTest, FileDialogRejectsBadStructuresWithoutAsking) {
    struct Case {
        const char* behaviour;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(OPENFILENAME&);
        DWORD error;
    };
    const Case cases[] = {
        {"wrong size", [](OPENFILENAME& o) { o.lStructSize = 10; }, CDERR_STRUCTSIZE},
        {"no buffer", [](OPENFILENAME& o) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
        {"hook flag without hook", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLEHOOK; },
         CDERR_NOHOOK},
        {"template flag without template", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLETEMPLATE; },
         CDERR_NOTEMPLATE},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that one case's damage doesn't carry over to the next.
        OPENFILENAME ofn = Ofn(0);
        c.spoil(ofn);
        EXPECT_FALSE(GetOpenFileName(&ofn)) << c.behaviour;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.behaviour;
    }
    EXPECT_TRUE(user_.CommonDialogs().empty());
}

TEST_F(CommDlgTest, UnscriptedFileDialogFailsWithItsTitle) {
    OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
    ofn.lpstrTitle = "Pick a Book";
    // The macro wants exactly one non-fatal failure containing the text. That one comes from the
    // unscripted dialog, so the inner EXPECT_FALSE has to hold, or there would be two.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(GetOpenFileName(&ofn)), "[Pick a Book]");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommDlgTest, PickForAnotherKindOfDialogFails) {
    user_.PickColor(RGB(1, 2, 3));
    OPENFILENAME ofn = Ofn(0);
    // The title is left null, so the failure names the dialog by its default title for saving.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(GetSaveFileName(&ofn)), "[Save As]");
    CHOOSECOLOR cc{};
    COLORREF custom[16] = {};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    EXPECT_TRUE(ChooseColor(&cc));  // the colour pick is still there for its own dialog
}

// Silent overrides only MessageBox, so the answers to the three dialogs come from the User base
// class. A plain TEST keeps the fixture's scripted user out of the way.
TEST(CommDlgDefaultUser, CancelsEveryCommonDialog) {
    struct Silent : User {
        int MessageBox(HWND, const std::string&, const std::string&, UINT) override {
            return IDCANCEL;
        }
    } silent;
    User* previous = SetUser(&silent);
    char file[64] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    COLORREF custom[16] = {};
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    LOGFONT lf{};
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // silent is a local, so the previous user has to be back before it goes out of scope. The
    // checks above are EXPECTs, which carry on after a failure; an ASSERT would return without
    // reaching this.
    SetUser(previous);
}

class ColourTest : public CommDlgTest {
protected:
    // The starting colour differs from the picked and the custom ones, so a result that was
    // changed or left alone shows up.
    CHOOSECOLOR Cc(DWORD flags) {
        CHOOSECOLOR cc{};
        cc.lStructSize = sizeof cc;
        cc.rgbResult = RGB(9, 9, 9);
        cc.lpCustColors = custom_;
        cc.Flags = flags;
        return cc;
    }
    // Only the first entry is given; the other fifteen are zero, which is black.
    COLORREF custom_[16] = {RGB(10, 20, 30)};
};

TEST_F(ColourTest, PickedColourComesBackAndCustomColoursStay) {
    user_.PickColor(RGB(0x12, 0x34, 0x56));
    CHOOSECOLOR cc = Cc(CC_RGBINIT);
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(custom_[0], RGB(10, 20, 30));
    EXPECT_EQ(user_.CommonDialogs(), std::vector<std::string>{"Color"});
}

TEST_F(ColourTest, CancelAndBadStructuresLeaveTheColour) {
    user_.CancelPick();
    CHOOSECOLOR cc = Cc(CC_RGBINIT);
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
    // The one cancel queued is used up, so from here on the structure has to be refused before the
    // user is asked.
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    // A fresh structure brings the custom colours back, leaving the hook flag with a null hook as
    // the only thing wrong.
    cc = Cc(CC_ENABLEHOOK);
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
}

// The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name
// stays terminated and a longer one is cut. A negative height means character height, not cell
// height.
LOGFONT Font(const char* face, SHORT height, SHORT weight, BYTE italic, BYTE underline) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// One row of the font table. Height and underline are given apart from the picks because what
// comes back can differ: an underline picked without CF_EFFECTS returns as 0.
struct FontCase {
    const char* behaviour;
    DWORD flags;
    std::vector<LOGFONT> picks;
    std::vector<const char*> boxes;
    BOOL result;
    DWORD error;
    SHORT height;  // of the font returned
    BYTE underline;
    // In tenths of a point, at 7.5 for each pixel of height, as at 96 pixels per inch: 16 pixels
    // give 120, 20 give 150, and 13 give 97.5, rounded to 98.
    SHORT pointSize;
    UINT fontType;
};

// The test sets limits of 8 to 10 points, so in the size row -16, which is 12 points, is refused
// and -13, just under 10, is taken. The last row names neither screen nor printer fonts and fails
// before asking, so it has no picks.
const FontCase kFontCases[] = {
    {"BoldItalicRoundTrip",
     CF_SCREENFONTS | CF_EFFECTS,
     {Font("Arial", -16, FW_BOLD, 1, 1)},
     {},
     TRUE,
     0,
     -16,
     1,
     120,
     SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE},
    {"RegularPrinterFont",
     CF_PRINTERFONTS,
     {Font("Courier", -20, FW_NORMAL, 0, 0)},
     {},
     TRUE,
     0,
     -20,
     0,
     150,
     PRINTER_FONTTYPE | REGULAR_FONTTYPE},
    {"EffectsDroppedWithoutFlag",
     CF_SCREENFONTS,
     {Font("Arial", -16, FW_NORMAL, 0, 1)},
     {},
     TRUE,
     0,
     -16,
     0,
     120,
     SCREEN_FONTTYPE | REGULAR_FONTTYPE},
    {"SizeOutsideLimitsWarnsAndAsksAgain",
     CF_SCREENFONTS | CF_LIMITSIZE,
     {Font("Arial", -16, FW_NORMAL, 0, 0), Font("Arial", -13, FW_NORMAL, 0, 0)},
     {"Size must be between 8 and 10 points."},
     TRUE,
     0,
     -13,
     0,
     98,
     SCREEN_FONTTYPE | REGULAR_FONTTYPE},
    {"NoFontKindIsAnError", 0, {}, {}, FALSE, CFERR_NOFONTS, 0, 0, 0, 0},
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.behaviour;
}

class FontTest : public CommDlgTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontTest, ChecksThePickAndFillsTheStructure) {
    const FontCase& c = GetParam();
    for (const auto& f : c.picks) user_.PickFont(f);
    for (const char* b : c.boxes) user_.ExpectBox(b, IDOK);
    // A face and height that no row picks, so a font left alone can be told from one filled in.
    LOGFONT lf = Font("Old", -10, FW_NORMAL, 0, 0);
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = c.flags | CF_INITTOLOGFONTSTRUCT;
    // The limits are set for every row but count only with CF_LIMITSIZE: the first row's 12 points
    // pass without a warning.
    cf.nSizeMin = 8;
    cf.nSizeMax = 10;
    ASSERT_EQ(ChooseFont(&cf), c.result);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    if (!c.result) {
        EXPECT_STREQ(lf.lfFaceName, "Old");
        return;
    }
    // The last pick is the one accepted, any earlier one having been refused. Rows that succeed
    // need at least one pick, as back() on an empty vector is undefined.
    const LOGFONT& last = c.picks.back();
    EXPECT_STREQ(lf.lfFaceName, last.lfFaceName);
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfWeight, last.lfWeight);
    EXPECT_EQ(lf.lfItalic, last.lfItalic);
    EXPECT_EQ(lf.lfUnderline, c.underline);
    EXPECT_EQ(cf.iPointSize, c.pointSize);
    EXPECT_EQ(cf.nFontType, c.fontType);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontTest, ::testing::ValuesIn(kFontCases),
                         [](const auto& info) { return std::string(info.param.behaviour); });

// Here the user is asked and declines, so the error stays 0, unlike the table's failing row, which
// ends with an error code.
TEST_F(CommDlgTest, CancelledFontLeavesTheLogFont) {
    user_.CancelPick();
    LOGFONT lf = Font("Old", -10, FW_NORMAL, 0, 0);
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(lf.lfFaceName, "Old");
}

}  // namespace
