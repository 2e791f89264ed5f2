// The designers' test application and its project (see designer_fixture.h).
#include "tests/designers/rule_designer_fixture.h"

#include <fstream>
#include <sstream>

#include "app/qv_doc.h"
#include "app/rule_designers.h"
#include "designers/designer_factories.h"
#include "designers/designer_ids.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "tfx/tfx_filesys.h"

namespace designertest {

using qvtest::ScriptedUser;
using shelltest::Record;

namespace {

// Sets up the program the designer tests run in: an application over a real project document, with
// build and Word calls answered by fakes that record them. SetUp puts the application and the
// designer factories in place, StartWithProject starts it and creates the project, and the Add and
// Open helpers then feed rule files in and bring up designers and sheets through the view. Build
// process objects share the running test's options through this pointer, set in SetUp and cleared
// in TearDown. Helpers that send commands or open windows run the message loop to idle before
// returning, so a test can check the result at once.
TestBuildServices* g_services = nullptr;

class ProjectApp : public shelltest::TestQvApp {
protected:
    const CRuntimeClass* GetDocumentClass() const override { return RUNTIME_CLASS(CQvDoc); }
};

// Binary mode keeps each CR LF pair as it is on disk, so tests can compare whole files byte for
// byte. A file that cannot be opened gives an empty string.
std::string HostText(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// One static hook serves every build process, so a test can set it before the program has created
// any.
std::function<void()>& TestBuildProcess::OnPrepare() {
    static std::function<void()> hook;
    return hook;
}

SHORT TestBuildProcess::PrepareRtfForCompile(LPCSTR document, std::string& rtfPath, BOOL& temporary,
                                             BOOL skipSave, BOOL saveAfterConvert) {
    Record(std::string("build PrepareRtfForCompile ") + document + " " + std::to_string(skipSave) +
           std::to_string(saveAfterConvert));
    temporary = FALSE;
    rtfPath = AnsiLowerString(document);
    // The hook runs after the call is recorded and both outputs are set, just before the success
    // value is returned.
    if (OnPrepare()) OnPrepare()();
    return 1;
}

// A test sets the flags in services_ and the program meets them here. SaveDefaults writes them
// back, so a later process loads what an earlier one saved.
void TestBuildProcess::LoadDefaults() {
    Record("build LoadDefaults");
    m_bApplyHyperLinks = g_services->applyHyperLinks;
    m_bApplyStructure = g_services->applyStructure;
}

void TestBuildProcess::SaveDefaults() {
    Record("build SaveDefaults ApplyHyperLinks=" + std::to_string(m_bApplyHyperLinks) +
           " ApplyStructure=" + std::to_string(m_bApplyStructure));
    g_services->applyHyperLinks = m_bApplyHyperLinks;
    g_services->applyStructure = m_bApplyStructure;
}

CBuildProcess* TestBuildServices::NewBuildProcess(CQvDoc*) {
    last = new TestBuildProcess;
    return last;
}

BOOL TestBuildServices::WpFileOpen(LPCSTR path, BOOL* reached) {
    Record(std::string("word FileOpen ") + path);
    if (reached) *reached = TRUE;
    return TRUE;
}

BOOL TestBuildServices::WpSaveAndClose(LPCSTR path, BOOL flag) {
    Record(std::string("word SaveAndClose ") + path + " " + std::to_string(flag));
    return TRUE;
}

void DesignerTest::SetUp() {
    ShellTest::SetUp();
    // The application already held is destroyed before the new one is built; a plain assignment
    // would have both alive for a moment.
    app_.reset();
    app_ = std::make_unique<ProjectApp>();
    g_services = &services_;
    InstallDesignerFactories();
    crt::_mkdir(kProjectDir);
}

void DesignerTest::TearDown() {
    // The hook goes first because it may refer to locals of the finished test. g_services goes
    // last, so a build process used while the base class shuts down still finds its options.
    TestBuildProcess::OnPrepare() = nullptr;
    ShellTest::TearDown();
    SetRuleDesignerFactories(nullptr);
    g_services = nullptr;
}

void DesignerTest::StartWithProject(bool buildServices) {
    Start({}, false);
    if (buildServices) SetBuildServices(&services_);
    // The file choice is queued before OnFileNew, which asks for the project's path while it runs.
    sandbox_.User().PickFile(kProjectFile);
    app_->OnFileNew();
    ASSERT_TRUE(QvDoc()->IsProjectOpen()) << GetProblemText();
    // Start-up and project creation leave records of their own; dropping them lets a test compare
    // the event list exactly.
    shelltest::Events().clear();
}

CQvDoc* DesignerTest::QvDoc() const {
    return app_ ? app_->GetProjectDocument() : nullptr;
}

std::string DesignerTest::AddDocument(const std::string& corpusName) {
    const std::string path = std::string(kProjectDir) + "\\" + corpusName;
    WriteFile(path, HostText(std::string(QV_TEST_DATA_DIR) + "/corpus/" + corpusName));
    CQvDoc* doc = QvDoc();
    // Documents go into the ".doc" category whatever their own extension, as with
    // lo-styles-headings.rtf.
    EXPECT_TRUE(doc->AddCategoryFile(doc->FindFileCategory(".doc", 1, 0), path.c_str()));
    return path;
}

std::string DesignerTest::AddRuleFile(const std::string& name, const std::string& text) {
    const std::string path = std::string(kProjectDir) + "\\" + name;
    // With no text nothing is written, and the project just gains the name.
    if (!text.empty()) WriteFile(path, text);
    CQvDoc* doc = QvDoc();
    // The extension, dot included, picks the category: "links.qvh" gives ".qvh". The name must
    // contain a dot, or substr throws.
    const std::string extension = name.substr(name.rfind('.'));
    EXPECT_TRUE(doc->AddCategoryFile(doc->FindFileCategory(extension.c_str(), 1, 0), path.c_str()));
    return path;
}

CHyperLinkDesigner* DesignerTest::OpenHyperLinkDesigner() {
    View()->OpenHyperLinkDesigner(Frame(), nullptr);
    qvtest::RunUntilIdle();
    return HyperLinkDesigner();
}

CStructureDesigner* DesignerTest::OpenStructureDesigner() {
    View()->OpenStructureDesigner(Frame(), nullptr);
    qvtest::RunUntilIdle();
    return StructureDesigner();
}

// Null when there is no view, no open designer or a window of another class, so callers can test
// for closing too.
CHyperLinkDesigner* DesignerTest::HyperLinkDesigner() const {
    return View() ? dynamic_cast<CHyperLinkDesigner*>(View()->m_pHyperLinkDesigner) : nullptr;
}

CStructureDesigner* DesignerTest::StructureDesigner() const {
    return View() ? dynamic_cast<CStructureDesigner*>(View()->m_pStructureDesigner) : nullptr;
}

CHyperLinkProperties* DesignerTest::HyperlinkSheet() const {
    return View() ? dynamic_cast<CHyperLinkProperties*>(View()->m_pHyperlinkRuleSheet) : nullptr;
}

CStructurePropertySheet* DesignerTest::StructureSheet() const {
    return View() ? dynamic_cast<CStructurePropertySheet*>(View()->m_pStructureSheet) : nullptr;
}

// SendMessage returns only when the handler has finished, so answers to boxes the command raises
// must be scripted beforehand.
void DesignerTest::Command(CWnd* designer, UINT id) {
    ::SendMessage(designer->m_hWnd, WM_COMMAND, id, 0);
    qvtest::RunUntilIdle();
}

CHyperLinkDesigner* DesignerTest::OpenHyperLinkFile(const std::string& name,
                                                    const std::string& text) {
    AddRuleFile(name, text);
    return OpenHyperLinkDesigner();
}

CHyperLinkProperties* DesignerTest::OpenHyperlinkSheet(int index) {
    CHyperLinkDesigner* designer = HyperLinkDesigner();
    if (!designer) return nullptr;
    if (index < 0) {
        Command(designer, ID_HD_NEW_RULE);
    } else {
        // The line's text is read first because the selection is made by text, not by index.
        ScriptedUser::SelectListItem(designer->m_hWnd, IDC_HD_RULE_LIST,
                                     ListText(designer->m_hWnd, IDC_HD_RULE_LIST, index));
        Command(designer, ID_HD_RULE_PROPERTIES);
    }
    return HyperlinkSheet();
}

CStructureDesigner* DesignerTest::OpenStructureFile(const std::string& name,
                                                    const std::string& text) {
    AddRuleFile(name, text);
    return OpenStructureDesigner();
}

void DesignerTest::SelectLine(CStructureDesigner* designer, int line) {
    ScriptedUser::SelectListItem(designer->m_hWnd, IDC_SD_LIST,
                                 ListText(designer->m_hWnd, IDC_SD_LIST, line));
    qvtest::RunUntilIdle();
}

CStructurePropertySheet* DesignerTest::OpenStructureSheet(int line) {
    CStructureDesigner* designer = StructureDesigner();
    if (!designer) return nullptr;
    SelectLine(designer, line);
    Command(designer, ID_SD_RULE_PROPERTIES);
    return StructureSheet();
}

HWND DesignerTest::ShowPage(CPropertySheet* sheet, int index) {
    // The tab is clicked before the handle is read, since a property page gets its window only
    // when it is first shown.
    qvtest::ClickSheetTab(sheet->m_hWnd, index);
    qvtest::RunUntilIdle();
    CPropertyPage* page = sheet->GetPage(index);
    return page ? page->m_hWnd : nullptr;
}

std::string Text(HWND window, int id) {
    char buffer[1024] = {};
    ::GetDlgItemText(window, id, buffer, sizeof buffer);
    return buffer;
}

std::string ListText(HWND window, int id, int line) {
    char buffer[1024] = {};
    ::SendDlgItemMessage(window, id, LB_GETTEXT, static_cast<WPARAM>(line), buffer);
    return buffer;
}

std::string DesignerTest::Read(const std::string& dosPath) const {
    return HostText(const_cast<qvtest::Sandbox&>(sandbox_).Drives().Host(dosPath.c_str()));
}

std::string DesignerTest::Fixture(const std::string& name) {
    return HostText(std::string(QV_TEST_DATA_DIR) + "/designers/" + name);
}

}  // namespace designertest
