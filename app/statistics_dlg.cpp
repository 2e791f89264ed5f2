// The Statistics dialog (see statistics_dlg.h).
#include "app/statistics_dlg.h"

#include <cstdio>

#include "app/build_services.h"
#include "app/publish_services.h"
#include "app/qv_doc.h"
#include "foundation/dialog_help.h"
#include "platform/afx/afx_cmdtarget.h"
#include "platform/libs/qvlnk/qvlnk.h"

namespace {

// Fills the dialog once, in OnInitDialog, from the document, the link database and the size
// functions. The build process, when there is one, is first asked about kind 1; a stale answer
// greys labels while their figures are still shown. The concordance differs: it depends on kinds 0
// and 2, and when stale it shows a text in place of a number. Format turns each figure into text
// through a 64-byte buffer, cutting off anything longer.
std::string Format(const char* format, long value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

CStatisticsDlg::CStatisticsDlg(CQvDoc* document, CBuildProcess* build, CWnd* owner)
    : CQvDialog(IDD_STATISTICS, owner, "Statistics"), m_pDoc(document), m_pBuild(build) {}

void CStatisticsDlg::EnableLabel(int id, BOOL enable) {
    if (CWnd* label = GetDlgItem(id)) label->EnableWindow(enable);
}

BOOL CStatisticsDlg::OnInitDialog() {
    // Lives until the function returns, so the wait cursor covers the build checks and size
    // calculations below.
    CWaitCursor wait;
    const BOOL result = CQvDialog::OnInitDialog();
    RestorePosition();
    m_nIDHelp = GetDialogHelpId("Statistics");
    auto outOfDate = [this](int kind) {
        return m_pBuild ? m_pBuild->EnsureUpToDate(kind, FALSE) != 0 : FALSE;
    };
    const BOOL stale = outOfDate(1);
    // The template's "[None supplied]" stays for a missing or empty value.
    const std::string title = m_pDoc->GetProjectString("__LIBRARY_TITLE__", 0);
    if (!title.empty()) SetDlgItemText(IDC_STAT_NAME, title);
    const std::string version = m_pDoc->GetProjectString("__LIBRARY_VERSION__", 0);
    if (!version.empty()) SetDlgItemText(IDC_STAT_VERSION, version);
    const QVLNKHANDLE h = m_pDoc->GetLinkHandle();
    SetDlgItemText(IDC_STAT_NODES, Format("%ld", QVLNKNUMNODES(h)));
    SetDlgItemText(IDC_STAT_HOTWORDS, Format("%ld", QVLNKNUMHOTWORDS(h)));
    EnableLabel(IDC_STAT_NODES_LABEL, !stale);
    EnableLabel(IDC_STAT_HOTWORDS_LABEL, !stale);
    SetDlgItemText(IDC_STAT_FILES,
                   Format("%ld", m_pDoc->GetTextFileCount() + m_pDoc->GetIndexFileCount()));
    SetDlgItemText(IDC_STAT_LIBRARY, Format("%ld Kb", static_cast<long>(GetLibrarySize(m_pDoc))));
    EnableLabel(IDC_STAT_LIBRARY_LABEL, !stale);
    // When kind 0 is out of date, kind 2 is not asked and no size is computed. Zero then stands
    // for a stale concordance as well as for a size of zero, and both read as not available.
    const DWORD concordance = outOfDate(0) || outOfDate(2) ? 0 : GetConcordanceSize(m_pDoc);
    if (concordance == 0) {
        SetDlgItemText(IDC_STAT_CONCORDANCE, "[Not available]");
        EnableLabel(IDC_STAT_CONCORDANCE_LABEL, FALSE);
    } else {
        SetDlgItemText(IDC_STAT_CONCORDANCE, Format("%ld Kb", static_cast<long>(concordance)));
    }
    SetDlgItemText(IDC_STAT_PUBLISHED,
                   Format("Up to %ld Mb", static_cast<long>(GetPublishedSize(m_pDoc))));
    // The base class's answer is passed on because it tells Windows whether to set the default
    // focus.
    return result;
}
