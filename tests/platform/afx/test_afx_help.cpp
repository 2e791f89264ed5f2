// Help: F1 in a modal dialog asks for the dialog's context, a sheet's Help button for its active
// page's, F1 in a message box for the box's prompt while it is up; a dialog without a help id
// ends in the help contents once; a help viewer that refuses is reported.
#include <gtest/gtest.h>

#include "platform/afx/afx_dialog.h"
#include "platform/afx/afx_sheet.h"
#include "tests/platform/afx/test_app_fixture.h"

using namespace afxtest;

namespace {

class HelpTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
    }
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        for (const HelpRequest& r : sandbox_.User().HelpRequests()) {
            char line[64];
            std::snprintf(line, sizeof line, "%u 0x%lX", static_cast<unsigned>(r.command),
                          static_cast<unsigned long>(r.data));
            out.push_back(line);
        }
        return out;
    }
    // F1 and then Escape as the person presses them in the running dialog.
    static void F1ThenEscape(HWND) {
        PressKey(VK_F1);
        PressKey(VK_ESCAPE);
    }
};

TEST_F(HelpTest, F1InAModalDialogAsksForItsContext) {
    CDialog dialog(IDD_EXCHANGE, Frame());
    dialog.m_nIDHelp = 42;
    sandbox_.User().WhenDialog(IDD_EXCHANGE, F1ThenEscape);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"1 0x2002A"}));  // HELP_CONTEXT 0x20000 + 42
    EXPECT_EQ(sandbox_.User().HelpRequests()[0].file, app_->m_pszHelpFilePath);
}

TEST_F(HelpTest, ADialogWithoutAHelpIdEndsInTheContentsOnce) {
    CDialog dialog(IDD_EXCHANGE, Frame());
    sandbox_.User().WhenDialog(IDD_EXCHANGE, F1ThenEscape);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The window help sent Default Help, which the application maps back to its help: the
    // framework shows the contents instead of asking the windows again.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"3 0x0"}));
}

TEST_F(HelpTest, ASheetsHelpButtonAsksForTheActivePagesContext) {
    CPropertyPage one(IDD_PAGE_ONE), two(IDD_PAGE_TWO), three(IDD_PAGE_THREE);
    one.m_nIDHelp = 11;
    two.m_nIDHelp = 12;
    three.m_nIDHelp = 13;
    CPropertySheet sheet("Settings", Frame());
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
    sandbox_.User().WhenDialog("Settings", [](HWND h) {
        qvtest::ClickSheetTab(h, 1);
        qvtest::ScriptedUser::Click(h, ID_HELP);
        qvtest::ClickSheetTab(h, 2);
        qvtest::ScriptedUser::Click(h, ID_HELP);
        qvtest::ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"1 0x2000C", "1 0x2000D"}));
}

TEST_F(HelpTest, F1InAMessageBoxAsksForThePromptWhileTheBoxIsUp) {
    sandbox_.User().ExpectBox("Proceed?", IDYES, true);
    EXPECT_EQ(AfxMessageBox("Proceed?", MB_YESNO, 7), IDYES);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"1 0x30007"}));  // the box's prompt context
    EXPECT_EQ(app_->m_dwPromptContext, 0u);                          // restored when the box went
    ASSERT_EQ(sandbox_.User().Asked().size(), 1u);
    EXPECT_EQ(sandbox_.User().Asked()[0].caption, app_->m_pszAppName);
}

// A help viewer that cannot start: every request but HELP_QUIT refused.
class NoHelpViewer : public qvtest::ScriptedUser {
public:
    BOOL WinHelp(const HelpRequest& request) override { return request.command == HELP_QUIT; }
};

TEST_F(HelpTest, AHelpViewerThatRefusesIsReported) {
    NoHelpViewer person;
    person.ExpectBox("Unable to start the help", IDOK);
    app_->WinHelp(0, HELP_CONTENTS);
    app_->WinHelp(0, HELP_QUIT);  // nothing to report
}

}  // namespace
