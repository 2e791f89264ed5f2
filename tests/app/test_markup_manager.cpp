// The Markup Manager over a real project and the real rule engine: documents marked by the
// build's two passes (generated markers beside the author's), stripped or committed kind by kind
// and read back by the reader; the fake Word converts DOC documents. Every failure must leave the
// document byte for byte and the project's assignments as they were, with no work file left.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/qv_ids.h"
#include "engine/context/rule_context.h"
#include "engine/expert_runners.h"
#include "engine/hotword_rules.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "engine/structure_rules.h"
#include "foundation/index_file.h"
#include "foundation/index_tables.h"
#include "foundation/problem.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "platform/user/listbox.h"
#include "tests/app/shell_fixture.h"
#include "tfx/file_name.h"

namespace {

namespace fs = std::filesystem;
using qvtest::ScriptedUser;
using shelltest::ProjectShellTest;

// Reads the file in binary so that the bytes copied into the sandbox equal those on disk. A file
// that cannot be opened gives an empty string, not an error.
std::string HostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Holds what the tests share: a rule context with the two rule sets read through it, and the bytes
// of one marked document. StartWithDocuments fills these, Run drives the dialog, and Markup, Apply
// and LeftOver give the values to compare.
class MarkupManagerTest : public ProjectShellTest {
protected:
    void SetUp() override {
        ProjectShellTest::SetUp();
        context_ = CreateRuleContext();
    }
    // The rule sets go first because freeing them takes the context, which must still exist. A
    // test that stopped before the rules were read gets here with both pointers null.
    void TearDown() override {
        FreeStructureRules(context_, levels_);
        FreeHotwordRules(context_, definitions_);
        DestroyRuleContext(context_);
        ProjectShellTest::TearDown();
    }

