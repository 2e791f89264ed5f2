// The rule designers in the program: the shell's test application over the real project
// document, a new project in the sandbox (its directory C:\GUIDE, its documents copied from the
// corpus), the designers' factories installed, and build services whose build process prepares
// a document's RTF as the build does for an .rtf (the document itself) and whose Word channel
// records what Word is told. Helpers open the designers and reach their windows and sheets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "designers/hyperlink_designer.h"
#include "designers/hyperlink_properties.h"
#include "designers/structure_designer.h"
#include "designers/structure_properties.h"
#include "tests/app/shell_fixture.h"

namespace designertest {

// The build process of these tests: PrepareRtfForCompile gives an .rtf document itself (after
// asking Word to save and close it) and records the call.
class TestBuildProcess : public shelltest::FakeBuildProcess {
public:
    // Run when the document is prepared (a test's hook into the running test).
    static std::function<void()>& OnPrepare();
    SHORT PrepareRtfForCompile(LPCSTR document, std::string& rtfPath, BOOL& temporary,
                               BOOL skipSave, BOOL saveAfterConvert) override;
    void LoadDefaults() override;
    void SaveDefaults() override;
};

class TestBuildServices : public shelltest::FakeBuildServices {
public:
    CBuildProcess* NewBuildProcess(CQvDoc*) override;
    BOOL WpFileOpen(LPCSTR path, BOOL* reached) override;
    BOOL WpSaveAndClose(LPCSTR path, BOOL flag) override;
    // What the build options hold and what their save wrote ("ApplyHyperLinks=1").
    BOOL applyHyperLinks = FALSE;
    BOOL applyStructure = FALSE;
};

// The text of a control, and of a line of a list box.
std::string Text(HWND window, int id);
std::string ListText(HWND window, int id, int line);

class DesignerTest : public shelltest::ShellTest {
protected:
    static constexpr const char* kProjectDir = "C:\\GUIDE";
    static constexpr const char* kProjectFile = "C:\\GUIDE\\GUIDE.QVJ";

    void SetUp() override;
    void TearDown() override;

    // Start-up, with or without build services, and a new project in kProjectDir.
    void StartWithProject(bool buildServices = true);
    CQvDoc* QvDoc() const;
    // A document copied from the corpus into the project directory and added to the project.
    std::string AddDocument(const std::string& corpusName);
    // A rule file of the project (written from text when given).
    std::string AddRuleFile(const std::string& name, const std::string& text = "");

    CHyperLinkDesigner* OpenHyperLinkDesigner();
    CStructureDesigner* OpenStructureDesigner();
    CHyperLinkDesigner* HyperLinkDesigner() const;
    CStructureDesigner* StructureDesigner() const;
    CHyperLinkProperties* HyperlinkSheet() const;
    CStructurePropertySheet* StructureSheet() const;
    // A command of a designer's menu, as its menu sends it.
    static void Command(CWnd* designer, UINT id);
    // The HyperLink Designer on a rule file of the project written from text, and its rule
    // sheet on definition index (-1: New Rule).
    CHyperLinkDesigner* OpenHyperLinkFile(const std::string& name, const std::string& text);
    CHyperLinkProperties* OpenHyperlinkSheet(int index);
    // The window of page index of a sheet, shown first (its tab clicked).
    static HWND ShowPage(CPropertySheet* sheet, int index);
    // The Structure Designer on a rule file of the project written from text; a line of its
    // list selected; the sheet its Rule Properties opens for the selected line.
    CStructureDesigner* OpenStructureFile(const std::string& name, const std::string& text);
    void SelectLine(CStructureDesigner* designer, int line);
    CStructurePropertySheet* OpenStructureSheet(int line);

    // The text of a file (host read of a DOS path); empty when missing.
    std::string Read(const std::string& dosPath) const;
    static std::string Fixture(const std::string& name);

    TestBuildServices services_;
};

}  // namespace designertest
