// The main view's routers to the Select Documents dialog, the Markup Manager and the Structure
// Wizard, and the Scan command, which scans the documents chosen in the Select Documents dialog.
#include <new>

#include "app/designer_services.h"
#include "app/document_selector_dlg.h"
#include "app/markup_manager_dlg.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "foundation/problem.h"

namespace {

constexpr UINT kProblemBuildRunning = 2213;

}  // namespace

// For callers that need only the names: the positions land in a local pointer and are dropped on
// return.
int CQvView::RunDocumentSelector(std::string& list, CWnd* owner, BOOL listFlag) {
    std::shared_ptr<std::vector<short>> selection;
    return RunDocumentSelectorForScan(list, owner, selection, listFlag);
}

// The result is 1 after OK, 2 after any other way of closing and 3 when the dialog could not be
// allocated. Only OK writes to list, so a cancelled run leaves the caller's choice as it was.
int CQvView::RunDocumentSelectorForScan(std::string& list, CWnd* owner,
                                        std::shared_ptr<std::vector<short>>& selection, BOOL) {
    // Cleared before anything can fail, so a caller's earlier selection does not survive a cancel
    // or an allocation failure.
    selection.reset();
    auto* dialog = new (std::nothrow) CDocumentSelectorDlg(GetQvDoc(), list.c_str(), owner);
    if (!dialog) return OutOfMemory();
    const int result = RunModalDialog(dialog, TRUE) == IDOK ? 1 : 2;
    if (result == 1) {
        // Both results are copied out here, while the dialog object still exists.
        list = dialog->GetChoice();
        selection = std::make_shared<std::vector<short>>(dialog->GetSelection());
    }
    delete dialog;
    return result;
}

void CQvView::OnScan() {
    std::string list;
    std::shared_ptr<std::vector<short>> selection;
    // OK with no document chosen also ends here, before the build process is touched.
    if (RunDocumentSelectorForScan(list, MainFrame(), selection, TRUE) != 1 || !selection ||
        selection->empty() || !m_pBuildProcess)
        return;
    if (m_pBuildProcess->m_bRunning) {
        ReportProblem(kProblemBuildRunning);
        return;
    }
    CQvDoc* document = GetQvDoc();
    // The positions in selection count within this category, so each path must be looked up in the
    // same one.
    const int category = document->FindFileCategory(".doc", 1, 0);
    // TRUE goes with the first document only: positions 4, 7 and 9 are added with TRUE, FALSE,
    // FALSE.
    BOOL first = TRUE;
    for (short index : *selection) {
        const std::string path = document->GetCategoryFile(category, index);
        m_pBuildProcess->AddSelectedFile(path.c_str(), first);
        first = FALSE;
    }
    m_pBuildProcess->SetToScanSelected();
    m_pBuildProcess->Perform(MainFrame(), FALSE);
    // The selection serves this one run and is emptied whatever Perform answered.
    m_pBuildProcess->ClearSelectedFiles();
}

void CQvView::OnUpdateStructureWizard(CCmdUI* ui) {
    ui->Enable(ProjectReady() && HasBuild() && GetDesignerServices());
}

void CQvView::OnStructureWizard() {
    CDesignerWizard* wizard = NewStructureWizard(GetQvDoc(), MainFrame());
    if (!wizard) {
        OutOfMemory();
        return;
    }
    // The wizard is run directly, not through RunModalDialog, so the disable and restore pair is
    // written out here.
    const ToolWindowState state = DisableToolWindows(TRUE);
    wizard->DoModal();
    RestoreToolWindows(state);
    // The wizard may have added a structure rule file to the project.
    if (m_pStructureDesigner && ::IsWindow(m_pStructureDesigner->m_hWnd))
        m_pStructureDesigner->RefreshFileMenu();
    delete wizard;
}

void CQvView::OnMarkupManager() {
    auto* dialog = new (std::nothrow) CMarkupManagerDlg(GetQvDoc(), m_pBuildProcess, MainFrame());
    if (!dialog) {
        OutOfMemory();
        return;
    }
    RunModalDialog(dialog, TRUE);
    delete dialog;
}
