// The project file list and the Project Files dialog over a new project. The list: files grouped
// by category in table order, shown relative to the project directory or as file names, the
// category's icon drawn transparent. The dialog: the insertion table (category order, sorted
// titles, a title conflict, a second single file, a repeated path only selected), a missing file,
// "*" filtering, Remove then Cancel leaving the lists, Close writing them, an injected write
// failure changing nothing, and All to RTF (the project then lists what is on disk, Cancel is
// refused, a target already on disk is kept).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/project_file_list_box.h"
#include "app/project_files_dlg.h"
#include "app/qv_doc.h"
#include "foundation/problem.h"
#include "platform/afx/afx_dialog.h"
#include "platform/afx/afx_file.h"
#include "platform/commdlg/dlgs.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/testing/reference_image.h"
#include "platform/testing/scripted_user.h"
#include "platform/user/listbox.h"
#include "tests/app/new_project_fixture.h"
#include "tests/app/shell_test_ids.h"
#include "tfx/tfx_filesys.h"

using namespace shelltest;

namespace {

// Two of these helpers turn a list into lower-case strings, so results compare with Src() whatever
// case a path was stored in. The other two ask about and create files on the test's disk.
class ProjectFilesTest : public NewProjectTest {
protected:
    // Reads what the document itself holds, index by index in stored order. Edits pending in an
    // open dialog show up here only once they have been written, which is how the tests tell the
    // two states apart.
    std::vector<std::string> Files(int category) const {
        std::vector<std::string> out;
        for (LONG k = 0; k < Doc()->GetCategoryFileCount(category); ++k)
            out.push_back(AnsiLowerString(Doc()->GetCategoryFile(category, k)));
        return out;
    }
    // The dialog's working list in display order, the counterpart of Files(): it changes with each
    // insert or remove.
    static std::vector<std::string> Listed(CProjectFilesDlg& dialog) {
        std::vector<std::string> out;
        for (int i = 0; i < dialog.List().GetCount(); ++i)
            out.push_back(AnsiLowerString(dialog.List().GetPath(i)));
        return out;
    }
    // The null status pointer means only existence is asked for.
    static bool OnDisk(const std::string& path) { return TfxGetFileInfo(path.c_str(), nullptr); }
    void Put(const std::string& path, const std::string& text = "x") { WriteFile(path, text); }
};

// Word that converts by writing the target and recording the command.
class ConvertingWord : public FakeBuildServices {
public:
    // Leaves a file at the target so that the dialog finds the conversion's result on disk. It
    // returns TRUE even if the target could not be opened, so the disk and not the return value
    // shows what happened.
    BOOL WpDocToRtf(LPCSTR document, LPCSTR rtf, BOOL) override {
        Record(std::string("word WpDocToRtf ") + document + " " + rtf);
        CFile file;
        if (file.Open(rtf, CFile::modeCreate | CFile::modeWrite)) file.Write("{\\rtf1}", 6);
        return TRUE;
    }
};

// A dialog whose second list write fails as the database would fail it.
class FailingWrite : public CProjectFilesDlg {
public:
    using CProjectFilesDlg::CProjectFilesDlg;
    // Counts across the whole life of the dialog, not per category, so the failure hits the second
    // entry written whichever list it belongs to. One write has gone through by then, which makes
    // an unchanged list afterwards meaningful.
    int writes = 0;

protected:
    // The failure is made by the link library itself: the null value makes it refuse the entry,
    // and its result goes back to the caller. The other calls reach the real implementation.
    BOOL AddEntry(LPCSTR key, LPCSTR value) override {
        if (++writes == 2) return QVLNKADDENTRY(link, "__PROJECT__", key, nullptr);
        return CProjectFilesDlg::AddEntry(key, value);
    }

public:
    // Must be set to the document's link handle before the dialog is closed, since AddEntry passes
    // it to the library.
    QVLNKHANDLE link = 0;
};

// Lower case and ending in a backslash: Src("a.doc") is c:\books\source\a.doc, the form that
// Files() and Listed() return.
constexpr char kSource[] = "c:\\books\\source\\";

std::string Src(const char* name) {
    return std::string(kSource) + name;
}

TEST_F(ProjectFilesTest, TheFileListGroupsByCategoryAndShowsRelativePathsOrNames) {
    CQvDoc* doc = Doc();
    // Added out of table order: the list follows the table (documents 0, graphics 2, common
    // word 5, index files 8), each key's values as stored.
    ASSERT_TRUE(doc->AddCategoryFile(8, "C:\\BOOKS\\SOURCE\\MAIN.QVX"));
    ASSERT_TRUE(doc->AddCategoryFile(0, "C:\\BOOKS\\SOURCE\\B.RTF"));
    // B.RTF is entered before A.DOC, and the expected order is later read back from the document
    // instead of being assumed.
    ASSERT_TRUE(doc->AddCategoryFile(0, "C:\\BOOKS\\SOURCE\\A.DOC"));
    ASSERT_TRUE(doc->AddCategoryFile(2, "D:\\ART\\LOGO.BMP"));
    ASSERT_TRUE(doc->AddCategoryFile(5, "C:\\BOOKS\\COMMON.QVC"));
    // The list box needs a real control to attach to, so a modeless dialog supplies one. Nothing
    // ends this dialog by itself; the test has to take it down at the end.
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_FILE_LIST, Frame()));
    CProjectFileListBox list;
    ASSERT_TRUE(list.SubclassDlgItem(IDC_FILE_LIST, &dialog));
    // The directory is given without its closing backslash, and the paths still come out relative
    // without a leading one: C:\BOOKS\SOURCE\MAIN.QVX is shown as SOURCE\MAIN.QVX.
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
    // There is no second Fill() here. The entries stay, and their text follows the new display
    // mode at once.
    list.SetDocument(doc, CProjectFileListBox::Display::NameOnly);
    EXPECT_EQ(list.GetDisplayText(2), "LOGO.BMP");
    EXPECT_EQ(list.GetDisplayText(4), "MAIN.QVX");

    // The category's icon one pixel below the item's top, clear where the bitmap is.
    Raster shot = qvtest::Render(list.m_hWnd);
    // The picture covers the whole window, borders included, while item rectangles are in client
    // coordinates. The distance from the window's corner to the client origin has to be added to
    // reach the right pixel.
    POINT origin{0, 0};
    list.ClientToScreen(&origin);
    RECT window;
    list.GetWindowRect(&window);
    RECT item;
    list.GetItemRect(2, &item);  // graphics: icon 199, a teal tile in a black edge
    int x = origin.x - window.left + 2, y = origin.y - window.top + item.top + 1;
    // Three pixels down the diagonal from the icon's corner: the window colour shows through the
    // transparent corner, then comes the black edge, then the teal inside.
    EXPECT_EQ(qvtest::PixelColour(shot, x, y), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(qvtest::PixelColour(shot, x + 1, y + 1), RGB(0, 0, 0));
    EXPECT_EQ(qvtest::PixelColour(shot, x + 2, y + 2), RGB(0, 128, 128));
    // The list object lets go of the control before the dialog destroys it, so it is no longer
    // attached to a window that is gone.
    list.UnsubclassWindow();
    dialog.DestroyWindow();
}

