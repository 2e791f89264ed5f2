// The test application of the framework's tests (see test_app_fixture.h).
#include "tests/platform/afx/test_app_fixture.h"

#include <cstdio>

#include "platform/afx/afx_sheet.h"
#include "platform/kernel/crt.h"

namespace afxtest {

bool TestDoc::failNextOpen = false;
bool TestDoc::failNextSave = false;

// One list for the whole process, created on first use. It outlives each test, so the fixture
// clears it in SetUp.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

void Record(const std::string& event) {
    Events().push_back(event);
}

// Recorded before the base is called, so that this line precedes whatever the base's work causes
// to be recorded.
BOOL TestDoc::OnNewDocument() {
    Record("doc OnNewDocument");
    return CDocument::OnNewDocument();
}

BOOL TestDoc::OnOpenDocument(LPCSTR path) {
    Record(std::string("doc OnOpenDocument ") + path);
    // The flag clears itself, so only one open fails and a retry goes through. The base is not
    // reached, and text keeps what it held.
    if (failNextOpen) {
        failNextOpen = false;
        return FALSE;
    }
    if (!CDocument::OnOpenDocument(path)) return FALSE;
    // Read after the base's call, because the base empties the document through DeleteContents,
    // which would wipe a text loaded earlier.
    text = AppTest::ReadFile(path);
    return TRUE;
}

BOOL TestDoc::OnSaveDocument(LPCSTR path) {
    Record(std::string("doc OnSaveDocument ") + path);
    if (failNextSave) {
        failNextSave = false;
        return FALSE;
    }
    // Written before the base's call, so the file is already on the drive when the base does its
    // part of the save.
    AppTest::WriteFile(path, text);
    return CDocument::OnSaveDocument(path);
}

void TestDoc::DeleteContents() {
    text.clear();
}

TestDoc::~TestDoc() {
    Record("doc deleted");
}

const MessageMap& TestDoc::GetMessageMap() const {
    // ID_ROUTE_VIEW_AND_DOC has an entry in the view's map too; the recorded line tells which of
    // the two took the command.
    static const MessageMap map(CDocument::GetMessageMap(),
                                {
                                    OnCommand(ID_ROUTE_DOC, &TestDoc::OnRouteDoc),
                                    OnCommand(ID_ROUTE_VIEW_AND_DOC, &TestDoc::OnRouteBoth),
                                });
    return map;
}

void TestView::OnInitialUpdate() {
    Record("view OnInitialUpdate");
    CView::OnInitialUpdate();
}

const MessageMap& TestView::GetMessageMap() const {
    // ID_ROUTE_CHECKED has an update entry but no command entry. The handler of ID_ROUTE_EX
    // answers FALSE, so that command travels on past the view.
    static const MessageMap map(
        CView::GetMessageMap(),
        {
            OnMessage(WM_CREATE, &TestView::OnCreateView),
            OnCommand(ID_ROUTE_VIEW, &TestView::OnRouteView),
            OnCommand(ID_ROUTE_VIEW_AND_DOC, &TestView::OnRouteBoth),
            OnCommand(ID_ROUTE_DISABLED, &TestView::OnRouteDisabled),
            OnUpdateCommand(ID_ROUTE_DISABLED, &TestView::OnUpdateDisabled),
            OnUpdateCommand(ID_ROUTE_CHECKED, &TestView::OnUpdateChecked),
            OnCommandRange(ID_ROUTE_RANGE_FIRST, ID_ROUTE_RANGE_LAST, &TestView::OnRouteRange),
            OnCommandEx(ID_ROUTE_EX, &TestView::OnRouteEx),
            OnCommand(IDC_BAR_BUTTON, &TestView::OnBarButton),
        });
    return map;
}

const MessageMap& TestFrame::GetMessageMap() const {
    // Stands in for the map of a base class between CFrameWnd and TestFrame. It must come before
    // the other map, which takes it as parent: the search goes map, base, CFrameWnd.
    static const MessageMap base(CFrameWnd::GetMessageMap(),
                                 {
                                     OnCommandEx(ID_ROUTE_EX, &TestFrame::OnRouteExBase),
                                 });
    static const MessageMap map(base, {
                                          OnMessage(WM_CREATE, &TestFrame::OnCreateFrame),
                                          OnCommand(ID_ROUTE_FRAME, &TestFrame::OnRouteFrame),
                                          OnCommandEx(ID_ROUTE_EX, &TestFrame::OnRouteEx),
                                          OnMessage(WM_SHOWWINDOW, &TestFrame::OnShowWindow),
                                      });
    return map;
}

BOOL TestApp::InitInstance() {
    // Four recent files, to match the four ids from ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE4 in the
    // message map.
    LoadStdProfileSettings(4);
    // The application takes the template over and deletes it; the test does not.
    AddDocTemplate(new CSingleDocTemplate(IDR_TESTAPP, RUNTIME_CLASS(TestDoc),
                                          RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
    // Asked after the template is added but before OnFileNew, so a refused start leaves no
    // document and no window.
    if (!initResult) return FALSE;
    OnFileNew();
    return m_pMainWnd != nullptr;
}

int TestApp::ExitInstance() {
    // Kept in a member so that a test can compare the framework's answer; it stays -100 while
    // ExitInstance has not run.
    exitCode = CWinApp::ExitInstance();
    Record("app ExitInstance " + std::to_string(exitCode));
    return exitCode;
}

const MessageMap& TestApp::GetMessageMap() const {
    static const MessageMap map(
        CWinApp::GetMessageMap(),
        {
            OnCommand(ID_FILE_NEW, &CWinApp::OnFileNew),
            OnCommand(ID_FILE_OPEN, &CWinApp::OnFileOpen),
            OnCommandEx(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, &CWinApp::OnOpenRecentFile),
            OnUpdateCommand(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu),
            OnCommand(ID_ROUTE_APP, &TestApp::OnRouteApp),
            OnCommandEx(ID_ROUTE_EX, &TestApp::OnRouteEx),
            OnCommand(ID_HELP, &CWinApp::OnHelp),
            OnCommand(ID_DEFAULT_HELP, &CWinApp::OnHelp),
        });
    return map;
}

void AppTest::SetUp() {
    Events().clear();
    TestDoc::failNextOpen = TestDoc::failNextSave = false;
    // A failure here ends SetUp with app_ still null, and the test's body is not run.
    ASSERT_TRUE(desktop_.Joined());
    app_ = std::make_unique<TestApp>();
    app_->InitApplicationState({});
}

void AppTest::TearDown() {
    // The window goes while the application object still exists, since its destruction runs
    // through the framework's handlers.
    if (CWnd* main = AfxGetMainWnd()) main->DestroyWindow();
    CWnd::DeleteTempMap();
    app_.reset();
    AfxFreePropertySheetPens();
}

void AppTest::Start() {
    // The assertions leave Start only; a test that calls it goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(app_->InitInstance());
    ASSERT_NE(Frame(), nullptr);
}

TestDoc* AppTest::Doc() const {
    // Null when there is no main window, when it is not a TestFrame, or when the active document
    // is of another class.
    return Frame() ? dynamic_cast<TestDoc*>(Frame()->GetActiveDocument()) : nullptr;
}

TestView* AppTest::View() const {
    return Frame() ? dynamic_cast<TestView*>(Frame()->GetActiveView()) : nullptr;
}

void AppTest::WriteFile(const std::string& dosPath, const std::string& text) {
    // Binary mode on both sides keeps the bytes as given, without translating line ends.
    FILE* f = crt::fopen(dosPath.c_str(), "wb");
    ASSERT_NE(f, nullptr) << dosPath;
    std::fwrite(text.data(), 1, text.size(), f);
    crt::fclose(f);
}

std::string AppTest::ReadFile(const std::string& dosPath) {
    FILE* f = crt::fopen(dosPath.c_str(), "rb");
    if (!f) return "<missing>";
    std::string text;
    char buffer[256];
    // Appends up to 256 bytes at a time until a read gives none: 600 bytes arrive as 256, 256 and
    // 88. An empty file gives an empty string, which differs from the "<missing>" of a file that
    // cannot be opened.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    crt::fclose(f);
    return text;
}

}  // namespace afxtest
