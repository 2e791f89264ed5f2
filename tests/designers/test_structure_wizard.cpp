// The Structure Wizard driven by a scripted author over a real project: the defaults give the
// rule file of the fixture, assigned to the documents, and an index template in page 5's order
// that joins the project; chosen styles come from scanning the documents; a failed write keeps
// the author on the page with the answers given and the existing files as they were; page 4
// cuts the index file's name and asks before overwriting an existing one.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "designers/structure_wizard.h"
#include "foundation/index_file.h"
#include "foundation/index_tables.h"
#include "foundation/problem.h"
#include "platform/kernel/dosfile.h"
#include "tests/app/shell_fixture.h"
#include "tfx/file_name.h"

namespace {

namespace fs = std::filesystem;
using qvtest::ScriptedUser;

std::string HostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Data(const std::string& name) {
    return std::string(QV_TEST_DATA_DIR) + "/" + name;
}

class StructureWizardTest : public shelltest::ProjectShellTest {
protected:
    void StartWithDocuments() {
        StartWithProject("C:\\PROJ\\MANUAL.QVP");
        AddProjectFile(Data("corpus/lo-styles-headings.rtf"), "C:\\PROJ\\DOCS\\GUIDE.RTF");
        AddProjectFile(Data("corpus/pandoc-basic.rtf"), "C:\\PROJ\\DOCS\\INTRO.RTF");
        AddProjectFile(Data("designers/last-styles.rtf"), "C:\\PROJ\\DOCS\\LAST.RTF");
    }
    // Runs the wizard; the script gets the wizard and acts on its pages.
    int Run(const std::function<void(CStructureWizard&, HWND)>& script) {
        CStructureWizard wizard(QvDoc(), Frame());
        sandbox_.User().WhenDialog("Structure Wizard", [&](HWND h) { script(wizard, h); });
        return wizard.DoModal();
    }
    static HWND Page(CStructureWizard& wizard) { return wizard.GetCurrentPage()->m_hWnd; }
    static void Next(HWND h) { ScriptedUser::Click(h, CWizard::kNextId); }
    static std::vector<std::string> Items(HWND page, int id) {
        std::vector<std::string> items;
        HWND list = GetDlgItem(page, id);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char text[256] = "";
            SendMessage(list, LB_GETTEXT, i, text);
            items.emplace_back(text);
        }
        return items;
    }
    std::string Host(LPCSTR dos) { return sandbox_.Drives().Host(dos); }
    // The index file's first index: its name, five properties and top-level entries.
    static std::vector<std::string> IndexContents(LPCSTR path) {
        std::vector<std::string> out;
        IndexFile* file = IndexOpen(path);
        if (!file) return {"unreadable"};
        char text[256];
        if (IndexGetName(file, 0, text, sizeof text)) out.emplace_back(text);
        IndexSelect(file, 0);
        for (LPCSTR name :
             {"Type", "Dialog Title", "Size - Vertical", "Size - Horizontal", "Retain State"})
            if (IndexGetProperty(file, name, text, sizeof text))
                out.push_back(std::string(name) + "=" + text);
        DWORD count = 0, tree = 0;
        IndexGetCounts(file, &count, &tree);
        for (DWORD n = 0; n < count; ++n)
            if (IndexGetEntry(file, 0, n, text, sizeof text, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0))
                out.emplace_back(text);
        IndexClose(file);
        return out;
    }
};