    // The project with the documents given, each lo-markers-author.rtf through the build's two
    // passes (the glossary's hotwords, then the headings' nodes).
    void StartWithDocuments(const std::vector<std::string>& paths) {
        StartWithProject("C:\\PROJ\\MANUAL.QVP");
        // The working directory lies outside C:\PROJ, so the sources, the stage file and the logs
        // made here are not among the files LeftOver searches.
        fs::create_directories(Host("C:\\WORK"));
        WriteFile("C:\\WORK\\RULES.QVD", HostFile(Data("rules/headings.qvd")));
        WriteFile("C:\\WORK\\RULES.QVH", HostFile(Data("rules/glossary.qvh")));
        WriteFile("C:\\WORK\\SOURCE.RTF", HostFile(Data("corpus/lo-markers-author.rtf")));
        ASSERT_TRUE(ReadStructureRules(context_, "C:\\WORK\\RULES.QVD", &levels_));
        ASSERT_TRUE(ReadHotwordRules(context_, "C:\\WORK\\RULES.QVH", &definitions_));
        // The first pass writes STAGE.RTF, which the second pass takes as its input, so MARKED.RTF
        // ends up with the generated markup of both beside the author's.
        ASSERT_TRUE(ApplyHyperlinkRules(context_, "C:\\WORK\\SOURCE.RTF", "C:\\WORK\\STAGE.RTF",
                                        definitions_, levels_, 0, 0, nullptr, nullptr, nullptr,
                                        nullptr));
        // Besides the marked document this pass writes MARKED.QVI, which later tests copy into the
        // output directory as the export list of their documents.
        ASSERT_TRUE(ApplyStructureRules(context_, "C:\\WORK\\STAGE.RTF", "C:\\WORK\\MARKED.RTF",
                                        "C:\\WORK\\MARKED.QVI", "C:\\WORK\\NODES.LOG",
                                        "C:\\WORK\\LINKS.LOG", nullptr, levels_, 0, 0, 0, 0,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        // Kept in memory as the reference: tests compare documents with it byte for byte and write
        // it back to start a case afresh.
        marked_ = Bytes("C:\\WORK\\MARKED.RTF");
        // Each path gets the same marked content, a .DOC path too, so one list of markup and one
        // export list serve for whichever document a test picks.
        for (const std::string& path : paths) AddProjectFile(Host("C:\\WORK\\MARKED.RTF"), path);
    }
    static std::string Data(const std::string& name) {
        return std::string(QV_TEST_DATA_DIR) + "/" + name;
    }
    std::string Host(LPCSTR dosPath) { return sandbox_.Drives().Host(dosPath); }

    // The markup the reader finds, in order: "START name" generated, "start name" the author's,
    // likewise END and VIEW, and "HOTWORD id" or "hotword id".
    std::vector<std::string> Markup(LPCSTR dosPath) {
        std::vector<std::string> out;
        SourceDocument* d = OpenSourceDocument(context_, dosPath, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
        // The single entry sets a document that will not open apart from one without markup, which
        // gives an empty list. The tests that strip everything depend on the difference.
        if (!d) return {"unreadable"};
        Paragraph* p = nullptr;
        while (ReadParagraph(d, &p) && p) {
            // Markers are taken from the back of the container, and a paragraph's hotwords follow
            // after all its markers. The result is therefore ordered by paragraph but does not
            // show how hotwords and markers interleave within one.
            for (auto m = p->markers.rbegin(); m != p->markers.rend(); ++m) {
                // A view marker is named as such whatever its end flag says, since view is tested
                // first.
                std::string kind = m->view ? "view" : m->end ? "end" : "start";
                // Upper case stands for generated markup. Apply and the count of kinds tell the
                // two origins apart by the letter case alone.
                if (m->generated) kind = kind == "view" ? "VIEW" : kind == "end" ? "END" : "START";
                out.push_back(kind + " " + m->name);
            }
            for (const Hotword& h : p->hotwords)
                out.push_back(std::string(h.generated ? "HOTWORD " : "hotword ") + h.id);
            // The paragraph is released only after its names and ids have been copied into the
            // strings of the result.
            ReleaseParagraph(d, p);
        }
        CloseSourceDocument(d, FALSE);
        return out;
    }

    // Runs the Markup Manager with the two actions (radio button ids) on the named documents
    // ("" selects all); the script may add to what the dialog is given.
    void Run(int hotwordAction, int nodeAction, const std::vector<std::string>& names) {
        // The script is registered before the command is sent, as the dialog opens while that
        // command is handled. It captures by value, so it holds its own copy of the actions and
        // names.
        sandbox_.User().WhenDialog(IDD_MARKUP_MANAGER, [=](HWND dialog) {
            ScriptedUser::Click(dialog, hotwordAction);
            ScriptedUser::Click(dialog, nodeAction);
            if (names.empty()) ScriptedUser::Click(dialog, IDC_MARKUP_SELECT_ALL);
            // The first name is clicked, the others added to the selection as by Ctrl+click.
            HWND list = GetDlgItem(dialog, IDC_MARKUP_DOCUMENTS);
            for (std::size_t n = 0; n < names.size(); ++n) {
                if (n == 0) {
                    ScriptedUser::SelectListItem(dialog, IDC_MARKUP_DOCUMENTS, names[n]);
                    continue;
                }
                // Starting at -1 searches the list from its first item. The exact search wants the
                // whole string, so a name that merely begins another is not taken for it.
                const LRESULT item = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 names[n].c_str());
                ASSERT_GE(item, 0) << names[n];
                SendMessage(list, LB_SETSEL, TRUE, item);
                // A list box does not notify its parent when its selection is set by message, so
                // the LBN_SELCHANGE a real click would cause is sent by hand. Without it the
                // dialog would not hear of the added documents.
                SendMessage(dialog, WM_COMMAND, IDC_MARKUP_DOCUMENTS,
                            MAKELPARAM(WordFromHwnd(list), LBN_SELCHANGE));
            }
            ScriptedUser::Click(dialog, IDOK);
        });
        Frame()->SendMessage(WM_COMMAND, ID_MARKUP_MANAGER, 0);
    }

    // The work and temporary files left anywhere in the project or the temporary directory.
    std::vector<std::string> LeftOver() {
        std::vector<std::string> left;
        for (const std::string& dir : {Host("C:\\PROJ"), Host(crt::getenv("TEMP"))}) {
            // The recursive iterator throws on a directory that does not exist, so a missing one
            // is passed over and counts as having nothing left in it.
            if (!fs::exists(dir)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                const std::string name = entry.path().filename().string();
                // Searching backwards from position 0 can match only at the start, so this asks
                // whether the name begins with a tilde.
                if (name.rfind("~", 0) == 0 || entry.path().extension() == ".TMP")
                    left.push_back(entry.path().string());
            }
        }
        return left;
    }

    // Made in SetUp and destroyed last in TearDown. The rules are read, the passes run and the
    // documents opened through this one context.
    RuleContext* context_ = nullptr;
    // Null until StartWithDocuments reads the heading rules. The fixture owns them, and both
    // passes use them.
    StructureLevel* levels_ = nullptr;
    HotwordDefinition* definitions_ = nullptr;
    std::string marked_;
};

// What an action does to one item of the marked document's markup: nullopt removes it.
std::vector<std::string> Apply(const std::vector<std::string>& items, int hotwordAction,
                               int nodeAction) {
    // Works out the expected markup from the list read before the run, independently of the Markup
    // Manager. The order of the items that stay is unchanged, so the result can be compared
    // directly with what Markup reads afterwards.
    std::vector<std::string> out;
    // Each item is a copy, because a commit rewrites its first word.
    for (std::string item : items) {
        const bool hotword = item.rfind("HOTWORD", 0) == 0 || item.rfind("hotword", 0) == 0;
        const bool generated = item[0] >= 'A' && item[0] <= 'Z';
        // Turns a radio button id into 0 for no change, 1 for commit, 2 for strip all and 3 for
        // strip generated. This holds only while the ids of each group are consecutive and in that
        // order; renumbering them would falsify the expectations.
        const int action =
            hotword ? hotwordAction - IDC_HOTWORD_NO_CHANGE : nodeAction - IDC_NODE_NO_CHANGE;
        // With action 3, "START Intro" is dropped and "start Intro" stays; with action 2 both go.
        if (action == 2 || (action == 3 && generated)) continue;
        // A commit turns generated markup into the author's, so "HOTWORD Term" becomes "hotword
        // Term". The loop stops at the first space, which keeps the case of the name itself.
        if (action == 1 && generated)
            for (std::size_t i = 0; i < item.find(' '); ++i)
                item[i] = static_cast<char>(item[i] - 'A' + 'a');
        out.push_back(item);
    }
    return out;
}

TEST_F(MarkupManagerTest, EachPairOfActionsStripsOrCommitsItsKindsOfMarkers) {
    StartWithDocuments({"C:\\PROJ\\GUIDE.RTF"});
    const std::vector<std::string> before = Markup("C:\\PROJ\\GUIDE.RTF");
    int kinds[4] = {};
    // Slot 0 counts generated hotwords, 1 the author's, 2 generated node markers and 3 the
    // author's. "HOTWORD x" gives 0 + 0, "start x" gives 2 + 1. An unreadable document would count
    // in slot 3 alone and fail the check that follows.
    for (const std::string& item : before)
        ++kinds[(item[0] == 'H' || item[0] == 'h' ? 0 : 2) + (item[0] >= 'a' ? 1 : 0)];
    // Were one kind absent, a case that should strip or commit it would pass without having tested
    // anything.
    for (int kind : kinds) ASSERT_GT(kind, 0) << "the document lacks a kind of markup";
    struct Case {
        int hotwords, nodes;
    } cases[] = {
        {IDC_HOTWORD_COMMIT, IDC_NODE_NO_CHANGE},
        {IDC_HOTWORD_NO_CHANGE, IDC_NODE_COMMIT},
        {IDC_HOTWORD_STRIP_ALL, IDC_NODE_NO_CHANGE},
        {IDC_HOTWORD_NO_CHANGE, IDC_NODE_STRIP_GENERATED},
        {IDC_HOTWORD_STRIP_GENERATED, IDC_NODE_STRIP_ALL},
        {IDC_HOTWORD_COMMIT, IDC_NODE_STRIP_ALL},        // two passes, strip first
        {IDC_HOTWORD_STRIP_GENERATED, IDC_NODE_COMMIT},  // likewise
        {IDC_HOTWORD_COMMIT, IDC_NODE_COMMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hotwords " << c.hotwords << ", nodes " << c.nodes);
        // Puts the marked bytes back, since the case before has changed the document. That keeps
        // the one list read at the start valid for each case.
        WriteFile("C:\\PROJ\\GUIDE.RTF", marked_);
        sandbox_.User().ExpectBox("Operation is complete.", IDOK);
        Run(c.hotwords, c.nodes, {"GUIDE.RTF"});
        EXPECT_EQ(Markup("C:\\PROJ\\GUIDE.RTF"), Apply(before, c.hotwords, c.nodes));
        EXPECT_EQ(LeftOver(), std::vector<std::string>{});
    }
}

TEST_F(MarkupManagerTest, AHotwordCommitClearsTheHyperlinkAssignments) {
    StartWithDocuments({"C:\\PROJ\\A.RTF", "C:\\PROJ\\B.RTF"});
    // Both documents get one assignment, but only A.RTF is processed. B.RTF is the control that
    // shows the clearing is confined to the chosen document.
    QvDoc()->AddHyperlinkRuleFile("C:\\PROJ\\A.RTF", "C:\\PROJ\\GLOSSARY.QVH");
    QvDoc()->AddHyperlinkRuleFile("C:\\PROJ\\B.RTF", "C:\\PROJ\\GLOSSARY.QVH");
    sandbox_.User().ExpectBox("Operation is complete.", IDOK);
    Run(IDC_HOTWORD_COMMIT, IDC_NODE_NO_CHANGE, {"A.RTF"});
    EXPECT_EQ(QvDoc()->GetHyperlinkRuleCount("C:\\PROJ\\A.RTF"), 0);
    EXPECT_EQ(QvDoc()->GetHyperlinkRuleCount("C:\\PROJ\\B.RTF"), 1);
    EXPECT_EQ(Bytes("C:\\PROJ\\B.RTF"), marked_);
}

TEST_F(MarkupManagerTest, ADocDocumentIsConvertedByWordAndBack) {
    StartWithDocuments({"C:\\PROJ\\BOOK.DOC"});
    const std::vector<std::string> before = Markup("C:\\PROJ\\BOOK.DOC");
    sandbox_.User().ExpectBox("Operation is complete.", IDOK);
    // With both actions stripping everything, the expected list is empty. A document that came
    // back from the conversion unreadable would give one entry and fail.
    Run(IDC_HOTWORD_STRIP_ALL, IDC_NODE_STRIP_ALL, {"BOOK.DOC"});
    EXPECT_EQ(Markup("C:\\PROJ\\BOOK.DOC"),
              Apply(before, IDC_HOTWORD_STRIP_ALL, IDC_NODE_STRIP_ALL));
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

TEST_F(MarkupManagerTest, ProcessNeedsAnActionAndADocumentAndTheRuleFileListSelectsItsDocuments) {
    StartWithDocuments({"C:\\PROJ\\A.RTF", "C:\\PROJ\\B.RTF", "C:\\PROJ\\C.RTF"});
    WriteFile("C:\\PROJ\\GUIDE.QVD", HostFile(Data("rules/headings.qvd")));
    WriteFile("C:\\PROJ\\GLOSSARY.QVH", HostFile(Data("rules/glossary.qvh")));
    // The rule files are entered in the project as well as written to disk; the script below picks
    // them by name in the combo box.
    ASSERT_TRUE(
        QvDoc()->AddCategoryFile(QvDoc()->FindFileCategory(".qvd", 1, 0), "C:\\PROJ\\GUIDE.QVD"));
    ASSERT_TRUE(QvDoc()->AddCategoryFile(QvDoc()->FindFileCategory(".qvh", 1, 0),
                                         "C:\\PROJ\\GLOSSARY.QVH"));
    // A and C share the structure rules and B alone has the hotword rules, so picking a rule file
    // must give items 0 and 2, or item 1.
    QvDoc()->SetStructureRuleFile("C:\\PROJ\\A.RTF", "C:\\PROJ\\GUIDE.QVD");
    QvDoc()->SetStructureRuleFile("C:\\PROJ\\C.RTF", "C:\\PROJ\\GUIDE.QVD");
    QvDoc()->AddHyperlinkRuleFile("C:\\PROJ\\B.RTF", "C:\\PROJ\\GLOSSARY.QVH");
    // The test brings its own script instead of calling Run, because the state of the dialog has
    // to be checked between the clicks.
    sandbox_.User().WhenDialog(IDD_MARKUP_MANAGER, [](HWND dialog) {
        auto enabled = [&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0; };
        auto selected = [&] {
            std::vector<int> items;
            HWND list = GetDlgItem(dialog, IDC_MARKUP_DOCUMENTS);
            for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i)
                if (SendMessage(list, LB_GETSEL, i, 0) > 0) items.push_back(i);
            return items;
        };
        EXPECT_FALSE(enabled());
        ScriptedUser::SelectListItem(dialog, IDC_MARKUP_DOCUMENTS, "B.RTF");
        EXPECT_FALSE(enabled()) << "both actions are No change";
        ScriptedUser::Click(dialog, IDC_NODE_STRIP_ALL);
        EXPECT_TRUE(enabled());
        ScriptedUser::Click(dialog, IDC_NODE_NO_CHANGE);
        EXPECT_FALSE(enabled());
        ScriptedUser::Click(dialog, IDC_HOTWORD_COMMIT);
        EXPECT_TRUE(enabled());
        // B.RTF is still selected from before, so this also shows that picking a rule file
        // replaces the selection and does not add to it.
        ScriptedUser::SelectComboItem(dialog, IDC_MARKUP_SELECT_BY, "GUIDE.QVD");
        EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
        ScriptedUser::SelectComboItem(dialog, IDC_MARKUP_SELECT_BY, "GLOSSARY.QVH");
        EXPECT_EQ(selected(), (std::vector<int>{1}));
        ScriptedUser::Click(dialog, IDC_MARKUP_TOGGLE_ALL);
        EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
        // Two toggles in a row go from items 0 and 2 to item 1 and back, so the selection must be
        // the same as before them.
        ScriptedUser::Click(dialog, IDC_MARKUP_TOGGLE_ALL);
        ScriptedUser::Click(dialog, IDC_MARKUP_TOGGLE_ALL);
        EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
        ScriptedUser::SelectComboItem(dialog, IDC_MARKUP_SELECT_BY, "<none>");
        EXPECT_EQ(selected(), (std::vector<int>{0, 2})) << "<none> changes nothing";
        // Cancel is pressed with a commit chosen and two documents selected, when OK would have
        // had work to do. The byte comparison after the command therefore means something.
        ScriptedUser::Click(dialog, IDCANCEL);
    });
    Frame()->SendMessage(WM_COMMAND, ID_MARKUP_MANAGER, 0);
    for (const char* path : {"C:\\PROJ\\A.RTF", "C:\\PROJ\\B.RTF", "C:\\PROJ\\C.RTF"})
        EXPECT_EQ(Bytes(path), marked_) << path;
}

// A node commit carries the document's export list into the index file and forgets the list and
// the structure assignment.
TEST_F(MarkupManagerTest, ANodeCommitExpandsTheIndexEntriesAndForgetsTheExportList) {
    StartWithDocuments({"C:\\PROJ\\GUIDE.RTF"});
    IndexWriter* writer = IndexWriterCreate();
    IndexWriterIndex* index = IndexWriterAddIndex(writer, "Contents");
    // The entry stands for the whole document: the asterisk, a colon, two backslashes and the file
    // name. It is the only entry, so the checks can look at entry 0 of index 0.
    IndexWriterAddEntry(index, 0, "*:\\\\GUIDE.RTF", nullptr);
    ASSERT_TRUE(IndexWriterSave(writer, "C:\\PROJ\\GUIDE.QVX"));
    ASSERT_TRUE(
        QvDoc()->AddCategoryFile(QvDoc()->FindFileCategory(".qvx", 1, 0), "C:\\PROJ\\GUIDE.QVX"));
    const std::string output = QvDoc()->GetOutputDir();
    fs::create_directories(Host(output.c_str()));
    // The name is joined on directly, which relies on the output directory ending in a separator.
    const std::string exportList = output + "GUIDE.qvi";
    // The list comes from the same pass that marked the document, so the nodes it exports are
    // those the document contains.
    WriteFile(exportList, Bytes("C:\\WORK\\MARKED.QVI"));
    QvDoc()->SetStructureRuleFile("C:\\PROJ\\GUIDE.RTF", "C:\\PROJ\\GUIDE.QVD");
    sandbox_.User().ExpectBox("Operation is complete.", IDOK);
    Run(IDC_HOTWORD_NO_CHANGE, IDC_NODE_COMMIT, {"GUIDE.RTF"});

    // The index is read back from disk, so the checks see what the commit saved.
    IndexFile* file = IndexOpen("C:\\PROJ\\GUIDE.QVX");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(IndexSelect(file, 0));
    DWORD count = 0, tree = 0, children = 0;
    char text[256] = "";
    ASSERT_TRUE(IndexGetCounts(file, &count, &tree));
    ASSERT_GE(count, 1u);
    ASSERT_TRUE(IndexGetEntry(file, 0, 0, text, sizeof text, &children, nullptr, nullptr, nullptr,
                              nullptr, 0));
    IndexClose(file);
    EXPECT_STRNE(text, "*:\\\\GUIDE.RTF") << "the placeholder is expanded";
    // The nodes may stand at the top level or below the first entry, and the sum allows for both.
    // An untouched index has one entry without children, which gives 1 and fails.
    EXPECT_GT(count + children, 1u) << "into the exported nodes";
    EXPECT_FALSE(fs::exists(Host(exportList.c_str())));
    std::string rules;
    QvDoc()->GetStructureRuleFile("C:\\PROJ\\GUIDE.RTF", rules);
    EXPECT_EQ(rules, "");
}

// Cancel during the second of three documents: the first stays processed, the cancelled one
// and the third are byte for byte as they were, with their export lists and assignments, and no
// work file is left, whether the cancelled document is an RTF or a DOC Word converts.
TEST_F(MarkupManagerTest, ACancelDuringTheSecondDocumentKeepsTheFirstAndLeavesTheRest) {
    StartWithDocuments(
        {"C:\\PROJ\\A.RTF", "C:\\PROJ\\B.RTF", "C:\\PROJ\\C.DOC", "C:\\PROJ\\D.RTF"});
    const std::vector<std::string> before = Markup("C:\\PROJ\\A.RTF");
    const std::string output = QvDoc()->GetOutputDir();
    fs::create_directories(Host(output.c_str()));
    // Here the name holds the content of the list, not its path; each chosen document gets a copy
    // under its own name.
    const std::string exportList = Bytes("C:\\WORK\\MARKED.QVI");
    const int hotwords = IDC_HOTWORD_STRIP_GENERATED, nodes = IDC_NODE_COMMIT;  // two passes
    struct Case {
        std::vector<std::string> chosen;  // the second is cancelled
    } cases[] = {
        {{"A.RTF", "B.RTF", "D.RTF"}},
        {{"A.RTF", "C.DOC", "D.RTF"}},
    };
    // Both cases begin with A.RTF, which the first one processes. The document, its export list
    // and its assignment are therefore set up again on each turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen[1]);
        for (const std::string& name : c.chosen) {
            const std::string path = "C:\\PROJ\\" + name;
            WriteFile(path, marked_);
            // The name without its extension is used, so A.RTF has its list in A.qvi and C.DOC in
            // C.qvi.
            WriteFile(output + CTfxFileName(name).GetName() + ".qvi", exportList);
            QvDoc()->SetStructureRuleFile(path.c_str(), "C:\\PROJ\\GUIDE.QVD");
        }
        std::string assigned;
        // The assignment is read back and not taken from the literal, so the later comparison does
        // not depend on the form in which the project keeps the path.
        QvDoc()->GetStructureRuleFile("C:\\PROJ\\A.RTF", assigned);
        ASSERT_FALSE(assigned.empty());
        const std::string cancelled = "C:\\PROJ\\" + c.chosen[1];
        int asked = 0;
        // The fake build services call this for the documents they save, and it acts only on the
        // second one. It refers to locals of this turn of the loop, so it must be cleared before
        // they go out of scope.
        build_.onSaveAndClose = [&](LPCSTR path) {
            if (!AnsiEqualNoCase(path, cancelled)) return;
            ++asked;
            // The progress window is found by its title. Cancel is posted to it, not sent, so it
            // waits in the queue until messages are next processed, after this callback has
            // returned.
            HWND progress = ::FindWindow(nullptr, "Markup Manager Progress");
            ASSERT_NE(progress, nullptr);
            ::PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
        };
        sandbox_.User().ExpectBox("Are you sure you want to interrupt the process?", IDYES);
        Run(hotwords, nodes, c.chosen);
        build_.onSaveAndClose = nullptr;
        // Confirms that the cancel did come during the second document, and once. Without this the
        // checks on untouched files could pass for another reason.
        EXPECT_EQ(asked, 1);

        EXPECT_EQ(Markup("C:\\PROJ\\A.RTF"), Apply(before, hotwords, nodes));
        EXPECT_FALSE(fs::exists(Host((output + "A.qvi").c_str())));
        std::string rules;
        QvDoc()->GetStructureRuleFile("C:\\PROJ\\A.RTF", rules);
        EXPECT_EQ(rules, "");
        // Starts at 1 to pass over the finished document: item 1 was cancelled in the middle and
        // item 2 never begun, and both must look the same as before.
        for (std::size_t n = 1; n < c.chosen.size(); ++n) {
            const std::string path = "C:\\PROJ\\" + c.chosen[n];
            SCOPED_TRACE(path);
            EXPECT_EQ(Bytes(path), marked_);
            EXPECT_EQ(Bytes(output + CTfxFileName(path).GetName() + ".qvi"), exportList);
            QvDoc()->GetStructureRuleFile(path.c_str(), rules);
            EXPECT_EQ(rules, assigned);
        }
        EXPECT_EQ(LeftOver(), std::vector<std::string>{});
        // After a cancel the progress window must be gone and the main window must take input
        // again.
        EXPECT_EQ(::FindWindow(nullptr, "Markup Manager Progress"), nullptr);
        EXPECT_TRUE(Frame()->IsWindowEnabled());
        for (const auto& box : sandbox_.User().Asked())
            EXPECT_EQ(box.text.find("Operation is complete."), std::string::npos);
    }
}

// A failure leaves the document byte for byte, its assignments and every work file as they were.
TEST_F(MarkupManagerTest, AFailureLeavesTheDocumentAndTheProjectAsTheyWere) {
    struct Case {
        const char* what;
        const char* path;
        const char* box;  // what the author is shown
    } cases[] = {
        {"a read-only document", "C:\\PROJ\\GUIDE.RTF", "\"c:\\proj\\guide.rtf\""},
        {"Word refusing the conversion back", "C:\\PROJ\\BOOK.DOC",
         "Word could not convert the RTF back."},
    };
    StartWithDocuments({"C:\\PROJ\\GUIDE.RTF", "C:\\PROJ\\BOOK.DOC"});
    // The index file with both documents' placeholders and their export lists, which a node
    // commit that fails must not touch.
    IndexWriter* writer = IndexWriterCreate();
    IndexWriterIndex* index = IndexWriterAddIndex(writer, "Contents");
    // Each document has its own placeholder and export list, so a failed commit of either that
    // still reached the index would change the bytes compared below.
    IndexWriterAddEntry(index, 0, "*:\\\\GUIDE.RTF", nullptr);
    IndexWriterAddEntry(index, 0, "*:\\\\BOOK.DOC", nullptr);
    ASSERT_TRUE(IndexWriterSave(writer, "C:\\PROJ\\GUIDE.QVX"));
    ASSERT_TRUE(
        QvDoc()->AddCategoryFile(QvDoc()->FindFileCategory(".qvx", 1, 0), "C:\\PROJ\\GUIDE.QVX"));
    const std::string output = QvDoc()->GetOutputDir();
    fs::create_directories(Host(output.c_str()));
    for (const char* name : {"GUIDE.qvi", "BOOK.qvi"})
        WriteFile(output + name, Bytes("C:\\WORK\\MARKED.QVI"));
    // Taken once for both cases, since neither may alter the index file.
    const std::string indexBefore = Bytes("C:\\PROJ\\GUIDE.QVX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QvDoc()->SetStructureRuleFile(c.path, "C:\\PROJ\\GUIDE.QVD");
        QvDoc()->AddHyperlinkRuleFile(c.path, "C:\\PROJ\\GLOSSARY.QVH");
        if (std::string(c.path).find(".RTF") != std::string::npos) {
            // The attribute lets the document be read but not replaced, so the failure comes when
            // the result is to be written. _dos_setfileattr returns 0 on success.
            ASSERT_EQ(_dos_setfileattr(c.path, _A_RDONLY), 0u);
        }
        // Set anew for each case: false for the RTF, so that the read-only attribute is the only
        // obstacle, and true for the DOC.
        build_.refuseFromRtf = std::string(c.path).find(".DOC") != std::string::npos;
        sandbox_.User().ExpectBox(c.box, IDOK);
        std::string rulesBefore, rules;
        QvDoc()->GetStructureRuleFile(c.path, rulesBefore);
        ASSERT_FALSE(rulesBefore.empty());
        // Both actions are commits, which on success would clear the hyperlink and structure
        // assignments, expand the index and delete the export list. Each check below thus looks at
        // something a completed run would have changed.
        Run(IDC_HOTWORD_COMMIT, IDC_NODE_COMMIT, {CTfxFileName(c.path).GetFileName()});
        EXPECT_EQ(Bytes(c.path), marked_);
        QvDoc()->GetStructureRuleFile(c.path, rules);
        EXPECT_EQ(rules, rulesBefore);
        EXPECT_EQ(QvDoc()->GetHyperlinkRuleCount(c.path), 1);
        EXPECT_EQ(LeftOver(), std::vector<std::string>{});
        EXPECT_EQ(Bytes("C:\\PROJ\\GUIDE.QVX"), indexBefore);
        // Both lists are compared in each case, the one of the document that was not selected
        // included.
        for (const char* name : {"GUIDE.qvi", "BOOK.qvi"})
            EXPECT_EQ(Bytes(output + name), Bytes("C:\\WORK\\MARKED.QVI")) << name;
    }
}

}  // namespace
