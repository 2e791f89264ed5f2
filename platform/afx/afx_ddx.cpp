// The data exchanges (see afx_ddx.h) and the end of a pass after a failed check.
#include "platform/afx/afx_ddx.h"

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_exception.h"

// Records the handle even when it is null, which makes Fail skip the focus, and drops the edit
// mark of the control before.
HWND CDataExchange::PrepareCtrl(int id) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    // Has to follow PrepareCtrl, which clears the mark.
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl && IsWindow(m_hWndLastControl)) {
        ::SetFocus(m_hWndLastControl);
        // The packed ends 0 and 0xFFFF (-1) select the whole text, so that typing replaces it.
        if (m_bEditLastControl)
            ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
    AfxThrowUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // The member takes over its control once; later passes find it bound already.
    if (control.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    if (!h || !control.SubclassWindow(h)) AfxThrowNotSupportedException();
}

// A missing control leaves value as it was. Saving reads into n + 1 bytes for the terminating
// zero, then cuts the string to the count really copied.
void DDX_Text(CDataExchange* dx, int id, std::string& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        int n = GetWindowTextLength(h);
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        text.resize(static_cast<std::size_t>(GetWindowText(h, text.data(), n + 1)));
        value = text;
    } else {
        SetWindowText(h, value.c_str());
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND first = dx->PrepareCtrl(id);
    if (!first) return;
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT), ++index) {
        // The first button may carry WS_GROUP itself, so only a later control can end the group.
        if (h != first && (GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
        if (!(::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
        if (dx->m_bSaveAndValidate) {
            // The first checked button wins: in a group of radio buttons with the second and third
            // both checked, value stays 1.
            if (::SendMessage(h, BM_GETCHECK, 0, 0) && value == -1) value = index;
        } else {
            ::SendMessage(h, BM_SETCHECK, index == value, 0);
        }
    }
}

// Works on the last prepared control, so it belongs directly after the DDX_Text of the same edit.
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int count) {
    if (!dx->m_bSaveAndValidate) {
        if (dx->m_hWndLastControl)
            ::SendMessage(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
        return;
    }
    // With a count of 8, eight characters pass and nine fail; value already holds the long text by
    // then.
    if (static_cast<int>(value.size()) <= count) return;
    std::string prompt;
    AfxFormatString1(prompt, AFX_IDS_MAXCHARS, std::to_string(count).c_str());
    AfxMessageBox(prompt.c_str(), MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
    dx->Fail();
}
