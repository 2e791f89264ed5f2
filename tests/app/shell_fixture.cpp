// The shell tests' application, document, frame and fakes (see shell_fixture.h).
#include "tests/app/shell_fixture.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "foundation/problem.h"
#include "platform/afx/afx_sheet.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/launch.h"
#include "platform/kernel/profile.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/ole/ole_init.h"
#include "platform/shell/registry.h"
#include "tests/app/shell_test_ids.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

namespace shelltest {

// The list is a local static, made on the first call and shared by everything in the process.
// ShellTest::SetUp empties it, so a test reads only its own events unless it clears the list
// earlier itself.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

void Record(const std::string& event) {
    Events().push_back(event);
}

// One state serves every TestProjectDoc. The document reads it afresh at each question, so a test
// may change a field in mid-run and the next answer follows it.
ProjectState& Project() {
    static ProjectState state;
    return state;
}

// --- The document --------------------------------------------------------------------------------

std::string TestProjectDoc::GetProjectString(LPCSTR key, int) {
    // The index is ignored. A closed project and an unknown key both answer "", and find() is used
    // so that asking does not add a key to the map.
    if (!Project().open) return "";
    auto it = Project().keys.find(key);
    return it == Project().keys.end() ? "" : it->second;
}

LPCSTR TestProjectDoc::GetProjectDir(BOOL keepBackslash) {
    if (!Project().open) return "";
    // The answer points into scratchA_, which the id, text file, index file, common word and
    // synonym getters also overwrite, so a caller must copy it before the next such call. Working
    // on the copy also keeps the trimming out of the shared state: "C:\PROJ\" becomes "C:\PROJ"
    // without touching projectDir.
    scratchA_ = Project().projectDir;
    if (!keepBackslash && !scratchA_.empty() && scratchA_.back() == '\\') scratchA_.pop_back();
    return scratchA_.c_str();
}

LPCSTR TestProjectDoc::GetProjectId() {
    scratchA_ = Project().open ? Project().projectId : "";
    return scratchA_.c_str();
}

LPCSTR TestProjectDoc::GetOutputPath(LPCSTR name, LPCSTR extension) {
    if (!Project().open) return nullptr;
    // The three parts are joined as they stand, so outputDir must end in a backslash and the
    // extension must bring its dot: "c:\proj\out\", "guide" and ".rtf" give
    // "c:\proj\out\guide.rtf". A null part adds nothing. The second buffer keeps this path valid
    // while the other getters run.
    scratchB_ = Project().outputDir + (name ? name : "") + (extension ? extension : "");
    return scratchB_.c_str();
}

int TestProjectDoc::GetTextFileCount() {
    return Project().open ? static_cast<int>(Project().textFiles.size()) : 0;
}

LPCSTR TestProjectDoc::GetTextFile(int n) {
    // at() throws for an index outside the list. A negative n becomes a huge size_t in the cast
    // and throws as well.
    scratchA_ = Project().textFiles.at(static_cast<std::size_t>(n));
    return scratchA_.c_str();
}

int TestProjectDoc::GetIndexFileCount() {
    return Project().open ? static_cast<int>(Project().indexFiles.size()) : 0;
}

LPCSTR TestProjectDoc::GetIndexFile(int n) {
    scratchA_ = Project().indexFiles.at(static_cast<std::size_t>(n));
    return scratchA_.c_str();
}

BOOL TestProjectDoc::HasCommonWordFile() {
    return Project().open && !Project().commonWordFile.empty();
}

LPCSTR TestProjectDoc::GetCommonWordFile() {
    scratchA_ = Project().commonWordFile;
    return scratchA_.c_str();
}

BOOL TestProjectDoc::HasSynonymFile() {
    return Project().open && !Project().synonymFile.empty();
}

LPCSTR TestProjectDoc::GetSynonymFile() {
    scratchA_ = Project().synonymFile;
    return scratchA_.c_str();
}

BOOL TestProjectDoc::EditFile(LPCSTR path, BOOL useProductCommand) {
    // A call for the product's command ends in " product", so a test can tell the two ways of
    // editing apart in the event list.
    Record(std::string("doc EditFile ") + path + (useProductCommand ? " product" : ""));
    return Project().editFileResult;
}

BOOL TestProjectDoc::OnNewDocument() {
    // The event goes in before the base class works, so whatever the base causes to be recorded
    // follows it.
    Record("doc OnNewDocument");
    return CQvDoc::OnNewDocument();
}

BOOL TestProjectDoc::OnOpenDocument(LPCSTR path) {
    Record(std::string("doc OnOpenDocument ") + path);
    return FALSE;  // the stand-in opens nothing
}

BOOL TestProjectDoc::OnSaveDocument(LPCSTR path) {
    Record(std::string("doc OnSaveDocument ") + path);
    // A save has to leave the document unmodified for later checks of the flag to see it as saved.
    // No file is written.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void TestProjectDoc::OnCloseDocument() {
    Record("doc OnCloseDocument");
    if (!Project().recordCloseOnly) CQvDoc::OnCloseDocument();
}

// --- The frame -----------------------------------------------------------------------------------

std::vector<std::string>& RecordingFrame::Placements() {
    static std::vector<std::string> placements;
    return placements;
}

LRESULT RecordingFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The handle is kept because the base procedure may handle the window's destruction, after
    // which m_hWnd need not name it any more. The IsWindow test below uses this copy.
    const HWND self = m_hWnd;
    // The base runs first, so messages sent from within its handling are recorded before the one
    // that caused them.
    const LRESULT result = CQvFrame::WindowProc(message, wParam, lParam);
    if (message == WM_SHOWWINDOW) Placements().push_back("WM_SHOWWINDOW " + std::to_string(wParam));
    if (message == WM_WINDOWPOSCHANGED && ::IsWindow(self)) {
        auto* pos = LParamToPtr<WINDOWPOS>(lParam);
        // With SWP_NOSIZE or SWP_NOMOVE set, the matching fields carry no change and are left out.
        // A message that does both adds two entries, the size first: "size 429x200", then "move
        // 144,389".
        if (pos && !(pos->flags & SWP_NOSIZE))
            Placements().push_back("size " + std::to_string(pos->cx) + "x" +
                                   std::to_string(pos->cy));
        if (pos && !(pos->flags & SWP_NOMOVE))
            Placements().push_back("move " + std::to_string(pos->x) + "," + std::to_string(pos->y));
    }
    return result;
}

