// The test application of the framework's tests, over the test resource script
// (platform/testing/testapp.rc): a document, a frame and a view that record what the framework
// asks of them, handlers on each of the routing commands, and a fixture that gives each test a
// sandbox (drives, clock, scripted user, private desktop) and the application object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_bars.h"
#include "platform/afx/afx_doctemplate.h"
#include "platform/testing/framework_driver.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/testapp_ids.h"

namespace afxtest {

// What the test classes were asked, in order.
std::vector<std::string>& Events();
void Record(const std::string& event);

class TestDoc : public CDocument {
public:
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnSaveDocument(LPCSTR path) override;
    void DeleteContents() override;
    ~TestDoc() override;

    void OnRouteDoc() { Record("doc ROUTE_DOC"); }
    void OnRouteBoth() { Record("doc ROUTE_VIEW_AND_DOC"); }
    const MessageMap& GetMessageMap() const override;

    std::string text;          // what the document holds; written by a save
    static bool failNextOpen;  // the next OnOpenDocument fails
    static bool failNextSave;  // the next OnSaveDocument fails
};

class TestView : public CView {
public:
    void OnInitialUpdate() override;
    void OnRouteView() { Record("view ROUTE_VIEW"); }
    void OnRouteBoth() { Record("view ROUTE_VIEW_AND_DOC"); }
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnRouteDisabled() { Record("view ROUTE_DISABLED"); }
    void OnUpdateChecked(CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetCheck(1);
    }
    void OnRouteRange(UINT id) { Record("view range " + std::to_string(id)); }
    void OnBarButton() { Record("view bar button"); }
    LRESULT OnCreateView(WPARAM wParam, LPARAM lParam) {
        Record("view WM_CREATE");
        return CView::OnCreate(wParam, lParam);
    }
    BOOL OnRouteEx(UINT id) {
        Record("view extended " + std::to_string(id));
        return FALSE;  // not handled here: the route goes on
    }
    const MessageMap& GetMessageMap() const override;
};

class TestFrame : public CFrameWnd {
public:
    void OnRouteFrame() { Record("frame ROUTE_FRAME"); }
    BOOL OnRouteEx(UINT) {
        Record("frame extended");
        return FALSE;
    }
    // In the frame's base map: a FALSE from the entry above never reaches it.
    BOOL OnRouteExBase(UINT) {
        Record("frame extended (base map)");
        return TRUE;
    }
    LRESULT OnCreateFrame(WPARAM wParam, LPARAM lParam) {
        Record("frame WM_CREATE");
        return CFrameWnd::OnCreate(wParam, lParam);
    }
    LRESULT OnShowWindow(WPARAM wParam, LPARAM) {
        if (wParam) Record("frame WM_SHOWWINDOW");
        return Default();
    }
    const MessageMap& GetMessageMap() const override;
};

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnRouteApp() { Record("app ROUTE_APP"); }
    BOOL OnRouteEx(UINT id) {
        Record("app extended " + std::to_string(id));
        return TRUE;
    }
    BOOL OnDDECommand(LPCSTR command) override {
        Record(std::string("app OnDDECommand ") + command);
        return ddeOpens ? CWinApp::OnDDECommand(command) : FALSE;
    }
    const MessageMap& GetMessageMap() const override;

    bool initResult = true;  // what InitInstance answers
    bool ddeOpens = false;   // OnDDECommand hands the command to the framework's
    int exitCode = -100;     // what the framework's ExitInstance answered
};

// A sandbox, a private desktop and the test application, initialised as AfxWinMain does with no
// arguments but without the message loop.
class AppTest : public ::testing::Test {
public:
    // A file of the sandbox's drives with the given text, and the text of one ("<missing>").
    static void WriteFile(const std::string& dosPath, const std::string& text);
    static std::string ReadFile(const std::string& dosPath);

protected:
    void SetUp() override;
    void TearDown() override;

    // InitInstance of the test application; the main frame, its document and its view.
    void Start();
    TestFrame* Frame() const { return dynamic_cast<TestFrame*>(AfxGetMainWnd()); }
    TestDoc* Doc() const;
    TestView* View() const;
    qvtest::Sandbox sandbox_;
    qvtest::SandboxDesktop desktop_;
    std::unique_ptr<TestApp> app_;
};

}  // namespace afxtest