TEST_F(ProjectFilesTest, FilesGoToTheirCategoryInTitleOrderAndConflictsAreRefused) {
    for (const char* f : {"a.doc", "b.rtf", "c.doc", "pic.bmp", "x.qvc", "y.qvc"}) Put(Src(f));
    crt::_mkdir("C:\\OTHER");
    Put("C:\\OTHER\\a.rtf");
    using I = CProjectFilesDlg::Insert;
    // The order of the steps matters. c.doc goes in before a.doc to prove sorting, the second
    // a.doc finds itself already listed, and c:\other\a.rtf clashes with a.doc because both have
    // the title "a", although directory and extension differ. y.qvc is refused because x.qvc
    // already fills its category.
    struct Step {
        std::string path;
        I result;
    } steps[] = {
        {Src("c.doc"), I::Added}, {Src("a.doc"), I::Added},      {Src("pic.bmp"), I::Added},
        {Src("b.rtf"), I::Added}, {Src("a.doc"), I::Selected},   {"c:\\other\\a.rtf", I::Conflict},
        {Src("x.qvc"), I::Added}, {Src("y.qvc"), I::SingleFile},
    };
    CProjectFilesDlg dialog(Doc(), "Add/Remove Files", "Files in Project:", Frame());
    std::vector<std::string> listed, shownAfterPattern;
    std::string title, label;
    // Answers are set up before DoModal, because the boxes appear while it is running: the first
    // for y.qvc, the second for the typed missing.doc.
    sandbox_.User().ExpectBox("Only one common word", IDOK);
    sandbox_.User().ExpectBox("Unable to add a file to the project which does not exist.", IDOK);
    // Runs inside DoModal with the dialog's window. What it gathers goes into locals of the test,
    // which are checked after the dialog has ended.
    sandbox_.User().WhenDialog(IDD_PROJECT_FILES, [&](HWND h) {
        char text[64] = {};
        GetWindowText(h, text, sizeof text);
        title = text;
        GetDlgItemText(h, IDC_PF_LABEL, text, sizeof text);
        label = text;
        for (const Step& s : steps) EXPECT_EQ(dialog.InsertFile(s.path), s.result) << s.path;
        listed = Listed(dialog);
        qvtest::ScriptedUser::TypeInto(h, edt1, "missing.doc");
        qvtest::ScriptedUser::Click(h, IDC_PF_ADD);
        // A name with "*" is taken as a pattern, not as a file to add. The source directory also
        // holds .doc, .bmp and .qvc files, so b.rtf alone remaining shows that the filter was
        // applied.
        qvtest::ScriptedUser::TypeInto(h, edt1, "*.rtf");
        qvtest::ScriptedUser::Click(h, IDC_PF_ADD);
        // lst1 is the list of files on disk, not the project list that Listed() reads.
        HWND files = GetDlgItem(h, lst1);
        for (int i = 0; i < static_cast<int>(SendMessage(files, LB_GETCOUNT, 0, 0)); ++i) {
            char name[64] = {};
            SendMessage(files, LB_GETTEXT, static_cast<WPARAM>(i), name);
            shownAfterPattern.push_back(AnsiLowerString(name));
        }
        qvtest::ScriptedUser::Click(h, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(title, "Add/Remove Files");
    EXPECT_EQ(label, "Files in Project:");
    // Documents come out as a, b, c although they were inserted as c, a, b; the graphic and the
    // common word file follow in category order.
    EXPECT_EQ(listed, (std::vector<std::string>{Src("a.doc"), Src("b.rtf"), Src("c.doc"),
                                                Src("pic.bmp"), Src("x.qvc")}));
    EXPECT_EQ(shownAfterPattern, std::vector<std::string>{"b.rtf"});
    // Every file added has its scan time cleared, the one that went to the top too.
    for (const char* f : {"c.doc", "a.doc", "pic.bmp", "b.rtf", "x.qvc"})
        EXPECT_EQ(std::count(Events().begin(), Events().end(),
                             "build SetSourceTimeStamp " + Src(f) + " clear"),
                  1)
            << f;
    EXPECT_TRUE(Files(0).empty()) << "cancelled: nothing written";
}

TEST_F(ProjectFilesTest, RemoveThenCancelKeepsTheListsAndCloseWritesThem) {
    for (const char* f : {"a.doc", "c.doc", "pic.bmp"}) Put(Src(f));
    ASSERT_TRUE(Doc()->AddCategoryFile(0, Src("a.doc").c_str()));
    ASSERT_TRUE(Doc()->AddCategoryFile(0, Src("c.doc").c_str()));
    ASSERT_TRUE(Doc()->AddCategoryFile(2, Src("pic.bmp").c_str()));
    // Cancel has to come first. It leaves the three files in place, so the second pass starts from
    // the same lists; the Close pass then removes two of them for good.
    for (int close : {IDCANCEL, IDC_PF_CLOSE}) {
        CProjectFilesDlg dialog(Doc(), "Add/Remove Files", "Files in Project:", Frame());
        sandbox_.User().WhenDialog(IDD_PROJECT_FILES, [&](HWND h) {
            // Index -1 addresses every entry, so any selection the dialog opened with is dropped
            // and just a.doc (0) and pic.bmp (2) are removed.
            dialog.List().SetSel(-1, FALSE);
            dialog.List().SetSel(0, TRUE);
            dialog.List().SetSel(2, TRUE);
            // Selecting by program sends the parent no notification, so the test sends the one a
            // user's click would have caused.
            SendMessage(h, WM_COMMAND, IDC_PF_LIST,
                        MAKELPARAM(WordFromHwnd(dialog.List().m_hWnd), LBN_SELCHANGE));
            qvtest::ScriptedUser::Click(h, IDC_PF_REMOVE);
            EXPECT_EQ(Listed(dialog), std::vector<std::string>{Src("c.doc")});
            qvtest::ScriptedUser::Click(h, close);
        });
        // The Close button ends the dialog with IDOK, not with its own identifier.
        EXPECT_EQ(dialog.DoModal(), close == IDCANCEL ? IDCANCEL : IDOK);
        if (close == IDCANCEL) {
            EXPECT_EQ(Files(0), (std::vector<std::string>{Src("a.doc"), Src("c.doc")}));
            EXPECT_EQ(Files(2), std::vector<std::string>{Src("pic.bmp")});
        } else {
            EXPECT_EQ(Files(0), std::vector<std::string>{Src("c.doc")});
            EXPECT_TRUE(Files(2).empty());
            EXPECT_EQ(Doc()->GetDBOutOfDate(), 1);
        }
    }
}

TEST_F(ProjectFilesTest, AFailedWriteChangesNoListAndEndsWith3) {
    for (const char* f : {"a.doc", "b.doc", "c.doc", "pic.bmp"}) Put(Src(f));
    ASSERT_TRUE(Doc()->AddCategoryFile(0, Src("a.doc").c_str()));
    ASSERT_TRUE(Doc()->AddCategoryFile(0, Src("c.doc").c_str()));
    ASSERT_TRUE(Doc()->AddCategoryFile(2, Src("pic.bmp").c_str()));
    FailingWrite dialog(Doc(), "Add/Remove Files", "Files in Project:", Frame());
    dialog.link = Doc()->GetLinkHandle();
    sandbox_.User().ExpectBox("No value was given.", IDOK);
    sandbox_.User().WhenDialog(IDD_PROJECT_FILES, [&](HWND h) {
        // Gives Close a changed list to write; the new b.doc must not be found in the project
        // afterwards.
        dialog.InsertFile(Src("b.doc"));
        qvtest::ScriptedUser::Click(h, IDC_PF_CLOSE);
    });
    // A failed write has a result of its own, different from both IDOK and IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), 3);
    // The first entry was written before the second failed, so the old contents here show that the
    // partial write was taken back.
    EXPECT_EQ(Files(0), (std::vector<std::string>{Src("a.doc"), Src("c.doc")}));
    EXPECT_EQ(Files(2), std::vector<std::string>{Src("pic.bmp")});
}

TEST_F(ProjectFilesTest, AllToRtfListsWhatIsOnDiskRefusesCancelAndKeepsAnExistingTarget) {
    ConvertingWord word;
    SetBuildServices(&word);
    Put(Src("a.doc"));
    Put(Src("c.doc"));
    // Occupies the target of c.doc, so that document cannot be converted while a.doc can.
    Put(Src("c.rtf"), "the author's own");
    ASSERT_TRUE(Doc()->AddCategoryFile(0, Src("a.doc").c_str()));
    ASSERT_TRUE(Doc()->AddCategoryFile(0, Src("c.doc").c_str()));
    sandbox_.User().ExpectBox("This will save your project", IDYES);
    sandbox_.User().ExpectBox("Working directly with RTF files", IDYES);
    sandbox_.User().ExpectBox("already exists and was not replaced", IDOK);
    CProjectFilesDlg dialog(Doc(), "Add/Remove Files", "Files in Project:", Frame());
    bool stayed = false;
    std::vector<std::string> whileOpen;
    sandbox_.User().WhenDialog(IDD_PROJECT_FILES, [&](HWND h) {
        qvtest::ScriptedUser::Click(h, IDC_PF_ALL_TO_RTF);
        // Read before Close is clicked: the conversion has already been written to the project,
        // which is why Cancel can no longer undo it.
        whileOpen = Files(0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDCANCEL)));
        // Sent straight to the dialog, because a click on the disabled button would not get this
        // far.
        SendMessage(h, WM_COMMAND, IDCANCEL, 0);  // Escape and the close box send this too
        // A dialog that has been told to end may still have its window for a moment, so IsWindow
        // alone would not prove that the command was refused.
        stayed = IsWindow(h) && !IsDialogEnded(h, nullptr);
        qvtest::ScriptedUser::Click(h, IDC_PF_CLOSE);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // word is a local object, so the fixture's own services go back in before it is destroyed.
    SetBuildServices(&build_);
    EXPECT_TRUE(stayed) << "Cancel is refused once a document was converted";
    EXPECT_EQ(whileOpen, (std::vector<std::string>{Src("a.rtf"), Src("c.doc")}));
    EXPECT_EQ(Files(0), (std::vector<std::string>{Src("a.rtf"), Src("c.doc")}));
    // The converted document is replaced by its RTF file on disk as well as in the list; c.doc,
    // whose target was taken, stays in both.
    EXPECT_FALSE(OnDisk(Src("a.doc")));
    EXPECT_TRUE(OnDisk(Src("a.rtf")));
    EXPECT_TRUE(OnDisk(Src("c.doc")));
    EXPECT_EQ(Doc()->GetDBOutOfDate(), 1);
}

}  // namespace
