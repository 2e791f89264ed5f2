// The About box (dialog 100): the program's title, its version and the product's picture (bitmap
// 148) drawn with a four-pixel drop shadow. The main view runs it modally with the main frame as
// owner.
#pragma once

#include "foundation/qv_dialog.h"

// The program's version, as the automation object also answers it.
constexpr char kAuthorVersion[] = "4.00.01";

class CAboutDlg : public CQvDialog {
public:
    explicit CAboutDlg(CWnd* owner);
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    const MessageMap& GetMessageMap() const override;

private:
    void OnPaintAbout();

    CWnd m_wndVersion;  // the version line, control 1003
};
