// The Statistics dialog (template 122, key "Statistics"): the library's title and version, the
// numbers of nodes, hotwords and files, and the estimated sizes of the Windows library, its
// concordance and a published library. The labels of the counts and sizes are greyed while the
// build says they are out of date. All is filled in at initialisation, under the wait cursor.
#pragma once

#include "foundation/qv_dialog.h"

class CBuildProcess;
class CQvDoc;

#define IDD_STATISTICS 122
#define IDC_STAT_NAME 1036
#define IDC_STAT_VERSION 1037
#define IDC_STAT_NODES 1038
#define IDC_STAT_HOTWORDS 1039
#define IDC_STAT_FILES 1040
#define IDC_STAT_LIBRARY 1041
#define IDC_STAT_CONCORDANCE 1042
#define IDC_STAT_PUBLISHED 1043
#define IDC_STAT_HOTWORDS_LABEL 551
#define IDC_STAT_NODES_LABEL 552
#define IDC_STAT_LIBRARY_LABEL 553
#define IDC_STAT_CONCORDANCE_LABEL 554

class CStatisticsDlg : public CQvDialog {
public:
    // build may be null (no build services): everything then counts as up to date.
    CStatisticsDlg(CQvDoc* document, CBuildProcess* build, CWnd* owner);
    BOOL OnInitDialog() override;

private:
    void EnableLabel(int id, BOOL enable);
    CQvDoc* m_pDoc;
    CBuildProcess* m_pBuild;
};
