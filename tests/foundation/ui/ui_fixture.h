// The application the window tests of the foundation run in: the framework's test application
// (its menu, accelerators, prompts, dialogs and tool-bar strip, platform/testing/testapp.rc) with
// a frame on CFrameWndEx, in a sandbox with a private desktop, a virtual clock and a scripted
// user. The frame is shown and active, with a status bar, so prompts can be read from its pane.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/frame_ex.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_bars.h"
#include "platform/afx/afx_view.h"
#include "platform/testing/framework_driver.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/testapp_ids.h"

namespace uitest {

class TestFrame : public CFrameWndEx {
public:
    CStatusBar m_status;
    const MessageMap& GetMessageMap() const override;

private:
    LRESULT OnCreateFrame(WPARAM wParam, LPARAM lParam);
};

class TestView : public CView {};

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
    const MessageMap& GetMessageMap() const override;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestFrame* Frame() const { return dynamic_cast<TestFrame*>(AfxGetMainWnd()); }
    CView* View() const { return Frame() ? Frame()->GetActiveView() : nullptr; }
    std::string Pane() const { return Frame()->m_status.GetPaneText(0); }
    // An integer of the program INI, -1 when the key is missing.
    int ProfileInt(LPCSTR section, LPCSTR key) const;
    void WriteProfile(LPCSTR section, LPCSTR key, LPCSTR value) const;
    // The screen the display's information context gives, for the position tests.
    static void SetScreen(int width, int height);

    qvtest::Sandbox sandbox_;
    qvtest::SandboxDesktop desktop_;
    std::unique_ptr<TestApp> app_;
};

}  // namespace uitest