// ProjectQvApp overrides this again to get the real document but leaves GetFrameClass alone, so
// its frame still records placements.
const CRuntimeClass* TestQvApp::GetDocumentClass() const {
    return RUNTIME_CLASS(TestProjectDoc);
}

const CRuntimeClass* TestQvApp::GetFrameClass() const {
    return RUNTIME_CLASS(RecordingFrame);
}

// --- The fakes -----------------------------------------------------------------------------------

void RecordMainWindowState() {
    CWnd* main = AfxGetMainWnd();
    // Having no main window is recorded as "main disabled" too.
    Record(main && main->IsWindowEnabled() ? "main enabled" : "main disabled");
}

SHORT FakeBuildProcess::Perform(CWnd* owner, BOOL silent) {
    // The owner is compared with the main window of the moment. A build silently run for the frame
    // gives "build Perform main silent", one for another window "build Perform other".
    Record(std::string("build Perform") + (owner == AfxGetMainWnd() ? " main" : " other") +
           (silent ? " silent" : ""));
    return 1;
}

SHORT FakeBuildProcess::EnsureUpToDate(int kind, BOOL askWord) {
    Record("build EnsureUpToDate " + std::to_string(kind) + (askWord ? " word" : ""));
    return outOfDate;
}

namespace {

// Word's saves: the whole file in place of the target, or nothing changed.
bool SaveCopy(LPCSTR source, LPCSTR target) {
    std::string bytes;
    if (FILE* in = crt::fopen(source, "rb")) {
        char buffer[4096];
        // Reads until fread returns 0, so an empty source yields an empty copy. A file of 10000
        // bytes arrives in blocks of 4096, 4096 and 1808.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
        crt::fclose(in);
    } else {
        return false;
    }
    std::string work;
    int handle = -1;
    // Non-zero means that no work file was made; the target has not been touched at that point.
    if (CreateWorkFile(target, "~wrd", &work, &handle) != 0) return false;
    unsigned written = 0;
    // Both tests are needed: a DOS write can report success and still have written fewer bytes
    // than asked, as on a full disk.
    const bool ok =
        _dos_write(handle, bytes.data(), static_cast<unsigned>(bytes.size()), &written) == 0 &&
        written == bytes.size();
    // The handle is closed before the file is replaced or unlinked by name.
    _dos_close(handle);
    // The target is replaced only after a complete write. On any other way out the work file is
    // removed and the copy reports failure.
    if (ok && ReplaceFile(work.c_str(), target) == 0) return true;
    _dos_unlink(work.c_str());
    return false;
}

}  // namespace

