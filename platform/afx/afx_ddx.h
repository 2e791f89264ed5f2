// Dialog data exchange: DoDataExchange runs one pass over a dialog's members, into the controls
// (loading) or out of them with checks (saving). A failed check shows the framework's box, puts
// the focus and the selection on the control, and stops the pass: UpdateData then answers FALSE.
// The exchanges are those the system uses: a control object bound to its control, the text of an
// edit or a static, a check box, the index of the checked radio button of a group, and the length
// check of an edit.
#pragma once

#include <string>

#include "platform/afx/afx_wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control a check reports on; PrepareEditCtrl also marks it as an edit, so that a failed
    // check selects its text.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the pass after a failed check: focus (and selection) to the last prepared control.
    [[noreturn]] void Fail();

    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

// The exception that ends a data-exchange pass (caught by UpdateData).
class CUserException;

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// value: the index of the checked button in the group that starts at id and runs to the next
// WS_GROUP control; -1 when none is checked (loading -1 clears them all).
void DDX_Radio(CDataExchange* dx, int id, int& value);
// Loading limits the edit to count characters; saving checks the text against it.
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int count);
