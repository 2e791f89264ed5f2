// The main view's browser routers: the Node Browser made at the first initial update (refreshed
// at later ones) and destroyed with the view, command 32928 and ShowNode; command 32914, the
// Project Files dialog.
#include <new>

#include "app/node_browser.h"
#include "app/project_files_dlg.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "tfx/tfx_error.h"

CNodeBrowser* CQvView::GetNodeBrowser() const {
    // A test may stand another window in for the browser: only the view's own is one.
    auto* browser = dynamic_cast<CNodeBrowser*>(m_pNodeBrowser);
    return browser && browser->m_hWnd && ::IsWindow(browser->m_hWnd) ? browser : nullptr;
}

void CQvView::MakeOrRefreshNodeBrowser() {
    if (m_pOwnNodeBrowser) {
        if (CNodeBrowser* browser = GetNodeBrowser()) browser->Refresh();
        return;
    }
    auto* browser = new (std::nothrow) CNodeBrowser(GetQvDoc(), MainFrame());
    if (!browser) TfxError("ERR_TFXOUTOFMEMORY");
    try {
        browser->Create();
    } catch (...) {
        delete browser;
        throw;
    }
    m_pOwnNodeBrowser = browser;
    m_pNodeBrowser = browser;
}

void CQvView::DestroyNodeBrowser() {
    if (!m_pOwnNodeBrowser) return;
    if (m_pOwnNodeBrowser->m_hWnd) m_pOwnNodeBrowser->DestroyWindow();
    delete m_pOwnNodeBrowser;
    if (m_pNodeBrowser == m_pOwnNodeBrowser) m_pNodeBrowser = nullptr;
    m_pOwnNodeBrowser = nullptr;
}

int CQvView::ShowNode(LPCSTR nodeId) {
    if (CNodeBrowser* browser = GetNodeBrowser()) {
        browser->SelectNode(nodeId);
        browser->ShowWindow(SW_SHOW);
        browser->SetFocus();
    }
    UpdateNodeBrowserClient();
    return 1;
}

void CQvView::OnBrowseNodes() {
    ShowNode(nullptr);
}

void CQvView::OnProjectFiles() {
    CProjectFilesDlg dialog(GetQvDoc(), "Add/Remove Files", "Files in Project:", MainFrame());
    if (RunModalDialog(&dialog, TRUE) == IDOK) RefreshDesignerFileMenus();
}
