// The main view's tool windows (see qv_view.h): disabling and restoring them around modal runs
// and message boxes (the states nest, so an inner run gives back what the outer one found), the
// checks before a project or the frame closes, the Build Results window and the Node Browser's
// clients. A tool window that does not exist is skipped, its flag TRUE.
#include <algorithm>

#include "app/node_browser.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "platform/afx/afx_sheet.h"

namespace {

bool Exists(const CWnd* window) {
    return window && window->m_hWnd && IsWindow(window->m_hWnd);
}

bool Shown(const CWnd* window) {
    return Exists(window) && window->IsWindowVisible();
}

// Records whether the window was enabled, and disables it when asked.
BOOL Disable(CWnd* window, bool present, bool disable = true) {
    if (!present) return TRUE;
    const BOOL enabled = window->IsWindowEnabled();
    if (disable) window->EnableWindow(FALSE);
    return enabled;
}

void Restore(CWnd* window, bool present, BOOL enabled) {
    if (present) window->EnableWindow(enabled);
}

}  // namespace

ToolWindowState CQvView::DisableToolWindows(BOOL disableNodeBrowser) {
    ToolWindowState state;
    state.linkBrowser = Disable(m_pLinkBrowser, Exists(m_pLinkBrowser));
    state.nodeBrowser = Disable(m_pNodeBrowser, Exists(m_pNodeBrowser), disableNodeBrowser);
    state.linkProperties = Disable(m_pLinkProperties, Shown(m_pLinkProperties));
    state.buildResults = Disable(m_pBuildResults, Shown(m_pBuildResults));
    state.hyperLinkDesigner = Disable(m_pHyperLinkDesigner, Exists(m_pHyperLinkDesigner));
    state.structureDesigner = Disable(m_pStructureDesigner, Exists(m_pStructureDesigner));
    CWnd* main = MainFrame();
    state.mainWindow = Disable(main, Exists(main));
    return state;
}

void CQvView::RestoreToolWindows(const ToolWindowState& state) {
    Restore(m_pLinkBrowser, Exists(m_pLinkBrowser), state.linkBrowser);
    Restore(m_pNodeBrowser, Exists(m_pNodeBrowser), state.nodeBrowser);
    Restore(m_pLinkProperties, Shown(m_pLinkProperties), state.linkProperties);
    Restore(m_pBuildResults, Shown(m_pBuildResults), state.buildResults);
    CWnd* main = MainFrame();
    Restore(main, Exists(main), state.mainWindow);
    Restore(m_pHyperLinkDesigner, Exists(m_pHyperLinkDesigner), state.hyperLinkDesigner);
    Restore(m_pStructureDesigner, Exists(m_pStructureDesigner), state.structureDesigner);
}

int CQvView::RunModalDialog(CDialog* dialog, BOOL disableNodeBrowser) {
    const ToolWindowState state = DisableToolWindows(disableNodeBrowser);
    CWnd* outer = m_pCurrentModal;
    if (!disableNodeBrowser) m_pCurrentModal = dialog;
    const int result = dialog->DoModal();
    if (!disableNodeBrowser) m_pCurrentModal = outer;
    RestoreToolWindows(state);
    return result;
}

int CQvView::RunModalSheet(CPropertySheet* sheet, BOOL disableNodeBrowser) {
    const ToolWindowState state = DisableToolWindows(disableNodeBrowser);
    CWnd* outer = m_pCurrentModal;
    if (!disableNodeBrowser) m_pCurrentModal = sheet;
    const int result = sheet->DoModal();
    if (!disableNodeBrowser) m_pCurrentModal = outer;
    RestoreToolWindows(state);
    return result;
}

int CQvView::CanCloseToolWindows() {
    CQvDoc* doc = GetQvDoc();
    if (!doc || !doc->IsProjectOpen()) return 1;
    if (CNodeBrowser* browser = GetNodeBrowser()) browser->SaveVisibility();
    // The Link Browser saves its state here once it exists; a designer that refuses to close
    // answers 2.
    return CloseDesigners();
}

int CQvView::ShowToolWindows(int mode) {
    if (CNodeBrowser* browser = GetNodeBrowser()) {
        if (mode) {
            browser->RestoreVisibility();
        } else {
            browser->SaveVisibility();
            browser->ShowWindow(SW_HIDE);
        }
    }
    // The Link Browser shows itself as saved, or hides, and Link Properties is asked to close,
    // each once it exists; with mode 0 the designers are asked to close.
    return mode ? 1 : CloseDesigners();
}

void CQvView::RefreshBrowsers(BOOL nodeBrowser, BOOL) {
    if (CNodeBrowser* browser = GetNodeBrowser(); browser && nodeBrowser) browser->Refresh();
    // The Link Browser re-reads the link database here once it exists.
}

BOOL CQvView::IsLinkPropertiesVisible() const {
    return Shown(m_pLinkProperties);
}

BOOL CQvView::IsBuildResultsVisible() const {
    return Shown(m_pBuildResults);
}

BOOL CQvView::IsHyperlinkRulePropertiesVisible() const {
    return Shown(m_pHyperlinkRuleSheet);
}

BOOL CQvView::IsStructurePropertiesVisible() const {
    return Shown(m_pStructureSheet);
}

CWnd* CQvView::ActivateModalOrFrame(CWnd* window) {
    CWnd* main = MainFrame();
    if (!window || window != main) return window;
    CWnd* target = Exists(m_pCurrentModal) ? m_pCurrentModal : main;
    return CWnd::FromHandle(::SetActiveWindow(target->m_hWnd));
}

void CQvView::PushNodeBrowserClient(CNodeBrowserClient* client) {
    m_clientStack.push_back(m_pCurrentClient);
    m_pCurrentClient = client;
    UpdateNodeBrowserClient();
}

CNodeBrowserClient* CQvView::PopNodeBrowserClient() {
    CNodeBrowserClient* was = m_pCurrentClient;
    if (m_clientStack.empty()) {
        m_pCurrentClient = nullptr;
    } else {
        m_pCurrentClient = m_clientStack.back();
        m_clientStack.pop_back();
    }
    UpdateNodeBrowserClient();
    return was;
}

void CQvView::UpdateNodeBrowserClient() {
    if (CNodeBrowser* browser = GetNodeBrowser()) browser->SetClient(m_pCurrentClient);
}

int CQvView::ShowResults(CWnd* owner, BOOL show) {
    if (Exists(m_pBuildResults)) {
        if (show) {
            m_pBuildResults->ShowWindow(SW_SHOW);
            m_pBuildResults->SetFocus();
        }
        return 1;
    }
    delete m_pBuildResults;
    m_pBuildResults = NewBuildResultsDlg(GetQvDoc(), owner);
    if (!m_pBuildResults) return OutOfMemory();
    if (!m_pBuildResults->Create()) {
        // Not there: every tool-window operation skips it.
        delete m_pBuildResults;
        m_pBuildResults = nullptr;
        return 0;
    }
    if (show) m_pBuildResults->ShowWindow(SW_SHOW);
    return 1;
}
