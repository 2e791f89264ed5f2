// The project file list over a new project: the project's files grouped by category in table
// order, each category's values in stored order, shown relative to the project directory or as
// file names, with the category as item data and its icon drawn transparent.
#include <memory>
#include <string>

#include "app/project_file_list_box.h"
#include "app/qv_doc.h"
#include "foundation/problem.h"
#include "platform/afx/afx_dialog.h"
#include "platform/kernel/crt.h"
#include "platform/testing/reference_image.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/shell_test_ids.h"

using namespace shelltest;

namespace {

class ProjectApp : public TestQvApp {
protected:
    const CRuntimeClass* GetDocumentClass() const override { return RUNTIME_CLASS(CQvDoc); }
};

class ProjectFilesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        app_.reset();
        app_ = std::make_unique<ProjectApp>();
        crt::_mkdir("C:\\BOOKS");
        Start();
        sandbox_.User().PickFile("C:\\BOOKS\\GUIDE.QVJ");
        app_->OnFileNew();
        ASSERT_TRUE(Doc()->IsProjectOpen()) << GetProblemText();
    }
    CQvDoc* Doc() const { return app_->GetProjectDocument(); }
};

TEST_F(ProjectFilesTest, TheFileListGroupsByCategoryAndShowsRelativePathsOrNames) {
    CQvDoc* doc = Doc();
    // Added out of table order: the list follows the table (documents 0, graphics 2, common
    // word 5, index files 8), each key's values as stored.
    ASSERT_TRUE(doc->AddCategoryFile(8, "C:\\BOOKS\\SOURCE\\MAIN.QVX"));
    ASSERT_TRUE(doc->AddCategoryFile(0, "C:\\BOOKS\\SOURCE\\B.RTF"));
    ASSERT_TRUE(doc->AddCategoryFile(0, "C:\\BOOKS\\SOURCE\\A.DOC"));
    ASSERT_TRUE(doc->AddCategoryFile(2, "D:\\ART\\LOGO.BMP"));
    ASSERT_TRUE(doc->AddCategoryFile(5, "C:\\BOOKS\\COMMON.QVC"));
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_FILE_LIST, Frame()));
    CProjectFileListBox list;
    ASSERT_TRUE(list.SubclassDlgItem(IDC_FILE_LIST, &dialog));
    list.SetDocument(doc, CProjectFileListBox::Display::Relative, "C:\\BOOKS");
    list.Fill();
    std::vector<std::string> paths, shown;
    std::vector<int> categories;
    std::vector<std::string> stored;
    for (LONG k = 0; k < doc->GetCategoryFileCount(0); ++k)
        stored.push_back(doc->GetCategoryFile(0, k));
    for (int i = 0; i < list.GetCount(); ++i) {
        paths.push_back(list.GetPath(i));
        shown.push_back(list.GetDisplayText(i));
        categories.push_back(list.GetCategory(i));
    }
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(categories, (std::vector<int>{0, 0, 2, 5, 8}));
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 2), stored);
    EXPECT_EQ(shown[2], "D:\\ART\\LOGO.BMP") << "outside the project directory: in full";
    EXPECT_EQ(shown[3], "COMMON.QVC");
    EXPECT_EQ(shown[4], "SOURCE\\MAIN.QVX");
    list.SetDocument(doc, CProjectFileListBox::Display::NameOnly);
    EXPECT_EQ(list.GetDisplayText(2), "LOGO.BMP");
    EXPECT_EQ(list.GetDisplayText(4), "MAIN.QVX");

    // The category's icon one pixel below the item's top, clear where the bitmap is.
    Raster shot = qvtest::Render(list.m_hWnd);
    POINT origin{0, 0};
    list.ClientToScreen(&origin);
    RECT window;
    list.GetWindowRect(&window);
    RECT item;
    list.GetItemRect(2, &item);  // graphics: icon 199, a teal tile in a black edge
    int x = origin.x - window.left + 2, y = origin.y - window.top + item.top + 1;
    EXPECT_EQ(qvtest::PixelColour(shot, x, y), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(qvtest::PixelColour(shot, x + 1, y + 1), RGB(0, 0, 0));
    EXPECT_EQ(qvtest::PixelColour(shot, x + 2, y + 2), RGB(0, 128, 128));
    list.UnsubclassWindow();
    dialog.DestroyWindow();
}

}  // namespace
