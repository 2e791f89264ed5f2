// Tests of error reporting by key: templates from resources and their placeholders, explicit
// texts, the missing-template fallback, showing, critical errors, the handler stack and scopes,
// the translators of errno, DOS and program-start codes, allocation and the assertion report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/crt.h"
#include "platform/kernel/debug.h"
#include "platform/testing/scripted_user.h"
#include "tests/support/recording_handler.h"
#include "tfx/tfx_error.h"

namespace {

using tfxtest::PushedHandler;
using tfxtest::RecordingHandler;
using tfxtest::Reported;

// The expected texts are spelled out in full with the argument already in place, so a change in
// either the template or the filling of it shows up.
const char kNotFoundAtA[] =
    "The file \"C:\\A.TXT\" could not be found.\n\nEnsure that the path and filename are correct.";
// Text of the report that comes first when a key has no template of its own.
const char kResData[] =
    "Could not load data resource.\n\nPlease close other windows or applications and try again.";
const char kCritical[] =
    "The system is unstable.\n\nYou should save your work in a new file and close down as soon as "
    "possible.";

// googletest builds a new fixture for each test, so each body starts with a fresh recording
// handler on top of the stack. Free functions such as TfxError and TfxGetErrorText work on that
// handler, and handler() gives direct access to the same object.
class TfxErrorTest : public testing::Test {
protected:
    RecordingHandler& handler() { return pushed_.handler; }

private:
    PushedHandler pushed_;
};

// A raise sets key, text and error state and reports once, but shows nothing: IsShown stays false
// until TfxShowError. The template getter is empty after a raise by key, although the text was
// filled from a template.
TEST_F(TfxErrorTest, RaisingAKeyFillsItsTemplateAndCallsOnErrorOnce) {
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    EXPECT_EQ(TfxGetErrorKey(), "ERR_TFXFILENOTFOUND");
    EXPECT_EQ(TfxGetErrorText(), kNotFoundAtA);
    EXPECT_TRUE(TfxHasError());
    EXPECT_FALSE(handler().IsShown());
    EXPECT_EQ(handler().GetTemplate(), "");
    EXPECT_EQ(handler().reported, (std::vector<Reported>{{"ERR_TFXFILENOTFOUND", kNotFoundAtA}}));
}

// One call gives two reports. The failed lookup is reported first under its own key, then the
// requested key with the fallback text. The order matters, because the last report is the one that
// stays, so TfxIsError answers to the key the caller raised.
TEST_F(TfxErrorTest, KeyWithoutTemplateReportsResDataThenTheFallbackText) {
    TfxError("ERR_TFXNOSUCHKEY", "unused %s", "also unused");
    EXPECT_EQ(handler().reported,
              (std::vector<Reported>{{"ERR_TFXRESDATA", kResData},
                                     {"ERR_TFXNOSUCHKEY", "Problem ERR_TFXNOSUCHKEY occurred."}}));
    EXPECT_TRUE(TfxIsError("ERR_TFXNOSUCHKEY"));
}

// The key itself holds percent signs here. It goes into the fallback text as it stands, so "%s"
// and "%%" survive and "arg" is dropped.
TEST_F(TfxErrorTest, FallbackTextTakesNoArgumentsAndIsNeverFormatted) {
    TfxError("100%s%d%%", "arg");
    EXPECT_EQ(TfxGetErrorText(), "Problem 100%s%d%% occurred.");
}

// One call of SetError: the template, up to three arguments where null means not given, and the
// whole text expected.
struct SubstitutionCase {
    const char* templ;
    const char* a1;
    const char* a2;
    const char* a3;
    const char* message;
};

// Only the pair "%s" is replaced, and "%%" is no escape. In "100% sure %d %%s" the first percent
// sign of "%%s" stays and the second forms "%s" with the letter after it, so "q" gives "%q". With
// at least one argument given, a placeholder left over becomes empty; with none given, the
// template is kept whole, "%s" included.
const SubstitutionCase kSubstitutionCases[] = {
    {"A %s B %s C", "x", nullptr, nullptr, "A x B  C"},  // placeholder without an argument
    {"%s-%s-%s", nullptr, "y", nullptr, "-y-"},          // a null argument is empty text
    {"%s|%s|%s|%s", "a", "b", "c", "a|b|c|"},            // more placeholders than arguments
    {"%s %s", "one", "two", "three", "one two"},         // more arguments than placeholders
    {"100% sure %d %%s", "q", nullptr, nullptr, "100% sure %d %q"},
    {"%S %x %", "a", nullptr, nullptr, "%S %x %"},
    {"%s%s", "%s", "%d", nullptr, "%s%d"},  // arguments are not formatted again
    {"keep %s and 50%", nullptr, nullptr, nullptr, "keep %s and 50%"},  // no argument: verbatim
    {"", "a", nullptr, nullptr, ""},
};

// Needs no pushed handler, since the test calls its own local handler directly.
class TfxErrorSubstitution : public testing::TestWithParam<SubstitutionCase> {};

// SetError works on a handler that was never pushed: key, text and error state belong to the
// object, not to the stack.
TEST_P(TfxErrorSubstitution, ReplacesOnlyPercentS) {
    const SubstitutionCase& c = GetParam();
    RecordingHandler h;
    h.SetError("KEY", c.templ, c.a1, c.a2, c.a3);
    EXPECT_EQ(h.GetText(), c.message);
    EXPECT_EQ(h.GetKey(), "KEY");
    EXPECT_TRUE(h.HasError());
}

// Each row runs as a test of its own, so one failing template does not hide the rows after it.
INSTANTIATE_TEST_SUITE_P(Templates, TfxErrorSubstitution, testing::ValuesIn(kSubstitutionCases));

// TfxSetError takes a finished text and leaves "%s" in it alone, which lets callers pass on
// messages that hold percent signs. TfxSetErrorCtx does fill placeholders when it is given an
// argument.
TEST_F(TfxErrorTest, ExplicitTextsPassVerbatim) {
    for (const char* key : {"TFXPROPAGATE", "FINDEXEC", "QVWPCOMM"}) {
        TfxSetError(key, "Disk 100% full: %s, %d%% done");
        EXPECT_EQ(TfxGetErrorKey(), key);
        EXPECT_EQ(TfxGetErrorText(), "Disk 100% full: %s, %d%% done");
    }
    TfxSetErrorCtx("FINDEXEC", "Cannot run %s", "X.EXE", nullptr, nullptr, nullptr);
    EXPECT_EQ(TfxGetErrorText(), "Cannot run X.EXE");
    // Three from the loop and one from TfxSetErrorCtx: explicit texts are reported to the handler
    // just as raised keys are.
    EXPECT_EQ(handler().reported.size(), 4u);
}

// A printf-style formatter would fold "%%" into one sign and look for arguments for "%d" and "%x".
// The substitution touches "%s" alone, so the rest comes out as the template has it.
TEST_F(TfxErrorTest, ResourceTemplateKeepsItsOtherPercentSigns) {
    TfxErrorCtx("TFXTEST_PERCENT", "here", nullptr, nullptr, nullptr);
    EXPECT_EQ(TfxGetErrorText(), "100%% of %d at here; %x");
}

// The template names a path and a drive, but only the path is given. The drive's placeholder
// becomes empty text between its quotes rather than a visible "%s".
TEST_F(TfxErrorTest, SecondPlaceholderWithoutArgumentIsEmpty) {
    TfxError("ERR_TFXFILEHARDIO", "C:\\A.TXT");
    EXPECT_EQ(TfxGetErrorText(),
              "A hardware problem occurred whilst accessing \"C:\\A.TXT\".\n\nCheck that drive "
              "\"\" is OK.");
}

// This key sets an error that code can test for but the user never sees: it is marked as shown at
// the raise, so TfxShowError has nothing left to display.
TEST_F(TfxErrorTest, ErrorUnderKeyNoneCountsAsShown) {
    TfxError("ERR_TFXNONE");
    EXPECT_TRUE(TfxHasError());
    EXPECT_TRUE(handler().IsShown());
    qvtest::ScriptedUser user;  // no box expected
    TfxShowError();
    EXPECT_TRUE(user.Asked().empty());
}

// The first TfxShowError puts up the box and marks the error as shown; the second sees the mark
// and returns without a box. Showing does not clear the error, so callers can still test for it
// afterwards.
TEST_F(TfxErrorTest, ShowDisplaysEachErrorOnce) {
    qvtest::ScriptedUser user;
    user.ExpectBox("could not be found", IDOK);
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    TfxShowError();
    TfxShowError();
    ASSERT_EQ(user.Asked().size(), 1u);
    EXPECT_EQ(user.Asked()[0].text, kNotFoundAtA);
    EXPECT_EQ(user.Asked()[0].caption, "Quorvel Author");
    EXPECT_EQ(user.Asked()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(handler().IsShown());
    EXPECT_TRUE(TfxHasError());  // shown, still set

    // A new raise could be shown again, but clearing it first leaves nothing to show, so the count
    // of boxes stays at one.
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    TfxClearError();
    TfxShowError();
    EXPECT_EQ(user.Asked().size(), 1u);
}

TEST_F(TfxErrorTest, ShowUsesTheApplicationsCaption) {
    qvtest::ScriptedUser user;
    user.ExpectBox("could not be found", IDOK);
    std::string previous = TfxGetMessageCaption();
    TfxSetMessageCaption("Other Program");
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    TfxShowError();
    // The caption is shared by the whole program. It is put back before the ASSERT below, which
    // would leave the test at once on failure and pass "Other Program" on to later tests.
    TfxSetMessageCaption(previous);
    ASSERT_EQ(user.Asked().size(), 1u);
    EXPECT_EQ(user.Asked()[0].caption, "Other Program");
}

// Holds copies of the strings, so a record stays valid after the caller's buffers are gone.
struct BoxCall {
    std::string text, caption;
    UINT style;
};
// RecordBox is a free function with no object to write to, so its records go into a global, which
// the test must empty before use.
std::vector<BoxCall> g_boxes;
// Answers IDOK, as if the user had pressed the box's only button.
int RecordBox(LPCSTR text, LPCSTR caption, UINT style) {
    g_boxes.push_back({text, caption, style});
    return IDOK;
}

// With a function set, the box goes to it with the same text, caption and style as the default
// box, and the rule of one box for each error still holds: two shows give one record.
TEST_F(TfxErrorTest, ShowGoesThroughTheMessageBoxFunctionSet) {
    g_boxes.clear();
    qvtest::ScriptedUser user;  // no box of the window layer's own while the function is set
    // Takes the function out again even when an ASSERT ends the test early. On the normal path the
    // default is then simply set twice.
    struct Restore {
        ~Restore() { TfxSetMessageBoxFunction(nullptr); }
    } restore;
    TfxSetMessageBoxFunction(RecordBox);
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    TfxShowError();
    TfxShowError();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, kNotFoundAtA);
    EXPECT_EQ(g_boxes[0].caption, "Quorvel Author");
    EXPECT_EQ(g_boxes[0].style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(user.Asked().empty());
    // Null sets the default again: the layer's box, with no owner.
    TfxSetMessageBoxFunction(nullptr);
    user.ExpectBox("could not be found", IDOK);
    // A new raise is needed, because the earlier error is already marked as shown and would bring
    // up no box.
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    TfxShowError();
    EXPECT_EQ(g_boxes.size(), 1u);
    ASSERT_EQ(user.Asked().size(), 1u);
    EXPECT_EQ(user.Asked()[0].text, kNotFoundAtA);
}

// Clearing leaves the shown mark set rather than reset, which fits TfxShowError putting up no box
// for a cleared error. Key and text become empty, so the old key no longer matches.
TEST_F(TfxErrorTest, ClearEmptiesTheError) {
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    TfxClearError();
    EXPECT_FALSE(TfxHasError());
    EXPECT_TRUE(handler().IsShown());
    EXPECT_EQ(TfxGetErrorKey(), "");
    EXPECT_EQ(TfxGetErrorText(), "");
    EXPECT_FALSE(TfxIsError("ERR_TFXFILENOTFOUND"));
}

// Only the first call may interrupt the user, but the counter rises with each one: three calls
// give one box and a count of 3. The script expects a single box.
TEST_F(TfxErrorTest, CriticalShowsOnceAndCountsEveryCall) {
    qvtest::ScriptedUser user;
    user.ExpectBox("The system is unstable", IDOK);
    for (int i = 0; i < 3; ++i) handler().Critical();
    EXPECT_EQ(handler().GetCriticalCount(), 3);
    EXPECT_EQ(user.Asked().size(), 1u);
    EXPECT_EQ(handler().GetKey(), "ERR_TFXCRITICAL");
    EXPECT_EQ(handler().GetText(), kCritical);
}

// Case counts and the whole key must match: a key's beginning is not enough.
TEST_F(TfxErrorTest, IsErrorComparesKeysExactly) {
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    EXPECT_TRUE(TfxIsError("ERR_TFXFILENOTFOUND"));
    EXPECT_FALSE(TfxIsError("err_tfxfilenotfound"));
    EXPECT_FALSE(TfxIsError("ERR_TFXFILE"));
}

// Each value is set up to differ from a fresh handler: flags 7 from the constructor, a critical
// count of 2 from two calls, and a key and text from SetError. SetError comes last, so it replaces
// the critical text and leaves the error unshown, which is the state the copy must carry over.
TEST_F(TfxErrorTest, CopyFromTakesEveryField) {
    RecordingHandler source(7);
    qvtest::ScriptedUser user;
    // Needed for the first Critical call, which shows its box; the second one only counts.
    user.ExpectBox("The system is unstable", IDOK);
    source.Critical();
    source.Critical();
    source.SetError("KEY", "text %s", "x", nullptr, nullptr);

    TfxCopyError(source);
    EXPECT_EQ(handler().GetKey(), "KEY");
    EXPECT_EQ(handler().GetText(), "text x");
    EXPECT_TRUE(handler().HasError());
    EXPECT_FALSE(handler().IsShown());
    EXPECT_EQ(handler().GetFlags(), 7);
    EXPECT_EQ(handler().GetCriticalCount(), 2);
    EXPECT_TRUE(handler().reported.empty());  // copying is not raising
}

// Works without the fixture, so that the handler found first is the one present when nothing is
// pushed. Pop returns the handler it takes off, not the one that becomes current. The stack is
// given the address of a local object, so the Pop has to come before that object goes out of
// scope.
TEST(TfxErrorStack, PopRestoresTheHandlerCurrentBeforeThePush) {
    CTfxError* before = CTfxErrorStack::GetCurrent();
    ASSERT_NE(before, nullptr);  // the default handler
    RecordingHandler mine;
    CTfxErrorStack::Push(&mine);
    EXPECT_EQ(CTfxErrorStack::GetCurrent(), &mine);
    EXPECT_EQ(TfxGetErrorHandler(), &mine);
    EXPECT_EQ(CTfxErrorStack::Pop(), &mine);
    EXPECT_EQ(CTfxErrorStack::GetCurrent(), before);
}

// The default handler cannot be popped: Pop answers null and the current handler stays, so there
// is still one to report to.
TEST(TfxErrorStack, PopWithNothingPushedChangesNothing) {
    CTfxError* before = CTfxErrorStack::GetCurrent();
    EXPECT_EQ(CTfxErrorStack::Pop(), nullptr);
    EXPECT_EQ(CTfxErrorStack::GetCurrent(), before);
}

// When the inner block ends, outer is current again. TfxHasError then reads outer and finds
// nothing, because leaving a level does not pass its error down; that takes Propagate.
TEST(TfxErrorStack, ErrorsGoToTheCurrentHandlerOnly) {
    PushedHandler outer;
    {
        PushedHandler inner;
        TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
        EXPECT_EQ(inner.handler.reported.size(), 1u);
    }
    EXPECT_TRUE(outer.handler.reported.empty());
    EXPECT_FALSE(TfxHasError());
}

// Propagate copies from the current handler to the one below it and pops nothing, so the scope
// still takes off its own handler at the end. The flags travel too: the 3 given to top arrives
// beneath.
TEST(TfxErrorStack, PropagateCopiesTheTopErrorBeneathAndLeavesTheStack) {
    PushedHandler beneath;
    RecordingHandler top(3);
    CTfxErrorScope scope(&top);
    TfxError("ERR_TFXFILENOTFOUND", "C:\\A.TXT");
    CTfxErrorStack::Propagate();
    EXPECT_EQ(CTfxErrorStack::GetCurrent(), &top);
    EXPECT_EQ(beneath.handler.GetKey(), "ERR_TFXFILENOTFOUND");
    EXPECT_EQ(beneath.handler.GetText(), kNotFoundAtA);
    EXPECT_TRUE(beneath.handler.HasError());
    EXPECT_EQ(beneath.handler.GetFlags(), 3);
}

// A scope made with null must remember that it pushed nothing. If its destructor popped anyway, it
// would take off the handler pushed by someone else.
TEST(TfxErrorScope, NullHandlerPushesNothing) {
    PushedHandler pushed;
    {
        CTfxErrorScope none(nullptr);
        EXPECT_EQ(CTfxErrorStack::GetCurrent(), &pushed.handler);
    }
    EXPECT_EQ(CTfxErrorStack::GetCurrent(), &pushed.handler);  // the scope popped nothing
}

// A translator's raise: the key and its first argument (nullopt for none).
struct TranslationCase {
    // Unsigned holds the codes of the three translators; each test casts it to the parameter type
    // of the function it calls.
    unsigned code;
    const char* name;
    const char* key;
    // An absent argument and an empty one are kept apart: a null name passed on gives nullopt,
    // while a disk-full error without a name gives "".
    std::optional<std::string> first;
};

// raised keeps the key with its arguments, reported the key with the finished text. Exactly one
// report also shows that the key has a template, since a key without one is reported twice,
// ERR_TFXRESDATA first.
void ExpectOneRaise(const RecordingHandler& h, const TranslationCase& c) {
    ASSERT_EQ(h.raised.size(), 1u);
    EXPECT_EQ(h.raised[0].key, c.key);
    EXPECT_EQ(h.raised[0].a1, c.first);
    ASSERT_EQ(h.reported.size(), 1u);
    EXPECT_EQ(h.reported[0].key, c.key);
}

const char kOut[] = "D:\\OUT\\X.QVB";

// The codes are the run time's own DOS_ constants rather than the host's errno macros. Disk full
// is the one row group that changes the argument: "D:\OUT\X.QVB" is cut to "D:", and a null name
// becomes "". Numbers without a key of their own, such as DOS_EEXIST or 0, end in
// ERR_TFXFILEGENERIC with the name kept.
const TranslationCase kErrnoCases[] = {
    {crt::DOS_EPERM, kOut, "ERR_TFXFILEACCESSDENIED", kOut},
    {crt::DOS_EACCES, kOut, "ERR_TFXFILEACCESSDENIED", kOut},
    {crt::DOS_ENOENT, kOut, "ERR_TFXFILENOTFOUND", kOut},
    {crt::DOS_ENFILE, kOut, "ERR_TFXFILENOTFOUND", kOut},
    {crt::DOS_EIO, kOut, "ERR_TFXFILEHARDIO", kOut},
    {crt::DOS_EINVAL, kOut, "ERR_TFXFILEHARDIO", kOut},
    {crt::DOS_EBADF, kOut, "ERR_TFXFILEBADHANDLE", kOut},
    {crt::DOS_EMFILE, kOut, "ERR_TFXFILETOOMANYOPEN", kOut},
    {crt::DOS_ENOSPC, kOut, "ERR_TFXFILEDISKFULL", "D:"},
    {crt::DOS_ENOSPC, nullptr, "ERR_TFXFILEDISKFULL", ""},
    {crt::DOS_EDEADLOCK, kOut, "ERR_TFXFILESHAREVIOLATION", kOut},
    {crt::DOS_ENOMEM, kOut, "ERR_TFXFILEGENERIC", kOut},
    {crt::DOS_EEXIST, kOut, "ERR_TFXFILEGENERIC", kOut},
    {0, nullptr, "ERR_TFXFILEGENERIC", std::nullopt},
};

// The handler is pushed inside the loop, so each row starts with empty records. The second
// argument must arrive unchanged, even where the first one is replaced by the drive.
TEST(TfxReportErrno, RaisesTheKeyOfTheDosRunTimeNumber) {
    for (const TranslationCase& c : kErrnoCases) {
        SCOPED_TRACE(c.code);
        PushedHandler pushed;
        TfxReportErrno(static_cast<int>(c.code), c.name, "second", nullptr, nullptr);
        ExpectOneRaise(pushed.handler, c);
        EXPECT_EQ(pushed.handler.raised[0].a2, "second");
    }
}

TEST(TfxReportErrno, DiskFullNamesTheDrive) {
    PushedHandler pushed;
    TfxReportErrno(crt::DOS_ENOSPC, kOut, nullptr, nullptr, nullptr);
    EXPECT_EQ(TfxGetErrorText(),
              "Drive D: is full.\n\nDelete some files from the drive, or specify a new drive and "
              "try again.");
}

// The numbers must not be mixed with those of kExecCases: 6 is ERR_TFXFILEBADHANDLE here and
// ERR_TFXEXECSEPSEGS there. Several codes share one key, and codes without an entry, such as 1 or
// 80, fall back to ERR_TFXFILEGENERIC.
const TranslationCase kDosCases[] = {
    {2, kOut, "ERR_TFXFILENOTFOUND", kOut},
    {67, kOut, "ERR_TFXFILENOTFOUND", kOut},
    {3, kOut, "ERR_TFXFILEBADPATH", kOut},
    {15, kOut, "ERR_TFXFILEBADPATH", kOut},
    {4, kOut, "ERR_TFXFILETOOMANYOPEN", kOut},
    {35, kOut, "ERR_TFXFILETOOMANYOPEN", kOut},
    {5, kOut, "ERR_TFXFILEACCESSDENIED", kOut},
    {65, kOut, "ERR_TFXFILEACCESSDENIED", kOut},
    {82, kOut, "ERR_TFXFILEACCESSDENIED", kOut},
    {6, kOut, "ERR_TFXFILEBADHANDLE", kOut},
    {16, kOut, "ERR_TFXFILEREMOVECURRENT", kOut},
    {18, kOut, "ERR_TFXFILEDIRECTORYFULL", kOut},
    {25, kOut, "ERR_TFXFILEBADSEEK", kOut},
    {29, kOut, "ERR_TFXFILEHARDIO", kOut},
    {30, kOut, "ERR_TFXFILEHARDIO", kOut},
    {31, kOut, "ERR_TFXFILEHARDIO", kOut},
    {88, kOut, "ERR_TFXFILEHARDIO", kOut},
    {32, kOut, "ERR_TFXFILESHAREVIOLATION", kOut},
    {36, kOut, "ERR_TFXFILESHAREVIOLATION", kOut},
    {33, kOut, "ERR_TFXFILELOCKVIOLATION", kOut},
    {1, kOut, "ERR_TFXFILEGENERIC", kOut},
    {0, kOut, "ERR_TFXFILEGENERIC", kOut},
    {80, kOut, "ERR_TFXFILEGENERIC", kOut},
    {0xFFFF, nullptr, "ERR_TFXFILEGENERIC", std::nullopt},
};

TEST(TfxReportDosError, RaisesTheKeyOfTheDosErrorCode) {
    for (const TranslationCase& c : kDosCases) {
        SCOPED_TRACE(c.code);
        PushedHandler pushed;
        TfxReportDosError(static_cast<UINT>(c.code), c.name, nullptr, nullptr, nullptr);
        ExpectOneRaise(pushed.handler, c);
    }
}

const char kExe[] = "C:\\TOOLS\\X.EXE";

// Out of memory drops the name, so its first argument is absent although a name was passed. Code 3
// reports the directory instead of the program: "C:\TOOLS\X.EXE" gives "C:\TOOLS" without a
// closing backslash, and network paths are cut in the same way. Gaps in the numbering, such as 4,
// 17 or 22, give the generic key.
const TranslationCase kExecCases[] = {
    {0, kExe, "ERR_TFXOUTOFMEMORY", std::nullopt},
    {8, kExe, "ERR_TFXOUTOFMEMORY", std::nullopt},
    {2, kExe, "ERR_TFXFILENOTFOUND", kExe},
    {3, kExe, "ERR_TFXFILEBADPATH", "C:\\TOOLS"},
    {3, "\\\\SRV\\APPS\\BIN\\Y.EXE", "ERR_TFXFILEBADPATH", "\\\\SRV\\APPS\\BIN"},
    {5, kExe, "ERR_TFXEXECSHAREDYNAMIC", kExe},
    {6, kExe, "ERR_TFXEXECSEPSEGS", kExe},
    {10, kExe, "ERR_TFXEXECBADVER", kExe},
    {11, kExe, "ERR_TFXEXECBADEXEC", kExe},
    {12, kExe, "ERR_TFXEXECDIFFOS", kExe},
    {13, kExe, "ERR_TFXEXECDOS40", kExe},
    {14, kExe, "ERR_TFXEXECUNKNOWNTYPE", kExe},
    {15, kExe, "ERR_TFXEXECREALMODE", kExe},
    {16, kExe, "ERR_TFXEXECMULTDATA", kExe},
    {19, kExe, "ERR_TFXEXECCOMPRESSED", kExe},
    {20, kExe, "ERR_TFXEXECBADDLL", kExe},
    {21, kExe, "ERR_TFXEXECWIN32", kExe},
    {1, kExe, "ERR_TFXFILEGENERIC", kExe},
    {4, kExe, "ERR_TFXFILEGENERIC", kExe},
    {7, kExe, "ERR_TFXFILEGENERIC", kExe},
    {9, kExe, "ERR_TFXFILEGENERIC", kExe},
    {17, kExe, "ERR_TFXFILEGENERIC", kExe},
    {18, kExe, "ERR_TFXFILEGENERIC", kExe},
    {22, kExe, "ERR_TFXFILEGENERIC", kExe},
    {31, kExe, "ERR_TFXFILEGENERIC", kExe},
};

TEST(TfxReportExecError, RaisesTheKeyOfTheProgramStartResult) {
    for (const TranslationCase& c : kExecCases) {
        SCOPED_TRACE(c.code);
        PushedHandler pushed;
        TfxReportExecError(static_cast<UINT>(c.code), c.name, nullptr);
        ExpectOneRaise(pushed.handler, c);
    }
}

TEST(TfxReportExecError, Win32ResultFillsThePathIntoItsTemplate) {
    PushedHandler pushed;
    TfxReportExecError(21, kExe, nullptr);
    EXPECT_EQ(TfxGetErrorText(),
              "Win32 is required to run \"C:\\TOOLS\\X.EXE\" or associated application.");
}

// A size of 0 must still give a block, so that null can only mean failure. The largest size
// allowed is 0xFFFF; 0x10000, one byte more, gives null and one report.
TEST(TfxAlloc, AllocatesUpTo64KAndReportsFailure) {
    PushedHandler pushed;
    for (DWORD size : {DWORD{0}, DWORD{100}, DWORD{0xFFFF}}) {
        void* block = TfxAlloc(size);
        EXPECT_NE(block, nullptr) << size;
        // Blocks are released with std::free, so the allocator must take its memory from malloc.
        std::free(block);
    }
    EXPECT_TRUE(pushed.handler.reported.empty());
    EXPECT_EQ(TfxAlloc(0x10000), nullptr);
    ASSERT_EQ(pushed.handler.reported.size(), 1u);
    EXPECT_EQ(pushed.handler.reported[0].key, "ERR_TFXOUTOFMEMORY");
}

TEST(TfxAssertFailed, WritesFileLineAndExpressionToTheDebugOutput) {
    std::vector<std::string> pieces;
    // The hook refers to the local vector, so the previous hook has to be set back before this
    // test returns.
    auto previous = SetDebugOutputHook([&](const std::string& s) { pieces.push_back(s); });
    TfxAssertFailed("d:\\build\\tfx\\1.20\\wordidx.cpp", "pEntry != NULL", 417);
    SetDebugOutputHook(previous);
    std::string all;
    for (const std::string& p : pieces) all += p;
    EXPECT_EQ(all, "d:\\build\\tfx\\1.20\\wordidx.cpp(417): pEntry != NULL assertion failed.\r\n");
    // The report goes out in six writes. The text is compared after joining them, so where each
    // write begins is not checked.
    EXPECT_EQ(pieces.size(), 6u);
}

}  // namespace