TEST_F(StructureWizardTest, TheDefaultsWriteTheRuleFileAndTheIndexInPageFivesOrder) {
    StartWithDocuments();
    std::vector<int> pages;
    const int result = Run([&](CStructureWizard& wizard, HWND h) {
        for (int n = 0; n < 4; ++n) {
            pages.push_back(wizard.GetCurrentIndex());
            Next(h);
        }
        pages.push_back(wizard.GetCurrentIndex());
        HWND page = Page(wizard);
        EXPECT_EQ(
            Items(page, IDC_WIZARD_FILES),
            (std::vector<std::string>{"docs\\guide.rtf", "docs\\intro.rtf", "docs\\last.rtf"}));
        ScriptedUser::SelectListItem(page, IDC_WIZARD_FILES, "docs\\last.rtf");
        ScriptedUser::Click(page, IDC_MOVE_UP);
        ScriptedUser::Click(page, IDC_MOVE_UP);
        Next(h);
        pages.push_back(wizard.GetCurrentIndex());
        Next(h);  // Finish
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 3, 4, 5, 6}));
    EXPECT_EQ(HostFile(Host("C:\\PROJ\\manual.qvd")),
              HostFile(Data("designers/wizard-defaults.qvd")));
    for (LPCSTR document : {"C:\\PROJ\\DOCS\\GUIDE.RTF", "C:\\PROJ\\DOCS\\LAST.RTF"}) {
        std::string rules;
        QvDoc()->GetStructureRuleFile(document, rules);
        EXPECT_EQ(CTfxFileName(rules).GetFileName(), "manual.qvd") << document;
    }
    EXPECT_TRUE(QvDoc()->HasFilesOfExtension(".qvd"));
    ASSERT_EQ(QvDoc()->GetIndexFileCount(), 1);
    EXPECT_EQ(IndexContents(QvDoc()->GetIndexFile(0)),
              (std::vector<std::string>{"Table of Contents", "Type=ANY_LEVEL_INDEX",
                                        "Dialog Title=Table of Contents", "Size - Vertical=80",
                                        "Size - Horizontal=60", "Retain State=True",
                                        "*:\\\\last.rtf", "*:\\\\guide.rtf", "*:\\\\intro.rtf"}));
    EXPECT_NE(std::find(shelltest::Events().begin(), shelltest::Events().end(),
                        "build SetApplyStructureDefault 1"),
              shelltest::Events().end());
}

