// The program's application object in a test: a sandbox (drives, virtual clock, scripted user)
// with a private desktop, a document that answers from a test's project state, a frame that
// records its window messages, and recording fakes of the build and publishing services. What
// the fakes and the document are asked goes into one event list, in order.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/build_services.h"
#include "app/link_database.h"
#include "app/publish_services.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "platform/testing/framework_driver.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/sandbox_desktop.h"

namespace shelltest {

std::vector<std::string>& Events();
void Record(const std::string& event);

// What the test document answers; reset for each test.
struct ProjectState {
    bool open = false;
    bool opening = false;
    bool recordCloseOnly = false;  // the document's close is only recorded (the frame stays)
    std::string projectDir = "C:\\PROJ\\";
    std::string outputDir = "c:\\proj\\out\\";
    std::string projectId = "manual";
    std::vector<std::string> indexFiles, textFiles;
    std::string commonWordFile, synonymFile;
    std::map<std::string, std::string> keys;  // __PROJECT__ keys, entry 0
    bool editFileResult = true;
};
ProjectState& Project();

class TestProjectDoc : public CQvDoc {
public:
    BOOL IsProjectOpen() override { return Project().open; }
    BOOL IsOpeningProject() override { return Project().opening; }
    QVLNKHANDLE GetLinkHandle() override { return Project().open ? link_.GetHandle() : 0; }
    std::string GetProjectString(LPCSTR key, int index) override;
    LPCSTR GetProjectDir(BOOL keepBackslash) override;
    LPCSTR GetProjectId() override;
    LPCSTR GetOutputPath(LPCSTR name, LPCSTR extension) override;
    int GetTextFileCount() override;
    LPCSTR GetTextFile(int n) override;
    int GetIndexFileCount() override;
    LPCSTR GetIndexFile(int n) override;
    BOOL HasCommonWordFile() override;
    LPCSTR GetCommonWordFile() override;
    BOOL HasSynonymFile() override;
    LPCSTR GetSynonymFile() override;
    BOOL EditFile(LPCSTR path, BOOL useProductCommand) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnSaveDocument(LPCSTR path) override;
    void OnCloseDocument() override;

    CLinkDatabase link_;

private:
    std::string scratchA_, scratchB_;
};

// The main frame, recording the messages that place and show it.
class RecordingFrame : public CQvFrame {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // "WM_SHOWWINDOW 1", "size 429x200", "move 144,389" as they happened.
    static std::vector<std::string>& Placements();
};

class TestQvApp : public CQvApp {
protected:
    const CRuntimeClass* GetDocumentClass() const override;
    const CRuntimeClass* GetFrameClass() const override;
};

// The fakes of the build and publishing services.
class FakeBuildProcess : public CBuildProcess {
public:
    explicit FakeBuildProcess(CQvDoc* document = nullptr) : document_(document) {}
    void LoadDefaults() override { Record("build LoadDefaults"); }
    void SaveDefaults() override { Record("build SaveDefaults"); }
    int SetApplyStructureDefault(int value) override {
        Record("build SetApplyStructureDefault " + std::to_string(value));
        return 1;
    }
    void SetToScanChanges() override { Record("build SetToScanChanges"); }
    void SetToScanAll() override { Record("build SetToScanAll"); }
    void SetToValidate() override { Record("build SetToValidate"); }
    void SetToScanDocument() override { Record("build SetToScanDocument"); }
    void SetToScanSelected() override { Record("build SetToScanSelected"); }
    void SetToMakeLibraryFile() override { Record("build SetToMakeLibraryFile"); }
    void SetToValidateForSearch(LPCSTR hotword) override {
        Record(std::string("build SetToValidateForSearch ") + hotword);
    }
    void SetScanDocument(LPCSTR path) override {
        Record(std::string("build SetScanDocument ") + path);
    }
    void AddSelectedFile(LPCSTR, BOOL) override {}
    void ClearSelectedFiles() override {}
    BOOL IsScanAll() override { return scanAll; }
    SHORT Perform(CWnd* owner, BOOL silent) override;
    SHORT EnsureUpToDate(int kind, BOOL askWord) override;
    SHORT RemoveUnusedNodes(CWnd*) override { return 0; }
    SHORT RemoveUnusedHotwords(CWnd*) override {
        Record("build RemoveUnusedHotwords");
        return 0;
    }
    std::string GetProjectIniPath() override { return ""; }
    LONG GetSourceTimeStamp(LPCSTR, BOOL) override { return stamp; }
    void SetSourceTimeStamp(LPCSTR path, BOOL clear) override {
        Record(std::string("build SetSourceTimeStamp ") + path + (clear ? " clear" : ""));
    }
    void TouchFullTextFiles() override {}
    // As the build does it, through the document's Word commands: an RTF is its own RTF (Word
    // asked to save and close it unless skipSave), any other document is converted by Word into
    // a temporary RTF, which the conversion back turns into the document again and removes.
    SHORT PrepareRtfForCompile(LPCSTR document, std::string& rtfPath, BOOL& temporary,
                               BOOL skipSave, BOOL saveAfterConvert) override;
    BOOL ConvertRtfBackToDoc(LPCSTR rtfPath, LPCSTR document) override;
    void TestLibrary(CWnd* owner) override;
    std::string LocateNode(CWnd*, LPCSTR, std::string&) override { return locatedFile; }
    BOOL FindTextFileNode(LPCSTR, std::string&, std::string&) override { return FALSE; }

