// The application's share of automation (see afx_app.h): the command line's automation switches
// and the end of a program whose last automation client has gone after a close left it to them:
// its main frame, the frame's view and the emptied document go, and the frame's destruction
// ends the program.
#include <string>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_doc.h"
#include "platform/afx/afx_frame.h"
#include "platform/core/codepage.h"
#include "platform/ole/dispatch/app_lock.h"

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

BOOL CWinApp::TakeSwitch(LPCSTR name) {
    const std::size_t length = std::string(name).size() + 1;
    std::size_t i = 0;
    while (i < cmdLine_.size()) {
        while (i < cmdLine_.size() && Blank(cmdLine_[i])) ++i;
        std::size_t end = i;
        while (end < cmdLine_.size() && !Blank(cmdLine_[end])) ++end;
        if (end - i == length && (cmdLine_[i] == '/' || cmdLine_[i] == '-') &&
            AnsiEqualNoCase(std::string_view(cmdLine_).substr(i + 1, length - 1), name)) {
            std::size_t after = end;
            while (after < cmdLine_.size() && Blank(cmdLine_[after])) ++after;
            cmdLine_.erase(i, after - i);
            m_lpCmdLine = cmdLine_.c_str();
            return TRUE;
        }
        i = end;
    }
    return FALSE;
}

BOOL CWinApp::RunEmbedded() {
    return TakeSwitch("Embedding");
}

BOOL CWinApp::RunAutomated() {
    return TakeSwitch("Automation");
}

void CWinApp::OnReleaseAllObjects() {
    // The last release runs inside an object's destructor, often inside a call a client made:
    // the frame goes once the loop takes a message, and only if nothing locked the program again.
    PostQueuedCall([] {
        CWinApp* app = AfxGetApp();
        if (!app || !AfxOleCanExitApp() || AfxOleGetUserCtrl()) return;
        CWnd* main = app->m_pMainWnd;
        if (!main || !main->m_hWnd) return;
        // The frame, its view and the document the close kept (emptied) go now.
        auto* frame = dynamic_cast<CFrameWnd*>(main);
        CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
        main->DestroyWindow();
        if (doc && doc->m_bAutoDelete) delete doc;
    });
}
