// The application of the foundation's window tests (see ui_fixture.h).
#include "tests/foundation/ui/ui_fixture.h"

#include "platform/afx/afx_doctemplate.h"
#include "platform/afx/afx_sheet.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/profile.h"

namespace uitest {

// Built once, at the first call, and chained to the CFrameWndEx map, which handles what is not
// listed here.
const MessageMap& TestFrame::GetMessageMap() const {
    static const MessageMap map(CFrameWndEx::GetMessageMap(),
                                {
                                    OnMessage(WM_CREATE, &TestFrame::OnCreateFrame),
                                });
    return map;
}

// Returning -1 makes the creation of the window fail, so a frame without its status bar never
// comes up.
LRESULT TestFrame::OnCreateFrame(WPARAM wParam, LPARAM lParam) {
    if (CFrameWnd::OnCreate(wParam, lParam) == -1) return -1;
    static const UINT panes[] = {ID_SEPARATOR};
    if (!m_status.Create(this) || !m_status.SetIndicators(panes, 1)) return -1;
    return 0;
}

// The template has to be registered before OnFileNew, which creates the document, view and frame
// from it. Success is judged by the main window being there.
BOOL TestApp::InitInstance() {
    AddDocTemplate(new CSingleDocTemplate(IDR_TESTAPP, RUNTIME_CLASS(CDocument),
                                          RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
    OnFileNew();
    return m_pMainWnd != nullptr;
}

const MessageMap& TestApp::GetMessageMap() const {
    static const MessageMap map(CWinApp::GetMessageMap(),
                                {
                                    OnCommand(ID_HELP, &CWinApp::OnHelp),
                                    OnCommand(ID_DEFAULT_HELP, &CWinApp::OnHelp),
                                });
    return map;
}

// A failed ASSERT leaves SetUp at once, so TearDown must cope with a half-built state.
void UiTest::SetUp() {
    ASSERT_TRUE(desktop_.Joined());
    app_ = std::make_unique<TestApp>();
    app_->InitApplicationState({});
    ASSERT_TRUE(app_->InitInstance());
    ASSERT_NE(Frame(), nullptr);
    Frame()->MoveWindow(100, 100, 400, 200);
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->SetActiveWindow();
    qvtest::RunUntilIdle();
}

// The main window may be missing after a failed SetUp. It is destroyed while the application
// object still exists, and the screen size is reset last so that SetScreen does not reach into the
// next test.
void UiTest::TearDown() {
    if (CWnd* main = AfxGetMainWnd()) main->DestroyWindow();
    CWnd::DeleteTempMap();
    app_.reset();
    AfxFreePropertySheetPens();
    SetScreenDeviceCaps(0, 0, 0);
}

int UiTest::ProfileInt(LPCSTR section, LPCSTR key) const {
    return GetPrivateProfileInt(section, key, -1, app_->m_pszProfileName);
}

// Returns void because ASSERT_TRUE needs a function without a result.
void UiTest::WriteProfile(LPCSTR section, LPCSTR key, LPCSTR value) const {
    ASSERT_TRUE(WritePrivateProfileString(section, key, value, app_->m_pszProfileName));
}

void UiTest::SetScreen(int width, int height) {
    SetScreenDeviceCaps(width, height, 24);
}

}  // namespace uitest
