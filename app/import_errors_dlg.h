// The Import Errors dialog (template 103): the messages the last project-text import logged, in
// a read-only multi-line edit (1032) in the stock variable-pitch font, and a Close button. The
// import runs it modally over its parent when the log is not empty.
#pragma once

#include <string>

#include "platform/afx/afx_dialog.h"

#define IDD_IMPORT_ERRORS 103
#define IDC_IMPORT_ERRORS_TEXT 1032

class CImportErrorsDlg : public CDialog {
public:
    CImportErrorsDlg(const std::string& log, CWnd* parent);
    BOOL OnInitDialog() override;

private:
    std::string m_log;
};
