// Three small pieces the rule user interface and the build share: the Style List, a modal dialog
// that offers the paragraph styles the project knows (its "__GLOBALSTYLELIST__" entries) so that
// an author picks a style name instead of typing it; the "Interpreted HTML Index" warning of a
// browser test, which the user can switch off; and the two functions that move or resize one
// control of a dialog by an offset.
#pragma once

#include <string>

#include "foundation/qv_dialog.h"
#include "platform/afx/afx_ctrl.h"

class CQvDoc;

class CStyleListDlg : public CQvDialog {
public:
    CStyleListDlg(CQvDoc* document, LPCSTR style, CWnd* parent);

    // The style given, and after OK the chosen one (empty when none was selected).
    const std::string& GetStyle() const { return m_strStyle; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap& GetMessageMap() const override;

protected:
    CListBox m_list;
    std::string m_strStyle;
    CQvDoc* m_pDocument;
};

class CWebIndexWarnDlg : public CQvDialog {
public:
    explicit CWebIndexWarnDlg(CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;

    // Check box 375: 1 when the warning is not to be shown again.
    int m_bDontDisplay = 0;
};

// Moves the control by (dx, dy) pixels, its size, Z order and the active window unchanged and
// without redrawing it; the caller repaints the dialog.
void MoveDlgControl(HWND dialog, int id, SHORT dx, SHORT dy);
// Grows (or, with negative offsets, shrinks) the control by (dx, dy) pixels without moving it.
void ResizeDlgControl(HWND dialog, int id, SHORT dx, SHORT dy);
