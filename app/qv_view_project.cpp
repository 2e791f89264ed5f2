// The main view's commands over the project's text and figures: Import and Export of project
// text, each with the tool windows disabled around it, the Statistics dialog and Edit File, which
// opens the chosen file once its dialog has closed.
#include <new>

#include "app/edit_file_dlg.h"
#include "app/project_text_export.h"
#include "app/project_text_import.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "app/statistics_dlg.h"

void CQvView::OnImport() {
    const ToolWindowState state = DisableToolWindows(TRUE);
    ImportProjectText(MainFrame(), GetQvDoc());
    RestoreToolWindows(state);
    RefreshBrowsers(TRUE, TRUE);
}

void CQvView::OnExport() {
    const ToolWindowState state = DisableToolWindows(TRUE);
    ExportProjectText(MainFrame(), GetQvDoc());
    RestoreToolWindows(state);
}

void CQvView::OnStatistics() {
    auto* dialog = new (std::nothrow) CStatisticsDlg(GetQvDoc(), m_pBuildProcess, MainFrame());
    if (!dialog) {
        OutOfMemory();
        return;
    }
    RunModalDialog(dialog, TRUE);
    delete dialog;
}

void CQvView::OnEditFile() {
    auto* dialog = new (std::nothrow) CEditFileDlg(GetQvDoc(), MainFrame());
    if (!dialog) {
        OutOfMemory();
        return;
    }
    if (RunModalDialog(dialog, TRUE) == IDOK) dialog->EditChosenFile();
    delete dialog;
}