TEST_F(StructureWizardTest, AFailedRuleFileWriteKeepsTheAuthorOnPageFiveWithTheOrder) {
    StartWithDocuments();
    const std::string rules = "[Level]\r\nOld\r\n[EndLevel]\r\n";
    WriteFile("C:\\PROJ\\manual.qvd", rules);
    ASSERT_EQ(_dos_setfileattr("C:\\PROJ\\manual.qvd", _A_RDONLY), 0u);
    sandbox_.User().ExpectBox(
        "Are you sure you want to overwrite the existing c:\\proj\\manual.qvd?", IDYES);
    // Problem 2128 with the path.
    sandbox_.User().ExpectBox("A problem was encountered with \"c:\\proj\\manual.qvd\"", IDOK);
    const int result = Run([&](CStructureWizard& wizard, HWND h) {
        for (int n = 0; n < 4; ++n) Next(h);
        HWND page = Page(wizard);
        ScriptedUser::SelectListItem(page, IDC_WIZARD_FILES, "docs\\last.rtf");
        ScriptedUser::Click(page, IDC_MOVE_UP);
        const std::vector<std::string> order = Items(page, IDC_WIZARD_FILES);
        Next(h);
        EXPECT_EQ(wizard.GetCurrentIndex(), 5);
        EXPECT_EQ(Items(Page(wizard), IDC_WIZARD_FILES), order);
        ScriptedUser::Click(h, CWizard::kBackId);
        EXPECT_EQ(wizard.GetCurrentIndex(), 4) << "Back leaves page 5";
        ScriptedUser::Click(h, CWizard::kCancelId);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(HostFile(Host("C:\\PROJ\\manual.qvd")), rules);
    EXPECT_EQ(QvDoc()->GetIndexFileCount(), 0);
}

// Page 4's index file: a base name of more than 8 characters is cut to 8, a name of one of the
// project's index files means that file, and an existing file is overwritten only after a
// question naming its indexes (or the file, when it holds none that can be read); No stays.
TEST_F(StructureWizardTest, TheIndexFileNameIsCutToEightAndAnExistingOneNamesItsIndexes) {
    StartWithDocuments();
    // An index file of the project under a directory of its own, with two indexes.
    IndexWriter* writer = IndexWriterCreate();
    IndexWriterAddIndex(writer, "Contents");
    IndexWriterAddIndex(writer, "Terms");
    fs::create_directories(Host("C:\\PROJ\\IDX"));
    ASSERT_TRUE(IndexWriterSave(writer, "C:\\PROJ\\IDX\\HANDBOOK.QVX"));
    ASSERT_TRUE(QvDoc()->AddCategoryFile(QvDoc()->FindFileCategory(".qvx", 1, 0),
                                         "C:\\PROJ\\IDX\\HANDBOOK.QVX"));
    const std::string handbook = Bytes("C:\\PROJ\\IDX\\HANDBOOK.QVX");
    struct Case {
        const char* typed;
        const char* existing;  // written at the path first, unless null
        const char* question;  // asked, answered No and then Yes; null: none
        const char* path;      // where the index file goes
    } cases[] = {
        {"referenceman.qvx", nullptr, nullptr, "c:\\proj\\referenc.qvx"},
        {"REFERENCEMAN.QVX", "not an index file",
         "Are you sure you want to overwrite the existing c:\\proj\\referenc.qvx?",
         "c:\\proj\\referenc.qvx"},
        {"handbookmain.qvx", nullptr,
         "Are you sure you want to overwrite all indexes (Contents,Terms) in "
         "c:\\proj\\idx\\handbook.qvx?",
         "c:\\proj\\idx\\handbook.qvx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::remove(Host("C:\\PROJ\\REFERENC.QVX"));
        if (c.existing) WriteFile("C:\\PROJ\\REFERENC.QVX", c.existing);
        if (c.question) {
            sandbox_.User().ExpectBox(c.question, IDNO);
            sandbox_.User().ExpectBox(c.question, IDYES);
        }
        const std::size_t asked = sandbox_.User().Asked().size();
        const int result = Run([&](CStructureWizard& wizard, HWND h) {
            for (int n = 0; n < 3; ++n) Next(h);
            ASSERT_EQ(wizard.GetCurrentIndex(), 4);
            auto* page = dynamic_cast<CStructureIndexPage*>(wizard.GetCurrentPage());
            ASSERT_NE(page, nullptr);
            // The author types over the drop-down list's text.
            SetDlgItemText(page->m_hWnd, IDC_INDEX_FILE, c.typed);
            if (c.question) {
                Next(h);
                EXPECT_EQ(wizard.GetCurrentIndex(), 4) << "No stays";
            }
            Next(h);
            EXPECT_EQ(wizard.GetCurrentIndex(), 5);
            EXPECT_EQ(page->m_strIndexPath, c.path);
            ScriptedUser::Click(h, CWizard::kCancelId);
        });
        EXPECT_EQ(result, 2);
        ASSERT_EQ(sandbox_.User().Asked().size() - asked, c.question ? 2u : 0u);
        for (std::size_t n = asked; n < sandbox_.User().Asked().size(); ++n)
            EXPECT_EQ(sandbox_.User().Asked()[n].type, static_cast<UINT>(MB_YESNO | MB_ICONSTOP));
        EXPECT_EQ(Bytes("C:\\PROJ\\IDX\\HANDBOOK.QVX"), handbook) << "a cancel writes nothing";
    }
}

TEST_F(StructureWizardTest, AProjectWithoutTextFilesIsToldSoAndGetsThree) {
    StartWithProject("C:\\PROJ\\MANUAL.QVP");
    sandbox_.User().ExpectBox(
        "You must have at least one text file in your project before running the Structure "
        "Wizard.",
        IDOK);
    CStructureWizard wizard(QvDoc(), Frame());
    EXPECT_EQ(wizard.DoModal(), 3);
}

}  // namespace