    SHORT outOfDate = 1;      // what EnsureUpToDate answers
    BOOL scanAll = FALSE;     // what IsScanAll answers
    LONG stamp = 0;           // what GetSourceTimeStamp answers
    std::string locatedFile;  // what LocateNode answers

private:
    CQvDoc* document_;
};

// The enabled state of the main window while a modal window ran ("main enabled" or "main
// disabled"), recorded by the fakes' runs.
void RecordMainWindowState();

class FakeBuildSheet : public CBuildSheet {
public:
    FakeBuildSheet(CWnd* owner) : CBuildSheet("Build", "Build", owner) {}
    int DoModal() override;
};

class FakeBuildResults : public CBuildResultsDlg {
public:
    explicit FakeBuildResults(CWnd* owner);
    BOOL IsFinished() override { return finished; }
    static bool finished;
    static bool failCreate;
    BOOL Create() override;
};

class FakeProtocol : public CQVProtocol {
public:
    void PreviewDocument(LPCSTR path) override { Record(std::string("preview ") + path); }
};

class FakeBuildServices : public BuildServices {
public:
    CBuildProcess* NewBuildProcess(CQvDoc*) override;
    CBuildSheet* NewBuildSheet(CQvDoc*, CBuildProcess*, CWnd* owner) override;
    CBuildResultsDlg* NewBuildResultsDlg(CQvDoc*, CWnd* owner) override;
    CQVProtocol* NewProtocol() override { return new FakeProtocol; }
    BOOL WpTrapWord(BOOL quiet) override;
    void WpResetArguments() override { Record("word WpResetArguments"); }
    // A fake Word's conversions: the document's bytes copied into the RTF and back (the tests'
    // DOC documents hold RTF); a refused one raises "QVWPCOMM" and writes nothing.
    BOOL WpDocToRtf(LPCSTR document, LPCSTR rtfPath, BOOL flag) override;
    BOOL WpDocFromRtf(LPCSTR rtfPath, LPCSTR document) override;
    BOOL WpSaveAndClose(LPCSTR path, BOOL flag) override;

