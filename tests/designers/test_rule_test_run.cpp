// The designers' Test command with the build and Word channel fakes: the marked copy made from
// the first document of the apply-to list into tst$rule.rtf (hotwords by the HyperLink Designer,
// nodes by the Structure Designer) in the temporary directory, read-only, and Word told to close
// the old one and open the new one; a first document that is not in the project (or none) gives
// the message and leaves both windows enabled; a cancel during the run leaves no output and no
// work file; a link planted under the output's name is replaced and its target left untouched;
// and without a build process Test is grayed and a save asks nothing of the build options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "designers/designer_ids.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "platform/kernel/dosfile.h"
#include "tests/designers/rule_designer_fixture.h"

using namespace designertest;
using qvtest::ScriptedUser;
namespace fs = std::filesystem;

namespace {

constexpr char kOutput[] = "C:\\TEMP\\tst$rule.rtf";
constexpr char kRule[] =
    "[Definition]\r\n(harbour)\r\nHW_\\1\r\n[MatchWhole]\r\n[EndDefinition]\r\n";

class TestRunTest : public DesignerTest {
protected:
    CHyperLinkDesigner* Prepare(const std::string& applyTo) {
        StartWithProject();
        AddDocument("lo-markers-author.rtf");
        CHyperLinkDesigner* designer = OpenHyperLinkFile("links.qvh", kRule);
        EXPECT_NE(designer, nullptr);
        if (designer) ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO, applyTo);
        shelltest::Events().clear();
        return designer;
    }
    // The files of the temporary directory other than the output.
    std::vector<std::string> WorkFiles() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sandbox_.Drives().Host("C:\\TEMP")))
            if (e.path().filename() != "tst$rule.rtf") names.push_back(e.path().filename());
        return names;
    }
    bool BothEnabled(CWnd* designer) {
        return ::IsWindowEnabled(designer->m_hWnd) && ::IsWindowEnabled(Frame()->m_hWnd);
    }
    static int GeneratedHotwords(LPCSTR path) {
        int count = 0;
        RuleContext* context = CreateRuleContext();
        SourceDocument* doc = OpenSourceDocument(context, path, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
        Paragraph* p = nullptr;
        while (doc && ReadParagraph(doc, &p) && p) {
            for (const Hotword& h : p->hotwords) count += h.generated ? 1 : 0;
            ReleaseParagraph(doc, p);
        }
        if (doc) CloseSourceDocument(doc, FALSE);
        DestroyRuleContext(context);
        return count;
    }
};

TEST_F(TestRunTest, TheMarkedCopyIsReadOnlyAndOpenedInWord) {
    CHyperLinkDesigner* designer = Prepare("LO-MARKERS-AUTHOR.RTF;other.rtf");
    ASSERT_NE(designer, nullptr);
    // The last output is read-only: it goes.
    WriteFile(kOutput, "old");
    ASSERT_EQ(_dos_setfileattr(kOutput, _A_RDONLY), 0u);
    Command(designer, ID_HD_TEST);
    const std::vector<std::string> expected = {
        std::string("word SaveAndClose ") + kOutput + " 0",
        "word WpResetArguments",
        "build PrepareRtfForCompile C:\\GUIDE\\lo-markers-author.rtf 01",
        std::string("word FileOpen ") + kOutput,
        "word WpResetArguments",
    };
    EXPECT_EQ(shelltest::Events(), expected);
    unsigned attributes = 0;
    ASSERT_EQ(_dos_getfileattr(kOutput, &attributes), 0u);
    EXPECT_TRUE(attributes & _A_RDONLY);
    EXPECT_EQ(GeneratedHotwords(kOutput), 6);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    EXPECT_TRUE(BothEnabled(designer));
}

