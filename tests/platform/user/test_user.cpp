// MessageBox through the User in force: the scripted user's answers, records and failures, and
// the default user, which prints the box and answers its default button.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/testing/scripted_user.h"
#include "platform/user/user.h"

namespace {

// Turns a plain number into an owner handle. The tests create no window for it; they only compare
// the handle with the one the scripted user recorded.
HWND Owner(WORD value) {
    return HandleFromWord<HWND>(value);
}

TEST(ScriptedUser, AnswersExpectedBoxesInOrderAndRecordsThem) {
    qvtest::ScriptedUser user;
    // Answers are used up in the order they are scripted. The string has to be only a part of the
    // box's text: "Replace" matches "Replace C:\A.TXT?".
    user.ExpectBox("Save changes", IDYES).ExpectBox("Replace", IDNO);
    EXPECT_EQ(MessageBox(Owner(7), "Save changes to GUIDE.QVJ?", "Author", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Replace C:\\A.TXT?", nullptr, MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(user.Asked().size(), 2u);
    EXPECT_EQ(user.Asked()[0].owner, Owner(7));
    EXPECT_EQ(user.Asked()[0].text, "Save changes to GUIDE.QVJ?");
    EXPECT_EQ(user.Asked()[0].caption, "Author");
    EXPECT_EQ(user.Asked()[0].type, MB_YESNOCANCEL);
    EXPECT_EQ(user.Asked()[1].caption, "Error");  // a null caption, as Windows shows it
    EXPECT_EQ(user.Asked()[1].type, MB_YESNO | MB_ICONQUESTION);
}

// Carries the answer out of the block whose failure is being captured, to the check after it.
// Tests reset it to 0, which is no button's id, so an IDCANCEL left by an earlier test cannot
// satisfy a later one.
int unscriptedAnswer;

TEST(ScriptedUser, FailsAnUnscriptedBoxAndCancelsIt) {
    unscriptedAnswer = 0;
    // Passes only if the block raises exactly one non-fatal failure containing the given text. The
    // scripted user lives and dies inside the block, so failures raised by its destructor count
    // too.
    EXPECT_NONFATAL_FAILURE(
        {
            qvtest::ScriptedUser user;
            unscriptedAnswer = MessageBox(nullptr, "Disk full", "Saver", MB_OKCANCEL);
        },
        "unscripted message box [Saver] \"Disk full\"");
    EXPECT_EQ(unscriptedAnswer, IDCANCEL);
}

TEST(ScriptedUser, FailsABoxOtherThanTheNextExpected) {
    unscriptedAnswer = 0;
    // The wrong box is cancelled but does not use up the expectation: the second box still gets
    // IDYES. If it did not, the inner check would add a second failure and this test would fail.
    EXPECT_NONFATAL_FAILURE(
        {
            qvtest::ScriptedUser user;
            user.ExpectBox("Save changes", IDYES);
            unscriptedAnswer = MessageBox(nullptr, "Delete rule?", "Rules", MB_YESNO);
            EXPECT_EQ(MessageBox(nullptr, "Save changes?", "Author", MB_YESNO), IDYES);
        },
        "while the script expects one containing \"Save changes\"");
    EXPECT_EQ(unscriptedAnswer, IDCANCEL);
}

TEST(ScriptedUser, FailsWhenAnExpectedBoxIsNeverAsked) {
    // Nothing is asked, so the failure comes when the scripted user is destroyed. That is why it
    // must go out of scope inside the block.
    EXPECT_NONFATAL_FAILURE(
        {
            qvtest::ScriptedUser user;
            user.ExpectBox("Save changes", IDYES);
        },
        "expected a message box containing \"Save changes\", but it was never asked");
}

TEST(ScriptedUser, FailsAnAnswerThatIsNotOneOfTheBoxsButtons) {
    // "Done" matches the text, so the failure comes from the answer alone: an MB_OK box has no Yes
    // button.
    EXPECT_NONFATAL_FAILURE(
        {
            qvtest::ScriptedUser user;
            user.ExpectBox("Done", IDYES);
            MessageBox(nullptr, "Done.", "Build", MB_OK);
        },
        "which has no such button");
}

TEST(ScriptedUser, InstallsItselfAndRestoresThePreviousUser) {
    // Each scripted user puts back the one it found in force, so nested ones must be destroyed in
    // reverse order of creation.
    User* before = GetUser();
    {
        qvtest::ScriptedUser outer;
        EXPECT_EQ(GetUser(), &outer);
        {
            qvtest::ScriptedUser inner;
            EXPECT_EQ(GetUser(), &inner);
        }
        EXPECT_EQ(GetUser(), &outer);
    }
    EXPECT_EQ(GetUser(), before);
}

TEST(SetUser, ReturnsThePreviousUserAndNullRestoresTheDefault) {
    User* defaultUser = SetUser(nullptr);
    EXPECT_EQ(GetUser(), defaultUser);
    qvtest::ScriptedUser user;  // installs itself
    EXPECT_EQ(SetUser(nullptr), &user);
    EXPECT_EQ(GetUser(), defaultUser);
    // Null had put the default user in force, so that is the one returned here.
    EXPECT_EQ(SetUser(&user), defaultUser);
}

struct DefaultCase {
    UINT type;
    int answer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DefaultCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DefaultCase& c, std::ostream* os) {
    *os << "type 0x" << std::hex << c.type;
}

class DefaultUserTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultUserTest, AnswersTheDefaultButton) {
    // Makes sure the default user answers, whatever was in force before.
    SetUser(nullptr);
    ::testing::internal::CaptureStderr();
    int answer = MessageBox(nullptr, "text", "caption", GetParam().type);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, GetParam().answer);
}

// The answer depends on the button set and the default-button bits, not on the icon. MB_YESNO with
// MB_DEFBUTTON2 has the buttons Yes and No, and the second gives IDNO with or without
// MB_ICONQUESTION.
INSTANTIATE_TEST_SUITE_P(
    ButtonSets, DefaultUserTest,
    ::testing::Values(DefaultCase{MB_OK, IDOK}, DefaultCase{MB_OK | MB_ICONEXCLAMATION, IDOK},
                      DefaultCase{MB_OKCANCEL, IDOK},
                      DefaultCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                      DefaultCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                      DefaultCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
                      DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                      DefaultCase{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
                      DefaultCase{MB_YESNO, IDYES},
                      DefaultCase{MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third: the first
                      DefaultCase{0x0006, 0}));                              // no such button set

TEST(DefaultUser, WritesCaptionAndTextToStderrInUtf8) {
    SetUser(nullptr);
    ::testing::internal::CaptureStderr();
    // The one Windows-1252 byte E9 must come out as the two UTF-8 bytes C3 A9. The null caption
    // prints as "Error".
    MessageBox(nullptr, "Caf\xE9 closed", nullptr, MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Error] Caf\xC3\xA9 closed\n");
}

}  // namespace