// Answers 1 when rtfPath names an RTF ready to use and 0 otherwise. Paths are handed back in lower
// case, so callers must not compare them with the given document by exact case.
SHORT FakeBuildProcess::PrepareRtfForCompile(LPCSTR document, std::string& rtfPath, BOOL& temporary,
                                             BOOL skipSave, BOOL saveAfterConvert) {
    // Cleared first, so that a failing return does not claim a temporary file for the caller to
    // convert back.
    temporary = FALSE;
    if (AnsiEqualNoCase(CTfxFileName(document).GetExtension(), ".rtf")) {
        rtfPath = AnsiLowerString(document);
        // With skipSave the document is not looked at, so even a process made without one
        // succeeds. Otherwise a null document or a refused save answers 0, with rtfPath already
        // set.
        return skipSave || (document_ && document_->WordSaveAndClose(document, FALSE));
    }
    if (!document_ || !TfxMakeTempFile("~doc", &rtfPath)) return 0;
    // A refused conversion takes its temporary file away again and empties the path, leaving the
    // caller nothing to clean up.
    if (!document_->WordDocToRtf(document, rtfPath.c_str(), TRUE)) {
        crt::remove(rtfPath.c_str());
        rtfPath.clear();
        return 0;
    }
    if (saveAfterConvert && !document_->WordSaveAndClose(document, FALSE)) return 0;
    temporary = TRUE;
    rtfPath = AnsiLowerString(rtfPath);
    return 1;
}

BOOL FakeBuildProcess::ConvertRtfBackToDoc(LPCSTR rtfPath, LPCSTR document) {
    // On failure the RTF stays where it is, so its contents are not lost. It is removed only once
    // the document has been written.
    if (!document_ || !document_->WordDocFromRtf(rtfPath, document)) return FALSE;
    crt::remove(rtfPath);
    return TRUE;
}

void FakeBuildProcess::TestLibrary(CWnd* owner) {
    Record(std::string("build TestLibrary") + (owner == AfxGetMainWnd() ? " main" : " other"));
}

int FakeBuildSheet::DoModal() {
    // The name is recorded first and the main window's state second, and the run ends at once with
    // IDOK without showing a window.
    Record("sheet Build");
    RecordMainWindowState();
    return IDOK;
}

// These are static so that a test can set them before the code under test makes its dialog through
// NewBuildResultsDlg. SetUp puts both back to their defaults.
bool FakeBuildResults::finished = true;
bool FakeBuildResults::failCreate = false;

FakeBuildResults::FakeBuildResults(CWnd* owner) : CBuildResultsDlg(IDD_FAKE_RESULTS, owner) {}

BOOL FakeBuildResults::Create() {
    Record("results Create");
    return failCreate ? FALSE : CBuildResultsDlg::Create();
}

CBuildProcess* FakeBuildServices::NewBuildProcess(CQvDoc* document) {
    // The refusal comes before the event and before last is set, so last still names the earlier
    // process afterwards.
    if (outOfMemory) return nullptr;
    Record("new BuildProcess");
    // The caller gets this same pointer. A test may use last to steer the process only while the
    // caller keeps it alive.
    last = new FakeBuildProcess(document);
    return last;
}

CBuildSheet* FakeBuildServices::NewBuildSheet(CQvDoc*, CBuildProcess*, CWnd* owner) {
    return outOfMemory ? nullptr : new FakeBuildSheet(owner);
}

CBuildResultsDlg* FakeBuildServices::NewBuildResultsDlg(CQvDoc*, CWnd* owner) {
    return outOfMemory ? nullptr : new FakeBuildResults(owner);
}

BOOL FakeBuildServices::WpDocToRtf(LPCSTR document, LPCSTR rtfPath, BOOL) {
    Record(std::string("word WpDocToRtf ") + document);
    // The refusal is tested first, so a refused conversion never reaches SaveCopy. Either failure
    // leaves "QVWPCOMM" as the error, and the attempt is already in the event list.
    if (refuseToRtf || !SaveCopy(document, rtfPath)) {
        TfxSetError("QVWPCOMM", "%s", "Word could not save the document as RTF.");
        return FALSE;
    }
    return TRUE;
}

BOOL FakeBuildServices::WpDocFromRtf(LPCSTR rtfPath, LPCSTR document) {
    Record(std::string("word WpDocFromRtf ") + document);
    if (refuseFromRtf || !SaveCopy(rtfPath, document)) {
        TfxSetError("QVWPCOMM", "%s", "Word could not convert the RTF back.");
        return FALSE;
    }
    return TRUE;
}

BOOL FakeBuildServices::WpSaveAndClose(LPCSTR path, BOOL) {
    Record(std::string("word WpSaveAndClose ") + path);
    // The hook runs after the event and before the answer, so a test can alter the file at the
    // very moment Word is asked to save it.
    if (onSaveAndClose) onSaveAndClose(path);
    return TRUE;
}

