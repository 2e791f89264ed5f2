// The common dialog classes: a file dialog with a template of the program's own, whose object gets
// the dialog's messages through its map (initialisation with its own members, the selection
// notice, the name check, the Help button), and the plain file, colour and font questions.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/afx/afx_ddx.h"
#include "platform/afx/afx_dlgs.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "tests/platform/afx/test_app_fixture.h"

using namespace afxtest;

namespace {

class NoteFileDialog : public CFileDialog {
public:
    NoteFileDialog() : CFileDialog(TRUE, nullptr, nullptr, OFN_ENABLETEMPLATE | OFN_HIDEREADONLY) {
        m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_PICKFILE);
        m_ofn.lpstrInitialDir = "C:\\DOCS";
    }
    std::string note = "preset";
    int refusals = 1;  // OnFileNameOK refuses this many times
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NOTE, note); }
    void OnLBSelChangedNotify(UINT box, UINT sel, UINT code) override {
        Record("selection " + std::to_string(box) + " " + std::to_string(sel) + " " +
               std::to_string(code));
    }
    BOOL OnFileNameOK() override {
        Record("name check");
        UpdateData(TRUE);
        return refusals-- > 0;
    }
};

class CommonDialogTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        crt::_mkdir("C:\\DOCS");
        WriteFile("C:\\DOCS\\A.TST", "a");
        WriteFile("C:\\DOCS\\B.TST", "b");
        Start();
        Events().clear();
    }
};

TEST_F(CommonDialogTest, ATemplatedFileDialogRunsThroughTheObjectsMap) {
    NoteFileDialog dialog;
    dialog.m_nIDHelp = 5;
    std::string shownNote;
    bool stayed = false;
    sandbox_.User().WhenDialog(IDD_PICKFILE, [&](HWND h) {
        char text[32] = {};
        GetDlgItemText(h, IDC_NOTE, text, sizeof text);
        shownNote = text;
        qvtest::ScriptedUser::TypeInto(h, IDC_NOTE, "kept");
        qvtest::ScriptedUser::SelectListItem(h, 1120, "a.tst");
        qvtest::ScriptedUser::Click(h, 1038);  // Help
        qvtest::ScriptedUser::Click(h, IDOK);  // refused by the name check
        stayed = !IsDialogEnded(h, nullptr);
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownNote, "preset");  // the members go in after the common dialog's own start
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialog.note, "kept");
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"selection 1120 0 0", "name check", "name check"}));
    ASSERT_EQ(sandbox_.User().HelpRequests().size(), 1u);
    EXPECT_EQ(sandbox_.User().HelpRequests()[0].data, 0x20005u);
    EXPECT_TRUE(AnsiEqualNoCase(dialog.GetPathName(), "C:\\DOCS\\A.TST")) << dialog.GetPathName();
    EXPECT_TRUE(AnsiEqualNoCase(dialog.GetFileName(), "A.TST"));
    EXPECT_TRUE(AnsiEqualNoCase(dialog.GetFileExt(), "TST"));
    EXPECT_TRUE(AnsiEqualNoCase(dialog.GetFileTitle(), "A"));
}

TEST_F(CommonDialogTest, PlainFileColourAndFontQuestions) {
    CFileDialog save(FALSE, "TST", "start", OFN_HIDEREADONLY, "Tests (*.tst)|*.tst|All|*.*||");
    save.m_ofn.lpstrInitialDir = "C:\\DOCS";
    sandbox_.User().PickFile("C:\\DOCS\\NEW");
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), "C:\\DOCS\\NEW.TST");  // the default extension added

    CColorDialog colour(RGB(1, 2, 3));
    sandbox_.User().PickColor(RGB(10, 20, 30));
    EXPECT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(10, 20, 30));

    LOGFONT lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "Helv");
    CFontDialog font;
    sandbox_.User().PickFont(lf).CancelPick();
    EXPECT_EQ(font.DoModal(), IDOK);
    EXPECT_EQ(font.GetFaceName(), "Helv");
    EXPECT_TRUE(font.IsBold());
    CFontDialog cancelled;
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

}  // namespace
