// The recent-file list: the order of entries as files are opened, the program INI's lines, the
// menu items that replace the placeholder, the list across a restart, and an entry whose file is
// gone leaving the list.
#include <gtest/gtest.h>

#include "platform/kernel/crt.h"
#include "platform/kernel/profile.h"
#include "tests/platform/afx/test_app_fixture.h"

using namespace afxtest;

namespace {

// Opens documents through the application object, then reads the recent list back in three forms:
// the list the application holds, the File1 to File4 lines of its profile, and the items of the
// frame's file menu. The documents have to exist before they can be opened, so the set-up writes
// them before it starts the application. The menu is read only after the frame has been sent the
// message that updates it, while the other two forms are read directly after an open.
class RecentFilesTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        crt::_mkdir("C:\\DOCS");
        for (const char* name : {"ONE", "TWO", "THREE", "FOUR", "FIVE"})
            WriteFile(std::string("C:\\DOCS\\") + name + ".TST", name);
        Start();
    }
    // A failed open is recorded as a test failure, but the assertion returns from this helper
    // only, so the calling test carries on.
    void Open(const std::string& path) { ASSERT_NE(app_->OpenDocumentFile(path.c_str()), nullptr); }
    // A key that is absent reads as the empty default, so the result has four strings even for a
    // shorter list: one entry gives its path and then three empty strings.
    std::vector<std::string> IniLines() const {
        std::vector<std::string> lines;
        for (int i = 1; i <= 4; ++i) {
            char value[MAX_PATH] = {};
            GetPrivateProfileString("Recent File List", ("File" + std::to_string(i)).c_str(), "",
                                    value, sizeof value, app_->m_pszProfileName);
            lines.push_back(value);
        }
        return lines;
    }
    // The file menu's items after the update pass, from the placeholder's place on.
    std::vector<std::string> FileMenu() {
        HMENU file = GetSubMenu(::GetMenu(Frame()->m_hWnd), 0);
        // The items change while the frame handles this message, and SendMessage returns only
        // afterwards, so the count and the texts must be read below it.
        Frame()->SendMessage(WM_INITMENUPOPUP, WordFromHandle(file), MAKELPARAM(0, FALSE));
        std::vector<std::string> items;
        // Five items stand before the list and two after it: a menu of 11 items has its four
        // entries at positions 5 to 8, and one of 8 items has just the placeholder at 5.
        for (int i = 5; i < GetMenuItemCount(file) - 2; ++i) {
            char text[128] = {};
            GetMenuString(file, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            UINT state = GetMenuState(file, static_cast<UINT>(i), MF_BYPOSITION);
            items.push_back(std::string(text) + " " + std::to_string(GetMenuItemID(file, i)) +
                            ((state & MF_GRAYED) ? " grayed" : ""));
        }
        return items;
    }
};

TEST_F(RecentFilesTest, NewestFirstAtMostFourAndTheSamePathInAnotherCaseMoves) {
    EXPECT_EQ(FileMenu(), (std::vector<std::string>{"Recent Project 57616 grayed"}));
    for (const char* name : {"ONE", "TWO", "THREE", "FOUR", "FIVE"})
        Open(std::string("C:\\DOCS\\") + name + ".TST");
    EXPECT_EQ(app_->GetRecentFileList(),
              (std::vector<std::string>{"C:\\DOCS\\FIVE.TST", "C:\\DOCS\\FOUR.TST",
                                        "C:\\DOCS\\THREE.TST", "C:\\DOCS\\TWO.TST"}));
    // THREE stands third at this point. Opening it in lower case moves it to the front with the
    // new spelling and drops nothing, so TWO remains last.
    Open("c:\\docs\\three.tst");
    const std::vector<std::string> expected = {"c:\\docs\\three.tst", "C:\\DOCS\\FIVE.TST",
                                               "C:\\DOCS\\FOUR.TST", "C:\\DOCS\\TWO.TST"};
    EXPECT_EQ(app_->GetRecentFileList(), expected);
    EXPECT_EQ(IniLines(), expected);  // written as the list changed
    EXPECT_EQ(FileMenu(), (std::vector<std::string>{
                              "&1 c:\\docs\\three.tst 57616", "&2 C:\\DOCS\\FIVE.TST 57617",
                              "&3 C:\\DOCS\\FOUR.TST 57618", "&4 C:\\DOCS\\TWO.TST 57619"}));
    EXPECT_EQ(FileMenu().size(), 4u);  // a second pass replaces the items, no doubling
}

TEST_F(RecentFilesTest, LongPathsAreShortenedInTheMiddle) {
    std::string dir = "C:\\A_LONG_DIRECTORY\\ANOTHER_ONE\\DEEPER";
    // The directories are made one level at a time because _mkdir does not create missing parents.
    crt::_mkdir("C:\\A_LONG_DIRECTORY");
    crt::_mkdir("C:\\A_LONG_DIRECTORY\\ANOTHER_ONE");
    crt::_mkdir(dir.c_str());
    WriteFile(dir + "\\NAME.TST", "x");
    Open(dir + "\\NAME.TST");
    EXPECT_EQ(FileMenu().front(), "&1 C:\\...\\DEEPER\\NAME.TST 57616");
}

TEST_F(RecentFilesTest, TheListSurvivesARestartAndAGoneFileLeavesIt) {
    Open("C:\\DOCS\\ONE.TST");
    Open("C:\\DOCS\\TWO.TST");
    AfxGetMainWnd()->DestroyWindow();
    // The new application object is built before the assignment deletes the old one, whose main
    // window is already destroyed.
    app_ = std::make_unique<TestApp>();
    app_->InitApplicationState({});
    Start();
    EXPECT_EQ(app_->GetRecentFileList(),
              (std::vector<std::string>{"C:\\DOCS\\TWO.TST", "C:\\DOCS\\ONE.TST"}));

    crt::remove("C:\\DOCS\\ONE.TST");
    // The answer is queued first because the box comes up inside the SendMessage call.
    sandbox_.User().ExpectBox("Cannot open the file C:\\DOCS\\ONE.TST", IDOK);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE2);
    EXPECT_EQ(app_->GetRecentFileList(), (std::vector<std::string>{"C:\\DOCS\\TWO.TST"}));
    EXPECT_EQ(IniLines(), (std::vector<std::string>{"C:\\DOCS\\TWO.TST", "", "", ""}));

    // An entry whose open is cancelled at the save question stays.
    Doc()->SetModifiedFlag();
    sandbox_.User().ExpectBox("Save changes", IDCANCEL);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1);
    EXPECT_EQ(app_->GetRecentFileList(), (std::vector<std::string>{"C:\\DOCS\\TWO.TST"}));
    Doc()->SetModifiedFlag(FALSE);
    // With the modified mark cleared there is no save question, and with the events emptied the
    // first one recorded must be the open itself.
    Events().clear();
    Frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1);
    EXPECT_EQ(Events().front(), "doc OnOpenDocument C:\\DOCS\\TWO.TST");
}

}  // namespace