BOOL FakeBuildServices::WpTrapWord(BOOL quiet) {
    Record(std::string("word WpTrapWord") + (quiet ? " quiet" : ""));
    return TRUE;
}

FakeViewersDlg::FakeViewersDlg(CWnd* owner)
    : CTargetViewersDlg(IDD_FAKE_DIALOG, owner, "Viewers") {}

int FakeViewersDlg::DoModal() {
    Record("dialog Viewers");
    RecordMainWindowState();
    return IDOK;
}

bool FakePublishSheet::titleOk = true;

BOOL FakePublishSheet::CheckLibraryTitle() {
    Record("publish CheckLibraryTitle");
    return titleOk;
}

CTargetViewersDlg* FakePublishServices::NewTargetViewersDlg(CQvDoc*, CWnd* owner) {
    return new FakeViewersDlg(owner);
}

CGeneralSettingsSheet* FakePublishServices::NewGeneralSettingsSheet(CQvDoc*, CWnd* owner) {
    // The name serves as both texts passed to the base sheet and as the event: running this one
    // records "sheet General".
    return new FakeSheet<CGeneralSettingsSheet>("General", owner);
}

CQvSettingsSheet* FakePublishServices::NewQvSettingsSheet(CQvDoc*, CWnd* owner) {
    return new FakeSheet<CQvSettingsSheet>("Quorvel", owner);
}

CWebSettingsSheet* FakePublishServices::NewWebSettingsSheet(CQvDoc*, CWnd* owner) {
    return new FakeSheet<CWebSettingsSheet>("Web", owner);
}

CPublishSheet* FakePublishServices::NewPublishSheet(CQvDoc*, CWnd* mainFrame) {
    return new FakePublishSheet("Publish", mainFrame);
}

FakeFramesPage::FakeFramesPage() : CViewerFramesPage("QuorvelFrames", IDD_FAKE_PAGE) {}

BOOL FakeFramesPage::Apply() {
    std::string text;
    // Before the page has a window there is no edit to read, and the frames text becomes just
    // "frames:". With "two" typed it becomes "frames:two", which GetFramesText then returns.
    if (m_hWnd) GetDlgItemText(IDC_FAKE_EDIT, text);
    frames_ = "frames:" + text;
    Record("frames page Apply");
    return TRUE;
}

CViewerFramesPage* FakePublishServices::NewViewerFramesPage(CQvDoc*, BOOL library,
                                                            BOOL viewMarker) {
    Record(std::string("frames page library ") + (library ? "1" : "0") + " view marker " +
           (viewMarker ? "1" : "0"));
    return new FakeFramesPage;
}

// --- The fixture ---------------------------------------------------------------------------------

void ShellTest::SetUp() {
    Events().clear();
    // Events, project state, placements and the fakes' switches are statics that outlive a test,
    // so each is reset here.
    Project() = ProjectState();
    RecordingFrame::Placements().clear();
    FakeBuildResults::finished = true;
    FakeBuildResults::failCreate = false;
    FakePublishSheet::titleOk = true;
    ASSERT_TRUE(desktop_.Joined());
    app_ = std::make_unique<TestQvApp>();
}

void ShellTest::Start(const std::vector<std::string>& arguments, bool services) {
    if (services) {
        // The pointers refer to members of this fixture, which is why TearDown sets both back to
        // null before the fixture goes.
        SetBuildServices(&build_);
        SetPublishServices(&publish_);
    }
    app_->InitApplicationState(arguments);
    // Start-up checks Word's add-in only where a test asks for it.
    if (!checkWordAddIn_) WriteProfile("Word Processor", "PreventWLLInstall", "1");
    ASSERT_TRUE(app_->InitInstance());
    // Set only after InitInstance has succeeded, so TearDown runs ExitInstance only for a program
    // that really started.
    started_ = true;
    ASSERT_NE(Frame(), nullptr);
    qvtest::RunUntilIdle();
}

int ShellTest::Exit() {
    if (CWnd* main = AfxGetMainWnd()) main->DestroyWindow();
    // Cleared so that a test which calls Exit itself does not have it run again by TearDown.
    started_ = false;
    return app_->ExitInstance();
}

