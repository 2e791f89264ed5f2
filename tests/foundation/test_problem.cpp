// Tests of the problem record: the code and text each setter leaves (string-table texts with
// their arguments, the fallbacks, file exceptions by cause, word-index results, the sibling
// libraries' and a rule context's last errors), the raising of "TFXPROPAGATE", the code 9999
// under an application-like handler, and the message box with and without a main frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "foundation/problem.h"
#include "platform/afx/afx_file.h"
#include "platform/libs/qvcmp/qvcmp.h"
#include "platform/libs/qvftr/qvftr.h"
#include "platform/libs/qvlib/qvlib.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/libs/qvstl/qvstl.h"
#include "platform/testing/scripted_user.h"
#include "tfx/tfx_error.h"

namespace {

// Records what is raised; with copyBack it also does what the application's handler does:
// every Tfx error becomes the current problem with code 9999.
class AppHandler : public CTfxError {
public:
    explicit AppHandler(bool copyBack) : copyBack_(copyBack) {}
    // The entry is recorded before the copy back. The copy passes FALSE so that it does not raise:
    // with TRUE it would call this handler again from within itself. The base handler still runs
    // afterwards.
    void OnError() override {
        keys.push_back(GetKey());
        texts.push_back(GetText());
        if (copyBack_) SetProblemText(kTfxProblemCode, GetText().c_str(), FALSE);
        CTfxError::OnError();
    }
    // Filled together, so keys[i] and texts[i] belong to the same raised error.
    std::vector<std::string> keys, texts;

private:
    bool copyBack_;
};

// Starts each test from a known problem, code 1 with "earlier text", rather than from an empty
// record. A setter that leaves the record alone can then be told from one that clears it.
class Problem : public ::testing::Test {
protected:
    void SetUp() override {
        theProblem = CProblem();
        // The handler is already in place when this runs. FALSE keeps the text from being raised,
        // so each test starts with empty keys and texts.
        SetProblemText(1, "earlier text", FALSE);
    }
    // Without copying back, the codes that the setters store stay visible; with it they would all
    // read 9999. The scope is declared after the handler and so ends before it.
    AppHandler handler{false};
    CTfxErrorScope scope{&handler};
};

const char kNotFound[] =
    "The file \"C:\\DOCS\\A.RTF\" could not be found.\n\nEnsure that the path and filename are "
    "correct.";
// Stands in wherever the string table has no text for a code: here for 1999, for 9999 and for
// 2127, the code of a file exception without a cause.
const char kUnknown[] = "An internal problem occurred (unknown error condition).";
const char kMemory[] =
    "Insufficient memory to perform requested operation.\n\nPlease close other windows or "
    "applications and try again.";
const char kUncaught[] = "An internal problem occurred (uncaught error condition).";

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. The id serves twice, as the argument to SetProblem and as the code expected
// afterwards.
struct StringCase {
    const char* name;
    UINT id;
    const char *a1, *a2, *a3;
    const char* text;
};

// A null argument fills its placeholder with nothing, and arguments without a placeholder are
// dropped. Arguments are inserted as plain text: the "%s %d" inside a file name comes out
// unchanged. A missing string keeps its code, 1999, and changes just the text.
const StringCase kStringCases[] = {
    {"FillsThePlaceholder", 2129, "C:\\DOCS\\A.RTF", nullptr, nullptr, kNotFound},
    {"NullArgumentGivesEmptyText", 2129, nullptr, nullptr, nullptr,
     "The file \"\" could not be found.\n\nEnsure that the path and filename are correct."},
    {"TwoPlaceholders", 2137, "C:\\X", "C", nullptr,
     "A hardware problem occurred whilst accessing \"C:\\X\".\n\nCheck that drive \"C\" is OK."},
    {"NoPlaceholderIgnoresArguments", 2213, "unused", nullptr, nullptr,
     "A build is already in progress."},
    {"MissingStringGivesTheUnknownTextUnformatted", 1999, "arg", nullptr, nullptr, kUnknown},
    {"PerCentInAnArgumentIsKept", 2129, "C:\\100%s %d.TXT", nullptr, nullptr,
     "The file \"C:\\100%s %d.TXT\" could not be found.\n\nEnsure that the path and filename "
     "are correct."},
    {"ProjectFileText", 2211, "C:\\B.QVJ", nullptr, nullptr,
     "The file \"C:\\B.QVJ\" is not an Quorvel Project file."},
};

// Combines the fixture with the table, so each row runs as a test of its own with a fresh handler
// and a fresh problem record.
class ProblemStrings : public Problem, public ::testing::WithParamInterface<StringCase> {};

TEST_P(ProblemStrings, SetProblemGivesCodeTextAndRaisesTheText) {
    const StringCase& c = GetParam();
    SetProblem(c.id, c.a1, c.a2, c.a3);
    EXPECT_EQ(GetProblemCode(), static_cast<SHORT>(c.id));
    EXPECT_STREQ(GetProblemText(), c.text);
    // An ASSERT, because the next line reads texts[0], which does not exist if nothing was raised.
    // The key is the same for every row; what went wrong is told by the text.
    ASSERT_EQ(handler.keys, std::vector<std::string>{"TFXPROPAGATE"});
    EXPECT_EQ(handler.texts[0], c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, ProblemStrings, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The inner scope puts a copying handler in front of the fixture's. SetProblem stores 2129 and
// raises the text, and the handler then writes the same text back under 9999. Code that runs under
// such a handler must therefore go by the text, since the specific code is lost by the time
// SetProblem returns.
TEST_F(Problem, UnderTheApplicationsHandlerTheCodeReads9999) {
    AppHandler app(true);
    CTfxErrorScope appScope(&app);
    SetProblem(2129, "C:\\DOCS\\A.RTF");
    EXPECT_EQ(GetProblemCode(), 9999);
    EXPECT_STREQ(GetProblemText(), kNotFound);
    EXPECT_EQ(TfxGetErrorKey(), "TFXPROPAGATE");
    EXPECT_EQ(TfxGetErrorText(), kNotFound);
}

// 9999 is the code the copying handler writes itself. It has no string of its own and therefore
// gets the unknown text, and unlike the other ids it raises nothing.
TEST_F(Problem, Id9999IsNotRaised) {
    SetProblem(9999);
    EXPECT_EQ(GetProblemCode(), 9999);
    EXPECT_STREQ(GetProblemText(), kUnknown);
    EXPECT_TRUE(handler.keys.empty());
}

// The limit applies to the finished text, not to the argument. The opening words and the quote
// take 32 bytes, which leaves 480 of the 600 letters; the closing quote and the rest of the
// sentence are cut off. A text given directly has the same limit.
TEST_F(Problem, LongTextsAreCutAt512Bytes) {
    const std::string path(600, 'P');
    SetProblem(2128, path.c_str());
    const std::string text = GetProblemText();
    EXPECT_EQ(text.size(), 512u);
    EXPECT_EQ(text.substr(0, 32), "A problem was encountered with \"");
    SetProblemText(5, std::string(700, 't').c_str(), FALSE);
    EXPECT_EQ(std::string(GetProblemText()).size(), 512u);
}

TEST_F(Problem, SetProblemTextRaisesOnlyWhenAsked) {
    SetProblemText(42, "quiet", FALSE);
    EXPECT_TRUE(handler.keys.empty());
    // The lone per cent sign shows that the text is passed on as it is and not used as a format.
    SetProblemText(43, "loud 100%", TRUE);
    EXPECT_EQ(GetProblemCode(), 43);
    EXPECT_EQ(handler.keys, std::vector<std::string>{"TFXPROPAGATE"});
    EXPECT_EQ(handler.texts, std::vector<std::string>{"loud 100%"});
}

TEST_F(Problem, FileProblemsByCause) {
    // Indexed by the cause, so the order must follow the CFileException causes from none (0) to
    // endOfFile (14), 15 entries in all. The text for cause 10 has a second placeholder for the
    // drive; SetFileProblem hands over just the path, so the quotes there stay empty.
    const char* const expected[] = {
        kUnknown,
        "A problem was encountered with \"C:\\DOCS\\MIX.TXT\".  Check the file exists and is "
        "accessible.",
        "The file \"C:\\DOCS\\MIX.TXT\" could not be found.\n\nEnsure that the path and filename "
        "are correct.",
        "The path \"C:\\DOCS\\MIX.TXT\" could not be found.\n\nEnsure that the path is correct.",
        "Insufficient windows resources to open \"C:\\DOCS\\MIX.TXT\".\n\nPlease close other "
        "windows or applications and try again.",
        "The file \"C:\\DOCS\\MIX.TXT\" could not be accessed.\n\nIt may be in use by another "
        "application or user.",
        "The file \"C:\\DOCS\\MIX.TXT\" could not accessed due to an internal problem.",
        "Unable to remove \"C:\\DOCS\\MIX.TXT\" as it is the current directory.\n\nChange to a "
        "different directory and try again.",
        "The directory \"C:\\DOCS\\MIX.TXT\" is full.\n\nPlease specify a different directory "
        "and try again.",
        "A problem was encountered accessing the file \"C:\\DOCS\\MIX.TXT\".\n\nThere may be a "
        "hardware fault.",
        "A hardware problem occurred whilst accessing \"C:\\DOCS\\MIX.TXT\".\n\nCheck that drive "
        "\"\" is OK.",
        "A sharing violation occurred whilst accessing \"C:\\DOCS\\MIX.TXT\".\n\nIt may be in use "
        "by another application or user.",
        "A lock violation occurred whilst accessing \"C:\\DOCS\\MIX.TXT\".\n\nIt may be in use by "
        "another application or user.",
        "Drive \"C:\\DOCS\\MIX.TXT\" is full.\n\nDelete some files on the drive, or specify a new "
        "drive and try again.",
        "The end of the file \"C:\\DOCS\\MIX.TXT\" was encountered.",
    };
    for (int cause = CFileException::none; cause <= CFileException::endOfFile; ++cause) {
        SCOPED_TRACE(cause);
        SetFileProblem(CFileException(cause), "c:\\docs\\Mix.txt");
        // The code is the cause plus 2127: fileNotFound is 2 and gives 2129, endOfFile is 14 and
        // gives 2141. The string ids must keep this order for the sum to hold.
        EXPECT_EQ(GetProblemCode(), 2127 + cause);
        EXPECT_STREQ(GetProblemText(), expected[cause]);
        // The path is stored in upper case in the record too, not just in the text.
        EXPECT_EQ(theProblem.m_path, "C:\\DOCS\\MIX.TXT");
    }
}

// Results 1 and 2 share the general file problem, which names the path, and 4 means too little
// memory. The other values tried, among them 0, end in the uncaught text, so the function is meant
// to be called for a failure and not to test for one.
TEST_F(Problem, WordIndexResults) {
    const struct {
        int result;
        SHORT code;
        const char* text;
    } cases[] = {
        {1, 2128,
         "A problem was encountered with \"C:\\X.QVV\".  Check the file exists and is accessible."},
        {2, 2128,
         "A problem was encountered with \"C:\\X.QVV\".  Check the file exists and is accessible."},
        {4, 2001, kMemory},
        {0, 2000, kUncaught},
        {5, 2000, kUncaught},
        {6, 2000, kUncaught},
    };
    for (const auto& c : cases) {
        SetWordIndexProblem(c.result, "C:\\X.QVV");
        EXPECT_EQ(GetProblemCode(), c.code) << c.result;
        EXPECT_STREQ(GetProblemText(), c.text) << c.result;
    }
}

// Sibling libraries.

class ProblemLibraries : public Problem {
protected:
    // Overrides the fixture's SetUp, so that one has to be called by hand; otherwise the record
    // would keep the last test's problem. A link handle of 0 means that registering failed.
    void SetUp() override {
        Problem::SetUp();
        link = QVLNKREGISTER();
        ASSERT_NE(link, 0u);
    }
    // The libraries keep their last error outside the fixture, under the handle 7 that these tests
    // share, and qvlib keeps one without a handle. Clearing them stops a text from reaching a
    // later test.
    void TearDown() override {
        QVLNKDEREGISTER(link);
        QvcmpSetLastError(7, 0, nullptr);
        QvftrSetLastError(7, 0, nullptr);
        QvstlSetLastError(7, 0, nullptr);
        QvlibSetLastError(0, nullptr);
    }
    QVLNKHANDLE link = 0;
};

// Each library gets a code and a text of its own before the first lookup, so a component that asks
// the wrong library gives a visible mismatch.
TEST_F(ProblemLibraries, EachComponentGivesItsCodeAndText) {
    QvcmpSetLastError(7, 31, "compiler 100% failed");
    QvftrSetLastError(7, 32, "concordance failed");
    QvstlSetLastError(7, 33, "style file failed");
    QvlibSetLastError(34, "run time failed");
    // The link library's error is produced by a real failure, removing a node that is not there.
    // Its text is then read from the library and not spelled out here, so the test does not depend
    // on the wording.
    QVLNKREMOVENODE(link, "missing");
    std::string linkText;
    QVLNKLASTERRORMSG(link, linkText);
    const struct {
        int component;
        DWORD handle;
        SHORT code;
        std::string text;
    } cases[] = {
        {kProblemCompiler, 7, 31, "compiler 100% failed"},
        {kProblemLinkDatabase, link, QVLNK_ERR_NOTFOUND, linkText},
        {kProblemConcordance, 7, 32, "concordance failed"},
        {kProblemLibrary, 0, 34, "run time failed"},
        {kProblemStyleFile, 7, 33, "style file failed"},
    };
    for (const auto& c : cases) {
        // The handler collects over the whole test. Emptying it for each row lets the checks below
        // demand exactly one raise.
        handler.keys.clear();
        handler.texts.clear();
        SetProblemFromLibrary(c.component, c.handle);
        EXPECT_EQ(GetProblemCode(), c.code) << c.component;
        EXPECT_EQ(GetProblemText(), c.text) << c.component;
        EXPECT_EQ(handler.keys, std::vector<std::string>{"TFXPROPAGATE"}) << c.component;
        EXPECT_EQ(handler.texts, std::vector<std::string>{c.text}) << c.component;
    }
}

// The two limits differ by one. The compiler's text passes through a 512-byte buffer whose last
// byte is the terminator, which leaves 511 characters. The run-time library's text is cut at the
// record's own limit, 512.
TEST_F(ProblemLibraries, LibraryTextsAreCutToTheirBuffer) {
    QvcmpSetLastError(7, 1, std::string(600, 'c').c_str());
    SetProblemFromLibrary(kProblemCompiler, 7);
    EXPECT_EQ(std::string(GetProblemText()), std::string(511, 'c'));
    QvlibSetLastError(2, std::string(600, 'l').c_str());
    SetProblemFromLibrary(kProblemLibrary, 0);
    EXPECT_EQ(std::string(GetProblemText()).size(), 512u);
}

// One library error, 128, leads to two problems, depending on the argument set beforehand. With a
// file name there it becomes 2211, which names that file; without one it becomes 2212, which needs
// no name. Callers should therefore set the argument before they ask.
TEST_F(ProblemLibraries, LinkDatabaseNotAProjectFile) {
    ASSERT_FALSE(QVLNKOPEN(link, "C:\\NOWHERE\\NONE.QVJ"));
    ASSERT_EQ(QVLNKLASTERRORCODE(link), 128);

    SetProblemFromLibrary(kProblemLinkDatabase, link);
    EXPECT_EQ(GetProblemCode(), 2212) << "no argument was ever set";
    EXPECT_STREQ(GetProblemText(),
                 "Could not create new file.  Please check available disk space and permission "
                 "settings.");

    SetProblemArgument("C:\\BOOKS\\GUIDE.QVJ");
    // Drops what the first lookup raised, so the later check can show that replacing the library's
    // code does not raise a second time.
    handler.keys.clear();
    SetProblemFromLibrary(kProblemLinkDatabase, link);
    EXPECT_EQ(GetProblemCode(), 2211);
    EXPECT_STREQ(GetProblemText(),
                 "The file \"C:\\BOOKS\\GUIDE.QVJ\" is not an Quorvel Project file.");
    EXPECT_EQ(handler.keys, std::vector<std::string>{"TFXPROPAGATE"}) << "raised once";

    // An empty argument counts as none, so this is the way to take back an earlier one.
    SetProblemArgument("");
    SetProblemFromLibrary(kProblemLinkDatabase, link);
    EXPECT_EQ(GetProblemCode(), 2212);
}

// The code 128 is chosen with care: from the link database it turns into 2211 or 2212, while from
// a rule context it passes through with its own text. The replacement depends on the component and
// not on the number alone.
TEST_F(ProblemLibraries, RuleContextGivesItsCodeAndText) {
    RuleContext* context = CreateRuleContext();
    ASSERT_NE(context, nullptr);
    SetRuleError(context, 128, "Rule 3: unknown variable {x}");
    SetProblemFromLibrary(kProblemRuleContext, *context);
    // The checks after creation are EXPECTs, so a failing one still lets the test reach
    // DestroyRuleContext.
    EXPECT_EQ(GetProblemCode(), 128);
    EXPECT_STREQ(GetProblemText(), "Rule 3: unknown variable {x}");
    EXPECT_EQ(handler.texts, std::vector<std::string>{"Rule 3: unknown variable {x}"});
    DestroyRuleContext(context);
}

// No component has the number 3, so nothing is fetched and the record keeps what SetUp put there.
// It is raised all the same, which means that a wrong number shows up as a repeat of the previous
// problem.
TEST_F(ProblemLibraries, UnknownComponentKeepsTheProblemButRaisesIt) {
    SetProblemFromLibrary(3, 7);
    EXPECT_EQ(GetProblemCode(), 1);
    EXPECT_STREQ(GetProblemText(), "earlier text");
    EXPECT_EQ(handler.keys, std::vector<std::string>{"TFXPROPAGATE"});
    EXPECT_EQ(handler.texts, std::vector<std::string>{"earlier text"});
}

// The key given by the caller is raised unchanged instead of "TFXPROPAGATE". The fixture's handler
// does not copy back, so the 9999 in the record comes from the callback itself.
TEST_F(Problem, SetupCallbackKeepsTheToolkitsKeyAndSets9999) {
    SetupProblemCallback("TSTKARCHIVE", "Archive 50% damaged");
    EXPECT_EQ(handler.keys, std::vector<std::string>{"TSTKARCHIVE"});
    EXPECT_EQ(handler.texts, std::vector<std::string>{"Archive 50% damaged"});
    EXPECT_EQ(TfxGetErrorKey(), "TSTKARCHIVE");
    EXPECT_EQ(GetProblemCode(), 9999);
    EXPECT_STREQ(GetProblemText(), "Archive 50% damaged");
}

// The argument and the path are kept apart from the code and text. SetFileProblem replaces the
// path and leaves the argument, and SetProblem touches neither, so both stay until their own
// setter runs again.
TEST_F(Problem, ArgumentAndPathOutliveLaterProblems) {
    SetProblemArgument("C:\\P.QVJ");
    SetFileProblem(CFileException(CFileException::fileNotFound), "c:\\a.txt");
    SetProblem(2000);
    EXPECT_EQ(theProblem.m_argument, "C:\\P.QVJ");
    EXPECT_EQ(theProblem.m_path, "C:\\A.TXT");
}

// Showing.

class FakeFrame : public IProblemFrame {
public:
    BOOL IsAlwaysOnTop() override {
        calls.push_back("IsAlwaysOnTop");
        return onTop;
    }
    void SetAlwaysOnTop(BOOL on) override {
        calls.push_back(on ? "SetAlwaysOnTop(1)" : "SetAlwaysOnTop(0)");
        onTop = on;
    }
    void MakeTopmost() override { calls.push_back("MakeTopmost"); }
    HWND GetLastActivePopup() override {
        calls.push_back("GetLastActivePopup");
        // An arbitrary value that nothing else here returns; finding it as the box's owner proves
        // that the popup was asked for.
        return HandleFromWord<HWND>(0x1234);
    }
    BOOL onTop = FALSE;
    std::vector<std::string> calls;
};

TEST_F(Problem, ShowWithoutFrameHasNoOwner) {
    qvtest::ScriptedUser user;
    // The answer has to be scripted before the box appears. A part of the text is enough to match
    // it; the whole text is compared further down.
    user.ExpectBox("could not be found", IDOK);
    SetProblem(2129, "C:\\50% OFF.DOC");
    ShowProblem();
    ASSERT_EQ(user.Asked().size(), 1u);
    const auto& box = user.Asked()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, "Quorvel Author");
    EXPECT_EQ(box.type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(box.text,
              "The file \"C:\\50% OFF.DOC\" could not be found.\n\nEnsure that the path and "
              "filename are correct.");
}

TEST_F(Problem, ShowWithFrameMakesItTopmostAndRestoresItsState) {
    // Both states are needed: a frame that was on top must end up so again, and one that was not
    // must not stay on top after the box.
    for (BOOL wasOnTop : {FALSE, TRUE}) {
        FakeFrame frame;
        frame.onTop = wasOnTop;
        // The frame is held as a pointer to this loop's local object, so the previous one is kept
        // and put back before the object goes away.
        IProblemFrame* previous = SetProblemFrame(&frame);
        qvtest::ScriptedUser user;
        user.ExpectBox("A build is already in progress.", IDOK);
        ReportProblem(2213);
        // Stands ahead of the ASSERT, which leaves the test when it fails and would otherwise
        // leave the pointer to a destroyed frame in place.
        SetProblemFrame(previous);
        ASSERT_EQ(user.Asked().size(), 1u);
        EXPECT_EQ(user.Asked()[0].owner, HandleFromWord<HWND>(0x1234));
        // The state is read before MakeTopmost changes it, the owner is asked for once the frame
        // is topmost, and the state read first is put back last.
        EXPECT_EQ(frame.calls,
                  (std::vector<std::string>{"IsAlwaysOnTop", "MakeTopmost", "GetLastActivePopup",
                                            wasOnTop ? "SetAlwaysOnTop(1)" : "SetAlwaysOnTop(0)"}));
        EXPECT_EQ(GetProblemCode(), 2213);
    }
}

// Fetches the library's error and shows it in one call. With no frame set here, the box is all
// there is to check.
TEST_F(ProblemLibraries, ReportLibraryProblemShowsTheLibrarysText) {
    qvtest::ScriptedUser user;
    QvstlSetLastError(7, 12, "Style file is locked");
    user.ExpectBox("Style file is locked", IDOK);
    ReportLibraryProblem(kProblemStyleFile, 7);
    EXPECT_EQ(user.Asked().size(), 1u);
}

}  // namespace