    FakeBuildProcess* last = nullptr;  // the build process made last
    bool outOfMemory = false;          // every New... answers null
    bool refuseToRtf = false, refuseFromRtf = false;
    std::function<void(LPCSTR path)> onSaveAndClose;  // called as Word is asked to save a document
};

// The dialog and sheets of the fake publishing services: each run records its name and the
// main window's state, and answers IDOK.
class FakeViewersDlg : public CTargetViewersDlg {
public:
    explicit FakeViewersDlg(CWnd* owner);
    int DoModal() override;
};

template <typename Base>
class FakeSheet : public Base {
public:
    FakeSheet(const char* name, CWnd* owner) : Base(name, name, owner), name_(name) {}
    int DoModal() override {
        Record(std::string("sheet ") + name_);
        RecordMainWindowState();
        return IDOK;
    }

private:
    std::string name_;
};

class FakePublishSheet : public FakeSheet<CPublishSheet> {
public:
    using FakeSheet::FakeSheet;
    BOOL CheckLibraryTitle() override;
    static bool titleOk;
};

// The Viewer Frames page: its Apply makes the frames text "frames:" + its edit's text, and it
// records how it was made and applied.
class FakeFramesPage : public CViewerFramesPage {
public:
    FakeFramesPage();
    BOOL Apply() override;
    std::string GetFramesText() override { return frames_; }

private:
    std::string frames_;
};

class FakePublishServices : public PublishServices {
public:
    CTargetViewersDlg* NewTargetViewersDlg(CQvDoc*, CWnd* owner) override;
    CGeneralSettingsSheet* NewGeneralSettingsSheet(CQvDoc*, CWnd* owner) override;
    CQvSettingsSheet* NewQvSettingsSheet(CQvDoc*, CWnd* owner) override;
    CWebSettingsSheet* NewWebSettingsSheet(CQvDoc*, CWnd* owner) override;
    CPublishSheet* NewPublishSheet(CQvDoc*, CWnd* mainFrame) override;
    CViewerFramesPage* NewViewerFramesPage(CQvDoc*, BOOL library, BOOL viewMarker) override;
    DWORD GetLibrarySize(CQvDoc*) override { return librarySize; }
    DWORD GetConcordanceSize(CQvDoc*) override { return concordanceSize; }
    WORD GetPublishedSize(CQvDoc*) override { return publishedSize; }
    DWORD librarySize = 0, concordanceSize = 0;
    WORD publishedSize = 0;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up as the program entry does it with these arguments, without the loop; the
    // services installed first when asked.
    void Start(const std::vector<std::string>& arguments = {}, bool services = true);
    // The program's end after its loop: the main window gone, ExitInstance's code.
    int Exit();

    CQvFrame* Frame() const { return app_ ? app_->GetMainFrame() : nullptr; }
    CQvView* View() const { return app_ ? app_->GetMainView() : nullptr; }
    TestProjectDoc* Doc() const;
    // An integer of the program INI, -1 when the key is missing.
    int ProfileInt(LPCSTR section, LPCSTR key) const;
    void WriteProfile(LPCSTR section, LPCSTR key, LPCSTR value) const;
    // A registry value under HKEY_CLASSES_ROOT ("<missing>" when there is none).
    static std::string ClassValue(const std::string& key);
    static void WriteFile(const std::string& dosPath, const std::string& text);
    // An empty file of this name in the program's directory until the test ends: a program the
    // program starts from its own directory must be there for the launcher (which then runs the
    // host program a test maps the name to).
    void PlaceInProgramDirectory(const std::string& name);
    // Pumps the program's messages until the condition holds, in real time (another process is
    // at work), at most timeoutMs.
    static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);

    qvtest::Sandbox sandbox_;
    qvtest::SandboxDesktop desktop_;
    FakeBuildServices build_;
    FakePublishServices publish_;
    std::unique_ptr<TestQvApp> app_;
    bool started_ = false;
    std::vector<std::string> placed_;
    bool checkWordAddIn_ = false;  // otherwise start-up finds PreventWLLInstall set
};

// The program with the project document proper in place of the test document.
class ProjectQvApp : public TestQvApp {
protected:
    const CRuntimeClass* GetDocumentClass() const override;
};

// A started program of the project document proper, with a new project.
class ProjectShellTest : public ShellTest {
protected:
    void SetUp() override;
    CQvDoc* QvDoc() const { return app_ ? app_->GetProjectDocument() : nullptr; }
    // Starts the program and creates the project at path (its directory made first).
    void StartWithProject(const std::string& path);
    // Copies a host file to dosPath (its directory made first) and adds it to the project's
    // category of its extension.
    void AddProjectFile(const std::string& hostSource, const std::string& dosPath);
    // The host bytes of a DOS file ("" when it cannot be read).
    std::string Bytes(const std::string& dosPath);
};

}  // namespace shelltest