TEST_F(TestRunTest, TheStructureDesignersTestMarksANodeAtEachMatchingHeading) {
    StartWithProject();
    AddDocument("lo-styles-headings.rtf");
    CStructureDesigner* designer = OpenStructureFile(
        "rules.qvd",
        "[Level]\r\nChapter\r\n[Rule]\r\nCH\\1\r\n\r\n\r\n\r\n"
        "[Pattern]\r\nHeading 1\r\n(*)\r\n[EndPattern]\r\n[Jump]\r\n[EndRule]\r\n[EndLevel]\r\n");
    ASSERT_NE(designer, nullptr);
    ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO, "lo-styles-headings.rtf");
    shelltest::Events().clear();
    Command(designer, ID_SD_TEST);
    ASSERT_FALSE(shelltest::Events().empty());
    EXPECT_EQ(shelltest::Events()[shelltest::Events().size() - 2],
              std::string("word FileOpen ") + kOutput);
    std::vector<std::string> nodes;
    RuleContext* context = CreateRuleContext();
    SourceDocument* doc = OpenSourceDocument(context, kOutput, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr);
    ASSERT_NE(doc, nullptr);
    Paragraph* p = nullptr;
    while (ReadParagraph(doc, &p) && p) {
        for (const Marker& m : p->markers)
            if (m.generated && !m.end && !m.view) nodes.push_back(m.name);
        ReleaseParagraph(doc, p);
    }
    CloseSourceDocument(doc, FALSE);
    DestroyRuleContext(context);
    // The document's three Heading 1 paragraphs, each named from its first word ("*" takes
    // alphanumerics only).
    EXPECT_EQ(nodes, (std::vector<std::string>{"CHPlanning", "CHPruning", "CHGlossary"}));
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    EXPECT_TRUE(BothEnabled(designer));
}

TEST_F(TestRunTest, AFirstDocumentOutsideTheProjectStopsWithBothWindowsEnabled) {
    CHyperLinkDesigner* designer = Prepare("");
    ASSERT_NE(designer, nullptr);
    for (const char* applyTo : {"elsewhere.rtf;lo-markers-author.rtf", ""}) {
        ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO, applyTo);
        sandbox_.User().ExpectBox("Please ensure the first file in the list is in your project",
                                  IDOK);
        Command(designer, ID_HD_TEST);
        EXPECT_EQ(sandbox_.User().Asked().back().type & 0xF0, static_cast<UINT>(MB_ICONSTOP));
        EXPECT_TRUE(BothEnabled(designer)) << applyTo;
        EXPECT_EQ(shelltest::Events(), std::vector<std::string>{}) << applyTo;
    }
}

TEST_F(TestRunTest, ACancelDuringTheRunLeavesNoOutputAndNoWorkFile) {
    CHyperLinkDesigner* designer = Prepare("lo-markers-author.rtf");
    ASSERT_NE(designer, nullptr);
    // The person presses Cancel while the rules run.
    TestBuildProcess::OnPrepare() = [] {
        HWND progress = ::FindWindow(nullptr, "Apply Progress");
        ASSERT_NE(progress, nullptr);
        ::PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
    };
    sandbox_.User().ExpectBox("Are you sure you want to interrupt the rule test process?", IDYES);
    Command(designer, ID_HD_TEST);
    EXPECT_FALSE(fs::exists(sandbox_.Drives().Host(kOutput)));
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    EXPECT_TRUE(BothEnabled(designer));
    EXPECT_EQ(::FindWindow(nullptr, "Apply Progress"), nullptr);
    for (const std::string& e : shelltest::Events())
        EXPECT_EQ(e.find("FileOpen"), std::string::npos);
}

TEST_F(TestRunTest, ALinkPlantedUnderTheNameIsReplacedAndItsTargetLeftAlone) {
    CHyperLinkDesigner* designer = Prepare("lo-markers-author.rtf");
    ASSERT_NE(designer, nullptr);
    const std::string target = sandbox_.Drives().Root() + "/precious.txt";
    std::ofstream(target) << "keep me";
    ::chmod(target.c_str(), 0444);
    const std::string link = sandbox_.Drives().Host(kOutput);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    Command(designer, ID_HD_TEST);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_GT(fs::file_size(link), 1000u);
    std::ifstream in(target);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "the target's mode is not touched either";
}

TEST_F(TestRunTest, WithoutABuildProcessTestIsGrayedAndSavesAskNothing) {
    StartWithProject(false);
    CHyperLinkDesigner* designer = OpenHyperLinkFile("links.qvh", kRule);
    ASSERT_NE(designer, nullptr);
    HMENU menu = ::GetSubMenu(::GetMenu(designer->m_hWnd), 2);
    ::SendMessage(designer->m_hWnd, WM_INITMENUPOPUP, WordFromHandle(menu), MAKELPARAM(2, FALSE));
    EXPECT_TRUE(::GetMenuState(menu, ID_HD_TEST, MF_BYCOMMAND) & MF_GRAYED);
    ScriptedUser::TypeInto(designer->m_hWnd, IDC_APPLY_TO, "none.rtf");
    Command(designer, ID_HD_SAVE);  // no question of the build options
    EXPECT_FALSE(designer->IsModified());
}

}  // namespace