void ShellTest::TearDown() {
    if (started_) Exit();
    for (const std::string& path : placed_) crt::remove(path.c_str());
    // A start that failed halfway skips Exit, so its main window may still be there. It must go
    // before app_ is released.
    if (CWnd* main = AfxGetMainWnd()) main->DestroyWindow();
    CWnd::DeleteTempMap();
    app_.reset();
    AfxOleTerm();
    SetBuildServices(nullptr);
    SetPublishServices(nullptr);
    SetReportedVersion(0);
    launch::ClearProgramHosts();
    MSG m;
    // Drops what is left in the thread's queue, a WM_QUIT included, so the next test does not
    // receive it.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TestProjectDoc* ShellTest::Doc() const {
    // Null also when the document is of another class, as in the tests that run the real CQvDoc.
    return app_ ? dynamic_cast<TestProjectDoc*>(app_->GetProjectDocument()) : nullptr;
}

int ShellTest::ProfileInt(LPCSTR section, LPCSTR key) const {
    return GetPrivateProfileInt(section, key, -1, app_->m_pszProfileName);
}

void ShellTest::WriteProfile(LPCSTR section, LPCSTR key, LPCSTR value) const {
    WritePrivateProfileString(section, key, value, app_->m_pszProfileName);
}

std::string ShellTest::ClassValue(const std::string& key) {
    char value[512] = {};
    LONG size = sizeof value;
    // Any failure of the query, not only an absent key, reads as "<missing>".
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS)
        return "<missing>";
    return value;
}

void ShellTest::WriteFile(const std::string& dosPath, const std::string& text) {
    FILE* f = crt::fopen(dosPath.c_str(), "wb");
    ASSERT_NE(f, nullptr) << dosPath;
    std::fwrite(text.data(), 1, text.size(), f);
    crt::fclose(f);
}

void ShellTest::PlaceInProgramDirectory(const std::string& name) {
    const std::string program = TfxGetProgramPath();
    // The +1 keeps the backslash: "C:\APP\PROG.EXE" and "X.EXE" give "C:\APP\X.EXE".
    const std::string path = program.substr(0, program.find_last_of('\\') + 1) + name;
    WriteFile(path, "");
    placed_.push_back(path);
}

bool ShellTest::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    OwedReplyScope owed;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // The quit message is posted again with its code, so that an outer loop still sees
                // it. Pumping on here would swallow it.
                PostQuitMessage(static_cast<int>(m.wParam));
                return done();
            }
            if (!AfxGetApp() || !AfxGetApp()->PreTranslateMessage(&m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        if (done()) return true;
        // The time is checked only once the queue is empty, so even a zero timeout gets one full
        // pass. A handler that runs a modal loop holds this loop up past the limit until it
        // returns.
        if (std::chrono::steady_clock::now() >= end) return false;
        WaitForOtherProcesses(50);
    }
    return true;
}

const CRuntimeClass* ProjectQvApp::GetDocumentClass() const {
    return RUNTIME_CLASS(CQvDoc);
}

void ProjectShellTest::SetUp() {
    ShellTest::SetUp();
    // Replaces the application the base made. This must happen before Start, which initialises
    // whatever app_ then holds.
    app_ = std::make_unique<ProjectQvApp>();
}

void ProjectShellTest::StartWithProject(const std::string& path) {
    Start();
    CTfxDirectory directory;
    ASSERT_TRUE(directory.SetPath(CTfxFileName(path).GetDirPath().c_str(),
                                  TFX_DIR_CREATE | TFX_DIR_PARENTS));
    // The scripted user's answer has to be waiting before OnFileNew asks for the project's path.
    sandbox_.User().PickFile(path);
    app_->OnFileNew();
    ASSERT_TRUE(QvDoc()->IsProjectOpen()) << GetProblemText();
    qvtest::RunUntilIdle();
}

void ProjectShellTest::AddProjectFile(const std::string& hostSource, const std::string& dosPath) {
    CTfxDirectory directory;
    ASSERT_TRUE(directory.SetPath(CTfxFileName(dosPath).GetDirPath().c_str(),
                                  TFX_DIR_CREATE | TFX_DIR_PARENTS));
    // The source is a path of the host and is read directly, while the target is a DOS path
    // written through the sandbox's drives. Both ends are binary, so the bytes arrive unchanged.
    std::ifstream in(hostSource, std::ios::binary);
    ASSERT_TRUE(in) << hostSource;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    WriteFile(dosPath, bytes.str());
    const int category =
        QvDoc()->FindFileCategory(CTfxFileName(dosPath).GetExtension().c_str(), 1, 0);
    ASSERT_TRUE(QvDoc()->AddCategoryFile(category, dosPath.c_str())) << dosPath;
}

std::string ProjectShellTest::Bytes(const std::string& dosPath) {
    std::ifstream in(sandbox_.Drives().Host(dosPath.c_str()), std::ios::binary);
    // Streaming from a file that failed to open inserts nothing, which gives the empty answer.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace shelltest
