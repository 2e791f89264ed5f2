// Project text in the program, through the scripted user: the Statistics dialog's texts, the
// Import Errors dialog showing the log in the stock variable-pitch font with the status "Import
// not completed", Escape during a long import answered Yes (what was applied stays, the section
// being read is dropped), and Export's name typed without extension.
#include <fstream>
#include <sstream>

#include "app/edit_file_dlg.h"
#include "app/project_text_export.h"
#include "app/project_text_import.h"
#include "app/statistics_dlg.h"
#include "platform/kernel/crt.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "tests/app/shell_fixture.h"

using namespace shelltest;

namespace {

std::string ItemText(HWND dialog, int id) {
    // The buffer starts out zeroed, so a missing control gives an empty string. Texts beyond 255
    // characters are cut, so the logs compared through this function have to stay shorter.
    char text[256] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

class ProjectTextProgramTest : public ShellTest {
protected:
    void SetUp() override {
        // The base class goes first, because it sets up the sandbox whose drive C: the directory
        // is made on.
        ShellTest::SetUp();
        crt::_mkdir("C:\\PROJ");
    }
    std::string Read(const char* dos) {
        std::ifstream in(sandbox_.Drives().Host(dos), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string StatusText() {
        std::string text;
        // Without a main window or a status bar the text is empty, so a comparison fails instead
        // of reading through a null pointer.
        if (CWnd* bar = Frame() ? Frame()->GetMessageBar() : nullptr) bar->GetWindowText(text);
        return text;
    }
};

TEST_F(ProjectTextProgramTest, StatisticsShowsWhatIsSuppliedAndAvailable) {
    Start();
    Project().open = true;
    // A null title means no entry at all and "" an entry without text; both show as "[None
    // supplied]". The concordance counts as available only if its size is not 0 and the build is
    // up to date, so 300 Kb is shown in the last case but not in the first.
    struct Case {
        const char* title;
        SHORT outOfDate;
        DWORD concordance;
        const char *name, *concordanceText;
        bool labelsEnabled;
    } cases[] = {
        {nullptr, 1, 300, "[None supplied]", "[Not available]", false},
        {"", 0, 0, "[None supplied]", "[Not available]", true},
        {"Guide", 0, 300, "Guide", "300 Kb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().keys.clear();
        if (c.title) Project().keys["__LIBRARY_TITLE__"] = c.title;
        build_.last->outOfDate = c.outOfDate;
        publish_.librarySize = 1200;
        publish_.concordanceSize = c.concordance;
        publish_.publishedSize = 2;
        std::map<int, std::string> texts;
        bool nodesLabel = false, concordanceLabel = false;
        // DoModal returns only after the dialog is closed, so the callback has to be set
        // beforehand. It collects the texts while the controls exist and then clicks OK; the
        // checks follow on the copies.
        sandbox_.User().WhenDialog(IDD_STATISTICS, [&](HWND dialog) {
            for (int id : {IDC_STAT_NAME, IDC_STAT_VERSION, IDC_STAT_LIBRARY, IDC_STAT_CONCORDANCE,
                           IDC_STAT_PUBLISHED})
                texts[id] = ItemText(dialog, id);
            nodesLabel = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_STAT_NODES_LABEL));
            concordanceLabel = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_STAT_CONCORDANCE_LABEL));
            qvtest::ScriptedUser::Click(dialog, IDOK);
        });
        CStatisticsDlg dialog(Doc(), build_.last, Frame());
        dialog.DoModal();
        EXPECT_EQ(texts[IDC_STAT_NAME], c.name);
        EXPECT_EQ(texts[IDC_STAT_VERSION], "[None supplied]");
        EXPECT_EQ(texts[IDC_STAT_LIBRARY], "1200 Kb");
        EXPECT_EQ(texts[IDC_STAT_CONCORDANCE], c.concordanceText);
        EXPECT_EQ(texts[IDC_STAT_PUBLISHED], "Up to 2 Mb");
        EXPECT_EQ(nodesLabel, c.labelsEnabled);
        EXPECT_EQ(concordanceLabel, c.concordance != 0 && !c.outOfDate);
    }
}

TEST_F(ProjectTextProgramTest, ImportErrorsShowsTheLogAndTheImportIsNotCompleted) {
    Start();
    WriteFile("C:\\PROJ\\bad.nde", "\"n1\",\"One\",yes\r\n\"n2\",\"Two\",maybe\r\n");
    std::string shown;
    bool stockFont = false;
    // The log has to be read inside the callback, since the dialog and its controls are gone when
    // ImportNodeList returns.
    sandbox_.User().WhenDialog(103, [&](HWND dialog) {
        shown = ItemText(dialog, 1032);
        const LRESULT font = ::SendMessage(::GetDlgItem(dialog, 1032), WM_GETFONT, 0, 0);
        stockFont = font == static_cast<LRESULT>(WordFromHandle(GetStockObject(ANSI_VAR_FONT)));
        qvtest::ScriptedUser::Click(dialog, IDOK);
    });
    // A handle of its own keeps the nodes apart from the program's project, so the count of 1
    // below can come only from this file. It is released at the end of the test.
    const QVLNKHANDLE h = QVLNKREGISTER();
    EXPECT_FALSE(ImportNodeList(h, "C:\\PROJ\\bad.nde", Frame(), nullptr));
    EXPECT_EQ(shown, "Expecting yes, no or view at end of line 2\r\n");
    EXPECT_TRUE(stockFont);
    EXPECT_EQ(QVLNKNUMNODES(h), 1) << "the good line stays";
    EXPECT_EQ(StatusText(), "Import not completed");
    QVLNKDEREGISTER(h);
}

TEST_F(ProjectTextProgramTest, AProjectFileWithBadSectionsShowsItsLogAfterTheReplaceQuestion) {
    Start();
    Project().open = true;
    WriteFile("C:\\PROJ\\bad.pjt",
              "BROWSEPATH_START\r\n\"a\"\r\nnode\r\nBROWSEPATH_END\r\n"
              "NODE_START\r\n\"n1\",\"One\",yes\r\nNODE_END\r\n"
              "LINK_START\r\nlink jump \"h\" to \"n1\"\r\nLINK_END\r\n");
    std::string shown;
    sandbox_.User().WhenDialog(103, [&](HWND dialog) {
        shown = ItemText(dialog, 1032);
        qvtest::ScriptedUser::Click(dialog, IDOK);
    });
    const QVLNKHANDLE h = Doc()->GetLinkHandle();
    sandbox_.User().ExpectBox("Replace any existing target settings?", IDYES);
    EXPECT_FALSE(ImportProjectFile(h, "C:\\PROJ\\bad.pjt", Frame(), Doc()));
    EXPECT_EQ(shown,
              "Expected node ID or \"<separator>\" on line 3: node\r\n"
              "Recovering from line 5\r\n"
              "Error in link rules on line 10\r\n");
    EXPECT_EQ(StatusText(), "Import not completed");
    EXPECT_EQ(QVLNKNUMNODES(h), 1);
    // Either 0 or a negative count is accepted, as both say that there are no entries.
    EXPECT_LE(QVLNKNUMENTRIES(h, "__PROJECT__", "BrowsePath"), 0);

    // With links in the project a .pjt file asks first; No reads nothing.
    sandbox_.User().ExpectBox("Replace any existing target settings?", IDNO);
    // The first import left no link behind, its only statement being incomplete. One is added here
    // so that the question about existing links comes up.
    QVLNKADDHOTWORDLINK(h, QVLNK_LINK_JUMP, "x", "n1", 0);
    sandbox_.User().ExpectBox("You currently have links in your database.", IDNO);
    EXPECT_FALSE(ImportProjectFile(h, "C:\\PROJ\\bad.pjt", Frame(), Doc()));
    EXPECT_EQ(StatusText(), "Import not completed");
}

// A project of its own with files in two categories; EditFile is recorded.
class FilesDoc : public CQvDoc {
public:
    FilesDoc() { m_bProjectOpen = TRUE; }
    ~FilesDoc() override { m_bProjectOpen = FALSE; }
    // No editor is started. The record notes the path, with " product" after it if the product's
    // command was asked for, so a test can check both arguments.
    BOOL EditFile(LPCSTR path, BOOL useProductCommand) override {
        edited.push_back(std::string(path) + (useProductCommand ? " product" : ""));
        return TRUE;
    }
    std::vector<std::string> edited;
};

TEST_F(ProjectTextProgramTest, EditFileSelectsByTypedPrefixAndOpensTheChoiceAfterClosing) {
    Start();
    FilesDoc doc;
    for (const char* f : {"C:\\PROJ\\alpha.doc", "C:\\PROJ\\Bravo.doc", "C:\\PROJ\\beta.rtf"})
        QVLNKADDENTRY(doc.GetLinkHandle(), "__PROJECT__", "__TEXTFILES__", f);
    QVLNKADDENTRY(doc.GetLinkHandle(), "__PROJECT__", "PictureFiles", "C:\\PROJ\\pic.bmp");
    WriteFile("C:\\PROJ\\beta.rtf", "{\\rtf1}");
    struct Step {
        const char* typed;
        const char* selected;
    };
    // Bravo.doc was added before beta.rtf, and "b" fits both, so it selects the earlier one; "be"
    // fits only the other. A text that fits nothing, such as "zz", leaves the selection where it
    // was.
    const Step steps[] = {{"", "alpha.doc"},
                          {"BE", "beta.rtf"},
                          {"zz", "beta.rtf"},
                          {"b", "Bravo.doc"},
                          {"be", "beta.rtf"}};
    std::vector<std::string> seen;
    auto walk = [&](const char* finalTyping) {
        // The callback runs after walk has returned, so finalTyping is captured by value. The
        // references to steps and seen are good because those live until the end of the test.
        return [&, finalTyping](HWND dialog) {
            HWND list = ::GetDlgItem(dialog, IDC_EDIT_FILE_LIST);
            auto selected = [&] {
                auto* box = dynamic_cast<CListBox*>(CWnd::FromHandlePermanent(list));
                std::string path;
                if (box && box->GetCurSel() >= 0) box->GetText(box->GetCurSel(), path);
                // The list holds full paths. With nothing selected the path is empty, find_last_of
                // gives npos, and npos + 1 wraps to 0, so the result is an empty string.
                return path.substr(path.find_last_of('\\') + 1);
            };
            for (const Step& step : steps) {
                if (*step.typed) ::SetDlgItemText(dialog, IDC_EDIT_FILE_NAME, step.typed);
                seen.push_back(selected() + (*step.typed ? "" : " " + ItemText(dialog, 1014)));
            }
            ::SetDlgItemText(dialog, IDC_EDIT_FILE_NAME, finalTyping);
            qvtest::ScriptedUser::Click(dialog, IDOK);
        };
    };
    sandbox_.User().WhenDialog(IDD_EDIT_FILE, walk("pi"));
    sandbox_.User().ExpectBox("The file \"C:\\PROJ\\pic.bmp\" could not be found.", IDOK);
    {
        CEditFileDlg dialog(&doc, Frame());
        // The dialog only records the choice. The file is opened by EditChosenFile after closing,
        // and pic.bmp, which is listed but was not written to disk, brings up the message and
        // FALSE.
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_FALSE(dialog.EditChosenFile()) << "a file missing on disk";
    }
    // This has to be checked before the second dialog, whose walk adds the same five entries
    // again.
    EXPECT_EQ(seen, (std::vector<std::string>{"alpha.doc alpha.doc", "beta.rtf", "beta.rtf",
                                              "Bravo.doc", "beta.rtf"}));
    EXPECT_TRUE(doc.edited.empty());
    sandbox_.User().WhenDialog(IDD_EDIT_FILE, walk("bet"));
    {
        CEditFileDlg dialog(&doc, Frame());
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(dialog.EditChosenFile());
    }
    EXPECT_EQ(doc.edited, std::vector<std::string>{"C:\\PROJ\\beta.rtf product"});
}

// A session that presses Escape once the import has passed half the file.
class EscapingSession : public ImportSession {
public:
    using ImportSession::ImportSession;
    void Status(const std::string& text) override {
        last = text;
        // The match needs a progress figure that begins with 5, such as 50. The pressed flag lets
        // the keys be posted once; a second Escape would bring up a question the test does not
        // expect.
        if (!pressed && text.find("(Esc interrupts): 5") != std::string::npos) {
            pressed = true;
            PostKeyEvent(VK_ESCAPE, TRUE);
            PostKeyEvent(VK_ESCAPE, FALSE);
        }
    }
    bool pressed = false;
    std::string last;
};

TEST_F(ProjectTextProgramTest, EscapeThenYesKeepsWhatWasAppliedAndDropsTheSection) {
    Start();
    Frame()->SetFocus();
    std::string text = "BROWSEPATH_START\r\n\"b\"\r\nBROWSEPATH_END\r\nNODE_START\r\n";
    // The 200 node lines make up nearly all of the roughly 3000 bytes, so half the file is reached
    // near node 103. The browse path is complete by then and the access section is still ahead.
    for (int i = 0; i < 200; ++i) text += "\"n" + std::to_string(i) + "\",\"N\",no\r\n";
    text += "NODE_END\r\nACCESS_START\r\nMacro,\"R\",\"\",\"Go\"\r\nACCESS_END\r\n";
    WriteFile("C:\\PROJ\\long.pjt", text);
    const QVLNKHANDLE h = QVLNKREGISTER();
    sandbox_.User().ExpectBox("Do you really want to stop importing?", IDYES);
    EscapingSession s(h);
    ASSERT_TRUE(s.Open("C:\\PROJ\\long.pjt"));
    ASSERT_TRUE(s.ImportBegin());
    EXPECT_FALSE(s.ReadProjectFile(Doc(), TRUE));
    s.Close();
    s.ImportEnd(FALSE);
    EXPECT_TRUE(s.pressed);
    EXPECT_EQ(s.last, "Import not completed");
    EXPECT_EQ(QVLNKNUMENTRIES(h, "__PROJECT__", "BrowsePath"), 1);
    const LONG nodes = QVLNKNUMNODES(h);
    EXPECT_GT(nodes, 0);
    // Nodes are applied line by line, so some but not all are there. The exact number depends on
    // when the key is noticed, hence the range.
    EXPECT_LT(nodes, 200);
    EXPECT_LE(QVLNKNUMENTRIES(h, "__PROJECT__", "__ACCESSNODES__"), 0);
    EXPECT_TRUE(Frame()->IsWindowEnabled()) << "the long operation was left";
    QVLNKDEREGISTER(h);
}

TEST_F(ProjectTextProgramTest, TheFinalExtensionDecidesWhatExportWrites) {
    Start();
    Project().open = true;
    ASSERT_TRUE(QVLNKADDNODE(Doc()->GetLinkHandle(), "n1", "One", 1));
    struct Case {
        const char *picked, *written, *starts;
        bool hasNodes;
    } cases[] = {
        {"C:\\PROJ\\nodes.nde", "C:\\PROJ\\nodes.nde", "\"n1\",\"One\",yes\r\n", true},
        {"C:\\PROJ\\set.pjs", "C:\\PROJ\\set.pjs", "SETTINGS_START\r\n", false},
        {"C:\\PROJ\\plain", "C:\\PROJ\\plain.pjt", "SETTINGS_START\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        sandbox_.User().PickFile(c.picked);
        EXPECT_EQ(ExportProjectText(Frame(), Doc()), IDOK);
        const std::string text = Read(c.written);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
        EXPECT_EQ(text.find("\"n1\",\"One\",yes") != std::string::npos, c.hasNodes);
        EXPECT_EQ(StatusText(), "Export completed successfully");
    }
}

TEST_F(ProjectTextProgramTest, AnExportToAFullDiskShows2128AndKeepsTheEarlierFile) {
    Start();
    Project().open = true;
    // Each node line has at least 16 bytes, so 100 of them go far beyond the 200 bytes that the
    // disk still takes.
    for (int i = 0; i < 100; ++i)
        QVLNKADDNODE(Doc()->GetLinkHandle(), ("node" + std::to_string(i)).c_str(), "N", 0);
    WriteFile("C:\\PROJ\\full.pjt", "earlier");
    sandbox_.Drives().FailWritesAfter('C', 200);
    sandbox_.User().PickFile("C:\\PROJ\\full.pjt");
    sandbox_.User().ExpectBox("already exists", IDYES);
    sandbox_.User().ExpectBox("A problem was encountered with \"C:\\PROJ\\full.pjt\"", IDOK);
    // The return value is IDOK although nothing was exported: it tells that the file dialog was
    // confirmed. The failure shows in the message box and the status text.
    EXPECT_EQ(ExportProjectText(Frame(), Doc()), IDOK);
    sandbox_.Drives().FailWritesAfter('C', -1);
    EXPECT_EQ(Read("C:\\PROJ\\full.pjt"), "earlier");
    EXPECT_EQ(StatusText(), "Export not completed");
}

}  // namespace
